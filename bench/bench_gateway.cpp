// What the gateway adds to the station's work per data reply, on the event
// loop's thread (the CPU column counts that thread only; the broker is
// served on the MQTT thread, which polling never waits for):
//
// BM_GatewayPerReply (manual time = CPU time of the event loop's thread in
// the gateway's handlers and the acknowledgements it takes in): a 20-channel unit whose 12 analog values and 8 inputs
// all change on every reply, with one recorded event per reply: the retained
// values and states published, the event read from its daily table and
// published, acknowledgements taken in, the cursor saved. Needs mosquitto
// (a broker of its own on a free loopback port); skipped without it.
// BM_ModbusPoll: one Modbus client's poll of everything the unit offers
// (40 input registers, 20 discrete inputs, the unit state).
//
// The target: at most 0.1 ms CPU per reply.

#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "gateway/Gateway.h"
#include "gateway/ModbusGateway.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "platform/QtTimerService.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QModbusPdu>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace scada;

namespace {

// A plant of one 20-channel unit: channels 0..11 analog, 12..19 digital.
struct BenchPlant {
    QTemporaryDir dir;
    Database db{dir.path()};
    ManualScheduler sched;
    FakeBytePort port;
    FakePrompt prompt;
    std::unique_ptr<StationRuntime> rt;

    BenchPlant()
    {
        QDir(dir.path()).mkpath("Table");
        db.open();
        CreateDatabaseTable(db);
        db.insert("MainTable", {{"Station", "Bench"}, {"QuDong", "COM1"}, {"SaveTime", 5}});
        db.insert("FtuTable",
                  {{"Station", "Bench"}, {"FtuName", "Q1"}, {"Mark", 1}, {"FtuAddress", 1}, {"FtuType", 1}});
        for (int ch = 0; ch < 20; ++ch) {
            const QString flag = ch < 12 ? "Yc" : "Yx";
            const QVariantMap row{{"Index", ch + 1},
                                  {"Station", "Bench"},
                                  {"FtuName", "Q1"},
                                  {"Point", QString("P%1").arg(ch + 1)},
                                  {"YxYcFlag", flag}};
            db.insert("YcTable", row);
            QVariantMap yx = row;
            yx.insert("ControlEnabled", true);
            db.insert("YxTable", yx);
        }
        rt = std::make_unique<StationRuntime>(dir.path(), &db, &port, &sched, &sched, &prompt);
        rt->LoadPointModel();
    }
    TFtuRec &unit() { return (*rt->model().units())[0]; }
};

// CPU time of this thread: the gateway's part of a reply, without the
// recording that the benchmark does to have events to publish.
double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

bool waitFor(const std::function<bool()> &cond, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void BM_GatewayPerReply(benchmark::State &state)
{
    if (!QFile::exists("/usr/sbin/mosquitto")) {
        state.SkipWithError("mosquitto is not installed");
        return;
    }
    BenchPlant plant;
    int port = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    QFile conf(plant.dir.filePath("mosquitto.conf"));
    conf.open(QIODevice::WriteOnly);
    const QString user = qEnvironmentVariable("USER");
    conf.write(QString("listener %1 127.0.0.1\nallow_anonymous true\nuser %2\n")
                   .arg(port)
                   .arg(user.isEmpty() ? "root" : user)
                   .toUtf8());
    conf.close();
    QProcess broker;
    broker.start("/usr/sbin/mosquitto", {"-c", conf.fileName()});
    waitFor(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(port));
            return s.waitForConnected(100);
        },
        10000);

    QFile ini(plant.dir.filePath("Gateway.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(QString("[Mqtt]\nEnabled=1\nPort=%1\n").arg(port).toUtf8());
    ini.close();
    QObject owner;
    QtTimerService timers(&owner);
    SystemClock clock;
    Recorder recorder(*plant.rt, plant.db, plant.prompt, timers, clock);
    Gateway gateway(plant.dir.path(), *plant.rt, &plant.db, &recorder, nullptr, timers, clock);
    gateway.Start();
    if (!waitFor([&] { return gateway.brokerConnected(); }, 10000)) {
        state.SkipWithError("the broker does not answer");
        return;
    }
    const QString table = DailyTableName(1, QDate::currentDate());
    if (!plant.db.hasTable(table))
        plant.db.createTableLike("YxDataTable", table);
    qint64 index = plant.db.maxIndex(table);
    TFtuRec &u = plant.unit();
    u.lastReply = QTime::currentTime();
    double value = 0;
    for (auto _ : state) {
        value += 1;
        for (int ch = 0; ch < 12; ++ch)
            u.yc[size_t(ch)].value = value + ch;
        for (int ch = 12; ch < 20; ++ch)
            u.yx[size_t(ch)].state = !u.yx[size_t(ch)].state;
        plant.db.insert(
            table,
            QVariantMap{{"Index", ++index}, {"FtuName", "Q1"}, {"Point", "P13"}, {"StateChange", "from Off to On"}});
        const double start = threadCpuSeconds();
        if (state.range(0) & 1)
            emit recorder.eventWritten(table, index, "Q1", "P13", "from Off to On", QDate::currentDate(),
                                       QTime::currentTime(), 0);
        if (state.range(0) & 2)
            emit plant.rt->unitRefreshed(0, 0);
        QCoreApplication::processEvents();
        state.SetIterationTime(threadCpuSeconds() - start);
    }
    waitFor([&] { return gateway.eventsWaiting() == 0; }, 10000);
    state.counters["events_waiting_at_end"] = double(gateway.eventsWaiting());
    gateway.Stop();
    broker.terminate();
    broker.waitForFinished(5000);
}
BENCHMARK(BM_GatewayPerReply)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond)->Iterations(2000)->UseManualTime();

void BM_ModbusPoll(benchmark::State &state)
{
    BenchPlant plant;
    ModbusGateway modbus(plant.rt->model());
    modbus.setMap(BuildGatewayMap(plant.db, plant.rt->model()));
    const QModbusRequest registers(QModbusPdu::ReadInputRegisters, quint16(0), quint16(40));
    const QModbusRequest inputs(QModbusPdu::ReadDiscreteInputs, quint16(0), quint16(20));
    const QModbusRequest unitState(QModbusPdu::ReadInputRegisters, quint16(30000), quint16(1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(modbus.answer(registers));
        benchmark::DoNotOptimize(modbus.answer(inputs));
        benchmark::DoNotOptimize(modbus.answer(unitState));
    }
}
BENCHMARK(BM_ModbusPoll)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
