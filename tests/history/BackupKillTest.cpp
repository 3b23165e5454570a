// A backup process killed at any moment (inside a chunk's transaction, or
// at a random time) leaves a state from which the next run makes an exact
// copy: no row lost, none twice.

#include "BackupPlant.h"

#include "platform/ManualScheduler.h"

#include <QFile>
#include <QRandomGenerator>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

using namespace scada;
using namespace scada::test;

namespace {

const char *kPlantVar = "SCADA_TEST_KILLED_BACKUP_PLANT";
const QDateTime kNow = at(2024, 3, 5, 12, 0, 0);

void fillFebruary(BackupPlant &p)
{
    for (int d = 1; d <= 12; ++d) {
        p.add(0, QDate(2024, 2, d), 450 + d);
        p.add(1, QDate(2024, 2, d), 2500 + 37 * d);
    }
}

// Runs the backup of February and dies: at the killAt-th chunk between its
// insert and its commit, or when the alarm of alarmMs goes off.
[[noreturn]] void backupAndGetKilled(const QString &plantDir, int killAt, int alarmMs)
{
    Database db(plantDir);
    if (!db.open())
        _exit(2);
    ManualScheduler sched(kNow);
    MonthlyBackup backup(db, sched, plantDir, &sched);
    int chunks = 0;
    if (killAt > 0)
        backup.setChunkHook([&] {
            if (++chunks == killAt)
                ::kill(::getpid(), SIGKILL);
        });
    if (alarmMs > 0) {
        itimerval t{};
        t.it_value.tv_sec = alarmMs / 1000;
        t.it_value.tv_usec = (alarmMs % 1000) * 1000;
        setitimer(ITIMER_REAL, &t, nullptr);
    }
    try {
        backup.runToEnd();
    } catch (...) {
        _exit(4);
    }
    if (alarmMs > 0)
        for (;;)
            pause();
    _exit(3);
}

// Sum of the progress rows' LastIndex of one kind: the rows the progress says were copied.
qint64 progressRows(BackupPlant &p, const QString &target)
{
    QSqlQuery q = p.db->exec("SELECT total(LastIndex) FROM BackupProgress WHERE TargetTable = ?", {target});
    return q.next() ? q.value(0).toLongLong() : -1;
}

void finishAndCompare(const QString &dir)
{
    BackupPlant p(dir);
    // What was committed agrees with the progress kept.
    for (const char *t : {"Yx202402", "Yc202402"})
        EXPECT_EQ(std::max<qint64>(p.count(t), 0), progressRows(p, t)) << t;
    ManualScheduler sched(kNow);
    MonthlyBackup backup(*p.db, sched, dir, &sched);
    backup.runToEnd();
    p.expectExactCopy(0, 2024, 2);
    p.expectExactCopy(1, 2024, 2);
    EXPECT_TRUE(QFile::exists(dir + "/" + MonthFileName(2024, 2)));
    EXPECT_FALSE(QFile::exists(dir + "/" + MonthFileName(2024, 2) + ".part"));
}

} // namespace

TEST(BackupKilled, BetweenAChunksInsertAndItsCommit)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child re-runs this test: it must use the parent's plant.
    BackupPlant p;
    if (qEnvironmentVariableIsEmpty(kPlantVar)) {
        fillFebruary(p);
        qputenv(kPlantVar, p.plant.path().toLocal8Bit());
    }
    const QString dir = qEnvironmentVariable(kPlantVar);
    EXPECT_EXIT(backupAndGetKilled(dir, 9, 0), ::testing::KilledBySignal(SIGKILL), "");
    qunsetenv(kPlantVar);
    {
        // Eight chunks made it, the ninth went with its progress: some of
        // the digital rows are there, none of the analog ones.
        BackupPlant before(dir);
        EXPECT_GT(before.count("Yx202402"), 0);
        EXPECT_LT(before.count("Yx202402"), before.expected(0, 2024, 2).size());
        EXPECT_LE(before.count("Yc202402"), 0);
    }
    finishAndCompare(dir);
}

TEST(BackupKilled, AtARandomMoment)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    BackupPlant p;
    if (qEnvironmentVariableIsEmpty(kPlantVar)) {
        fillFebruary(p);
        qputenv(kPlantVar, p.plant.path().toLocal8Bit());
        qputenv("SCADA_TEST_KILLED_BACKUP_ALARM", QByteArray::number(QRandomGenerator::global()->bounded(1, 400)));
    }
    const QString dir = qEnvironmentVariable(kPlantVar);
    const int alarmMs = qEnvironmentVariableIntValue("SCADA_TEST_KILLED_BACKUP_ALARM");
    SCOPED_TRACE(QString("killed after %1 ms").arg(alarmMs).toStdString());
    EXPECT_EXIT(backupAndGetKilled(dir, 0, alarmMs), ::testing::KilledBySignal(SIGALRM), "");
    qunsetenv(kPlantVar);
    qunsetenv("SCADA_TEST_KILLED_BACKUP_ALARM");
    finishAndCompare(dir);
}
