/*
 * Parses the backup command's arguments, opens the plant database in DIR and runs a MonthlyBackup
 * to its end in one call. It then prints the per-table counts and the files written; a ScadaError
 * thrown anywhere in the backup becomes exit status 1.
 */
#include "BackupCommands.h"

#include "history/Backup.h"
#include "platform/ManualScheduler.h"
#include "store/Database.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace scada::ctl {

int RunBackup(const QStringList &args, QTextStream &out, QTextStream &err)
{
    const auto usage = [&] {
        err << "usage: scadactl backup DIR [--month YYYY-MM]\n";
        return 2;
    };
    if (args.isEmpty())
        return usage();
    const QString dir = args[0];
    int year = 0, month = 0;
    for (int i = 1; i < args.size(); ++i) {
        static const QRegularExpression monthRe(QStringLiteral("^(\\d{4})-(\\d{2})$"));
        // --month needs a following value. Any other argument, or --month given last, gives the
        // usage text. A later --month replaces an earlier one.
        if (args[i] == QLatin1String("--month") && i + 1 < args.size()) {
            const auto m = monthRe.match(args[++i]);
            // A value that does not match the pattern sets year to 0, so it fails the check below,
            // as does a month of 13.
            year = m.hasMatch() ? m.captured(1).toInt() : 0;
            month = m.hasMatch() ? m.captured(2).toInt() : 0;
            if (year < 1 || month < 1 || month > 12) {
                err << "scadactl: --month takes YYYY-MM\n";
                return 2;
            }
        } else {
            return usage();
        }
    }
    Database db(dir);
    // The existence check comes before open, so the message names the expected file path.
    if (!QFileInfo::exists(db.filePath())) {
        err << "scadactl: no database " << QDir::toNativeSeparators(db.filePath()) << "\n";
        return 1;
    }
    if (!db.open()) {
        err << "scadactl: " << db.lastError() << "\n";
        return 1;
    }
    // The wall clock; the tick timer is never run: the work runs to its end here.
    SystemClock clock;
    ManualScheduler idle;
    try {
        MonthlyBackup backup(db, clock, dir, &idle);
        backup.cancel();
        // A month of 0 means no --month was given, so every month is backed up.
        if (month > 0)
            backup.startMonth(year, month);
        else
            backup.startAll();
        backup.runToEnd();
        for (const BackupTableResult &r : backup.tableResults())
            out << r.table << ' ' << r.copiedNow << ' ' << r.rowsInTable << '\n';
        for (const QString &f : backup.filesWritten())
            out << "FILE " << f << '\n';
    } catch (const ScadaError &e) {
        err << "scadactl: " << e.message() << "\n";
        return 1;
    }
    return 0;
}

} // namespace scada::ctl
