// The frame layer of SerialLink: frames out byte by byte, replies collected
// into 26-byte frames and handed to the handler of the acquisition mode.
// Noise may come in the same read as a reply, before, inside or after it:
// the collected bytes are searched for start bytes, and one check
// (CheckFrame) decides each candidate before its bytes are consumed.
#include "acquisition/SerialLink.h"

#include "acquisition/PointModel.h"
#include "acquisition/PollCycle.h"
#include "acquisition/StationStatus.h"

#include "acquisition/RuntimeTimers.h"

#include <algorithm>
#include <cstring>

namespace scada {

using namespace runtime;

// ---------------------------------------------------------- frame layer --

bool SerialLink::SendFrame(const QByteArray &bytes)
{
    if (bytes.size() > kRxCapacity)
        return true;
    if (!m_port->isOpen()) {
        // While the line is down, or its connection is being made, nothing
        // goes out: polling resumes when it is back.
        if (m_lineDown || m_closing || m_port->opening())
            return false;
        RestartLink();
        if (!m_port->isOpen())
            return false;
        // The line gets 100 ms to settle before the bytes go out.
        m_later.schedule(100, [this, bytes] { sendNow(bytes); });
        return true;
    }
    return sendNow(bytes);
}

bool SerialLink::sendNow(const QByteArray &bytes)
{
    clearReceived();
    m_port->discardInput();
    m_timers->stop(kTimer4);
    std::memcpy(m_lastSent.data(), bytes.constData(), std::min<size_t>(bytes.size(), kFrameSize));
    if (m_monitorEcho)
        m_events.echo(QString::fromUtf8("发送：") +
                      HexText(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size())));
    m_status.setPanelText(1, m_status.panelText(1) == QLatin1String("send") ? QStringLiteral("send...")
                                                                            : QStringLiteral("send"));
    if (m_port->isOpen() && !m_port->write(bytes)) {
        m_status.setPanelText(1, QStringLiteral("send error  "));
        ReopenPort();
        m_timers->stop(kTimer6);
        m_timers->start(kTimer4);
        return false;
    }
    m_poll.requestSent();
    m_timers->start(kTimer6);
    return true;
}

void SerialLink::OnReceiveBytes(const QByteArray &batch)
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
        m_events.echo(line);
    }
    AssembleFrame(b, n);
}

void SerialLink::connectDetection(const uint8_t *bytes, int n)
{
    if (n == kFrameSize)
        return;
    const QByteArray text(reinterpret_cast<const char *>(bytes), n);
    if (!text.contains("CONNECT"))
        return;
    m_dialAttempt = 0;
    m_connTick = 0;
    m_status.setPanelText(0, QStringLiteral("Connected !"));
    m_modemConnected = true;
    m_poll.setAwaitingReply(false);
    m_timers->stop(kTimer4);
    m_timers->stop(kTimer6);
    m_timers->start(kTimer1);
}

void SerialLink::AssembleFrame(const uint8_t *bytes, int n)
{
    m_status.setPanelText(1, QStringLiteral("send  Receive"));
    if (m_mode == ModePaused || n <= 0)
        return;
    if (m_model.useModem && !m_modemConnected) {
        connectDetection(bytes, n);
        return;
    }
    if (m_rxCount == 0 && !std::memchr(bytes, kFrameStart, size_t(n))) {
        // Noise alone: nothing of it can begin a frame.
        m_timers->restart(m_poll.switchPending() ? kTimer6 : kTimer4);
        return;
    }
    // A connected modem call keeps its schedule: it polls until its hang-up
    // and only then may the next unit be dialled.
    const bool inCall = m_model.useModem && m_modemConnected;
    if (!inCall)
        m_timers->stop(kTimer1);
    // The batch goes in as far as it fits; scanning what is collected leaves
    // fewer than 26 bytes behind, so the rest fits next. A request sent by a
    // handler empties the buffer: what is left of the batch came before it
    // and is dropped.
    const quint64 epoch = m_rxEpoch;
    int taken = 0;
    while (taken < n && epoch == m_rxEpoch) {
        const int take = std::min(n - taken, kRxCapacity - m_rxCount);
        std::memcpy(m_rx.data() + m_rxCount, bytes + taken, size_t(take));
        m_rxCount += take;
        taken += take;
        scanFrames(inCall);
    }
}

// Every complete candidate from a start byte is judged by CheckFrame before
// any byte of it is consumed: an accepted frame leaves the buffer and is
// handed on; a rejected one gives back every byte after its start byte, so
// that a frame beginning inside it is still found. Bytes ahead of a start
// byte are noise.
void SerialLink::scanFrames(bool inCall)
{
    const quint64 epoch = m_rxEpoch;
    while (m_rxCount > 0 && epoch == m_rxEpoch) {
        const auto *start = static_cast<const uint8_t *>(std::memchr(m_rx.data(), kFrameStart, size_t(m_rxCount)));
        if (!start) {
            m_rxCount = 0;
            return;
        }
        if (const int skip = int(start - m_rx.data()); skip > 0) {
            std::memmove(m_rx.data(), start, size_t(m_rxCount - skip));
            m_rxCount -= skip;
        }
        if (m_rxCount < kFrameSize)
            return;
        const FrameVerdict verdict = CheckFrame(m_rx.data(), m_model);
        if (verdict != FrameVerdict::Accepted) {
            if (RejectionMayBeAReply(verdict, m_rx.data(), m_model))
                m_poll.replyRejected(verdict, m_rx[1]);
            std::memmove(m_rx.data(), m_rx.data() + 1, size_t(m_rxCount - 1));
            m_rxCount -= 1;
            continue;
        }
        Frame f;
        std::memcpy(f.data(), m_rx.data(), kFrameSize);
        m_rxCount -= kFrameSize;
        std::memmove(m_rx.data(), m_rx.data() + kFrameSize, size_t(m_rxCount));
        dispatch(f);
        if (!inCall)
            m_dialReady = true;
    }
}

FrameVerdict CheckFrame(const uint8_t *b, const PointModel &model)
{
    if (b[0] != kFrameStart)
        return FrameVerdict::ChecksumBad;
    const bool plain = FrameChecksum(b) == b[25];
    if (b[2] != Cmd::ReadData)
        return plain ? FrameVerdict::Accepted : FrameVerdict::ChecksumBad;
    // A data reply is summed over the unit's own analog mask in bytes 3-4.
    const int pos = model.unitByAddress(b[1]);
    if (pos < 0)
        return plain ? FrameVerdict::UnknownAddress : FrameVerdict::ChecksumBad;
    Frame c;
    std::memcpy(c.data(), b, kFrameSize);
    const uint32_t mask = AnalogMask(model.ycFlags, pos);
    c[3] = uint8_t(mask & 0xFF);
    c[4] = uint8_t((mask >> 8) & 0xFF);
    if (FrameChecksum(c) == c[25])
        return FrameVerdict::Accepted;
    return plain ? FrameVerdict::MaskDiffers : FrameVerdict::ChecksumBad;
}

bool RejectionMayBeAReply(FrameVerdict verdict, const uint8_t *b, const PointModel &model)
{
    switch (verdict) {
    case FrameVerdict::Accepted:
        return false;
    case FrameVerdict::MaskDiffers:
    case FrameVerdict::UnknownAddress:
        return true; // a frame that sums up: a unit sent it
    case FrameVerdict::ChecksumBad:
        // A damaged data reply of a known unit; a stray start byte in noise
        // rarely looks like one.
        return b[2] == Cmd::ReadData && model.unitByAddress(b[1]) >= 0;
    }
    return false;
}

QString RejectionText(FrameVerdict verdict, uint8_t address)
{
    switch (verdict) {
    case FrameVerdict::MaskDiffers:
        return QStringLiteral("reply rejected: channel mask differs from the unit");
    case FrameVerdict::UnknownAddress:
        return QStringLiteral("reply rejected: no unit has address %1").arg(address);
    case FrameVerdict::ChecksumBad:
        return QStringLiteral("reply rejected: checksum wrong");
    case FrameVerdict::Accepted:
        break;
    }
    return {};
}

void SerialLink::dispatch(const Frame &f)
{
    AcquisitionHooks &hooks = m_hooks;
    switch (m_mode) {
    case ModePolling:
        m_poll.HandleDataReply(f.data(), kFrameSize);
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
        m_poll.sendQueuedSwitch();
        break;
    case ModeSingleBlockRead:
        if (hooks.blockReply)
            hooks.blockReply(f);
        break;
    default:
        break;
    }
}

} // namespace scada
