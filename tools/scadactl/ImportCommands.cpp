/*
 * Runs "import-legacy" by passing both folders to ImportLegacyPlant and reporting the result. A
 * refusal is printed alone and returns 1. Otherwise the notes and errors go to err, then one line
 * per table and a total go to out, and the exit status follows r.ok().
 */
#include "ImportCommands.h"

#include "legacy/LegacyImport.h"

namespace scada::ctl {

int RunImportLegacy(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2) {
        err << "usage: scadactl import-legacy OLDDIR NEWDIR\n";
        return 2;
    }
    const legacy::LegacyImportResult r = legacy::ImportLegacyPlant(args[0], args[1]);
    if (!r.refused.isEmpty()) {
        err << "scadactl: " << r.refused << "\n";
        return 1;
    }
    for (const QString &note : r.notes)
        err << "scadactl: " << note << "\n";
    for (const QString &error : r.errors)
        err << "scadactl: " << error << "\n";
    // err is flushed before anything is written to out, so the messages come before the table list
    // when both streams go to the same terminal.
    err.flush();
    for (const legacy::ImportedTable &t : r.tables)
        out << t.table << ' ' << t.rows << '\n';
    out << "IMPORTED " << r.tables.size() << " tables, " << r.rows() << " rows\n";
    return r.ok() ? 0 : 1;
}

} // namespace scada::ctl
