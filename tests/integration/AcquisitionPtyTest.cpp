// The master station against simulated units over a real pty pair.

#include "SimBench.h"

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

// Station "Works" on COM1 with three units; 20-channel units have analog
// channels 0..11, the 10-channel unit channels 0..5.
void buildPlantTables(Database &db)
{
    test::InsertStation(db, "Works");
    struct U {
        const char *name;
        int address, type, analog;
    };
    for (const U &u : {U{"Pump", 1, 1, 12}, U{"Feeder", 2, 0, 6}, U{"Tank", 3, 1, 12}}) {
        test::InsertUnit(db, "Works", u.name, u.address, u.type);
        const int channels = u.type == 1 ? 20 : 10;
        for (int ch = 0; ch < channels; ++ch) {
            test::InsertPoint(db, "YcTable", "Works", u.name, QString("a%1").arg(ch),
                              {{"Quotiety_A", 5.0}, {"Quotiety_B", 1.0}, {"YxYcFlag", ch < u.analog ? "Yc" : "Yx"}});
            test::InsertPoint(db, "YxTable", "Works", u.name, QString("d%1").arg(ch), {{"YxYcFlag", "Yx"}});
        }
    }
}

// The real serial port, counting how often the link opens it.
class CountingSerialPort : public SerialBytePort {
public:
    bool open(const QString &device) override
    {
        ++opens;
        return SerialBytePort::open(device);
    }
    int opens = 0;
};

const char *kPlant = R"({"replyDelayMs": 5, "units": [
    {"address": 1, "size": 1, "analogMask": 4095, "analog": [100, 20], "byte5": 129, "byte6": 15, "outputs": 1,
     "split": true},
    {"address": 2, "size": 0, "analogMask": 63, "analog": [50], "byte5": 33, "outputs": 243, "noise": "41 54 0d"},
    {"address": 3, "size": 1, "analogMask": 4095, "analog": [255], "byte5": 2}]})";

} // namespace

TEST(AcquisitionPty, PollsDecodesAndSurvivesASilentUnit)
{
    TempPlant plant;
    Database db(plant.path());
    ASSERT_TRUE(test::OpenPlantDatabase(db, plant.path()));
    buildPlantTables(db);

    SimBench bench(kPlant, plant.path());
    ASSERT_FALSE(HasFailure());
    qelsim::QelSimulator &sim = *bench.sim;
    qelsim::SimLine &line = bench.line;
    const QList<QByteArray> &logged = bench.frames;

    test::LiveStation<CountingSerialPort> live(plant.path(), &db);
    StationRuntime &rt = live.rt;
    CountingSerialPort &port = live.port;
    rt.LoadPointModel();
    ASSERT_TRUE(rt.link().portResult());
    EXPECT_EQ(port.device(), line.slavePath());

    // Two full rounds, first poll at position 1.
    ASSERT_TRUE(waitFor([&] { return logged.size() >= 6; }, 5000)) << logged.size();
    const QList<int> order = {2, 3, 1, 2, 3, 1};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(logged[i], toBytes(BuildReadDataFrame(uint8_t(order[i])))) << i;
    EXPECT_TRUE(rt.status().messages().isEmpty());

    const auto &units = rt.model().stations[0].units;
    // Pump: 20 channels, split reply.
    EXPECT_TRUE(units[0].yx[0].state);
    EXPECT_TRUE(units[0].yx[7].state);
    EXPECT_TRUE(units[0].yx[11].state);
    EXPECT_TRUE(units[0].yx[12].state);
    EXPECT_FALSE(units[0].yx[13].state);
    EXPECT_DOUBLE_EQ(units[0].yc[0].value, 100 * 5.0 / 10 + 1);
    EXPECT_DOUBLE_EQ(units[0].yc[1].value, 20 * 5.0 / 10 + 1);
    // Feeder: 10 channels, noise before every reply.
    EXPECT_TRUE(units[1].yx[0].state);
    EXPECT_TRUE(units[1].yx[5].state);
    EXPECT_TRUE(units[1].yx[6].state);
    EXPECT_FALSE(units[1].yx[8].state);
    EXPECT_DOUBLE_EQ(units[1].yc[0].value, 26.0);
    EXPECT_DOUBLE_EQ(units[2].yc[0].value, 255 * 0.5 + 1);
    EXPECT_EQ(rt.poll().badFramesCount(), 0u);

    // Silence Tank: one error line, and polling goes on with Pump.
    ASSERT_EQ(sim.command("silence 3 on"), "ok");
    ASSERT_TRUE(waitFor([&] { return !rt.status().messages().isEmpty(); }, 5000));
    EXPECT_TRUE(rt.status().messages().first().endsWith("  Tank  Error"))
        << rt.status().messages().first().toStdString();
    const qsizetype at = logged.size();
    ASSERT_TRUE(waitFor([&] { return logged.size() > at; }, 3000));
    EXPECT_EQ(uint8_t(logged[at][1]), 1);
    EXPECT_GE(port.opens, 3) << "the port was reopened twice after the time-out";
    ASSERT_TRUE(waitFor([&] { return logged.size() > at + 2; }, 3000));
    EXPECT_EQ(uint8_t(logged[at + 1][1]), 2);
}

// Over the line, noise in the same write as every reply of one unit costs
// none of them; then one unit goes silent: after its first unanswered polls
// it backs off, and the unit that answers keeps within twice its interval.
TEST(AcquisitionPty, NoiseCostsNoReplyAndASilentUnitDoesNotSlowTheOthers)
{
    TempPlant plant;
    Database db(plant.path());
    ASSERT_TRUE(test::OpenPlantDatabase(db, plant.path()));
    buildPlantTables(db);
    SimBench bench(R"({"replyDelayMs": 5, "units": [
        {"address": 1, "size": 1, "analogMask": 4095, "byte5": 1},
        {"address": 2, "size": 0, "analogMask": 63, "byte5": 1, "noise": "AA 55 72 AA 02 09 13 37", "noiseAt": "same"},
        {"address": 3, "size": 1, "analogMask": 4095, "byte5": 1}]})",
                   plant.path());
    ASSERT_FALSE(HasFailure());
    test::LiveStation<SerialBytePort> live(plant.path(), &db);
    StationRuntime &rt = live.rt;
    rt.LoadPointModel();
    ASSERT_TRUE(rt.link().portResult());

    // Polls of Pump (address 1) within ms of wall time.
    auto pumpPolls = [&](int ms) {
        const qsizetype from = bench.frames.size();
        QDeadlineTimer until(ms);
        while (!until.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        int n = 0;
        for (qsizetype i = from; i < bench.frames.size(); ++i)
            n += uint8_t(bench.frames[i][1]) == 1 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(waitFor([&] { return bench.frames.size() >= 6; }, 5000));
    const quint32 frames = rt.poll().framesCount();
    const int normal = pumpPolls(2000);
    ASSERT_GT(normal, 10);
    EXPECT_TRUE(rt.status().messages().isEmpty()) << rt.status().messages().join('\n').toStdString();
    EXPECT_GE(rt.poll().framesCount() - frames, quint32(normal * 3 - 3)) << "every reply taken, Feeder's too";
    EXPECT_TRUE(rt.model().stations[0].units[1].yx[0].state);

    ASSERT_EQ(bench.sim->command("silence 3 on"), "ok");
    ASSERT_TRUE(waitFor([&] { return rt.status().messages().size() >= PollCycle::kSilentEveryCycle; }, 15000));
    const int silent = pumpPolls(4000);
    EXPECT_GT(silent, normal) << "Pump polled " << silent << " times in 4 s, " << normal << " in 2 s";
    EXPECT_LE(rt.status().messages().size(), PollCycle::kSilentEveryCycle + 1) << "Tank polled at most every 10 s";
}

// The far end of the line goes away (the simulator stopped: its pty is gone)
// and comes back on a new pty that ComPorts.ini names: the station survives,
// reports the outage once while it retries, and polls again by itself.
TEST(AcquisitionPty, LineLossIsSurvivedAndPollingResumesOnTheNewPty)
{
    TempPlant plant;
    Database db(plant.path());
    ASSERT_TRUE(test::OpenPlantDatabase(db, plant.path()));
    buildPlantTables(db);

    auto bench = std::make_unique<SimBench>(kPlant, plant.path());
    ASSERT_FALSE(HasFailure());
    test::LiveStation<CountingSerialPort> live(plant.path(), &db);
    StationRuntime &rt = live.rt;
    CountingSerialPort &port = live.port;
    rt.LoadPointModel();
    ASSERT_TRUE(rt.link().portResult());
    ASSERT_TRUE(waitFor([&] { return bench->frames.size() >= 3; }, 5000));

    bench.reset();
    auto outages = [&] { return rt.status().messages().filter("cannot be opened").size(); };
    ASSERT_TRUE(waitFor([&] { return rt.link().lineDown(); }, 10000))
        << rt.status().messages().join('\n').toStdString();
    EXPECT_TRUE(rt.status().panelText(0).startsWith("Cannot open COM1"));
    const int opens = port.opens;
    ASSERT_TRUE(waitFor([&] { return port.opens >= opens + 2; }, 10000)) << "the port is tried again";
    EXPECT_EQ(outages(), 1) << rt.status().messages().join('\n').toStdString();
    EXPECT_TRUE(rt.status().messages().filter("Error").isEmpty()) << "no unit is blamed for the line";

    auto back = std::make_unique<SimBench>(kPlant, plant.path());
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(waitFor([&] { return back->frames.size() >= 3; }, 10000)) << "polling resumed";
    EXPECT_EQ(port.device(), back->line.slavePath());
    EXPECT_FALSE(rt.link().lineDown());
    EXPECT_EQ(outages(), 1);
}
