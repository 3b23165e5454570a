// The whole station per exchange, as an operator runs it: the real main
// window shown on the offscreen platform with the "Alarms" dock, the message
// list and the demo plant's main picture, the recorder writing to the
// plant's database, and replies handed to the poll cycle's data-reply
// handler as the frame layer hands them over. The replies come at the pace
// of the simulator over a pty (one every kPaceMs), and the station's event
// loop runs between them, so that the window's paints and the recorder's
// commits (both paced by time) come as often as on a real line and their
// cost is part of the exchange.
//
// The replies come from the simulator's description of the demo plant
// (qelsim-plant.json) for the unit "Intake":
// BM_StationStorm: every reply changes the 12 analog channels and toggles
// the alarm-enabled input "ScreenFault"; the argument is the count of alarms
// of the day before the measurement (fed first, not timed). The CPU time per
// exchange must stay flat from 1,000 to 10,000 alarms.
// BM_StationDigitalEvent: every reply toggles "ScreenRun" (no alarm) only.
// BM_StationAnalogOnly: every reply changes the 12 analog channels only.
// The CPU column is the process CPU time per exchange.

#include "acquisition/Alarms.h"
#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "app/MainWindow.h"
#include "platform/Prompt.h"

#include "DemoPictures.h"
#include "DemoPlant.h"
#include "QelSimulator.h"
#include "SimLine.h"
#include "acquisition/Frames.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

using namespace scada;

namespace {

constexpr int kScreenRunBit = 4;   // Intake's yx[4]: a state, no alarm
constexpr int kScreenFaultBit = 5; // Intake's yx[5]: an alarm

enum class Feed { Storm, Digital, Analog };

// One shown main window on a fresh demo plant, kept for one benchmark.
struct Station {
    QTemporaryDir dir{QDir::currentPath() + "/bench-station-XXXXXX"};
    FakePrompt prompt;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<qelsim::QelSimulator> sim;
    uint8_t address = 0;

    explicit Station(Feed feed)
    {
        const scadactl::DemoPlantResult plant = scadactl::WriteDemoPlant(dir.path(), 0, true);
        QString error;
        if (!plant.ok || !scadactl::WriteDemoPictures(dir.path(), &error))
            qFatal("demo plant: %s", qPrintable(plant.error + error));
        QFile json(plant.simulatorPlant);
        json.open(QIODevice::ReadOnly);
        qelsim::SimPlant simPlant;
        if (!qelsim::SimPlant::fromJson(json.readAll(), &simPlant, &error))
            qFatal("simulator plant: %s", qPrintable(error));
        qelsim::SimUnit &intake = simPlant.units.first();
        address = intake.address;
        intake.toggles.clear();
        for (auto &g : intake.analog) // steady values unless the feed changes them
            g = qelsim::Generator{qelsim::Generator::Constant, 100, 0, 0};
        if (feed != Feed::Digital)
            simPlant.changeEveryReply(QStringLiteral("5:%1").arg(kScreenFaultBit), &error);
        if (feed != Feed::Storm)
            intake.toggles.clear();
        if (feed == Feed::Digital)
            intake.toggles.append(qelsim::Toggle{5, kScreenRunBit, 1});
        sim = std::make_unique<qelsim::QelSimulator>(simPlant);
        // COM1 names no device: the station's own poll timer sends nothing,
        // the benchmark hands over every reply.
        if (!qelsim::SimLine::writeComPorts(dir.path(), 1, dir.filePath("no-such-port"), &error))
            qFatal("ComPorts.ini: %s", qPrintable(error));

        form = std::make_unique<TMainForm>(dir.path(), prompt);
        form->resize(1366, 768);
        form->show();
        QCoreApplication::processEvents();
    }
    ~Station()
    {
        form->close();
        form.reset();
        QCoreApplication::processEvents();
    }

    void exchange()
    {
        const QList<qelsim::Chunk> reply = sim->respond(toBytes(BuildReadDataFrame(address)));
        const QByteArray bytes = reply.value(0).bytes;
        form->runtime().poll().HandleDataReply(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size()));
        QCoreApplication::processEvents();
    }
};

// One exchange every 16 ms: about 60 a second, as the simulator answers.
constexpr int kPaceMs = 16;
// 15 seconds of exchanges for each figure.
constexpr int kExchanges = 900;

void run(benchmark::State &state, Feed feed, int alarmsBefore)
{
    Station station(feed);
    // Each toggle to on is an alarm: two exchanges per alarm of the day.
    // (Faster than any line: the records are committed every 50 exchanges,
    // so that none is left to write when the measurement starts.)
    for (int i = 0; i < alarmsBefore * 2; ++i) {
        station.exchange();
        if (i % 50 == 49)
            station.form->recorder().CommitWaiting();
    }
    station.form->recorder().CommitWaiting();
    if (station.form->recorder().keptRecords() > 0)
        state.SkipWithError("records left from the alarms before");
    QElapsedTimer clock;
    clock.start();
    qint64 next = 0;
    for (auto _ : state) {
        station.exchange();
        next += kPaceMs;
        if (const qint64 wait = next - clock.elapsed(); wait > 0) {
            QEventLoop loop;
            QTimer::singleShot(int(wait), &loop, &QEventLoop::quit);
            loop.exec();
        }
    }
    state.counters["alarm_rows"] = double(station.form->alarms()->rowCount());
}

void BM_StationStorm(benchmark::State &state)
{
    run(state, Feed::Storm, int(state.range(0)));
}
BENCHMARK(BM_StationStorm)
    ->Arg(1000)
    ->Arg(10000)
    ->MeasureProcessCPUTime()
    ->Iterations(kExchanges)
    ->Unit(benchmark::kMillisecond);

void BM_StationDigitalEvent(benchmark::State &state)
{
    run(state, Feed::Digital, 0);
}
BENCHMARK(BM_StationDigitalEvent)->MeasureProcessCPUTime()->Iterations(kExchanges)->Unit(benchmark::kMillisecond);

void BM_StationAnalogOnly(benchmark::State &state)
{
    run(state, Feed::Analog, 0);
}
BENCHMARK(BM_StationAnalogOnly)->MeasureProcessCPUTime()->Iterations(kExchanges)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
