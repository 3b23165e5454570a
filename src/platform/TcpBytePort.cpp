/*
 * Turns a "tcp:HOST:PORT" device text into a host and port, then drives a QTcpSocket as a byte
 * port. open() parses the text, closes any earlier connection and starts a connect that does not
 * block, with a timer on it. onConnected() tunes the socket and reports opened() later, from the
 * event loop. Every failure goes through fail(), which aborts the socket and queues a Disconnected
 * line event. m_quiet hides socket signals raised while the port itself is opening, closing or
 * aborting, and m_generation lets queued calls left over from an earlier connection drop
 * themselves.
 */
#include "platform/TcpBytePort.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QScopedValueRollback>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace scada {

namespace {

bool isHostNameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '.' || u == '-' ||
           u == '_';
}

// A dead peer is noticed within seconds instead of the system's hours: an
// idle connection is probed after 5 s, every 2 s, given up after 3 probes;
// bytes unacknowledged for kDeadPeerMs end the connection.
void limitDeadPeer(qintptr fd)
{
    // A socket with no descriptor reports -1; there is nothing to tune then.
    if (fd < 0)
        return;
    const int idle = 5, interval = 2, count = 3;
    // TCP_USER_TIMEOUT takes an unsigned count of milliseconds, hence the unsigned copy.
    const unsigned userTimeout = TcpBytePort::kDeadPeerMs;
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

} // namespace

bool IsTcpDevice(const QString &device)
{
    return device.trimmed().startsWith(QLatin1String("tcp:"), Qt::CaseInsensitive);
}

std::optional<TcpDevice> ParseTcpDevice(const QString &device)
{
    const QString text = device.trimmed();
    if (!IsTcpDevice(text))
        return std::nullopt;
    // Skips the four characters of "tcp:", whatever their case, since IsTcpDevice already matched
    // them.
    const QString rest = text.mid(4);
    QString host, port;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype end = rest.indexOf(QLatin1Char(']'));
        // The ']' must be followed directly by ':', so "[::1]4001" and "[::1" are rejected.
        if (end < 0 || rest.mid(end + 1, 1) != QLatin1String(":"))
            return std::nullopt;
        host = rest.mid(1, end - 1);
        port = rest.mid(end + 2);
        QHostAddress address;
        if (!address.setAddress(host) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
    } else {
        // The last colon splits host from port. An unbracketed "::1:4001" yields host "::1", which
        // then fails the host-character check; colon <= 0 rejects both ":502" and text with no
        // colon.
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0)
            return std::nullopt;
        host = rest.left(colon);
        port = rest.mid(colon + 1);
        if (host.size() > 253 || !std::all_of(host.begin(), host.end(), isHostNameChar))
            return std::nullopt;
    }
    // At most five digits are parsed, so toInt cannot overflow; "0" and "70000" then fail the
    // range check, while "00502" is read as 502.
    if (port.isEmpty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    const int number = port.toInt();
    if (number < 1 || number > 65535)
        return std::nullopt;
    return TcpDevice{host, quint16(number)};
}

TcpBytePort::TcpBytePort(QObject *parent)
    : BytePort(parent), m_socket(new QTcpSocket(this)), m_connectTimer(new QTimer(this))
{
    // The device server is on the plant network: never through a proxy.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_connectTimer->setSingleShot(true);
    m_connectTimer->setInterval(kConnectMs);
    // The timeout only acts on a connection still being made; after a connect or a close it does
    // nothing.
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        if (m_live && !isOpen())
            fail(QStringLiteral("Connection timed out"));
    });
    connect(m_socket, &QTcpSocket::connected, this, &TcpBytePort::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &TcpBytePort::onReadyRead);
    // errorOccurred and disconnected can both fire for one drop; the first clears m_live, so the
    // second is ignored in onFailure.
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TcpBytePort::onFailure);
    connect(m_socket, &QTcpSocket::disconnected, this, &TcpBytePort::onFailure);
}

TcpBytePort::~TcpBytePort()
{
    close();
}

bool TcpBytePort::open(const QString &device)
{
    // close() bumps the generation, so queued events of the previous connection cannot reach this
    // one.
    close();
    // An error raised inside connectToHost (a refusal on the spot) is reported through the return
    // value, not as a line event.
    QScopedValueRollback quiet(m_quiet, true);
    m_device = device;
    const std::optional<TcpDevice> where = ParseTcpDevice(device);
    if (!where) {
        m_error = QStringLiteral("not a device server address (tcp:HOST:PORT)");
        return false;
    }
    m_error.clear();
    m_live = true;
    m_socket->connectToHost(where->host, where->port);
    // Still unconnected straight after connectToHost means the attempt already failed.
    if (m_socket->state() == QAbstractSocket::UnconnectedState) {
        m_error = m_socket->errorString();
        m_live = false;
        m_socket->abort();
        return false;
    }
    // When onConnected already ran inside connectToHost, no timeout is needed.
    if (m_socket->state() != QAbstractSocket::ConnectedState)
        m_connectTimer->start();
    return true;
}

bool TcpBytePort::reopen(const QString &device)
{
    // A port that is still opening also counts as live, so reopen() does not restart a connect in
    // progress.
    if (m_live && device == m_device)
        return true;
    return open(device);
}

void TcpBytePort::close()
{
    QScopedValueRollback quiet(m_quiet, true);
    // What was written last (a modem's hang-up) is handed to the system,
    // which still delivers it after the close.
    if (isOpen())
        m_socket->flush();
    m_live = false;
    ++m_generation; // events of this connection still queued are dropped
    m_connectTimer->stop();
    // Signals emitted by this abort arrive while m_quiet is set and are ignored.
    m_socket->abort();
}

bool TcpBytePort::isOpen() const
{
    return m_live && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool TcpBytePort::opening() const
{
    return m_live && m_socket->state() != QAbstractSocket::ConnectedState;
}

bool TcpBytePort::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    // True only when the whole array was queued in the socket buffer, not when it has been sent.
    return m_socket->write(bytes) == bytes.size();
}

void TcpBytePort::discardInput()
{
    // Reads and drops whatever has arrived but was not yet taken.
    if (isOpen())
        m_socket->readAll();
}

void TcpBytePort::onConnected()
{
    m_connectTimer->stop();
    // Sends each write at once instead of waiting to merge small frames.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    limitDeadPeer(m_socket->socketDescriptor());
    // Said from the event loop, even when the connection came up inside open().
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation] {
            // A close or a new open before the event loop runs changes the generation, and
            // opened() is not emitted.
            if (generation == m_generation && isOpen())
                emit opened();
        },
        Qt::QueuedConnection);
}

void TcpBytePort::onReadyRead()
{
    const QByteArray batch = m_socket->readAll();
    // The socket is drained even when the port is not live, but bytes are passed on only while it
    // is.
    if (m_live && !batch.isEmpty())
        emit received(batch);
}

void TcpBytePort::onFailure()
{
    if (m_quiet || !m_live)
        return;
    fail(m_socket->errorString());
}

void TcpBytePort::fail(const QString &why)
{
    // m_live is cleared first, so a failure signal raised again during the abort below is ignored.
    m_live = false;
    m_error = why;
    m_connectTimer->stop();
    {
        QScopedValueRollback quiet(m_quiet, true);
        m_socket->abort();
    }
    // Queued, so Disconnected never arrives inside the caller's own call; the generation check
    // drops it when the port was closed or reopened meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation] {
            if (generation == m_generation)
                emit lineEvent(LineEvent::Disconnected);
        },
        Qt::QueuedConnection);
}

} // namespace scada
