#pragma once
// The serial line behind a serial device server in "TCP server" mode: the
// device server listens, the station connects, and the bytes of the line
// pass unchanged both ways. ComPorts.ini names it "tcp:HOST:PORT" (IPv6 as
// "tcp:[::1]:4001").
//
// The connection is made in the background, never holding the event loop:
// open() starts it and returns at once (false only for a device that does
// not name a host and a port, or a connection refused on the spot); until
// it is up the port is opening() and passes no bytes, then opened() is
// emitted. A connection that is refused, that is not up within kConnectMs,
// or that drops later closes the port and raises LineEvent::Disconnected
// (always from the event loop, never from inside a call), errorString()
// saying why. A live connection survives reopen() on the same device: the
// station reopens its line after every silent unit, and a device server
// that takes one client at a time may refuse a new one for a while.
//
// Frames leave at once (no Nagle delay), and a peer that vanished without
// closing is noticed: keep-alive probes on an idle connection, and a limit
// on how long sent bytes may stay unacknowledged (kDeadPeerMs).

#include "platform/BytePort.h"

#include <QString>

#include <optional>

class QTcpSocket;
class QTimer;

namespace scada {

struct TcpDevice {
    QString host; // a name, an IPv4 address or an IPv6 address without brackets
    quint16 port = 0;
    friend bool operator==(const TcpDevice &, const TcpDevice &) = default;
};

// True when device names a device server ("tcp:" in any case).
bool IsTcpDevice(const QString &device);
// The host and port of "tcp:HOST:PORT" / "tcp:[v6]:PORT"; nothing when the
// text is not one (no host, a port outside 1..65535, an IPv6 address
// without brackets, characters no host name has).
std::optional<TcpDevice> ParseTcpDevice(const QString &device);

class TcpBytePort : public BytePort {
    Q_OBJECT
public:
    static constexpr int kConnectMs = 5000;
    static constexpr int kDeadPeerMs = 10000;

    explicit TcpBytePort(QObject *parent = nullptr);
    ~TcpBytePort() override;

    bool open(const QString &device) override;
    bool reopen(const QString &device) override;
    void close() override;
    bool isOpen() const override;
    bool opening() const override;
    QString device() const override { return m_device; }
    bool write(const QByteArray &bytes) override;
    void discardInput() override;
    void discardOutput() override {}
    QString errorString() const override { return m_error; }

private:
    void onConnected();
    void onReadyRead();
    void onFailure();
    void fail(const QString &why);

    QTcpSocket *m_socket;
    QTimer *m_connectTimer;
    QString m_device;
    QString m_error;
    bool m_live = false;  // opened or opening, and no failure reported yet
    bool m_quiet = false; // opening or closing: socket errors are not line events
    quint64 m_generation = 0;
};

} // namespace scada
