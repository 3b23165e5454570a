// The layout pass: which bands go on which page (first pass, cheap) and the
// elements of one page placed with their texts resolved (second pass, a page
// at a time).
#include "reports/ReportEngine.h"

#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace scada {

const ReportBand *ReportLayout::band(ReportBand::Kind kind) const
{
    for (const ReportBand &b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

// Collects the texts of the page's elements in placement order and skips empty ones, so lines,
// frames and shapes, whose text place leaves empty, add nothing.
QStringList ReportPage::texts() const
{
    QStringList out;
    for (const PlacedElement &e : elements)
        if (!e.text.isEmpty())
            out << e.text;
    return out;
}

namespace {

// Gives, for example, "Page 3 of 12" for page 3 of 12; PageNumber elements use it, and so do
// SystemVar elements whose name is not one of those recognised.
QString pageText(int page, int pages)
{
    return QStringLiteral("Page %1 of %2").arg(page).arg(pages);
}

// One band instance in the flow of the report: its rows are [from, to)
// (a detail band one row; a group band its group; the summary all rows).
struct FlowItem {
    // The band drawn; place reads the band from its own argument, so the whole-report item that
    // layOut builds can leave this null.
    const ReportBand *band;
    // The data row whose fields the band shows; -1 for page-level bands, which makes every field
    // lookup return empty.
    int row;
    // First row the band's calculations cover.
    int from;
    // One past the last row the band's calculations cover.
    int to;
};

} // namespace

// Holds copies of the layout and data, the page plan that paginate builds, and two number caches
// filled on first use. layOut indexes pages, so paginate must run first. done counts the pages
// nextPage has handed out.
struct ReportGenerator::Impl {
    ReportLayout layout;
    ReportData data;
    QDateTime printedAt;
    // Never negative; value returns empty for any row outside [0, rows).
    int rows = 0;
    // One list of flow items per page, in order; paginate always leaves at least one page, even
    // with no rows.
    QList<QList<FlowItem>> pages;
    int done = 0;
    QHash<QString, std::vector<double>> numbers; // per field, each row's value
    QHash<QString, std::vector<double>> prefix;  // per field, running sums

    // Checks the row range and a missing data callback here, so callers can pass -1 or any row.
    QString value(int row, const QString &field) const
    {
        if (row < 0 || row >= rows || !data.value)
            return {};
        return data.value(row, field);
    }
    // Converts a field's text to numbers once for every row and caches the result. Text that does
    // not parse becomes NaN, which the aggregates skip; for example "3", "" and "x" give 3, NaN,
    // NaN.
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
    // prefix[i] is the sum of the first i rows, with NaN counted as 0, so the running sum through
    // a row is prefix[row + 1]. Example: values 2, NaN, 5 give prefix 0, 2, 2, 7, and row 2 reads
    // 7.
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
        // The clamp keeps the index within the rows + 1 entries: row -1 reads 0, and a row past
        // the end reads the total.
        return (*it)[size_t(std::clamp(row + 1, 0, rows))];
    }
    // Count gives the size of [from, to) whatever the values are. RunningSum ignores the range.
    // The other kinds scan the parsed values in the range and skip NaN.
    QString calc(const ReportElement &e, int row, int from, int to)
    {
        if (e.calc == ReportElement::Count)
            return QString::number(std::max(0, to - from));
        if (e.calc == ReportElement::RunningSum)
            return QString::number(runningSum(e.field, row), 'f', e.decimals);
        const std::vector<double> &v = column(e.field);
        double sum = 0, lo = 0, hi = 0;
        int n = 0;
        // Clips the range to existing rows, so from and to may lie outside the data.
        for (int r = std::max(0, from); r < std::min(to, rows); ++r) {
            const double x = v[size_t(r)];
            if (std::isnan(x))
                continue;
            // The first number found seeds both the minimum and the maximum.
            lo = n == 0 ? x : std::min(lo, x);
            hi = n == 0 ? x : std::max(hi, x);
            sum += x;
            ++n;
        }
        // When no value is numeric, Sum prints zero at the set decimals and every other kind
        // prints nothing, which also keeps Avg from dividing by zero.
        if (n == 0 && e.calc != ReportElement::Sum)
            return {};
        double r = sum;
        if (e.calc == ReportElement::Min)
            r = lo;
        else if (e.calc == ReportElement::Max)
            r = hi;
        else if (e.calc == ReportElement::Avg)
            r = sum / n;
        // Fixed notation with e.decimals places; for example, Avg of 1 and 2 with 2 decimals gives
        // "1.50".
        return QString::number(r, 'f', e.decimals);
    }
    // Replaces each "[name]" with that field's value in the row and copies every other character.
    // A "[" with no later "]" is copied as it stands. Example: "Unit [Unit]" for a row whose Unit
    // is 3 gives "Unit 3".
    QString variable(const QString &text, int row) const
    {
        QString out;
        for (int i = 0; i < text.size(); ++i) {
            // close is the index of the next "]", or -1 when this character is not "[".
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

    // Copies each element of the band, moved from band coordinates to page coordinates by left and
    // top, and fills in its text by kind. pageNo counts from 1. The page count is the size of the
    // plan, which is complete before any page is laid out.
    void place(ReportPage &page, const ReportBand &band, double top, double left, const FlowItem &item, int pageNo)
    {
        const int pageCount = int(pages.size());
        for (const ReportElement &e : band.elements) {
            // The text starts empty and stays empty for kinds the switch does not handle.
            PlacedElement p{e.kind, e.rect.translated(left, top), QString(), e.font, e.colour, e.fill, e.align, e.shape,
                            {}};
            switch (e.kind) {
            case ReportElement::Text:
                p.text = e.text;
                break;
            case ReportElement::Field:
                // A Field element names its field in its text, not in e.field.
                p.text = value(item.row, e.text);
                break;
            case ReportElement::Memo:
            case ReportElement::RichText:
                // Memo and RichText show their fixed text unless they are bound to a field.
                p.text = e.field.isEmpty() ? e.text : value(item.row, e.field);
                break;
            case ReportElement::PrintTime:
                p.text = printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                break;
            case ReportElement::PageNumber:
                p.text = pageText(pageNo, pageCount);
                break;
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
                if (!e.field.isEmpty())
                    p.text = value(item.row, e.field); // a file named by the data
                else
                    p.text = e.text;
                // An image keeps both the embedded bytes and a path; painting tries the bytes
                // first.
                p.image = e.image;
                break;
            default:
                break;
            }
            page.elements << p;
        }
    }

    // Builds the flow of band instances from the data, then cuts it into pages by band height. No
    // text is resolved here, so the whole plan is cheap to make.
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
        // Grouping needs a group field and at least one group band; otherwise all rows form one
        // run.
        const bool grouped = !group.isEmpty() && (groupHeader || groupFooter);
        // The flow, band by band, without any text.
        QList<FlowItem> flow;
        // Each pass takes one run of rows. With grouping, a run is consecutive rows that share a
        // key, so keys A A B A give the runs [0,2), [2,3) and [3,4). Without grouping, one run
        // holds every row.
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
        // The lowest y the flow may reach: above the footer and the bottom margin.
        const double bottom = layout.pageSize.height() - layout.margin - (footer ? footer->height : 0);
        int i = 0;
        // The do-while always makes at least one page, so an empty flow still gives a page with
        // title, header and footer.
        do {
            double y = layout.margin;
            // The title takes space only on the first page, as in layOut.
            if (pages.isEmpty() && title)
                y += title->height;
            if (header)
                y += header->height;
            QList<FlowItem> page;
            while (i < flow.size()) {
                // A negative height counts as zero.
                const double h = std::max(0.0, flow[i].band->height);
                // A band always goes on an empty page, even when it is taller than the space, so
                // the loop always moves on. The 1e-9 tolerance lets a band that exactly fills the
                // space fit despite rounding. Example: with y at 30 and bottom at 280, five bands
                // of 50 reach 280 and a sixth breaks to a new page.
                if (!page.isEmpty() && y + h > bottom + 1e-9)
                    break;
                page << flow[i];
                y += h;
                ++i;
            }
            pages << page;
        } while (i < flow.size());
    }

    // Builds page p (counted from 0) by placing the title on the first page, then the header, then
    // the planned bands top-down, then the footer. Bands stack by the same heights paginate used.
    ReportPage layOut(int p)
    {
        const ReportBand *title = layout.band(ReportBand::Title);
        const ReportBand *header = layout.band(ReportBand::Header);
        const ReportBand *footer = layout.band(ReportBand::Footer);
        const double left = layout.margin;
        // Page-level bands have no row, so their fields are empty, and their calculations cover
        // all rows.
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
        // The footer sits just above the bottom margin, however full the page is.
        if (footer)
            place(page, *footer, layout.pageSize.height() - layout.margin - footer->height, left, whole, p + 1);
        return page;
    }
};

// Copies the inputs and paginates at once, so pageCount is known before any page is laid out. A
// missing row-count callback means no rows.
ReportGenerator::ReportGenerator(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt)
    : d(new Impl)
{
    d->layout = layout;
    d->data = data;
    d->printedAt = printedAt;
    d->rows = data.rowCount ? std::max(0, data.rowCount()) : 0;
    d->paginate();
}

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

// Lays out pages one at a time in order; once atEnd reports true, it returns an empty page.
ReportPage ReportGenerator::nextPage()
{
    if (atEnd())
        return {};
    return d->layOut(d->done++);
}

// Lays out every page at once by draining a generator.
QList<ReportPage> LayOutReport(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt)
{
    ReportGenerator g(layout, data, printedAt);
    QList<ReportPage> out;
    while (!g.atEnd())
        out << g.nextPage();
    return out;
}

} // namespace scada
