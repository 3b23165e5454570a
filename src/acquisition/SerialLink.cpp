// SerialLink: the port of the station's "COMn" and its line events,
// a line that is down and tried again, the modem call and its schedule, and
// the link part of closing the program.
#include "acquisition/SerialLink.h"

#include "acquisition/PointModel.h"
#include "acquisition/PollCycle.h"
#include "acquisition/StationStatus.h"

#include "acquisition/RuntimeTimers.h"
#include "platform/SerialBytePort.h"

#include <QScopedValueRollback>

namespace scada {

using namespace runtime;

SerialLink::SerialLink(const PointModel &model, const AcquisitionMode &mode, StationStatus &status,
                       AcquisitionHooks &hooks, PollCycle &poll, LinkEvents &events, const QString &programDir,
                       BytePort *port, TimerService *timers, Clock *clock, Continuations &later)
    : m_model(model), m_mode(mode), m_status(status), m_hooks(hooks), m_poll(poll), m_events(events),
      m_programDir(programDir), m_port(port), m_timers(timers), m_clock(clock), m_later(later)
{
}

// ----------------------------------------------------------------- link --

QString SerialLink::portName() const
{
    const TStationRec *st = m_model.station();
    return st ? st->portName : QString();
}

bool SerialLink::portOpen() const
{
    return m_port->isOpen();
}

// Closes the port and opens it again on the device "COMn" maps to now: a
// USB adapter that came back under another name, or a simulator restarted
// on a new pty, is found. Errors the port raises meanwhile are not line
// events of their own. A connection to a device server that is up (or
// being made) to the same address is kept. True when the port is open or
// opening.
bool SerialLink::openResolved()
{
    QScopedValueRollback quiet(m_inLineEvent, true);
    const int n = ComPortNumber(portName());
    if (n > 0)
        m_device = ComPortDevice(m_programDir, n);
    if (m_device.isEmpty()) {
        m_port->close();
        return false;
    }
    if (!m_port->reopen(m_device))
        m_port->close();
    return m_port->isOpen() || m_port->opening();
}

void SerialLink::openForNewModel()
{
    m_openFailureShown = false;
    m_portResult = OpenPort();
}

bool SerialLink::OpenPort()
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
    if (!open) {
        lineLost(name);
    } else if (m_port->opening()) {
        awaitConnection();
    } else {
        reportLineBack();
        m_timers->start(kTimer4);
    }
    return open;
}

void SerialLink::RestartLink()
{
    m_timers->stop(kTimer4);
    m_portResult = OpenPort();
}

void SerialLink::ReopenPort()
{
    if (m_closing)
        return;
    const QString name = portName();
    if (!openResolved()) {
        if (!name.isEmpty())
            lineLost(name);
        return;
    }
    if (m_port->opening()) {
        awaitConnection();
        return;
    }
    reportLineBack();
    QScopedValueRollback quiet(m_inLineEvent, true);
    m_port->discardInput();
    m_port->discardOutput();
}

void SerialLink::ClosePort()
{
    QScopedValueRollback quiet(m_inLineEvent, true);
    if (m_port->isOpen())
        m_port->close();
}

// The port is down: said once per outage (status panel 0 and one message
// line), and tried again every kLineRetryMs until it opens.
void SerialLink::lineLost(const QString &name)
{
    if (!m_lineDown) {
        m_lineWatchTicks = 0;
        if (!m_closing)
            m_poll.lineLost();
    }
    m_lineDown = true;
    reportOpenFailure(name);
    scheduleLineRetry();
}

// While the port is down the poll timer, which also keeps the clock of the
// status bar, is stopped: the watch ticks every second for the clock and
// tries the port every kLineRetryMs. A connection being made is left to
// come up or fail by itself.
void SerialLink::scheduleLineRetry()
{
    if (m_closing || m_lineRetryId >= 0)
        return;
    m_lineRetryId = m_later.schedule(kLineRetryMs / 2, [this] {
        m_lineRetryId = -1;
        if (m_closing || m_port->isOpen() || !(m_lineDown || m_port->opening()))
            return;
        m_status.showClock(m_clock->now());
        if (++m_lineWatchTicks % 2 || m_port->opening()) {
            scheduleLineRetry();
            return;
        }
        // A modem station redials from its own schedule once the port is back.
        RestartLink();
    });
}

// A port on a device server connects in the background: until it is up
// nothing is polled or sent, and the watch keeps the clock. A connection
// that comes up resumes polling (lineConnected); one that fails is a lost
// line (MSCommComm).
void SerialLink::awaitConnection()
{
    m_timers->stop(kTimer4);
    scheduleLineRetry();
}

void SerialLink::lineConnected()
{
    if (m_closing || !m_port->isOpen())
        return;
    reportLineBack();
    // What came of a reply before the connection dropped is not part of
    // what follows.
    m_rxCount = 0;
    m_timers->start(kTimer4);
}

void SerialLink::reportLineBack()
{
    if (m_lineDown && m_openFailureShown)
        m_status.setPanelText(0, QString());
    m_lineDown = false;
    m_openFailureShown = false;
    if (m_lineRetryId >= 0) {
        m_later.cancel(m_lineRetryId);
        m_lineRetryId = -1;
    }
}

void SerialLink::DialUnit(const QString &phone)
{
    m_modemConnected = false;
    m_rxCount = 0;
    SendFrame(QByteArray("ATX2DT") + phone.toLatin1() + '\r');
    m_status.setPanelText(0, QStringLiteral("Dialog..."));
    m_status.setPanelText(3, QStringLiteral("send: ") + phone);
}

void SerialLink::Timer1Timer()
{
    const TStationRec *st = m_model.station();
    if (!st)
        return;
    // The counter is wide enough for every delay the station form accepts.
    ++m_connTick;
    if (st->linkOption) {
        if (m_connTick >= 4) {
            m_connTick = 4;
            SendFrame(m_poll.pollFrame());
        }
        return;
    }
    const int d = st->delayOrCycle;
    if (m_connTick >= 4 && m_connTick <= d - 1)
        SendFrame(m_poll.pollFrame());
    if (m_connTick == d + 1)
        SendFrame(QByteArray("+++"));
    else if (m_connTick == d + 2)
        SendFrame(QByteArray("ATH0\r"));
    else if (m_connTick == d + 3)
        m_status.setPanelText(0, QStringLiteral("DisConnected!"));
    else if (m_connTick == d + 6)
        m_portResult = OpenPort();
    else if (m_connTick == d + 13) {
        m_connTick = 0;
        m_dialReady = true;
        m_timers->stop(kTimer1);
    }
}

void SerialLink::MSCommComm(BytePort::LineEvent e)
{
    // Errors the port raises while it is being closed or reopened belong to
    // that work: they never start another reopen.
    if (m_inLineEvent || m_closing)
        return;
    QScopedValueRollback guard(m_inLineEvent, true);
    if (e == BytePort::LineEvent::Disconnected) {
        // The device server refused or dropped the connection: the port has
        // closed itself, and the retry connects again.
        if (!portName().isEmpty())
            lineLost(portName());
        return;
    }
    const bool reopen = e == BytePort::LineEvent::Framing || e == BytePort::LineEvent::RxParity ||
                        e == BytePort::LineEvent::DcbError || e == BytePort::LineEvent::RxOverflow ||
                        e == BytePort::LineEvent::Overrun;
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

void SerialLink::ShutdownLink()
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
    m_later.cancelAll();
    m_lineRetryId = -1;
}

// A port that does not open would otherwise leave the station silent with
// nothing on screen: the operator is told once until the port opens again.
void SerialLink::reportOpenFailure(const QString &name)
{
    m_status.setPanelText(0, QStringLiteral("Cannot open %1").arg(name));
    if (m_openFailureShown)
        return;
    m_openFailureShown = true;
    const QString device = m_device.isEmpty() ? QStringLiteral("no device") : m_device;
    const QString why = m_port->errorString().isEmpty() ? QString() : QStringLiteral(": ") + m_port->errorString();
    m_status.InsertMessage(StationStatus::DatedLine(m_clock->now(), name + QStringLiteral(" (") + device +
                                                                        QStringLiteral(") cannot be opened") + why));
}

} // namespace scada
