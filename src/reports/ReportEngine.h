#pragma once
// The band report engine. A layout is a page (size and margins in mm) and
// bands: a title (first page only), a header and a footer (every page) and
// a detail band repeated once per data row. Bands hold elements placed in
// mm from the band's top left: text, a data field, the date and time of
// printing, "page n of m", a line, a filled rectangle and a frame, each
// with its font and colour.
//
// The parts: the layout pass (ReportLayoutPass.cpp), painting
// (ReportPainting.cpp), the ".rtm" file (ReportFile.cpp) and the data source
// (ReportData.cpp); the built-in layouts are in BuiltInReports.
//
// Laying out runs in two passes: the first counts the pages, the second
// places every element on its page with the page count known. The laid-out
// pages are plain data (tests read them); rendering paints them on any
// paint device (a printer, a PDF writer, a preview). Layouts are stored as
// versioned JSON (".rtm") written through QSaveFile.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace scada {

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool operator==(const ReportFont &) const = default;
};

struct ReportElement {
    // Memo: word-wrapped text; RichText: HTML; Calc: a calculation over a
    // field (the band decides its rows: a group band its group, a detail
    // band the rows so far for a running sum, any other band the report);
    // Image: a picture embedded (image) or from a file (text); Shape: a
    // rectangle, rounded rectangle or ellipse; SystemVar: text names
    // "date", "time", "page" or "pagecount"; Variable: text with fields
    // written as [Field], e.g. "[Point]+[Station]"; Region: a framed,
    // filled area that groups the elements drawn over it. Memo, RichText
    // and Image take their content from the data when field is set.
    enum Kind {
        Text,
        Field,
        PrintTime,
        PageNumber,
        Line,
        FilledRect,
        Frame,
        Memo,
        RichText,
        Calc,
        Image,
        Shape,
        SystemVar,
        Variable,
        Region
    };
    enum CalcKind { Count, Sum, Min, Max, Avg, RunningSum };
    enum ShapeKind { Rectangle, RoundedRectangle, Ellipse };
    Kind kind = Text;
    QRectF rect;  // mm, relative to the band (a line runs from top left to bottom right)
    QString text; // Text: the text; Field: the field name; see Kind
    QString field;
    CalcKind calc = Sum;
    ShapeKind shape = Rectangle;
    QByteArray image; // PNG, JPEG or any format Qt reads
    int decimals = 2; // Calc: digits after the point (Count always none)
    ReportFont font;
    QColor colour = Qt::black; // text or line colour
    QColor fill = Qt::white;   // FilledRect
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    bool operator==(const ReportElement &) const = default;
};

struct ReportBand {
    // GroupHeader/GroupFooter open and close each group of the data
    // settings' group field; Summary follows the last row.
    enum Kind { Title, Header, Detail, Footer, GroupHeader, GroupFooter, Summary };
    Kind kind = Detail;
    double height = 10; // mm
    QList<ReportElement> elements;
    bool operator==(const ReportBand &) const = default;
};

// Where a layout's rows come from: one table of the database, by name,
// filtered by field, operator and value (always bound, never SQL text),
// sorted by fields, grouped by a field (the group field sorts first).
struct ReportSortKey {
    QString field;
    bool descending = false;
    bool operator==(const ReportSortKey &) const = default;
};
struct ReportFilterTerm {
    QString field;
    QString op = QStringLiteral("="); // =, <>, <, <=, >, >=, like
    QString value;
    bool operator==(const ReportFilterTerm &) const = default;
};
struct ReportDataSettings {
    QString table; // empty: the layout reads no data
    QStringList fields;
    QList<ReportSortKey> sort;
    QList<ReportFilterTerm> filter;
    QString groupField;
    bool operator==(const ReportDataSettings &) const = default;
};

struct ReportLayout {
    static constexpr int kVersion = 1;
    QString name;
    ReportDataSettings data;
    QSizeF pageSize{215.9, 279.4}; // Letter, mm
    double margin = 6.35;          // mm, all sides
    QList<ReportBand> bands;

    const ReportBand *band(ReportBand::Kind kind) const;
    bool operator==(const ReportLayout &) const = default;
};

// The rows a report reads.
struct ReportData {
    std::function<int()> rowCount;
    std::function<QString(int row, const QString &field)> value;
};

// One element placed on a page, its text resolved.
struct PlacedElement {
    ReportElement::Kind kind;
    QRectF rect; // mm on the page
    QString text;
    ReportFont font;
    QColor colour;
    QColor fill;
    Qt::Alignment align;
    ReportElement::ShapeKind shape = ReportElement::Rectangle;
    QByteArray image; // Image: the picture's bytes (text: its file when empty)
};

struct ReportPage {
    QList<PlacedElement> elements;
    // The texts on the page in placing order (for reading back).
    QStringList texts() const;
};

// Lays the data out on pages. printedAt fills the date-and-time elements.
QList<ReportPage> LayOutReport(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt);

// The same a page at a time: the constructor decides which bands go on
// which page (cheap, no texts); nextPage() places one page's elements. A
// caller generating on the UI thread takes a few pages per turn.
class ReportGenerator {
public:
    ReportGenerator(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt);
    ~ReportGenerator();
    ReportGenerator(const ReportGenerator &) = delete;
    ReportGenerator &operator=(const ReportGenerator &) = delete;
    int pageCount() const;
    int pagesDone() const;
    bool atEnd() const { return pagesDone() >= pageCount(); }
    ReportPage nextPage();

private:
    struct Impl;
    Impl *d;
};

class Database;
// The rows of a layout's data settings, read from db now (the report shows
// the table as it was when generation began). Throws EDBEngineError for an
// unknown table, field or operator. A layout without a table gives no rows.
ReportData LoadReportData(const Database &db, const ReportDataSettings &settings);
// The value of a field as a report shows it (dates yyyy-MM-dd, times HH:mm:ss).
QString ReportValueText(const QVariant &value);

// Device pixels per mm, and whether the element is drawn on the designer's
// canvas (fonts to the page's scale, outlines of text, placeholders for
// missing pictures) or on a page.
struct ReportPaintScale {
    double x = 1;
    double y = 1;
    bool design = false;
};
// Draws one element in r (device pixels): the one painter of the printed
// page and of the designer's canvas.
void PaintReportElement(QPainter &painter, const PlacedElement &e, const QRectF &r, const ReportPaintScale &scale);
// A dashed frame with a label, for content that comes only with the data.
void PaintReportPlaceholder(QPainter &painter, const QRectF &r, const QString &label);
// Paints laid-out pages on a paged device (newPage between pages).
void RenderReport(const ReportLayout &layout, const QList<ReportPage> &pages, QPagedPaintDevice &device);
// Writes the pages as a PDF file; false when the file cannot be written.
bool WriteReportPdf(const ReportLayout &layout, const QList<ReportPage> &pages, const QString &file);

// Layout files (".rtm"): versioned JSON. Loading throws EReadError for a
// file that is missing, not JSON or of a newer version; saving goes
// through QSaveFile and throws EFCreateError when it cannot be written.
ReportLayout LoadReportLayout(const QString &file);
// The same over a file's bytes (file names the source in the message).
ReportLayout ParseReportLayout(const QByteArray &bytes, const QString &file);
void SaveReportLayout(const ReportLayout &layout, const QString &file);

} // namespace scada
