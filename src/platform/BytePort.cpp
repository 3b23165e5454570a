/*
 * Implements the test double of the byte port: open succeeds at once or, with connectInBackground,
 * stays opening until connectNow or drop; accepted writes are kept for the test.
 */
#include "platform/BytePort.h"

namespace scada {

bool FakeBytePort::open(const QString &device)
{
    ++openCount;
    m_device = device;
    if (failOpen) {
        m_error = QStringLiteral("cannot open %1").arg(device);
        m_open = false;
        return false;
    }
    m_error.clear();
    m_opening = connectInBackground;
    m_open = !connectInBackground;
    return true;
}

bool FakeBytePort::reopen(const QString &device)
{
    // A background connection to the same device is kept, so neither closeCount nor openCount
    // changes.
    if (connectInBackground && (m_open || m_opening) && device == m_device)
        return true;
    return BytePort::reopen(device);
}

void FakeBytePort::connectNow()
{
    m_opening = false;
    m_open = true;
    emit opened();
}

void FakeBytePort::drop(const QString &why)
{
    m_open = false;
    m_opening = false;
    m_error = why;
    emit lineEvent(LineEvent::Disconnected);
}

bool FakeBytePort::write(const QByteArray &bytes)
{
    // A closed or failWrite port records nothing.
    if (!m_open || failWrite)
        return false;
    writes.append(bytes);
    return true;
}

QByteArray FakeBytePort::allWritten() const
{
    QByteArray all;
    for (const auto &w : writes)
        all += w;
    return all;
}

QByteArray FakeBytePort::takeWritten()
{
    QByteArray all = allWritten();
    writes.clear();
    return all;
}

} // namespace scada
