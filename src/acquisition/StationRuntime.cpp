#include "acquisition/StationRuntime.h"

#include "acquisition/PointModelLoader.h"
#include "platform/Prompt.h"

namespace scada {

using namespace runtime;

StationRuntime::StationRuntime(const QString &programDir, Database *db, BytePort *port, TimerService *timers,
                               Clock *clock, Prompt *prompt, QObject *parent)
    : QObject(parent), m_programDir(programDir), m_db(db), m_port(port), m_timers(timers), m_clock(clock),
      m_prompt(prompt), m_later(timers), m_link(*this, programDir, port, timers, clock, m_later),
      m_poll(*this, timers, clock, m_prompt, m_later)
{
    m_timers->define(kTimer4, kPollInterval, [this] { Timer4Timer(); });
    m_timers->define(kTimer6, kSupervisionInterval, [this] { Timer6Timer(); });
    m_timers->define(kTimer1, kConnectionInterval, [this] { Timer1Timer(); });
    connect(m_port, &BytePort::received, this, &StationRuntime::OnReceiveBytes);
    connect(m_port, &BytePort::lineEvent, this, &StationRuntime::MSCommComm);
    connect(m_port, &BytePort::opened, this, [this] { m_link.lineConnected(); });
    connect(&m_status, &StationStatus::statusTextChanged, this, &StationRuntime::statusTextChanged);
    connect(&m_status, &StationStatus::messageInserted, this, &StationRuntime::messageInserted);
    connect(&m_status, &StationStatus::messagesCleared, this, &StationRuntime::messagesCleared);
}

StationRuntime::~StationRuntime()
{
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
    PointModel loaded = m_db ? LoadPointModelFrom(*m_db, m_programDir, &leftOut, &blocksProblem) : PointModel();
    CarryLiveStates(loaded, m_model);
    m_model = std::move(loaded);
    m_link.setDialReady(m_model.useModem && m_model.station());
    finishLoad();
    if (!leftOut.isEmpty())
        InsertMessage(QStringLiteral("Only 61 units are supervised; not loaded: ") +
                      leftOut.join(QStringLiteral(", ")));
    if (!blocksProblem.isEmpty()) {
        InsertMessage(datedLine(blocksProblem));
        if (m_prompt)
            m_prompt->notice(blocksProblem);
    }
}

void StationRuntime::InstallPointModel(PointModel model)
{
    m_model = std::move(model);
    if (TStationRec *st = m_model.station()) {
        if (st->units.size() > size_t(kMaxUnits))
            st->units.resize(kMaxUnits);
        st->unitCount = uint8_t(st->units.size());
        m_model.useModem = st->useModem;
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
    ClearMessages();
    m_link.openForNewModel();
    m_poll.setStep(m_model.station());
    emit modelLoaded();
}

// ----------------------------------------------------------------- link --

bool StationRuntime::OpenPort()
{
    return m_link.OpenPort();
}

void StationRuntime::ReopenPort()
{
    m_link.ReopenPort();
}

void StationRuntime::ClosePort()
{
    m_link.ClosePort();
}

void StationRuntime::DialUnit(const QString &phone)
{
    m_link.DialUnit(phone);
}

void StationRuntime::PauseAcquisition()
{
    m_mode = ModePaused;
    m_timers->stop(kTimer2);
    m_timers->stop(kTimer4);
    m_timers->stop(kTimer6);
}

void StationRuntime::ResumeAcquisition()
{
    LoadPointModel();
    RestartLink();
    if (m_timers->interval(kTimer2) > 0)
        m_timers->start(kTimer2);
    m_timers->start(kTimer4);
    m_mode = ModePolling;
}

// --------------------------------------------------------------- status --

QString StationRuntime::panelText(int panel) const
{
    return m_status.panelText(panel);
}

void StationRuntime::setPanelText(int panel, const QString &text)
{
    m_status.setPanelText(panel, text);
}

void StationRuntime::InsertMessage(const QString &line)
{
    m_status.InsertMessage(line);
}

void StationRuntime::ClearMessages()
{
    m_status.ClearMessages();
}

void StationRuntime::showClock()
{
    setPanelText(5, clockText());
}

QString StationRuntime::clockText() const
{
    return StationStatus::ClockText(m_clock->now());
}

QString StationRuntime::datedLine(const QString &text) const
{
    return StationStatus::DatedLine(m_clock->now(), text);
}

} // namespace scada
