/*
 * Runs the scadactl config commands: the arguments are matched against three accepted shapes, the
 * plant database in DIR is opened, and then either one table is written out as CSV or a unit is
 * added or deleted through ConfigStore. Checks run in a fixed order: usage first, then the files,
 * then the open. Wrong use therefore returns 2 before anything on disk is touched. A ScadaError
 * thrown by the dump or the store becomes status 1 with its message.
 */
#include "ConfigCommands.h"

#include "config/ConfigStore.h"
#include "config/TableDump.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QFileInfo>

namespace scada::ctl {

namespace {

int usage(QTextStream &err)
{
    err << "usage: scadactl config DIR dump TABLE\n"
           "       scadactl config DIR unit add NAME ADDRESS 10|20 [PASSWORD]\n"
           "       scadactl config DIR unit delete NAME\n";
    return 2;
}

int fail(QTextStream &err, const QString &message)
{
    err << message << "\n";
    return 1;
}

} // namespace

int RunConfig(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() < 3)
        return usage(err);
    const QString dir = args[0];
    const QString verb = args[1];
    // Each form fixes its argument count: dump takes exactly three, unit add six or seven (the
    // password is optional), unit delete four. Any other shape, including extra words, falls to
    // usage.
    const bool dump = verb == QLatin1String("dump") && args.size() == 3;
    const bool add =
        verb == QLatin1String("unit") && args[2] == QLatin1String("add") && (args.size() == 6 || args.size() == 7);
    const bool del = verb == QLatin1String("unit") && args[2] == QLatin1String("delete") && args.size() == 4;
    if (!dump && !add && !del)
        return usage(err);

    Database db(dir);
    // Only dump insists that the database file already exists; add and delete need just the
    // folder.
    if (dump && !QFileInfo::exists(db.filePath()))
        return fail(err, QStringLiteral("No database: %1").arg(db.filePath()));
    if (!QFileInfo(db.directory()).isDir())
        return fail(err, QStringLiteral("No database folder: %1").arg(db.directory()));
    if (!db.open())
        return fail(err, db.lastError());
    try {
        if (dump) {
            DumpTableCsv(db, args[2], out);
            out.flush();
            return 0;
        }
        // Reached only by add and delete, after a successful open.
        CreateDatabaseTable(db);
        ConfigStore store(db, dir);
        if (add) {
            UnitFields f;
            const QStringList stations = store.stationNames();
            // The unit goes to the first configured station; with no stations, value(0) gives an
            // empty name.
            f.station = stations.value(0);
            f.name = args[3];
            bool ok = false;
            f.address = args[4].toInt(&ok);
            if (!ok)
                return fail(err, QStringLiteral("'%1' is not a valid integer value").arg(args[4]));
            // The size argument maps "10" to type 0 and "20" to type 1; anything else is wrong
            // use, exit 2.
            if (args[5] == QLatin1String("10"))
                f.type = 0;
            else if (args[5] == QLatin1String("20"))
                f.type = 1;
            else
                return usage(err);
            if (args.size() == 7)
                f.password = args[6];
            store.addUnit(f);
            return 0;
        }
        // The warning is only printed; the delete still goes ahead.
        const QString warning = store.pictureWarning(args[3]);
        if (!warning.isEmpty())
            err << warning << "\n";
        store.deleteUnit(args[3]);
        return 0;
    } catch (const ScadaError &e) {
        // Flushing err first keeps anything already written there ahead of the error message.
        err.flush();
        return fail(err, e.message());
    }
}

} // namespace scada::ctl
