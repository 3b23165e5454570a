// Over 700 lines: the cases share one live station fixture and its picture.
// The live picture at run time: data replies move objects and instruments,
// instruments are prepared from their blocks, hints, menus and the
// selection, and the instrument controls themselves.
#include "live/ui/PictureRuntime.h"
#include "acquisition/BlockProgram.h"
#include "acquisition/RemoteControl.h"
#include "acquisition/StationRuntime.h"
#include "live/instruments/Instruments.h"
#include "live/ui/LiveControls.h"
#include "live/ui/LivePicture.h"
#include "pictures/PictureBuilders.h"
#include "pictures/PictureFile.h"
#include "platform/BytePort.h"
#include "platform/ManualScheduler.h"
#include "platform/Prompt.h"
#include "support/Plants.h"
#include "support/TempDir.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTest>
#include <QtCharts/QLineSeries>
#include <functional>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// Units: 0 "Intake" (address 1, 20 channels, polled), 1 "Feeder" (address
// 2, 10 channels, mark 0). Blocks of unit 0: 0 timer in minutes set to
// 1000, 1 comparator 57, 2 up counter 1234, 3 timer in minutes 1500.
PointModel plantModel()
{
    // The Intake record is filled in the loop below and passed to OneStationPlant ahead of a bare
    // Feeder record, so Intake is unit 0 and Feeder unit 1 of station 0, the indices the tests use
    // through stations[0].units[...].
    TFtuRec a = PlantUnit("Intake", 1, 1);
    for (int i = 0; i < 20; ++i) {
        a.yc[i].name = QString("Level%1").arg(i);
        // Only analog channels 0 to 11 get the kind "Yc"; channels 12 to 19 get an empty kind.
        a.yc[i].kind = i < 12 ? "Yc" : "";
        a.yc[i].coefficientA = 10; // engineering value = raw byte
        a.yx[i].name = QString("Pump%1").arg(i);
    }
    a.ym[0].name = "Energy";
    PointModel m = OneStationPlant("Riverside", "COM1", {a, PlantUnit("Feeder", 2, 0, 0)});
    // Both units get a block list, but only unit 0's is filled; the Feeder's stays empty.
    m.blocks.resize(2);
    // The tests read these blocks this way: the comparator 57 shows as 5.7 and the timer 1500 as
    // 15.00 minutes. A timer of 1000, which is 10 minutes, becomes a 600 second running-time bar.
    // An instrument on 1-based point p takes block p-1, so point 2 gets the comparator and point 9
    // finds no block.
    m.blocks[0] = {{7, 0, 2, 1000}, {17, 1, 0, 57}, {14, 2, 0, 1234}, {8, 3, 2, 1500}};
    return m;
}

// A data reply of unit address 1: digital bytes 5, 6 and analog bytes.
QByteArray reply(uint8_t b5, uint8_t b6, uint8_t analog0 = 0)
{
    // The frame starts all zero, so every digital and analog byte not set below reads as off or 0.
    Frame f{};
    f[0] = 0xAA;
    f[1] = 1;
    f[2] = 0x09;
    // Byte 5 carries digital points 0 to 7 and byte 6 the points from 8 on, one bit each from bit
    // 0. So 0x04 in byte 5 turns on point 2, 0x10 turns on point 4, and 0x08 in byte 6 turns on
    // point 11.
    f[5] = b5;
    f[6] = b6;
    f[18] = analog0; // analog point 0
    SealFrame(f);
    return toBytes(f);
}

// Adds a 60 by 60 instrument object at the given place, bound to a 1-based unit and point.
// HasInstrument is set, so the live picture gives it a control of the given kind with the settings
// map as its stored state. Object indices in the tests follow the order of the Add calls.
TfrIoCompView *instrument(PictureDocument &doc, int kind, int left, int top, int unit, int point,
                          QVariantMap settings = {})
{
    auto *o = Add<TfrIoCompView>(doc, gtIoComp, left, top, 60, 60, unit, point);
    o->InstrumentKind = uint16_t(kind);
    o->HasInstrument = true;
    o->Instrument = settings;
    return o;
}

// One live station per test: a station runtime on a fake port, and a manual scheduler that serves
// as both timer source and clock. A picture runtime and a live picture are wired to it. A fed
// reply makes the runtime emit unitRefreshed, which reaches RefreshPicture; login and menus are
// stubbed by loggedIn and opened.
struct Live {
    TempPlant plant;
    FakePrompt prompt;
    ManualScheduler sched;
    FakeBytePort port;
    QWidget window;
    QScrollArea scroll{&window};
    QLineEdit edit;
    // Read by the loggedIn callback each time it is asked, so a test can log in part way through
    // by setting it.
    bool loggedIn = false;
    // Each menu the runtime opens, by object name, with the selection as it stood at that moment.
    QList<QPair<QString, PictureSelection>> opened;
    std::unique_ptr<StationRuntime> rt;
    std::unique_ptr<PictureRuntime> live;
    std::unique_ptr<LivePicture> picture;

    Live()
    {
        // Timer4 is defined on the scheduler, with a 400 interval and an empty action, before the
        // station runtime is created on it.
        sched.define("Timer4", 400, [] {});
        rt = std::make_unique<StationRuntime>(plant.path(), nullptr, &port, &sched, &sched, &prompt);
        // The objects refresh from the replies the tests hand over; the line
        // stays closed, so that no poll goes unanswered meanwhile.
        port.failOpen = true;
        // Installed before the environments are built, so rt->model(), which both of them refer
        // to, already holds the plant.
        rt->InstallPointModel(plantModel());
        PictureRuntimeEnvironment le;
        le.window = &window;
        le.points = &rt->model();
        le.timers = &sched;
        le.clock = &sched;
        le.loggedIn = [this] { return loggedIn; };
        // Instead of showing the menu, the stub records its object name and live->Selection().
        // live is assigned on the next line, before any menu can open.
        le.openMenu = [this](QMenu *m, const QPoint &) { opened << qMakePair(m->objectName(), live->Selection()); };
        live = std::make_unique<PictureRuntime>(le);
        PictureEnvironment env = LiveEnvironment(plant.path(), prompt, scroll, edit, sched, rt->model());
        // Instrument objects of a loaded picture get their controls through SetUpInstrument, which
        // fills them from the unit's blocks and binds their Tag.
        env.setupInstrument = [this](TfrIoCompView &o, QWidget *s) -> QWidget * { return live->SetUpInstrument(o, s); };
        picture = std::make_unique<LivePicture>(env);
        // The runtime is attached only after both it and the picture are built.
        live->attach(*picture);
        // Each refreshed unit leads to RefreshPicture of that unit index; the station index is
        // dropped, as the plant has one station.
        QObject::connect(rt.get(), &StationRuntime::unitRefreshed, live.get(),
                         [this](int, int u) { live->RefreshPicture(u); });
    }
    // Each test picture goes through WritePicture, so it passes through the picture file format
    // before the live picture reads it.
    void load(const PictureDocument &doc) { picture->LoadAllObject(WritePicture(doc)); }
    // Indices follow the order in which the objects were added to the document.
    TfrView &obj(int i) { return *picture->Objects()[size_t(i)]; }
    TiInstrument &ctl(int i)
    {
        TiInstrument *w = live->Control(i);
        EXPECT_NE(w, nullptr) << "no control for object " << i;
        return *w;
    }
    void feed(const QByteArray &bytes)
    {
        // The reply goes straight to the poller's data-reply handler as 26 bytes, with no port
        // traffic; the refresh then follows through unitRefreshed.
        rt->poll().HandleDataReply(reinterpret_cast<const uint8_t *>(bytes.constData()), 26);
    }
    // A right-button press at surface coordinates, the way a right click reaches the runtime.
    void rightClick(QPoint p) { live->PaintBox1MouseDown(p, Qt::RightButton); }
};

} // namespace

// One reply refreshes each object by its kind and binding. An instrument fed by OPC items keeps
// its stored position, and the pass goes on past it.
TEST(LiveRefresh, RepliesMoveObjectsByTheirBinding)
{
    Live t;
    PictureDocument doc;
    // 0: an instrument with OPC items first: it is passed over, the rest refresh
    instrument(doc, 2, 0, 0, 1, 1, {{"OPCItemCount", 1}});
    auto *lamp = Add<TfrMemoView>(doc, gtMemo, 100, 0, 60, 20); // 1
    lamp->LampMode = 1;
    lamp->Lines = QStringList{"title"};
    auto *text = Add<TfrMemoView>(doc, gtMemo, 100, 30, 60, 20); // 2 text mode
    text->Lines = QStringList{"Intake pumps"};
    Add<TfrYxView>(doc, gtYx, 200, 0, 20, 20, 1, 3); // 3
    Add<TfrYmView>(doc, gtYm, 200, 30, 120, 20);     // 4
    Add<TfrFtuView>(doc, gtFtu, 300, 0, 40, 40, 1);  // 5 polled
    Add<TfrFtuView>(doc, gtFtu, 350, 0, 40, 40, 2);  // 6 mark 0
    Add<TfrYxView>(doc, gtYx, 400, 0, 20, 20, 7, 1); // 7 no such unit
    instrument(doc, 2, 0, 100, 1, 1);                // 8 gauge
    instrument(doc, 5, 0, 200, 1, 1);                // 9 seven segments
    t.load(doc);
    // Set in the model directly; pulse object 4 has no explicit binding and shows ym[0] of unit 0
    // once refreshed.
    t.rt->model().stations[0].units[0].ym[0].value = 1234.5;

    t.feed(reply(0x04, 0x00, 42));     // digital point 2 on, analog 0 = 42
    EXPECT_EQ(t.ctl(0).Position(), 1); // OPC-fed: untouched (stored default)
    auto &memo = static_cast<TfrMemoView &>(t.obj(1));
    // Analog byte 42 shows as 42.00, right-aligned in seven characters.
    EXPECT_EQ(memo.Lines.first(), "  42.00");
    EXPECT_FALSE(memo.LampOn);
    EXPECT_EQ(t.obj(2).Lines, QStringList{"Intake pumps"});
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(3)).State, 1);
    // 1234.5 with two decimals, right-aligned in fifteen characters.
    EXPECT_EQ(t.obj(4).Lines.first(), "        1234.50");
    EXPECT_EQ(static_cast<TfrFtuView &>(t.obj(5)).UnitState, 1);
    // The mark 0 Feeder symbol stays at state 0, since the reply came from address 1.
    EXPECT_EQ(static_cast<TfrFtuView &>(t.obj(6)).UnitState, 0);
    // Unit 7 does not exist: the symbol keeps state 0, and the pass still reaches objects 8 and 9.
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(7)).State, 0);
    EXPECT_EQ(t.ctl(8).Position(), 42);
    EXPECT_EQ(t.ctl(9).Value(), 42);
    // Four objects changed what they show: the lamp, digital symbol 3, the pulse text and the
    // polled unit symbol.
    EXPECT_EQ(t.live->LastRepaintCount(), 4);

    // digital point 11 (bit 3 of byte 6) on: the unit symbol shows its error
    t.feed(reply(0x00, 0x08, 42));
    // Byte 5 is now 0, so digital point 2 is off again; the unit symbol and that digital symbol
    // are the two changes.
    EXPECT_EQ(static_cast<TfrFtuView &>(t.obj(5)).UnitState, 2);
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(3)).State, 0);
    EXPECT_EQ(t.live->LastRepaintCount(), 2); // only what changed
}

// Unlike painting, a refresh that fails on one object stops there. Object 2, after the bad
// binding, stays 0 though its point is on, and the operator gets no prompt.
TEST(LiveRefresh, AnObjectThatFailsEndsThePassSilently)
{
    Live t;
    PictureDocument doc;
    Add<TfrYxView>(doc, gtYx, 0, 0, 20, 20, 1, 1);
    Add<TfrYxView>(doc, gtYx, 30, 0, 20, 20, 1, 40); // no digital point 40
    Add<TfrYxView>(doc, gtYx, 60, 0, 20, 20, 1, 1);
    t.load(doc);
    t.feed(reply(0x01, 0));
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(0)).State, 1);
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(2)).State, 0);
    EXPECT_TRUE(t.prompt.texts().isEmpty());
}

// Each refresh goes over the objects of every unit, not only those of the unit that replied, but
// repaints only the objects whose shown values changed.
TEST(LiveRefresh, ObjectsOfEveryUnitFollowTheirValuesWhicheverUnitReplied)
{
    Live t;
    PictureDocument doc;
    Add<TfrYxView>(doc, gtYx, 0, 0, 20, 20, 2, 1);                // 0: Feeder, never polled
    Add<TfrYxView>(doc, gtYx, 30, 0, 20, 20, 1, 1);               // 1: Intake
    auto *pulse = Add<TfrYmView>(doc, gtYm, 60, 0, 40, 20, 2, 1); // 2: Feeder
    pulse->Lines = QStringList{"0"};
    t.load(doc);
    t.feed(reply(0x01, 0));
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(0)).State, 0);
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(1)).State, 1);

    // the Feeder's values change without a reply of its own: the next
    // reply of the Intake brings its objects up to date, once
    TFtuRec &feeder = t.rt->model().stations[0].units[1];
    // Set in the model directly, with no reply from address 2.
    feeder.yx[0].state = true;
    feeder.ym[0].value = 12.5;
    t.feed(reply(0x01, 0));
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(0)).State, 1);
    EXPECT_EQ(t.obj(2).Lines.first(), "          12.50");
    // The Feeder symbol and its pulse text are the two changes; the third reply finds nothing new.
    EXPECT_EQ(t.live->LastRepaintCount(), 2);
    t.feed(reply(0x01, 0));
    EXPECT_EQ(t.live->LastRepaintCount(), 0);

    // a reloaded model (a unit more) refreshes every object again
    PointModel m = t.rt->model();
    // The copy gains a third unit cloned from the Feeder, and the Feeder's digital point 0 is
    // turned off before the copy is installed.
    m.stations[0].units.push_back(m.stations[0].units[1]);
    m.stations[0].units[1].yx[0].state = false;
    t.rt->InstallPointModel(m);
    // After the new model is installed, the next Intake reply brings object 0 back to 0.
    t.feed(reply(0x01, 0));
    EXPECT_EQ(static_cast<TfrYxView &>(t.obj(0)).State, 0);
}

// The last repaint region holds the frames of the changed objects, or the wider change rectangle
// where text runs past its frame, and leaves out the unchanged ones.
TEST(LiveRefresh, OnlyTheChangedObjectsAreRepainted)
{
    Live t;
    PictureDocument doc;
    auto *lamp = Add<TfrMemoView>(doc, gtMemo, 100, 0, 60, 20); // 0: analog 0
    lamp->LampMode = 1;
    Add<TfrYxView>(doc, gtYx, 200, 0, 20, 20, 1, 3);         // 1: digital 2
    auto *pulse = Add<TfrYmView>(doc, gtYm, 0, 100, 20, 20); // 2: text wider than its frame
    pulse->Lines = QStringList{"0"};
    Add<TfrYxView>(doc, gtYx, 300, 0, 20, 20, 1, 4); // 3: digital 3, stays off
    t.load(doc);
    // Energy 1234.5 gives the 20 wide pulse object a fifteen character text that runs past its
    // frame.
    t.rt->model().stations[0].units[0].ym[0].value = 1234.5;
    t.feed(reply(0x04, 0x00, 42));
    ASSERT_EQ(t.live->LastRepaintCount(), 3);
    const QRegion area = t.live->LastRepaintRegion();
    EXPECT_TRUE(area.contains(QRect(100, 0, 60, 20)));
    EXPECT_TRUE(area.contains(QRect(200, 0, 20, 20)));
    EXPECT_TRUE(area.contains(ChangeRect(t.obj(2))));
    EXPECT_GT(ChangeRect(t.obj(2)).width(), 40); // the text runs on
    EXPECT_FALSE(area.intersects(QRect(300, 0, 20, 20)));

    // the repaint paints the changed objects and leaves the others' pixels
    QImage before(400, 200, QImage::Format_RGB32);
    // A magenta fill shows which pixels PaintObjects touched: those outside the area stay magenta.
    before.fill(Qt::magenta);
    QImage after = before;
    {
        QPainter p(&after);
        // Only the objects in the last repaint region are painted, onto a copy of the magenta
        // image.
        PaintObjects(p, t.picture->Objects(), area, {}, true);
    }
    EXPECT_EQ(QColor(after.pixel(210, 10)), QColor(Qt::red)); // the changed lamp, on
    EXPECT_EQ(after.pixel(310, 10), before.pixel(310, 10));   // the unchanged lamp
}

// Switch instruments on point 2 read digital point 1 (bit 0x02) and carry tag EncodeReference(0,
// 0, 1). While the unit's switchHeld is set, replies leave them as they are.
TEST(LiveRefresh, SwitchesFollowTheirPointUnlessHeld)
{
    Live t;
    PictureDocument doc;
    instrument(doc, 0, 0, 0, 1, 2);
    instrument(doc, 1, 100, 0, 1, 2);
    t.load(doc);
    EXPECT_EQ(t.ctl(0).Tag(), EncodeReference(0, 0, 1));
    t.feed(reply(0x02, 0));
    EXPECT_TRUE(t.ctl(0).Active());
    EXPECT_EQ(t.ctl(1).Position(), 1);
    // Held: a reply with the point off leaves both controls on.
    t.rt->model().stations[0].units[0].switchHeld = true;
    t.feed(reply(0x00, 0));
    EXPECT_TRUE(t.ctl(0).Active());
    EXPECT_EQ(t.ctl(1).Position(), 1);
    t.rt->model().stations[0].units[0].switchHeld = false;
    t.feed(reply(0x00, 0));
    EXPECT_FALSE(t.ctl(0).Active());
    EXPECT_EQ(t.ctl(1).Position(), 0);
}

// Knobs and value displays take their values from block p-1 of their unit. Where a block exists,
// its kind sets the range and precision over the stored settings.
TEST(LiveSetUp, KnobsAndDisplaysTakeTheirBlock)
{
    Live t;
    PictureDocument doc;
    instrument(doc, 3, 0, 0, 1, 2, {{"PositionMax", 100}, {"PositionMin", -5}}); // comparator 57
    instrument(doc, 3, 100, 0, 1, 3, {{"PositionMax", 2e6}});                    // up counter 1234
    instrument(doc, 3, 200, 0, 1, 4, {{"PositionMax", 50}});                     // timer 1500
    instrument(doc, 11, 0, 100, 1, 4);                                           // timer, minutes
    instrument(doc, 11, 100, 100, 1, 2);                                         // comparator
    instrument(doc, 3, 200, 100, 1, 9, {{"PositionMax", 70}, {"Position", 3}});  // beyond the list
    instrument(doc, 11, 300, 100, 1, 9, {{"Value", 7}});                         // beyond the list
    t.load(doc);

    TiInstrument &cmp = t.ctl(0);
    // Comparator 57 reads as 5.7 with one decimal, and the stored range of -5 to 100 becomes 0 to
    // 10.
    EXPECT_DOUBLE_EQ(cmp.Position(), 5.7);
    EXPECT_EQ(cmp.PositionMax(), 10);
    EXPECT_EQ(cmp.PositionMin(), 0);
    EXPECT_EQ(cmp.PositionDisplayPrecision(), 1);
    EXPECT_EQ(cmp.TickLabelPrecision(), 1);
    EXPECT_TRUE(cmp.ShowPostionDisplay());
    EXPECT_EQ(cmp.Tag(), EncodeReference(0, 0, 1));
    // The up counter keeps 1234 with no decimals; the stored maximum of 2e6 is cut to 999999.
    EXPECT_EQ(t.ctl(1).Position(), 1234);
    EXPECT_EQ(t.ctl(1).PositionMax(), 999999);
    EXPECT_EQ(t.ctl(1).PositionDisplayPrecision(), 0);
    // Timer 1500 shows as 15 on a knob; the stored maximum of 50 is kept.
    EXPECT_EQ(t.ctl(2).PositionMax(), 50); // already below 99.99
    EXPECT_DOUBLE_EQ(t.ctl(2).Position(), 15);

    TiInstrument &disp = t.ctl(3);
    // The timer display shows 15.00 with " M" in a raised frame; the comparator display shows 5.7
    // with " V".
    EXPECT_EQ(disp.ValueText(), "15.00");
    EXPECT_EQ(disp.UnitsText(), " M");
    EXPECT_EQ(disp.BorderStyle(), ibsRaised);
    EXPECT_EQ(t.ctl(4).ValueText(), "5.7");
    EXPECT_EQ(t.ctl(4).UnitsText(), " V");

    // no block at position 8: left as stored
    EXPECT_EQ(t.ctl(5).PositionMax(), 70);
    EXPECT_EQ(t.ctl(5).Position(), 3);
    EXPECT_EQ(t.ctl(6).Value(), 7);

    // a release on the display lowers its frame
    QTest::mouseRelease(&disp, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(disp.BorderStyle(), ibsLowered);
}

TEST(LiveSetUp, RunningTimeBarCountsSecondsSinceItsPointTurnedOn)
{
    Live t;
    PictureDocument doc;
    // Tag 1 picks block 0, the timer of 1000, which is 10 minutes and so a 600 second range.
    instrument(doc, 9, 0, 0, 1, 5, {{"Tag", 1}, {"PositionMax", 10}});  // block 0: 1000 in minutes
    instrument(doc, 9, 0, 40, 1, 5, {{"Tag", 0}, {"PositionMax", 10}}); // no block chosen
    t.load(doc);
    // After set-up, the bar's Tag becomes the reference of its own point, digital point 4 of unit
    // 0.
    TiInstrument &bar = t.ctl(0);
    EXPECT_EQ(bar.PositionMax(), 600);
    EXPECT_EQ(bar.SectionEnd2(), 0);
    EXPECT_EQ(bar.SectionCount(), 1);
    EXPECT_EQ(bar.SegmentDirection(), idRight);
    EXPECT_EQ(bar.Tag(), EncodeReference(0, 0, 4));
    EXPECT_EQ(t.ctl(1).PositionMax(), 0);

    // The clock stands at 5000 when the point turns on, and that time is kept as SectionEnd1.
    t.sched.advance(5000);
    t.feed(reply(0x10, 0)); // digital point 4 on
    // The event for unit 0, point 4 is sent by hand after the reply that changed the point.
    t.live->NotifyEventInstruments(0, 0, 4);
    EXPECT_EQ(bar.SectionEnd1(), 5000);
    t.sched.advance(30000);
    t.feed(reply(0x10, 0));
    // 30000 of clock time later the bar reads 30, so its position counts whole seconds from
    // SectionEnd1.
    EXPECT_EQ(bar.Position(), 30);
    EXPECT_EQ(static_cast<TiLedBar &>(bar).LitSegments(), 1); // 30 of 600 on 20 segments
    // The bar with no block chosen stays at 0.
    EXPECT_EQ(t.ctl(1).Position(), 0);

    // off: reset and held at 0
    t.feed(reply(0x00, 0));
    // The off event resets the bar, and 10000 more leave it at 0.
    t.live->NotifyEventInstruments(0, 0, 4);
    t.sched.advance(10000);
    t.feed(reply(0x00, 0));
    EXPECT_EQ(bar.Position(), 0);
}

// Remote control and block program are built on the same runtime, scheduler and prompt, then
// handed to the picture runtime, which passes instrument events to them.
TEST(LiveSetUp, InstrumentEventsReachTheControlCommands)
{
    Live t;
    RemoteControl rc(*t.rt, t.sched, t.sched, t.prompt);
    BlockProgram bp(*t.rt, rc, t.sched, t.prompt, t.plant.path());
    t.live->setRemoteControl(&rc);
    t.live->setBlockProgram(&bp);
    PictureDocument doc;
    instrument(doc, 0, 0, 0, 1, 13);                         // Pump12: no control point
    instrument(doc, 3, 100, 0, 1, 2, {{"PositionMax", 10}}); // comparator 57
    instrument(doc, 11, 0, 200, 1, 4);                       // timer block
    Add<TfrYxView>(doc, gtYx, 300, 0, 20, 20, 1, 13);
    t.load(doc);
    const TFtuRec &unit = t.rt->model().stations[0].units[0];

    TiInstrument &rocker = t.ctl(0);
    // Pressing the rocker holds the unit's switch and releasing lets it go; Pump12 has no control
    // point, so the prompt says so.
    QTest::mousePress(&rocker, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(unit.switchHeld);
    QTest::mouseRelease(&rocker, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(unit.switchHeld);
    EXPECT_TRUE(t.prompt.saw("Not a control point"));

    // a turn the operator does not confirm goes back to where it started
    TiInstrument &knob = t.ctl(1);
    // At 100 by 120, a move to 50,5 points straight up, about the middle (5) of the 0 to 10 dial.
    knob.resize(100, 120);
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(10, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 5), knob.mapToGlobal(QPointF(50, 5)), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(&knob, &move);
    // During the turn a value display appears 40 above the knob, with the knob's one decimal.
    ASSERT_NE(t.live->KnobValueDisplay(), nullptr);
    EXPECT_FALSE(t.live->KnobValueDisplay()->isHidden());
    EXPECT_EQ(t.live->KnobValueDisplay()->y(), knob.y() - 40);
    EXPECT_EQ(t.live->KnobValueDisplay()->Precision(), 1);
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(50, 5));
    EXPECT_TRUE(t.prompt.lastText().startsWith("Are you sure ?\n")) << t.prompt.lastText().toStdString();
    // Unconfirmed, the turn is undone: the knob is back at the block value 5.7 and the value
    // display is hidden.
    EXPECT_DOUBLE_EQ(knob.Position(), 5.7);
    EXPECT_TRUE(t.live->KnobValueDisplay()->isHidden());

    TiInstrument &display = t.ctl(2);
    QTest::mousePress(&display, Qt::LeftButton, {}, QPoint(5, 5));
    // Pressing the timer display asks before reading the block. The answer arrives later through
    // blockValueShown, matched by the display's Tag.
    EXPECT_TRUE(t.prompt.saw("Are you sure read block ?"));
    emit bp.blockValueShown(display.Tag(), 7.25, " S");
    EXPECT_EQ(display.ValueText(), "7.25");
    EXPECT_EQ(display.UnitsText(), " S");

    // "Control" of the digital menu switches the selected point
    t.prompt.clear();
    // Logged in, a right click on the symbol bound to point 13 makes it the selection that the
    // menu's Control action acts on.
    t.loggedIn = true;
    t.rightClick({310, 10});
    // Control reports the same missing control point as the rocker, and nothing else.
    t.live->PopupYx()->findChild<QAction *>("YxYaoKong")->trigger();
    EXPECT_EQ(t.prompt.texts(), QStringList{"Not a control point"});
}

// A right click opens a menu for each object under the pointer, in picture order; each record
// holds the selection as it stood when that menu opened.
TEST(LiveMenus, RightClicksOpenTheMenuOfEachObjectUnderTheMouse)
{
    Live t;
    PictureDocument doc;
    Add<TfrYxView>(doc, gtYx, 10, 10, 40, 40, 1, 3);
    Add<TfrFtuView>(doc, gtFtu, 30, 30, 60, 60, 1);
    auto *lamp = Add<TfrMemoView>(doc, gtMemo, 200, 0, 60, 20, 1, 2);
    lamp->LampMode = 1;
    Add<TfrMemoView>(doc, gtMemo, 300, 0, 60, 20); // text mode: no menu
    Add<TfrYmView>(doc, gtYm, 400, 0, 60, 20, 1, 1);
    Add<TfrYxView>(doc, gtYx, 500, 0, 20, 20, 9, 1); // no such unit
    t.load(doc);
    QAction *control = t.live->PopupYx()->findChild<QAction *>("YxYaoKong");
    ASSERT_NE(control, nullptr);

    t.rightClick({40, 40}); // lamp and unit symbol overlap
    ASSERT_EQ(t.opened.size(), 2);
    EXPECT_EQ(t.opened[0].first, "PopupYx");
    // Selection points are 0-based: the symbol bound to point 3 selects point 2.
    EXPECT_EQ(t.opened[0].second.point, 2);
    EXPECT_EQ(t.opened[0].second.object, 0);
    EXPECT_EQ(t.opened[1].first, "PopupFtu");
    EXPECT_EQ(t.opened[1].second.object, 1);
    // The Control action is enabled only for a logged-in user, as the next right click shows.
    EXPECT_FALSE(control->isEnabled()); // nobody logged in

    t.opened.clear();
    t.loggedIn = true;
    t.rightClick({20, 20});
    EXPECT_TRUE(control->isEnabled());
    // The lamp opens PopupYc, the pulse object opens PopupYm, and the text memo and the symbol of
    // unit 9 open nothing; the left click opens nothing either.
    t.rightClick({230, 10});
    t.rightClick({330, 10});
    t.rightClick({430, 10});
    t.rightClick({510, 10});
    t.live->PaintBox1MouseDown({20, 20}, Qt::LeftButton);
    QStringList names;
    for (const auto &o : t.opened)
        names << o.first;
    EXPECT_EQ(names, (QStringList{"PopupYx", "PopupYc", "PopupYm"}));
    // The selection stays with object 4, the last object whose menu opened.
    EXPECT_EQ(t.live->Selection().object, 4);

    QAction *compare = t.live->PopupFtu()->findChild<QAction *>("BiJiaoSheZhi");
    ASSERT_NE(compare, nullptr);
    EXPECT_FALSE(compare->isEnabled());
}

// Of two overlapping hot spots, the first has no target and takes the click, so the picture is not
// replaced and the name field keeps Main.pic.
TEST(LiveMenus, HotSpotWithoutTargetSwallowsTheClick)
{
    Live t;
    // Other.pic exists, so the second hot spot's target could have been opened.
    t.plant.write("Other.pic", WritePicture(PictureDocument{}));
    PictureDocument doc;
    Add<TfrHotView>(doc, gtHot, 0, 0, 50, 50);
    Add<TfrHotView>(doc, gtHot, 0, 0, 50, 50)->TargetPicture = "Other.pic";
    t.load(doc);
    t.edit.setText("Main.pic");
    QTest::mouseClick(t.picture->PaintBox1(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(t.picture->Objects().size(), 2u);
    EXPECT_EQ(t.edit.text(), "Main.pic");
}

TEST(LiveHints, TheHintFollowsThePointerAndStaysWhileItRestsOnTheObject)
{
    Live t;
    PictureDocument doc;
    auto *lamp = Add<TfrMemoView>(doc, gtMemo, 0, 0, 50, 50, 1, 2);
    lamp->LampMode = 1;
    Add<TfrYxView>(doc, gtYx, 100, 0, 50, 50, 1, 3);
    Add<TfrHotView>(doc, gtHot, 200, 0, 50, 50)->TargetPicture = "Pumps.pic";
    Add<TfrYmView>(doc, gtYm, 300, 0, 50, 50, 1, 1);
    t.load(doc);
    TFtuRec &unit = t.rt->model().stations[0].units[0];
    unit.yc[1].value = 3.14159;
    unit.yc[1].unitText = "m ";
    unit.ym[0].value = 7;
    unit.yx[2].state = true;

    // On the lamp bound to point 2, the hint shows the unit name, a blank line, then analog
    // channel 1 with two decimals and its units; the hint timer Timer3 starts.
    t.live->PaintBox1MouseMove({10, 10});
    QLabel *hint = t.live->HintWindow();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->property("HintText").toString(), QString("Intake\r\rLevel1   3.14 m"));
    EXPECT_EQ(hint->size(), QSize(120, 50));
    EXPECT_EQ(hint->palette().color(QPalette::Window), QColor(0xD7, 0xFD, 0xB5));
    EXPECT_EQ(t.live->Selection().point, 1);
    EXPECT_TRUE(t.sched.isActive("Timer3"));

    // Resting on the object: the hint stays and follows the value.
    t.sched.advance(5000);
    // While the pointer rests, the hint stays up and reads its value afresh: 4.5 shows after the
    // next 1000.
    ASSERT_NE(t.live->HintWindow(), nullptr);
    unit.yc[1].value = 4.5;
    t.sched.advance(1000);
    ASSERT_NE(t.live->HintWindow(), nullptr);
    EXPECT_EQ(t.live->HintWindow()->property("HintText").toString(), QString("Intake\r\rLevel1   4.50 m"));

    // Each object's own hint as the pointer moves on; off every object, none.
    const struct {
        QPoint at;
        QString text;
        QSize size;
    } cases[] = {
        {{110, 10}, "Intake\r\rPump2\rOn", {80, 66}},
        {{210, 10}, "Pumps.pic", {72, 20}},
        {{310, 10}, "Intake\r\rEnergy          7.00", {120, 50}},
    };
    // Each case gives the hint of one object type: a digital symbol gives its name and On, a hot
    // spot its target, and a pulse object its name and value.
    for (const auto &c : cases) {
        t.live->PaintBox1MouseMove(c.at);
        ASSERT_NE(t.live->HintWindow(), nullptr) << c.text.toStdString();
        EXPECT_EQ(t.live->HintWindow()->property("HintText").toString(), c.text);
        EXPECT_EQ(t.live->HintWindow()->size(), c.size);
    }
    // The last object passed over leaves the surface with the arrow cursor.
    EXPECT_EQ(t.picture->PaintBox1()->cursor().shape(), Qt::ArrowCursor);
    // 390,150 lies outside every object: the hint is gone and Timer3 has stopped.
    t.live->PaintBox1MouseMove({390, 150});
    EXPECT_EQ(t.live->HintWindow(), nullptr);
    EXPECT_FALSE(t.live->HintShowing());
    EXPECT_FALSE(t.sched.isActive("Timer3"));

    // Leaving the surface takes the hint away too.
    t.live->PaintBox1MouseMove({110, 10});
    ASSERT_NE(t.live->HintWindow(), nullptr);
    EXPECT_EQ(t.live->HintWindow()->property("HintText").toString(), QString("Intake\r\rPump2\rOn"));
    // A Leave event on the surface removes a hint that is up.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(t.picture->PaintBox1(), &leave);
    EXPECT_EQ(t.live->HintWindow(), nullptr);
}

TEST(LiveHints, AgeTexts)
{
    // Negative ages show as 0 s. Each text has two units, with minutes and seconds padded to two
    // digits: 65 is 1 min 05 s, 7260 is 2 h 01 min, and 183600 (two days and three hours) is 2 d 3
    // h.
    const struct {
        qint64 seconds;
        const char *text;
    } cases[] = {{-3, "0 s"}, {59, "59 s"}, {65, "1 min 05 s"}, {7260, "2 h 01 min"}, {183600, "2 d 3 h"}};
    for (const auto &c : cases)
        EXPECT_EQ(AgeText(c.seconds), QString(c.text)) << c.seconds;
}

// The hint does not overlap a 12 by 19 box from the cursor point, and it lets mouse input through
// both as a widget and as a window.
TEST(LiveHints, HintStandsClearOfTheCursorAndTakesNoInput)
{
    Live t;
    PictureDocument doc;
    Add<TfrHotView>(doc, gtHot, 200, 0, 50, 50)->TargetPicture = "Pumps.pic";
    t.load(doc);
    const QPoint at(210, 10);
    t.live->PaintBox1MouseMove(at);
    QLabel *hint = t.live->HintWindow();
    ASSERT_NE(hint, nullptr);
    const QPoint cursor = t.picture->PaintBox1()->mapToGlobal(at);
    // nothing of the hint lies under the cursor or its arrow
    EXPECT_FALSE(hint->geometry().intersects(QRect(cursor, QSize(12, 19))));
    EXPECT_TRUE(hint->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(hint->windowFlags().testFlag(Qt::WindowTransparentForInput));
}

// A unit symbol's hint lists Level0 to Level9 after the unit name and a blank line. That gives 2 +
// 10 = 12 carriage returns and a 120 by 180 size.
TEST(LiveHints, UnitSymbolListsItsFirstTenAnalogPoints)
{
    Live t;
    t.rt->model().stations[0].units[0].yc[9].value = 12.5;
    TfrFtuView ftu;
    // These bindings are 1-based: station 1, unit 1 is the Intake, unit 0 of station 0.
    ftu.BindStation = 1, ftu.BindUnit = 1;
    const PictureRuntime::Hint h = t.live->HintFor(ftu);
    EXPECT_TRUE(h.text.startsWith("Intake\r\rLevel0   0.00\r"));
    EXPECT_TRUE(h.text.endsWith("Level9  12.50\r"));
    EXPECT_EQ(h.text.count('\r'), 12);
    EXPECT_EQ(h.size, QSize(120, 180));
    // Unit 3 is not in the plant, so the hint is empty.
    ftu.BindUnit = 3;
    EXPECT_TRUE(t.live->HintFor(ftu).text.isEmpty());
}

// The surface does not draw instrument objects itself, while a lone TfrIoCompView painted directly
// looks like its control.
TEST(LivePaint, InstrumentsAndGifsAreLeftToTheirControls)
{
    Live t;
    PictureDocument doc;
    // ActiveColor 0x0000FF gives a red LED, as the red check at the end shows.
    instrument(doc, 10, 0, 0, 1, 1, {{"Active", true}, {"ActiveColor", 0x0000FF}}); // a red LED
    Add<TfrMemoView>(doc, gtMemo, 100, 0, 50, 20)->Lines = QStringList{"x"};
    t.load(doc);
    t.picture->PaintBox1()->resize(300, 100);
    // with its control out of sight, the surface shows no LED: the picture
    // leaves the instrument to its control
    auto *control = t.picture->PaintBox1()->findChild<TiInstrument *>();
    ASSERT_NE(control, nullptr);
    // With the control hidden, only what the surface paints is left: no red pixels in the object's
    // 60 by 60 frame.
    control->hide();
    const QImage shot = t.picture->PaintBox1()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const int painted = CountPixels(shot, QRect(0, 0, 60, 60), QColor(255, 0, 0));
    EXPECT_EQ(painted, 0);
    // an instrument object painted on its own has its control's look
    QImage img(60, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    TfrIoCompView led;
    led.InstrumentKind = 10;
    led.HasInstrument = true;
    led.Left = 0, led.Top = 0, led.Width = 60, led.Height = 60;
    led.Instrument = {{"Active", true}, {"ActiveColor", 0x0000FF}}; // red
    PaintContext ctx(p);
    led.Paint(ctx);
    p.end();
    EXPECT_GT(qRed(img.pixel(30, 30)), 150);
    EXPECT_LT(qGreen(img.pixel(30, 30)), 150);
}

namespace {
// A view that logs its Left on each paint and throws EConvertError when set to fail, showing which
// objects PaintObjects paints and what it does on failure.
struct Probe : TfrView {
    Probe(uint8_t code, QStringList *log, bool fails) : TfrView(code, "Probe"), log(log), fails(fails)
    {
        Width = Height = 10;
    }
    const char *ClassName() const override { return "Probe"; }
    void Paint(PaintContext &) override
    {
        *log << QString::number(Left);
        if (fails)
            throw EConvertError("bad value");
    }
    QStringList *log;
    bool fails;
};
} // namespace

// Painting reports each failing object by index through the callback and goes on. GIF and
// instrument objects are not painted here, and objects outside the region are skipped.
TEST(LivePaint, AFailingObjectIsReportedAndTheRestArePainted)
{
    QStringList painted;
    QList<int> failed;
    ObjectList objects;
    auto probe = [&](uint8_t code, int left, bool fails) {
        objects.push_back(std::make_unique<Probe>(code, &painted, fails));
        objects.back()->Left = left;
    };
    probe(gtMemo, 0, false);
    probe(gtYx, 1, true);
    probe(gtGif, 2, false);
    probe(gtIoComp, 3, false);
    probe(gtMemo, 4, true);
    probe(gtFtu, 5, false);
    probe(gtMemo, 500, false); // outside the exposed area
    QImage img(100, 100, QImage::Format_ARGB32);
    QPainter p(&img);
    PaintObjects(p, objects, QRegion(0, 0, 100, 100), [&](int i) { failed << i; });
    EXPECT_EQ(painted, (QStringList{"0", "1", "4", "5"}));
    EXPECT_EQ(failed, (QList<int>{1, 4}));
}

// Kinds 0 to 11 each make a control named by InstrumentClassName that draws at a large and a tiny
// size. Each keeps its position, range, units and look through a picture file round trip; kind 12
// makes no control.
TEST(Instruments, EveryKindDrawsAtAnySizeAndKeepsItsSettings)
{
    for (int kind = 0; kind < 12; ++kind) {
        std::unique_ptr<TiInstrument> w(CreateInstrument(kind));
        ASSERT_NE(w, nullptr) << kind;
        EXPECT_EQ(w->objectName(), InstrumentClassName(kind));
        EXPECT_EQ(w->OPCItemCount(), 0);
        for (QSize size : {QSize(200, 160), QSize(12, 9)}) {
            w->resize(size);
            const QImage img = w->grab().toImage();
            EXPECT_EQ(img.size(), size) << kind;
        }
        w->setPositionMax(50);
        w->setPosition(20);
        w->SetLook("PointerColor", 0x00FF00);
        w->SetLook("Title", "bar");
        w->setUnitsText(" m3");
        w->resize(90, 70);
        // through the object's settings block in a picture file
        PictureDocument doc;
        auto *o = doc.AddAs<TfrIoCompView>(gtIoComp);
        o->InstrumentKind = uint16_t(kind);
        o->HasInstrument = true;
        o->Instrument = w->Settings();
        const PictureDocument back = ReadPicture(WritePicture(doc));
        std::unique_ptr<TiInstrument> r(CreateInstrument(static_cast<const TfrIoCompView &>(*back.Objects[0])));
        EXPECT_EQ(r->Position(), 20) << kind;
        EXPECT_EQ(r->PositionMax(), 50);
        EXPECT_EQ(r->UnitsText(), " m3");
        EXPECT_EQ(r->LookColor("PointerColor", Qt::black), QColor(0, 255, 0));
        EXPECT_EQ(r->LookText("Title", ""), "bar");
    }
    EXPECT_EQ(CreateInstrument(12), nullptr);
    // stored XY points are plotted; a malformed pair is skipped
    TiXYPlot plot;
    // Only pairs of two numbers become points: {3, "x"} and {4} are dropped, leaving 2.
    plot.ApplySettings(
        {{"Points", QVariantList{QVariantList{1, 2}, QVariantList{3, "x"}, QVariantList{4}, QVariantList{5, 6}}}});
    EXPECT_EQ(plot.PointCount(), 2);
}

TEST(Instruments, KnobFollowsTheMouseAndReportsTheEnd)
{
    TiKnob knob;
    knob.resize(100, 120);
    knob.setPositionMin(0);
    knob.setPositionMax(10);
    QList<double> changes, finished;
    QObject::connect(&knob, &TiInstrument::positionChanged, [&](double v) { changes << v; });
    QObject::connect(&knob, &TiInstrument::positionChangeFinished, [&](double v) { finished << v; });
    const QPointF c = QRectF(0, 0, 100, 120).center(); // no position display: the dial fills the control
    // straight up is the middle of the 270 degree sweep
    EXPECT_NEAR(knob.PositionAt(QPoint(int(c.x()), 5)), 5, 0.2);
    // A quarter turn further to the right: (135 + 90) / 270 * 10 = 8.33.
    EXPECT_NEAR(knob.PositionAt(QPoint(95, int(c.y()))), 8.33, 0.2);
    // Press, drag up, release: positionChanged fires during the drag, and positionChangeFinished
    // fires once, near 5.
    QTest::mousePress(&knob, Qt::LeftButton, {}, QPoint(10, 50));
    QMouseEvent move(QEvent::MouseMove, QPointF(int(c.x()), 5), knob.mapToGlobal(QPointF(int(c.x()), 5)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(&knob, &move);
    QTest::mouseRelease(&knob, Qt::LeftButton, {}, QPoint(int(c.x()), 5));
    ASSERT_FALSE(changes.isEmpty());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_NEAR(finished[0], 5, 0.2);
    EXPECT_NEAR(knob.Position(), 5, 0.2);
    // a click without a turn finishes nothing
    QTest::mouseClick(&knob, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_EQ(finished.size(), 1);
}

// The values of a unit that stops answering are marked "comm lost" (the
// unit symbol keeps its colour, which means a fault input) and their hints
// say since when and how old they are, until the unit answers again.
TEST(LiveRefresh, SilentUnitValuesAreMarkedCommLostUntilItAnswers)
{
    Live t;
    t.window.resize(400, 200);
    PictureDocument doc;
    // A white background, so the hatching stands out against the look captured while the unit
    // answered.
    doc.BackColor = 0xFFFFFF;
    Add<TfrFtuView>(doc, gtFtu, 300, 0, 40, 40, 1);
    Add<TfrYxView>(doc, gtYx, 200, 0, 20, 20, 1, 3);
    Add<TfrYxView>(doc, gtYx, 200, 100, 20, 20, 2, 3); // the other unit answers
    instrument(doc, 2, 0, 0, 1, 1);                    // gauge
    t.load(doc);
    t.feed(reply(0x00, 0x00));
    auto &ftu = static_cast<TfrFtuView &>(t.obj(0));
    ASSERT_EQ(ftu.UnitState, 1);
    // Pixels inside an object's frame that differ from the unit's look
    // while it answered.
    const QImage answering = t.picture->PaintBox1()->grab().toImage();
    // Counts the pixels in r that differ from the screenshot taken while unit 0 still replied.
    auto hatched = [&](const QRect &r) {
        const QImage shot = t.picture->PaintBox1()->grab().toImage();
        int changed = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                changed += shot.pixel(x, y) != answering.pixel(x, y);
        return changed;
    };
    EXPECT_EQ(hatched(QRect(202, 2, 16, 16)), 0);
    EXPECT_FALSE(t.ctl(3).CommLost());

    const TFtuRec &unit = t.rt->model().stations[0].units[0];
    // With the port opening, the runtime's polls go out and stay unanswered. The clock advances in
    // steps of 100, at most 600 times, until unit 0 is marked silent.
    t.port.failOpen = false;
    ASSERT_TRUE(t.rt->link().OpenPort());
    for (int i = 0; i < 600 && !unit.silentSince.isValid(); ++i)
        t.sched.advance(100);
    ASSERT_TRUE(unit.silentSince.isValid());
    // The unit symbol keeps state 1, but it and the unit's digital symbol are hatched; the other
    // unit's symbol is not, and the gauge is marked comm lost.
    EXPECT_EQ(ftu.UnitState, 1);
    EXPECT_GT(hatched(QRect(202, 2, 16, 16)), 20);
    EXPECT_GT(hatched(QRect(302, 2, 36, 36)), 50);
    EXPECT_EQ(hatched(QRect(202, 102, 16, 16)), 0);
    EXPECT_TRUE(t.ctl(3).CommLost());
    // With the port closed, 125000 of clock time passes; both hints then give the silentSince time
    // and end with an age of 2 min 05 s.
    t.rt->link().ClosePort();
    t.sched.advance(125000);
    const QString since = "no reply since " + unit.silentSince.time().toString("hh:mm:ss");
    for (int i : {0, 1}) {
        const QString text = t.live->HintFor(t.obj(i)).text;
        EXPECT_TRUE(text.contains(since)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("value age 2 min 05 s")) << text.toStdString();
    }

    // A reply from the unit clears the hatching, the gauge's mark and the "no reply" text.
    t.feed(reply(0x00, 0x00));
    EXPECT_EQ(hatched(QRect(202, 2, 16, 16)), 0);
    EXPECT_FALSE(t.ctl(3).CommLost());
    EXPECT_FALSE(t.live->HintFor(ftu).text.contains("no reply"));
}

namespace {
// Counts the paints of a widget (those that reach into area, when given)
// and keeps, at each, what it showed.
struct PaintCounter : QObject {
    // Called at each counted paint before the widget handles it, so it records what the widget is
    // about to show.
    std::function<void()> atPaint;
    // A null rect counts every paint; otherwise only paints whose region meets it are counted.
    QRect area;
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && (area.isNull() || static_cast<QPaintEvent *>(e)->region().intersects(area))) {
            ++paints;
            if (atPaint)
                atPaint();
        }
        // Returning false lets every paint go on to the widget.
        return false;
    }
};
} // namespace

// Replies within one repaint interval change values at once but paint once at its end, with the
// last values. Chart points wait for the chart interval and then all arrive.
TEST(LivePaint, RepliesWithinOneIntervalArePaintedOnceWithTheLastValues)
{
    Live t;
    PictureDocument doc;
    auto *lamp = Add<TfrMemoView>(doc, gtMemo, 100, 0, 60, 20); // 0: analog 0
    lamp->LampMode = 1;
    instrument(doc, 2, 0, 100, 1, 1); // 1: gauge on analog 0
    auto *chart = Add<TfrRunChartView>(doc, gtRunChart, 200, 100, 200, 150, 1);
    chart->ChannelShown[0] = 1; // 2: a line of analog 0
    t.load(doc);
    t.window.resize(600, 400);
    t.scroll.resize(600, 400);
    t.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.window));
    // Several turns of the event loop, so posted paints and the chart's own scene updates are
    // delivered.
    auto settle = [] {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    };
    // A first reply and a chart interval settle the chart before counting starts, so pointsBefore
    // includes that sample.
    t.feed(reply(0, 0, 1));
    t.sched.advance(LivePicture::kChartIntervalMs);
    settle();

    TiInstrument &gauge = t.ctl(1);
    ChartControl *control = t.picture->Charts().value(0);
    ASSERT_NE(control, nullptr);
    auto *line = qobject_cast<QLineSeries *>(control->Series().value(0));
    ASSERT_NE(line, nullptr);
    const int pointsBefore = int(line->count());
    PaintCounter surface, instrument, plot;
    QStringList surfaceShowed;
    QList<double> gaugeShowed;
    // the chart's own scene repaints a turn of the event loop later, and the
    // surface beneath it with it: the surface's paints are counted at the lamp
    surface.area = QRect(100, 0, 60, 20);
    surface.atPaint = [&] { surfaceShowed << t.obj(0).Lines.value(0); };
    instrument.atPaint = [&] { gaugeShowed << gauge.Position(); };
    t.picture->PaintBox1()->installEventFilter(&surface);
    gauge.installEventFilter(&instrument);
    // Chart paints are counted on its viewport.
    control->viewport()->installEventFilter(&plot);

    // ten replies within one interval, the event loop turning between them:
    // the values follow at once, the paints wait
    for (int v = 2; v <= 11; ++v) {
        // Values 2 to 11, each 10 apart on the clock, all within one repaint interval.
        t.feed(reply(0, 0, uint8_t(v)));
        settle();
        t.sched.advance(10);
    }
    EXPECT_EQ(gauge.Position(), 11);
    EXPECT_EQ(t.obj(0).Lines.value(0), "  11.00");
    EXPECT_EQ(surface.paints + instrument.paints + plot.paints, 0);
    EXPECT_EQ(line->count(), pointsBefore);
    // The picture holds the repaint until its interval ends.
    EXPECT_TRUE(t.picture->RepaintPending());

    // the end of the interval: one paint each, of the last values
    t.sched.advance(LivePicture::kRepaintIntervalMs);
    settle();
    EXPECT_FALSE(t.picture->RepaintPending());
    EXPECT_EQ(surfaceShowed, QStringList{"  11.00"});
    EXPECT_EQ(gaugeShowed, QList<double>{11});
    // the chart shows its samples once per chart interval, every one of them
    EXPECT_TRUE(t.picture->ChartsPending());
    // After the repaint the chart still has its old points; they arrive only with the chart
    // interval.
    EXPECT_EQ(line->count(), pointsBefore);
    t.sched.advance(LivePicture::kChartIntervalMs);
    settle();
    EXPECT_FALSE(t.picture->ChartsPending());
    EXPECT_EQ(plot.paints, 1);
    // All ten replies become points, the last one at 11.
    ASSERT_EQ(line->count(), pointsBefore + 10);
    EXPECT_EQ(line->at(line->count() - 1).y(), 11);

    // a quiet interval paints nothing
    t.sched.advance(1000);
    settle();
    // 1000 with no reply leaves the totals at one paint each, 3 in all.
    EXPECT_EQ(surface.paints + instrument.paints + plot.paints, 3);
}
