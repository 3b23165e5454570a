// The whole program on the demo plant: scadactl builds the plant, qelsim
// plays its units on a pty mapped to COM1, and the station program itself
// (offscreen) polls them and records what it sees into the plant database.

#include "support/OutsideConnection.h"
#include "support/Programs.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace {

// Reads the plant database as an outside reader (sqlite3 would) while the
// station writes it.
struct Reader : scada::test::OutsideConnection {
    explicit Reader(const QString &file)
        : OutsideConnection(file, QStringLiteral("whole-program-reader-") + file, ReadOnly)
    {
    }
};

} // namespace

TEST(WholeProgram, StationPollsTheDemoPlantAndRecordsIt)
{
    scada::test::DemoStation demo;
    ASSERT_NO_FATAL_FAILURE(demo.start());
    const TempPlant &plant = demo.plant;
    scada::test::ChildProcess &station = demo.station;

    const QString today = QDate::currentDate().toString("yyyyMMdd");
    Reader reader(plant.file("Table/DuvUrovuDe.sqlite"));
    // The first replies record every input that is on as a change to on and
    // every analog value that is not 0.
    ASSERT_TRUE(waitFor(
        [&] {
            // Intake, at position 0, is polled first after the cursor wraps.
            return reader.rows("SELECT count(DISTINCT FtuName) FROM YX" + today).value(0).value(0).toInt() >= 5 &&
                   reader.rows("SELECT count(DISTINCT FtuName) FROM YC" + today).value(0).value(0).toInt() >= 5;
        },
        30000))
        << "the station did not record; qelsim log:\n"
        << plant.read("qelsim.log").right(2000).toStdString();

    const auto events = reader.rows("SELECT Station, FtuName, Point, StateChange, Level, Days FROM YX" + today +
                                    " WHERE FtuName = 'Intake' AND Point = 'ScreenRun'");
    ASSERT_FALSE(events.isEmpty()) << [&] {
        QString all;
        for (const auto &r : reader.rows("SELECT FtuName, Point, StateChange FROM YX" + today))
            all += r.join(' ') + '\n';
        return all.toStdString();
    }();
    EXPECT_EQ(events.first(), QStringList({"Riverside", "Intake", "ScreenRun", "from Off to On", "0", "30"}));
    // Feeder has mark 0: never polled, never in the analog history.
    EXPECT_TRUE(reader.rows("SELECT * FROM YC" + today + " WHERE FtuName = 'Feeder'").isEmpty());
    EXPECT_FALSE(plant.read("qelsim.log").contains("AA 05 09")) << "Feeder was polled";
    const auto flow = reader.rows("SELECT SjType FROM YC" + today + " WHERE FtuName = 'Intake' AND PointName = 'Flow'");
    ASSERT_FALSE(flow.isEmpty());
    EXPECT_EQ(flow.first().first(), "1");

    // A second copy on the same plant ends at once and leaves the first alone.
    QProcess second;
    second.setProcessEnvironment(demo.env);
    second.start(plant.file("scada"), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(station.p.state(), QProcess::Running);

    // Stopped by SIGTERM, as a service manager or `timeout` stops it: the
    // shutdown of the Exit command runs, the lock file goes, the write-ahead
    // log is merged and every event recorded before the signal is kept.
    const int before = reader.rows("SELECT count(*) FROM YX" + today).value(0).value(0).toInt();
    ASSERT_GT(before, 0);
    reader.close();
    station.p.terminate();
    ASSERT_TRUE(station.p.waitForFinished(20000));
    EXPECT_EQ(station.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.p.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(plant.file("QELscada_DEDEDEVOZ.lock")));
    EXPECT_FALSE(QFileInfo::exists(plant.file("Table/DuvUrovuDe.sqlite-wal")));
    Reader after(plant.file("Table/DuvUrovuDe.sqlite"));
    EXPECT_EQ(after.rows("PRAGMA integrity_check").value(0).value(0), "ok");
    EXPECT_GE(after.rows("SELECT count(*) FROM YX" + today).value(0).value(0).toInt(), before);
}
