#pragma once
// Shows laid-out report pages in a print preview with the printer; printing
// goes from there.

#include "reports/ReportEngine.h"

class QWidget;

namespace scada {

void PreviewReport(const ReportLayout &layout, const QList<ReportPage> &pages, const QString &title, QWidget *parent);

// A layout that prints a grid as shown: the visible columns' titles as a
// header, one detail line per row, on Letter with 2 mm margins.
ReportLayout GridReportLayout(const QStringList &titles, const QStringList &fields);

} // namespace scada
