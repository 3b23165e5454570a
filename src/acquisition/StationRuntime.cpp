/*
 * Runs the master station around its point model, acquisition mode and status texts. The
 * constructor defines Timer1, Timer4 and Timer6, wires the port's received batches, line events
 * and opened signal into the serial link, and relays the status object's signals as its own.
 * Loading or installing a model ends in finishLoad, which gives the poll cycle, the message list
 * and the port a fresh start. PauseAcquisition and ResumeAcquisition stop and restart the poll
 * timers around configuration work, and the private LinkEvents and PollEvents overrides turn what
 * the parts report into signals.
 */
#include "acquisition/StationRuntime.h"

#include "acquisition/PointModelLoader.h"
#include "platform/Prompt.h"

namespace scada {

using namespace runtime;

// Members are built in declaration order, m_later before both parts; m_link is handed m_poll
// before m_poll is constructed and, per its header, only keeps the reference.
StationRuntime::StationRuntime(const QString &programDir, Database *db, BytePort *port, TimerService *timers,
                               Clock *clock, Prompt *prompt, QObject *parent)
    : QObject(parent), m_programDir(programDir), m_db(db), m_port(port), m_timers(timers), m_clock(clock),
      m_prompt(prompt), m_later(timers),
      m_link(m_model, m_mode, m_status, hooks, m_poll, *this, programDir, port, timers, clock, m_later),
      m_poll(m_model, m_mode, m_status, hooks, m_link, *this, timers, clock, m_prompt, m_later)
{
    // The timer callbacks capture this, which is why the destructor stops these three timers.
    m_timers->define(kTimer4, kPollInterval, [this] { m_poll.Timer4Timer(); });
    m_timers->define(kTimer6, kSupervisionInterval, [this] { m_poll.Timer6Timer(); });
    m_timers->define(kTimer1, kConnectionInterval, [this] { m_link.Timer1Timer(); });
    // The runtime is the connection context, so these lambdas are disconnected when it is
    // destroyed.
    connect(m_port, &BytePort::received, this, [this](const QByteArray &batch) { m_link.OnReceiveBytes(batch); });
    connect(m_port, &BytePort::lineEvent, this, [this](BytePort::LineEvent e) { m_link.MSCommComm(e); });
    connect(m_port, &BytePort::opened, this, [this] { m_link.lineConnected(); });
    connect(&m_status, &StationStatus::statusTextChanged, this, &StationRuntime::statusTextChanged);
    connect(&m_status, &StationStatus::messageInserted, this, &StationRuntime::messageInserted);
    connect(&m_status, &StationStatus::messagesCleared, this, &StationRuntime::messagesCleared);
}

StationRuntime::~StationRuntime()
{
    // Pending continuations are cancelled and the timers stopped before the members, the link and
    // the poll cycle among them, are destroyed.
    m_later.cancelAll();
    m_timers->stop(kTimer1);
    m_timers->stop(kTimer4);
    m_timers->stop(kTimer6);
}

// ---------------------------------------------------------------- model --

QString StationRuntime::blocksPath() const
{
    return BlocksFilePath(m_programDir);
}

void StationRuntime::ClearBlocks()
{
    const TStationRec *st = m_model.station();
    // One empty TBlocks per unit of the station; without a station the list is empty.
    m_model.blocks.assign(st ? st->units.size() : 0, TBlocks());
}

void StationRuntime::LoadBlocks()
{
    const TStationRec *st = m_model.station();
    m_model.blocks = LoadBlocksFile(m_programDir, st ? st->units.size() : 0);
}

void StationRuntime::SaveBlocks()
{
    SaveBlocksFile(m_programDir, m_model.blocks);
}

void StationRuntime::LoadPointModel()
{
    QStringList leftOut;
    QString blocksProblem;
    // Without a database the result is an empty model; the loader fills leftOut with the units it
    // skipped and blocksProblem with any trouble in the block file.
    PointModel loaded = m_db ? LoadPointModelFrom(*m_db, m_programDir, &leftOut, &blocksProblem) : PointModel();
    // The new model and the current one are both passed before the current one is replaced.
    CarryLiveStates(loaded, m_model);
    m_model = std::move(loaded);
    // Only a modem station with a station record is made ready to dial.
    m_link.setDialReady(m_model.useModem && m_model.station());
    finishLoad();
    if (!leftOut.isEmpty())
        m_status.InsertMessage(QStringLiteral("Only 61 units are supervised; not loaded: ") +
                               leftOut.join(QStringLiteral(", ")));
    if (!blocksProblem.isEmpty()) {
        // A block-file problem goes to the message list with a date and, when a prompt is given,
        // to the operator as a notice.
        m_status.InsertMessage(StationStatus::DatedLine(m_clock->now(), blocksProblem));
        if (m_prompt)
            m_prompt->notice(blocksProblem);
    }
}

void StationRuntime::InstallPointModel(PointModel model)
{
    m_model = std::move(model);
    if (TStationRec *st = m_model.station()) {
        // A station with more units than kMaxUnits keeps only its first kMaxUnits, and unitCount
        // is taken from the trimmed list.
        if (st->units.size() > size_t(kMaxUnits))
            st->units.resize(kMaxUnits);
        st->unitCount = uint8_t(st->units.size());
        m_model.useModem = st->useModem;
        // A station without a modem leaves the dial-ready flag unchanged here.
        if (st->useModem)
            m_link.setDialReady(true);
    }
    if (m_model.blocks.empty())
        ClearBlocks();
    finishLoad();
}

void StationRuntime::finishLoad()
{
    // Fresh cycle state for the new model.
    m_poll.restart();
    // The list is cleared before the port is opened, so a port failure that openForNewModel
    // reports stays in the list.
    m_status.ClearMessages();
    m_link.openForNewModel();
    // The step is given the station pointer, which is null when the model has no station.
    m_poll.setStep(m_model.station());
    emit modelLoaded();
}

// ------------------------------------------------------------ acquisition --

void StationRuntime::PauseAcquisition()
{
    // Timer1 and the port are left as they are.
    m_mode = ModePaused;
    m_timers->stop(kTimer2);
    m_timers->stop(kTimer4);
    m_timers->stop(kTimer6);
}

void StationRuntime::ResumeAcquisition()
{
    // If the reload throws, the steps below are skipped and the mode stays paused.
    LoadPointModel();
    m_link.RestartLink();
    // Timer2 is started again only when it has an interval.
    if (m_timers->interval(kTimer2) > 0)
        m_timers->start(kTimer2);
    m_timers->start(kTimer4);
    m_mode = ModePolling;
}

// --------------------------------------------------------------- status --

QString StationRuntime::clockText() const
{
    return StationStatus::ClockText(m_clock->now());
}

// ---------------------------------------------------------- part events --

void StationRuntime::echo(const QString &line)
{
    emit monitorLine(line);
}

void StationRuntime::refreshUnit(int unit)
{
    // The station index is always 0.
    emit unitRefreshed(0, unit);
}

void StationRuntime::unitSilent(int unit, const QDateTime &since)
{
    emit unitWentSilent(unit, since);
}

void StationRuntime::frameReceived(const QString &text, int length, quint8 checksum)
{
    emit monitorFrame(text, length, checksum);
}

void StationRuntime::badFramesCounted(quint32 count)
{
    emit badFramesChanged(count);
}

void StationRuntime::timeoutsCounted(quint32 count)
{
    emit timeoutsChanged(count);
}

void StationRuntime::rejectionsCounted(quint32 count)
{
    emit rejectedChanged(count);
}

void StationRuntime::controlEnded(bool ok)
{
    if (ok)
        emit controlSucceeded();
    else
        emit controlFailed();
}

// Called later from the event loop, and not at all once the runtime is gone.
void StationRuntime::programReadFailed()
{
    // The hook is checked when the queued call runs, not when it is queued.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hooks.programReadError)
                hooks.programReadError();
        },
        Qt::QueuedConnection);
}

} // namespace scada
