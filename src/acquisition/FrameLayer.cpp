// The frame layer of SerialLink: frames out byte by byte, replies collected
// into 26-byte frames (skipping noise ahead of a start byte) and handed to
// the handler of the acquisition mode.
#include "acquisition/SerialLink.h"

#include "acquisition/StationRuntime.h"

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
    m_rxCount = 0;
    m_port->discardInput();
    m_timers->stop(kTimer4);
    std::memcpy(m_lastSent.data(), bytes.constData(), std::min<size_t>(bytes.size(), kFrameSize));
    if (m_monitorEcho)
        emit m_rt.monitorLine(QString::fromUtf8("发送：") +
                              HexText(reinterpret_cast<const uint8_t *>(bytes.constData()), int(bytes.size())));
    m_rt.setPanelText(1, m_rt.m_status.panelText(1) == QLatin1String("send") ? QStringLiteral("send...")
                                                                             : QStringLiteral("send"));
    if (m_port->isOpen() && !m_port->write(bytes)) {
        m_rt.setPanelText(1, QStringLiteral("send error  "));
        m_rt.ReopenPort();
        m_timers->stop(kTimer6);
        m_timers->start(kTimer4);
        return false;
    }
    m_rt.m_poll.requestSent();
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
        emit m_rt.monitorLine(line);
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
    m_rt.setPanelText(0, QStringLiteral("Connected !"));
    m_modemConnected = true;
    m_rt.m_poll.setAwaitingReply(false);
    m_timers->stop(kTimer4);
    m_timers->stop(kTimer6);
    m_timers->start(kTimer1);
}

void SerialLink::AssembleFrame(const uint8_t *bytes, int n)
{
    m_rt.setPanelText(1, QStringLiteral("send  Receive"));
    if (m_rt.m_mode == StationRuntime::ModePaused || n <= 0)
        return;
    if (m_rt.m_model.useModem && !m_modemConnected) {
        connectDetection(bytes, n);
        return;
    }
    if (m_rxCount + n <= kRxCapacity) {
        const bool wasEmpty = m_rxCount == 0;
        std::memcpy(m_rx.data() + m_rxCount, bytes, size_t(n));
        if (wasEmpty && m_rx[0] != kFrameStart) {
            // Noise: dropped batch by batch until one starts a frame.
            m_rxCount = 0;
            m_timers->restart(m_rt.m_poll.switchPending() ? kTimer6 : kTimer4);
            return;
        }
        m_rxCount += n;
    }
    // A connected modem call keeps its schedule: it polls until its hang-up
    // and only then may the next unit be dialled.
    const bool inCall = m_rt.m_model.useModem && m_modemConnected;
    if (!inCall)
        m_timers->stop(kTimer1);
    while (m_rxCount >= kFrameSize) {
        if (!frameChecks(m_rx.data())) {
            // Noise ahead of a frame (a stray start byte): the next start
            // byte in what was collected begins the frame. Without one the
            // bytes are handed on as they are and judged there.
            const auto *next =
                static_cast<const uint8_t *>(std::memchr(m_rx.data() + 1, kFrameStart, size_t(m_rxCount - 1)));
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

bool SerialLink::frameChecks(const uint8_t *b) const
{
    if (b[0] != kFrameStart)
        return false;
    if (FrameChecksum(b) == b[25])
        return true;
    // A data reply is summed over the unit's own analog mask in bytes 3-4.
    if (b[2] == Cmd::ReadData) {
        const int pos = m_rt.m_model.unitByAddress(b[1]);
        if (pos < 0)
            return false;
        Frame c;
        std::memcpy(c.data(), b, kFrameSize);
        const uint32_t mask = AnalogMask(m_rt.m_model.ycFlags, pos);
        c[3] = uint8_t(mask & 0xFF);
        c[4] = uint8_t((mask >> 8) & 0xFF);
        return FrameChecksum(c) == c[25];
    }
    return false;
}

void SerialLink::dispatch(const Frame &f)
{
    AcquisitionHooks &hooks = m_rt.hooks;
    switch (m_rt.m_mode) {
    case StationRuntime::ModePolling:
        m_rt.m_poll.HandleDataReply(f.data(), kFrameSize);
        break;
    case StationRuntime::ModeProgramRead:
        if (hooks.programReply)
            hooks.programReply(f);
        break;
    case StationRuntime::ModeParamWrite:
        if (hooks.paramReply)
            hooks.paramReply(f);
        break;
    case StationRuntime::ModeSwitchPending:
        m_rt.m_poll.sendQueuedSwitch();
        break;
    case StationRuntime::ModeSingleBlockRead:
        if (hooks.blockReply)
            hooks.blockReply(f);
        break;
    default:
        break;
    }
}

} // namespace scada
