/*
 * Lays out and prints banded reports, and loads and saves their layouts as JSON. LayOutReport
 * first counts the detail rows each page holds, then places every band element on its page in
 * millimetres, filling field values, print time and page numbers as text. RenderReport scales
 * those millimetre rectangles to device units and draws each page; WriteReportPdf runs it on a PDF
 * writer. YxReport and ReportYc build the two fixed layouts from the same helpers.
 */
#include "history/ReportEngine.h"

#include "common/Errors.h"

#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace scada {

// The first band of that kind, or nullptr; the pointer lives in the layout's band list.
const ReportBand *ReportLayout::band(ReportBand::Kind kind) const
{
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

QStringList ReportPage::texts() const
{
    QStringList out;
    for (const PlacedElement &e : elements)
        if (!e.text.isEmpty())
            out << e.text;
    return out;
}

namespace {

QString pageText(int page, int pages)
{
    return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
}

// row is the data row a Field element reads; bands that are not detail pass -1. Each element's
// rect is moved by the band's left and top, so rects inside a band are relative to the band.
void place(ReportPage &page, const ReportBand &band, double top, double left, const ReportData *data, int row,
           const QDateTime &printedAt, int pageNo, int pages)
{
    for (const ReportElement &e : band.elements) {
        PlacedElement p{e.kind, e.rect.translated(left, top), QString(), e.font, e.colour, e.fill, e.align};
        switch (e.kind) {
        case ReportElement::Text:
            p.text = e.text;
            break;
        case ReportElement::Field:
            // For a Field element the element's text holds the field name; without data or a value
            // callback the text stays empty.
            p.text = data && data->value ? data->value(row, e.text) : QString();
            break;
        case ReportElement::PrintTime:
            p.text = printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            break;
        case ReportElement::PageNumber:
            // Needs the total page count, which is why LayOutReport paginates before placing
            // anything.
            p.text = pageText(pageNo, pages);
            break;
        default:
            break;
        }
        page.elements << p;
    }
}

// Rows on each page; at least one page, at least one row a page while rows remain.
QList<int> paginate(const ReportLayout &layout, int rows)
{
    const ReportBand *title = layout.band(ReportBand::Title);
    const ReportBand *header = layout.band(ReportBand::Header);
    const ReportBand *detail = layout.band(ReportBand::Detail);
    const ReportBand *footer = layout.band(ReportBand::Footer);
    // Detail rows must end above the footer, which is pinned to the page bottom. Example: height
    // 297, margin 10, footer 8 give a bottom at 279.
    const double bottom = layout.pageSize.height() - layout.margin - (footer ? footer->height : 0);
    QList<int> perPage;
    int done = 0;
    do {
        double y = layout.margin;
        // Only the first page carries the title, so it holds fewer rows. Example with bottom 279,
        // title 14, header 7 and detail 6: first page y = 31 takes 41 rows, later pages y = 17
        // take 43, so 100 rows split 41, 43, 16.
        if (perPage.isEmpty() && title)
            y += title->height;
        if (header)
            y += header->height;
        int n = 0;
        if (detail && detail->height > 0) {
            n = int((bottom - y) / detail->height);
            // At least one row even when the bands leave no room, so the loop always ends; with no
            // rows at all the single page gets 0.
            n = std::min(std::max(1, n), rows - done);
        } else {
            // Without a detail band of positive height every row goes on one page.
            n = rows - done;
        }
        perPage << n;
        done += n;
    } while (done < rows);
    return perPage;
}

QJsonObject fontJson(const ReportFont &f)
{
    return {{"family", f.family}, {"size", f.pointSize}, {"bold", f.bold}, {"italic", f.italic}};
}

// A missing family or size keeps the ReportFont default; a missing bold or italic reads false.
ReportFont fontFrom(const QJsonObject &o)
{
    ReportFont f;
    f.family = o.value("family").toString(f.family);
    f.pointSize = o.value("size").toDouble(f.pointSize);
    f.bold = o.value("bold").toBool();
    f.italic = o.value("italic").toBool();
    return f;
}

// A name's position here is cast to ReportElement::Kind on load and the kind indexes this array on
// save, so the order must follow the enum; the same holds for kBandKinds and ReportBand::Kind.
const char *const kElementKinds[] = {"text", "field", "printTime", "pageNumber", "line", "filledRect", "frame"};
const char *const kBandKinds[] = {"title", "header", "detail", "footer"};

// -1 for an unknown name, which the loader skips.
template <size_t N> int kindIndex(const char *const (&names)[N], const QString &name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return int(i);
    return -1;
}

} // namespace

QList<ReportPage> LayOutReport(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt)
{
    // A missing row callback or a negative count gives 0 rows and so one page with no detail.
    const int rows = data.rowCount ? std::max(0, data.rowCount()) : 0;
    // First pass: the page count.
    const QList<int> perPage = paginate(layout, rows);
    const int pages = int(perPage.size());
    // Second pass: every element on its page.
    const ReportBand *title = layout.band(ReportBand::Title);
    const ReportBand *header = layout.band(ReportBand::Header);
    const ReportBand *detail = layout.band(ReportBand::Detail);
    const ReportBand *footer = layout.band(ReportBand::Footer);
    const double left = layout.margin;
    QList<ReportPage> out;
    int row = 0;
    for (int p = 0; p < pages; ++p) {
        ReportPage page;
        double y = layout.margin;
        // Title and header use the same top-down y the paginator assumed, so the counted rows fit.
        if (p == 0 && title) {
            place(page, *title, y, left, &data, -1, printedAt, p + 1, pages);
            y += title->height;
        }
        if (header) {
            place(page, *header, y, left, &data, -1, printedAt, p + 1, pages);
            y += header->height;
        }
        for (int i = 0; i < perPage[p] && detail; ++i, ++row) {
            place(page, *detail, y, left, &data, row, printedAt, p + 1, pages);
            y += detail->height;
        }
        if (footer)
            place(page, *footer, layout.pageSize.height() - layout.margin - footer->height, left, &data, -1, printedAt,
                  p + 1, pages);
        out << page;
    }
    return out;
}

void RenderReport(const ReportLayout &, const QList<ReportPage> &pages, QPagedPaintDevice &device)
{
    QPainter painter(&device);
    // Device dots per millimetre; at 300 dpi one millimetre is about 11.8 dots.
    const double sx = device.logicalDpiX() / 25.4;
    const double sy = device.logicalDpiY() / 25.4;
    // Device coordinates start at the printable area; the layout's are the page's.
    const QRectF paper = device.pageLayout().paintRect(QPageLayout::Millimeter);
    auto toDevice = [&](const QRectF &mm) {
        return QRectF((mm.left() - paper.left()) * sx, (mm.top() - paper.top()) * sy, mm.width() * sx,
                      mm.height() * sy);
    };
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        for (const PlacedElement &e : pages[i].elements) {
            const QRectF r = toDevice(e.rect);
            switch (e.kind) {
            case ReportElement::Line:
                // A pen width of 0 draws a one-device-pixel line at any resolution.
                painter.setPen(QPen(e.colour, 0));
                painter.drawLine(r.topLeft(), r.bottomRight());
                break;
            case ReportElement::FilledRect:
                painter.fillRect(r, e.fill);
                break;
            case ReportElement::Frame:
                painter.setPen(QPen(e.colour, 0));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
                break;
            // Text, field, print time and page number are all placed as text by now and drawn the
            // same way.
            default: {
                QFont f(e.font.family);
                f.setPointSizeF(e.font.pointSize);
                f.setBold(e.font.bold);
                f.setItalic(e.font.italic);
                painter.setFont(f);
                painter.setPen(e.colour);
                painter.drawText(r, int(e.align), e.text);
            }
            }
        }
    }
}

bool WriteReportPdf(const ReportLayout &layout, const QList<ReportPage> &pages, const QString &file)
{
    QPdfWriter pdf(file);
    // The page size comes from the layout and the margins are zero, so the printable area is the
    // whole page and the offset in RenderReport is zero.
    pdf.setPageLayout(QPageLayout(QPageSize(layout.pageSize, QPageSize::Millimeter), QPageLayout::Portrait,
                                  QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    pdf.setResolution(300);
    RenderReport(layout, pages, pdf);
    // Success is judged by a non-empty file once rendering has returned.
    return QFile::exists(file) && QFile(file).size() > 0;
}

ReportLayout LoadReportLayout(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("Cannot open file \"%1\"").arg(file));
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw EReadError(QStringLiteral("Not a report layout: ") + file);
    const QJsonObject o = doc.object();
    if (o.value("format").toString() != QLatin1String("scada-report"))
        throw EReadError(QStringLiteral("Not a report layout: ") + file);
    // A missing version reads 0 and is refused like one newer than kVersion.
    if (o.value("version").toInt() > ReportLayout::kVersion || o.value("version").toInt() < 1)
        throw EReadError(
            QStringLiteral("Report layout version %1 is not supported: %2").arg(o.value("version").toInt()).arg(file));
    ReportLayout l;
    l.name = o.value("name").toString();
    const QJsonObject page = o.value("page").toObject();
    // Missing page values keep the ReportLayout defaults.
    l.pageSize =
        QSizeF(page.value("width").toDouble(l.pageSize.width()), page.value("height").toDouble(l.pageSize.height()));
    l.margin = page.value("margin").toDouble(l.margin);
    for (const QJsonValue &bv : o.value("bands").toArray()) {
        const QJsonObject b = bv.toObject();
        const int kind = kindIndex(kBandKinds, b.value("kind").toString());
        // Bands and elements of unknown kinds are skipped, not refused.
        if (kind < 0)
            continue;
        ReportBand band;
        band.kind = ReportBand::Kind(kind);
        band.height = b.value("height").toDouble(band.height);
        for (const QJsonValue &ev : b.value("elements").toArray()) {
            const QJsonObject e = ev.toObject();
            const int ek = kindIndex(kElementKinds, e.value("kind").toString());
            if (ek < 0)
                continue;
            ReportElement el;
            el.kind = ReportElement::Kind(ek);
            const QJsonArray r = e.value("rect").toArray();
            // Missing rect entries read 0.
            el.rect = QRectF(r.at(0).toDouble(), r.at(1).toDouble(), r.at(2).toDouble(), r.at(3).toDouble());
            el.text = e.value("text").toString();
            el.font = fontFrom(e.value("font").toObject());
            // Without a colour the element is black, without a fill white, and without an
            // alignment left and vertically centred.
            el.colour = QColor(e.value("colour").toString(QStringLiteral("#000000")));
            el.fill = QColor(e.value("fill").toString(QStringLiteral("#ffffff")));
            el.align = Qt::Alignment(e.value("align").toInt(int(Qt::AlignLeft | Qt::AlignVCenter)));
            band.elements << el;
        }
        l.bands << band;
    }
    return l;
}

void SaveReportLayout(const ReportLayout &l, const QString &file)
{
    QJsonArray bands;
    for (const ReportBand &b : l.bands) {
        QJsonArray elements;
        for (const ReportElement &e : b.elements) {
            elements.append(QJsonObject{{"kind", kElementKinds[e.kind]},
                                        {"rect", QJsonArray{e.rect.x(), e.rect.y(), e.rect.width(), e.rect.height()}},
                                        {"text", e.text},
                                        {"font", fontJson(e.font)},
                                        {"colour", e.colour.name()},
                                        {"fill", e.fill.name()},
                                        {"align", int(e.align)}});
        }
        bands.append(QJsonObject{{"kind", kBandKinds[b.kind]}, {"height", b.height}, {"elements", elements}});
    }
    const QJsonObject o{
        {"format", "scada-report"},
        {"version", ReportLayout::kVersion},
        {"name", l.name},
        {"page", QJsonObject{{"width", l.pageSize.width()}, {"height", l.pageSize.height()}, {"margin", l.margin}}},
        {"bands", bands}};
    // QSaveFile writes beside the target and replaces it only on commit(), so a failed save leaves
    // any earlier file as it was.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\"").arg(file));
}

namespace {

ReportElement text(const QString &t, const QRectF &r, const ReportFont &f, const QColor &c = Qt::black)
{
    ReportElement e;
    e.kind = ReportElement::Text;
    e.text = t;
    e.rect = r;
    e.font = f;
    e.colour = c;
    return e;
}

// The colour serves as both pen and fill, so a FilledRect takes its fill from c.
ReportElement element(ReportElement::Kind kind, const QRectF &r, const QColor &c = Qt::black)
{
    ReportElement e;
    e.kind = kind;
    e.rect = r;
    e.colour = c;
    e.fill = c;
    return e;
}

// Print time on the left and the page number right-aligned in the last 50 mm, in an 8 mm band.
ReportBand footerBand(double width)
{
    ReportBand f{ReportBand::Footer, 8, {}};
    ReportFont small{QStringLiteral("Arial"), 9, false, false};
    ReportElement when = element(ReportElement::PrintTime, QRectF(0, 1, 80, 6));
    when.font = small;
    ReportElement page = element(ReportElement::PageNumber, QRectF(width - 50, 1, 50, 6));
    page.font = small;
    page.align = Qt::AlignRight | Qt::AlignVCenter;
    f.elements << when << page;
    return f;
}

// Columns across the width in proportion to their weights.
QList<QRectF> columns(const QList<double> &weights, double width, double height)
{
    double sum = 0;
    for (double w : weights)
        sum += w;
    QList<QRectF> out;
    double x = 0;
    for (double w : weights) {
        const double cw = width * w / sum;
        out << QRectF(x + 0.8, 0, cw - 1.6, height);
        x += cw;
    }
    return out;
}

} // namespace

ReportLayout YxReport()
{
    ReportLayout l;
    l.name = QStringLiteral("YxReport");
    const double width = l.pageSize.width() - 2 * l.margin;
    ReportBand title{ReportBand::Title, 14, {}};
    ReportElement t =
        text(QStringLiteral("Report for digital "), QRectF(0, 0, width, 12), {QStringLiteral("Arial"), 20, true, true});
    t.align = Qt::AlignCenter;
    title.elements << t;

    // Headings and fields line up by position; the Date and Time columns show the Riqi and Shijian
    // fields.
    const QStringList titles{"Index", "Station",  "FtuName",     "Point", "Date",
                             "Time",  "Property", "StateChange", "Level", "Days"};
    const QStringList fields{"Index",   "Station",  "FtuName",     "Point", "Riqi",
                             "Shijian", "Property", "StateChange", "Level", "Days"};
    const QList<double> weights{7, 13, 12, 11, 11, 9, 9, 15, 7, 7};
    ReportBand header{ReportBand::Header, 7, {}};
    // Added before the titles, and elements are drawn in order, so the white titles show on the
    // blue bar.
    header.elements << element(ReportElement::FilledRect, QRectF(0, 0, width, 7), Qt::blue);
    const QList<QRectF> hc = columns(weights, width, 7);
    for (int i = 0; i < titles.size(); ++i)
        header.elements << text(titles[i], hc[i], {QStringLiteral("Arial"), 10, true, true}, Qt::white);

    ReportBand detail{ReportBand::Detail, 6, {}};
    const QList<QRectF> dc = columns(weights, width, 6);
    for (int i = 0; i < fields.size(); ++i) {
        ReportElement f = element(ReportElement::Field, dc[i]);
        f.text = fields[i];
        f.font = {QStringLiteral("Arial"), 10, false, false};
        detail.elements << f;
    }
    // A bottom line and the left and right edges for each row, building a ruled grid down the
    // page.
    detail.elements << element(ReportElement::Line, QRectF(0, 6, width, 0))
                    << element(ReportElement::Line, QRectF(0, 0, 0, 6))
                    << element(ReportElement::Line, QRectF(width, 0, 0, 6));
    l.bands << title << header << detail << footerBand(width);
    return l;
}

ReportLayout ReportYc(const QString &unitWord)
{
    ReportLayout l;
    l.name = QStringLiteral("ReportYc");
    const double width = l.pageSize.width() - 2 * l.margin;
    // There is no title band: the heading sits in the header, so it repeats on every page, with
    // the column titles drawn 14 mm down on a black bar.
    ReportBand header{ReportBand::Header, 22, {}};
    ReportElement t = text(QStringLiteral("Report For Analog Checking Result"), QRectF(0, 0, width, 12),
                           {QStringLiteral("Times New Roman"), 20, true, true}, Qt::blue);
    t.align = Qt::AlignCenter;
    header.elements << t << element(ReportElement::FilledRect, QRectF(0, 14, width, 8), Qt::black);
    // unitWord names the second column; the OverFlow column shows the Flag field.
    const QStringList titles{"Station", unitWord + QStringLiteral(" name"), "Point", "Date", "Time", "Value",
                             "OverFlow"};
    const QStringList fields{"Station", "FtuName", "PointName", "Riqi", "Shijian", "Value", "Flag"};
    const QList<double> weights{16, 16, 16, 12, 10, 10, 10};
    const QList<QRectF> hc = columns(weights, width, 8);
    for (int i = 0; i < titles.size(); ++i)
        header.elements << text(titles[i], hc[i].translated(0, 14),
                                {QStringLiteral("Times New Roman"), 12, true, false}, Qt::white);
    ReportBand detail{ReportBand::Detail, 6, {}};
    const QList<QRectF> dc = columns(weights, width, 6);
    for (int i = 0; i < fields.size(); ++i) {
        ReportElement f = element(ReportElement::Field, dc[i]);
        f.text = fields[i];
        f.font = {QStringLiteral("Arial"), 10, false, false};
        detail.elements << f;
    }
    // Each row gets its own frame around the full width.
    detail.elements << element(ReportElement::Frame, QRectF(0, 0, width, 6));
    l.bands << header << detail << footerBand(width);
    return l;
}

} // namespace scada
