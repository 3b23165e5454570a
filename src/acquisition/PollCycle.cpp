// The poll cycle: the poll step, the request to the next unit, the data
// reply decoded into the point model and handed to the recorders, and the
// supervision of replies (time-outs, resends, a silent unit, the end of a
// switch).
#include "acquisition/StationRuntime.h"

#include "acquisition/RuntimeTimers.h"
#include "platform/Prompt.h"

#include <algorithm>
#include <cstring>

namespace scada {

using namespace runtime;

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
                setPanelText(1, QStringLiteral("Control Send times[%1]").arg(m_retryCount));
                SendFrame(m_switchFrame);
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
        if (!m_closing)
            emit unitRefreshed(0, pos);
        return;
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
                    QMetaObject::invokeMethod(
                        this,
                        [this] {
                            if (hooks.programReadError)
                                hooks.programReadError();
                        },
                        Qt::QueuedConnection);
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

} // namespace scada
