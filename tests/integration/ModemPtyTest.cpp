// A modem station against "qelsim --modem" over a pty: the runtime on the
// real serial port dials a unit, connects, polls it, escapes, hangs up and
// dials the next unit. The connection timer runs at 250 ms instead of a
// second so that a whole call takes a few seconds.

#include "platform/SerialBytePort.h"
#include "support/LiveStation.h"
#include "support/Plants.h"
#include "support/Programs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace scada;

namespace {

PointModel dialPlant(int delay)
{
    PointModel m = test::TwoUnitPlant("Remote", "COM3", "Well", 21, 1, "81");
    TStationRec &st = m.stations[0];
    st.useModem = true;
    st.delayOrCycle = delay;
    return m;
}

} // namespace

TEST(ModemPty, DialsConnectsPollsHangsUpAndDialsTheNextUnit)
{
    TempPlant plant;
    plant.write("plant.json", R"({"replyDelayMs": 5, "modem": {"connectDelayMs": 100, "guardMs": 50},
        "units": [{"address": 21, "size": 1, "byte5": 1, "phone": "810"},
                  {"address": 22, "size": 1, "byte5": 2, "phone": "811"}]})");
    QProcess sim;
    ASSERT_NO_FATAL_FAILURE(
        test::StartQelsim(sim, {"--pty", "--modem", "--plant", plant.file("plant.json"), "--comports", plant.path(),
                                "--com", "3", "--log", plant.file("modem.log")}));

    test::LiveStation<SerialBytePort> live(plant.path(), nullptr);
    StationRuntime &rt = live.rt;
    SerialBytePort &port = live.port;
    live.timers.setInterval("Timer1", 250);
    QList<QByteArray> sent;
    QObject::connect(&rt, &StationRuntime::statusTextChanged, [&](int panel, const QString &text) {
        if (panel == 0)
            sent << text.toLatin1();
    });
    const int d = 7;
    rt.InstallPointModel(dialPlant(d));
    ASSERT_TRUE(rt.link().portResult()) << port.errorString().toStdString();

    const auto &units = rt.model().stations[0].units;
    // The first call goes to position 1 (phone 811), the next to position 0.
    ASSERT_TRUE(waitFor([&] { return units[1].yx[1].state == 1; }, 8000)) << "first call polled its unit";
    ASSERT_TRUE(waitFor([&] { return units[0].yx[0].state == 1; }, 20000)) << "second call polled its unit";
    rt.link().ShutdownLink();

    sim.write("quit\n");
    ASSERT_TRUE(sim.waitForFinished(5000));
    const QByteArray log = plant.read("modem.log");
    const qsizetype connect1 = log.indexOf("MODEM connect 811 unit 22");
    const qsizetype escape = log.indexOf("MODEM escape", connect1);
    const qsizetype hangUp = log.indexOf("MODEM ATH0", escape);
    const qsizetype connect2 = log.indexOf("MODEM connect 810 unit 21", hangUp);
    ASSERT_GE(connect1, 0) << log.constData();
    ASSERT_GT(escape, connect1) << log.constData();
    ASSERT_GT(hangUp, escape) << log.constData();
    ASSERT_GT(connect2, hangUp) << log.constData();
    // Each call polls on ticks 4..D-1 and every poll is answered.
    EXPECT_EQ(log.mid(connect1, escape - connect1).count("RX AA 16 09 20"), d - 4) << log.constData();
    EXPECT_EQ(log.mid(connect1, escape - connect1).count("TX AA 16 09"), d - 4);
    EXPECT_FALSE(log.mid(connect2).contains("RX AA 16 09")) << "the second call polls its own unit";
    EXPECT_TRUE(log.mid(connect2).contains("TX AA 15 09"));
    EXPECT_TRUE(sent.contains("Connected !"));
    EXPECT_TRUE(sent.contains("DisConnected!"));
    EXPECT_EQ(rt.poll().badFramesCount(), 0u);
}
