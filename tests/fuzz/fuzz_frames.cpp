// Bytes from the serial line: the frame layer collects them into frames in
// any batching, with any noise. The first byte of the input sets the batch
// size; the rest is the line. Frames are handed on whole, and the receive
// buffer never keeps a complete candidate that was not judged.
#include "FuzzSupport.h"

#include "acquisition/StationRuntime.h"
#include "platform/BytePort.h"
#include "platform/ManualScheduler.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace scada;

namespace {

struct Station {
    QTemporaryDir dir;
    ManualScheduler sched;
    FakeBytePort port;
    std::unique_ptr<StationRuntime> rt;

    Station()
    {
        QFile ini(QDir(dir.path()).filePath(QStringLiteral("ComPorts.ini")));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Ports]\nCOM1=/dev/fake1\n");
        ini.close();
        rt = std::make_unique<StationRuntime>(dir.path(), nullptr, &port, &sched, &sched, nullptr);
        PointModel m;
        TStationRec st;
        st.name = QStringLiteral("Plant");
        st.portName = QStringLiteral("COM1");
        for (int i = 0; i < 3; ++i) {
            TFtuRec u;
            u.name = QStringLiteral("U%1").arg(i);
            u.address = uint8_t(i + 1);
            u.mark = 1;
            u.size = uint8_t(i % 2);
            st.units.push_back(u);
        }
        st.unitCount = uint8_t(st.units.size());
        m.stations.push_back(st);
        m.ycFlags[0].fill(true); // unit 1 has every analog channel
        rt->InstallPointModel(std::move(m));
        QObject::connect(rt.get(), &StationRuntime::monitorFrame, [](const QString &, int length, quint8) {
            fuzz::Expect(length == kFrameSize, "a frame of another length was handed on");
        });
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Station s;
    if (size < 1)
        return 0;
    const int batch = 1 + data[0] % 64;
    const QByteArray line = fuzz::Bytes(data + 1, size - 1);
    s.rt->setMode(StationRuntime::ModePolling);
    for (qsizetype at = 0; at < line.size(); at += batch) {
        s.rt->link().OnReceiveBytes(line.mid(at, batch));
        fuzz::Expect(s.rt->link().receiveCount() < kFrameSize, "a complete candidate was left unjudged");
        s.sched.advance(50);
    }
    s.rt->link().clearReceived();
    s.port.writes.clear();
    return 0;
}
