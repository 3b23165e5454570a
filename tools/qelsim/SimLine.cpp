/*
 * Connects the simulator to a serial line of one of three kinds: a new pseudo-terminal, an
 * existing tty device, or a TCP server that serves one client. Incoming bytes are emitted through
 * received(), and outgoing bytes leave through write(). Each direction can be paced by its own
 * LinePacer, so that bytes appear at the rate a real line at the set baud would carry them. Paced
 * bytes wait in per-direction queues with due times on a monotonic clock, and one precise
 * single-shot timer runs pump() for the earliest due byte. Each open method first closes whatever
 * was open, which also empties both queues.
 */
#include "SimLine.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace qelsim {

namespace {
// Raw mode with VMIN and VTIME at zero makes read() return at once with whatever is there, which
// lets readReady drain without blocking.
void makeRaw(int fd)
{
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return;
    cfmakeraw(&t);
    cfsetispeed(&t, B9600);
    cfsetospeed(&t, B9600);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
}
} // namespace

SimLine::SimLine(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_pace = new QTimer(this);
    m_pace->setSingleShot(true);
    m_pace->setTimerType(Qt::PreciseTimer);
    connect(m_pace, &QTimer::timeout, this, &SimLine::pump);
}

// Replacing both pacers discards their busy-until times; bytes already queued keep their due
// times.
void SimLine::setBaud(int baud)
{
    m_tx = LinePacer(baud);
    m_rx = LinePacer(baud);
}

void SimLine::pump()
{
    // Timers fire to the millisecond, and late rather than early: bytes due
    // within the next half millisecond go now, so that on average a byte
    // is handed on when it is complete.
    constexpr qint64 kSlackNs = 500'000;
    const qint64 now = m_clock.nsecsElapsed();
    QByteArray out, in;
    // Each queue is in due-time order because its pacer hands out increasing times, so the scan
    // stops at the first byte that is not yet due.
    while (!m_txQueue.empty() && m_txQueue.front().dueNs <= now + kSlackNs) {
        out.append(m_txQueue.front().byte);
        m_txQueue.pop_front();
    }
    while (!m_rxQueue.empty() && m_rxQueue.front().dueNs <= now + kSlackNs) {
        in.append(m_rxQueue.front().byte);
        m_rxQueue.pop_front();
    }
    if (!out.isEmpty())
        writeNow(out.constData(), out.size());
    qint64 next = -1;
    if (!m_txQueue.empty())
        next = m_txQueue.front().dueNs;
    if (!m_rxQueue.empty() && (next < 0 || m_rxQueue.front().dueNs < next))
        next = m_rxQueue.front().dueNs;
    // The timer takes whole milliseconds, truncated; a byte still outside the slack when it fires
    // is picked up by rearming here, at worst with a 0 ms interval.
    if (next >= 0)
        m_pace->start(int(qMax<qint64>(0, next - now) / 1'000'000));
    // Emitted after the queues and the timer are settled, so a handler that calls write()
    // re-enters pump on consistent state.
    if (!in.isEmpty())
        emit received(in);
}

SimLine::~SimLine()
{
    close();
}

bool SimLine::openPty()
{
    close();
    int master = -1, slave = -1;
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Both ends are made raw, so the line discipline neither echoes nor translates bytes in either
    // direction.
    makeRaw(slave);
    makeRaw(master);
    // Only the master is read here, and it is nonblocking so that readReady stops at EAGAIN; the
    // slave stays open in this process, and its path is what a client opens.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    m_fd = master;
    m_slaveFd = slave;
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimLine::readReady);
    return true;
}

bool SimLine::openDevice(const QString &path)
{
    close();
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    makeRaw(fd);
    m_fd = fd;
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimLine::readReady);
    return true;
}

bool SimLine::listenTcp(const QString &host, quint16 port)
{
    close();
    QHostAddress address;
    if (host.isEmpty())
        address = QHostAddress::Any;
    else if (host == QLatin1String("localhost"))
        address = QHostAddress::LocalHost;
    else if (!address.setAddress(host)) {
        m_error = QStringLiteral("not an address: %1").arg(host);
        return false;
    }
    m_server = new QTcpServer(this);
    // NoProxy makes the server listen directly even when the application has a proxy configured.
    m_server->setProxy(QNetworkProxy::NoProxy);
    if (!m_server->listen(address, port)) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return false;
    }
    connect(m_server, &QTcpServer::newConnection, this, &SimLine::acceptClient);
    return true;
}

quint16 SimLine::tcpPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

// A device server that takes one client: the newest one is served, the one
// before is cut off.
void SimLine::acceptClient()
{
    // Every pending connection is taken; each one replaces the one before, so only the last stays.
    while (QTcpSocket *next = m_server->nextPendingConnection()) {
        dropClient();
        m_client = next;
        m_client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The captured socket pointer lets events from a replaced client be ignored, so they never
        // reach the current one.
        connect(m_client, &QTcpSocket::readyRead, this, [this, client = m_client] {
            const QByteArray bytes = client->readAll();
            if (client == m_client)
                offerReceived(bytes.constData(), bytes.size());
        });
        connect(m_client, &QTcpSocket::disconnected, this, [this, client = m_client] {
            if (client == m_client)
                m_client = nullptr;
            client->deleteLater();
        });
        emit clientConnected(QStringLiteral("%1:%2").arg(next->peerAddress().toString()).arg(next->peerPort()));
    }
}

void SimLine::dropClient()
{
    if (!m_client)
        return;
    QTcpSocket *old = m_client;
    m_client = nullptr;
    old->abort();
    old->deleteLater();
    // Paced bytes meant for the dropped client are discarded, so that a new client does not
    // receive them.
    m_txQueue.clear();
    m_rxQueue.clear();
}

void SimLine::close()
{
    dropClient();
    delete m_server;
    m_server = nullptr;
    delete m_notifier;
    m_notifier = nullptr;
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_slaveFd >= 0)
        ::close(m_slaveFd);
    m_fd = m_slaveFd = -1;
    m_txQueue.clear();
    m_rxQueue.clear();
}

void SimLine::readReady()
{
    char buf[1024];
    for (;;) {
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            offerReceived(buf, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN, or EIO while no one holds the other side
    }
}

void SimLine::offerReceived(const char *data, qsizetype n)
{
    if (n <= 0)
        return;
    // Without pacing, bytes go on at once and bypass the queue.
    if (m_rx.baud() == 0) {
        emit received(QByteArray(data, n));
        return;
    }
    const QList<qint64> due = m_rx.offer(m_clock.nsecsElapsed(), int(n));
    for (qsizetype i = 0; i < n; ++i)
        m_rxQueue.push_back({due[i], data[i]});
    pump();
}

bool SimLine::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    if (m_tx.baud() == 0)
        return writeNow(bytes.constData(), bytes.size());
    // Returns true once the bytes are queued; a write error later in pump shows only in m_error.
    const QList<qint64> due = m_tx.offer(m_clock.nsecsElapsed(), int(bytes.size()));
    for (qsizetype i = 0; i < bytes.size(); ++i)
        m_txQueue.push_back({due[i], bytes[i]});
    pump();
    return true;
}

bool SimLine::writeNow(const char *data, qsizetype size)
{
    // In server mode a write succeeds whether or not a client is connected.
    if (m_server) {
        // Without a client the bytes go nowhere, as on a line with no master.
        if (m_client)
            m_client->write(data, size);
        return true;
    }
    if (m_fd < 0)
        return false;
    qsizetype done = 0;
    // Loops until every byte is written, retrying after an interruption or a full buffer.
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n > 0) {
            done += n;
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        } else {
            m_error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
    }
    return true;
}

// Adds or replaces COMn=device in the [Ports] section of ComPorts.ini in dir and keeps all other
// lines. Example: n 3 and device /dev/pts/5 give COM3=/dev/pts/5.
bool SimLine::writeComPorts(const QString &dir, int n, const QString &device, QString *error)
{
    const QString path = QDir(dir).filePath(QStringLiteral("ComPorts.ini"));
    QStringList lines;
    QFile in(path);
    // A missing or unreadable file is treated as empty.
    if (in.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(in.readAll()).split('\n');
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    const QString key = QStringLiteral("COM%1").arg(n);
    const QString entry = key + QLatin1Char('=') + device;
    int section = -1;
    // If there are several [Ports] headers, the last one is used.
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed().compare(QLatin1String("[Ports]"), Qt::CaseInsensitive) == 0)
            section = i;
    if (section < 0) {
        lines << QStringLiteral("[Ports]") << entry;
    } else {
        int i = section + 1;
        bool done = false;
        // The search runs to the next section header. Every matching key is rewritten, and if none
        // matches, the new entry goes at the end of the section, before that header.
        for (; i < lines.size() && !lines[i].trimmed().startsWith('['); ++i) {
            const QString k = lines[i].section('=', 0, 0).trimmed();
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                done = true;
            }
        }
        if (!done)
            lines.insert(i, entry);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old file in place.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = out.errorString();
        return false;
    }
    out.write((lines.join('\n') + '\n').toUtf8());
    if (!out.commit()) {
        *error = out.errorString();
        return false;
    }
    return true;
}

} // namespace qelsim
