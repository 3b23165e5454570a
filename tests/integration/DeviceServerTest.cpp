// Units behind a serial device server: the station's COM1 is
// "tcp:127.0.0.1:PORT" in ComPorts.ini, served by "qelsim --tcp-listen" or
// by socat in front of qelsim's pty. The runtime runs on the real timers
// and the station's own port (ComBytePort).

#include "platform/ComBytePort.h"
#include "support/LiveStation.h"
#include "support/OutsideConnection.h"
#include "support/Plants.h"
#include "support/Programs.h"
#include "support/SilentHost.h"

#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

using namespace scada;

namespace {

const char *kPlant = R"({"replyDelayMs": 5, "modem": {"connectDelayMs": 100, "guardMs": 50},
    "units": [{"address": 21, "size": 1, "byte5": 1, "phone": "810"},
              {"address": 22, "size": 1, "byte5": 2, "phone": "811"}]})";

// A station of two units, 21 and 22, on COM1.
PointModel directPlant()
{
    return test::TwoUnitPlant("Works", "COM1", "Well", 21, 1, "81");
}

// A loopback port free a moment ago.
quint16 FreePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

struct Station {
    explicit Station(const QString &dir) : live(dir, nullptr)
    {
        QObject::connect(&live.rt, &StationRuntime::unitRefreshed, [this] { ++replies; });
    }
    StationRuntime &rt() { return live.rt; }
    QString messages() { return live.rt.status().messages().join('\n'); }
    int outages() { return int(live.rt.status().messages().filter("cannot be opened").size()); }
    test::LiveStation<ComBytePort> live;
    int replies = 0;
};

} // namespace

TEST(DeviceServer, PollsThroughQelsimAndResumesWhenTheServerIsRestarted)
{
    TempPlant plant;
    plant.write("plant.json", kPlant);
    const QStringList args = {"--plant", plant.file("plant.json"), "--comports", plant.path(), "--com", "1"};
    test::ChildProcess sim;
    QString device;
    ASSERT_NO_FATAL_FAILURE(test::StartQelsim(sim.p, QStringList{"--tcp-listen", "127.0.0.1:0"} + args, &device));
    EXPECT_TRUE(plant.read("ComPorts.ini").contains("COM1=" + device.toLatin1()));

    Station st(plant.path());
    st.rt().InstallPointModel(directPlant());
    ASSERT_TRUE(st.rt().link().portResult());
    const auto &units = st.rt().model().stations[0].units;
    ASSERT_TRUE(waitFor([&] { return units[0].yx[0].state == 1 && units[1].yx[1].state == 1; }, 10000))
        << st.messages().toStdString();
    EXPECT_EQ(st.live.port.device(), device);
    EXPECT_TRUE(st.rt().status().messages().isEmpty()) << st.messages().toStdString();

    // The device server dies: one outage, said once, while it is away.
    sim.p.kill();
    ASSERT_TRUE(sim.p.waitForFinished(5000));
    ASSERT_TRUE(waitFor([&] { return st.rt().link().lineDown(); }, 5000)) << st.messages().toStdString();
    EXPECT_EQ(st.rt().status().panelText(0), "Cannot open COM1");
    EXPECT_FALSE(waitFor([&] { return st.outages() > 1; }, 4500)) << st.messages().toStdString();
    EXPECT_EQ(st.outages(), 1) << st.messages().toStdString();

    // Back on the same port: polling resumes within 5 s by itself.
    test::ChildProcess again;
    ASSERT_NO_FATAL_FAILURE(test::StartQelsim(again.p, QStringList{"--tcp-listen", device.mid(4)} + args.mid(0, 2)));
    QElapsedTimer since;
    since.start();
    const int before = st.replies;
    ASSERT_TRUE(waitFor([&] { return st.replies > before; }, 5000)) << st.messages().toStdString();
    EXPECT_LT(since.elapsed(), 5000);
    EXPECT_FALSE(st.rt().link().lineDown());
    EXPECT_EQ(st.rt().status().panelText(0), "");
    EXPECT_EQ(st.outages(), 1);
    EXPECT_TRUE(st.rt().status().messages().filter("Error").isEmpty()) << "no unit is blamed for the line";
    st.rt().link().ShutdownLink();
}

// socat, a program we did not write, as the device server in front of the
// simulator's pty.
TEST(DeviceServer, PollsThroughSocatInFrontOfAPty)
{
    TempPlant plant;
    plant.write("plant.json", kPlant);
    test::ChildProcess sim;
    QString pty;
    ASSERT_NO_FATAL_FAILURE(test::StartQelsim(sim.p, {"--pty", "--plant", plant.file("plant.json")}, &pty));
    const quint16 port = FreePort();
    test::ChildProcess socat;
    socat.p.start("socat", {QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr,fork").arg(port),
                            QStringLiteral("FILE:%1,rawer").arg(pty)});
    ASSERT_TRUE(socat.p.waitForStarted(5000)) << "socat is installed by scripts/setup";
    plant.write("ComPorts.ini", QStringLiteral("[Ports]\nCOM1=tcp:127.0.0.1:%1\n").arg(port).toLatin1());

    // The station may be faster than socat's listening socket: the retry
    // connects then.
    Station st(plant.path());
    st.rt().InstallPointModel(directPlant());
    const auto &units = st.rt().model().stations[0].units;
    ASSERT_TRUE(waitFor([&] { return units[0].yx[0].state == 1 && units[1].yx[1].state == 1; }, 10000))
        << st.messages().toStdString() << socat.p.readAllStandardError().toStdString();
    const int before = st.replies;
    ASSERT_TRUE(waitFor([&] { return st.replies >= before + 10; }, 10000));
    EXPECT_TRUE(st.rt().status().messages().filter("Error").isEmpty()) << st.messages().toStdString();
    EXPECT_EQ(st.rt().poll().badFramesCount(), 0u);
    st.rt().link().ShutdownLink();
}

// A device server that never answers (its address is dead): the connection
// is waited for in the background; the event loop, the clock and every
// timer go on, and the line is reported lost once the wait is over.
TEST(DeviceServer, AHostThatNeverAnswersDoesNotHoldTheEventLoop)
{
    TempPlant plant;
    test::SilentHost silent;
    ASSERT_NE(silent.port, 0);
    plant.write("ComPorts.ini", QStringLiteral("[Ports]\nCOM1=tcp:127.0.0.1:%1\n").arg(silent.port).toLatin1());
    Station st(plant.path());
    QStringList clock;
    QObject::connect(&st.rt(), &StationRuntime::statusTextChanged, [&](int panel, const QString &text) {
        if (panel == 5)
            clock << text;
    });
    // A timer of the window: how late does it ever fire?
    QTimer probe;
    QElapsedTimer last;
    qint64 worst = 0;
    QObject::connect(&probe, &QTimer::timeout, [&] { worst = std::max(worst, last.restart()); });
    probe.start(50);
    last.start();

    QElapsedTimer held;
    held.start();
    st.rt().InstallPointModel(directPlant());
    EXPECT_LT(held.elapsed(), 500) << "opening the port never waits for the connection";
    ASSERT_TRUE(waitFor([&] { return st.outages() == 1; }, TcpBytePort::kConnectMs + 3000))
        << st.messages().toStdString();
    EXPECT_TRUE(st.messages().contains("COM1 (tcp:127.0.0.1:")) << st.messages().toStdString();
    EXPECT_TRUE(st.messages().contains("cannot be opened: Connection timed out")) << st.messages().toStdString();
    EXPECT_EQ(st.rt().status().panelText(0), "Cannot open COM1");
    EXPECT_GE(clock.size(), 4) << "the clock went on while the connection was waited for";
    EXPECT_LT(worst, 500) << "the event loop was held for " << worst << " ms";
    EXPECT_EQ(st.replies, 0);
    st.rt().link().ShutdownLink();
}

// The modem dialogue through a device server: "qelsim --modem --tcp-listen".
TEST(DeviceServer, ModemDialogueOverTcp)
{
    TempPlant plant;
    plant.write("plant.json", kPlant);
    test::ChildProcess sim;
    ASSERT_NO_FATAL_FAILURE(
        test::StartQelsim(sim.p, {"--modem", "--tcp-listen", "127.0.0.1:0", "--plant", plant.file("plant.json"),
                                  "--comports", plant.path(), "--com", "3", "--log", plant.file("modem.log")}));
    Station st(plant.path());
    st.live.timers.setInterval("Timer1", 250);
    PointModel m = test::TwoUnitPlant("Remote", "COM3", "Well", 21, 1, "81");
    m.stations[0].useModem = true;
    m.stations[0].delayOrCycle = 7;
    st.rt().InstallPointModel(m);
    const auto &units = st.rt().model().stations[0].units;
    ASSERT_TRUE(waitFor([&] { return units[1].yx[1].state == 1; }, 10000)) << "first call polled its unit";
    ASSERT_TRUE(waitFor([&] { return units[0].yx[0].state == 1; }, 20000)) << "second call polled its unit";
    st.rt().link().ShutdownLink();
    const QByteArray log = plant.read("modem.log");
    const qsizetype connect1 = log.indexOf("MODEM connect 811 unit 22");
    const qsizetype hangUp = log.indexOf("MODEM ATH0", connect1);
    ASSERT_GE(connect1, 0) << log.constData();
    ASSERT_GT(hangUp, connect1) << log.constData();
    EXPECT_GT(log.indexOf("MODEM connect 810 unit 21", hangUp), hangUp) << log.constData();
    EXPECT_EQ(log.count("TCP client"), 1) << "one connection for every call";
    EXPECT_EQ(st.rt().poll().badFramesCount(), 0u);
}

// The demo plant with COM1=tcp:127.0.0.1:PORT against "qelsim --tcp-listen":
// the whole station records as it does on a pty, and after the device
// server is restarted it polls again without recording anything twice.
TEST(DeviceServer, DemoPlantRunsOverTcpAsOnAPty)
{
    test::DemoStation demo;
    demo.overTcp = true;
    ASSERT_NO_FATAL_FAILURE(demo.start());
    const TempPlant &plant = demo.plant;
    const QString today = QDate::currentDate().toString("yyyyMMdd");
    test::OutsideConnection reader(plant.file("Table/DuvUrovuDe.sqlite"), "device-server-reader",
                                   test::OutsideConnection::ReadOnly);
    const auto count = [&](const QString &sql) { return reader.rows(sql).value(0).value(0).toInt(); };
    ASSERT_TRUE(waitFor(
        [&] {
            return count("SELECT count(DISTINCT FtuName) FROM YX" + today) >= 5 &&
                   count("SELECT count(DISTINCT FtuName) FROM YC" + today) >= 5;
        },
        30000))
        << plant.read("qelsim.log").right(2000).toStdString();
    const QString device = QString::fromLatin1(plant.read("ComPorts.ini")).section("COM1=", 1).section('\n', 0, 0);
    ASSERT_TRUE(device.startsWith("tcp:127.0.0.1:")) << device.toStdString();

    demo.sim.p.kill();
    ASSERT_TRUE(demo.sim.p.waitForFinished(5000));
    test::ChildProcess again;
    ASSERT_NO_FATAL_FAILURE(
        test::StartQelsim(again.p, {"--tcp-listen", device.mid(4), "--plant", plant.file("qelsim-plant.json"), "--log",
                                    plant.file("qelsim-again.log")}));
    ASSERT_TRUE(waitFor([&] { return plant.read("qelsim-again.log").count("TX AA") >= 10; }, 10000))
        << "polling resumed";
    // No event is recorded twice.
    const auto twice = reader.rows("SELECT FtuName, Point, StateChange, Riqi, Shijian, count(*) FROM YX" + today +
                                   " GROUP BY FtuName, Point, StateChange, Riqi, Shijian HAVING count(*) > 1");
    EXPECT_TRUE(twice.isEmpty()) << twice.value(0).join(' ').toStdString();
}
