#pragma once
// The fifteen example layouts shipped in the Report folder, built in code,
// and the layout the digital event query prints.

#include "reports/ReportEngine.h"

#include <QStringList>

namespace scada {

// Example number 1 to 15 (see ReportExampleDescriptions()).
ReportLayout ReportExample(int number);
// The file the digital event query's Design step edits, in the Report folder.
QString YxDesignFileName();
// Writes Ct001.rtm to Ct015.rtm and the event query's layout into
// <programDir>/Report; returns the paths written. Throws EFCreateError.
QStringList WriteReportExamples(const QString &programDir);

} // namespace scada
