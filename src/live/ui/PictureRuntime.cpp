// Over 600 lines: instrument set-up, refresh, hints and menus share the object index of the live picture.
#include "live/ui/PictureRuntime.h"

#include "acquisition/BlockModel.h"
#include "acquisition/BlockProgram.h"
#include "acquisition/RemoteControl.h"
#include "live/instruments/Instruments.h"
#include "live/ui/LivePicture.h"
#include "pictures/PictureObjects.h"
#include "platform/TimerService.h"

#include <QAction>
#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace scada {

namespace {
// Name under which the hint-refresh timer is defined, started and stopped through the
// environment's timer service.
const QString kTimer3 = QStringLiteral("Timer3");
// Hint texts separate their lines with this carriage return. showHint and Timer3Timer turn each
// one into a newline for display, while the label's HintText property keeps the CR form for
// comparison.
const QChar CR(13);

// Fixed width of 7 with two decimals, e.g. 3.14159 gives "   3.14"; used for analog values in lamp
// memos and in hints.
QString f72(double v)
{
    return QString::asprintf("%7.2f", v);
}

// The object name lets later code find the action with findChild, as PaintBox1MouseDown does for
// the control item.
QAction *addItem(QMenu *menu, const char *objectName, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(objectName));
    return a;
}

} // namespace

// Maps a block's time unit code to the factor its parameter is multiplied by to give an LED bar's
// maximum. Codes 1, 2 and 4 have factors; every other code gives 0, which callers take as leaving
// the maximum unchanged.
double TimeFactor(double timeUnit)
{
    if (timeUnit == 1)
        return 36;
    if (timeUnit == 2)
        return 0.6;
    if (timeUnit == 4)
        return 0.01;
    return 0;
}

// The timer is only defined here, with a 1000 ms period; PaintBox1MouseMove starts it and HideHint
// stops it. The menus are parented to the environment's window, so that window is taken from env
// before buildMenus runs.
PictureRuntime::PictureRuntime(PictureRuntimeEnvironment env, QObject *parent) : QObject(parent), m_env(std::move(env))
{
    if (m_env.timers)
        m_env.timers->define(kTimer3, 1000, [this] { Timer3Timer(); });
    buildMenus();
}

PictureRuntime::~PictureRuntime()
{
    // Each of these is deleted here, and deleting a null pointer does nothing, so the destructor
    // works whether or not a hint or knob display was ever made.
    delete m_hint.data();
    delete m_knobDisplay.data();
    for (QMenu *m : {m_popupYx.data(), m_popupYm.data(), m_popupYc.data(), m_popupFtu.data()})
        delete m;
}

void PictureRuntime::buildMenus()
{
    m_popupYx = new QMenu(m_env.window);
    m_popupYx->setObjectName(QStringLiteral("PopupYx"));
    QAction *control = addItem(m_popupYx, "YxYaoKong", QStringLiteral("Control"));
    addItem(m_popupYx, "YxGuaPai", QStringLiteral("Mark"));
    m_popupYx->addSeparator();
    QAction *yxProp = addItem(m_popupYx, "PopYxShuXin", QStringLiteral("Property"));
    // The lambda acts on m_sel at the moment the item is triggered; PaintBox1MouseDown sets it
    // just before the menu opens.
    connect(control, &QAction::triggered, this, [this] {
        // switches the selected digital point to the opposite of its state,
        // as a rotary switch on that point would
        if (m_control)
            m_control->ControlPointClick(m_sel.station, m_sel.unit, m_sel.point);
    });
    connect(yxProp, &QAction::triggered, this, &PictureRuntime::digitalPropertyRequested);

    m_popupYm = new QMenu(m_env.window);
    m_popupYm->setObjectName(QStringLiteral("PopupYm"));
    connect(addItem(m_popupYm, "PopYmProperty", QStringLiteral("Property")), &QAction::triggered, this,
            &PictureRuntime::pulsePropertyRequested);

    m_popupYc = new QMenu(m_env.window);
    m_popupYc->setObjectName(QStringLiteral("PopupYc"));
    connect(addItem(m_popupYc, "YcShuXing", QStringLiteral("Property")), &QAction::triggered, this,
            &PictureRuntime::analogPropertyRequested);
    connect(addItem(m_popupYc, "YcTrend", QStringLiteral("Trend")), &QAction::triggered, this,
            &PictureRuntime::analogTrendRequested);

    m_popupFtu = new QMenu(m_env.window);
    m_popupFtu->setObjectName(QStringLiteral("PopupFtu"));
    connect(addItem(m_popupFtu, "PopBiaoDan", QStringLiteral("Table")), &QAction::triggered, this,
            &PictureRuntime::unitTableRequested);
    addItem(m_popupFtu, "PopQuXian", QStringLiteral("Line"));
    addItem(m_popupFtu, "PopBangTu", QStringLiteral("Bar"));
    connect(addItem(m_popupFtu, "PopTrend", QStringLiteral("Trend")), &QAction::triggered, this,
            &PictureRuntime::unitTrendRequested);
    m_popupFtu->addSeparator();
    addItem(m_popupFtu, "BiJiaoSheZhi", QStringLiteral("Compare"))->setEnabled(false);
    m_popupFtu->addSeparator();
    connect(addItem(m_popupFtu, "PopYcShuXin", QStringLiteral("Property")), &QAction::triggered, this,
            &PictureRuntime::unitPropertyRequested);
}

// Mouse tracking makes the surface report moves with no button held, which the hints need. The
// object index is built from this picture when pictureLoaded fires.
void PictureRuntime::attach(LivePicture &picture)
{
    m_picture = &picture;
    PictureSurface *surface = picture.PaintBox1();
    surface->setMouseTracking(true);
    connect(surface, &PictureSurface::moved, this, &PictureRuntime::PaintBox1MouseMove);
    connect(surface, &PictureSurface::left, this, &PictureRuntime::HideHint);
    connect(surface, &PictureSurface::pressed, this, &PictureRuntime::PaintBox1MouseDown);
    connect(&picture, &LivePicture::pictureLoaded, this, &PictureRuntime::pictureLoaded);
}

// Connections to a previous program are dropped first, so its values no longer reach the
// instruments; a null program only detaches.
void PictureRuntime::setBlockProgram(BlockProgram *program)
{
    if (m_blocks)
        disconnect(m_blocks, nullptr, this, nullptr);
    m_blocks = program;
    if (!program)
        return;
    connect(program, &BlockProgram::blockValueShown, this, [this](int reference, double value, const QString &units) {
        // Every kind 11 instrument whose tag equals the block's reference takes the value and
        // units, so several instruments may follow one block.
        for (TiInstrument *w : Controls())
            if (w->Kind() == 11 && w->Tag() == reference) {
                w->setValue(value);
                w->setUnitsText(units);
            }
    });
}

// SetUpInstrument keys each instrument it makes during loading by its view object in m_made. Here
// each instrument moves into m_controls at the index of that object in the loaded list, so
// Control(i) matches Objects()[i]; instruments whose object is not in the list get no slot. The
// stale flag makes the next RefreshPicture visit every object.
void PictureRuntime::pictureLoaded()
{
    m_controls.clear();
    m_lost.clear();
    HideHint();
    m_indexStale = true;
    if (!m_picture)
        return;
    const ObjectList &objects = m_picture->Objects();
    m_controls.resize(objects.size());
    for (size_t i = 0; i < objects.size(); ++i)
        if (auto it = m_made.constFind(objects[i].get()); it != m_made.constEnd())
            m_controls[i] = it.value();
    m_made.clear();
    buildRefreshIndex();
}

TiInstrument *PictureRuntime::Control(int i) const
{
    // Null for an index outside the list and for an object that has no instrument.
    return i >= 0 && size_t(i) < m_controls.size() ? m_controls[size_t(i)].data() : nullptr;
}

QList<TiInstrument *> PictureRuntime::Controls() const
{
    // Empty slots are skipped, so positions in this list do not match object indexes.
    QList<TiInstrument *> out;
    for (const auto &c : m_controls)
        if (c)
            out << c.data();
    return out;
}

// ---- bindings ----------------------------------------------------------------

const TFtuRec *PictureRuntime::unitOf(const TfrView &o) const
{
    return BoundUnit(m_env.points, o);
}

bool PictureRuntime::validBinding(const TfrView &o) const
{
    return unitOf(o) != nullptr;
}

// unitIndex and position are zero-based; a missing model or any index outside its block lists
// gives null rather than an exception.
const TBlockRec *PictureRuntime::block(int unitIndex, int position) const
{
    const PointModel *pm = m_env.points;
    if (!pm || unitIndex < 0 || size_t(unitIndex) >= pm->blocks.size())
        return nullptr;
    const TBlocks &list = pm->blocks[size_t(unitIndex)];
    if (position < 0 || size_t(position) >= list.size())
        return nullptr;
    return &list[size_t(position)];
}

// ---- instrument set-up -----------------------------------------------------------

TiInstrument *PictureRuntime::SetUpInstrument(TfrIoCompView &obj, QWidget *surface)
{
    // Only objects flagged to have an instrument get one, placed at the object's left and top on
    // the surface.
    if (!obj.HasInstrument)
        return nullptr;
    TiInstrument *w = CreateInstrument(obj, surface);
    if (!w)
        return nullptr;
    w->move(obj.Left, obj.Top);
    w->show();
    // its changes are painted with the picture's coalesced repaint
    w->setRepaintHook([picture = m_picture](TiInstrument &c) {
        if (picture)
            picture->RepaintControl(&c);
        else
            c.update();
    });
    // Bindings are one-based in the view and zero-based in the reference. The reference becomes
    // the instrument's tag, which the RemoteControl calls and blockValueShown use to find the
    // point.
    const int reference = EncodeReference(obj.BindStation - 1, obj.BindUnit - 1, obj.BindPoint - 1);
    // The guard turns null when the instrument is destroyed, and every lambda below checks it
    // before touching the widget.
    QPointer<TiInstrument> guard(w);
    switch (obj.InstrumentKind) {
    case 0:
    case 1: {
        const int kind = obj.InstrumentKind;
        connect(w, &TiInstrument::clicked, this, [this, guard, kind] {
            if (guard && m_control)
                m_control->iSwitchKindClick(guard->Tag(), kind, guard->Active());
        });
        connect(w, &TiInstrument::mouseDown, this, [this, guard] {
            if (guard && m_control)
                m_control->iSwitchKindMouseDown(guard->Tag());
        });
        connect(w, &TiInstrument::mouseUp, this, [this, guard] {
            if (guard && m_control)
                m_control->iSwitchKindMouseUp(guard->Tag());
        });
        w->setTag(reference);
        break;
    }
    case 3:
        connect(w, &TiInstrument::positionChangeFinished, this, [this, guard] { knobFinished(guard); });
        // The "operated" property is set only between press and release or finish. Position
        // changes made outside a drag, such as the setPosition in scaleKnob, therefore never show
        // the value display.
        connect(w, &TiInstrument::positionChanged, this, [this, guard] {
            if (guard && guard->property("operated").toBool())
                knobChanging(guard);
        });
        connect(w, &TiInstrument::mouseDown, this, [this, guard] {
            if (!guard)
                return;
            guard->setProperty("operated", true);
            if (m_control)
                m_control->iKnob1MouseDown(guard->Position());
        });
        connect(w, &TiInstrument::mouseUp, this, [guard] {
            if (guard)
                guard->setProperty("operated", false);
        });
        w->setShowPostionDisplay(true);
        w->setTag(reference);
        scaleKnob(*w, obj);
        break;
    case 9:
        w->setSectionCount(1);
        w->setSegmentDirection(idRight);
        // This reads the tag stored with the instrument before set-up, so it must come before
        // setTag overwrites it. The tag's value minus one, taken to its low byte, becomes the
        // block position: tag 5 gives 4 and tag 0 gives 255.
        w->setSectionEnd2((w->Tag() - 1) & 0xFF);
        w->setTag(reference);
        // The zero-based unit index is derived from the one-based binding.
        scaleLedBar(*w, obj.BindUnit - 1);
        break;
    case 11:
        connect(w, &TiInstrument::mouseDown, this, [this, guard] {
            // A press asks the block program to read the block named by the tag. The border starts
            // raised and is lowered on release.
            if (guard && m_blocks)
                m_blocks->ReadSingleBlock(guard->Tag());
        });
        connect(w, &TiInstrument::mouseUp, this, [guard] {
            if (guard)
                guard->setBorderStyle(ibsLowered);
        });
        w->setBorderStyle(ibsRaised);
        w->setTag(reference);
        scaleAnalogDisplay(*w, obj);
        break;
    default:
        break;
    }
    // This pairing lasts only until pictureLoaded moves it into m_controls.
    m_made.insert(&obj, w);
    return w;
}

// The stored range is only ever narrowed: a maximum above the block's is lowered to it, and a
// negative minimum is raised to 0. For example, 0..100 with a block maximum of 60 becomes 0..60,
// while 0..40 stays as it is.
void PictureRuntime::scaleKnob(TiInstrument &w, const TfrIoCompView &obj)
{
    const TBlockRec *b = block(obj.BindUnit - 1, obj.BindPoint - 1);
    if (!b) // no such block: the knob keeps its stored range and shows no value
        return;
    const KnobSetup s = KnobSetupFor(*b);
    if (w.PositionMax() > s.maximum)
        w.setPositionMax(s.maximum);
    if (w.PositionMin() < 0)
        w.setPositionMin(0);
    w.setTickLabelPrecision(s.decimals);
    w.setPositionDisplayPrecision(s.decimals);
    w.setPosition(s.position);
}

void PictureRuntime::scaleAnalogDisplay(TiInstrument &w, const TfrIoCompView &obj)
{
    const TBlockRec *b = block(obj.BindUnit - 1, obj.BindPoint - 1);
    if (!b)
        return;
    // Precision comes from the block type, and the shown value and units from BlockDisplayValue.
    // Without a block the instrument keeps what it had.
    const BlockDisplay d = BlockDisplayValue(*b);
    w.setPrecision(KnobDecimals(b->type));
    w.setValue(d.value);
    w.setUnitsText(d.units);
}

void PictureRuntime::scaleLedBar(TiInstrument &w, int unitIndex)
{
    // The block position is SectionEnd2 rounded and cut to its low byte, as set in
    // SetUpInstrument. The maximum is the parameter times the factor, e.g. time unit 2 with
    // parameter 50 gives 30.
    const TBlockRec *b = block(unitIndex, int(std::lround(w.SectionEnd2())) & 0xFF);
    if (!b) { // no block chosen or beyond the list: unscaled and empty
        w.setPositionMax(0);
        w.setPosition(0);
        return;
    }
    const double factor = TimeFactor(b->timeUnit);
    if (factor > 0)
        w.setPositionMax(b->parameter * factor);
}

void PictureRuntime::knobChanging(TiInstrument *knob)
{
    if (!knob || !m_control)
        return;
    // RemoteControl is told of every position change and returns the decimals to show. The single
    // value display is made on first use, kept for later knobs, and moved to the parent of
    // whichever knob is turning, 40 pixels above that knob; RemoteControl's knobDisplayHidden
    // signal hides it.
    const RemoteControl::KnobDisplay d = m_control->iIoCompKnobPositionChange(knob->Tag(), knob->Position());
    if (!m_knobDisplay) {
        m_knobDisplay = new TiSevenSegmentAnalog(knob->parentWidget());
        m_knobDisplay->setObjectName(QStringLiteral("KnobValueDisplay"));
        m_knobDisplay->resize(100, 34);
        connect(m_control, &RemoteControl::knobDisplayHidden, m_knobDisplay.data(), &QWidget::hide,
                Qt::UniqueConnection);
    }
    if (m_knobDisplay->parentWidget() != knob->parentWidget())
        m_knobDisplay->setParent(knob->parentWidget());
    m_knobDisplay->setPrecision(d.decimals);
    m_knobDisplay->setValue(knob->Position());
    m_knobDisplay->move(knob->x(), knob->y() - 40);
    m_knobDisplay->show();
    m_knobDisplay->raise();
}

void PictureRuntime::knobFinished(TiInstrument *knob)
{
    // Focus goes back to the picture surface. If RemoteControl refuses the final position, the
    // knob returns to the position that knobDownPosition reports and the value display is hidden;
    // an accepted position leaves both as they are.
    if (!knob)
        return;
    knob->setProperty("operated", false);
    if (m_picture && m_picture->PaintBox1())
        m_picture->PaintBox1()->setFocus();
    if (!m_control)
        return;
    if (!m_control->iIoCompKnobPositionChangeFinished(knob->Tag(), knob->Position())) {
        knob->setPosition(m_control->knobDownPosition());
        if (m_knobDisplay)
            m_knobDisplay->hide();
    }
}

// ---- refresh pass ----------------------------------------------------------------

void PictureRuntime::refreshInstrument(TiInstrument &w, const TfrIoCompView &obj, const TFtuRec &unit, int unitIndex)
{
    // p is the zero-based point. at() throws std::out_of_range for a point beyond the unit's
    // slots, which ends RefreshPicture's pass. Switch kinds 0 and 1 are left alone while the
    // unit's switch is held.
    const int p = obj.BindPoint - 1;
    switch (obj.InstrumentKind) {
    case 0:
        if (!unit.switchHeld)
            w.setActive(unit.yx.at(size_t(p)).state);
        break;
    case 1:
        if (!unit.switchHeld)
            w.setPosition(unit.yx.at(size_t(p)).state ? 1 : 0);
        break;
    case 2:
    case 4:
    case 7:
        w.setPosition(unit.yc.at(size_t(p)).value);
        break;
    case 5:
    case 6:
        w.setValue(unit.yc.at(size_t(p)).value);
        break;
    case 9: {
        // Kind 9 advances only while its digital point is on, and its maximum is rescaled on each
        // pass as in scaleLedBar. Its position is the seconds since the tick that
        // NotifyEventInstruments stored in SectionEnd1, e.g. 10000 stored and 25000 now give 15.0.
        // Once the position passes the maximum it is no longer advanced.
        if (!unit.yx.at(size_t(p)).state)
            break;
        const TBlockRec *b = block(unitIndex, int(std::lround(w.SectionEnd2())) & 0xFF);
        if (!b)
            break; // unscaled: stays empty
        const double factor = TimeFactor(b->timeUnit);
        if (factor > 0)
            w.setPositionMax(b->parameter * factor);
        if (w.PositionMax() >= w.Position() && m_env.clock)
            w.setPosition((m_env.clock->tickMs() - w.SectionEnd1()) / 1000.0);
        break;
    }
    default:
        break;
    }
}

// Analog and pulse arrays are compared byte by byte, so an unchanged NaN counts as equal, while
// 0.0 and -0.0 count as different.
bool PictureRuntime::UnitValues::operator==(const UnitValues &o) const
{
    return mark == o.mark && held == o.held && yx == o.yx && std::memcmp(yc.data(), o.yc.data(), sizeof yc) == 0 &&
           std::memcmp(ym.data(), o.ym.data(), sizeof ym) == 0;
}

namespace {

// Switch kinds 0 and 1 and LED bar kind 9 are visited on every pass, not only when their unit
// changes. Kind 9's position grows with the clock even while its unit's values stay the same.
bool followsMoreThanItsUnit(const TfrView &o)
{
    if (o.TypeCode != gtIoComp)
        return false;
    const int kind = static_cast<const TfrIoCompView &>(o).InstrumentKind;
    return kind == 0 || kind == 1 || kind == 9;
}

// The refresh of o would read a point that no unit has.
bool pointOutOfRange(const TfrView &o)
{
    const int p = o.BindPoint - 1;
    auto outside = [p](int n) { return p < 0 || p >= n; };
    switch (o.TypeCode) {
    case gtIoComp:
        switch (static_cast<const TfrIoCompView &>(o).InstrumentKind) {
        case 0:
        case 1:
        case 9:
            return outside(kDigitalSlots);
        case 2:
        case 4:
        case 5:
        case 6:
        case 7:
            return outside(kAnalogSlots);
        default:
            return false;
        }
    case gtMemo:
        return static_cast<const TfrMemoView &>(o).LampMode == 1 && outside(kAnalogSlots);
    case gtYx:
        return outside(kDigitalSlots);
    case gtYm:
        return outside(kPulseSlots);
    default:
        return false;
    }
}

// Both lists must be sorted ascending. The result is sorted and free of duplicates, e.g. {2, 5}
// merged with {3, 5} gives {2, 3, 5}.
void mergeInto(std::vector<uint32_t> &list, const std::vector<uint32_t> &more)
{
    const size_t mid = list.size();
    list.insert(list.end(), more.begin(), more.end());
    std::inplace_merge(list.begin(), list.begin() + std::ptrdiff_t(mid), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

} // namespace

// Each object goes either to the every-pass list or to the list of its zero-based unit, and
// indexes are pushed in rising order, so every list stays sorted. Unit lists ignore the station,
// so the same unit number in different stations shares one list. Objects with no unit that are not
// every-pass appear in no list and are visited only on full passes.
void PictureRuntime::buildRefreshIndex()
{
    m_byUnit.clear();
    m_everyPass.clear();
    m_indexedCount = 0;
    if (!m_picture)
        return;
    const ObjectList &objects = m_picture->Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const TfrView *o = objects[i].get();
        if (!o)
            continue;
        const int u = o->BindUnit - 1;
        if (followsMoreThanItsUnit(*o) || pointOutOfRange(*o)) {
            m_everyPass.push_back(uint32_t(i));
        } else if (u >= 0) {
            if (m_byUnit.size() <= size_t(u))
                m_byUnit.resize(size_t(u) + 1);
            m_byUnit[size_t(u)].push_back(uint32_t(i));
        }
    }
    // Each unit list also takes in the every-pass indexes, so visiting one unit list covers both.
    for (auto &list : m_byUnit)
        mergeInto(list, m_everyPass);
    // The object count at build time; RefreshPicture rebuilds the index when the picture's count
    // differs from it.
    m_indexedCount = objects.size();
}

bool PictureRuntime::changedUnits(std::vector<int> &positions)
{
    // Snapshots each unit's mark, held flag, digital states (one bit per slot), and analog and
    // pulse values. It appends the in-station position of every unit whose snapshot differs from
    // the last call. Without a point model it compares nothing and returns true.
    const PointModel *pm = m_env.points;
    if (!pm)
        return true;
    // The shape is compared before m_seen is resized, so a change is reported once and later calls
    // compare against the new shape. The first call with any station returns false, since nothing
    // has been seen yet.
    bool sameShape = pm->stationCount == m_seenStationCount && pm->stations.size() == m_seen.size();
    m_seenStationCount = pm->stationCount;
    m_seen.resize(pm->stations.size());
    for (size_t s = 0; s < pm->stations.size(); ++s) {
        const auto &units = pm->stations[s].units;
        auto &seen = m_seen[s];
        if (seen.size() != units.size()) {
            sameShape = false;
            seen.resize(units.size());
        }
        for (size_t u = 0; u < units.size(); ++u) {
            const TFtuRec &unit = units[u];
            UnitValues v;
            v.mark = unit.mark;
            v.held = unit.switchHeld;
            for (int k = 0; k < kDigitalSlots; ++k)
                v.yx |= uint32_t(unit.yx[size_t(k)].state ? 1 : 0) << k;
            for (int k = 0; k < kAnalogSlots; ++k)
                v.yc[size_t(k)] = unit.yc[size_t(k)].value;
            for (int k = 0; k < kPulseSlots; ++k)
                v.ym[size_t(k)] = unit.ym[size_t(k)].value;
            if (!(v == seen[u])) {
                seen[u] = v;
                positions.push_back(int(u));
            }
        }
    }
    return sameShape;
}

bool PictureRuntime::refreshObject(size_t i, TfrView &o, const TFtuRec &u)
{
    // Returns true when the object's painted look changed and its area needs repainting.
    // Instruments always return false, and an instrument with OPC items is not refreshed here.
    const int p = o.BindPoint - 1;
    switch (o.TypeCode) {
    case gtIoComp: {
        TiInstrument *w = Control(int(i));
        if (!w || w->OPCItemCount() > 0)
            return false;
        refreshInstrument(*w, static_cast<const TfrIoCompView &>(o), u, o.BindUnit - 1);
        return false; // the control repaints itself when a property changes
    }
    case gtMemo: {
        auto &m = static_cast<TfrMemoView &>(o);
        if (m.LampMode != 1)
            return false;
        // Only the first line holds the value. LampOn is cleared on every refresh of a lamp-mode
        // memo.
        const QString text = f72(u.yc.at(size_t(p)).value);
        m.LampOn = false;
        if (m.Lines.isEmpty()) {
            m.Lines << text;
            return true;
        }
        if (m.Lines.first() == text)
            return false;
        m.Lines.first() = text;
        return true;
    }
    case gtYx: {
        auto &y = static_cast<TfrYxView &>(o);
        const int state = u.yx.at(size_t(p)).state ? 1 : 0;
        const bool changed = y.State != state;
        y.State = state;
        return changed;
    }
    case gtYm: {
        // Width 15 with two decimals; the text is compared and replaced in the same way as the
        // memo's.
        const QString text = QString::asprintf("%15.2f", u.ym.at(size_t(p)).value);
        if (o.Lines.isEmpty()) {
            o.Lines << text;
            return true;
        }
        if (o.Lines.first() == text)
            return false;
        o.Lines.first() = text;
        return true;
    }
    case gtFtu: {
        // Units with a mark below 1 keep their previous state. Digital slot 11 on gives state 2,
        // otherwise 1.
        if (u.mark < 1)
            return false;
        auto &f = static_cast<TfrFtuView &>(o);
        // A unit that stopped answering keeps its colour and is marked
        // "comm lost" like its values.
        const int state = u.yx[11].state ? 2 : 1;
        const bool changed = f.UnitState != state;
        f.UnitState = state;
        return changed;
    }
    default:
        return false;
    }
}

void PictureRuntime::RefreshPicture(int unit)
{
    // unit is the zero-based unit that just replied. m_lastRepaints and m_lastRegion report what
    // this call repainted. Charts and animated controls are refreshed even while the designer is
    // busy; in that case object refresh is skipped and the next pass is made full.
    m_lastRepaints = 0;
    m_lastRegion = QRegion();
    if (!m_picture)
        return;
    m_picture->RefreshGifControls();
    m_picture->SampleCharts(unit);
    if (m_env.designerBusy && m_env.designerBusy()) {
        m_indexStale = true;
        return;
    }
    const ObjectList &objects = m_picture->Objects();
    // A changed object count means the index no longer matches the picture, so it is rebuilt and
    // the pass made full.
    if (objects.size() != m_indexedCount) {
        buildRefreshIndex();
        m_indexStale = true;
    }
    // Which objects to visit: every one on the first pass after a load or
    // a change of the model's shape; otherwise those of the replying unit,
    // of units whose values changed in between, and the every-pass ones.
    std::vector<int> others;
    const bool sameShape = changedUnits(others);
    const bool full = m_indexStale || !sameShape;
    m_indexStale = false;
    // On a partial pass the visit starts from the every-pass list, or from the replying unit's
    // list, which already contains it. The first other changed unit copies that list into merged,
    // so m_byUnit is never altered; each further unit is merged in.
    const std::vector<uint32_t> *visit = &m_everyPass;
    std::vector<uint32_t> merged;
    if (!full) {
        if (unit >= 0 && size_t(unit) < m_byUnit.size())
            visit = &m_byUnit[size_t(unit)];
        for (int o : others) {
            if (o == unit || o < 0 || size_t(o) >= m_byUnit.size())
                continue;
            if (visit != &merged) {
                merged = *visit;
                visit = &merged;
            }
            mergeInto(merged, m_byUnit[size_t(o)]);
        }
    }
    QRegion dirty, controls;
    auto handle = [&](size_t i) {
        TfrView *o = objects[i].get();
        if (!o)
            return;
        // Objects whose unit cannot be found are skipped.
        const TFtuRec *u = unitOf(*o);
        if (!u)
            return;
        // a pulse object's text runs on beyond its frame: the old text's
        // extent is repainted as well
        const QString before = o->TypeCode == gtYm ? o->Lines.value(0) : QString();
        const bool lost = u->silentSince.isValid();
        // m_lost grows lazily to the object count and holds whether each object's unit was silent
        // on its last visit. A change there repaints an object that shows a unit value, even when
        // refreshObject reports nothing.
        if (m_lost.size() < objects.size())
            m_lost.resize(objects.size(), 0);
        const bool lostChanged = m_lost[i] != char(lost);
        m_lost[i] = char(lost);
        if (o->TypeCode == gtIoComp)
            if (TiInstrument *w = Control(int(i)))
                w->setCommLost(lost);
        if (!refreshObject(i, *o, *u) && !(lostChanged && ShowsUnitValue(*o))) {
            // a control repaints itself when it changes, and the picture
            // beneath it with it
            if (o->TypeCode == gtIoComp)
                if (const TiInstrument *w = Control(int(i)))
                    controls += w->geometry();
            return;
        }
        // For a pulse object, the repaint covers the old text's extent together with the new one.
        QRect r = ChangeRect(*o);
        if (!before.isEmpty())
            r |= ChangeRect(*o, &before);
        dirty += r;
        ++m_lastRepaints;
    };
    // A throw, such as at() reaching for a point a unit lacks, stops the pass, but the region
    // gathered so far still goes to RepaintChanged.
    try {
        if (full) {
            for (size_t i = 0; i < objects.size(); ++i)
                handle(i);
        } else {
            for (uint32_t i : *visit)
                handle(i);
        }
    } catch (const std::exception &) {
        // the pass ends here; the next reply starts a new one
    }
    m_lastRegion = dirty;
    // controls holds the areas of instruments that repaint themselves, passed apart from the dirty
    // object areas.
    m_picture->RepaintChanged(dirty, controls);
}

void PictureRuntime::NotifyEventInstruments(int station, int unit, int point)
{
    // Station, unit and point are zero-based. Each kind 9 instrument bound to exactly that point
    // is reset to 0; when the point is now on, the current tick goes into SectionEnd1, from which
    // refreshInstrument counts seconds.
    if (!m_picture || !m_env.points)
        return;
    const ObjectList &objects = m_picture->Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const TfrView *o = objects[i].get();
        if (!o || o->TypeCode != gtIoComp || static_cast<const TfrIoCompView *>(o)->InstrumentKind != 9)
            continue;
        if (o->BindStation - 1 != station || o->BindUnit - 1 != unit || o->BindPoint - 1 != point)
            continue;
        TiInstrument *w = Control(int(i));
        const TFtuRec *u = unitOf(*o);
        if (!w || !u || point < 0 || point >= kDigitalSlots)
            continue;
        w->setPosition(0);
        if (u->yx[size_t(point)].state && m_env.clock)
            w->setSectionEnd1(double(m_env.clock->tickMs()));
    }
}

// ---- hints --------------------------------------------------------------------------

PictureRuntime::Hint PictureRuntime::HintFor(const TfrView &o) const
{
    // Hot spots get only their target picture's name, 8 pixels wide per character and 20 high (12
    // characters give 96 by 20), and never the silent lines. An empty size means no hint, as when
    // the unit is missing or the point is out of range.
    Hint h;
    if (auto *hot = dynamic_cast<const TfrHotView *>(&o)) {
        h.text = hot->TargetPicture;
        h.size = QSize(8 * int(h.text.size()), 20);
        return h;
    }
    const TFtuRec *u = unitOf(o);
    if (!u)
        return h;
    const int p = o.BindPoint - 1;
    // Throws for a point outside the unit's slots, so a bad binding ends in an empty hint instead
    // of an out-of-range read.
    auto checked = [](int i, int n) {
        if (i < 0 || i >= n)
            throw std::out_of_range("point");
        return size_t(i);
    };
    try {
        switch (o.TypeCode) {
        case gtMemo:
            if (static_cast<const TfrMemoView &>(o).LampMode != 1)
                break;
            {
                const TYcRec &yc = u->yc[checked(p, kAnalogSlots)];
                h.text = u->name + CR + CR + yc.name + f72(yc.value);
                if (!yc.unitText.trimmed().isEmpty())
                    h.text += QLatin1Char(' ') + yc.unitText.trimmed();
                h.size = QSize(120, 50);
            }
            break;
        case gtYx: {
            const TYxRec &yx = u->yx[checked(p, kDigitalSlots)];
            h.text = u->name + CR + CR + yx.name + CR + (yx.state ? QStringLiteral("On") : QStringLiteral("Off"));
            // The width grows with the point name, e.g. a 12-character name gives 104, and is
            // never below 80.
            h.size = QSize(std::max(80, 8 * int(yx.name.size()) + 8), 66);
            break;
        }
        case gtFtu:
            h.text = u->name + CR + CR;
            // A unit hint lists its first ten analog slots, one per line.
            for (int i = 0; i < 10; ++i)
                h.text += u->yc[size_t(i)].name + f72(u->yc[size_t(i)].value) + CR;
            h.size = QSize(120, 180);
            break;
        case gtYm: {
            const TYmRec &ym = u->ym[checked(p, kPulseSlots)];
            h.text = u->name + CR + CR + ym.name + QString::asprintf("%14.2f", ym.value);
            h.size = QSize(120, 50);
            break;
        }
        default:
            break;
        }
    } catch (const std::out_of_range &) {
        h = Hint{}; // a point the unit does not have: no hint
    }
    // The values of a unit out of touch are its last ones: since when, and
    // how old they are; a unit whose replies are refused is not called
    // silent.
    if (!h.text.isEmpty() && u->silentSince.isValid()) {
        h.text += CR + (u->fault.isEmpty() ? QStringLiteral("no reply") : u->fault) + QStringLiteral(" since ") +
                  u->silentSince.time().toString(QStringLiteral("hh:mm:ss"));
        if (m_env.clock) {
            const qint64 age = u->silentSince.secsTo(m_env.clock->now());
            h.text += CR + QStringLiteral("value age ") + AgeText(age);
        }
        // The silent lines widen the hint to at least 150 pixels and add 40 to its height.
        h.size = QSize(std::max(h.size.width(), 150), h.size.height() + 40);
    }
    return h;
}

QString AgeText(qint64 seconds)
{
    // Negative ages count as 0. For example, 45 gives "45 s", 125 gives "2 min 05 s", 3725 gives
    // "1 h 02 min" and 90000 gives "1 d 1 h".
    seconds = std::max<qint64>(0, seconds);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (seconds < 86400)
        return QStringLiteral("%1 h %2 min").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1 d %2 h").arg(seconds / 86400).arg(seconds / 3600 % 24);
}

namespace {
// Clear of the cursor's arrow (about 12 x 19 pixels at the usual size).
const QPoint kHintOffset(16, 20);
} // namespace

void PictureRuntime::showHint(const Hint &h, const QPoint &pos)
{
    // The previous hint is deleted first, so m_hint holds the only label. pos is in picture
    // coordinates: it is mapped through ToSurface and then to the screen, or used as it is when
    // there is no surface.
    delete m_hint.data();
    QWidget *surface = m_picture ? m_picture->PaintBox1() : nullptr;
    auto *label = new QLabel(m_env.window, Qt::ToolTip | Qt::FramelessWindowHint);
    label->setObjectName(QStringLiteral("HintWindow"));
    QString shown = h.text;
    shown.replace(CR, QLatin1Char('\n'));
    label->setText(shown);
    label->setProperty("HintText", h.text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setAutoFillBackground(true);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, toQColor(0xB5FDD7));
    pal.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(pal);
    label->setMargin(2);
    label->setFrameShape(QFrame::Box);
    // The hint stands below and right of the cursor and lets every click
    // through, so a hot spot answers a click the moment the cursor arrives.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setWindowFlag(Qt::WindowTransparentForInput);
    label->setFocusPolicy(Qt::NoFocus);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    const QPoint corner = (surface ? surface->mapToGlobal(m_picture->ToSurface(pos)) : pos) + kHintOffset;
    label->setGeometry(QRect(corner, h.size));
    label->show();
    m_hint = label;
}

void PictureRuntime::PaintBox1MouseMove(const QPoint &pos)
{
    if (!m_picture || m_picture->Objects().empty())
        return;
    // When the environment provides the stationLoaded hook, hints and cursors wait until it
    // reports true.
    if (m_env.stationLoaded && !m_env.stationLoaded())
        return;
    QWidget *surface = m_picture->PaintBox1();
    const ObjectList &objects = m_picture->Objects();
    m_pointer = pos;
    // The hint stays while the pointer rests on its object and goes as soon
    // as the pointer leaves it.
    if (m_hintShowing && !pointerOnHintObject())
        HideHint();
    // Objects under the pointer are checked in list order. While no hint shows, the first object
    // that yields one gets it and starts the timer; a memo, digital, pulse or unit object also
    // becomes the selection, with a unit object keeping the previous point. The last object under
    // the pointer decides the cursor.
    for (size_t i = 0; i < objects.size(); ++i) {
        const TfrView *o = objects[i].get();
        if (!o || !o->Contains(pos))
            continue;
        if (!m_hintShowing) {
            const Hint h = HintFor(*o);
            if (!h.size.isEmpty() || (o->TypeCode == gtHot)) {
                showHint(h, pos);
                m_hintShowing = true;
                m_hintObject = int(i);
                if (m_env.timers)
                    m_env.timers->start(kTimer3);
                if (o->TypeCode == gtMemo || o->TypeCode == gtYx || o->TypeCode == gtYm || o->TypeCode == gtFtu) {
                    m_sel.station = uint16_t(o->BindStation - 1);
                    m_sel.unit = uint16_t(o->BindUnit - 1);
                    if (o->TypeCode != gtFtu)
                        m_sel.point = uint16_t(o->BindPoint - 1);
                }
            }
        }
        if (surface)
            surface->setCursor(o->TypeCode == gtHot ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

bool PictureRuntime::pointerOnHintObject() const
{
    // True only while the hint's object still exists at its index and contains the last pointer
    // position.
    if (!m_picture || m_hintObject < 0 || size_t(m_hintObject) >= m_picture->Objects().size())
        return false;
    const TfrView *o = m_picture->Objects()[size_t(m_hintObject)].get();
    return o && o->Contains(m_pointer);
}

void PictureRuntime::Timer3Timer()
{
    // Every second while the pointer rests on the object: the hint shows
    // the values (and their age) as they are now.
    if (m_hintShowing && pointerOnHintObject() && m_hint) {
        const Hint h = HintFor(*m_picture->Objects()[size_t(m_hintObject)]);
        if (!h.text.isEmpty() && h.text != m_hint->property("HintText").toString()) {
            QString shown = h.text;
            shown.replace(CR, QLatin1Char('\n'));
            m_hint->setText(shown);
            m_hint->setProperty("HintText", h.text);
            m_hint->resize(h.size);
        }
        return;
    }
    HideHint();
}

void PictureRuntime::HideHint()
{
    // Also fine with no hint showing: it then only stops the timer and resets the state.
    delete m_hint.data();
    if (m_env.timers)
        m_env.timers->stop(kTimer3);
    m_hintShowing = false;
    m_hintObject = -1;
}

// ---- mouse press and menus ---------------------------------------------------------

void PictureRuntime::openMenu(QMenu *menu, const QPoint &globalPos)
{
    if (!menu)
        return;
    // When the environment provides a menu hook, it opens the menu in place of the blocking exec.
    if (m_env.openMenu)
        m_env.openMenu(menu, globalPos);
    else
        menu->exec(globalPos);
}

void PictureRuntime::PaintBox1MouseDown(const QPoint &pos, Qt::MouseButton button)
{
    if (!m_picture)
        return;
    QWidget *surface = m_picture->PaintBox1();
    // Any press gives focus to the nearest QScrollArea that encloses the surface.
    for (QWidget *w = surface; w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->setFocus();
            break;
        }
    if (button != Qt::RightButton) // left presses on hot spots are the picture's own
        return;
    if (m_picture->Objects().empty() || (m_env.stationLoaded && !m_env.stationLoaded()))
        return;
    // the menus to open, decided before any opens: an item's action may
    // change the picture
    struct Pending {
        QMenu *menu;
        PictureSelection sel;
    };
    // Each object under the pointer that has a menu and a valid binding adds one entry, so
    // overlapping objects open their menus one after another.
    QList<Pending> pending;
    const ObjectList &objects = m_picture->Objects();
    for (size_t i = 0; i < objects.size(); ++i) {
        const TfrView *o = objects[i].get();
        if (!o || !o->Contains(pos))
            continue;
        QMenu *menu = nullptr;
        if (o->TypeCode == gtYx)
            menu = m_popupYx;
        else if (o->TypeCode == gtYm)
            menu = m_popupYm;
        else if (o->TypeCode == gtMemo && static_cast<const TfrMemoView *>(o)->LampMode == 1)
            menu = m_popupYc;
        else if (o->TypeCode == gtFtu)
            menu = m_popupFtu;
        if (!menu || !validBinding(*o))
            continue;
        PictureSelection sel;
        sel.station = uint16_t(o->BindStation - 1);
        sel.unit = uint16_t(o->BindUnit - 1);
        sel.point = uint16_t(o->BindPoint - 1);
        sel.object = uint16_t(i);
        pending << Pending{menu, sel};
    }
    const QPoint global = surface ? surface->mapToGlobal(pos) : pos;
    // Each menu opens with m_sel set to its own object. The control item is enabled only when the
    // loggedIn hook exists and returns true.
    for (const Pending &p : pending) {
        m_sel = p.sel;
        if (p.menu == m_popupYx)
            if (QAction *control = m_popupYx->findChild<QAction *>(QStringLiteral("YxYaoKong")))
                control->setEnabled(m_env.loggedIn && m_env.loggedIn());
        openMenu(p.menu, global);
    }
}

} // namespace scada
