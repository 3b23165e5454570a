// The whole program on the demo plant while another program holds the
// database's write lock: the station keeps polling (requests on the line
// throughout), logs the failure at once, and once the lock is gone the
// records of the replies it took meanwhile are in the tables with their own
// times.

#include "support/OutsideConnection.h"
#include "support/Programs.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <csignal>

namespace {

// Another program's connection to the plant database (sqlite3 would do the same).
struct OtherProgram : scada::test::OutsideConnection {
    explicit OtherProgram(const QString &file)
        : OutsideConnection(file, QStringLiteral("recording-fault-other"), ReadWrite)
    {
    }
};

int requestsOnTheLine(const TempPlant &plant)
{
    return int(plant.read("qelsim.log").count("RX AA"));
}

} // namespace

TEST(WholeProgramRecording, ALockedDatabaseNeitherStopsThePollNorLosesTheReplies)
{
    scada::test::DemoStation demo;
    ASSERT_NO_FATAL_FAILURE(demo.start());
    const TempPlant &plant = demo.plant;
    scada::test::ChildProcess &station = demo.station;

    const QString yc = "YC" + QDate::currentDate().toString("yyyyMMdd");
    OtherProgram other(plant.file("Table/DuvUrovuDe.sqlite"));
    ASSERT_TRUE(waitFor([&] { return other.count("SELECT count(*) FROM " + yc) > 0; }, 30000))
        << "the station did not record";

    // Locked: the failure is logged at once and the requests go on.
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    const QTime lockedAt = QTime::currentTime();
    const int before = other.count("SELECT count(*) FROM " + yc);
    ASSERT_TRUE(waitFor([&] { return plant.read("except.txt").contains("EDBEngineError"); }, 10000))
        << "no line in except.txt";
    const int requests = requestsOnTheLine(plant);
    ASSERT_TRUE(waitFor(
        [&] { return requestsOnTheLine(plant) >= requests + 20 && lockedAt.msecsTo(QTime::currentTime()) >= 4000; },
        30000))
        << "polling stopped while the database was locked";
    EXPECT_EQ(other.count("SELECT count(*) FROM " + yc), before);
    const QTime releasedAt = QTime::currentTime();
    ASSERT_TRUE(other.run("ROLLBACK"));

    // Released: the replies taken meanwhile are written, with their own times.
    const QString during =
        QString("SELECT count(*) FROM %1 WHERE Shijian > '%2' AND Shijian < '%3'")
            .arg(yc, lockedAt.addSecs(1).toString("HH:mm:ss"), releasedAt.addSecs(-1).toString("HH:mm:ss"));
    EXPECT_TRUE(waitFor([&] { return other.count(during) > 0; }, 20000)) << "the rows of the locked time are missing";
    const int after = requestsOnTheLine(plant);
    EXPECT_TRUE(waitFor([&] { return requestsOnTheLine(plant) >= after + 5; }, 10000)) << "polling stopped after";
    EXPECT_EQ(station.p.state(), QProcess::Running);
}

// Stopped (SIGTERM) while another program holds the lock: the station tries
// for a few seconds, then keeps what it could not write in the record
// journal and says so in except.txt; the next start writes the journal into
// the tables before it polls, and says so too.
TEST(WholeProgramRecording, RecordsRefusedAtTheEndAreJournaledAndWrittenByTheNextStart)
{
    scada::test::DemoStation demo;
    ASSERT_NO_FATAL_FAILURE(demo.start());
    const TempPlant &plant = demo.plant;
    scada::test::ChildProcess &station = demo.station;

    const QString yc = "YC" + QDate::currentDate().toString("yyyyMMdd");
    OtherProgram other(plant.file("Table/DuvUrovuDe.sqlite"));
    ASSERT_TRUE(waitFor([&] { return other.count("SELECT count(*) FROM " + yc) > 0; }, 30000))
        << "the station did not record";
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    ASSERT_TRUE(waitFor([&] { return plant.read("except.txt").contains("EDBEngineError"); }, 10000));
    const int requests = requestsOnTheLine(plant);
    ASSERT_TRUE(waitFor([&] { return requestsOnTheLine(plant) >= requests + 10; }, 20000));
    ::kill(static_cast<pid_t>(station.p.processId()), SIGTERM);
    ASSERT_TRUE(station.p.waitForFinished(30000));
    EXPECT_EQ(station.p.exitStatus(), QProcess::NormalExit);
    const QString log = QString::fromUtf8(plant.read("except.txt"));
    const QRegularExpression keptLine("(\\d+) events and (\\d+) analog rows not written at the end are kept in ");
    const QRegularExpressionMatch kept = keptLine.match(log);
    ASSERT_TRUE(kept.hasMatch()) << log.toStdString();
    const int analogKept = kept.captured(2).toInt();
    EXPECT_GT(analogKept, 0);
    ASSERT_TRUE(QFileInfo::exists(plant.file("Records.journal")));
    const int rowsBefore = other.count("SELECT count(*) FROM " + yc);
    ASSERT_TRUE(other.run("ROLLBACK"));

    // The next start.
    station.p.start(plant.file("scada"), {});
    ASSERT_TRUE(station.p.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return plant.read("except.txt").contains("analog rows replayed from"); }, 30000))
        << plant.read("except.txt").toStdString();
    const QRegularExpressionMatch replayed =
        QRegularExpression("(\\d+) events and (\\d+) analog rows replayed from ").match(plant.read("except.txt"));
    ASSERT_TRUE(replayed.hasMatch());
    EXPECT_EQ(replayed.captured(1), kept.captured(1));
    EXPECT_EQ(replayed.captured(2), kept.captured(2));
    EXPECT_FALSE(QFileInfo::exists(plant.file("Records.journal")));
    EXPECT_GE(other.count("SELECT count(*) FROM " + yc), rowsBefore + analogKept);
    ::kill(static_cast<pid_t>(station.p.processId()), SIGTERM);
    EXPECT_TRUE(station.p.waitForFinished(30000));
}
