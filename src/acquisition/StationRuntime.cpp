#include "acquisition/StationRuntime.h"

#include "acquisition/PointModelLoader.h"
#include "acquisition/RuntimeTimers.h"

namespace scada {

using namespace runtime;

StationRuntime::StationRuntime(const QString &programDir, Database *db, BytePort *port, TimerService *timers,
                               Clock *clock, Prompt *prompt, QObject *parent)
    : QObject(parent), m_programDir(programDir), m_db(db), m_port(port), m_timers(timers), m_clock(clock),
      m_prompt(prompt)
{
    m_timers->define(kTimer4, kPollInterval, [this] { Timer4Timer(); });
    m_timers->define(kTimer6, kSupervisionInterval, [this] { Timer6Timer(); });
    m_timers->define(kTimer1, kConnectionInterval, [this] { Timer1Timer(); });
    connect(m_port, &BytePort::received, this, &StationRuntime::OnReceiveBytes);
    connect(m_port, &BytePort::lineEvent, this, &StationRuntime::MSCommComm);
    connect(&m_status, &StationStatus::statusTextChanged, this, &StationRuntime::statusTextChanged);
    connect(&m_status, &StationStatus::messageInserted, this, &StationRuntime::messageInserted);
    connect(&m_status, &StationStatus::messagesCleared, this, &StationRuntime::messagesCleared);
}

StationRuntime::~StationRuntime()
{
    for (int id : std::as_const(m_pendingShots))
        m_timers->cancelSingleShot(id);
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
    PointModel loaded = m_db ? LoadPointModelFrom(*m_db, m_programDir, &leftOut) : PointModel();
    // A reload keeps the live states and values of the units that stay as
    // they were (same name, address and size): an input that stayed on is
    // no new event at the next reply.
    if (TStationRec *fresh = loaded.station())
        if (const TStationRec *old = m_model.station())
            for (TFtuRec &u : fresh->units)
                for (const TFtuRec &o : old->units)
                    if (o.name == u.name && o.address == u.address && o.size == u.size) {
                        for (size_t ch = 0; ch < u.yx.size(); ++ch) {
                            u.yx[ch].state = o.yx[ch].state;
                            u.yx[ch].previous = o.yx[ch].previous;
                            u.yc[ch].value = o.yc[ch].value;
                            u.yc[ch].lastRecorded = o.yc[ch].lastRecorded;
                        }
                        for (size_t ch = 0; ch < u.ym.size(); ++ch)
                            u.ym[ch].value = o.ym[ch].value;
                        u.lastReply = o.lastReply;
                        u.silentSince = o.silentSince;
                        break;
                    }
    m_model = std::move(loaded);
    m_dialReady = m_model.useModem && m_model.station();
    finishLoad();
    if (!leftOut.isEmpty())
        InsertMessage(QStringLiteral("Only 61 units are supervised; not loaded: ") +
                      leftOut.join(QStringLiteral(", ")));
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
            m_dialReady = true;
    }
    if (m_model.blocks.empty())
        ClearBlocks();
    finishLoad();
}

void StationRuntime::finishLoad()
{
    // Fresh cycle state for the new model.
    m_pollCursor = 0;
    m_timers->stop(kTimer4);
    ClearMessages();
    m_openFailureShown = false;
    m_portResult = OpenPort();
    m_waitForTimer = false;
    const TStationRec *st = m_model.station();
    if (st && !st->useModem && st->linkOption) {
        m_timers->setInterval(kTimer4, std::max(1, int(st->delayOrCycle)));
        m_waitForTimer = true;
    } else if (m_timers->interval(kTimer4) != kPollInterval) {
        // A station without a cycle of its own polls at the standard step.
        m_timers->setInterval(kTimer4, kPollInterval);
    }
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
