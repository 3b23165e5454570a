/*
 * Drives a StationRuntime through a fake serial port and a manually advanced scheduler to check
 * how the station supervises its link. The cases are resends and giving up in block modes, polling
 * resuming after a clock frame, modem dialling and connect detection, and monitor echo with the
 * message list limit. Each test creates its runtime through FakeStation::makeRuntime and installs
 * a two-unit model from twoUnitPlant. It then advances sched by exact milliseconds and inspects
 * port.writes, timer activity and status panels. Nothing runs on its own, so every expectation
 * depends on the exact sum of advance() calls made before it.
 */
#include "acquisition/StationRuntime.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "support/FakeStation.h"
#include "support/Plants.h"
#include "support/Replies.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Builds the shared test plant and changes only the first station's modem flag and delay/cycle
// value, so the other TwoUnitPlant arguments are the same in every test.
PointModel twoUnitPlant(bool modem, int delay = 20)
{
    PointModel m = test::TwoUnitPlant("Plant", "COM1", "U", 10, 0, "55");
    TStationRec &st = m.stations[0];
    st.useModem = modem;
    st.delayOrCycle = delay;
    return m;
}

// The fixture is itself a FakeStation, so runtime, port and scheduler are members, and SetUp
// creates the runtime before each test body.
class Supervision : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override { makeRuntime(); }
    int countWrites(const QByteArray &bytes) const
    {
        // Counts exact byte-for-byte matches among all frames written to the fake port, so each
        // resend of the same request adds one.
        return int(std::count(port.writes.begin(), port.writes.end(), bytes));
    }
};

} // namespace

TEST(SupervisionModes, BlockModesResendTheLastFrameThenGiveUp)
{
    // The same timing is checked in each of the three block modes, and a fresh FakeStation per
    // pass keeps one mode's write counts out of the next.
    for (auto mode :
         {StationRuntime::ModeParamWrite, StationRuntime::ModeSingleBlockRead, StationRuntime::ModeProgramRead}) {
        test::FakeStation station;
        station.makeRuntime();
        StationRuntime &rt = *station.rt;
        ManualScheduler &sched = station.sched;
        FakeBytePort &port = station.port;
        auto count = [&](const QByteArray &bytes) {
            return int(std::count(port.writes.begin(), port.writes.end(), bytes));
        };
        rt.InstallPointModel(twoUnitPlant(false));
        int readErrors = 0;
        rt.hooks.programReadError.add([&] { ++readErrors; });
        rt.setMode(mode);
        const QByteArray request = toBytes(BuildReadRecordFrame(10, 4, 4));
        rt.link().SendFrame(request);
        // The resend must appear exactly at the 1500 ms mark, not one millisecond earlier.
        sched.advance(1499);
        EXPECT_EQ(count(request), 1) << "not expired at the ticks 500 and 1000 ms after the send";
        sched.advance(1);
        EXPECT_EQ(count(request), 2);
        sched.advance(100);
        // After the first resend, the poll's retry delay reads 800 ms.
        EXPECT_EQ(rt.poll().retryDelay(), 800);
        // A whole minute covers all remaining retry intervals, so the resends and the final
        // give-up all fall inside this one advance.
        sched.advance(60000);
        // Lets any Qt events queued during the give-up be delivered before the outcome is checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(count(request), 12) << "the request and eleven resends";
        // Only program read reports a read error, stops Timer6 and keeps its mode; the other two
        // modes fall back to polling, seen as read-data frames built with 11 on the port.
        if (mode == StationRuntime::ModeProgramRead) {
            EXPECT_EQ(readErrors, 1);
            EXPECT_FALSE(sched.isActive("Timer6"));
            EXPECT_EQ(rt.mode(), StationRuntime::ModeProgramRead);
        } else {
            EXPECT_EQ(readErrors, 0);
            EXPECT_EQ(rt.mode(), StationRuntime::ModePolling);
            EXPECT_GT(count(toBytes(BuildReadDataFrame(11))), 0) << "polling resumed";
        }
    }
}

TEST_F(Supervision, ClockFrameResumesPollingAtTheNextSupervisionTick)
{
    rt->InstallPointModel(twoUnitPlant(false));
    // Timer4 is stopped right after the set-clock frame and restarts only at the 500 ms
    // supervision tick.
    rt->link().SendFrame(BuildSetClockFrame(sched.now()));
    EXPECT_FALSE(sched.isActive("Timer4"));
    sched.advance(500);
    EXPECT_TRUE(sched.isActive("Timer4"));
}

TEST_F(Supervision, ModemStationDialsAndDetectsTheConnection)
{
    // With the modem on and delay 20, installing the model alone makes the link ready to dial, and
    // the dial string is written by the 400 ms mark.
    rt->InstallPointModel(twoUnitPlant(true, 20));
    EXPECT_TRUE(rt->link().dialReady());
    sched.advance(400);
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0], QByteArray("ATX2DT551\r"));
    EXPECT_EQ(rt->status().panelText(0), "Dialog...");
    EXPECT_EQ(rt->status().panelText(3), "send: 551");
    EXPECT_EQ(rt->poll().pollFrame()[1], 11);
    EXPECT_EQ(rt->poll().pollFrame()[3], 0x20);

    // No redial while the call is being set up.
    sched.advance(4000);
    EXPECT_EQ(port.writes.size(), 1);

    // A CONNECT reply padded to 26 bytes without a line break must not count as a connection,
    // while the CRLF-framed reply fed next does.
    QByteArray connect26 = QByteArray("CONNECT 9600").leftJustified(26, ' ');
    port.feed(connect26);
    EXPECT_FALSE(rt->link().modemConnected()) << "a 26-byte batch is not a connection";
    port.feed("\r\nCONNECT 9600\r\n");
    EXPECT_TRUE(rt->link().modemConnected());
    EXPECT_EQ(rt->status().panelText(0), "Connected !");
    // Once connected, Timer1 runs instead of Timer4, and the first poll frame goes out between the
    // 3000 ms and 4000 ms marks.
    EXPECT_TRUE(sched.isActive("Timer1"));
    EXPECT_FALSE(sched.isActive("Timer4"));
    // Clearing the writes leaves only traffic sent after the connection for the checks below.
    port.writes.clear();
    sched.advance(3000);
    EXPECT_TRUE(port.writes.isEmpty());
    sched.advance(1000);
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0], toBytes(rt->poll().pollFrame()));
}

TEST_F(Supervision, MonitorEchoAndMessageListLimit)
{
    rt->InstallPointModel(twoUnitPlant(false));
    QStringList lines;
    QObject::connect(rt.get(), &StationRuntime::monitorLine, [&](const QString &l) { lines << l; });
    // With echo on, each frame sent or received is emitted as a monitorLine with a prefix followed
    // by its bytes in spaced hex.
    rt->link().setMonitorEcho(true);
    sched.advance(400);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QString::fromUtf8("发送：AA 0B 09 00 ")));
    EXPECT_TRUE(lines[0].endsWith("BE "));
    // Feeding an acknowledgement built with 11 produces the second line, on the received side.
    port.feed(test::Ack(11));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].startsWith(QString::fromUtf8("收到： AA 0B FD 00")));

    // The list keeps 1001 messages with the newest first, and the next insert clears it, leaving
    // only the new message.
    for (int i = 0; i <= 1000; ++i)
        rt->status().InsertMessage(QString::number(i));
    EXPECT_EQ(rt->status().messages().size(), 1001);
    EXPECT_EQ(rt->status().messages().first(), "1000");
    rt->status().InsertMessage("next");
    EXPECT_EQ(rt->status().messages(), QStringList{"next"});
}
