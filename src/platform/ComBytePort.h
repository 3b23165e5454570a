#pragma once
// The station's port: the device ComPorts.ini maps its "COMn" to, a serial
// device (SerialBytePort) or a serial device server "tcp:HOST:PORT"
// (TcpBytePort). Each open picks the one its device names; the link above
// sees one port either way.

#include "platform/SerialBytePort.h"
#include "platform/TcpBytePort.h"

namespace scada {

class ComBytePort : public BytePort {
    Q_OBJECT
public:
    explicit ComBytePort(QObject *parent = nullptr);

    bool open(const QString &device) override;
    bool reopen(const QString &device) override;
    void close() override { m_active->close(); }
    bool isOpen() const override { return m_active->isOpen(); }
    bool opening() const override { return m_active->opening(); }
    QString device() const override { return m_active->device(); }
    bool write(const QByteArray &bytes) override { return m_active->write(bytes); }
    void discardInput() override { m_active->discardInput(); }
    void discardOutput() override { m_active->discardOutput(); }
    QString errorString() const override { return m_active->errorString(); }

private:
    BytePort *portFor(const QString &device);

    SerialBytePort m_serial;
    TcpBytePort m_tcp;
    BytePort *m_active = &m_serial;
};

} // namespace scada
