// Recording of what a direct station sees over a real pty pair: digital
// changes become events of today's YX table and message lines, analog
// values become rows of today's YC table.

#include "SimBench.h"

#include "acquisition/Recorder.h"
#include "platform/SerialBytePort.h"
#include "support/LiveStation.h"
#include "support/PlantTables.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Station "Works" on COM1: Pump (address 1, 20 channels, analog 0..11),
// Feeder (2, 10 channels, analog 0..5), Tank (3, 20 channels, mark 0).
void buildPlantTables(Database &db)
{
    // Builds the tables for "Works". Each unit gets one YcTable row and one YxTable row per
    // channel. The first `analog` channels are flagged Yc and the rest Yx.
    test::InsertStation(db, "Works");
    struct U {
        const char *name;
        int address, type, analog, mark;
    };
    for (const U &u : {U{"Pump", 1, 1, 12, 1}, U{"Feeder", 2, 0, 6, 1}, U{"Tank", 3, 1, 12, 0}}) {
        test::InsertUnit(db, "Works", u.name, u.address, u.type, u.mark);
        // Type 1 gives 20 channels and type 0 gives 10.
        const int channels = u.type == 1 ? 20 : 10;
        for (int ch = 0; ch < channels; ++ch) {
            const QString kind = ch < u.analog ? "Yc" : "Yx";
            test::InsertPoint(db, "YcTable", "Works", u.name, QString("%1A%2").arg(u.name).arg(ch),
                              {{"Quotiety_A", 10.0}, {"Quotiety_B", 0.0}, {"YxYcFlag", kind}});
            test::InsertPoint(db, "YxTable", "Works", u.name, QString("%1BreakerNumber%2").arg(u.name).arg(ch),
                              {{"Property", "IncomingLine"}, {"AlarmLevel", 1}, {"SaveDays", 45}, {"YxYcFlag", kind}});
        }
    }
}

// The Tank has mark 0 in the tables, so its replies (all inputs on, analog 255) must never be
// recorded. The Feeder has size 0 and six analog channels.
const char *kPlant = R"({"replyDelayMs": 5, "units": [
    {"address": 1, "size": 1, "analogMask": 4095, "analog": [100, 20]},
    {"address": 2, "size": 0, "analogMask": 63, "analog": [50]},
    {"address": 3, "size": 1, "analogMask": 4095, "analog": [255], "byte5": 255}]})";

} // namespace

TEST(RecordingPty, ToggledInputAndChangedValuesAreRecorded)
{
    TempPlant plant;
    Database db(plant.path());
    ASSERT_TRUE(test::OpenPlantDatabase(db, plant.path()));
    buildPlantTables(db);

    SimBench bench(kPlant, plant.path());
    ASSERT_FALSE(HasFailure());
    qelsim::QelSimulator &sim = *bench.sim;
    // Counts the frames the simulator has received, one per poll.
    const auto polls = [&] { return int(bench.frames.size()); };

    test::LiveStation<SerialBytePort> live(plant.path(), &db);
    StationRuntime &rt = live.rt;
    Recorder rec(rt, db, live.prompt, live.timers, live.clock);
    rt.LoadPointModel();
    ASSERT_TRUE(rt.link().portResult());

    const QDate today = QDate::currentDate();
    // Kind 1 names today's YX event table and kind 3 today's YC table.
    const QString yx = DailyTableName(1, today), yc = DailyTableName(3, today);
    // A table that does not exist yet counts as 0 rows.
    auto count = [&](const QString &t) { return db.hasTable(t) ? db.recordCount(t) : 0; };

    // First round: every non-zero analog point of the polled units, no events
    // (committed within the recorder's commit interval).
    ASSERT_TRUE(waitFor([&] { return polls() >= 4; }, 5000)) << polls();
    ASSERT_TRUE(waitFor([&] { return count(yc) >= 3; }, 5000)) << count(yc);
    const auto first = db.rows(yc);
    ASSERT_EQ(first.size(), 3);
    QStringList seen;
    for (const auto &r : first) {
        seen << r["PointName"].toString() + "=" + QString::number(r["Value"].toDouble());
        EXPECT_EQ(r["SjType"].toInt(), 1);
        EXPECT_EQ(r["Station"].toString(), "Works");
        EXPECT_NE(r["FtuName"].toString(), "Tank");
    }
    seen.sort();
    // Only the non-zero configured values of the Pump and Feeder appear: 100, 20 and 50.
    EXPECT_EQ(seen, (QStringList{"FeederA0=50", "PumpA0=100", "PumpA1=20"}));
    EXPECT_EQ(count(yx), 0);

    // Pump input byte 5 bit 3 (digital point 3) switches on.
    ASSERT_EQ(sim.command("input 1 5 3 1"), "ok");
    ASSERT_TRUE(waitFor([&] { return count(yx) >= 1; }, 5000));
    const int at = polls();
    // Three units are polled in turn, so six more frames are two full rounds. That is time for a
    // repeated event to appear if the change were recorded twice.
    ASSERT_TRUE(waitFor([&] { return polls() >= at + 6; }, 5000)); // two more rounds
    const auto events = db.rows(yx);
    ASSERT_EQ(events.size(), 1);
    const QVariantMap &e = events[0];
    EXPECT_EQ(e["Index"].toInt(), 1);
    EXPECT_EQ(e["FtuName"].toString(), "Pump");
    // The YX row holds the point and property at the shown lengths, while the message line carries
    // the full point name.
    EXPECT_EQ(e["Point"].toString(), "PumpBreakerN");
    EXPECT_EQ(e["Property"].toString(), "Incoming");
    EXPECT_EQ(e["StateChange"].toString(), "from Off to On");
    EXPECT_EQ(e["Level"].toInt(), 1);
    EXPECT_EQ(e["Days"].toInt(), 45);
    EXPECT_EQ(e["Riqi"].toDate(), today);
    ASSERT_EQ(rt.status().messages().size(), 1);
    EXPECT_TRUE(rt.status().messages()[0].endsWith("  Works  Pump  PumpBreakerNumber3  from Off to On"))
        << rt.status().messages()[0].toStdString();
    // The message line shows the same time as the event row's Shijian.
    EXPECT_TRUE(rt.status().messages()[0].contains("  " + e["Shijian"].toTime().toString("hh:mm:ss") + "  "));

    // A changed value of Feeder: one more row; Tank never appears.
    ASSERT_EQ(sim.command("analog 2 0 77"), "ok");
    ASSERT_TRUE(waitFor([&] { return count(yc) >= 4; }, 5000));
    const int at2 = polls();
    ASSERT_TRUE(waitFor([&] { return polls() >= at2 + 6; }, 5000));
    const auto rows = db.rows(yc);
    ASSERT_EQ(rows.size(), 4);
    // Index continues across the table, so the new row is the fourth.
    EXPECT_EQ(rows[3]["Index"].toInt(), 4);
    EXPECT_EQ(rows[3]["PointName"].toString(), "FeederA0");
    EXPECT_DOUBLE_EQ(rows[3]["Value"].toDouble(), 77.0);
    EXPECT_EQ(rows[3]["SjType"].toInt(), 1);
    // All recorded rows have been committed, so no transaction remains open.
    EXPECT_FALSE(db.inTransaction());
}
