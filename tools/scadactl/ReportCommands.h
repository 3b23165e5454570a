#pragma once
// The report commands of scadactl:
//   report list DIR                 each line of DIR/Report/Report.ini as
//                                   N<TAB>description<TAB>layout<TAB>table
//                                   (N the line number, the table as the
//                                   property dialog shows it), UTF-8
//   report examples DIR             writes the example layouts into DIR/Report,
//                                   one path per line
//   report render DIR LAYOUT OUT    renders LAYOUT (relative: to DIR) over
//                                   DIR's database into the PDF file OUT and
//                                   prints "PAGES n" (needs a QGuiApplication)
// Exit status: 0 done, 1 failure (the browser's message on stderr), 2 usage.

#include <QStringList>
#include <QTextStream>

namespace scada::ctl {

int RunReport(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
