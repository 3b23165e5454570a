// The frame assembler and reply decoder: a station runtime on a fake port
// and the manual scheduler, driven by a script of operations taken from the
// input (byte batches, well-formed replies to the last poll with fuzzed
// contents, time steps, modes, line events, queued switch frames, port
// closing and reopening, a fresh model).
#include "FuzzSupport.h"

#include "../support/Plants.h"

#include "acquisition/StationRuntime.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace scada;

namespace {

// Created once in LLVMFuzzerInitialize and never deleted, so every run reads the same
// ComPorts.ini, which maps COM1 to /dev/fake1.
QTemporaryDir *plant;

// Each low bit of variant sets one part of the model: bit 0 sets the modem flag, bit 1 the link
// option, bit 2 picks 600 over 0 for delayOrCycle, and bit 3 passes 0 instead of 1 as the last
// PlantUnit argument of the third unit. For example, 0x0D sets the modem flag, 600 and the third
// unit's 0.
PointModel makeModel(uint8_t variant)
{
    PointModel m = test::OneStationPlant(QStringLiteral("Plant"), QStringLiteral("COM1"));
    TStationRec &st = m.stations[0];
    st.useModem = variant & 1;
    st.linkOption = variant & 2;
    st.delayOrCycle = (variant & 4) ? 600 : 0;
    const uint8_t addresses[] = {10, 11, 200};
    for (int pos = 0; pos < 3; ++pos) {
        TFtuRec u = test::PlantUnit(QStringLiteral("U%1").arg(pos), addresses[pos], pos == 1 ? 1 : 0,
                                    pos == 2 && (variant & 8) ? 0 : 1);
        u.phone = QStringLiteral("5551234");
        test::AnalogChannels(m, u, pos, 8);
        st.units.push_back(u);
    }
    return m;
}

// Past the end of the input, next() returns 0 instead of reading further. An operation whose
// operand bytes run out still completes, with zeros.
struct Script {
    const uint8_t *p;
    size_t n;
    size_t at = 0;
    bool more() const { return at < n; }
    uint8_t next() { return at < n ? p[at++] : 0; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    plant = new QTemporaryDir;
    QFile f(QDir(plant->path()).filePath(QStringLiteral("ComPorts.ini")));
    if (f.open(QIODevice::WriteOnly))
        f.write("[Ports]\nCOM1=/dev/fake1\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An empty input has no byte to choose the model variant. The 4096 cap keeps each run short.
    if (size < 1 || size > 4096)
        return 0;
    Script s{data, size};
    ManualScheduler sched;
    FakeBytePort port;
    FakePrompt prompt;
    // The one ManualScheduler fills both scheduler parameters, so sched.advance is what moves the
    // runtime's timers forward.
    StationRuntime rt(plant->path(), nullptr, &port, &sched, &sched, &prompt);
    // The count is never checked. The hooks are installed so that the runtime's calls into them
    // are exercised.
    int hookCalls = 0;
    rt.hooks.recordDigitalChanges.add([&](int, int, const QString &) { ++hookCalls; });
    rt.hooks.recordAnalogHistory.add([&](int) { ++hookCalls; });
    rt.hooks.programReply.add([&](const Frame &) { ++hookCalls; });
    rt.hooks.paramReply.add([&](const Frame &) { ++hookCalls; });
    rt.hooks.blockReply.add([&](const Frame &) { ++hookCalls; });
    rt.hooks.blockRecordWhilePolling.add([&](const Frame &) { ++hookCalls; });
    rt.hooks.programReadError.add([&] { ++hookCalls; });
    // The first input byte picks the model. Every later byte is an operation or its operand.
    rt.InstallPointModel(makeModel(s.next()));

    QByteArray last; // the last frame written to the port
    while (s.more()) {
        const uint8_t op = s.next();
        // Each case draws its operands from the bytes that follow the operation byte. Values 9,
        // 19, ... fall to the default short time step of 0 to 49.
        switch (op % 10) {
        case 0: { // a raw batch
            const int n = s.next() % 64;
            QByteArray batch;
            for (int i = 0; i < n && s.more(); ++i)
                batch.append(char(s.next()));
            port.feed(batch);
            break;
        }
        case 1:
            // A step of up to 255 * 20 = 5100 time units, far longer than the default step.
            sched.advance(qint64(s.next()) * 20);
            break;
        case 2:
            rt.setMode(StationRuntime::Mode(s.next() % 6));
            break;
        case 3:
            port.raise(BytePort::LineEvent(s.next() % 10));
            break;
        case 4: { // a switch frame queued behind the running request
            // Bytes 1 to 23 come from the script and SealFrame completes the frame before
            // QueueControl sees it.
            Frame f{};
            f[0] = 0xAA;
            for (int i = 1; i < 24; ++i)
                f[i] = s.next();
            SealFrame(f);
            rt.poll().QueueControl(f);
            break;
        }
        case 5:
        case 6: { // a sealed reply to the last frame sent, possibly split
            // The fields of the last 26-byte frame written are copied first, so the reply answers
            // that poll. Before any poll, last is empty and those bytes stay zero.
            Frame f{};
            for (int i = 0; i < int(f.size()) && i < last.size(); ++i)
                f[i] = uint8_t(last[i]);
            f[0] = 0xAA;
            f[2] = s.next();
            // At most 21 bytes, which land in f[3] to f[23] and leave the sealed bytes 24 and 25
            // alone.
            const int fill = s.next() % 22;
            for (int i = 0; i < fill; ++i)
                f[3 + i] = s.next();
            SealFrame(f);
            if (op % 10 == 6)
                f[25] ^= s.next() | 1; // a bad checksum
            const QByteArray bytes = toBytes(f);
            // The cut lies anywhere from 0 to the full length, so one of the two feeds may be
            // empty.
            const int cut = s.next() % (bytes.size() + 1);
            port.feed(bytes.left(cut));
            port.feed(bytes.mid(cut));
            break;
        }
        case 7:
            switch (s.next() % 4) {
            case 0:
                rt.link().ClosePort();
                break;
            case 1:
                rt.link().ReopenPort();
                break;
            case 2:
                rt.link().OpenPort();
                break;
            default:
                rt.link().RestartLink();
                break;
            }
            break;
        case 8:
            rt.InstallPointModel(makeModel(s.next()));
            break;
        default:
            sched.advance(s.next() % 50);
            break;
        }
        // These bounds are checked after every operation, not only at the end.
        fuzz::Expect(rt.link().receiveCount() >= 0 && rt.link().receiveCount() <= SerialLink::kRxCapacity,
                     "the receive buffer runs past its capacity");
        fuzz::Expect(rt.status().messages().size() <= StationStatus::kMessageListLimit,
                     "the message list grows unbounded");
        // Only 26-byte writes count as polls. If a step wrote none, the previous poll stays the
        // one replies answer.
        for (const QByteArray &w : port.writes)
            if (w.size() == 26)
                last = w;
        // Clearing the writes lets the next step see only what that step wrote.
        port.writes.clear();
    }
    rt.link().ShutdownLink();
    return 0;
}
