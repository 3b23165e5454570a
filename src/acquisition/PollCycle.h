#pragma once
// The poll cycle of the station: the poll step and its timer ("Timer4"), the
// request to the next unit, the data reply decoded into the point model and
// handed to the recorders, and the supervision of replies ("Timer6":
// time-outs, resends, a silent unit, the end of a queued switch). It belongs
// to a StationRuntime, which hands it out (poll()). It works on what it is
// given: the point model, the acquisition mode, the status texts, the hooks
// and the link; it reports what it finds through PollEvents.

#include "acquisition/AcquisitionHooks.h"
#include "acquisition/Frames.h"
#include "acquisition/SerialLink.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <vector>

namespace scada {

class Clock;
struct PointModel;
class Prompt;
class StationStatus;
struct TFtuRec;
struct TStationRec;
class TimerService;
namespace runtime {
class Continuations;
}

// What the poll cycle reports to the runtime it belongs to, which turns each
// into its signal.
class PollEvents {
public:
    virtual void refreshUnit(int unit) = 0;
    // A unit stopped answering (once per outage).
    virtual void unitSilent(int unit, const QDateTime &since) = 0;
    // A frame handed to the data-reply handler: its text, length and checksum byte.
    virtual void frameReceived(const QString &text, int length, quint8 checksum) = 0;
    virtual void badFramesCounted(quint32 count) = 0;
    virtual void timeoutsCounted(quint32 count) = 0;
    virtual void rejectionsCounted(quint32 count) = 0;
    // A queued switch was acknowledged (ok) or given up.
    virtual void controlEnded(bool ok) = 0;
    // Supervision gave up on a program read; the hook is called later, from
    // the event loop.
    virtual void programReadFailed() = 0;

protected:
    ~PollEvents() = default;
};

class PollCycle {
public:
    // Resends of an unanswered request or switch before it is given up;
    // tests on a real line set fewer (setResendLimit) to keep their wait short.
    static constexpr int kResendLimit = 10;
    // A unit that stays silent is polled every cycle for its first
    // kSilentEveryCycle unanswered polls, then at most every kSilentRetryMs,
    // so that it does not slow the units that answer; its first reply
    // returns it to every cycle.
    static constexpr int kSilentEveryCycle = 3;
    static constexpr int kSilentRetryMs = 10000;

    PollCycle(PointModel &model, AcquisitionMode &mode, StationStatus &status, AcquisitionHooks &hooks,
              SerialLink &link, PollEvents &events, TimerService *timers, Clock *clock, Prompt *prompt,
              runtime::Continuations &later);

    // --- poll step -------------------------------------------------------
    void Timer4Timer();
    void NextPoll();
    void PollDirect();
    void PollModem();
    void HandleDataReply(const uint8_t *frame, int n);
    // The poll step timer: held while a command owns the line, started
    // again when it gives it back.
    void holdPolling();
    void resumePolling();
    // A new model: the cycle starts at its first unit, the step timer held
    // until the port is open.
    void restart();
    // The step of the station: its own cycle when it has one, else the
    // standard step.
    void setStep(const TStationRec *st);

    // --- supervision -----------------------------------------------------
    void Timer6Timer();
    // Queues a switch frame behind the running request.
    void QueueControl(const Frame &frame);
    // The reply that releases a queued switch arrived: the switch goes out.
    void sendQueuedSwitch();
    // A request went out: the supervision waits for its reply.
    void requestSent();
    void setAwaitingReply(bool on) { m_awaitingReply = on; }
    // The port is lost: every unit the ring polls is out of touch from now,
    // as a silent unit is (one loss each, not one per retry of the port).
    void lineLost();
    // The frame check refused a candidate that is most likely a unit's
    // reply: counted at once; when the poll then goes unanswered, its reason
    // is reported instead of silence.
    void replyRejected(FrameVerdict verdict, uint8_t address);

    // --- state -----------------------------------------------------------
    bool waitForTimer() const { return m_waitForTimer; }
    bool awaitingReply() const { return m_awaitingReply; }
    bool switchPending() const { return m_switchPending; }
    int pollCursor() const { return m_pollCursor; }
    // True while the unit with this address waits out its back-off.
    bool backingOff(uint8_t address) const;
    QString polledUnitName() const { return m_polledName; }
    int polledUnitPosition() const { return m_polledPos; }
    int retryCount() const { return m_retryCount; }
    void setResendLimit(int n) { m_resendLimit = n; }
    int resendLimit() const { return m_resendLimit; }
    int retryDelay() const { return m_retryDelay; }
    const Frame &pollFrame() const { return m_pollFrame; }
    const Frame &switchFrame() const { return m_switchFrame; }
    quint32 framesCount() const { return m_frames; }
    quint32 badFramesCount() const { return m_badFrames; }
    quint32 totalBytes() const { return m_totalBytes; }
    // Polls that went unanswered (each supervision time-out counts).
    quint32 timeoutCount() const { return m_timeouts; }
    // Replies that came but failed the frame check (mask, checksum, address).
    quint32 rejectedCount() const { return m_rejected; }

private:
    void pollStep();
    bool advanceCursor(const std::vector<TFtuRec> &units);
    void resendLastSent();
    void markResent();
    void silentUnit();
    void giveUpSwitch();
    void reportControl(bool ok);

    PointModel &m_model;
    AcquisitionMode &m_mode;
    StationStatus &m_status;
    AcquisitionHooks &m_hooks;
    SerialLink &m_link;
    PollEvents &m_events;
    TimerService *m_timers;
    Clock *m_clock;
    Prompt *m_prompt;
    runtime::Continuations &m_later;

    Frame m_pollFrame{};
    Frame m_switchFrame{};
    bool m_waitForTimer = false;
    uint8_t m_pollCursor = 0;
    QString m_polledName;
    int m_polledPos = 0;
    uint16_t m_idleCounter = 0;
    bool m_awaitingReply = false;
    bool m_switchPending = false;
    int m_retryCount = 0;
    int m_resendLimit = kResendLimit;
    qint64 m_lastSendTick = 0;
    int m_retryDelay = 0;
    qint64 m_switchSentTick = -1; // last send of the queued switch frame
    bool m_recovering = false;
    // Unanswered polls in a row and the earliest next poll, by unit address
    // (addresses survive a reload of the model, positions may not).
    struct Silence {
        int failures = 0;
        qint64 retryAt = 0;
    };
    std::array<Silence, 256> m_silence{};

    quint32 m_frames = 0;
    quint32 m_badFrames = 0;
    quint32 m_totalBytes = 0;
    quint32 m_timeouts = 0;
    quint32 m_rejected = 0;
    // The weightiest rejection since the last request went out.
    FrameVerdict m_rejection = FrameVerdict::Accepted;
    uint8_t m_rejectedAddress = 0;
};

} // namespace scada
