// PollCycle: the poll step, the request to the next unit, the data
// reply decoded into the point model and handed to the recorders, and the
// supervision of replies (time-outs, resends, a silent unit, a switch queued
// behind the running request and its end).
#include "acquisition/PollCycle.h"

#include "acquisition/PointModel.h"
#include "acquisition/StationStatus.h"

#include "acquisition/RuntimeTimers.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cstring>

namespace scada {

using namespace runtime;

PollCycle::PollCycle(PointModel &model, AcquisitionMode &mode, StationStatus &status, AcquisitionHooks &hooks,
                     SerialLink &link, PollEvents &events, TimerService *timers, Clock *clock, Prompt *prompt,
                     Continuations &later)
    : m_model(model), m_mode(mode), m_status(status), m_hooks(hooks), m_link(link), m_events(events), m_timers(timers),
      m_clock(clock), m_prompt(prompt), m_later(later)
{
}

void PollCycle::pollStep()
{
    if (m_model.useModem)
        PollModem();
    else
        PollDirect();
}

void PollCycle::Timer4Timer()
{
    if (m_mode == ModePolling)
        pollStep();
    m_status.showClock(m_clock->now());
}

void PollCycle::NextPoll()
{
    m_mode = ModePolling;
    if (m_recovering)
        return; // the time-out recovery restarts the poll timer itself
    if (m_waitForTimer) {
        m_timers->start(kTimer4);
        return;
    }
    pollStep();
    m_status.showClock(m_clock->now());
}

void PollCycle::holdPolling()
{
    m_timers->stop(kTimer4);
}

void PollCycle::resumePolling()
{
    m_timers->start(kTimer4);
}

void PollCycle::restart()
{
    m_pollCursor = 0;
    m_timers->stop(kTimer4);
}

void PollCycle::setStep(const TStationRec *st)
{
    m_waitForTimer = false;
    if (st && !st->useModem && st->linkOption) {
        m_timers->setInterval(kTimer4, std::max(1, int(st->delayOrCycle)));
        m_waitForTimer = true;
    } else if (m_timers->interval(kTimer4) != kPollInterval) {
        // A station without a cycle of its own polls at the standard step.
        m_timers->setInterval(kTimer4, kPollInterval);
    }
}

void PollCycle::PollDirect()
{
    TStationRec *st = m_model.station();
    if (!st)
        return;
    m_link.clearReceived();
    m_pollFrame.fill(0);
    auto &units = st->units;
    if (units.empty())
        return;
    // The ring passes over units that wait out their back-off; when all of
    // them do, the poll timer tries again.
    bool due = false;
    for (size_t tries = 0; !due && tries <= units.size(); ++tries)
        due = advanceCursor(units);
    if (!due) {
        m_timers->start(kTimer4);
        return;
    }
    m_pollFrame[0] = kFrameStart;
    const TFtuRec &u = units[m_pollCursor];
    if (u.name.isEmpty())
        return;
    m_pollFrame[1] = u.address;
    m_status.setPanelText(3, u.name);
    m_polledName = u.name;
    m_polledPos = m_pollCursor;
    m_pollFrame[2] = Cmd::ReadData;
    SealFrame(m_pollFrame);
    if (!m_link.SendFrame(m_pollFrame))
        m_status.setPanelText(1, QStringLiteral("Comm Error!"));
}

// One step of the ring: the next unit with a mark of 1 or more, position 0
// after the wrap whatever its mark. False when that unit is backing off.
bool PollCycle::advanceCursor(const std::vector<TFtuRec> &units)
{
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
    return !backingOff(units[m_pollCursor].address);
}

bool PollCycle::backingOff(uint8_t address) const
{
    const Silence &s = m_silence[address];
    return s.failures >= kSilentEveryCycle && m_clock->tickMs() < s.retryAt;
}

void PollCycle::PollModem()
{
    SerialLink &link = m_link;
    if (++m_idleCounter > 600) {
        m_idleCounter = 0;
        link.setDialReady(true);
        link.nextDialAttempt();
    }
    TStationRec *st = m_model.station();
    if (!st)
        return;
    auto &units = st->units;
    if (!link.dialReady())
        return;
    m_idleCounter = 0;
    link.setDialReady(false);
    if (link.dialAttempt() == 0 && !units.empty()) {
        m_pollCursor = uint8_t(m_pollCursor + 1);
        if (m_pollCursor > int(units.size()) - 1)
            m_pollCursor = 0;
        m_pollFrame = BuildReadDataFrame(units[m_pollCursor].address, true);
    }
    // A unit is dialled only when the step may dial: a call that does not
    // connect is retried after 600 steps.
    if (!units.empty() && m_pollCursor < units.size() && !units[m_pollCursor].phone.isEmpty())
        m_link.DialUnit(units[m_pollCursor].phone);
}

void PollCycle::HandleDataReply(const uint8_t *frame, int len)
{
    const int n = std::clamp(len, 0, kFrameSize);
    Frame c{};
    std::memcpy(c.data(), frame, size_t(n));
    // The unit computed its checksum over its own analog mask in bytes 3-4.
    PointModel &model = m_model;
    const int pos = model.unitByAddress(c[1]);
    const uint32_t mask = pos >= 0 ? AnalogMask(model.ycFlags, pos) : 0;
    c[3] = uint8_t(mask & 0xFF);
    c[4] = uint8_t((mask >> 8) & 0xFF);

    if (c[0] != kFrameStart || n != kFrameSize) {
        ++m_badFrames;
        m_events.badFramesCounted(m_badFrames);
    }
    QString text;
    if (n >= 2 && c[0] == 'C' && c[1] == 'o')
        text = QString::fromLatin1(reinterpret_cast<const char *>(c.data()), n);
    else
        text = HexText(c.data(), n);
    ++m_frames;
    m_totalBytes += quint32(n);
    m_events.frameReceived(text, n, c[25]);

    if (c[0] == kFrameStart && c[2] == Cmd::Ack) {
        const bool wasPending = m_switchPending;
        m_awaitingReply = false;
        m_switchPending = false;
        m_switchSentTick = -1;
        m_timers->start(kTimer4);
        m_status.setPanelText(1, QStringLiteral("control ok!"));
        m_mode = ModePolling;
        if (wasPending)
            reportControl(true);
        return;
    }
    AcquisitionHooks &hooks = m_hooks;
    if (c[0] == kFrameStart && c[2] == Cmd::ReadRecord) {
        m_awaitingReply = false;
        if (hooks.blockRecordWhilePolling)
            hooks.blockRecordWhilePolling(c);
    } else if (c[0] == kFrameStart && c[2] == Cmd::ReadData) {
        Frame raw{};
        std::memcpy(raw.data(), frame, size_t(n));
        const FrameVerdict verdict = n == kFrameSize ? CheckFrame(raw.data(), model) : FrameVerdict::ChecksumBad;
        if (verdict != FrameVerdict::Accepted) {
            // Ignored; supervision times out and says why.
            if (RejectionMayBeAReply(verdict, raw.data(), model))
                replyRejected(verdict, raw[1]);
            return;
        }
        m_awaitingReply = false;
        m_idleCounter = 0;
        TFtuRec &u = model.station()->units[size_t(pos)];
        const QDateTime now = m_clock->now();
        u.lastReply = now.time();
        u.silentSince = QDateTime();
        m_silence[u.address] = Silence{};
        u.fault.clear();
        const QString eventTime = now.time().toString(QStringLiteral("hh:mm:ss"));
        DecodeDigital(u, c[5], c[6], c[19]);
        DecodeAnalog(u, c.data());
        // Units that answer their polls keep the supervision from timing
        // out: a switch still unacknowledged after the retry delay is sent
        // again from here, and given up after the same count of resends.
        bool sendNext = true;
        if (m_switchPending && m_switchSentTick >= 0 && m_clock->tickMs() - m_switchSentTick > m_retryDelay + 1000) {
            if (m_retryCount > m_resendLimit) {
                giveUpSwitch();
            } else {
                ++m_retryCount;
                m_status.setPanelText(1, QStringLiteral("Control Send times[%1]").arg(m_retryCount));
                m_link.SendFrame(m_switchFrame);
                m_switchSentTick = m_clock->tickMs();
                sendNext = false;
            }
        }
        // The next request goes out before the reply is recorded, so that
        // the disk sync of the reply's commit overlaps the next exchange on
        // the wire instead of delaying it. Nothing can arrive in between.
        if (sendNext)
            NextPoll();
        if (hooks.recordDigitalChanges)
            hooks.recordDigitalChanges(0, pos, eventTime);
        if (hooks.recordAnalogHistory)
            hooks.recordAnalogHistory(1);
        if (!m_link.closing())
            m_events.refreshUnit(pos);
        return;
    }
    NextPoll();
}

void PollCycle::markResent()
{
    m_later.schedule(100, [this] {
        m_lastSendTick = m_clock->tickMs();
        m_retryDelay = 800;
    });
}

void PollCycle::resendLastSent()
{
    m_link.SendFrame(m_link.lastSent());
}

// A switch that was resent as often as allowed without an acknowledgement.
void PollCycle::giveUpSwitch()
{
    m_switchPending = false;
    m_retryCount = 0;
    m_switchSentTick = -1;
    reportControl(false);
}

// The end of a queued switch: every one ends acknowledged or given up (a
// box that does not hold the poll); the command that queued it says so in
// the message list.
void PollCycle::reportControl(bool ok)
{
    m_events.controlEnded(ok);
    if (ok)
        return;
    if (m_prompt)
        m_prompt->notice(QStringLiteral("Control Faild!"));
}

void PollCycle::replyRejected(FrameVerdict verdict, uint8_t address)
{
    ++m_rejected;
    m_events.rejectionsCounted(m_rejected);
    // A reply that sums up outweighs a damaged one.
    if (m_rejection == FrameVerdict::Accepted || m_rejection == FrameVerdict::ChecksumBad) {
        m_rejection = verdict;
        m_rejectedAddress = address;
    }
}

void PollCycle::lineLost()
{
    TStationRec *st = m_model.station();
    if (!st || m_model.useModem)
        return;
    // An outage of a line that worked: a port that never opened since the
    // start is reported as such and leaves the units as they are.
    if (std::none_of(st->units.begin(), st->units.end(), [](const TFtuRec &u) { return u.lastReply.isValid(); }))
        return;
    const QDateTime now = m_clock->now();
    for (size_t pos = 0; pos < st->units.size(); ++pos) {
        TFtuRec &u = st->units[pos];
        // The ring polls the units with a mark, and position 0 after its wrap.
        if (u.name.isEmpty() || (pos > 0 && u.mark < 1) || u.silentSince.isValid())
            continue;
        u.silentSince = now;
        u.fault = QStringLiteral("line lost");
        m_events.unitSilent(int(pos), now);
        m_events.refreshUnit(int(pos));
    }
}

void PollCycle::silentUnit()
{
    m_timers->stop(kTimer6);
    // A poll whose reply came but was refused is not a silent unit: the
    // rejection was counted when it came, and its reason is reported.
    const QString fault =
        m_rejection == FrameVerdict::Accepted ? QString() : RejectionText(m_rejection, m_rejectedAddress);
    if (fault.isEmpty()) {
        ++m_timeouts;
        m_events.timeoutsCounted(m_timeouts);
    }
    m_status.setPanelText(1, m_polledName + QStringLiteral("  error "));
    m_status.InsertMessage(StationStatus::DatedLine(
        m_clock->now(), m_polledName + QStringLiteral("  ") + (fault.isEmpty() ? QStringLiteral("Error") : fault)));
    if (TStationRec *st = m_model.station(); st && m_polledPos >= 0 && size_t(m_polledPos) < st->units.size()) {
        TFtuRec &u = st->units[size_t(m_polledPos)];
        if (u.fault != fault) {
            u.fault = fault;
            if (u.silentSince.isValid() && !m_link.closing())
                m_events.refreshUnit(m_polledPos);
        }
        Silence &silence = m_silence[u.address];
        ++silence.failures;
        silence.retryAt = m_clock->tickMs() + kSilentRetryMs;
        if (u.silentSince.isValid()) {
            // Later polls of the same outage: the recovery ran at its start,
            // and the ring goes on at once.
            if (!m_switchPending)
                m_retryCount = 0;
            NextPoll();
            return;
        }
        // Once per outage: the unit's symbol turns to its error colour, and
        // the port is reopened twice.
        u.silentSince = m_clock->now();
        m_events.unitSilent(m_polledPos, u.silentSince);
        if (!m_link.closing())
            m_events.refreshUnit(m_polledPos);
    }
    m_recovering = true;
    m_link.ReopenPort();
    m_later.schedule(400, [this] {
        m_link.ReopenPort();
        m_later.schedule(400, [this] {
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

void PollCycle::Timer6Timer()
{
    const AcquisitionMode mode = m_mode;
    if (mode == ModePaused || !m_awaitingReply || m_recovering)
        return;
    const qint64 since = m_clock->tickMs() - m_lastSendTick;
    const bool expired = since > m_retryDelay + 1000;

    if (mode == ModeProgramRead || mode == ModeParamWrite || mode == ModeSingleBlockRead) {
        if (m_retryCount > m_resendLimit) {
            m_retryCount = 0;
            m_timers->stop(kTimer6);
            if (mode == ModeProgramRead) {
                if (m_hooks.programReadError)
                    m_events.programReadFailed();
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

    if (mode == ModeSwitchPending) {
        if (m_retryCount > m_resendLimit) {
            m_timers->stop(kTimer6);
            m_timers->start(kTimer4);
            m_mode = ModePolling;
            giveUpSwitch();
            // the polling rules apply in the same tick
        } else {
            if (since > 1000) {
                ++m_retryCount;
                m_status.setPanelText(1, QStringLiteral("Control Send times[%1]").arg(m_retryCount));
                m_link.SendFrame(m_switchFrame);
                m_switchSentTick = m_clock->tickMs();
            }
            return;
        }
    }

    if (m_mode != ModePolling)
        return;
    if (m_link.lastSent()[2] != Cmd::ReadData) {
        m_timers->start(kTimer4);
        return;
    }
    if (m_model.useModem)
        return;
    if (!m_switchPending) {
        if (m_link.lineDown()) {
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
        m_link.clearReceived();
        m_status.setPanelText(1, QStringLiteral("Control Send times[%1]").arg(m_retryCount));
        resendLastSent();
        markResent();
    }
}

void PollCycle::QueueControl(const Frame &frame)
{
    m_mode = ModeSwitchPending;
    m_awaitingReply = true;
    m_timers->start(kTimer6);
    m_retryCount = 0;
    m_switchFrame = frame;
    m_link.clearReceived();
    m_status.setPanelText(1, QStringLiteral("Control Send .."));
    m_switchPending = true;
    m_retryDelay = 800;
    m_switchSentTick = -1; // not sent yet
}

void PollCycle::sendQueuedSwitch()
{
    m_link.SendFrame(m_switchFrame);
    m_switchSentTick = m_clock->tickMs();
    m_mode = ModePolling;
}

void PollCycle::requestSent()
{
    m_awaitingReply = true;
    m_rejection = FrameVerdict::Accepted;
    m_lastSendTick = m_clock->tickMs();
}

} // namespace scada
