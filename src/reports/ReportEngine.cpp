/*
 * Turns a report layout and a row source into placed pages, paints those pages, reads and writes
 * layout files, loads rows from the database and builds two stock layouts. ReportGenerator's
 * constructor splits the whole flow of band instances into pages once, without any text, so the
 * page count is known; nextPage then lays out one page at a time, filling element texts from the
 * data, and LayOutReport drains it. RenderReport paints placed pages in millimetres scaled to the
 * device, and WriteReportPdf uses it for a PDF. LoadReportData checks the table and fields,
 * queries, sorts by group and then by sort keys, and returns closures that share the rows. Parse
 * and Save map kinds through name tables indexed by enum value.
 */
#include "reports/ReportEngine.h"

#include "common/Errors.h"
#include "store/Database.h"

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
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace scada {

// Returns the first band of the kind, or nullptr when the layout has none; paginate and layOut
// treat nullptr as the band being absent.
const ReportBand *ReportLayout::band(ReportBand::Kind kind) const
{
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Collects the non-empty texts of the page's elements in the order they were placed.
QStringList ReportPage::texts() const
{
    QStringList out;
    for (const PlacedElement &e : elements)
        if (!e.text.isEmpty())
            out << e.text;
    return out;
}

namespace {

// Serves PageNumber and the SystemVar fallback; page 2 of 5 gives "Page 2 of 5".
QString pageText(int page, int pages)
{
    return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
}

// One band instance in the flow of the report: its rows are [from, to)
// (a detail band one row; a group band its group; the summary all rows).
struct FlowItem {
    // Points into Impl::layout's bands, so it stays valid only while that copy is not changed.
    const ReportBand *band;
    // The row whose values Field, Memo, Variable and Image elements show: the row itself for a
    // detail band, the group's last row for a group footer, and rows - 1 for the summary (-1 with
    // no rows, which value() turns into empty text).
    int row;
    // from and to bound the rows that Calc elements aggregate.
    int from;
    int to;
};

} // namespace

// Holds its own copies of the layout and data, so the band pointers kept in pages stay valid for
// the generator's life; pages is filled once by paginate, and done counts the pages already handed
// out.
struct ReportGenerator::Impl {
    ReportLayout layout;
    ReportData data;
    QDateTime printedAt;
    // Fixed in the constructor; every row index is checked against it rather than by calling
    // rowCount again.
    int rows = 0;
    QList<QList<FlowItem>> pages;
    int done = 0;
    QHash<QString, std::vector<double>> numbers; // per field, each row's value
    QHash<QString, std::vector<double>> prefix;  // per field, running sums

    // Gives empty text for a row outside [0, rows) or when no value callback was given, so the -1
    // row of whole-report items is harmless.
    QString value(int row, const QString &field) const
    {
        if (row < 0 || row >= rows || !data.value)
            return {};
        return data.value(row, field);
    }
    // Parses a field once for all rows and caches it; cells that are empty or not numbers stay
    // NaN, so the aggregates skip them.
    const std::vector<double> &column(const QString &field)
    {
        auto it = numbers.find(field);
        if (it == numbers.end()) {
            std::vector<double> v(size_t(rows), std::numeric_limits<double>::quiet_NaN());
            for (int r = 0; r < rows; ++r) {
                bool ok = false;
                const double x = value(r, field).toDouble(&ok);
                if (ok)
                    v[size_t(r)] = x;
            }
            it = numbers.insert(field, std::move(v));
        }
        return *it;
    }
    // p[i] is the sum of the first i numeric values, and the running sum through row is p[row +
    // 1]. Values 3, "x", 4 give p = 0, 3, 3, 7, so row 1 yields 3. The clamp makes row -1 give 0
    // and any row past the end give the total.
    double runningSum(const QString &field, int row)
    {
        auto it = prefix.find(field);
        if (it == prefix.end()) {
            const std::vector<double> &v = column(field);
            std::vector<double> p(v.size() + 1, 0);
            for (size_t i = 0; i < v.size(); ++i)
                p[i + 1] = p[i] + (std::isnan(v[i]) ? 0 : v[i]);
            it = prefix.insert(field, std::move(p));
        }
        return (*it)[size_t(std::clamp(row + 1, 0, rows))];
    }
    // Count is to - from, the rows in range whatever their content: a group's size for group
    // bands, all rows for detail and summary items. The other kinds scan numeric cells in [from,
    // to); values 2, 5 and a non-number with Avg and 2 decimals give "3.50".
    QString calc(const ReportElement &e, int row, int from, int to)
    {
        if (e.calc == ReportElement::Count)
            return QString::number(std::max(0, to - from));
        if (e.calc == ReportElement::RunningSum)
            return QString::number(runningSum(e.field, row), 'f', e.decimals);
        const std::vector<double> &v = column(e.field);
        double sum = 0, lo = 0, hi = 0;
        int n = 0;
        for (int r = std::max(0, from); r < std::min(to, rows); ++r) {
            const double x = v[size_t(r)];
            if (std::isnan(x))
                continue;
            lo = n == 0 ? x : std::min(lo, x);
            hi = n == 0 ? x : std::max(hi, x);
            sum += x;
            ++n;
        }
        // With no numeric cells, Sum still prints 0 while Min, Max and Avg print nothing; this
        // also keeps Avg from dividing by zero.
        if (n == 0 && e.calc != ReportElement::Sum)
            return {};
        double r = sum;
        if (e.calc == ReportElement::Min)
            r = lo;
        else if (e.calc == ReportElement::Max)
            r = hi;
        else if (e.calc == ReportElement::Avg)
            r = sum / n;
        return QString::number(r, 'f', e.decimals);
    }
    // Replaces each [name] with the row's value of field name and copies the rest; "Total [Qty]
    // pcs" with Qty 7 gives "Total 7 pcs". A '[' with no later ']' is copied as it stands.
    QString variable(const QString &text, int row) const
    {
        QString out;
        for (int i = 0; i < text.size(); ++i) {
            const int close = text[i] == QLatin1Char('[') ? int(text.indexOf(QLatin1Char(']'), i + 1)) : -1;
            if (close > i) {
                out += value(row, text.mid(i + 1, close - i - 1));
                i = close;
            } else {
                out += text[i];
            }
        }
        return out;
    }

    // Element rects are relative to their band, so each is shifted to (left, top) on the page.
    // pageCount is final here because paginate ran in full in the constructor.
    void place(ReportPage &page, const ReportBand &band, double top, double left, const FlowItem &item, int pageNo)
    {
        const int pageCount = int(pages.size());
        for (const ReportElement &e : band.elements) {
            PlacedElement p{e.kind, e.rect.translated(left, top), QString(), e.font, e.colour, e.fill, e.align, e.shape,
                            {}};
            switch (e.kind) {
            case ReportElement::Text:
                p.text = e.text;
                break;
            case ReportElement::Field:
                // A Field element keeps its field name in text, not in field.
                p.text = value(item.row, e.text);
                break;
            case ReportElement::Memo:
            case ReportElement::RichText:
                // Shows the static text unless a field is set.
                p.text = e.field.isEmpty() ? e.text : value(item.row, e.field);
                break;
            case ReportElement::PrintTime:
                p.text = printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                break;
            case ReportElement::PageNumber:
                p.text = pageText(pageNo, pageCount);
                break;
            // The keys date, time, page and pagecount pick one part; any other text prints "Page n
            // of m".
            case ReportElement::SystemVar:
                if (e.text == QLatin1String("date"))
                    p.text = printedAt.date().toString(QStringLiteral("yyyy-MM-dd"));
                else if (e.text == QLatin1String("time"))
                    p.text = printedAt.time().toString(QStringLiteral("HH:mm:ss"));
                else if (e.text == QLatin1String("page"))
                    p.text = QString::number(pageNo);
                else if (e.text == QLatin1String("pagecount"))
                    p.text = QString::number(pageCount);
                else
                    p.text = pageText(pageNo, pageCount);
                break;
            case ReportElement::Variable:
                p.text = variable(e.text, item.row);
                break;
            case ReportElement::Calc:
                p.text = calc(e, item.row, item.from, item.to);
                break;
            case ReportElement::Image:
                // A path taken from the data or the static text; embedded image bytes take
                // precedence when painted.
                if (!e.field.isEmpty())
                    p.text = value(item.row, e.field); // a file named by the data
                else
                    p.text = e.text;
                p.image = e.image;
                break;
            default:
                break;
            }
            page.elements << p;
        }
    }

    // Works in two phases: first the flow of band instances, then a greedy fill of pages. Grouping
    // splits rows into runs of equal group value, consecutive only, so rows must already be sorted
    // by the group field, as LoadReportData does. Without grouping all rows form one run and the
    // group bands are left out.
    void paginate()
    {
        const ReportBand *title = layout.band(ReportBand::Title);
        const ReportBand *header = layout.band(ReportBand::Header);
        const ReportBand *detail = layout.band(ReportBand::Detail);
        const ReportBand *footer = layout.band(ReportBand::Footer);
        const ReportBand *groupHeader = layout.band(ReportBand::GroupHeader);
        const ReportBand *groupFooter = layout.band(ReportBand::GroupFooter);
        const ReportBand *summary = layout.band(ReportBand::Summary);
        const QString group = layout.data.groupField;
        // Grouping needs both a group field and at least one group band.
        const bool grouped = !group.isEmpty() && (groupHeader || groupFooter);
        // The flow, band by band, without any text.
        QList<FlowItem> flow;
        for (int r = 0; r < rows;) {
            int end = r + 1;
            if (grouped) {
                const QString key = value(r, group);
                while (end < rows && value(end, group) == key)
                    ++end;
                if (groupHeader)
                    flow.append({groupHeader, r, r, end});
            } else {
                end = rows;
            }
            if (detail)
                for (int i = r; i < end; ++i)
                    flow.append({detail, i, 0, rows});
            if (grouped && groupFooter)
                flow.append({groupFooter, end - 1, r, end});
            r = end;
        }
        if (summary)
            flow.append({summary, rows - 1, 0, rows});
        // The lowest y a band may end at, above the space kept for the footer.
        const double bottom = layout.pageSize.height() - layout.margin - (footer ? footer->height : 0);
        int i = 0;
        // The do-while always makes at least one page, so a report with no rows still prints its
        // title, header and footer.
        do {
            double y = layout.margin;
            // Space for the title is kept only while the first page is being filled.
            if (pages.isEmpty() && title)
                y += title->height;
            if (header)
                y += header->height;
            QList<FlowItem> page;
            while (i < flow.size()) {
                // A negative height takes no space when fitting.
                const double h = std::max(0.0, flow[i].band->height);
                // A band that would end below bottom starts the next page, but the first band of a
                // page is always taken even when it is taller, so the loop always moves on. With
                // page height 297, margin 10, footer 8 and header 7, bottom is 279 and y starts at
                // 17, so 43 detail bands of 6 fit (17 + 43 * 6 = 275).
                if (!page.isEmpty() && y + h > bottom + 1e-9)
                    break;
                page << flow[i];
                y += h;
                ++i;
            }
            pages << page;
        } while (i < flow.size());
    }

    // Adds heights in the same order as paginate, so bands land where their space was kept; the
    // footer is pinned to the page bottom rather than following the content.
    ReportPage layOut(int p)
    {
        const ReportBand *title = layout.band(ReportBand::Title);
        const ReportBand *header = layout.band(ReportBand::Header);
        const ReportBand *footer = layout.band(ReportBand::Footer);
        const double left = layout.margin;
        // Title, header and footer get row -1, so Field values there are empty, while Calc
        // elements there aggregate all rows.
        const FlowItem whole{nullptr, -1, 0, rows};
        ReportPage page;
        double y = layout.margin;
        if (p == 0 && title) {
            place(page, *title, y, left, whole, p + 1);
            y += title->height;
        }
        if (header) {
            place(page, *header, y, left, whole, p + 1);
            y += header->height;
        }
        for (const FlowItem &item : pages[p]) {
            place(page, *item.band, y, left, item, p + 1);
            y += item.band->height;
        }
        if (footer)
            place(page, *footer, layout.pageSize.height() - layout.margin - footer->height, left, whole, p + 1);
        return page;
    }
};

// Copies the inputs, treats a negative or absent row count as 0 and paginates at once, so
// pageCount is known before the first nextPage.
ReportGenerator::ReportGenerator(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt)
    : d(new Impl)
{
    d->layout = layout;
    d->data = data;
    d->printedAt = printedAt;
    d->rows = data.rowCount ? std::max(0, data.rowCount()) : 0;
    d->paginate();
}

// d is owned as a raw pointer and freed only here.
ReportGenerator::~ReportGenerator()
{
    delete d;
}

int ReportGenerator::pageCount() const
{
    return int(d->pages.size());
}

int ReportGenerator::pagesDone() const
{
    return d->done;
}

// Lays out each page once, in order; once all pages are done it returns an empty page.
ReportPage ReportGenerator::nextPage()
{
    if (atEnd())
        return {};
    return d->layOut(d->done++);
}

namespace {

QJsonObject fontJson(const ReportFont &f)
{
    // The keys match those that fontFrom reads.
    return {{"family", f.family}, {"size", f.pointSize}, {"bold", f.bold}, {"italic", f.italic}};
}

// A number of a layout file; what JSON cannot write back (infinite, not a
// number) is the default.
double num(const QJsonValue &v, double fallback)
{
    const double d = v.toDouble(fallback);
    return std::isfinite(d) ? d : fallback;
}

// A missing family or size keeps the ReportFont default; a missing bold or italic reads as false.
ReportFont fontFrom(const QJsonObject &o)
{
    ReportFont f;
    f.family = o.value("family").toString(f.family);
    f.pointSize = num(o.value("size"), f.pointSize);
    f.bold = o.value("bold").toBool();
    f.italic = o.value("italic").toBool();
    return f;
}

// Each table is indexed by enum value: Parse turns an index into a kind and Save indexes by kind,
// so a new kind must take the same position in both the enum and its table.
const char *const kElementKinds[] = {"text",       "field", "printTime", "pageNumber", "line",
                                     "filledRect", "frame", "memo",      "richText",   "calc",
                                     "image",      "shape", "systemVar", "variable",   "region"};
const char *const kBandKinds[] = {"title", "header", "detail", "footer", "groupHeader", "groupFooter", "summary"};
const char *const kCalcKinds[] = {"count", "sum", "min", "max", "avg", "runningSum"};
const char *const kShapeKinds[] = {"rectangle", "rounded", "ellipse"};

// Exact, case-sensitive match; -1 for a name not in the table.
template <size_t N> int kindIndex(const char *const (&names)[N], const QString &name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return int(i);
    return -1;
}

} // namespace

// Lays out all pages at once, through the same generator that serves page-by-page output.
QList<ReportPage> LayOutReport(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt)
{
    ReportGenerator g(layout, data, printedAt);
    QList<ReportPage> out;
    while (!g.atEnd())
        out << g.nextPage();
    return out;
}

void RenderReport(const ReportLayout &, const QList<ReportPage> &pages, QPagedPaintDevice &device)
{
    QPainter painter(&device);
    // Device units per millimetre; at 300 dpi one millimetre is 300 / 25.4, about 11.8 units.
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
                // Pen width 0 is Qt's cosmetic one-pixel pen; the line runs from the rect's
                // top-left to bottom-right, so a zero-height rect gives a horizontal rule.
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
            case ReportElement::Region:
                painter.setPen(QPen(e.colour, 0));
                painter.setBrush(e.fill);
                painter.drawRect(r);
                break;
            case ReportElement::Shape:
                painter.setPen(QPen(e.colour, 0));
                painter.setBrush(e.fill);
                if (e.shape == ReportElement::Ellipse)
                    painter.drawEllipse(r);
                else if (e.shape == ReportElement::RoundedRectangle)
                    painter.drawRoundedRect(r, 2 * sx, 2 * sy);
                else
                    painter.drawRect(r);
                break;
            case ReportElement::Image: {
                QImage img;
                // Embedded bytes win over a path in text.
                if (!e.image.isEmpty())
                    img.loadFromData(e.image);
                else if (!e.text.isEmpty())
                    img.load(e.text);
                if (!img.isNull())
                    painter.drawImage(r, img);
                break;
            }
            case ReportElement::RichText: {
                // The HTML is wrapped to the element's width and clipped to its rect, so long
                // content cannot spill over other elements.
                QTextDocument doc;
                doc.setHtml(e.text);
                doc.setTextWidth(r.width());
                painter.save();
                painter.translate(r.topLeft());
                painter.setClipRect(QRectF(QPointF(0, 0), r.size()));
                doc.drawContents(&painter);
                painter.restore();
                break;
            }
            // The remaining kinds are drawn as text with the element's font, colour and alignment;
            // only Memo wraps words.
            default: {
                QFont f(e.font.family);
                f.setPointSizeF(e.font.pointSize);
                f.setBold(e.font.bold);
                f.setItalic(e.font.italic);
                painter.setFont(f);
                painter.setPen(e.colour);
                painter.drawText(r, int(e.align) | (e.kind == ReportElement::Memo ? int(Qt::TextWordWrap) : 0), e.text);
            }
            }
        }
    }
}

bool WriteReportPdf(const ReportLayout &layout, const QList<ReportPage> &pages, const QString &file)
{
    QPdfWriter pdf(file);
    // Zero margins make the printable area the whole page, so the offset in RenderReport is zero.
    pdf.setPageLayout(QPageLayout(QPageSize(layout.pageSize, QPageSize::Millimeter), QPageLayout::Portrait,
                                  QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    pdf.setResolution(300);
    RenderReport(layout, pages, pdf);
    // Success means only that a non-empty file now exists at the path.
    return QFile::exists(file) && QFile(file).size() > 0;
}

// Null gives empty text, dates and times use fixed yyyy-MM-dd and HH:mm:ss forms, doubles use the
// shortest form, and the rest uses QVariant's own text.
QString ReportValueText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
        return QString::number(v.toDouble());
    default:
        return v.toString();
    }
}

ReportData LoadReportData(const Database &db, const ReportDataSettings &s)
{
    ReportData out;
    // A blank table name gives a source with no rows rather than an error.
    if (s.table.trimmed().isEmpty()) {
        out.rowCount = [] { return 0; };
        out.value = [](int, const QString &) { return QString(); };
        return out;
    }
    const TableDef def = db.layout(s.table);
    if (!def.isValid())
        throw EDBEngineError(QStringLiteral("Table does not exist: ") + s.table);
    // Every field the settings name is checked before querying, so a wrong name throws
    // EDBEngineError with the table named.
    auto checkField = [&](const QString &f) {
        if (def.fieldIndex(f) < 0)
            throw EDBEngineError(QStringLiteral("Field \"%1\" not found in table %2").arg(f, s.table));
    };
    // Operators are compared after trimming and lowering, so " LIKE " is accepted; anything else
    // throws.
    static const QStringList ops{"=", "<>", "<", "<=", ">", ">=", "like"};
    QStringList where;
    QVariantList args;
    for (const ReportFilterTerm &t : s.filter) {
        checkField(t.field);
        const QString op = t.op.trimmed().toLower();
        if (!ops.contains(op))
            throw EDBEngineError(QStringLiteral("Unknown filter operator: ") + t.op);
        where << QuoteIdentifier(def.fields[def.fieldIndex(t.field)].name) + QLatin1Char(' ') + op +
                     QStringLiteral(" ?");
        const FieldDef &f = def.fields[def.fieldIndex(t.field)];
        // a value of the field's type compares as the field's values do
        QVariant v = t.value;
        // Other operators get the value in the field's stored type; a like pattern stays text, and
        // a value that cannot be converted is compared as given.
        if (op != QLatin1String("like")) {
            try {
                v = Database::toStorage(f, t.value);
            } catch (const std::exception &) {
                v = t.value;
            }
        }
        args << v;
    }
    for (const ReportSortKey &k : s.sort)
        checkField(k.field);
    if (!s.groupField.isEmpty())
        checkField(s.groupField);
    // Shared so the returned closures keep the rows alive after this function returns.
    auto rows = std::make_shared<QList<QVariantMap>>(db.rows(s.table, where.join(QStringLiteral(" AND ")), args));
    QList<ReportSortKey> keys;
    // The group field sorts first and ascending, so equal group values sit together as paginate
    // needs; a sort key naming it in any letter case is dropped.
    if (!s.groupField.isEmpty())
        keys << ReportSortKey{s.groupField, false};
    for (const ReportSortKey &k : s.sort)
        if (k.field.compare(s.groupField, Qt::CaseInsensitive) != 0)
            keys << k;
    // rows(): keys are the declared names
    for (ReportSortKey &k : keys)
        k.field = def.fields[def.fieldIndex(k.field)].name;
    if (!keys.isEmpty())
        std::stable_sort(rows->begin(), rows->end(), [&keys](const QVariantMap &a, const QVariantMap &b) {
            for (const ReportSortKey &k : keys) {
                const QVariant &x = a.value(k.field);
                const QVariant &y = b.value(k.field);
                // When only one value is null, nulls come first ascending and last descending.
                if (x.isNull() != y.isNull())
                    return k.descending ? y.isNull() : x.isNull(); // empty values first when ascending
                // Values that cannot be ordered count as equal, and the next key decides.
                const QPartialOrdering c = QVariant::compare(x, y);
                if (c == QPartialOrdering::Less)
                    return !k.descending;
                if (c == QPartialOrdering::Greater)
                    return k.descending;
            }
            return false;
        });
    // field names as the layout writes them, any letter case
    auto names = std::make_shared<QHash<QString, QString>>();
    for (const FieldDef &f : def.fields)
        names->insert(f.name.toLower(), f.name);
    out.rowCount = [rows] { return int(rows->size()); };
    // A name not found in lowercase is looked up as given.
    out.value = [rows, names](int row, const QString &field) {
        if (row < 0 || row >= rows->size())
            return QString();
        return ReportValueText(rows->at(row).value(names->value(field.toLower(), field)));
    };
    return out;
}

// A file that cannot be opened throws EReadError; everything else is left to ParseReportLayout.
ReportLayout LoadReportLayout(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("Cannot open file \"%1\"").arg(file));
    return ParseReportLayout(f.readAll(), file);
}

// Throws EReadError for bad JSON, a non-object, a wrong format tag or a version outside
// 1..kVersion (a missing version reads as 0). Unknown band and element kinds are skipped, and
// missing numbers keep their defaults.
ReportLayout ParseReportLayout(const QByteArray &bytes, const QString &file)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        throw EReadError(QStringLiteral("Not a report layout: ") + file);
    const QJsonObject o = doc.object();
    if (o.value("format").toString() != QLatin1String("scada-report"))
        throw EReadError(QStringLiteral("Not a report layout: ") + file);
    if (o.value("version").toInt() > ReportLayout::kVersion || o.value("version").toInt() < 1)
        throw EReadError(
            QStringLiteral("Report layout version %1 is not supported: %2").arg(o.value("version").toInt()).arg(file));
    ReportLayout l;
    l.name = o.value("name").toString();
    const QJsonObject page = o.value("page").toObject();
    l.pageSize = QSizeF(num(page.value("width"), l.pageSize.width()), num(page.value("height"), l.pageSize.height()));
    l.margin = num(page.value("margin"), l.margin);
    const QJsonObject data = o.value("data").toObject();
    l.data.table = data.value("table").toString();
    for (const QJsonValue &v : data.value("fields").toArray())
        l.data.fields << v.toString();
    for (const QJsonValue &v : data.value("sort").toArray())
        l.data.sort << ReportSortKey{v.toObject().value("field").toString(), v.toObject().value("descending").toBool()};
    for (const QJsonValue &v : data.value("filter").toArray())
        l.data.filter << ReportFilterTerm{v.toObject().value("field").toString(), v.toObject().value("op").toString(),
                                          v.toObject().value("value").toString()};
    l.data.groupField = data.value("group").toString();
    for (const QJsonValue &bv : o.value("bands").toArray()) {
        const QJsonObject b = bv.toObject();
        const int kind = kindIndex(kBandKinds, b.value("kind").toString());
        if (kind < 0)
            continue;
        ReportBand band;
        band.kind = ReportBand::Kind(kind);
        band.height = num(b.value("height"), band.height);
        for (const QJsonValue &ev : b.value("elements").toArray()) {
            const QJsonObject e = ev.toObject();
            const int ek = kindIndex(kElementKinds, e.value("kind").toString());
            if (ek < 0)
                continue;
            ReportElement el;
            el.kind = ReportElement::Kind(ek);
            const QJsonArray r = e.value("rect").toArray();
            // Missing rect entries read as 0.
            el.rect = QRectF(num(r.at(0), 0), num(r.at(1), 0), num(r.at(2), 0), num(r.at(3), 0));
            el.text = e.value("text").toString();
            el.font = fontFrom(e.value("font").toObject());
            el.colour = QColor(e.value("colour").toString(QStringLiteral("#000000")));
            el.fill = QColor(e.value("fill").toString(QStringLiteral("#ffffff")));
            el.align = Qt::Alignment(e.value("align").toInt(int(Qt::AlignLeft | Qt::AlignVCenter)));
            el.field = e.value("field").toString();
            // A missing calc means sum, but an unknown name becomes index 0, count; an unknown
            // shape likewise becomes rectangle.
            el.calc = ReportElement::CalcKind(std::max(0, kindIndex(kCalcKinds, e.value("calc").toString("sum"))));
            el.shape =
                ReportElement::ShapeKind(std::max(0, kindIndex(kShapeKinds, e.value("shape").toString("rectangle"))));
            el.image = QByteArray::fromBase64(e.value("image").toString().toLatin1());
            // Decimals are kept within 0..10.
            el.decimals = std::clamp(e.value("decimals").toInt(2), 0, 10);
            band.elements << el;
        }
        l.bands << band;
    }
    return l;
}

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
// leaves the old file as it was; any failure throws EFCreateError.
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
                                        {"align", int(e.align)},
                                        {"field", e.field},
                                        {"calc", kCalcKinds[e.calc]},
                                        {"shape", kShapeKinds[e.shape]},
                                        {"image", QString::fromLatin1(e.image.toBase64())},
                                        {"decimals", e.decimals}});
        }
        bands.append(QJsonObject{{"kind", kBandKinds[b.kind]}, {"height", b.height}, {"elements", elements}});
    }
    QJsonArray fields, sort, filter;
    for (const QString &f : l.data.fields)
        fields.append(f);
    for (const ReportSortKey &k : l.data.sort)
        sort.append(QJsonObject{{"field", k.field}, {"descending", k.descending}});
    for (const ReportFilterTerm &t : l.data.filter)
        filter.append(QJsonObject{{"field", t.field}, {"op", t.op}, {"value", t.value}});
    const QJsonObject o{
        {"format", "scada-report"},
        {"data", QJsonObject{{"table", l.data.table},
                             {"fields", fields},
                             {"sort", sort},
                             {"filter", filter},
                             {"group", l.data.groupField}}},
        {"version", ReportLayout::kVersion},
        {"name", l.name},
        {"page", QJsonObject{{"width", l.pageSize.width()}, {"height", l.pageSize.height()}, {"margin", l.margin}}},
        {"bands", bands}};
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

// Sets both colour and fill to c, so a FilledRect made here is filled in that colour.
ReportElement element(ReportElement::Kind kind, const QRectF &r, const QColor &c = Qt::black)
{
    ReportElement e;
    e.kind = kind;
    e.rect = r;
    e.colour = c;
    e.fill = c;
    return e;
}

// An 8 mm footer with the print time on the left and the page number right-aligned in the last 50
// mm.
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
    // Weights 1 and 3 over a width of 100 give columns 25 and 75, placed as x 0.8 width 23.4 and x
    // 25.8 width 73.4: a 0.8 mm inset on each side.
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

// Builds a title band, a blue header row with white column titles, a detail band with one field
// per column plus rules, and the standard footer.
ReportLayout YxReport()
{
    ReportLayout l;
    l.name = QStringLiteral("YxReport");
    // The width between the margins; element rects are relative to the band, which layOut places
    // at the left margin.
    const double width = l.pageSize.width() - 2 * l.margin;
    ReportBand title{ReportBand::Title, 14, {}};
    ReportElement t =
        text(QStringLiteral("Report for digital "), QRectF(0, 0, width, 12), {QStringLiteral("Arial"), 20, true, true});
    t.align = Qt::AlignCenter;
    title.elements << t;

    // titles, fields and weights are read by the same index, so they must keep the same length.
    const QStringList titles{"Index", "Station",  "FtuName",     "Point", "Date",
                             "Time",  "Property", "StateChange", "Level", "Days"};
    const QStringList fields{"Index",   "Station",  "FtuName",     "Point", "Riqi",
                             "Shijian", "Property", "StateChange", "Level", "Days"};
    const QList<double> weights{7, 13, 12, 11, 11, 9, 9, 15, 7, 7};
    ReportBand header{ReportBand::Header, 7, {}};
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
    // A bottom rule and left and right verticals for each row; zero-width or zero-height rects
    // draw as straight lines.
    detail.elements << element(ReportElement::Line, QRectF(0, 6, width, 0))
                    << element(ReportElement::Line, QRectF(0, 0, 0, 6))
                    << element(ReportElement::Line, QRectF(width, 0, 0, 6));
    l.bands << title << header << detail << footerBand(width);
    return l;
}

// Puts the title and the column row in one 22 mm header band, so both repeat on every page; there
// is no title band. unitWord starts the second column's title.
ReportLayout ReportYc(const QString &unitWord)
{
    ReportLayout l;
    l.name = QStringLiteral("ReportYc");
    const double width = l.pageSize.width() - 2 * l.margin;
    ReportBand header{ReportBand::Header, 22, {}};
    ReportElement t = text(QStringLiteral("Report For Analog Checking Result"), QRectF(0, 0, width, 12),
                           {QStringLiteral("Times New Roman"), 20, true, true}, Qt::blue);
    t.align = Qt::AlignCenter;
    header.elements << t << element(ReportElement::FilledRect, QRectF(0, 14, width, 8), Qt::black);
    const QStringList titles{"Station", unitWord + QStringLiteral(" name"), "Point", "Date", "Time", "Value",
                             "OverFlow"};
    // Read by the same index as titles and weights, seven each.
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
    detail.elements << element(ReportElement::Frame, QRectF(0, 0, width, 6));
    l.bands << header << detail << footerBand(width);
    return l;
}

} // namespace scada
