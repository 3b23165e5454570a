// One refresh pass over a 1000-object picture after a data reply: 400
// analog read-outs, 300 digital lamps, 100 pulse objects, 50 unit symbols,
// 50 instruments of the refreshed kinds and 100 other objects, bound over
// four units. Values change on every reply, so every object bound to the
// replying unit is updated and repainted; the figure to compare with is
// the time between replies (about 54 ms per poll step at 9600 baud).
// With paint:1 the pass includes painting what changed: the window is
// shown on the offscreen platform and its pending paint is flushed into
// the backing store (an image), as the event loop does after a reply.
//
// BM_MasterWholeWorkPerReply: everything the master does for one reply of
// a four-unit plant showing that picture: the bytes in, frame assembly,
// checksum and decoding, recording (20 events and 12 analog rows per reply
// in one transaction, WAL with synchronous=NORMAL on a real file), the
// refresh pass with its paint, and the next request out. The figure to
// read is the CPU time per reply.

#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "live/ui/LivePicture.h"
#include "live/ui/PictureRuntime.h"
#include "pictures/PictureFile.h"

#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QScrollArea>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace scada;

namespace {

// Counts the paints a widget receives, to show that the pass did paint.
struct PaintCounter : QObject {
    long paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

PointModel fourUnits()
{
    PointModel m;
    m.stationCount = 1;
    m.stations.resize(1);
    for (int u = 0; u < 4; ++u) {
        TFtuRec r;
        r.name = QString("U%1").arg(u);
        r.mark = 1;
        r.size = 1;
        m.stations[0].units.push_back(r);
    }
    m.blocks.resize(4);
    return m;
}

QByteArray thousandObjects()
{
    PictureDocument doc;
    doc.PageWidth = 8000;
    doc.PageHeight = 8000;
    auto place = [](TfrView *o, int i, int unit, int point) {
        o->Left = (i % 40) * 70;
        o->Top = (i / 40) * 40;
        o->Width = 60;
        o->Height = 30;
        o->BindStation = 1;
        o->BindUnit = uint16_t(unit + 1);
        o->BindPoint = uint16_t(point + 1);
    };
    int i = 0;
    for (int k = 0; k < 400; ++k, ++i) {
        auto *m = doc.AddAs<TfrMemoView>(gtMemo);
        m->LampMode = 1;
        m->Lines = QStringList{"0"};
        place(m, i, k % 4, k % 12);
    }
    for (int k = 0; k < 300; ++k, ++i)
        place(doc.Add(gtYx), i, k % 4, k % 20);
    for (int k = 0; k < 100; ++k, ++i)
        place(doc.Add(gtYm), i, k % 4, k % 5);
    for (int k = 0; k < 50; ++k, ++i)
        place(doc.Add(gtFtu), i, k % 4, 0);
    for (int k = 0; k < 50; ++k, ++i) {
        auto *o = doc.AddAs<TfrIoCompView>(gtIoComp);
        const int kinds[] = {0, 1, 2, 4, 5, 6, 7};
        o->InstrumentKind = uint16_t(kinds[k % 7]);
        o->HasInstrument = true;
        place(o, i, k % 4, k % 12);
    }
    for (int k = 0; k < 100; ++k, ++i) {
        auto *s = doc.AddAs<TfrNewShapeView>(gtNewShape);
        place(s, i, 0, 0);
    }
    return WritePicture(doc);
}

void BM_RefreshPass1000(benchmark::State &state)
{
    ManualScheduler sched;
    FakePrompt prompt;
    PointModel model = fourUnits();
    const bool paint = state.range(0) != 0;
    QScrollArea scroll;
    scroll.resize(2900, 1100); // the whole picture in view
    PictureRuntimeEnvironment le;
    le.points = &model;
    le.timers = &sched;
    le.clock = &sched;
    PictureRuntime live(le);
    PictureEnvironment env;
    env.prompt = &prompt;
    env.ScrollBox1 = &scroll;
    env.points = &model;
    env.setupInstrument = [&](TfrIoCompView &o, QWidget *s) -> QWidget * { return live.SetUpInstrument(o, s); };
    LivePicture picture(env);
    live.attach(picture);
    picture.LoadAllObject(thousandObjects());
    PaintCounter counter;
    picture.PaintBox1()->installEventFilter(&counter);
    if (paint) {
        scroll.show();
        QCoreApplication::processEvents(); // first full paint
    }
    int reply = 0;
    for (auto _ : state) {
        ++reply;
        auto &u = model.stations[0].units[size_t(reply % 4)];
        for (int p = 0; p < 20; ++p) {
            u.yc[size_t(p)].value = reply * 0.37 + p;
            u.yx[size_t(p)].state = ((reply + p) & 1) != 0;
        }
        for (auto &ym : u.ym)
            ym.value = reply * 1.5;
        live.RefreshPicture(reply % 4);
        if (paint)
            QCoreApplication::processEvents();
        benchmark::DoNotOptimize(live.LastRepaintCount());
    }
    state.counters["repainted"] = live.LastRepaintCount();
    state.counters["paints"] = benchmark::Counter(double(counter.paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RefreshPass1000)->Arg(0)->Arg(1)->ArgNames({"paint"})->Unit(benchmark::kMicrosecond);

// Four 20-channel units at addresses 1..4, every channel named, twelve
// analog inputs each, every digital input an alarm with sound.
PointModel fourRecordedUnits()
{
    PointModel m;
    m.stationCount = 1;
    m.stations.resize(1);
    m.stations[0].name = "Bench";
    m.stations[0].portName = "COM1";
    for (int n = 0; n < 4; ++n) {
        TFtuRec u;
        u.stationName = "Bench";
        u.name = QString("Q%1").arg(n + 1);
        u.address = uint8_t(n + 1);
        u.mark = 1;
        u.size = 1;
        for (int ch = 0; ch < kChannels; ++ch) {
            u.yx[ch].name = QString("Input%1").arg(ch);
            u.yx[ch].soundEnabled = true;
            u.yc[ch].name = QString("Analog%1").arg(ch);
            if (ch < 12) {
                u.yc[ch].kind = "Yc";
                u.yc[ch].coefficientA = 2.0;
                m.ycFlags[size_t(n)][size_t(ch)] = true;
            }
        }
        m.stations[0].units.push_back(u);
    }
    m.blocks.resize(4);
    return m;
}

// A data reply of unit address: every input on (or off), analog values
// that differ between the two.
QByteArray recordedReply(int address, bool on)
{
    Frame f{};
    f[0] = 0xAA;
    f[1] = uint8_t(address);
    f[2] = 0x09;
    f[3] = 0xFF;
    f[4] = 0x0F;
    f[5] = on ? 0xFF : 0;
    f[6] = on ? 0x0F : 0;
    f[19] = on ? 0xFF : 0;
    for (int i = 0; i < 12; ++i)
        f[size_t(18 - i)] = uint8_t(on ? 100 + i : 50 + i);
    SealFrame(f);
    return toBytes(f);
}

void BM_MasterWholeWorkPerReply(benchmark::State &state)
{
    QTemporaryDir dir(QDir::currentPath() + "/bench-live-XXXXXX");
    QDir(dir.path()).mkpath("Table");
    ManualScheduler sched;
    FakeBytePort port;
    FakePrompt prompt;
    Database db(dir.path());
    db.open();
    CreateDatabaseTable(db);
    db.exec("PRAGMA synchronous=NORMAL");
    StationRuntime rt(dir.path(), &db, &port, &sched, &sched, &prompt);
    Recorder rec(rt, db, prompt, sched, sched);
    rt.InstallPointModel(fourRecordedUnits());

    QScrollArea scroll;
    scroll.resize(2900, 1100);
    PictureRuntimeEnvironment le;
    le.points = &rt.model();
    le.timers = &sched;
    le.clock = &sched;
    PictureRuntime live(le);
    PictureEnvironment env;
    env.prompt = &prompt;
    env.ScrollBox1 = &scroll;
    env.points = &rt.model();
    env.setupInstrument = [&](TfrIoCompView &o, QWidget *s) -> QWidget * { return live.SetUpInstrument(o, s); };
    LivePicture picture(env);
    live.attach(picture);
    rec.notifyEventInstruments = [&](int s, int u, int p) { live.NotifyEventInstruments(s, u, p); };
    QObject::connect(&rt, &StationRuntime::unitRefreshed, &live, [&](int, int u) { live.RefreshPicture(u); });
    picture.LoadAllObject(thousandObjects());
    PaintCounter counter;
    picture.PaintBox1()->installEventFilter(&counter);
    scroll.show();
    QCoreApplication::processEvents();

    QByteArray replies[4][2];
    for (int a = 0; a < 4; ++a)
        for (int on = 0; on < 2; ++on)
            replies[a][on] = recordedReply(a + 1, on != 0);
    sched.advance(400); // first poll out
    const quint32 framesBefore = rt.poll().framesCount();
    long n = 0, repainted = 0;
    for (auto _ : state) {
        const int unit = int(n % 4);
        port.feed(replies[unit][(n / 4) & 1]);
        ++n;
        rec.CommitWaiting(); // a commit per reply, as before commits were grouped
        QCoreApplication::processEvents();
        repainted += live.LastRepaintCount();
        if (port.writes.size() > 4096)
            port.writes.clear();
    }
    if (rt.poll().framesCount() - framesBefore != quint32(n) || repainted == 0)
        state.SkipWithError("not every reply was handled");
    if (!prompt.texts().isEmpty())
        state.SkipWithError(prompt.texts().first().toStdString().c_str());
    state.counters["repainted"] = benchmark::Counter(double(repainted), benchmark::Counter::kAvgIterations);
    state.counters["paints"] = benchmark::Counter(double(counter.paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MasterWholeWorkPerReply)->Unit(benchmark::kMicrosecond);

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
