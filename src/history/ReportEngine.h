#pragma once
// The band report engine. A layout is a page (size and margins in mm) and
// bands: a title (first page only), a header and a footer (every page) and
// a detail band repeated once per data row. Bands hold elements placed in
// mm from the band's top left: text, a data field, the date and time of
// printing, "page n of m", a line, a filled rectangle and a frame, each
// with its font and colour.
//
// Laying out runs in two passes: the first counts the pages, the second
// places every element on its page with the page count known. The laid-out
// pages are plain data (tests read them); rendering paints them on any
// paint device (a printer, a PDF writer, a preview). Layouts are stored as
// versioned JSON (".rtm") written through QSaveFile.

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace scada {

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
};

struct ReportElement {
    enum Kind { Text, Field, PrintTime, PageNumber, Line, FilledRect, Frame };
    Kind kind = Text;
    QRectF rect;  // mm, relative to the band (a line runs from top left to bottom right)
    QString text; // Text: the text; Field: the field name
    ReportFont font;
    QColor colour = Qt::black; // text or line colour
    QColor fill = Qt::white;   // FilledRect
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
};

struct ReportBand {
    enum Kind { Title, Header, Detail, Footer };
    Kind kind = Detail;
    double height = 10; // mm
    QList<ReportElement> elements;
};

struct ReportLayout {
    static constexpr int kVersion = 1;
    QString name;
    QSizeF pageSize{215.9, 279.4}; // Letter, mm
    double margin = 6.35;          // mm, all sides
    QList<ReportBand> bands;

    const ReportBand *band(ReportBand::Kind kind) const;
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
};

struct ReportPage {
    QList<PlacedElement> elements;
    // The texts on the page in placing order (for reading back).
    QStringList texts() const;
};

// Lays the data out on pages. printedAt fills the date-and-time elements.
QList<ReportPage> LayOutReport(const ReportLayout &layout, const ReportData &data, const QDateTime &printedAt);

// Paints laid-out pages on a paged device (newPage between pages).
void RenderReport(const ReportLayout &layout, const QList<ReportPage> &pages, QPagedPaintDevice &device);
// Writes the pages as a PDF file; false when the file cannot be written.
bool WriteReportPdf(const ReportLayout &layout, const QList<ReportPage> &pages, const QString &file);

// Layout files (".rtm"): versioned JSON. Loading throws EReadError for a
// file that is missing, not JSON or of a newer version; saving goes
// through QSaveFile and throws EFCreateError when it cannot be written.
ReportLayout LoadReportLayout(const QString &file);
void SaveReportLayout(const ReportLayout &layout, const QString &file);

// The built-in layouts of the digital event list and the analog list.
ReportLayout YxReport();
ReportLayout ReportYc(const QString &unitWord);

} // namespace scada
