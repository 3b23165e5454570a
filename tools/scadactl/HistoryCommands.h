#pragma once
// The history commands of scadactl, over the query code of the windows:
//   soe DIR --from "YYYY-MM-DD HH:MM:SS" --to "..." [--station T] [--unit T]
//       [--point T] [--change on|off] [--level N] [--alarm on|off] [--pdf FILE]
//   yc DIR --from ... --to ... [--station T] [--unit T] [--point T]
// DIR is a plant folder. The result is written as CSV (RFC 4180, UTF-8, LF
// line ends): a header of the result table's fields, then the rows in grid
// order; dates YYYY-MM-DD, times HH:MM:SS, booleans True/False, NULL empty,
// numbers in their shortest round-trip form, quotes only where a value needs
// them. An omitted option leaves its condition clear; "All" restricts
// nothing. The plant's file is only read (the result is a TEMP table).
// --pdf also renders the result with the event report layout into FILE
// (this needs a QGuiApplication).
// Exit status: 0 done (tables that failed are named on stderr), 1 no usable
// database, 2 usage.

#include <QStringList>
#include <QTextStream>

namespace scada::ctl {

int RunSoe(const QStringList &args, QTextStream &out, QTextStream &err);
int RunYc(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
