// The serial link: line events, the modem call schedule and the link part of
// closing the program, on a manual scheduler and a fake port.

#include "acquisition/StationRuntime.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "support/FakeStation.h"
#include "support/Plants.h"
#include "support/Replies.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace scada;

namespace {

PointModel modemPlant(int delay, bool allTime = false)
{
    PointModel m = test::TwoUnitPlant("Dial", "COM2", "U", 5, 1, "70");
    TStationRec &st = m.stations[0];
    st.useModem = true;
    st.linkOption = allTime;
    st.delayOrCycle = delay;
    return m;
}

class Link : public ::testing::Test, protected test::FakeStation {
protected:
    void SetUp() override
    {
        mapPort(2);
        makeRuntime();
    }
    // Dials the first unit and answers "CONNECT".
    void connectFirstCall(int delay, bool allTime = false)
    {
        rt->InstallPointModel(modemPlant(delay, allTime));
        sched.advance(400);
        ASSERT_EQ(port.writes, QList<QByteArray>{"ATX2DT701\r"});
        port.writes.clear();
        port.feed("\r\nCONNECT 9600\r\n");
        ASSERT_TRUE(rt->link().modemConnected());
    }
};

} // namespace

// Every connection tick is run with the unit answering each poll; the call
// must poll on ticks 4..D-1, escape on D+1, hang up on D+2, reopen the port
// on D+6 and dial the next unit once dialling is allowed again after D+13.
// D = 300 is beyond what an 8-bit tick counter could reach.
TEST_F(Link, ConnectedCallRunsItsScheduleToTheHangUpAndDialsTheNextUnit)
{
    for (int d : {20, 300}) {
        SCOPED_TRACE(d);
        SetUp();
        connectFirstCall(d);
        QList<int> pollTicks;
        int escapeTick = 0, hangUpTick = 0, disconnectedTick = 0, reopenTick = 0, dialTick = 0;
        const int opensBefore = port.openCount;
        for (int tick = 1; tick <= d + 20 && !dialTick; ++tick) {
            sched.advance(1000);
            for (const QByteArray &w : std::as_const(port.writes)) {
                if (w == toBytes(rt->poll().pollFrame())) {
                    pollTicks << tick;
                    port.feed(test::DataReply(uint8_t(w[1]), 0, 0x01)); // the unit answers every poll
                } else if (w == "+++") {
                    escapeTick = tick;
                } else if (w == "ATH0\r") {
                    hangUpTick = tick;
                } else if (w.startsWith("ATX2DT")) {
                    dialTick = tick;
                    EXPECT_EQ(w, QByteArray("ATX2DT700\r")) << "the next unit";
                } else {
                    ADD_FAILURE() << "unexpected write " << w.toHex(' ').toStdString();
                }
            }
            port.writes.clear();
            if (!disconnectedTick && rt->status().panelText(0) == "DisConnected!")
                disconnectedTick = tick;
            if (!reopenTick && port.openCount > opensBefore)
                reopenTick = tick;
        }
        QList<int> expected;
        for (int t = 4; t <= d - 1; ++t)
            expected << t;
        EXPECT_EQ(pollTicks, expected);
        EXPECT_EQ(escapeTick, d + 1);
        EXPECT_EQ(hangUpTick, d + 2);
        EXPECT_EQ(disconnectedTick, d + 3);
        EXPECT_EQ(reopenTick, d + 6);
        // Dial-ready at tick D+13; the poll step dials at its next 400 ms step.
        EXPECT_EQ(dialTick, d + 14);
        EXPECT_EQ(rt->model().stations[0].units[1].yx[0].state, 1) << "the replies of the called unit were applied";
        EXPECT_FALSE(sched.isActive("Timer1"));
    }
}

TEST_F(Link, AllTimeCallPollsEveryTickAndNeverHangsUp)
{
    connectFirstCall(5, true);
    sched.advance(3000);
    EXPECT_TRUE(port.writes.isEmpty());
    for (int i = 0; i < 100; ++i) {
        sched.advance(1000);
        ASSERT_EQ(port.writes.size(), 1) << "tick " << i + 4;
        EXPECT_EQ(port.writes[0], toBytes(rt->poll().pollFrame()));
        port.feed(test::DataReply(5, 0, 0));
        port.writes.clear();
    }
    EXPECT_EQ(rt->link().connectionTick(), 4);
    EXPECT_TRUE(sched.isActive("Timer1"));
}

TEST_F(Link, LineEventsReopenOrDiscard)
{
    rt->InstallPointModel(modemPlant(20));
    struct Case {
        BytePort::LineEvent event;
        int reopens, inputDiscards, outputDiscards;
    };
    const Case cases[] = {
        {BytePort::LineEvent::Framing, 1, 1, 1},  {BytePort::LineEvent::RxParity, 1, 1, 1},
        {BytePort::LineEvent::DcbError, 1, 1, 1}, {BytePort::LineEvent::Overrun, 1, 2, 1},
        {BytePort::LineEvent::TxFull, 0, 0, 1},   {BytePort::LineEvent::Break, 0, 0, 0},
    };
    for (const Case &c : cases) {
        const int opens = port.openCount, in = port.inputDiscards, out = port.outputDiscards;
        port.raise(c.event);
        EXPECT_EQ(port.openCount - opens, c.reopens) << int(c.event);
        EXPECT_EQ(port.inputDiscards - in, c.inputDiscards) << int(c.event);
        EXPECT_EQ(port.outputDiscards - out, c.outputDiscards) << int(c.event);
        EXPECT_TRUE(port.isOpen());
        EXPECT_EQ(port.device(), "/dev/fake2");
    }
}

TEST_F(Link, ShutdownSendsEscapeAndHangUpOnceThenClosesThePort)
{
    PointModel direct = modemPlant(0);
    direct.stations[0].useModem = false;
    rt->InstallPointModel(direct);
    sched.define("Timer2", 1000, [] {});
    sched.start("Timer2");
    sched.advance(400); // a poll is under way
    port.writes.clear();
    rt->link().ShutdownLink();
    EXPECT_EQ(port.writes, (QList<QByteArray>{"+++", "ATH0\r"})) << "written while the port was open";
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(rt->link().closing());
    for (const char *t : {"Timer1", "Timer2", "Timer4", "Timer6"})
        EXPECT_FALSE(sched.isActive(t)) << t;
    sched.advance(10000);
    EXPECT_EQ(port.writes.size(), 2);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(Link, ShutdownWithTheLineDownDoesNotReopenIt)
{
    rt->InstallPointModel(modemPlant(20));
    port.close();
    const int opens = port.openCount;
    rt->link().ShutdownLink();
    sched.advance(5000);
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_EQ(port.openCount, opens);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(Link, PortThatDoesNotOpenIsReportedOnceUntilItOpens)
{
    port.failOpen = true;
    rt->InstallPointModel(modemPlant(20));
    EXPECT_FALSE(rt->link().OpenPort());
    EXPECT_FALSE(rt->link().OpenPort());
    ASSERT_EQ(rt->status().messages().size(), 1);
    EXPECT_TRUE(rt->status().messages().first().endsWith("COM2 (/dev/fake2) cannot be opened: cannot open /dev/fake2"))
        << rt->status().messages().first().toStdString();
    EXPECT_EQ(rt->status().panelText(0), "Cannot open COM2");
    EXPECT_FALSE(sched.isActive("Timer4"));

    port.failOpen = false;
    EXPECT_TRUE(rt->link().OpenPort());
    port.failOpen = true;
    EXPECT_FALSE(rt->link().OpenPort());
    EXPECT_EQ(rt->status().messages().size(), 2) << "a new run of failures is reported again";
}

// A device that is gone reports an error from every request, closing
// included: handling it must not start another reopen from inside the close.
TEST_F(Link, ErrorRaisedWhileClosingDoesNotReenterTheLinePath)
{
    PointModel direct = modemPlant(0);
    direct.stations[0].useModem = false;
    rt->InstallPointModel(direct);
    port.raiseOnClose = BytePort::LineEvent::DcbError;
    const int opens = port.openCount;
    port.raise(BytePort::LineEvent::DcbError);
    EXPECT_EQ(port.openCount, opens + 1);
    EXPECT_TRUE(port.isOpen());
    rt->link().ReopenPort();
    rt->link().ShutdownLink();
    EXPECT_FALSE(port.isOpen());
}

// The device vanishes (an adapter unplugged, the far end of a pty gone) and
// comes back under another name: the port is tried every two seconds while
// down, the outage is reported once, no unit is blamed for it, and polling
// resumes by itself on the device ComPorts.ini names now.
TEST_F(Link, LostDeviceIsTriedAgainAndFoundUnderItsNewName)
{
    PointModel direct = modemPlant(0);
    direct.stations[0].useModem = false;
    rt->InstallPointModel(direct);
    sched.advance(400);
    ASSERT_FALSE(port.writes.isEmpty());
    port.writes.clear();

    port.failOpen = true;
    const int opens = port.openCount;
    port.raise(BytePort::LineEvent::DcbError);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(rt->link().lineDown());
    EXPECT_EQ(rt->status().panelText(0), "Cannot open COM2");
    QStringList clock;
    QObject::connect(rt.get(), &StationRuntime::statusTextChanged, [&](int panel, const QString &text) {
        if (panel == 5)
            clock << text;
    });
    sched.advance(20000);
    EXPECT_EQ(clock.size(), 20) << "the clock goes on every second while the line is down";
    EXPECT_EQ(port.openCount - opens, 1 + 10) << "one try every two seconds";
    EXPECT_TRUE(port.writes.isEmpty());
    ASSERT_EQ(rt->status().messages().size(), 1) << rt->status().messages().join('\n').toStdString();
    EXPECT_TRUE(rt->status().messages().first().contains("COM2 (/dev/fake2) cannot be opened"));

    plant.write("ComPorts.ini", "[Ports]\nCOM2=/dev/fake7\n");
    port.failOpen = false;
    sched.advance(2000);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(port.device(), "/dev/fake7");
    EXPECT_FALSE(rt->link().lineDown());
    EXPECT_EQ(rt->status().panelText(0), "");
    sched.advance(400);
    ASSERT_FALSE(port.writes.isEmpty()) << "polling resumed";
    EXPECT_EQ(uint8_t(port.writes.first()[2]), 0x09);
    // The units answer again: the port stays as it is.
    const int retries = port.openCount;
    for (int t = 0; t < 10000; t += 100) {
        const QList<QByteArray> written = port.writes;
        port.writes.clear();
        for (const QByteArray &w : written)
            port.feed(test::DataReply(uint8_t(w[1]), 0, 0x00));
        sched.advance(100);
    }
    EXPECT_EQ(port.openCount, retries) << "no retry once the port is open";
    EXPECT_EQ(rt->status().messages().size(), 1);
}

// A line that fails again each time it is reopened is not reopened without
// pause: past a burst of reopens it waits for the retry.
TEST_F(Link, LineFailingAsSoonAsItOpensIsLeftToTheRetry)
{
    PointModel direct = modemPlant(0);
    direct.stations[0].useModem = false;
    rt->InstallPointModel(direct);
    const int opens = port.openCount;
    for (int i = 0; i < 50; ++i)
        port.raise(BytePort::LineEvent::Overrun);
    EXPECT_EQ(port.openCount - opens, SerialLink::kLineReopenBurst);
    EXPECT_FALSE(port.isOpen());
    EXPECT_TRUE(rt->link().lineDown());
    sched.advance(SerialLink::kLineRetryMs);
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(rt->link().lineDown());
}

// A port on a serial device server connects in the background: nothing is
// polled or reported while the connection is being made, the clock goes
// on, and polling starts when it is up. The connection is kept when the
// line is reopened after a silent unit.
TEST_F(Link, DeviceServerConnectionIsWaitedForThenKept)
{
    PointModel direct = modemPlant(0);
    direct.stations[0].useModem = false;
    port.connectInBackground = true;
    QStringList clock;
    QObject::connect(rt.get(), &StationRuntime::statusTextChanged, [&](int panel, const QString &text) {
        if (panel == 5)
            clock << text;
    });
    rt->InstallPointModel(direct);
    EXPECT_TRUE(port.opening());
    const int opens = port.openCount;
    sched.advance(4000);
    EXPECT_TRUE(port.writes.isEmpty());
    EXPECT_TRUE(rt->status().messages().isEmpty());
    EXPECT_EQ(rt->status().panelText(0), "");
    EXPECT_EQ(clock.size(), 4) << "the clock goes on while the connection is made";
    EXPECT_EQ(port.openCount, opens) << "a connection being made is not started again";

    port.connectNow();
    const int closes = port.closeCount;
    sched.advance(400);
    ASSERT_EQ(port.writes.size(), 1) << "polling starts when the connection is up";
    // The unit stays silent: the line is reopened twice, the connection kept.
    sched.advance(5000);
    EXPECT_FALSE(rt->status().messages().filter("Error").isEmpty());
    EXPECT_EQ(port.openCount, opens);
    EXPECT_EQ(port.closeCount, closes);
    EXPECT_TRUE(port.isOpen());
}

// A connection that drops, and is refused while the device server is
// away, is one outage: one message line, "Cannot open COMn", a new attempt
// every two seconds, no unit blamed, and polling resumes by itself.
TEST_F(Link, DroppedConnectionIsALostLineUntilItConnectsAgain)
{
    PointModel direct = modemPlant(0);
    direct.stations[0].useModem = false;
    port.connectInBackground = true;
    rt->InstallPointModel(direct);
    port.connectNow();
    sched.advance(400);
    ASSERT_EQ(port.writes.size(), 1);
    port.writes.clear();

    port.drop("The remote host closed the connection");
    EXPECT_TRUE(rt->link().lineDown());
    EXPECT_EQ(rt->status().panelText(0), "Cannot open COM2");
    ASSERT_EQ(rt->status().messages().size(), 1);
    EXPECT_TRUE(rt->status().messages().first().endsWith(
        "COM2 (/dev/fake2) cannot be opened: The remote host closed the connection"))
        << rt->status().messages().first().toStdString();

    const int opens = port.openCount;
    for (int i = 0; i < 5; ++i) {
        sched.advance(SerialLink::kLineRetryMs);
        ASSERT_TRUE(port.opening()) << i;
        port.drop("Connection refused");
    }
    EXPECT_EQ(port.openCount - opens, 5) << "one attempt every two seconds";
    EXPECT_EQ(rt->status().messages().size(), 1) << rt->status().messages().join('\n').toStdString();
    EXPECT_EQ(rt->status().panelText(0), "Cannot open COM2");
    EXPECT_TRUE(port.writes.isEmpty());

    sched.advance(SerialLink::kLineRetryMs);
    ASSERT_TRUE(port.opening());
    sched.advance(1000);
    EXPECT_TRUE(rt->link().lineDown()) << "down until the connection is up";
    EXPECT_EQ(rt->status().panelText(0), "Cannot open COM2");
    port.connectNow();
    EXPECT_FALSE(rt->link().lineDown());
    EXPECT_EQ(rt->status().panelText(0), "");
    sched.advance(400);
    ASSERT_EQ(port.writes.size(), 1) << "polling resumed";
    EXPECT_EQ(uint8_t(port.writes.first()[2]), 0x09);
    EXPECT_EQ(rt->status().messages().size(), 1);
    EXPECT_TRUE(rt->status().messages().filter("Error").isEmpty()) << "no unit is blamed for the line";

    // The next outage is reported again.
    port.drop("Connection reset by peer");
    EXPECT_EQ(rt->status().messages().size(), 2);
}
