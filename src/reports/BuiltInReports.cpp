// The report layouts built into the program: the fifteen examples and the
// layouts the event and analog queries print.
#include "reports/BuiltInReports.h"

#include "reports/ReportList.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

namespace scada {

namespace {

// The width every example band and full-width element spans: 215.9 less twice 6.35, that is 203.2.
// YxReport and ReportYc instead take their width from the layout's own page size and margin.
constexpr double kWidth = 215.9 - 2 * 6.35;

// The font of the examples, Arial unless a family is given; the braces fill ReportFont in the
// order family, size, bold, italic.
ReportFont font(double size, bool bold = false, bool italic = false, const QString &family = QStringLiteral("Arial"))
{
    return {family, size, bold, italic};
}

// The base of every example element: its kind, rectangle, text and font (10-point Arial unless
// given). Other ReportElement members keep their defaults, and the callers set them afterwards.
ReportElement el(ReportElement::Kind kind, const QRectF &r, const QString &text = {}, const ReportFont &f = font(10))
{
    ReportElement e;
    e.kind = kind;
    e.rect = r;
    e.text = text;
    e.font = f;
    return e;
}

// A bold, right-aligned calculation over field. Callers pass an empty field for Count, which
// counts records rather than a column's values.
ReportElement calc(ReportElement::CalcKind k, const QString &field, const QRectF &r)
{
    ReportElement e = el(ReportElement::Calc, r, {}, font(10, true));
    e.calc = k;
    e.field = field;
    e.align = Qt::AlignRight | Qt::AlignVCenter;
    return e;
}

// A 9-point system variable element whose text names the variable; the examples use date, time,
// page and pagecount.
ReportElement sysVar(const QString &which, const QRectF &r)
{
    return el(ReportElement::SystemVar, r, which, font(9));
}

// A title band 14 high holding one centred 18-point bold line, 12 high, across kWidth. Callers
// that add pictures or shapes raise the band's height to hold them.
ReportBand title(const QString &text, const QColor &colour = Qt::black)
{
    ReportBand b{ReportBand::Title, 14, {}};
    ReportElement t = el(ReportElement::Text, QRectF(0, 0, kWidth, 12), text, font(18, true));
    t.align = Qt::AlignCenter;
    t.colour = colour;
    b.elements << t;
    return b;
}

// A footer 8 high with the print time on the left and the page number right-aligned in the last 50
// of kWidth, both in 9-point type.
ReportBand pageFooter()
{
    ReportBand f{ReportBand::Footer, 8, {}};
    ReportElement page = el(ReportElement::PageNumber, QRectF(kWidth - 50, 1, 50, 6), {}, font(9));
    page.align = Qt::AlignRight | Qt::AlignVCenter;
    f.elements << el(ReportElement::PrintTime, QRectF(0, 1, 80, 6), {}, font(9)) << page;
    return f;
}

// A header of column titles and a detail band of the fields under them.
void table(ReportLayout &l, const QStringList &titles, const QStringList &fields, const QList<double> &widths,
           const QColor &headFill = QColor(0xd0, 0xd8, 0xe8))
{
    // The filled background is the header's first element, ahead of the column titles the loop
    // appends over it.
    ReportBand header{ReportBand::Header, 7, {}};
    ReportElement back = el(ReportElement::FilledRect, QRectF(0, 0, kWidth, 7));
    back.fill = headFill;
    header.elements << back;
    ReportBand detail{ReportBand::Detail, 6, {}};
    double x = 0;
    // The loop runs over fields and indexes titles and widths by the same position, so both lists
    // need at least as many entries as fields. Each cell is inset by 1 on both sides: with kWidths
    // the second column starts at x 20 and its cell spans 21 to 59.
    for (int i = 0; i < fields.size(); ++i) {
        header.elements << el(ReportElement::Text, QRectF(x + 1, 0, widths[i] - 2, 7), titles[i], font(10, true));
        detail.elements << el(ReportElement::Field, QRectF(x + 1, 0, widths[i] - 2, 6), fields[i]);
        x += widths[i];
    }
    // The grey rule along the bottom of each detail row is added after all the fields, so the
    // fields keep indexes 0 to n-1; ReportExample case 6 relies on that.
    ReportElement rule = el(ReportElement::Line, QRectF(0, 6, kWidth, 0));
    rule.colour = Qt::gray;
    detail.elements << rule;
    // The header goes in first and the detail second, so after this call l.bands.last() is the
    // detail band.
    l.bands << header << detail;
}

// Data settings shared by most examples: the listed YcTable fields, sorted by Index ascending (the
// second member of a sort key is descending). Cases that need other data change l.data afterwards.
ReportLayout ycList(const QString &name)
{
    ReportLayout l;
    l.name = name;
    l.data.table = QStringLiteral("YcTable");
    l.data.fields = {"Index", "Station", "FtuName", "Point", "Quotiety", "Unit"};
    l.data.sort = {{QStringLiteral("Index"), false}};
    return l;
}

const QStringList kTitles{"Index", "Station", "Unit", "Point", "Quotiety", "Eng. unit"};
const QStringList kFields{"Index", "Station", "FtuName", "Point", "Quotiety", "Unit"};
// The first five widths add up to 173, so the last column takes the rest: 203.2 - 173 = 30.2,
// which ends exactly at kWidth.
const QList<double> kWidths{20, 40, 40, 45, 28, kWidth - 173};

// An empty summary band of the given height, for callers to fill.
ReportBand summary(double height)
{
    return ReportBand{ReportBand::Summary, height, {}};
}

// Draws a 240 by 120 picture and returns it encoded as PNG bytes, the form an Image element's
// image member holds.
QByteArray demoPicture()
{
    QImage img(240, 120, QImage::Format_RGB32);
    img.fill(QColor(0xf0, 0xf4, 0xff));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x20, 0x40, 0x90), 4));
    p.drawLine(20, 100, 20, 20); // a feeder with a breaker and a transformer
    p.drawLine(20, 60, 100, 60);
    p.drawRect(100, 45, 30, 30);
    p.drawEllipse(150, 40, 40, 40);
    p.drawEllipse(170, 40, 40, 40);
    // The painter is ended before the image is saved, so nothing is still painting on it.
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

// Builds example n, from 1 to 15, named by the matching entry of ReportExampleDescriptions();
// value() gives an empty name when that list is shorter. Each case starts from the ycList settings
// and then adds its own bands and data changes.
ReportLayout ReportExample(int n)
{
    const QString name = ReportExampleDescriptions().value(n - 1);
    ReportLayout l = ycList(name);
    switch (n) {
    case 1: { // regions and labels, no data
        // This example shows layout regions only, so the data settings are cleared and no table is
        // read.
        l.data = {};
        ReportBand t = title(QStringLiteral("Regions of a report"));
        ReportBand body{ReportBand::Summary, 120, {}};
        const QStringList parts{"Title: printed once, on the first page", "Header: on top of every page",
                                "Detail: once for every record", "Footer: at the bottom of every page"};
        // Four blocks 28 apart, each 24 high: the last ends at 3 * 28 + 24 = 108, inside the 120
        // of the body band. Hues step by 50 from 40, giving 40, 90, 140 and 190.
        for (int i = 0; i < parts.size(); ++i) {
            ReportElement r = el(ReportElement::Region, QRectF(0, i * 28, kWidth, 24));
            r.fill = QColor::fromHsv(40 + 50 * i, 40, 250);
            ReportElement label =
                el(ReportElement::Text, QRectF(4, i * 28 + 2, kWidth - 8, 8), parts[i], font(12, true));
            ReportElement memo = el(ReportElement::Memo, QRectF(4, i * 28 + 10, kWidth - 8, 12),
                                    QStringLiteral("A region groups the elements placed over it; it is drawn with "
                                                   "its own frame and fill."));
            body.elements << r << label << memo;
        }
        l.bands << t << body << pageFooter();
        return l;
    }
    case 2:
        l.bands << title(QStringLiteral("Analog points"));
        table(l, kTitles, kFields, kWidths);
        l.bands << pageFooter();
        return l;
    case 3: {
        ReportBand t = title(QStringLiteral("Shapes"));
        // Raised from 14 so that the shapes, placed from y 15 to 37, fit inside the title band.
        t.height = 40;
        const ReportElement::ShapeKind kinds[] = {ReportElement::Rectangle, ReportElement::RoundedRectangle,
                                                  ReportElement::Ellipse};
        // Three shapes 50 wide at x 10, 75 and 140; the last ends at 190, inside kWidth, and hues
        // 0, 120 and 240 tell them apart.
        for (int i = 0; i < 3; ++i) {
            ReportElement s = el(ReportElement::Shape, QRectF(10 + i * 65, 15, 50, 22));
            s.shape = kinds[i];
            s.fill = QColor::fromHsv(120 * i, 80, 240);
            t.elements << s;
        }
        l.bands << t;
        table(l, kTitles, kFields, kWidths);
        l.bands << pageFooter();
        return l;
    }
    case 4:
        // A single filter term: field Index, operator = and value 1. LoadReportData checks the
        // field and the operator and binds the value.
        l.data.filter = {{QStringLiteral("Index"), QStringLiteral("="), QStringLiteral("1")}};
        l.bands << title(QStringLiteral("Query: Index = 1"));
        table(l, kTitles, kFields, kWidths);
        l.bands << pageFooter();
        return l;
    case 5: {
        l.bands << title(QStringLiteral("Total records"));
        table(l, kTitles, kFields, kWidths);
        ReportBand s = summary(10);
        // A count with no field counts the records printed.
        s.elements << el(ReportElement::Text, QRectF(0, 2, 60, 6), QStringLiteral("Total record:"), font(10, true))
                   << calc(ReportElement::Count, QString(), QRectF(60, 2, 30, 6));
        l.bands << s << pageFooter();
        return l;
    }
    case 6: {
        l.bands << title(QStringLiteral("Running sum of Quotiety"));
        // The sixth column shows the running sum instead of the Unit field. Its title is renamed
        // and its field left empty here, and the element is replaced below.
        QStringList titles = kTitles, fields = kFields;
        titles.last() = QStringLiteral("Sum so far");
        fields.last() = QString();
        table(l, titles, fields, kWidths);
        // After table() the last band is the detail band, and element 5 is the sixth field, the
        // empty one, because table() adds the fields before the rule.
        ReportBand &detail = l.bands.last();
        detail.elements.removeAt(5); // the sixth column is the running sum
        // The calculation sits at 173 + 1, the start of the sixth column plus the inset table()
        // uses, with that column's width less 2.
        detail.elements << calc(ReportElement::RunningSum, QStringLiteral("Quotiety"),
                                QRectF(173 + 1, 0, kWidths.last() - 2, 6));
        l.bands << pageFooter();
        return l;
    }
    case 7: {
        l.bands << title(QStringLiteral("Sum, Max, Min and Avg of Quotiety"));
        table(l, kTitles, kFields, kWidths);
        ReportBand s = summary(30);
        const QStringList words{"Sum:", "Max:", "Min:", "Avg:"};
        const ReportElement::CalcKind kinds[] = {ReportElement::Sum, ReportElement::Max, ReportElement::Min,
                                                 ReportElement::Avg};
        // Four rows 7 apart starting at y 2: the last spans 23 to 29, inside the summary's height
        // of 30.
        for (int i = 0; i < 4; ++i)
            s.elements << el(ReportElement::Text, QRectF(100, 2 + i * 7, 30, 6), words[i], font(10, true))
                       << calc(kinds[i], QStringLiteral("Quotiety"), QRectF(130, 2 + i * 7, 40, 6));
        l.bands << s << pageFooter();
        return l;
    }
    case 8: {
        l.bands << title(QStringLiteral("System variables"));
        table(l, kTitles, kFields, kWidths);
        // A footer of its own instead of pageFooter, with labels and system variables side by
        // side. It ends with page, a slash and pagecount in the last 30 of kWidth.
        ReportBand f{ReportBand::Footer, 8, {}};
        f.elements << el(ReportElement::Text, QRectF(0, 1, 12, 6), QStringLiteral("Date:"), font(9))
                   << sysVar(QStringLiteral("date"), QRectF(12, 1, 25, 6))
                   << el(ReportElement::Text, QRectF(45, 1, 12, 6), QStringLiteral("Time:"), font(9))
                   << sysVar(QStringLiteral("time"), QRectF(57, 1, 25, 6))
                   << el(ReportElement::Text, QRectF(kWidth - 45, 1, 15, 6), QStringLiteral("PageNo:"), font(9))
                   << sysVar(QStringLiteral("page"), QRectF(kWidth - 30, 1, 10, 6))
                   << el(ReportElement::Text, QRectF(kWidth - 20, 1, 5, 6), QStringLiteral("/"), font(9))
                   << sysVar(QStringLiteral("pagecount"), QRectF(kWidth - 15, 1, 15, 6));
        l.bands << f;
        return l;
    }
    case 9:
    case 10:
    case 15: {
        // Grouping by FtuName. LoadReportData sorts by the group field first, ascending, so each
        // unit's rows come together under one group header.
        l.data.groupField = QStringLiteral("FtuName");
        // Example 15 also orders each unit's rows by Quotiety_A descending, then by Index
        // ascending.
        if (n == 15)
            l.data.sort = {{QStringLiteral("Quotiety_A"), true}, {QStringLiteral("Index"), false}};
        l.bands << title(n == 9    ? QStringLiteral("Grouped by unit")
                         : n == 10 ? QStringLiteral("Sum and records of each unit")
                                   : QStringLiteral("Units, points by factor A, with totals"));
        QStringList titles = kTitles, fields = kFields;
        // Example 15 shows Quotiety_A in the fifth column, the field its group and summary
        // calculations use.
        if (n == 15) {
            titles[4] = QStringLiteral("Factor A");
            fields[4] = QStringLiteral("Quotiety_A");
        }
        table(l, titles, fields, kWidths);
        // The group header repeats the unit's name over a light grey background 7 high.
        ReportBand gh{ReportBand::GroupHeader, 9, {}};
        ReportElement back = el(ReportElement::FilledRect, QRectF(0, 1, kWidth, 7));
        back.fill = QColor(0xee, 0xee, 0xee);
        gh.elements << back << el(ReportElement::Text, QRectF(1, 1, 20, 7), QStringLiteral("Unit:"), font(11, true))
                    << el(ReportElement::Field, QRectF(21, 1, 80, 7), QStringLiteral("FtuName"), font(11, true));
        l.bands << gh;
        // Example 9 only groups. Examples 10 and 15 add a per-unit footer with a count and a sum,
        // and a summary with the overall count.
        if (n != 9) {
            const QString field = n == 15 ? QStringLiteral("Quotiety_A") : QStringLiteral("Quotiety");
            ReportBand gf{ReportBand::GroupFooter, 8, {}};
            gf.elements << el(ReportElement::Text, QRectF(1, 1, 40, 6), QStringLiteral("Records in unit:"), font(9))
                        << calc(ReportElement::Count, QString(), QRectF(41, 1, 15, 6))
                        << el(ReportElement::Text, QRectF(120, 1, 20, 6), QStringLiteral("Sum:"), font(9))
                        << calc(ReportElement::Sum, field, QRectF(140, 1, 30, 6));
            l.bands << gf;
            // Example 15's summary is 24 high to hold three more rows at y 2, 9 and 16; the last
            // of them ends at 22.
            ReportBand s = summary(n == 15 ? 24 : 10);
            s.elements << el(ReportElement::Text, QRectF(1, 2, 40, 6), QStringLiteral("Total record:"), font(10, true))
                       << calc(ReportElement::Count, QString(), QRectF(41, 2, 15, 6));
            if (n == 15)
                s.elements << el(ReportElement::Text, QRectF(100, 2, 30, 6), QStringLiteral("Max:"), font(10, true))
                           << calc(ReportElement::Max, field, QRectF(130, 2, 40, 6))
                           << el(ReportElement::Text, QRectF(100, 9, 30, 6), QStringLiteral("Avg:"), font(10, true))
                           << calc(ReportElement::Avg, field, QRectF(130, 9, 40, 6))
                           << el(ReportElement::Text, QRectF(100, 16, 30, 6), QStringLiteral("Sum:"), font(10, true))
                           << calc(ReportElement::Sum, field, QRectF(130, 16, 40, 6));
            l.bands << s;
        }
        l.bands << pageFooter();
        return l;
    }
    case 11: {
        ReportBand t = title(QStringLiteral("A picture in a report"));
        t.height = 76;
        // Centred horizontally at (203.2 - 120) / 2 = 41.6. The title band is raised to 76 to hold
        // the picture from y 14 to 74.
        ReportElement img = el(ReportElement::Image, QRectF((kWidth - 120) / 2, 14, 120, 60));
        img.image = demoPicture();
        t.elements << img;
        l.bands << t;
        table(l, kTitles, kFields, kWidths);
        l.bands << pageFooter();
        return l;
    }
    case 12:
        // Two sort keys: Quotiety_A descending, then Point ascending among equal factors.
        l.data.sort = {{QStringLiteral("Quotiety_A"), true}, {QStringLiteral("Point"), false}};
        l.bands << title(QStringLiteral("Factor A descending, point ascending"));
        table(l, {"Index", "Station", "Unit", "Point", "Factor A", "Eng. unit"},
              {"Index", "Station", "FtuName", "Point", "Quotiety_A", "Unit"}, kWidths);
        l.bands << pageFooter();
        return l;
    case 13: {
        l.bands << title(QStringLiteral("Point + Station"));
        // This example does not use table(). It has two columns, and the second is a Variable
        // element whose text names fields in brackets, the same form NewPaletteElement gives a
        // Variable made for a field.
        ReportBand header{ReportBand::Header, 7, {}};
        header.elements << el(ReportElement::Text, QRectF(1, 0, 20, 7), QStringLiteral("Index"), font(10, true))
                        << el(ReportElement::Text, QRectF(21, 0, 150, 7), QStringLiteral("Point+Station"),
                              font(10, true));
        ReportBand detail{ReportBand::Detail, 6, {}};
        detail.elements << el(ReportElement::Field, QRectF(1, 0, 20, 6), QStringLiteral("Index"))
                        << el(ReportElement::Variable, QRectF(21, 0, 150, 6),
                              QStringLiteral("[Point]+[Station] ([FtuName])"));
        l.bands << header << detail << pageFooter();
        return l;
    }
    case 14: {
        ReportBand t = title(QStringLiteral("Analog points"), QColor(0x80, 0x10, 0x30));
        t.height = 24;
        // A rounded bar filled in the title's colour. It is appended before the rich text, so the
        // white text sits over it.
        ReportElement band = el(ReportElement::Shape, QRectF(0, 13, kWidth, 9));
        band.shape = ReportElement::RoundedRectangle;
        band.fill = QColor(0x80, 0x10, 0x30);
        ReportElement rich = el(ReportElement::RichText, QRectF(4, 14, kWidth - 8, 8),
                                QStringLiteral("<span style='color:white'><b>Riverside</b> <i>station</i> "
                                               "configuration</span>"));
        t.elements << band << rich;
        l.bands << t;
        table(l, kTitles, kFields, kWidths, QColor(0xf4, 0xd0, 0xd8));
        // l.bands.last() is the detail band table() just appended. Only its Field elements get the
        // italic Times New Roman font and the dark colour; the rule keeps its own.
        for (ReportElement &e : l.bands.last().elements)
            if (e.kind == ReportElement::Field) {
                e.font = font(10, false, true, QStringLiteral("Times New Roman"));
                e.colour = QColor(0x40, 0x10, 0x20);
            }
        l.bands << pageFooter();
        return l;
    }
    // Numbers outside 1 to 15 give a default layout, and the ycList settings built above are
    // dropped.
    default:
        return {};
    }
}

// The layouts the event and analog queries print.

namespace {

// An element helper for the query layouts. Unlike el(), it takes the font and colour for each
// element and leaves the rest of ReportElement at its defaults.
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

// Sets both colour and fill to c, so the same helper serves lines, filled rectangles and fields.
ReportElement element(ReportElement::Kind kind, const QRectF &r, const QColor &c = Qt::black)
{
    ReportElement e;
    e.kind = kind;
    e.rect = r;
    e.colour = c;
    e.fill = c;
    return e;
}

// A footer like pageFooter, but across the given width instead of kWidth.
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
    // Each column gets width * weight / sum and is inset by 0.8 on each side. With weights 1 and 3
    // across 100, the widths are 25 and 75, giving rectangles at x 0.8 (23.4 wide) and at x 25.8
    // (73.4 wide). Empty weights give an empty list.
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
    // The page width less a margin on each side, taken from this layout's own page size and margin
    // rather than from kWidth.
    const double width = l.pageSize.width() - 2 * l.margin;
    ReportBand title{ReportBand::Title, 14, {}};
    ReportElement t =
        text(QStringLiteral("Report for digital "), QRectF(0, 0, width, 12), {QStringLiteral("Arial"), 20, true, true});
    t.align = Qt::AlignCenter;
    title.elements << t;

    // Titles, fields and weights line up by position, ten of each; titles and fields differ only
    // in the fifth and sixth entries.
    const QStringList titles{"Index", "Station",  "FtuName",     "Point", "Date",
                             "Time",  "Property", "StateChange", "Level", "Days"};
    const QStringList fields{"Index",   "Station",  "FtuName",     "Point", "Riqi",
                             "Shijian", "Property", "StateChange", "Level", "Days"};
    const QList<double> weights{7, 13, 12, 11, 11, 9, 9, 15, 7, 7};
    ReportBand header{ReportBand::Header, 7, {}};
    header.elements << element(ReportElement::FilledRect, QRectF(0, 0, width, 7), Qt::blue);
    // The header and the detail use the same weights, so each title sits over its field; the
    // weights add up to 101.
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
    // Lines along the bottom and at the left and right edges of each row; a rectangle of zero
    // height or zero width gives a horizontal or a vertical line.
    detail.elements << element(ReportElement::Line, QRectF(0, 6, width, 0))
                    << element(ReportElement::Line, QRectF(0, 0, 0, 6))
                    << element(ReportElement::Line, QRectF(width, 0, 0, 6));
    l.bands << title << header << detail << footerBand(width);
    return l;
}

// The analog check layout. unitWord names the second column, as unitWord followed by " name".
ReportLayout ReportYc(const QString &unitWord)
{
    ReportLayout l;
    l.name = QStringLiteral("ReportYc");
    const double width = l.pageSize.width() - 2 * l.margin;
    // The header, 22 high, holds the blue title from 0 to 12 and a black bar from 14 to 22. The
    // column titles are moved down 14 onto the bar and written in white.
    ReportBand header{ReportBand::Header, 22, {}};
    ReportElement t = text(QStringLiteral("Report For Analog Checking Result"), QRectF(0, 0, width, 12),
                           {QStringLiteral("Times New Roman"), 20, true, true}, Qt::blue);
    t.align = Qt::AlignCenter;
    header.elements << t << element(ReportElement::FilledRect, QRectF(0, 14, width, 8), Qt::black);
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
    // A frame around each whole row instead of separate lines.
    detail.elements << element(ReportElement::Frame, QRectF(0, 0, width, 6));
    l.bands << header << detail << footerBand(width);
    return l;
}

QString YxDesignFileName()
{
    return QStringLiteral("Report for YxDataTable.rtm");
}

// Creates the Report folder and writes each example from 1 to kReportExampleCount under its
// ReportExampleFileName. It then writes the YxReport layout under YxDesignFileName and returns the
// paths in that order.
QStringList WriteReportExamples(const QString &programDir)
{
    QDir().mkpath(ReportFolder(programDir));
    QStringList out;
    const QDir folder(ReportFolder(programDir));
    for (int n = 1; n <= kReportExampleCount; ++n) {
        const QString path = folder.filePath(ReportExampleFileName(n));
        SaveReportLayout(ReportExample(n), path);
        out << path;
    }
    ReportLayout yx = YxReport();
    // YxReport sets no table, so the saved copy is given YxDataTable to read.
    yx.data.table = QStringLiteral("YxDataTable");
    const QString path = folder.filePath(YxDesignFileName());
    SaveReportLayout(yx, path);
    out << path;
    return out;
}

} // namespace scada
