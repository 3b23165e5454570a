// "scadactl backup DIR [--month YYYY-MM]" over a plant with history of the
// last months (the command runs on the wall clock).

#include "BackupCommands.h"
#include "BackupPlant.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// Holds the exit status and the captured stdout and stderr. The status stays -1 until the command
// has run.
struct Ctl {
    int status = -1;
    QString out, err;
};

Ctl runCtl(const QStringList &args)
{
    Ctl r;
    QTextStream out(&r.out), err(&r.err);
    r.status = ctl::RunBackup(args, out, err);
    // Both streams are flushed so that any buffered text reaches r.out and r.err before they are
    // returned.
    out.flush();
    err.flush();
    return r;
}

QString ym(const QDate &d)
{
    return d.toString("yyyyMM");
}

} // namespace

TEST(BackupCommand, RunsToTheEndAndReportsTablesThenFiles)
{
    BackupPlant p;
    const QDate today = QDate::currentDate();
    // `last` is the first day of the previous month and `older` the month before that. For
    // example, today 2024-05-17 gives last 2024-04-01 and older 2024-03-01.
    const QDate last = QDate(today.year(), today.month(), 1).addMonths(-1);
    const QDate older = last.addMonths(-1);
    p.add(0, older.addDays(3), 2);
    p.add(0, older.addDays(4), 3);
    p.add(1, older.addDays(4), 4);
    p.add(1, last.addDays(1), 6);
    p.add(0, today, 1);

    // One month: only that month, in full, and its file.
    const Ctl one = runCtl({p.plant.path(), "--month", older.toString("yyyy-MM")});
    EXPECT_EQ(one.status, 0) << one.err.toStdString();
    // Each line reads as table, rows copied now, rows in table. Yx gets 2+3 from two days and Yc
    // gets 4, followed by the month file.
    EXPECT_EQ(one.out, QString("Yx%1 5 5\nYc%1 4 4\nFILE Backup/History-%1.sqlite\n").arg(ym(older)));
    EXPECT_TRUE(QFile::exists(p.plant.file(MonthFileName(older.year(), older.month()))));
    // A --month run leaves other months alone: the -1 means last month's table does not exist.
    EXPECT_EQ(p.count("Yc" + ym(last)), -1);

    // Everything due: last month (its file too), this month so far; the finished month is left alone.
    p.add(1, today, 2);
    const Ctl all = runCtl({p.plant.path()});
    EXPECT_EQ(all.status, 0) << all.err.toStdString();
    // The finished older month is not redone. Last month gets its 6 rows and its file, and this
    // month gets Yx 1 and Yc 2 but no file yet.
    EXPECT_EQ(all.out,
              QString("Yc%1 6 6\nYx%2 1 1\nYc%2 2 2\nFILE Backup/History-%1.sqlite\n").arg(ym(last), ym(today)));
    const Ctl again = runCtl({p.plant.path()});
    EXPECT_EQ(again.status, 0);
    // A second run copies 0 while the tables already hold 1 and 2, and writes no FILE line.
    EXPECT_EQ(again.out, QString("Yx%1 0 1\nYc%1 0 2\n").arg(ym(today)));
}

TEST(BackupCommand, UsageAndFailures)
{
    BackupPlant p;
    const QDate today = QDate::currentDate();
    p.add(0, today, 1);
    CreateBackupTable(*p.db, "Yx" + ym(today));
    // The trigger aborts every insert into today's Yx table, so the plain run below fails with
    // status 1. The error text carries "full", as the last check expects.
    p.db->exec(
        QString("CREATE TRIGGER refuse BEFORE INSERT ON Yx%1 BEGIN SELECT RAISE(ABORT, 'full'); END").arg(ym(today)));
    TempPlant empty;
    const struct {
        QStringList args;
        int status;
        const char *errStart;
    } cases[] = {
        {{}, 2, "usage: scadactl backup DIR"},
        {{p.plant.path(), "--month", "2024-13"}, 2, "scadactl: --month takes YYYY-MM"},
        {{p.plant.path(), "--month"}, 2, "usage: scadactl backup DIR"},
        {{p.plant.path(), "--fast"}, 2, "usage: scadactl backup DIR"},
        {{empty.path()}, 1, "scadactl: no database "},
        {{p.plant.path()}, 1, "scadactl: "},
    };
    for (const auto &c : cases) {
        const Ctl r = runCtl(c.args);
        EXPECT_EQ(r.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.startsWith(c.errStart)) << r.err.toStdString();
    }
    EXPECT_TRUE(runCtl({p.plant.path()}).err.contains("full"));
}
