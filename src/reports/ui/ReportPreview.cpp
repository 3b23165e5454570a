/*
 * Shows already laid-out pages in a modal print preview and builds a simple grid layout: one
 * header band of column titles and one detail band of fields, each field framed. The grid splits
 * the printable width evenly among its columns.
 */
#include "reports/ui/ReportPreview.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

namespace scada {

void PreviewReport(const ReportLayout &layout, const QList<ReportPage> &pages, const QString &title, QWidget *parent)
{
    // The page size is taken from the layout in millimetres. exec() is modal, so the layout and
    // pages captured by reference outlive every paint request.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(layout.pageSize, QPageSize::Millimeter));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [&layout, &pages](QPrinter *p) { RenderReport(layout, pages, *p); });
    preview.exec();
}

ReportLayout GridReportLayout(const QStringList &titles, const QStringList &fields)
{
    ReportLayout l;
    l.name = QStringLiteral("Grid");
    l.margin = 2;
    const double width = l.pageSize.width() - 2 * l.margin;
    // For example, a 210 mm page with a 2 mm margin leaves 206 mm, and 4 fields give 51.5 mm per
    // column. A missing title becomes an empty label. No fields gives two empty bands.
    const double cw = fields.isEmpty() ? width : width / fields.size();
    ReportBand header{ReportBand::Header, 6, {}};
    ReportBand detail{ReportBand::Detail, 5, {}};
    for (int i = 0; i < fields.size(); ++i) {
        ReportElement t;
        t.kind = ReportElement::Text;
        t.text = titles.value(i);
        t.rect = QRectF(i * cw, 0, cw, 6);
        t.font.pointSize = 8;
        t.font.bold = true;
        header.elements << t;
        ReportElement f;
        f.kind = ReportElement::Field;
        f.text = fields[i];
        f.rect = QRectF(i * cw, 0, cw, 5);
        f.font.pointSize = 8;
        detail.elements << f;
        ReportElement cell;
        cell.kind = ReportElement::Frame;
        cell.rect = QRectF(i * cw, 0, cw, 5);
        detail.elements << cell;
    }
    l.bands << header << detail;
    return l;
}

} // namespace scada
