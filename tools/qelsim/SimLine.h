#pragma once
// The simulator's end of a serial line: the master side of a new pty, a
// serial device in raw mode, or a listening TCP socket playing a serial
// device server (one client at a time; a new client replaces the old one).
// Received bytes arrive through received().

#include "LinePacer.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <deque>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace qelsim {

class SimLine : public QObject {
    Q_OBJECT
public:
    explicit SimLine(QObject *parent = nullptr);
    ~SimLine() override;

    // Creates a pty; the path of its slave side (the device the master
    // station opens) is returned by slavePath(). The slave is held open
    // here as well, so the station may close and reopen it freely.
    bool openPty();
    // Opens a serial device at 9600 8N1, raw.
    bool openDevice(const QString &path);
    // Listens on host:port (port 0: a free one); the port listened on is
    // returned by tcpPort().
    bool listenTcp(const QString &host, quint16 port);
    quint16 tcpPort() const;
    // The client being served is cut off (the server stays).
    void dropClient();
    void close();
    bool isOpen() const { return m_fd >= 0 || m_server; }
    QString slavePath() const { return m_slavePath; }
    QString errorString() const { return m_error; }

    // Writes bytes to the line; with a baud rate set, each byte leaves at
    // its time on the line.
    bool write(const QByteArray &bytes);

    // Paces both directions at baud (0: no pacing, the default): written
    // bytes leave one byte time apart, and received bytes are handed on
    // when they would have finished arriving at that rate, as on a real
    // line (a pty delivers a whole frame at once).
    void setBaud(int baud);
    int baud() const { return m_tx.baud(); }

    // Writes COMn=<slave path> into [Ports] of the ComPorts.ini in dir,
    // keeping the file's other lines.
    static bool writeComPorts(const QString &dir, int n, const QString &device, QString *error);

signals:
    void received(const QByteArray &bytes);
    // A TCP client connected (from: its address and port).
    void clientConnected(const QString &from);

private:
    struct Timed {
        qint64 dueNs;
        char byte;
    };
    void readReady();
    void offerReceived(const char *data, qsizetype n);
    void acceptClient();
    bool writeNow(const char *data, qsizetype size);
    void pump();
    int m_fd = -1;
    int m_slaveFd = -1;
    QString m_slavePath;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
    QTcpServer *m_server = nullptr;
    QTcpSocket *m_client = nullptr;
    LinePacer m_tx, m_rx;
    std::deque<Timed> m_txQueue, m_rxQueue;
    QElapsedTimer m_clock;
    QTimer *m_pace = nullptr;
};

} // namespace qelsim
