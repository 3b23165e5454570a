#pragma once
// The demo plant with a station runtime on a fake port and the real timers,
// its recorder and remote control, and the gateway over them; plus the
// outside programs the gateway serves: a mosquitto broker of the test's own
// on a free loopback port, mosquitto_sub, mbpoll.

#include "DemoPlant.h"
#include "acquisition/Recorder.h"
#include "acquisition/RemoteControl.h"
#include "gateway/Gateway.h"
#include "store/Database.h"
#include "store/StoreSetup.h"
#include "support/LiveStation.h"
#include "support/PlantTables.h"
#include "support/Programs.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <memory>

namespace scada::test {

// A loopback port nobody listens on at the moment.
inline int FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline bool PortAccepts(int port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, quint16(port));
    return s.waitForConnected(200);
}

// A mosquitto broker on 127.0.0.1:port with a configuration written here;
// its sessions and retained messages survive a restart (persistence).
struct Broker {
    TempPlant dir;
    int port = FreePort();
    QString extra; // further configuration lines (TLS, passwords)

    // Started as root, mosquitto would change to its own user, which cannot
    // read the test's folders: it stays the user who runs the test.
    static QString runAs()
    {
        const QString user = qEnvironmentVariable("USER");
        return user.isEmpty() ? QStringLiteral("root") : user;
    }
    ChildProcess process;

    void start()
    {
        dir.write("mosquitto.conf", QStringLiteral("listener %1 127.0.0.1\n"
                                                   "allow_anonymous true\n"
                                                   "persistence true\n"
                                                   "persistence_location %2/\n"
                                                   "user %3\n"
                                                   "log_dest file %2/broker.log\n"
                                                   "%4\n")
                                        .arg(port)
                                        .arg(dir.path(), runAs(), extra)
                                        .toUtf8());
        process.p.setProcessChannelMode(QProcess::MergedChannels);
        process.p.start(QStringLiteral("/usr/sbin/mosquitto"), {"-c", dir.file("mosquitto.conf")});
        ASSERT_TRUE(process.p.waitForStarted(5000));
        ASSERT_TRUE(waitFor([this] { return PortAccepts(port); }, 10000)) << process.p.readAll().toStdString();
    }
    QByteArray log() const { return dir.read("broker.log"); }
    // Stops it as an operator would (it saves its persistent state).
    void stop()
    {
        process.p.terminate();
        ASSERT_TRUE(waitFor([this] { return process.p.state() == QProcess::NotRunning; }, 10000));
    }
};

// mosquitto_sub on topic filter, printing "topic payload" lines.
struct Subscriber {
    ChildProcess process;
    QByteArray out;

    void start(int port, const QStringList &more = {})
    {
        process.p.start(QStringLiteral("mosquitto_sub"),
                        QStringList{"-h", "127.0.0.1", "-p", QString::number(port), "-v", "-q", "1"} + more);
        ASSERT_TRUE(process.p.waitForStarted(5000));
    }
    QList<QByteArray> lines()
    {
        out += process.p.readAllStandardOutput();
        QList<QByteArray> all = out.split('\n');
        all.removeLast(); // an unfinished line
        return all;
    }
    // The payloads received on topic, in order.
    QList<QByteArray> payloads(const QByteArray &topic)
    {
        QList<QByteArray> found;
        for (const QByteArray &line : lines())
            if (line.startsWith(topic + ' '))
                found << line.mid(topic.size() + 1);
        return found;
    }
    bool waitForPayload(const QByteArray &topic, const QByteArray &payload, int ms = 10000)
    {
        return waitFor([&] { return payloads(topic).contains(payload); }, ms);
    }
};

struct GatewayPlant {
    TempPlant plant;
    std::unique_ptr<Database> db;
    std::unique_ptr<LiveStation<FakeBytePort>> station;
    std::unique_ptr<Recorder> recorder;
    std::unique_ptr<RemoteControl> control;
    std::unique_ptr<Gateway> gateway;

    // The demo plant's tables and model; the gateway is made by startGateway.
    void open()
    {
        ASSERT_TRUE(scadactl::WriteDemoPlant(plant.path()).ok);
        plant.write("ComPorts.ini", "[Ports]\nCOM1=/dev/fake1\nCOM2=/dev/fake2\n");
        db = std::make_unique<Database>(plant.path());
        ASSERT_TRUE(OpenPlantDatabase(*db, plant.path()));
        station = std::make_unique<LiveStation<FakeBytePort>>(plant.path(), db.get());
        recorder = std::make_unique<Recorder>(station->rt, *db, station->prompt, station->timers, station->clock);
        control = std::make_unique<RemoteControl>(station->rt, station->timers, station->clock, station->prompt);
        station->rt.LoadPointModel();
    }
    void writeIni(const QByteArray &text) const { plant.write("Gateway.ini", text); }
    void startGateway()
    {
        gateway = std::make_unique<Gateway>(plant.path(), station->rt, db.get(), recorder.get(), control.get(),
                                            station->timers, station->clock);
        gateway->Start();
    }
    TFtuRec &unit(int pos) { return (*station->rt.model().units())[size_t(pos)]; }
    const QStringList &messages() const { return station->rt.status().messages(); }
    bool hasMessage(const QString &part) const
    {
        for (const QString &m : messages())
            if (m.contains(part))
                return true;
        return false;
    }
    // A recorded event of the unit's point, as the recorder writes it.
    void raiseEvent(int unitPos, int point, bool on)
    {
        unit(unitPos).yx[size_t(point)].state = on;
        recorder->RecordEvent(0, unitPos, Recorder::ChangeText(on), QTime::currentTime(), point);
    }
};

} // namespace scada::test
