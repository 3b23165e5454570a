#include "acquisition/StationRuntime.h"

#include "acquisition/PointModelLoader.h"

#include "common/Errors.h"
#include "platform/Prompt.h"
#include "platform/SerialBytePort.h"

#include <QDir>
#include <QLocale>
#include <QScopedValueRollback>

#include <algorithm>
#include <cstring>

namespace scada {

namespace {
const QString kTimer1 = QStringLiteral("Timer1");
const QString kTimer2 = QStringLiteral("Timer2");
const QString kTimer4 = QStringLiteral("Timer4");
const QString kTimer6 = QStringLiteral("Timer6");
constexpr int kPollInterval = 400;
constexpr int kSupervisionInterval = 500;
constexpr int kConnectionInterval = 1000;
} // namespace

StationRuntime::StationRuntime(const QString &programDir, Database *db, BytePort *port,
                               TimerService *timers, Clock *clock, Prompt *prompt, QObject *parent)
    : QObject(parent), m_programDir(programDir), m_db(db), m_port(port), m_timers(timers),
      m_clock(clock), m_prompt(prompt)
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

// Schedules a continuation that is cancelled if the runtime goes away first.
static int scheduleOn(TimerService *timers, QList<int> &pending, int ms, std::function<void()> fn)
{
    auto id = std::make_shared<int>(0);
    *id = timers->singleShot(ms, [&pending, id, fn = std::move(fn)] {
        pending.removeOne(*id);
        fn();
    });
    pending.append(*id);
    return *id;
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
    m_model = m_db ? LoadPointModelFrom(*m_db, m_programDir, &leftOut) : PointModel();
    m_dialReady = m_model.useModem && m_model.station();
    finishLoad();
    if (!leftOut.isEmpty())
        InsertMessage(QStringLiteral("Only 61 units are supervised; not loaded: ") + leftOut.join(QStringLiteral(", ")));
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

// ----------------------------------------------------------------- link --

QString StationRuntime::portName() const
{
    const TStationRec *st = m_model.station();
    return st ? st->portName : QString();
}

bool StationRuntime::portOpen() const
{
    return m_port->isOpen();
}

// Closes the port and opens it again on the device "COMn" maps to now: a
// USB adapter that came back under another name, or a simulator restarted
// on a new pty, is found. Errors the port raises meanwhile are not line
// events of their own.
bool StationRuntime::openResolved()
{
    QScopedValueRollback quiet(m_inLineEvent, true);
    if (m_port->isOpen())
        m_port->close();
    const int n = ComPortNumber(portName());
    if (n > 0)
        m_device = ComPortDevice(m_programDir, n);
    if (m_device.isEmpty())
        return false;
    if (!m_port->open(m_device))
        m_port->close();
    return m_port->isOpen();
}

bool StationRuntime::OpenPort()
{
    m_timers->stop(kTimer4);
    const QString name = portName();
    if (name.isEmpty() || ComPortNumber(name) <= 0) {
        QScopedValueRollback quiet(m_inLineEvent, true);
        if (m_port->isOpen())
            m_port->close();
        return false;
    }
    const bool open = openResolved();
    if (open) {
        reportLineBack();
        m_timers->start(kTimer4);
    } else {
        lineLost(name);
    }
    return open;
}

void StationRuntime::RestartLink()
{
    m_timers->stop(kTimer4);
    m_portResult = OpenPort();
}

void StationRuntime::ReopenPort()
{
    if (m_closing)
        return;
    const QString name = portName();
    if (!openResolved()) {
        if (!name.isEmpty())
            lineLost(name);
        return;
    }
    reportLineBack();
    QScopedValueRollback quiet(m_inLineEvent, true);
    m_port->discardInput();
    m_port->discardOutput();
}

void StationRuntime::ClosePort()
{
    QScopedValueRollback quiet(m_inLineEvent, true);
    if (m_port->isOpen())
        m_port->close();
}

// The port is down: said once per outage (status panel 0 and one message
// line), and tried again every kLineRetryMs until it opens.
void StationRuntime::lineLost(const QString &name)
{
    if (!m_lineDown)
        m_lineWatchTicks = 0;
    m_lineDown = true;
    reportOpenFailure(name);
    scheduleLineRetry();
}

// While the port is down the poll timer, which also keeps the clock of the
// status bar, is stopped: the watch ticks every second for the clock and
// tries the port every kLineRetryMs.
void StationRuntime::scheduleLineRetry()
{
    if (m_closing || m_lineRetryId >= 0)
        return;
    m_lineRetryId = scheduleOn(m_timers, m_pendingShots, kLineRetryMs / 2, [this] {
        m_lineRetryId = -1;
        if (m_closing || !m_lineDown || m_port->isOpen())
            return;
        showClock();
        if (++m_lineWatchTicks % 2) {
            scheduleLineRetry();
            return;
        }
        // A modem station redials from its own schedule once the port is back.
        RestartLink();
    });
}

void StationRuntime::reportLineBack()
{
    if (m_lineDown && m_openFailureShown)
        setPanelText(0, QString());
    m_lineDown = false;
    m_openFailureShown = false;
    if (m_lineRetryId >= 0) {
        m_timers->cancelSingleShot(m_lineRetryId);
        m_pendingShots.removeOne(m_lineRetryId);
        m_lineRetryId = -1;
    }
}

void StationRuntime::DialUnit(const QString &phone)
{
    m_modemConnected = false;
    m_rxCount = 0;
    SendFrame(QByteArray("ATX2DT") + phone.toLatin1() + '\r');
    setPanelText(0, QStringLiteral("Dialog..."));
    setPanelText(3, QStringLiteral("send: ") + phone);
}

void StationRuntime::Timer1Timer()
{
    const TStationRec *st = m_model.station();
    if (!st)
        return;
    // The counter is wide enough for every delay the station form accepts.
    ++m_connTick;
    if (st->linkOption) {
        if (m_connTick >= 4) {
            m_connTick = 4;
            SendFrame(m_pollFrame);
        }
        return;
    }
    const int d = st->delayOrCycle;
    if (m_connTick >= 4 && m_connTick <= d - 1)
        SendFrame(m_pollFrame);
    if (m_connTick == d + 1)
        SendFrame(QByteArray("+++"));
    else if (m_connTick == d + 2)
        SendFrame(QByteArray("ATH0\r"));
    else if (m_connTick == d + 3)
        setPanelText(0, QStringLiteral("DisConnected!"));
    else if (m_connTick == d + 6)
        m_portResult = OpenPort();
    else if (m_connTick == d + 13) {
        m_connTick = 0;
        m_dialReady = true;
        m_timers->stop(kTimer1);
    }
}

void StationRuntime::MSCommComm(BytePort::LineEvent e)
{
    // Errors the port raises while it is being closed or reopened belong to
    // that work: they never start another reopen.
    if (m_inLineEvent || m_closing)
        return;
    QScopedValueRollback guard(m_inLineEvent, true);
    const bool reopen = e == BytePort::LineEvent::Framing || e == BytePort::LineEvent::RxParity
                        || e == BytePort::LineEvent::DcbError || e == BytePort::LineEvent::RxOverflow
                        || e == BytePort::LineEvent::Overrun;
    if (reopen) {
        // A line that fails again as soon as it is open is closed and left
        // to the retry instead of being reopened without pause.
        const qint64 now = m_clock->tickMs();
        if (m_burstReopens == 0 || now - m_burstStart > kLineRetryMs) {
            m_burstStart = now;
            m_burstReopens = 0;
        }
        if (++m_burstReopens > kLineReopenBurst) {
            if (m_port->isOpen())
                m_port->close();
            if (!portName().isEmpty())
                lineLost(portName());
            return;
        }
    }
    switch (e) {
    case BytePort::LineEvent::Framing:
    case BytePort::LineEvent::RxParity:
    case BytePort::LineEvent::DcbError:
        ReopenPort();
        break;
    case BytePort::LineEvent::RxOverflow:
    case BytePort::LineEvent::Overrun:
        ReopenPort();
        if (m_port->isOpen())
            m_port->discardInput();
        break;
    case BytePort::LineEvent::TxFull:
        m_port->discardOutput();
        break;
    default:
        break;
    }
}

void StationRuntime::holdPolling()
{
    m_timers->stop(kTimer4);
}

void StationRuntime::resumePolling()
{
    m_timers->start(kTimer4);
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

void StationRuntime::ShutdownLink()
{
    m_timers->stop(kTimer2);
    m_timers->stop(kTimer4);
    // A closed line is not reopened only to be closed again.
    if (m_port->isOpen()) {
        SendFrame(QByteArray("+++"));
        SendFrame(QByteArray("ATH0\r"));
    }
    m_closing = true;
    m_timers->stop(kTimer1);
    m_timers->stop(kTimer4);
    m_timers->stop(kTimer6);
    ClosePort();
    // Nothing may reopen or write to the port after this.
    for (int id : std::as_const(m_pendingShots))
        m_timers->cancelSingleShot(id);
    m_pendingShots.clear();
    m_lineRetryId = -1;
}

// ---------------------------------------------------------- frame layer --

bool StationRuntime::SendFrame(const QByteArray &bytes)
{
    if (bytes.size() > kRxCapacity)
        return true;
    if (!m_port->isOpen()) {
        // While the line is down nothing goes out: its retry reopens it and
        // polling resumes from there.
        if (m_lineDown || m_closing)
            return false;
        RestartLink();
        if (!m_port->isOpen())
            return false;
        // The line gets 100 ms to settle before the bytes go out.
        scheduleOn(m_timers, m_pendingShots, 100, [this, bytes] { sendNow(bytes); });
        return true;
    }
    return sendNow(bytes);
}

bool StationRuntime::sendNow(const QByteArray &bytes)
{
    m_rxCount = 0;
    m_port->discardInput();
    m_timers->stop(kTimer4);
    std::memcpy(m_lastSent.data(), bytes.constData(), std::min<size_t>(bytes.size(), kFrameSize));
    if (m_monitorEcho)
        emit monitorLine(QString::fromUtf8("发送：")
                         + HexText(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size())));
    setPanelText(1, m_status.panelText(1) == QLatin1String("send") ? QStringLiteral("send...") : QStringLiteral("send"));
    if (m_port->isOpen() && !m_port->write(bytes)) {
        setPanelText(1, QStringLiteral("send error  "));
        ReopenPort();
        m_timers->stop(kTimer6);
        m_timers->start(kTimer4);
        return false;
    }
    m_awaitingReply = true;
    m_lastSendTick = m_clock->tickMs();
    m_timers->start(kTimer6);
    return true;
}

void StationRuntime::OnReceiveBytes(const QByteArray &batch)
{
    if (batch.size() > 1024)
        return;
    const auto *b = reinterpret_cast<const uint8_t *>(batch.constData());
    const int n = int(batch.size());
    if (m_monitorEcho && (n <= 2 || b[2] != Cmd::ReadData)) {
        QString line = QString::fromUtf8("收到：");
        const QString hex = HexText(b, n);
        for (int i = 0; i < n; ++i)
            line += QLatin1Char(' ') + hex.mid(i * 3, 2);
        emit monitorLine(line);
    }
    AssembleFrame(b, n);
}

void StationRuntime::connectDetection(const uint8_t *bytes, int n)
{
    if (n == kFrameSize)
        return;
    const QByteArray text(reinterpret_cast<const char *>(bytes), n);
    if (!text.contains("CONNECT"))
        return;
    m_dialAttempt = 0;
    m_connTick = 0;
    setPanelText(0, QStringLiteral("Connected !"));
    m_modemConnected = true;
    m_awaitingReply = false;
    m_timers->stop(kTimer4);
    m_timers->stop(kTimer6);
    m_timers->start(kTimer1);
}

void StationRuntime::AssembleFrame(const uint8_t *bytes, int n)
{
    setPanelText(1, QStringLiteral("send  Receive"));
    if (m_mode == ModePaused || n <= 0)
        return;
    if (m_model.useModem && !m_modemConnected) {
        connectDetection(bytes, n);
        return;
    }
    if (m_rxCount + n <= kRxCapacity) {
        const bool wasEmpty = m_rxCount == 0;
        std::memcpy(m_rx.data() + m_rxCount, bytes, size_t(n));
        if (wasEmpty && m_rx[0] != kFrameStart) {
            // Noise: dropped batch by batch until one starts a frame.
            m_rxCount = 0;
            m_timers->restart(m_switchPending ? kTimer6 : kTimer4);
            return;
        }
        m_rxCount += n;
    }
    // A connected modem call keeps its schedule: it polls until its hang-up
    // and only then may the next unit be dialled.
    const bool inCall = m_model.useModem && m_modemConnected;
    if (!inCall)
        m_timers->stop(kTimer1);
    while (m_rxCount >= kFrameSize) {
        if (!frameChecks(m_rx.data())) {
            // Noise ahead of a frame (a stray start byte): the next start
            // byte in what was collected begins the frame. Without one the
            // bytes are handed on as they are and judged there.
            const auto *next = static_cast<const uint8_t *>(std::memchr(m_rx.data() + 1, kFrameStart, size_t(m_rxCount - 1)));
            if (next) {
                const int skip = int(next - m_rx.data());
                std::memmove(m_rx.data(), next, size_t(m_rxCount - skip));
                m_rxCount -= skip;
                continue;
            }
        }
        // Each complete frame leaves the buffer as it is handed on; what
        // follows stays only when it starts another frame.
        Frame f;
        std::memcpy(f.data(), m_rx.data(), kFrameSize);
        const int rest = m_rxCount - kFrameSize;
        if (rest > 0 && m_rx[kFrameSize] == kFrameStart) {
            std::memmove(m_rx.data(), m_rx.data() + kFrameSize, size_t(rest));
            m_rxCount = rest;
        } else {
            m_rxCount = 0;
        }
        dispatch(f);
        if (!inCall)
            m_dialReady = true;
    }
}

bool StationRuntime::frameChecks(const uint8_t *b) const
{
    if (b[0] != kFrameStart)
        return false;
    if (FrameChecksum(b) == b[25])
        return true;
    // A data reply is summed over the unit's own analog mask in bytes 3-4.
    if (b[2] == Cmd::ReadData) {
        const int pos = m_model.unitByAddress(b[1]);
        if (pos < 0)
            return false;
        Frame c;
        std::memcpy(c.data(), b, kFrameSize);
        const uint32_t mask = AnalogMask(m_model.ycFlags, pos);
        c[3] = uint8_t(mask & 0xFF);
        c[4] = uint8_t((mask >> 8) & 0xFF);
        return FrameChecksum(c) == c[25];
    }
    return false;
}

void StationRuntime::dispatch(const Frame &f)
{
    switch (m_mode) {
    case ModePolling:
        HandleDataReply(f.data(), kFrameSize);
        break;
    case ModeProgramRead:
        if (hooks.programReply)
            hooks.programReply(f);
        break;
    case ModeParamWrite:
        if (hooks.paramReply)
            hooks.paramReply(f);
        break;
    case ModeSwitchPending:
        SendFrame(m_switchFrame);
        m_switchSentTick = m_clock->tickMs();
        m_mode = ModePolling;
        break;
    case ModeSingleBlockRead:
        if (hooks.blockReply)
            hooks.blockReply(f);
        break;
    default:
        break;
    }
}

void StationRuntime::QueueControl(const Frame &frame)
{
    m_mode = ModeSwitchPending;
    m_awaitingReply = true;
    m_timers->start(kTimer6);
    m_retryCount = 0;
    m_switchFrame = frame;
    m_rxCount = 0;
    setPanelText(1, QStringLiteral("Control Send .."));
    m_switchPending = true;
    m_retryDelay = 800;
    m_switchSentTick = -1; // not sent yet
}

// ----------------------------------------------------------- poll cycle --

void StationRuntime::showClock()
{
    setPanelText(5, clockText());
}

QString StationRuntime::clockText() const
{
    return StationStatus::ClockText(m_clock->now());
}

void StationRuntime::pollStep()
{
    if (m_model.useModem)
        PollModem();
    else
        PollDirect();
}

void StationRuntime::Timer4Timer()
{
    if (m_mode == ModePolling)
        pollStep();
    showClock();
}

void StationRuntime::NextPoll()
{
    m_mode = ModePolling;
    if (m_recovering)
        return; // the time-out recovery restarts the poll timer itself
    if (m_waitForTimer) {
        m_timers->start(kTimer4);
        return;
    }
    pollStep();
    showClock();
}

void StationRuntime::PollDirect()
{
    TStationRec *st = m_model.station();
    if (!st)
        return;
    m_rxCount = 0;
    m_pollFrame.fill(0);
    auto &units = st->units;
    if (units.empty())
        return;
    const int last = int(units.size()) - 1;
    m_pollCursor = uint8_t(m_pollCursor + 1);
    if (m_pollCursor > last) {
        m_pollCursor = 0;
    } else {
        while (units[m_pollCursor].mark < 1) {
            m_pollCursor = uint8_t(m_pollCursor + 1);
            if (m_pollCursor > last) {
                m_pollCursor = 0;
                break;
            }
        }
    }
    m_pollFrame[0] = kFrameStart;
    const TFtuRec &u = units[m_pollCursor];
    if (u.name.isEmpty())
        return;
    m_pollFrame[1] = u.address;
    setPanelText(3, u.name);
    m_polledName = u.name;
    m_polledPos = m_pollCursor;
    m_pollFrame[2] = Cmd::ReadData;
    SealFrame(m_pollFrame);
    if (!SendFrame(m_pollFrame))
        setPanelText(1, QStringLiteral("Comm Error!"));
}

void StationRuntime::PollModem()
{
    if (++m_idleCounter > 600) {
        m_idleCounter = 0;
        m_dialReady = true;
        if (++m_dialAttempt > 2)
            m_dialAttempt = 0;
    }
    TStationRec *st = m_model.station();
    if (!st)
        return;
    auto &units = st->units;
    if (!m_dialReady)
        return;
    m_idleCounter = 0;
    m_dialReady = false;
    if (m_dialAttempt == 0 && !units.empty()) {
        m_pollCursor = uint8_t(m_pollCursor + 1);
        if (m_pollCursor > int(units.size()) - 1)
            m_pollCursor = 0;
        m_pollFrame = BuildReadDataFrame(units[m_pollCursor].address, true);
    }
    // A unit is dialled only when the step may dial: a call that does not
    // connect is retried after 600 steps.
    if (!units.empty() && m_pollCursor < units.size() && !units[m_pollCursor].phone.isEmpty())
        DialUnit(units[m_pollCursor].phone);
}

void StationRuntime::HandleDataReply(const uint8_t *frame, int len)
{
    const int n = std::clamp(len, 0, kFrameSize);
    Frame c{};
    std::memcpy(c.data(), frame, size_t(n));
    // The unit computed its checksum over its own analog mask in bytes 3-4.
    const int pos = m_model.unitByAddress(c[1]);
    const uint32_t mask = pos >= 0 ? AnalogMask(m_model.ycFlags, pos) : 0;
    c[3] = uint8_t(mask & 0xFF);
    c[4] = uint8_t((mask >> 8) & 0xFF);

    if (c[0] != kFrameStart || n != kFrameSize) {
        ++m_badFrames;
        emit badFramesChanged(m_badFrames);
    }
    QString text;
    if (n >= 2 && c[0] == 'C' && c[1] == 'o')
        text = QString::fromLatin1(reinterpret_cast<const char *>(c.data()), n);
    else
        text = HexText(c.data(), n);
    ++m_frames;
    m_totalBytes += quint32(n);
    emit monitorFrame(text, n, c[25]);

    if (c[0] == kFrameStart && c[2] == Cmd::Ack) {
        const bool wasPending = m_switchPending;
        m_awaitingReply = false;
        m_switchPending = false;
        m_switchSentTick = -1;
        m_timers->start(kTimer4);
        setPanelText(1, QStringLiteral("control ok!"));
        m_mode = ModePolling;
        if (wasPending)
            reportControl(true);
        return;
    }
    if (c[0] == kFrameStart && c[2] == Cmd::ReadRecord) {
        m_awaitingReply = false;
        if (hooks.blockRecordWhilePolling)
            hooks.blockRecordWhilePolling(c);
    } else if (c[0] == kFrameStart && c[2] == Cmd::ReadData) {
        unsigned sum = 0;
        for (int i = 0; i <= n - 2; ++i)
            sum += c[i];
        if (uint8_t(sum & 0xFF) != c[25])
            return; // ignored; supervision times out
        if (pos < 0) {
            // No unit has this address: nothing to apply it to.
            ++m_badFrames;
            emit badFramesChanged(m_badFrames);
            return;
        }
        m_awaitingReply = false;
        m_idleCounter = 0;
        TFtuRec &u = m_model.station()->units[size_t(pos)];
        const QDateTime now = m_clock->now();
        u.lastReply = now.time();
        u.silentSince = QDateTime();
        const QString eventTime = now.time().toString(QStringLiteral("hh:mm:ss"));
        DecodeDigital(u, c[5], c[6], c[19]);
        if (hooks.recordDigitalChanges)
            hooks.recordDigitalChanges(0, pos, eventTime);
        DecodeAnalog(u, c.data());
        if (hooks.recordAnalogHistory)
            hooks.recordAnalogHistory(1);
        if (!m_closing)
            emit unitRefreshed(0, pos);
        // Units that answer their polls keep the supervision from timing
        // out: a switch still unacknowledged after the retry delay is sent
        // again from here, and given up after the same count of resends.
        if (m_switchPending && m_switchSentTick >= 0
            && m_clock->tickMs() - m_switchSentTick > m_retryDelay + 1000) {
            if (m_retryCount > m_resendLimit) {
                giveUpSwitch();
            } else {
                ++m_retryCount;
                setPanelText(1, QStringLiteral("Control Send times[%1]").arg(m_retryCount));
                SendFrame(m_switchFrame);
                m_switchSentTick = m_clock->tickMs();
                return;
            }
        }
    }
    NextPoll();
}

void StationRuntime::markResent()
{
    scheduleOn(m_timers, m_pendingShots, 100, [this] {
        m_lastSendTick = m_clock->tickMs();
        m_retryDelay = 800;
    });
}

void StationRuntime::resendLastSent()
{
    SendFrame(m_lastSent);
}

// A port that does not open would otherwise leave the station silent with
// nothing on screen: the operator is told once until the port opens again.
void StationRuntime::reportOpenFailure(const QString &name)
{
    setPanelText(0, QStringLiteral("Cannot open %1").arg(name));
    if (m_openFailureShown)
        return;
    m_openFailureShown = true;
    const QString device = m_device.isEmpty() ? QStringLiteral("no device") : m_device;
    const QString why = m_port->errorString().isEmpty() ? QString() : QStringLiteral(": ") + m_port->errorString();
    InsertMessage(datedLine(name + QStringLiteral(" (") + device + QStringLiteral(") cannot be opened") + why));
}

QString StationRuntime::datedLine(const QString &text) const
{
    return StationStatus::DatedLine(m_clock->now(), text);
}

// A switch that was resent as often as allowed without an acknowledgement.
void StationRuntime::giveUpSwitch()
{
    m_switchPending = false;
    m_retryCount = 0;
    m_switchSentTick = -1;
    reportControl(false);
}

// The end of a queued switch: every one ends acknowledged or given up (a
// box that does not hold the poll); the command that queued it says so in
// the message list.
void StationRuntime::reportControl(bool ok)
{
    if (ok) {
        emit controlSucceeded();
        return;
    }
    emit controlFailed();
    if (m_prompt)
        m_prompt->notice(QStringLiteral("Control Faild!"));
}

void StationRuntime::silentUnit()
{
    m_timers->stop(kTimer6);
    ++m_timeouts;
    emit timeoutsChanged(m_timeouts);
    setPanelText(1, m_polledName + QStringLiteral("  error "));
    InsertMessage(datedLine(m_polledName + QStringLiteral("  Error")));
    if (TStationRec *st = m_model.station(); st && m_polledPos >= 0 && size_t(m_polledPos) < st->units.size()) {
        TFtuRec &u = st->units[size_t(m_polledPos)];
        if (!u.silentSince.isValid()) {
            // Once per outage: the unit's symbol turns to its error colour.
            u.silentSince = m_clock->now();
            emit unitWentSilent(m_polledPos, u.silentSince);
            if (!m_closing)
                emit unitRefreshed(0, m_polledPos);
        }
    }
    m_recovering = true;
    ReopenPort();
    scheduleOn(m_timers, m_pendingShots, 400, [this] {
        ReopenPort();
        scheduleOn(m_timers, m_pendingShots, 400, [this] {
            m_recovering = false;
            if (m_mode == ModeSwitchPending) {
                // A switch queued during the recovery is sent by the
                // supervision, as one queued behind an unanswered poll.
                m_awaitingReply = true;
                m_timers->start(kTimer6);
                return;
            }
            // A switch that went out meanwhile keeps its count and its wait
            // for the acknowledgement.
            if (!m_switchPending)
                m_retryCount = 0;
            m_timers->start(kTimer4);
            m_mode = ModePolling;
        });
    });
}

void StationRuntime::Timer6Timer()
{
    if (m_mode == ModePaused || !m_awaitingReply || m_recovering)
        return;
    const qint64 since = m_clock->tickMs() - m_lastSendTick;
    const bool expired = since > m_retryDelay + 1000;

    if (m_mode == ModeProgramRead || m_mode == ModeParamWrite || m_mode == ModeSingleBlockRead) {
        if (m_retryCount > m_resendLimit) {
            m_retryCount = 0;
            m_timers->stop(kTimer6);
            if (m_mode == ModeProgramRead) {
                if (hooks.programReadError)
                    QMetaObject::invokeMethod(this, [this] {
                        if (hooks.programReadError)
                            hooks.programReadError();
                    }, Qt::QueuedConnection);
            } else {
                m_timers->start(kTimer4);
                m_mode = ModePolling;
            }
        } else if (expired) {
            m_timers->stop(kTimer6);
            ++m_retryCount;
            resendLastSent();
            markResent();
        }
        return;
    }

    if (m_mode == ModeSwitchPending) {
        if (m_retryCount > m_resendLimit) {
            m_timers->stop(kTimer6);
            m_timers->start(kTimer4);
            m_mode = ModePolling;
            giveUpSwitch();
            // the polling rules apply in the same tick
        } else {
            if (since > 1000) {
                ++m_retryCount;
                setPanelText(1, QStringLiteral("Control Send times[%1]").arg(m_retryCount));
                SendFrame(m_switchFrame);
                m_switchSentTick = m_clock->tickMs();
            }
            return;
        }
    }

    if (m_mode != ModePolling)
        return;
    if (m_lastSent[2] != Cmd::ReadData) {
        m_timers->start(kTimer4);
        return;
    }
    if (m_model.useModem)
        return;
    if (!m_switchPending) {
        if (m_lineDown) {
            // No unit is to blame while the port is down.
            m_timers->stop(kTimer6);
            m_awaitingReply = false;
            return;
        }
        if (expired)
            silentUnit();
        return;
    }
    if (m_retryCount > m_resendLimit) {
        m_timers->stop(kTimer6);
        m_timers->start(kTimer4);
        giveUpSwitch();
    } else if (since > m_retryDelay) {
        ++m_retryCount;
        m_rxCount = 0;
        setPanelText(1, QStringLiteral("Control Send times[%1]").arg(m_retryCount));
        resendLastSent();
        markResent();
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

} // namespace scada

