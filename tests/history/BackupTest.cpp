// The monthly history backup over a real database in a temporary plant,
// driven by the manual scheduler.

#include "BackupPlant.h"

#include "platform/ManualScheduler.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace scada;

using namespace scada::test;

namespace {

struct Reports {
    QStringList texts;
    void install(MonthlyBackup &b)
    {
        b.setErrorReporter([this](const ScadaError &e) { texts << e.message(); });
    }
};

} // namespace

// The century rule is covered: 1900 has 28 days in February and 2000 has 29.
TEST(BackupCalendar, MonthLengthAndLanguage)
{
    const struct {
        int year, month, days;
    } months[] = {{2024, 2, 29}, {2023, 2, 28},  {1900, 2, 28}, {2000, 2, 29},  {2024, 4, 30},
                  {2024, 9, 30}, {2024, 11, 30}, {2024, 1, 31}, {2024, 12, 31}, {2024, 7, 31}};
    for (const auto &m : months)
        EXPECT_EQ(MonthLength(m.year, m.month), m.days) << m.year << "-" << m.month;
    EXPECT_EQ(SystemLanguageName(QLocale(QLocale::Chinese, QLocale::China)), "Chinese");
    EXPECT_EQ(SystemLanguageName(QLocale(QLocale::Chinese, QLocale::Taiwan)), "Taiwan");
    // Any locale other than the two Chinese ones maps to "English".
    EXPECT_EQ(SystemLanguageName(QLocale(QLocale::German, QLocale::Germany)), "English");
}

TEST(BackupSchedule, RunsAtMinutesZeroAndFiftyOnSecondsZeroAndFortyFive)
{
    BackupPlant p;
    // The scheduler starts 2 s before the 10:00:00 slot.
    ManualScheduler sched(at(2024, 3, 10, 9, 59, 58));
    MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
    Reports reports;
    reports.install(backup);
    EXPECT_EQ(sched.interval("Timer1"), 100);
    EXPECT_TRUE(sched.isActive("Timer1"));
    const QDate today(2024, 3, 10);
    p.add(0, today, 3);
    p.add(1, today, 4);
    // This moves time to 09:59:59, before any slot second, so no monthly table exists yet and
    // count gives -1.
    sched.advance(1000);
    EXPECT_EQ(p.count("Yx202403"), -1);

    // Each step: rows recorded at addAt, time moved on to until, and whether
    // they are in the monthly tables then.
    const auto t = [](int h, int mi, int s, int ms) { return at(2024, 3, 10, h, mi, s, ms); };
    // The counts are taken right after adding, before time moves on. Where copied is true, the
    // monthly tables must then equal them; otherwise they keep the last copied counts. For
    // example, 10:00:01.5 to 10:00:44.9 passes no slot second, and the next step's 10:00:45.1
    // catches those rows.
    const struct {
        QDateTime addAt, until;
        bool copied;
    } steps[] = {
        {t(9, 59, 59, 500), t(10, 0, 0, 500), true},  {t(10, 0, 1, 500), t(10, 0, 44, 900), false},
        {t(10, 0, 44, 950), t(10, 0, 45, 100), true}, {t(10, 0, 46, 0), t(10, 1, 0, 900), false},
        {t(10, 1, 1, 0), t(10, 49, 59, 900), false},  {t(10, 49, 59, 950), t(10, 50, 0, 100), true},
        {t(10, 50, 1, 0), t(10, 50, 45, 100), true},  {t(10, 50, 46, 0), t(11, 0, 0, 100), true},
    };
    qint64 yx = 0, yc = 0;
    for (const auto &s : steps) {
        sched.advance(sched.now().msecsTo(s.addAt));
        p.add(0, today, 2);
        p.add(1, today, 5);
        const qint64 wantYx = p.count("YX20240310");
        const qint64 wantYc = p.count("YC20240310");
        sched.advance(sched.now().msecsTo(s.until));
        if (s.copied) {
            yx = wantYx;
            yc = wantYc;
        }
        // The max with 0 makes a missing table (-1) count as zero rows copied.
        EXPECT_EQ(std::max<qint64>(p.count("Yx202403"), 0), yx) << s.until.toString().toStdString();
        EXPECT_EQ(std::max<qint64>(p.count("Yc202403"), 0), yc) << s.until.toString().toStdString();
    }
    p.expectExactCopy(0, 2024, 3);
    p.expectExactCopy(1, 2024, 3);
    EXPECT_TRUE(reports.texts.isEmpty());
    // Today is not over: its days stay open for later rows.
    EXPECT_FALSE(p.finished().value("YX20240310"));
}

TEST(BackupCopy, EveryRowLandsOnceUnchangedInDayOrder)
{
    BackupPlant p;
    // Rows at midnight, at 23:59:59, several in one second; odd AlarmOn and Flag values.
    const QDate d1(2024, 3, 4), d2(2024, 3, 5);
    // A null AlarmOn or Flag and the odd value 300 must arrive unchanged, as the checks on yc[0]
    // and yc[1] show.
    p.add(0, d1, 1, QTime(0, 0, 0), QVariant());
    p.add(0, d1, 4, QTime(10, 0, 1), 0);
    p.add(0, d1, 1, QTime(23, 59, 59), 300);
    p.add(0, d2, 1, QTime(0, 0, 0), 1);
    p.add(1, d1, 1, QTime(0, 0, 0), QVariant());
    p.add(1, d1, 3, QTime(0, 0, 0), 300);
    p.add(1, d2, 1, QTime(23, 59, 59), 0);
    ManualScheduler sched(at(2024, 3, 5, 12, 0, 0));
    MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
    // With no run started, runToEnd only does the start-up close, which covers February. So
    // nothing of March is listed.
    backup.runToEnd(); // the close at start: nothing of March
    EXPECT_TRUE(backup.tableResults().isEmpty());
    ASSERT_TRUE(backup.startAll());
    backup.runToEnd();
    // Rows added after a run, to a finished-looking day and to today.
    p.add(0, d2, 2, QTime(23, 59, 59), 0);
    p.add(1, d2, 2, QTime(12, 0, 1), 300);
    ASSERT_TRUE(backup.startAll());
    backup.runToEnd();
    p.expectExactCopy(0, 2024, 3);
    p.expectExactCopy(1, 2024, 3);
    const auto yc = p.raw("Yc202403");
    EXPECT_TRUE(yc[0].last().isNull());
    EXPECT_EQ(yc[1].last().toInt(), 300);
    // The daily tables are untouched and March 4 is complete.
    EXPECT_EQ(p.count("YX20240304"), 6);
    // March 4 lies before today (March 5) and is finished. March 5 is not.
    EXPECT_TRUE(p.finished().value("YX20240304"));
    EXPECT_FALSE(p.finished().value("YX20240305"));
    const auto results = backup.tableResults();
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].table, "Yx202403");
    // 9 is every Yx row of March (6+1+2), and 7 is every Yc row (1+3+1+2).
    EXPECT_EQ(results[0].copiedNow, 9);
    EXPECT_EQ(results[1].table, "Yc202403");
    EXPECT_EQ(results[1].rowsInTable, 7);
}

TEST(BackupClose, LastMonthIsCompletedWithoutDeletingAnything)
{
    // The close on the first in minute 51, and a program started on the second.
    const struct {
        const char *name;
        QDateTime start;
        int yearBack, monthBack;
    } cases[] = {
        {"close on March 1", at(2024, 3, 1, 0, 50, 59), 2024, 2},
        {"start on March 2", at(2024, 3, 2, 8, 0, 0), 2024, 2},
        {"close on January 1", at(2024, 1, 1, 5, 50, 59), 2023, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BackupPlant p;
        const int days = MonthLength(c.yearBack, c.monthBack);
        for (int d = 1; d <= days; ++d) {
            // The Yx rows at 23:59:59 check that the last second of each day is included in the
            // close.
            p.add(0, QDate(c.yearBack, c.monthBack, d), 3, QTime(23, 59, 59));
            p.add(1, QDate(c.yearBack, c.monthBack, d), 2);
        }
        // Half of the month was backed up by an earlier run.
        {
            // A run dated noon on the middle day of the month copies only the first half, leaving
            // progress for the close to continue from.
            ManualScheduler early(QDateTime(QDate(c.yearBack, c.monthBack, days / 2), QTime(12, 0)));
            MonthlyBackup b(*p.db, early, p.plant.path(), &early);
            b.startAll();
            b.runToEnd();
        }
        ManualScheduler sched(c.start);
        MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
        Reports reports;
        reports.install(backup);
        // Ten seconds of ticks let the start-up close run to its end.
        sched.advance(10000);
        EXPECT_FALSE(backup.running());
        p.expectExactCopy(0, c.yearBack, c.monthBack);
        p.expectExactCopy(1, c.yearBack, c.monthBack);
        const auto done = p.finished();
        int finished = 0;
        for (bool f : done)
            finished += f;
        // Every daily table of the month, YX and YC, is marked finished. That is 58 for February
        // 2024 and 62 for December 2023.
        EXPECT_EQ(finished, 2 * days);
        // The last day's daily table still holds its 3 rows after the close.
        EXPECT_EQ(p.count(QStringLiteral("YX%1%2%3").arg(c.yearBack).arg(c.monthBack, 2, 10, QChar('0')).arg(days)), 3);
        EXPECT_TRUE(reports.texts.isEmpty());
        EXPECT_TRUE(QFile::exists(p.plant.file(MonthFileName(c.yearBack, c.monthBack))));

        // Repeated closes and ten runs within a slot second add nothing.
        const qint64 yx = p.count(MonthlyBackupTableName("Yx", c.yearBack, c.monthBack));
        for (int i = 0; i < 3; ++i) {
            backup.CloseLastMonth();
            backup.runToEnd();
        }
        // This moves to one second past the next full hour, so a :00 slot runs once more.
        sched.advance(sched.now().msecsTo(QDateTime(sched.now().date(), QTime(sched.now().time().hour() + 1, 0, 1))));
        EXPECT_EQ(p.count(MonthlyBackupTableName("Yx", c.yearBack, c.monthBack)), yx);
        p.expectExactCopy(0, c.yearBack, c.monthBack);
    }
}

TEST(BackupClose, FinishedAndForeignMonthsAreNeverWrittenAgain)
{
    BackupPlant p;
    // January: a monthly table with rows and no progress (kept from before).
    CreateBackupTable(*p.db, "Yx202401");
    p.db->exec("INSERT INTO Yx202401 (\"Index\", Station) VALUES (1, 'old')");
    p.add(0, QDate(2024, 1, 10), 5);
    // February: completed, then a late table appears.
    p.add(0, QDate(2024, 2, 10), 5);
    ManualScheduler sched(at(2024, 3, 20, 12, 0, 0));
    MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
    backup.runToEnd();
    EXPECT_EQ(p.count("Yx202401"), 1);
    EXPECT_EQ(p.count("Yx202402"), 5);
    // A new February day and an extra row on a finished day appear after the close. Neither
    // startAll nor startMonth may write February again.
    p.add(0, QDate(2024, 2, 11), 4);
    p.add(0, QDate(2024, 2, 10), 1);
    backup.startAll();
    backup.runToEnd();
    backup.startMonth(2024, 2);
    backup.runToEnd();
    EXPECT_EQ(p.count("Yx202402"), 5);
    EXPECT_EQ(p.count("Yx202401"), 1);
    // An old month without a monthly table is left alone by the catch-up.
    p.add(1, QDate(2023, 6, 1), 2);
    backup.startAll();
    backup.runToEnd();
    EXPECT_EQ(p.count("Yc202306"), -1);
}

TEST(BackupFailure, ReportedOnceRetriedAtTheNextSlotReportedAgainAfterSuccess)
{
    BackupPlant p;
    ManualScheduler sched(at(2024, 3, 10, 9, 59, 50));
    MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
    Reports reports;
    reports.install(backup);
    sched.advance(1000);
    CreateBackupTable(*p.db, "Yx202403");
    // The trigger aborts every insert into March's Yx table, so each chunk fails until it is
    // dropped.
    auto breakIt = [&] {
        p.db->exec("CREATE TRIGGER refuse BEFORE INSERT ON Yx202403 BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
    };
    breakIt();
    p.add(0, QDate(2024, 3, 10), 4);
    sched.advance(sched.now().msecsTo(at(2024, 3, 10, 10, 0, 1))); // slot: fails, reported
    ASSERT_EQ(reports.texts.size(), 1);
    EXPECT_TRUE(reports.texts[0].contains("disk says no")) << reports.texts[0].toStdString();
    // The 10:00:45 and 10:50:00 slots fail again without a new report. The count of 0 shows that
    // the failed chunks left no rows.
    sched.advance(sched.now().msecsTo(at(2024, 3, 10, 10, 50, 1))); // two more slots fail silently
    EXPECT_EQ(reports.texts.size(), 1);
    EXPECT_EQ(p.count("Yx202403"), 0);
    p.db->exec("DROP TRIGGER refuse");
    // The 10:50:45 slot runs without the trigger and copies all 4 rows.
    sched.advance(sched.now().msecsTo(at(2024, 3, 10, 10, 50, 46))); // the cause is gone
    EXPECT_EQ(p.count("Yx202403"), 4);
    breakIt();
    p.add(0, QDate(2024, 3, 10), 1);
    sched.advance(sched.now().msecsTo(at(2024, 3, 10, 11, 0, 1)));
    // After a success, a fresh failure at the 11:00:00 slot is reported again.
    EXPECT_EQ(reports.texts.size(), 2);
    p.db->exec("DROP TRIGGER refuse");
    // The 11:00:45 slot copies the fifth row, completing the copy.
    sched.advance(sched.now().msecsTo(at(2024, 3, 10, 11, 0, 46)));
    p.expectExactCopy(0, 2024, 3);
}

TEST(BackupFailure, DefaultReportReachesTheProgramWideHandler)
{
    BackupPlant p;
    ManualScheduler sched(at(2024, 3, 10, 9, 59, 59));
    MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
    sched.advance(200);
    CreateBackupTable(*p.db, "Yx202403");
    p.db->exec("CREATE TRIGGER refuse BEFORE INSERT ON Yx202403 BEGIN SELECT RAISE(ABORT, 'no'); END");
    p.add(0, QDate(2024, 3, 10), 1);
    backup.startAll();
    // Without an installed reporter, the first failure reaches the caller as an exception.
    EXPECT_THROW(backup.step(), EDBEngineError);
    backup.startAll();
    // The trigger is still in place, so this run also fails. As in the test above, a repeated
    // failure is not reported again, so step does not throw.
    EXPECT_NO_THROW(backup.step());
}

TEST(BackupWaits, NoChunkWhileTheSharedConnectionIsInATransaction)
{
    BackupPlant p;
    p.add(1, QDate(2024, 3, 9), 4500);
    ManualScheduler sched(at(2024, 3, 10, 9, 59, 59));
    MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
    // Time moves to 09:59:59.9, before the slot, so nothing of March exists yet.
    sched.advance(900); // the close at start is over
    EXPECT_EQ(p.count("Yc202403"), -1);
    // The tick at exactly 10:00:00.0 copies one chunk of ChunkRows rows.
    sched.advance(100); // the slot's first tick: one chunk
    EXPECT_EQ(p.count("Yc202403"), MonthlyBackup::ChunkRows);
    p.db->begin();
    // While the shared connection is inside a transaction, a full second of ticks copies nothing.
    sched.advance(1000);
    p.db->commit();
    EXPECT_EQ(p.count("Yc202403"), MonthlyBackup::ChunkRows);
    // The first tick after the commit copies exactly one more chunk.
    sched.advance(100);
    EXPECT_EQ(p.count("Yc202403"), 2 * MonthlyBackup::ChunkRows);
    sched.advance(200);
    p.expectExactCopy(1, 2024, 3);
}

TEST(BackupMonthFile, EqualsTheMonthlyTablesAndReplacesALeftover)
{
    BackupPlant p;
    // Odd days get YC tables and even days get YX tables, with 701 to 729 rows each.
    for (int d = 1; d <= 29; ++d)
        p.add(d % 2, QDate(2024, 2, d), 700 + d);
    QDir(p.plant.path()).mkpath("Backup");
    // This is a leftover partial file, as a killed run would leave it. The close must replace it
    // and finish with no .part file.
    p.plant.write(MonthFileName(2024, 2) + ".part", "leftover of a killed run");
    // One minute past 00:50 on March 1 triggers the close of February.
    ManualScheduler sched(at(2024, 3, 1, 0, 51, 0));
    MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
    backup.runToEnd();
    EXPECT_EQ(backup.filesWritten(), QStringList{MonthFileName(2024, 2)});
    EXPECT_FALSE(QFile::exists(p.plant.file(MonthFileName(2024, 2) + ".part")));
    const QString path = p.plant.file(MonthFileName(2024, 2));
    EXPECT_EQ(QFile(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    {
        // The month file is read through its own named connection. The braces end c and its
        // queries before removeDatabase, which Qt warns against while a connection is still in
        // use.
        QSqlDatabase c = QSqlDatabase::addDatabase("QSQLITE", "monthfile-check");
        c.setDatabaseName(path);
        ASSERT_TRUE(c.open());
        for (const QString &t : {QStringLiteral("Yx202402"), QStringLiteral("Yc202402")}) {
            QList<QVariantList> rows;
            QSqlQuery q(c);
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(t)));
            while (q.next()) {
                QVariantList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i);
                rows << row;
            }
            EXPECT_EQ(rows, p.raw(t)) << t.toStdString();
            QSqlQuery s(c);
            ASSERT_TRUE(s.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(t)));
            ASSERT_TRUE(s.next());
            // Besides the rows, each table's schema must equal the backup table definition.
            EXPECT_EQ(s.value(0).toString(), CreateTableSql(BackupTableDef(t)));
        }
        c.close();
    }
    QSqlDatabase::removeDatabase("monthfile-check");
    // Never overwritten.
    const QByteArray before = p.plant.read(MonthFileName(2024, 2));
    // Asking for February again writes no second file and leaves the bytes unchanged.
    backup.startMonth(2024, 2);
    backup.runToEnd();
    EXPECT_TRUE(backup.filesWritten().size() == 1);
    EXPECT_EQ(p.plant.read(MonthFileName(2024, 2)), before);
}

TEST(BackupFailure, AnotherWritersLockFailsTheRunWhichIsRetriedLater)
{
    BackupPlant p;
    p.add(1, QDate(2024, 3, 9), 10);
    ManualScheduler sched(at(2024, 3, 10, 9, 59, 59));
    MonthlyBackup backup(*p.db, sched, p.plant.path(), &sched);
    Reports reports;
    reports.install(backup);
    sched.advance(500);
    {
        QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other-writer");
        other.setDatabaseName(p.db->filePath());
        ASSERT_TRUE(other.open());
        QSqlQuery lock(other);
        // BEGIN IMMEDIATE takes SQLite's write lock on the same file, so the backup's writes at
        // the slot fail.
        ASSERT_TRUE(lock.exec("BEGIN IMMEDIATE"));
        sched.advance(sched.now().msecsTo(at(2024, 3, 10, 10, 0, 1)));
        EXPECT_EQ(reports.texts.size(), 1);
        // After the failed run, the shared connection's busy timeout is back at 5000 ms.
        EXPECT_EQ(p.db->busyTimeout(), 5000); // the connection's own wait is back
        ASSERT_TRUE(lock.exec("ROLLBACK"));
        // The query is released before close so that no statement stays open on the connection.
        lock = QSqlQuery();
        other.close();
    }
    QSqlDatabase::removeDatabase("other-writer");
    sched.advance(sched.now().msecsTo(at(2024, 3, 10, 10, 0, 46)));
    // The 10:00:45 slot retries after the lock is gone and succeeds, with no further report.
    EXPECT_EQ(reports.texts.size(), 1);
    p.expectExactCopy(1, 2024, 3);
}
