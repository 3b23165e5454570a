// One request and its reply through a serial device server on loopback:
// the station's TcpBytePort writes a 26-byte read-data request, the
// simulated units (qelsim's TCP server) answer with a 26-byte reply, and
// the time per iteration is from the request to the whole reply in hand.
// On the wire at 9600 baud the pair takes about 54 ms; the network part
// must stay far below that (a Nagle delay would add 40 ms to it).

#include "acquisition/Frames.h"
#include "platform/TcpBytePort.h"

#include "QelSimulator.h"
#include "SimLine.h"
#include "SimPlant.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <benchmark/benchmark.h>

using namespace scada;

namespace {

bool pumpUntil(const std::function<bool()> &cond, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

void BM_RequestReplyOverTcp(benchmark::State &state)
{
    qelsim::SimPlant plant;
    plant.replyDelayMs = 0; // the network alone
    qelsim::SimUnit unit;
    unit.address = 1;
    unit.analogMask = 0x0FFF;
    plant.units.append(unit);
    qelsim::QelSimulator sim(plant);
    qelsim::SimLine line;
    if (!line.listenTcp(QStringLiteral("127.0.0.1"), 0)) {
        state.SkipWithError("cannot listen on loopback");
        return;
    }
    QObject::connect(&line, &qelsim::SimLine::received, &sim, &qelsim::QelSimulator::receive);
    QObject::connect(&sim, &qelsim::QelSimulator::transmit, &line, [&line](const QByteArray &b) { line.write(b); });

    TcpBytePort port;
    qsizetype got = 0;
    QObject::connect(&port, &BytePort::received, [&got](const QByteArray &b) { got += b.size(); });
    bool up = false;
    QObject::connect(&port, &BytePort::opened, [&up] { up = true; });
    if (!port.open(QStringLiteral("tcp:127.0.0.1:%1").arg(line.tcpPort())) || !pumpUntil([&] { return up; }, 5000)) {
        state.SkipWithError("no connection");
        return;
    }
    const QByteArray request = toBytes(BuildReadDataFrame(1));
    for (auto _ : state) {
        got = 0;
        port.write(request);
        if (!pumpUntil([&] { return got >= kFrameSize; }, 1000)) {
            state.SkipWithError("no reply");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestReplyOverTcp)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
