#pragma once
// The report layouts built into the program: the fifteen examples shipped in
// the Report folder and the layouts the event and analog queries print.

#include "reports/ReportEngine.h"

#include <QStringList>

namespace scada {

// The built-in layouts of the digital event list and the analog list.
ReportLayout YxReport();
ReportLayout ReportYc(const QString &unitWord);

// Example number 1 to 15 (see ReportExampleDescriptions()).
ReportLayout ReportExample(int number);
// The file the digital event query's Design step edits, in the Report folder.
QString YxDesignFileName();
// Writes Ct001.rtm to Ct015.rtm and the event query's layout into
// <programDir>/Report; returns the paths written. Throws EFCreateError.
QStringList WriteReportExamples(const QString &programDir);

} // namespace scada
