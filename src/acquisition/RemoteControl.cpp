/*
 * Carries out operator commands on the plant: switching a unit output behind a password, writing a
 * function block's parameter from a knob, and setting the clock of all units. A switch first
 * selects station, unit and item, then checks that the point is an enabled output and runs the
 * password dialog. It then holds polling and queues a switch frame, and m_switchName stays set
 * until the runtime's success or failure signal adds a dated line. A parameter write is a
 * read-modify-write: after confirmation the block's record is read, patched by block type in
 * HandleParamReply and written back, and the unit's answer ends the write and resumes polling. The
 * two hooks added in the constructor are removed in the destructor.
 */
#include "acquisition/RemoteControl.h"

#include "acquisition/StationRuntime.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"

#include <QMetaObject>

namespace scada {

namespace {
const QString kTimer6 = QStringLiteral("Timer6");
} // namespace

// ------------------------------------------------------------ password --

void PasswordCheck::reset()
{
    m_attempts = 0;
    m_mayClose = false;
}

PasswordCheck::Result PasswordCheck::submit(const QString &typed, Prompt &prompt)
{
    // Attempts are counted before the comparison, so the first try is attempt 1, and only reset()
    // sets the count back to zero.
    ++m_attempts;
    if (typed == m_password) {
        m_mayClose = true;
        return Result::Accepted;
    }
    prompt.information(QStringLiteral("Password is invalid !"));
    m_mayClose = false;
    // Example: a second wrong entry shows "invalid" and then "only once". A third shows "invalid",
    // then "no chance", and returns Exhausted with closing allowed. A correct entry is accepted on
    // any try because it is checked first.
    if (m_attempts == 2)
        prompt.information(QStringLiteral("You have only once !"));
    if (m_attempts >= 3) {
        prompt.information(QStringLiteral("You have no chance !"));
        m_mayClose = true; // closes through Close
        return Result::Exhausted;
    }
    return Result::Invalid;
}

// ------------------------------------------------------------- helpers --

int FirstOutputPoint(const TFtuRec &unit)
{
    // Example: a unit of size 1 has its first output at point 12, any other size at point 6.
    return unit.size == 1 ? 12 : 6;
}

std::optional<Frame> BuildControlFrame(const TFtuRec &unit, int point)
{
    const int first = FirstOutputPoint(unit);
    if (point < first || point >= unit.channels())
        return std::nullopt;
    // Example: on a unit of size 1, point 14 gives bit 1 << (14 - 12) = 0x04.
    const uint8_t bit = uint8_t(1u << (point - first));
    const bool on = unit.yx[size_t(point)].state;
    // The value is 0 for a point that is on and the bit for one that is off, so the frame always
    // asks for the opposite of the stored state.
    return BuildSwitchFrame(unit.address, bit, on ? 0 : bit);
}

// -------------------------------------------------------- RemoteControl --

RemoteControl::RemoteControl(StationRuntime &rt, TimerService &timers, Clock &clock, Prompt &prompt, QObject *parent)
    : QObject(parent), m_rt(rt), m_timers(timers), m_clock(clock), m_prompt(prompt)
{
    // The ids are kept so the destructor can remove these hooks, whose lambdas capture this.
    m_paramReplyHook = m_rt.hooks.paramReply.add([this](const Frame &f) { HandleParamReply(f); });
    m_blockRecordWhilePollingHook =
        m_rt.hooks.blockRecordWhilePolling.add([this](const Frame &f) { HandleRecordWhilePolling(f); });
    // These signals arrive for every control the runtime finishes; switchEnded turns them into a
    // line only while a switch name is set.
    connect(&m_rt, &StationRuntime::controlSucceeded, this, [this] { switchEnded(true); });
    connect(&m_rt, &StationRuntime::controlFailed, this, [this] { switchEnded(false); });
}

// Every switch the operator confirmed ends with a line in the message list
// (the runtime shows "control ok!" in the status bar, "Control Faild!" in a box).
void RemoteControl::switchEnded(bool ok)
{
    // With no switch under way, or one already reported, nothing is added, so a repeated signal
    // adds no second line.
    if (m_switchName.isEmpty())
        return;
    m_rt.status().InsertMessage(StationStatus::DatedLine(
        m_clock.now(), m_switchName + (ok ? QStringLiteral("  control ok!") : QStringLiteral("  Control Faild!"))));
    // Clearing the name lets SwitchOutput accept a switch again, since it refuses while a name is
    // set.
    m_switchName.clear();
}

RemoteControl::~RemoteControl()
{
    m_rt.hooks.paramReply.remove(m_paramReplyHook);
    m_rt.hooks.blockRecordWhilePolling.remove(m_blockRecordWhilePollingHook);
}

bool RemoteControl::select(int reference)
{
    if (reference < 0)
        return false;
    const PointRef r = DecodeReference(reference);
    return select(r.station, r.unit, r.item);
}

bool RemoteControl::select(int station, int unit, int item)
{
    // The range is checked before narrowing to uint16_t, so a value such as 0x10000 is refused
    // instead of wrapping to 0.
    if (station < 0 || unit < 0 || item < 0 || station > 0xFFFF || unit > 0xFFFF || item > 0xFFFF)
        return false;
    m_sel.station = uint16_t(station);
    m_sel.unit = uint16_t(unit);
    m_sel.item = uint16_t(item);
    // The selection is stored even when false is returned.
    return selectedUnit() != nullptr;
}

TFtuRec *RemoteControl::selectedUnit()
{
    // The model holds one station.
    auto *units = m_rt.model().units();
    // Only station 0 resolves to a unit.
    if (m_sel.station != 0 || !units || m_sel.unit >= units->size())
        return nullptr;
    return &(*units)[m_sel.unit];
}

TBlockRec *RemoteControl::selectedBlock()
{
    if (!selectedUnit())
        return nullptr;
    auto &lists = m_rt.model().blocks;
    // Blocks are listed per unit and then per item; if either index is out of range, there is no
    // block.
    if (m_sel.unit >= lists.size() || m_sel.item >= lists[m_sel.unit].size())
        return nullptr;
    return &lists[m_sel.unit][m_sel.item];
}

uint8_t RemoteControl::selectedAddress()
{
    const TFtuRec *u = selectedUnit();
    return u ? u->address : 0;
}

// A block's record lives at its stored position, which differs from its
// list index once a block spans several records.
int RemoteControl::selectedRecordPosition()
{
    const TBlockRec *b = selectedBlock();
    // Without a block, the item index itself is used as the record position.
    return b ? b->position : m_sel.item;
}

// ------------------------------------------------------------- switch --

bool RemoteControl::iSwitchKindClick(int reference, int kind, bool active)
{
    if (!select(reference))
        return false;
    return YxYaoKongClick(kind, active);
}

void RemoteControl::iSwitchKindMouseDown(int reference)
{
    // A true result from select means selectedUnit() is not null, so this dereference is sound.
    if (select(reference))
        selectedUnit()->switchHeld = true;
}

void RemoteControl::iSwitchKindMouseUp(int reference)
{
    if (select(reference))
        selectedUnit()->switchHeld = false;
}

bool RemoteControl::ControlPointClick(int station, int unit, int point)
{
    if (!select(station, unit, point))
        return false;
    // Rotary leaves the stored state as it is, so the point is toggled.
    return YxYaoKongClick(InstrumentKind::Rotary, false);
}

bool RemoteControl::SwitchOutput(int unit, int point, bool on, const QString &origin)
{
    std::vector<TFtuRec> *units = m_rt.model().units();
    if (!units || unit < 0 || unit >= int(units->size()) || point < 0 || point >= kDigitalSlots)
        return false;
    const TFtuRec &u = (*units)[size_t(unit)];
    const TYxRec &p = u.yx[size_t(point)];
    const int first = FirstOutputPoint(u);
    // The switch is refused while the poll cycle has a switch pending or an operator switch is
    // open.
    if (!p.controlEnabled || point < first || point >= u.channels() || m_rt.poll().switchPending() ||
        !m_switchName.isEmpty())
        return false;
    // A point already in the requested state sends nothing and still counts as success.
    if (p.state == on)
        return true;
    const auto bit = uint8_t(1u << (point - first));
    m_rt.status().InsertMessage(StationStatus::DatedLine(
        m_clock.now(), QStringLiteral("%1  %2  switch %3 from %4").arg(u.name, p.name, on ? "on" : "off", origin)));
    m_rt.poll().holdPolling();
    m_switchName = u.name + QStringLiteral("  ") + p.name;
    // Unlike BuildControlFrame, the value sets the requested state directly: the bit for on, 0 for
    // off.
    m_rt.poll().QueueControl(BuildSwitchFrame(u.address, bit, on ? bit : 0));
    return true;
}

bool RemoteControl::YxYaoKongClick(int kind, bool active)
{
    TFtuRec *u = selectedUnit();
    if (!u || m_sel.item >= kDigitalSlots)
        return false;
    TYxRec &p = u->yx[m_sel.item];
    // For a rocker, its Active value becomes the point's state first, so the frame built below
    // asks for the opposite of Active.
    if (kind == InstrumentKind::Rocker)
        p.state = active;
    else if (kind != InstrumentKind::Rotary)
        return false;
    // Only an enabled output of the unit can be switched: a point below the
    // first output has no bit in the switch frame.
    if (!p.controlEnabled || !BuildControlFrame(*u, m_sel.item)) {
        m_prompt.information(QStringLiteral("Not a control point"));
        return false;
    }
    // With no dialog runner installed, the switch is refused.
    if (!m_passwordDialog || !m_passwordDialog(PasswordRequest{p.name, u->password, p.state, u->name}))
        return false;
    // The dialog may have run the event loop: the model can have been
    // reloaded meanwhile, so the unit and point are looked up again.
    u = selectedUnit();
    if (!u)
        return false;
    // The frame is rebuilt from the unit looked up again, so it uses the point's state as it is
    // now.
    const std::optional<Frame> frame = BuildControlFrame(*u, m_sel.item);
    if (!frame)
        return false;
    m_rt.poll().holdPolling();
    m_switchName = u->name + QStringLiteral("  ") + u->yx[m_sel.item].name;
    m_rt.poll().QueueControl(*frame);
    return true;
}

// -------------------------------------------------------- parameters --

RemoteControl::KnobDisplay RemoteControl::iIoCompKnobPositionChange(int reference, double value)
{
    // The result of select is ignored; with no block, the decimals are those of type 0.
    select(reference);
    const TBlockRec *b = selectedBlock();
    KnobDisplay d;
    d.decimals = KnobDecimals(b ? b->type : 0);
    d.text = QString::number(value, 'f', d.decimals);
    return d;
}

bool RemoteControl::iIoCompKnobPositionChangeFinished(int reference, double position)
{
    // When no write starts, the display is hidden and polling is resumed here.
    if (ApplyKnobValue(reference, position))
        return true;
    emit knobDisplayHidden();
    m_rt.backToPolling();
    m_rt.poll().resumePolling();
    return false;
}

QString RemoteControl::KnobQuestion(int reference, double position)
{
    // The question as it always read, then what it is about: the unit,
    // the block behind the knob and the value it gets.
    QString text = QStringLiteral("Are you sure ?");
    select(reference);
    if (const TFtuRec *u = selectedUnit()) {
        const TBlockRec *b = selectedBlock();
        // The block number is shown 1-based: item 1 reads "block 2".
        text += QLatin1Char('\n') + u->name + QStringLiteral(", block %1: set to ").arg(m_sel.item + 1) +
                QString::number(position, 'f', KnobDecimals(b ? b->type : 0));
    }
    return text;
}

bool RemoteControl::ApplyKnobValue(int reference, double position)
{
    if (!m_prompt.yesNo(KnobQuestion(reference, position)))
        return false;
    // Polling is held before the block check; a false return from the no-block case sends the
    // caller down its resume path.
    m_rt.poll().holdPolling();
    emit knobDisplayHidden();
    select(reference);
    TBlockRec *b = selectedBlock();
    if (!b)
        return false; // no block behind the knob: nothing to write
    if (const std::optional<int32_t> v = KnobValueFor(b->type, position)) {
        m_value = *v;
        // A comparator's parameter field is left as it is: a time unit of 0 becomes 1, and the
        // value goes into the record only when it is written.
        if (b->type == kComparatorBlock) {
            if (b->timeUnit == 0)
                b->timeUnit = 1;
        } else {
            b->parameter = m_value;
        }
    }
    m_valueCopy = m_value;
    // HandleRecordWhilePolling acts only while this flag is set.
    m_writePending = true;
    m_rt.enterParamWrite();
    ReadBlockParam();
    return true;
}

void RemoteControl::ReadBlockParam()
{
    const int pos = selectedRecordPosition();
    // The read covers a single record, from pos to pos.
    m_rt.link().SendFrame(BuildReadRecordFrame(selectedAddress(), pos, pos));
}

void RemoteControl::endWrite()
{
    m_writePending = false;
    m_timers.stop(kTimer6);
    m_rt.poll().resumePolling();
    m_rt.backToPolling();
}

void RemoteControl::HandleParamReply(const Frame &f)
{
    // Byte 2 of the last sent frame is its command; WriteRecord there means this reply answers the
    // write.
    if (f[0] == kFrameStart && m_rt.link().lastSent()[2] == Cmd::WriteRecord) {
        // A record or data reply here answers an earlier request (a read
        // repeated while a poll reply was still on the line): the unit's
        // answer to the write is still to come.
        if (f[2] == Cmd::ReadRecord || f[2] == Cmd::ReadData)
            return;
        m_writePending = false;
        // ParamWritten is queued, so its information box opens after this reply handler has
        // returned.
        if (f[2] == Cmd::Ack)
            QMetaObject::invokeMethod(this, &RemoteControl::ParamWritten, Qt::QueuedConnection);
        else
            m_rt.status().InsertMessage(QStringLiteral("set data error"));
        m_rt.backToPolling();
        m_rt.poll().resumePolling();
        return;
    }
    // A record reply to the read is patched using the block type in byte 4.
    if (f[0] == kFrameStart && f[2] == Cmd::ReadRecord) {
        writeByType(f[4], f);
        return;
    }
    // Any other frame sends the read request again.
    ReadBlockParam();
}

void RemoteControl::HandleRecordWhilePolling(const Frame &f)
{
    // Only the record of a confirmed write that is still open is written
    // back: any other record would put the value into the wrong block.
    const TBlockRec *b = selectedBlock();
    // Bytes 23 and 24 hold the record address high byte first: for example, 0x01 and 0x2C give
    // 300.
    const int address = (f[23] << 8) | f[24];
    if (b && m_writePending && address == RecordAddress(selectedRecordPosition()))
        writeByType(b->type, f);
}

void RemoteControl::writeByType(int type, const Frame &record)
{
    if (IsTimerBlock(type))
        WriteTimerParam(record);
    else if (IsCounterBlock(type))
        WriteCounterParam(record);
    else if (type == kComparatorBlock)
        WriteComparatorParam(record);
    else if (m_rt.mode() == StationRuntime::ModeParamWrite)
        endWrite(); // a record without a writable parameter ends the write
}

void RemoteControl::writeRecord(Frame record)
{
    // The record is written back at the same position it was read from.
    m_rt.link().SendFrame(BuildWriteRecordFrame(record, selectedRecordPosition()));
}

void RemoteControl::WriteTimerParam(const Frame &record)
{
    Frame r = record;
    PutTimerValue(r, m_value);
    writeRecord(r);
}

void RemoteControl::WriteCounterParam(const Frame &record)
{
    Frame r = record;
    PutCounterValue(r, m_value);
    writeRecord(r);
}

void RemoteControl::WriteComparatorParam(const Frame &record)
{
    Frame r = record;
    // When the comparator value cannot be placed in the record, the write ends and nothing is
    // sent.
    if (!PutComparatorValue(r, m_value)) {
        endWrite();
        return;
    }
    writeRecord(r);
}

void RemoteControl::ParamWritten()
{
    m_rt.status().InsertMessage(QStringLiteral("set data ok"));
    emit parameterWritten();
    m_prompt.information(QStringLiteral("set data ok"));
}

// -------------------------------------------------------------- clock --

bool RemoteControl::SysSetTimeCmdExecute()
{
    // With the default unit word, the question reads "Set all QEL time?".
    if (!m_prompt.yesNo(QStringLiteral("Set all %1 time?").arg(m_unitWord)))
        return false;
    return m_rt.link().SendFrame(BuildSetClockFrame(m_clock.now()));
}

} // namespace scada
