#pragma once
// The "backup" command of scadactl:
//   backup DIR [--month YYYY-MM]
// runs the monthly history backup of the plant in DIR to its end (with
// --month: of that month only). Prints "<table> <rows copied now> <rows in
// table>" per monthly table it had days for (month order, Yx before Yc),
// then "FILE <path relative to DIR>" per month file written. Exit status 0;
// 1 with "scadactl: <text>" on err when the backup fails; 2 for bad usage.

#include <QStringList>
#include <QTextStream>

namespace scada::ctl {

int RunBackup(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
