// Painting a report: one function draws an element, on a printed page and on
// the designer's canvas; pages go to any paged device, PDF through QPdfWriter.
#include "reports/ReportEngine.h"

#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace scada {

// Draws a dashed dark-grey frame with the label centred in it.
void PaintReportPlaceholder(QPainter &painter, const QRectF &r, const QString &label)
{
    painter.setPen(QPen(Qt::darkGray, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(r);
    painter.drawText(r, Qt::AlignCenter, label);
}

// r is already in device units; scale gives device units per millimetre and says whether this is
// the design canvas.
void PaintReportElement(QPainter &painter, const PlacedElement &e, const QRectF &r, const ReportPaintScale &scale)
{
    switch (e.kind) {
    case ReportElement::Line:
        // A width of 0 is a cosmetic pen, one device pixel wide at any scale.
        painter.setPen(QPen(e.colour, 0));
        // The line runs from corner to corner of its rect, so a rect with zero height gives a
        // horizontal line.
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
    case ReportElement::Shape:
        painter.setPen(QPen(e.colour, 0));
        painter.setBrush(e.fill);
        if (e.kind == ReportElement::Shape && e.shape == ReportElement::Ellipse)
            painter.drawEllipse(r);
        else if (e.kind == ReportElement::Shape && e.shape == ReportElement::RoundedRectangle)
            painter.drawRoundedRect(r, 2 * scale.x, 2 * scale.y);
        else
            painter.drawRect(r);
        break;
    case ReportElement::Image: {
        // Embedded bytes come before a path. When neither gives an image, a printed page shows
        // nothing there and the canvas shows a placeholder.
        QImage img;
        if (!e.image.isEmpty())
            img.loadFromData(e.image);
        else if (!e.text.isEmpty())
            img.load(e.text);
        if (!img.isNull())
            painter.drawImage(r, img);
        else if (scale.design)
            PaintReportPlaceholder(painter, r, QStringLiteral("Image"));
        break;
    }
    case ReportElement::RichText: {
        QTextDocument doc;
        doc.setHtml(e.text);
        // The width is fixed so the HTML wraps inside the element, and drawing is clipped to its
        // rect.
        doc.setTextWidth(r.width());
        painter.save();
        painter.translate(r.topLeft());
        doc.drawContents(&painter, QRectF(QPointF(0, 0), r.size()));
        painter.restore();
        break;
    }
    default: {
        QFont f(e.font.family);
        // On the canvas the font is to the page's scale; a printer scales
        // points by its own resolution.
        if (scale.design)
            f.setPixelSize(std::max(1, int(std::lround(e.font.pointSize * 25.4 / 72 * scale.y))));
        else
            f.setPointSizeF(e.font.pointSize);
        f.setBold(e.font.bold);
        f.setItalic(e.font.italic);
        painter.setFont(f);
        painter.setPen(e.colour);
        // Only Memo wraps; other texts stay on one line, placed by their alignment.
        painter.drawText(r, int(e.align) | (e.kind == ReportElement::Memo ? int(Qt::TextWordWrap) : 0), e.text);
        if (scale.design) {
            // Text elements have no outline of their own: show their extent.
            painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 0, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(r);
        }
    }
    }
}

// Paints each page's elements, starting a new device page before every page after the first.
void RenderReport(const ReportLayout &, const QList<ReportPage> &pages, QPagedPaintDevice &device)
{
    QPainter painter(&device);
    // Device units per millimetre from the logical resolution; for example, 300 dpi gives about
    // 11.81.
    const ReportPaintScale scale{device.logicalDpiX() / 25.4, device.logicalDpiY() / 25.4, false};
    // Device coordinates start at the printable area; the layout's are the page's.
    const QRectF paper = device.pageLayout().paintRect(QPageLayout::Millimeter);
    // Shifts by the printable area's origin, then scales. Example: an element at 20 mm with the
    // paint rect's left edge at 5 mm lands at 15 mm, about 177 units at 300 dpi.
    auto toDevice = [&](const QRectF &mm) {
        return QRectF((mm.left() - paper.left()) * scale.x, (mm.top() - paper.top()) * scale.y, mm.width() * scale.x,
                      mm.height() * scale.y);
    };
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        for (const PlacedElement &e : pages[i].elements)
            PaintReportElement(painter, e, toDevice(e.rect), scale);
    }
}

bool WriteReportPdf(const ReportLayout &layout, const QList<ReportPage> &pages, const QString &file)
{
    QPdfWriter pdf(file);
    pdf.setPageLayout(QPageLayout(QPageSize(layout.pageSize, QPageSize::Millimeter), QPageLayout::Portrait,
                                  QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    pdf.setResolution(300);
    RenderReport(layout, pages, pdf);
    // Success is judged only by a non-empty file existing after painting.
    return QFile::exists(file) && QFile(file).size() > 0;
}

} // namespace scada
