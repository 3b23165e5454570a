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
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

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
