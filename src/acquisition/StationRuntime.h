#pragma once
// The run-time state of the master station: the point model, the acquisition
// mode and the status texts, and the parts that work on them: the serial link
// with its frame layer (SerialLink) and the poll cycle (PollCycle). It keeps
// the names of their operations as its own. It owns no widgets; the main
// window connects to its signals (status panel texts, message-list lines,
// refreshed units, monitor statistics) and forwards commands to it.

#include "acquisition/Frames.h"
#include "acquisition/PointModel.h"
#include "acquisition/PollCycle.h"
#include "acquisition/RuntimeTimers.h"
#include "acquisition/SerialLink.h"
#include "acquisition/StationStatus.h"
#include "platform/BytePort.h"
#include "platform/TimerService.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace scada {

class Database;
class Prompt;

// The subscribers of one attachment point, called in the order they were
// added. add() returns the id that remove() takes.
template <typename... Args> class HookList {
public:
    using Fn = std::function<void(Args...)>;
    int add(Fn fn)
    {
        m_fns.emplace_back(++m_next, std::move(fn));
        return m_next;
    }
    void remove(int id)
    {
        std::erase_if(m_fns, [id](const auto &e) { return e.first == id; });
    }
    explicit operator bool() const { return !m_fns.empty(); }
    void operator()(Args... args) const
    {
        for (size_t i = 0; i < m_fns.size(); ++i)
            m_fns[i].second(args...);
    }

private:
    std::vector<std::pair<int, Fn>> m_fns;
    int m_next = 0;
};

// Attachment points of the recorders, remote control and block-program
// reading. Each is called where the cycle reaches that work; one without
// subscribers means the feature is not attached. Several may listen.
struct AcquisitionHooks {
    // After the digital states of a unit were decoded.
    HookList<int, int, const QString &> recordDigitalChanges; // station, unit, event time
    // After the analog readings of a unit were decoded (called with 1).
    HookList<int> recordAnalogHistory;
    // Complete frames in program read, parameter write and single block read mode.
    HookList<const Frame &> programReply;
    HookList<const Frame &> paramReply;
    HookList<const Frame &> blockReply;
    // A block record (0x0E) arriving while polling.
    HookList<const Frame &> blockRecordWhilePolling;
    // Supervision gave up on a program read.
    HookList<> programReadError;
};

class StationRuntime : public QObject {
    Q_OBJECT
public:
    enum Mode : uint8_t {
        ModePaused = 0,
        ModePolling = 1,
        ModeProgramRead = 2,
        ModeParamWrite = 3,
        ModeSwitchPending = 4,
        ModeSingleBlockRead = 5,
    };
    static constexpr int kRxCapacity = SerialLink::kRxCapacity;
    static constexpr int kMessageListLimit = StationStatus::kMessageListLimit;

    // timers: the runtime defines "Timer1", "Timer4" and "Timer6" on it.
    // db may be null when the model is installed with InstallPointModel.
    StationRuntime(const QString &programDir, Database *db, BytePort *port, TimerService *timers, Clock *clock,
                   Prompt *prompt, QObject *parent = nullptr);
    ~StationRuntime() override;

    // --- point model -----------------------------------------------------
    PointModel &model() { return m_model; }
    const PointModel &model() const { return m_model; }
    // Rebuilds the model from the tables and the block file
    // (LoadPointModelFrom), then opens the port and prepares polling.
    void LoadPointModel();
    // The block file beside the program; a missing file leaves empty lists.
    void LoadBlocks();
    // Throws EFCreateError when the file cannot be written.
    void SaveBlocks();
    void ClearBlocks();
    // Installs a model built elsewhere (tools, tests) and runs the link part
    // of a load: open the port, clear the lists, set up the poll timer.
    void InstallPointModel(PointModel model);
    QString blocksPath() const;

    // --- link ------------------------------------------------------------
    // Opens the port of the station's "COMn" on the device ComPorts.ini maps
    // it to (ComPortDevice); starts the poll timer when the port is open.
    virtual bool OpenPort();
    void RestartLink() { m_link.RestartLink(); }
    virtual void ReopenPort();
    virtual void ClosePort();
    virtual void DialUnit(const QString &phone);
    // The connection schedule of a modem call, once a second while connected.
    // A connected call runs its schedule to the hang-up whatever replies arrive.
    void Timer1Timer() { m_link.Timer1Timer(); }
    // Line events of the port: framing, parity and device errors reopen the
    // port, an overrun also drops the input, a full transmit buffer drops the
    // output. Received batches go to OnReceiveBytes.
    void MSCommComm(BytePort::LineEvent e) { m_link.MSCommComm(e); }
    bool portOpen() const { return m_link.portOpen(); }
    // The station's port name ("COM3"), empty without a station.
    QString portName() const { return m_link.portName(); }
    // The device the port was last opened on.
    QString portDevice() const { return m_link.portDevice(); }
    // True while the station's port cannot be opened: it is tried again
    // every kLineRetryMs until it opens, and polling resumes by itself.
    bool lineDown() const { return m_link.lineDown(); }
    static constexpr int kLineRetryMs = SerialLink::kLineRetryMs;
    // Line events that reopen the port more often than this within
    // kLineRetryMs mean a line that fails as soon as it opens: it is closed
    // and left to the retry.
    static constexpr int kLineReopenBurst = SerialLink::kLineReopenBurst;
    int connectionTick() const { return m_link.connectionTick(); }

    // The poll step timer: held while a command owns the line (a switch,
    // a parameter write, a block read), started again when it gives it back.
    void holdPolling() { m_poll.holdPolling(); }
    void resumePolling() { m_poll.resumePolling(); }

    // Configuration windows hold acquisition while they are open: mode
    // paused, Timer2, Timer4 and Timer6 stopped.
    void PauseAcquisition();
    // Reloads the model, restarts the link, starts Timer2 (where defined)
    // and Timer4 and returns to polling.
    void ResumeAcquisition();
    // The link part of closing the program: Timer2/Timer4 off, "+++" and
    // "ATH0\r" through the frame sender (modem or not; only while the port
    // is open), closing flag on, Timer1/Timer4/Timer6 off, port closed,
    // pending link continuations cancelled. Errors are ignored.
    void ShutdownLink() { m_link.ShutdownLink(); }

    // --- frame layer -----------------------------------------------------
    bool SendFrame(const QByteArray &bytes) { return m_link.SendFrame(bytes); }
    bool SendFrame(const Frame &f) { return SendFrame(toBytes(f)); }
    void OnReceiveBytes(const QByteArray &batch) { m_link.OnReceiveBytes(batch); }
    void AssembleFrame(const uint8_t *bytes, int n) { m_link.AssembleFrame(bytes, n); }
    // Queues a switch frame behind the running request.
    void QueueControl(const Frame &frame) { m_poll.QueueControl(frame); }

    // --- poll cycle ------------------------------------------------------
    void Timer4Timer() { m_poll.Timer4Timer(); }
    void NextPoll() { m_poll.NextPoll(); }
    void PollDirect() { m_poll.PollDirect(); }
    void PollModem() { m_poll.PollModem(); }
    void HandleDataReply(const uint8_t *frame, int n) { m_poll.HandleDataReply(frame, n); }
    void Timer6Timer() { m_poll.Timer6Timer(); }

    // --- state -----------------------------------------------------------
    Mode mode() const { return m_mode; }
    // The acquisition mode decides which handler a complete frame goes to;
    // the runtime owns it and the commands move it by name.
    void enterProgramRead() { m_mode = ModeProgramRead; }
    void enterParamWrite() { m_mode = ModeParamWrite; }
    void enterSingleBlockRead() { m_mode = ModeSingleBlockRead; }
    void backToPolling() { m_mode = ModePolling; }
    // Any mode, for tests that put the runtime in a state directly.
    void setMode(Mode m) { m_mode = m; }
    bool waitForTimer() const { return m_poll.waitForTimer(); }
    bool awaitingReply() const { return m_poll.awaitingReply(); }
    bool switchPending() const { return m_poll.switchPending(); }
    bool modemConnected() const { return m_link.modemConnected(); }
    bool dialReady() const { return m_link.dialReady(); }
    int dialAttempt() const { return m_link.dialAttempt(); }
    int pollCursor() const { return m_poll.pollCursor(); }
    QString polledUnitName() const { return m_poll.polledUnitName(); }
    int polledUnitPosition() const { return m_poll.polledUnitPosition(); }
    int retryCount() const { return m_poll.retryCount(); }
    // Resends of an unanswered request or switch before it is given up:
    // kResendLimit; tests on a real line set fewer to keep their wait short.
    static constexpr int kResendLimit = PollCycle::kResendLimit;
    void setResendLimit(int n) { m_poll.setResendLimit(n); }
    int resendLimit() const { return m_poll.resendLimit(); }
    int retryDelay() const { return m_poll.retryDelay(); }
    bool portResult() const { return m_link.portResult(); }
    void setClosing(bool on) { m_link.setClosing(on); }
    bool closing() const { return m_link.closing(); }

    const Frame &pollFrame() const { return m_poll.pollFrame(); }
    const Frame &lastSent() const { return m_link.lastSent(); }
    const Frame &switchFrame() const { return m_poll.switchFrame(); }
    int receiveCount() const { return m_link.receiveCount(); }

    quint32 framesCount() const { return m_poll.framesCount(); }
    quint32 badFramesCount() const { return m_poll.badFramesCount(); }
    quint32 totalBytes() const { return m_poll.totalBytes(); }
    // Polls that went unanswered (each supervision time-out counts).
    quint32 timeoutCount() const { return m_poll.timeoutCount(); }
    // Replies that came but failed the frame check (mask, checksum, address).
    quint32 rejectedCount() const { return m_poll.rejectedCount(); }

    // Echo of sent and received frames to the communication monitor.
    void setMonitorEcho(bool on) { m_link.setMonitorEcho(on); }
    bool monitorEcho() const { return m_link.monitorEcho(); }

    // The parts themselves.
    SerialLink &link() { return m_link; }
    const SerialLink &link() const { return m_link; }
    PollCycle &poll() { return m_poll; }
    const PollCycle &poll() const { return m_poll; }

    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);
    // The message list, newest first.
    const QStringList &messages() const { return m_status.messages(); }
    // The panels and the message list themselves.
    StationStatus &status() { return m_status; }
    void InsertMessage(const QString &line);
    void ClearMessages();
    // Current date and time in the clock format of status panel 5.
    QString clockText() const;

    AcquisitionHooks hooks;

signals:
    void statusTextChanged(int panel, const QString &text);
    void messageInserted(const QString &line);
    void messagesCleared();
    void unitRefreshed(int station, int unit);
    // A point model was loaded or installed (polling starts afresh on it).
    void modelLoaded();
    // A frame handed to the data-reply handler: its text, length and checksum byte.
    void monitorFrame(const QString &text, int length, quint8 checksum);
    void badFramesChanged(quint32 count);
    // Echo lines of sent and received frames.
    void monitorLine(const QString &line);
    void controlFailed();
    // A queued switch was acknowledged by its unit.
    void controlSucceeded();
    // A unit stopped answering its polls (once per outage, not per retry).
    void unitWentSilent(int unit, const QDateTime &since);
    void timeoutsChanged(quint32 count);
    void rejectedChanged(quint32 count);

private:
    friend class SerialLink;
    friend class PollCycle;
    void showClock();
    QString datedLine(const QString &text) const;
    void finishLoad();

    QString m_programDir;
    Database *m_db;
    BytePort *m_port;
    TimerService *m_timers;
    Clock *m_clock;
    Prompt *m_prompt;

    PointModel m_model;
    Mode m_mode = ModePolling;
    StationStatus m_status;
    // Declared before the parts, which schedule on it.
    runtime::Continuations m_later;
    SerialLink m_link;
    PollCycle m_poll;
};

// Holds acquisition for a scope: paused when made, resumed by resume() or,
// when the scope is left by an exception, by the destructor, so that nothing
// can leave the station paused.
class AcquisitionPause {
public:
    explicit AcquisitionPause(StationRuntime &rt) : m_rt(rt) { m_rt.PauseAcquisition(); }
    ~AcquisitionPause()
    {
        if (m_paused) {
            try {
                m_rt.ResumeAcquisition();
            } catch (...) {
                // already on the way out with another error
            }
        }
    }
    AcquisitionPause(const AcquisitionPause &) = delete;
    AcquisitionPause &operator=(const AcquisitionPause &) = delete;
    // Resumes now; errors of the reload reach the caller.
    void resume()
    {
        m_paused = false;
        m_rt.ResumeAcquisition();
    }

private:
    StationRuntime &m_rt;
    bool m_paused = true;
};

} // namespace scada
