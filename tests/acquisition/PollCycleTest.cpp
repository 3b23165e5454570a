#include "acquisition/StationRuntime.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "support/FakeStation.h"
#include "support/Plants.h"
#include "support/Replies.h"
#include "support/TempDir.h"

#include <QMap>
#include <gtest/gtest.h>

// The fixture shares its name with the runtime's poll cycle: the tests live
// in a namespace of their own so that the name means the fixture here.
namespace poll_cycle_test {
using namespace scada;

namespace {

struct UnitDef {
    QString name;
    uint8_t address;
    int16_t mark;
    uint8_t size = 1;
    int analogChannels = 12; // channels 0..n-1 are analog
};

PointModel makeModel(const QList<UnitDef> &unitDefs, bool linkOption = false, int cycle = 0)
{
    PointModel m = test::OneStationPlant("Plant", "COM1");
    TStationRec &st = m.stations[0];
    st.linkOption = linkOption;
    st.delayOrCycle = cycle;
    for (int pos = 0; pos < unitDefs.size(); ++pos) {
        const UnitDef &s = unitDefs[pos];
        TFtuRec u = test::PlantUnit(s.name, s.address, s.size, s.mark);
        test::AnalogChannels(m, u, pos, s.analogChannels);
        st.units.push_back(u);
    }
    return m;
}

class PollCycle : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        mapPort(1);
        makeRuntime();
    }
    void install(const QList<UnitDef> &unitDefs, bool linkOption = false, int cycle = 0)
    {
        rt->InstallPointModel(makeModel(unitDefs, linkOption, cycle));
    }
    // Addresses of the poll frames written since the last call.
    QList<int> polledAddresses()
    {
        QList<int> out;
        for (const QByteArray &w : port.writes)
            if (w.size() == 26 && uint8_t(w[2]) == 0x09)
                out << uint8_t(w[1]);
        port.writes.clear();
        return out;
    }
    int lastPolled() const { return port.writes.isEmpty() ? -1 : uint8_t(port.writes.last()[1]); }
};

} // namespace

TEST_F(PollCycle, OpensTheMappedDeviceAndPollsAtTheFirstTick)
{
    install({{"A", 10, 1}});
    EXPECT_TRUE(rt->link().portResult());
    EXPECT_EQ(port.device(), "/dev/fake1");
    EXPECT_TRUE(polledAddresses().isEmpty());
    sched.advance(399);
    EXPECT_TRUE(polledAddresses().isEmpty());
    sched.advance(1);
    EXPECT_EQ(polledAddresses(), QList<int>{10});
    EXPECT_FALSE(sched.isActive("Timer4"));
    EXPECT_TRUE(sched.isActive("Timer6"));
    EXPECT_TRUE(rt->poll().awaitingReply());
    EXPECT_EQ(rt->status().panelText(3), "A");
}

TEST_F(PollCycle, PollOrderFollowsMarksAndWraps)
{
    struct Case {
        QList<int16_t> marks;
        QList<int> order;
    };
    const Case cases[] = {
        {{1, 0, 1}, {2, 0, 2, 0, 2}},
        {{0, 0}, {0, 0, 0}},
        {{1, 1, 1}, {1, 2, 0, 1}},
    };
    for (const Case &c : cases) {
        QList<UnitDef> unitDefs;
        for (int i = 0; i < c.marks.size(); ++i)
            unitDefs.append({QString("U%1").arg(i), uint8_t(i), c.marks[i]});
        install(unitDefs);
        polledAddresses();
        sched.advance(400);
        QList<int> order;
        for (int k = 0; k < c.order.size(); ++k) {
            const int addr = lastPolled();
            order << addr;
            port.feed(test::DataReply(uint8_t(addr), 0x0FFF)); // back to back: next poll at once
        }
        EXPECT_EQ(order, c.order);
    }
}

TEST_F(PollCycle, ReplyInBatchesIsHandedOnOnceAndDecoded)
{
    install({{"A", 3, 1, 1}});
    sched.advance(400);
    port.writes.clear();
    int refreshed = 0;
    QObject::connect(rt.get(), &StationRuntime::unitRefreshed, [&](int st, int u) {
        EXPECT_EQ(st, 0);
        EXPECT_EQ(u, 0);
        ++refreshed;
    });
    const QByteArray r = test::DataReply(3, 0x0FFF, 0x81, 0x0F, 0x01, 200);
    port.feed(r.left(10));
    port.feed(r.mid(10, 10));
    EXPECT_EQ(rt->poll().framesCount(), 0u);
    EXPECT_TRUE(port.writes.isEmpty());
    port.feed(r.mid(20));
    EXPECT_EQ(rt->poll().framesCount(), 1u);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(polledAddresses(), QList<int>{3}) << "next request sent at once";
    const TFtuRec &u = rt->model().stations[0].units[0];
    EXPECT_TRUE(u.yx[0].state);
    EXPECT_TRUE(u.yx[12].state);
    EXPECT_FALSE(u.yx[1].state);
    EXPECT_DOUBLE_EQ(u.yc[0].value, 200.0);
    EXPECT_EQ(u.lastReply, QTime(14, 7, 9, 400));
    EXPECT_EQ(rt->poll().totalBytes(), 26u);
}

TEST_F(PollCycle, TrailingBytesDoNotHandTheSameFrameOnAgain)
{
    // With a fixed cycle nothing is sent after the reply, so the buffer is
    // not emptied by a send.
    install({{"A", 3, 1}}, true, 1000);
    sched.advance(1000);
    ASSERT_EQ(polledAddresses(), QList<int>{3});
    port.feed(test::DataReply(3, 0x0FFF) + QByteArray::fromHex("0102"));
    EXPECT_EQ(rt->poll().framesCount(), 1u);
    EXPECT_EQ(rt->link().receiveCount(), 0);
    port.feed(QByteArray::fromHex("030405060708090A0B0C0D0E0F101112131415161718191A1B"));
    EXPECT_EQ(rt->poll().framesCount(), 1u);

    // A second frame behind the first is kept and handed on by itself.
    sched.advance(1000);
    polledAddresses();
    port.feed(test::DataReply(3, 0x0FFF, 0x01) + test::DataReply(3, 0x0FFF, 0x02).left(5));
    EXPECT_EQ(rt->poll().framesCount(), 2u);
    EXPECT_EQ(rt->link().receiveCount(), 5);
    port.feed(test::DataReply(3, 0x0FFF, 0x02).mid(5));
    EXPECT_EQ(rt->poll().framesCount(), 3u);
    EXPECT_TRUE(rt->model().stations[0].units[0].yx[1].state);
}

TEST_F(PollCycle, NoiseBatchIsDroppedAndTheReplyStillAccepted)
{
    install({{"A", 3, 1}});
    sched.advance(400);
    polledAddresses();
    port.feed("AT noise");
    EXPECT_EQ(rt->link().receiveCount(), 0);
    EXPECT_TRUE(sched.isActive("Timer4"));
    port.feed(test::DataReply(3, 0x0FFF, 0x01));
    EXPECT_EQ(rt->poll().framesCount(), 1u);
    EXPECT_TRUE(rt->model().stations[0].units[0].yx[0].state);
}

TEST_F(PollCycle, ChecksumUsesTheMaskOfTheUnitWithThatAddress)
{
    // Unit at position 1 has address 7: the mask of row 1 applies, not row 7.
    install({{"A", 0, 0, 1, 12}, {"B", 7, 1, 1, 4}});
    sched.advance(400);
    ASSERT_EQ(polledAddresses(), QList<int>{7});

    port.feed(test::DataReply(7, 0x0FFF, 0x01)); // mask of another row: ignored
    EXPECT_FALSE(rt->model().stations[0].units[1].yx[0].state);
    EXPECT_TRUE(rt->poll().awaitingReply());
    EXPECT_TRUE(port.writes.isEmpty()) << "an ignored reply triggers no poll";

    port.feed(test::DataReply(7, 0x000F, 0x01));
    EXPECT_TRUE(rt->model().stations[0].units[1].yx[0].state);
    EXPECT_FALSE(port.writes.isEmpty());
}

TEST_F(PollCycle, ReplyFromAnUnknownAddressIsIgnoredAndCountedBad)
{
    install({{"A", 3, 1}});
    sched.advance(400);
    polledAddresses();
    port.feed(test::DataReply(9, 0x0000, 0xFF));
    EXPECT_EQ(rt->poll().rejectedCount(), 1u);
    EXPECT_TRUE(rt->poll().awaitingReply());
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_FALSE(rt->model().stations[0].units[0].yx[0].state);
}

TEST_F(PollCycle, SilentUnitReportsReopensTwiceAndPollingGoesOn)
{
    install({{"A", 1, 1}, {"B", 2, 1}});
    sched.advance(400);
    ASSERT_EQ(polledAddresses(), QList<int>{2}); // sent at t=400
    const int opens = port.openCount;
    sched.advance(1499); // t=1899: Timer6 ticks at 900, 1400 (not expired)
    EXPECT_TRUE(rt->status().messages().isEmpty());
    sched.advance(1); // t=1900: 1500 ms since the send
    ASSERT_EQ(rt->status().messages().size(), 1);
    EXPECT_EQ(rt->status().messages().first(), "2008-03-25  14:07:10  B  Error");
    EXPECT_EQ(rt->status().panelText(1), "B  error ");
    EXPECT_EQ(port.openCount, opens + 1);
    EXPECT_FALSE(sched.isActive("Timer6"));
    sched.advance(400);
    EXPECT_EQ(port.openCount, opens + 2);
    EXPECT_FALSE(sched.isActive("Timer4"));
    sched.advance(400); // t=2700: recovery done, Timer4 started
    EXPECT_TRUE(sched.isActive("Timer4"));
    EXPECT_TRUE(polledAddresses().isEmpty());
    sched.advance(400);
    EXPECT_EQ(polledAddresses(), QList<int>{1}) << "polling goes on with the next unit";
    EXPECT_EQ(rt->status().messages().size(), 1);
}

TEST_F(PollCycle, WaitForTimerSpacesPollsByTheCycle)
{
    install({{"A", 1, 1}, {"B", 2, 1}}, true, 1000);
    EXPECT_TRUE(rt->poll().waitForTimer());
    EXPECT_EQ(sched.interval("Timer4"), 1000);
    sched.advance(1000);
    ASSERT_EQ(polledAddresses(), QList<int>{2});
    sched.advance(123);
    port.feed(test::DataReply(2, 0x0FFF));
    EXPECT_TRUE(polledAddresses().isEmpty());
    sched.advance(999);
    EXPECT_TRUE(polledAddresses().isEmpty());
    sched.advance(1);
    EXPECT_EQ(polledAddresses(), QList<int>{1});
}

TEST_F(PollCycle, QueuedSwitchGoesOutBehindTheRunningPollAndIsAcknowledged)
{
    install({{"A", 4, 1}});
    sched.advance(400);
    polledAddresses();
    const Frame sw = BuildSwitchFrame(4, 0x04, 0x04);
    rt->poll().QueueControl(sw);
    EXPECT_EQ(rt->status().panelText(1), "Control Send ..");
    port.feed(test::DataReply(4, 0x0FFF, 0xFF)); // reply to the running poll: not decoded
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0], toBytes(sw));
    EXPECT_FALSE(rt->model().stations[0].units[0].yx[0].state);
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);
    EXPECT_TRUE(rt->poll().switchPending());
    port.writes.clear();
    port.feed(test::Ack(4));
    EXPECT_EQ(rt->status().panelText(1), "control ok!");
    EXPECT_FALSE(rt->poll().switchPending());
    EXPECT_TRUE(sched.isActive("Timer4"));
    EXPECT_TRUE(port.writes.isEmpty());
}

TEST_F(PollCycle, UnacknowledgedSwitchGivesUpAfterTenResends)
{
    install({{"A", 4, 1}});
    sched.advance(400);
    polledAddresses();
    rt->poll().QueueControl(BuildSwitchFrame(4, 0x04, 0x04));
    sched.advance(60000);
    EXPECT_TRUE(prompt.saw("Control Faild!"));
    EXPECT_FALSE(rt->poll().switchPending());
    int switches = 0;
    for (const QByteArray &w : port.writes)
        switches += uint8_t(w[2]) == 0x13;
    EXPECT_EQ(switches, 11);
    EXPECT_EQ(rt->mode(), StationRuntime::ModePolling);
}

TEST_F(PollCycle, SendFrameLimitsAndErrors)
{
    install({{"A", 4, 1}});
    EXPECT_TRUE(rt->link().SendFrame(QByteArray(130, 'x')));
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_FALSE(rt->poll().awaitingReply());

    port.failWrite = true;
    sched.advance(400);
    EXPECT_EQ(rt->status().panelText(1), "Comm Error!");
    EXPECT_TRUE(sched.isActive("Timer4"));
    EXPECT_FALSE(sched.isActive("Timer6"));
    port.failWrite = false;
    sched.advance(400);
    EXPECT_EQ(polledAddresses(), QList<int>{4});
}

TEST_F(PollCycle, ClosedPortIsReopenedBeforeSending)
{
    install({{"A", 4, 1}});
    port.close();
    EXPECT_TRUE(rt->link().SendFrame(BuildReadDataFrame(4)));
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(port.writes.isEmpty());
    sched.advance(100);
    EXPECT_EQ(polledAddresses(), QList<int>{4});
}

TEST_F(PollCycle, PortNamesMapToDevices)
{
    plant.write("ComPorts.ini", "[Ports]\nCOM12=/dev/pts/9\n");
    const std::pair<const char *, const char *> cases[] = {
        {"COM12", "/dev/pts/9"}, {"com3", "/dev/ttyS2"}, {"COM1", "/dev/ttyS0"}};
    for (auto [name, device] : cases) {
        PointModel m = makeModel({{"A", 1, 1}});
        m.stations[0].portName = name;
        rt->InstallPointModel(m);
        EXPECT_EQ(port.device(), device) << name;
    }
    PointModel bad = makeModel({{"A", 1, 1}});
    bad.stations[0].portName = "COMx";
    port.close();
    rt->InstallPointModel(bad);
    EXPECT_FALSE(rt->link().portResult());
    EXPECT_FALSE(sched.isActive("Timer4"));

    port.failOpen = true;
    rt->InstallPointModel(makeModel({{"A", 1, 1}}));
    EXPECT_FALSE(rt->link().portResult());
    EXPECT_FALSE(sched.isActive("Timer4"));
}

TEST_F(PollCycle, PausedModeDropsReplies)
{
    install({{"A", 3, 1}});
    sched.advance(400);
    rt->setMode(StationRuntime::ModePaused);
    port.feed(test::DataReply(3, 0x0FFF, 0x01));
    EXPECT_EQ(rt->poll().framesCount(), 0u);
    sched.advance(5000);
    EXPECT_TRUE(rt->status().messages().isEmpty()) << "supervision is idle while paused";
}

// Line noise never costs a reply, however it comes: before the reply in the
// same read or its own, with stray start bytes that look like a reply of the
// polled unit, or behind the reply.
TEST_F(PollCycle, NoiseAroundAReplyNeverCostsIt)
{
    const QByteArray stray = QByteArray::fromHex("AA0309");
    const QByteArray garbage = QByteArray::fromHex("4154FF00");
    const QByteArray good = test::DataReply(3, 0x0FFF, 0x01);
    const QList<QList<QByteArray>> batchings = {
        {stray + good},
        {stray, good},
        {stray, good.left(10), good.mid(10)},
        {stray + good.left(24), good.mid(24)},
        {stray, stray, good},
        {garbage + good},
        {garbage + stray + good},
        {garbage, stray + good.left(5), good.mid(5)},
        {QByteArray::fromHex("AA5572AA03091337") + good},
        {QByteArray::fromHex("AA5572AA03091337"), good},
        {good + garbage},
        {QByteArray(100, char(0x55)) + good},
    };
    for (const auto &batches : batchings) {
        SCOPED_TRACE(batches.size());
        install({{"A", 3, 1}});
        sched.advance(400);
        ASSERT_EQ(polledAddresses(), QList<int>{3});
        const quint32 frames = rt->poll().framesCount();
        for (const QByteArray &b : batches)
            port.feed(b);
        EXPECT_EQ(rt->poll().framesCount(), frames + 1) << "the reply is handed on once";
        EXPECT_TRUE(rt->model().stations[0].units[0].yx[0].state);
        EXPECT_EQ(rt->link().receiveCount(), 0);
        EXPECT_EQ(polledAddresses(), QList<int>{3}) << "the next poll follows at once";
    }
}

// Noise inside a reply spoils it: the reply is lost, the next one is taken,
// and a poll that ends without a usable reply says the reply was rejected
// rather than that the unit is silent.
TEST_F(PollCycle, NoiseInsideAReplyIsARejectedReplyNotSilence)
{
    install({{"A", 3, 1}});
    sched.advance(400);
    ASSERT_EQ(polledAddresses(), QList<int>{3});
    const QByteArray good = test::DataReply(3, 0x0FFF, 0x01);
    port.feed(good.left(12) + QByteArray::fromHex("4154") + good.mid(12));
    EXPECT_EQ(rt->poll().framesCount(), 0u);
    EXPECT_EQ(rt->poll().rejectedCount(), 1u);
    sched.advance(1500);
    ASSERT_EQ(rt->status().messages().size(), 1);
    EXPECT_TRUE(rt->status().messages().first().endsWith("  A  reply rejected: checksum wrong"))
        << rt->status().messages().first().toStdString();
    EXPECT_EQ(rt->poll().timeoutCount(), 0u) << "counted once, as rejected";
    const TFtuRec &a = rt->model().stations[0].units[0];
    EXPECT_TRUE(a.silentSince.isValid());
    EXPECT_EQ(a.fault, "reply rejected: checksum wrong");
    while (polledAddresses().isEmpty())
        sched.advance(100);
    port.feed(good);
    EXPECT_TRUE(a.yx[0].state);
    EXPECT_TRUE(a.fault.isEmpty());
}

// A unit that answers with a frame summed over another channel mask than
// its configuration (or from an address no unit has) is reported as such,
// once per poll, never as silent.
TEST(RefusedReply, SaysWhyOncePerPollNeverSilence)
{
    struct Case {
        QByteArray reply;
        QString line;
    };
    const QList<Case> cases = {
        {test::DataReply(3, 0x00FF, 0x01), "A  reply rejected: channel mask differs from the unit"},
        {test::DataReply(9, 0x0FFF, 0x01), "A  reply rejected: no unit has address 9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        test::FakeStation f(1);
        f.rt->InstallPointModel(makeModel({{"A", 3, 1}}));
        f.sched.advance(400);
        ASSERT_EQ(f.port.writes.size(), 1);
        f.port.feed(c.reply);
        EXPECT_EQ(f.rt->poll().rejectedCount(), 1u);
        EXPECT_EQ(f.port.writes.size(), 1) << "a refused reply triggers no poll";
        f.sched.advance(1500);
        ASSERT_EQ(f.rt->status().messages().size(), 1);
        EXPECT_TRUE(f.rt->status().messages().first().endsWith(c.line))
            << f.rt->status().messages().first().toStdString();
        EXPECT_EQ(f.rt->poll().timeoutCount(), 0u);
        EXPECT_EQ("A  " + f.rt->model().stations[0].units[0].fault, c.line);
    }
}

// A unit that stops answering is marked once per outage (not per retry),
// counted as a time-out each time, and cleared by its next reply.
TEST_F(PollCycle, SilentUnitIsMarkedOncePerOutageUntilItAnswers)
{
    install({{"A", 3, 1}});
    QList<QPair<int, QDateTime>> losses;
    QObject::connect(rt.get(), &StationRuntime::unitWentSilent, [&](int unit, const QDateTime &since) {
        losses.append({unit, since});
    });
    const TFtuRec &a = rt->model().stations[0].units[0];
    sched.advance(10000);
    ASSERT_GE(rt->status().messages().size(), 3) << "several polls went unanswered";
    EXPECT_EQ(rt->poll().timeoutCount(), quint32(rt->status().messages().size()));
    ASSERT_EQ(losses.size(), 1);
    EXPECT_EQ(losses[0].first, 0);
    EXPECT_TRUE(a.silentSince.isValid());
    EXPECT_EQ(losses[0].second, a.silentSince);

    polledAddresses();
    while (polledAddresses().isEmpty())
        sched.advance(100);
    port.feed(test::DataReply(3, 0x0FFF));
    EXPECT_FALSE(a.silentSince.isValid());
    sched.advance(10000);
    EXPECT_EQ(losses.size(), 2) << "a new outage is a new loss";
}

// However the poll stands when the operator's switch is queued (a unit
// being silent, the port reopened once or twice, the recovery just over),
// the switch reaches the line and ends in "control ok!" or "Control Faild!".
TEST(SwitchDuringRecovery, QueuedSwitchAlwaysReachesTheLineAndEnds)
{
    // t = 400 poll of B; 1900 B reported silent, first reopen; 2300 second
    // reopen; 2700 recovery over.
    const int queueTimes[] = {1000, 1900, 2000, 2300, 2500, 2700, 3000};
    for (bool acknowledged : {true, false}) {
        for (int at : queueTimes) {
            SCOPED_TRACE(
                QString("at %1 ms, %2").arg(at).arg(acknowledged ? "acknowledged" : "unanswered").toStdString());
            test::FakeStation station(1);
            StationRuntime &rt = *station.rt;
            ManualScheduler &sched = station.sched;
            FakeBytePort &port = station.port;
            rt.InstallPointModel(makeModel({{"A", 1, 1}, {"B", 2, 1}}));
            const Frame sw = BuildSwitchFrame(2, 0x01, 0x01);
            int switchesSent = 0, succeeded = 0, failed = 0;
            QObject::connect(&rt, &StationRuntime::controlSucceeded, [&] { ++succeeded; });
            QObject::connect(&rt, &StationRuntime::controlFailed, [&] { ++failed; });
            for (int t = 0; t < 90000; t += 50) {
                if (t == at)
                    rt.poll().QueueControl(sw);
                sched.advance(50);
                const QList<QByteArray> written = port.writes;
                port.writes.clear();
                for (const QByteArray &w : written) {
                    if (w == toBytes(sw)) {
                        ++switchesSent;
                        if (acknowledged)
                            port.feed(test::Ack(2));
                    }
                }
            }
            EXPECT_GE(switchesSent, 1);
            EXPECT_FALSE(rt.poll().switchPending());
            EXPECT_EQ(succeeded, acknowledged ? 1 : 0);
            EXPECT_EQ(failed, acknowledged ? 0 : 1);
            EXPECT_EQ(station.prompt.saw("Control Faild!"), !acknowledged);
            if (!acknowledged)
                EXPECT_EQ(switchesSent, 11);
        }
    }
}

// Two parts may listen at one attachment point; one that leaves stops
// being called and the other goes on.
TEST_F(PollCycle, EveryHookSubscriberIsCalledUntilItLeaves)
{
    install({{"A", 3, 1}});
    QList<int> calls;
    const int first = rt->hooks.recordAnalogHistory.add([&](int) { calls << 1; });
    rt->hooks.recordAnalogHistory.add([&](int) { calls << 2; });
    sched.advance(400);
    port.feed(test::DataReply(3, 0x0FFF));
    EXPECT_EQ(calls, (QList<int>{1, 2}));
    rt->hooks.recordAnalogHistory.remove(first);
    calls.clear();
    port.feed(test::DataReply(3, 0x0FFF));
    EXPECT_EQ(calls, QList<int>{2});
}

// One silent unit does not slow the others: after its first unanswered
// polls it is asked at most every 10 s, and its first reply returns it to
// every cycle.
TEST_F(PollCycle, SilentUnitBacksOffWhileTheOthersKeepTheirRate)
{
    install({{"A", 1, 1}, {"B", 2, 1}});
    bool bAnswers = true;
    // Runs the line for ms of virtual time: each unit that answers does so
    // after 20 ms. Returns the polls per address.
    auto run = [&](qint64 ms) {
        QMap<int, int> polls;
        const qint64 end = sched.tickMs() + ms;
        while (sched.tickMs() < end) {
            if (port.writes.isEmpty()) {
                sched.advance(10);
                continue;
            }
            const QByteArray w = port.writes.takeFirst();
            if (w.size() != 26 || uint8_t(w[2]) != 0x09)
                continue;
            const int address = uint8_t(w[1]);
            ++polls[address];
            if (address == 1 || bAnswers) {
                sched.advance(20);
                port.feed(test::DataReply(uint8_t(address), 0x0FFF));
            }
        }
        return polls;
    };
    const QMap<int, int> normal = run(4000);
    ASSERT_GT(normal[1], 50);
    const double normalInterval = 4000.0 / normal[1];

    bAnswers = false;
    run(10000); // the first failures, polled every cycle, and the recovery
    const QMap<int, int> silent = run(30000);
    EXPECT_LE(silent[2], 4) << "polled at most every 10 s";
    EXPECT_GE(silent[2], 2);
    ASSERT_GT(silent[1], 0);
    EXPECT_LT(30000.0 / silent[1], 2 * normalInterval) << "A keeps its rate";
    EXPECT_EQ(rt->model().stations[0].units[1].silentSince.isValid(), true);

    bAnswers = true;
    run(12000); // B's next poll is answered
    EXPECT_FALSE(rt->model().stations[0].units[1].silentSince.isValid());
    const QMap<int, int> back = run(2000);
    EXPECT_GT(back[2], back[1] * 9 / 10) << "every cycle again";
}

} // namespace poll_cycle_test
