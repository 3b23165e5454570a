#pragma once
// The serial link of the station: its port (the station's "COMn" on the
// device ComPorts.ini maps it to), line events, a line that is down and tried
// again, the modem call and its schedule, and the frame layer on top of it:
// frames out, bytes in, 26-byte frames handed to the handler of the
// acquisition mode. It belongs to a StationRuntime, which forwards its
// operations under their own names.

#include "acquisition/Frames.h"
#include "platform/BytePort.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace scada {

class Clock;
struct PointModel;
class StationRuntime;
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

class SerialLink {
public:
    static constexpr int kRxCapacity = 128;
    static constexpr int kLineRetryMs = 2000;
    static constexpr int kLineReopenBurst = 8;

    SerialLink(StationRuntime &rt, const QString &programDir, BytePort *port, TimerService *timers, Clock *clock,
               runtime::Continuations &later);

    // --- port and line ---------------------------------------------------
    bool OpenPort();
    void RestartLink();
    void ReopenPort();
    void ClosePort();
    void MSCommComm(BytePort::LineEvent e);
    void ShutdownLink();
    bool portOpen() const;
    QString portName() const;
    QString portDevice() const { return m_device; }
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

    StationRuntime &m_rt;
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
