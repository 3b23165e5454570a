#pragma once
// The "import-legacy" command of scadactl:
//   import-legacy OLDDIR NEWDIR
// brings a plant of the old program over: the Paradox tables of
// OLDDIR/Table into the database of NEWDIR (created when missing), every
// other file copied. Prints "<table> <rows>" per imported table (start-up
// tables first, then the daily and month tables by name) and then
// "IMPORTED <n> tables, <m> rows". Tables skipped and fields left out are
// named on err ("scadactl: <file>: ..."), and so is each table that could not
// be read, which makes the exit status 1 (the other tables are imported).
// A NEWDIR that already holds a database is refused with exit status 1 and
// nothing changed; 2 for bad usage.

#include <QStringList>
#include <QTextStream>

namespace scada::ctl {

int RunImportLegacy(const QStringList &args, QTextStream &out, QTextStream &err);

} // namespace scada::ctl
