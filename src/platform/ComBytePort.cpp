/*
 * Forwards each call to whichever of its serial and network ports the last open chose from the
 * device name, and relays both ports' signals.
 */
#include "platform/ComBytePort.h"

namespace scada {

ComBytePort::ComBytePort(QObject *parent) : BytePort(parent)
{
    for (BytePort *port : {static_cast<BytePort *>(&m_serial), static_cast<BytePort *>(&m_tcp)}) {
        // Only the port in use speaks: the other one is closed.
        connect(port, &BytePort::received, this, &BytePort::received);
        connect(port, &BytePort::lineEvent, this, &BytePort::lineEvent);
        connect(port, &BytePort::opened, this, &BytePort::opened);
    }
}

BytePort *ComBytePort::portFor(const QString &device)
{
    return IsTcpDevice(device) ? static_cast<BytePort *>(&m_tcp) : static_cast<BytePort *>(&m_serial);
}

bool ComBytePort::open(const QString &device)
{
    // The previous port is closed before switching, since later calls reach only m_active.
    m_active->close();
    m_active = portFor(device);
    return m_active->open(device);
}

bool ComBytePort::reopen(const QString &device)
{
    // A device of the other kind needs open's switch; the same kind keeps that port's reopen rule.
    if (portFor(device) != m_active)
        return open(device);
    return m_active->reopen(device);
}

} // namespace scada
