#pragma once
// The serial link of the station: its port (the station's "COMn" on the
// device ComPorts.ini maps it to), line events, a line that is down and tried
// again, the modem call and its schedule, and the frame layer on top of it:
// frames out, bytes in, 26-byte frames handed to the handler of the
// acquisition mode. It belongs to a StationRuntime, which hands it out
// (link()). It works on the objects it is given: the point model, the
// acquisition mode, the status texts, the hooks and the poll cycle.

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/Frames.h"
#include "platform/BytePort.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace scada {

class Clock;
class PollCycle;
struct PointModel;
class StationStatus;
class TimerService;
namespace runtime {
class Continuations;
}

// What the one frame check makes of 26 collected bytes from a start byte.
enum class FrameVerdict {
    Accepted,
    ChecksumBad,    // the sum fits neither the bytes nor the unit's mask
    MaskDiffers,    // a data reply summed over another channel mask than the unit's
    UnknownAddress, // a data reply that sums up, from an address no unit has
};
// The check of every candidate frame, before its bytes are consumed: data
// replies (0x09) sum over the analog mask of the unit with their address,
// every other frame over its own bytes.
FrameVerdict CheckFrame(const uint8_t *frame, const PointModel &model);
// A rejected candidate that is most likely a unit's reply rather than a
// stray start byte in noise.
bool RejectionMayBeAReply(FrameVerdict verdict, const uint8_t *frame, const PointModel &model);
// "reply rejected: ..." for the message list and the unit's state.
QString RejectionText(FrameVerdict verdict, uint8_t address);

// What the link reports to the runtime it belongs to, which turns it into
// its signal.
class LinkEvents {
public:
    // Echo of a sent or received frame for the communication monitor.
    virtual void echo(const QString &line) = 0;

protected:
    ~LinkEvents() = default;
};

class SerialLink {
public:
    static constexpr int kRxCapacity = 128;
    // A port that cannot be opened is tried again every kLineRetryMs until
    // it opens, and polling resumes by itself.
    static constexpr int kLineRetryMs = 2000;
    // Line events that reopen the port more often than this within
    // kLineRetryMs mean a line that fails as soon as it opens: it is closed
    // and left to the retry.
    static constexpr int kLineReopenBurst = 8;

    // poll is only kept here: the link is made before the poll cycle.
    SerialLink(const PointModel &model, const AcquisitionMode &mode, StationStatus &status, AcquisitionHooks &hooks,
               PollCycle &poll, LinkEvents &events, const QString &programDir, BytePort *port, TimerService *timers,
               Clock *clock, runtime::Continuations &later);

    // --- port and line ---------------------------------------------------
    // Opens the port of the station's "COMn" on the device ComPorts.ini maps
    // it to (ComPortDevice); starts the poll timer when the port is open.
    bool OpenPort();
    void RestartLink();
    void ReopenPort();
    void ClosePort();
    // Line events of the port: framing, parity and device errors reopen the
    // port, an overrun also drops the input, a full transmit buffer drops the
    // output. Received batches go to OnReceiveBytes.
    void MSCommComm(BytePort::LineEvent e);
    // The link part of closing the program: Timer2/Timer4 off, "+++" and
    // "ATH0\r" through the frame sender (modem or not; only while the port
    // is open), closing flag on, Timer1/Timer4/Timer6 off, port closed,
    // pending link continuations cancelled. Errors are ignored.
    void ShutdownLink();
    bool portOpen() const;
    // The station's port name ("COM3"), empty without a station.
    QString portName() const;
    // The device the port was last opened on.
    QString portDevice() const { return m_device; }
    // True while the station's port cannot be opened (see kLineRetryMs).
    bool lineDown() const { return m_lineDown; }
    bool portResult() const { return m_portResult; }
    void setClosing(bool on) { m_closing = on; }
    bool closing() const { return m_closing; }
    // A new model: its port failure is reported again, and the port is
    // opened for it.
    void openForNewModel();
    // The port's connection to a device server is up.
    void lineConnected();

    // --- modem -----------------------------------------------------------
    void DialUnit(const QString &phone);
    // The connection schedule of a modem call, once a second while connected.
    // A connected call runs its schedule to the hang-up whatever replies arrive.
    void Timer1Timer();
    int connectionTick() const { return m_connTick; }
    bool modemConnected() const { return m_modemConnected; }
    bool dialReady() const { return m_dialReady; }
    void setDialReady(bool on) { m_dialReady = on; }
    int dialAttempt() const { return m_dialAttempt; }
    // The poll step's count of calls that did not connect.
    void nextDialAttempt()
    {
        if (++m_dialAttempt > 2)
            m_dialAttempt = 0;
    }

    // --- frame layer -----------------------------------------------------
    bool SendFrame(const QByteArray &bytes);
    bool SendFrame(const Frame &f) { return SendFrame(toBytes(f)); }
    void OnReceiveBytes(const QByteArray &batch);
    void AssembleFrame(const uint8_t *bytes, int n);
    const Frame &lastSent() const { return m_lastSent; }
    int receiveCount() const { return m_rxCount; }
    // Drops what was collected of a reply.
    void clearReceived()
    {
        m_rxCount = 0;
        ++m_rxEpoch;
    }
    // Echo of sent and received frames to the communication monitor.
    void setMonitorEcho(bool on) { m_monitorEcho = on; }
    bool monitorEcho() const { return m_monitorEcho; }

private:
    bool sendNow(const QByteArray &bytes);
    void dispatch(const Frame &f);
    void reportOpenFailure(const QString &name);
    void lineLost(const QString &name);
    void scheduleLineRetry();
    void awaitConnection();
    void reportLineBack();
    bool openResolved();
    void scanFrames(bool inCall);
    void connectDetection(const uint8_t *bytes, int n);

    const PointModel &m_model;
    const AcquisitionMode &m_mode;
    StationStatus &m_status;
    AcquisitionHooks &m_hooks;
    PollCycle &m_poll;
    LinkEvents &m_events;
    QString m_programDir;
    BytePort *m_port;
    TimerService *m_timers;
    Clock *m_clock;
    runtime::Continuations &m_later;

    QString m_device;
    bool m_portResult = false;
    bool m_openFailureShown = false; // one message per run of failed opens
    bool m_lineDown = false;
    int m_lineRetryId = -1; // pending watch tick of a port that is down
    int m_lineWatchTicks = 0;
    bool m_inLineEvent = false; // a line event is being handled
    qint64 m_burstStart = 0;
    int m_burstReopens = 0;
    bool m_closing = false;

    int m_dialAttempt = 0;
    bool m_dialReady = false;
    bool m_modemConnected = false;
    int m_connTick = 0;

    Frame m_lastSent{};
    std::array<uint8_t, kRxCapacity + 1> m_rx{};
    int m_rxCount = 0;
    quint64 m_rxEpoch = 0; // counts the emptyings of the receive buffer
    bool m_monitorEcho = false;
};

} // namespace scada
