#pragma once
// The serial line as the acquisition layer sees it: open a device, write
// bytes, receive batches of bytes, and line events. SerialBytePort puts it
// on a real serial device, TcpBytePort behind a serial device server,
// ComBytePort on whichever of the two ComPorts.ini names; FakeBytePort
// serves the tests.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

namespace scada {

class BytePort : public QObject {
    Q_OBJECT
public:
    // Line events of the serial control.
    enum class LineEvent {
        Break,
        CtsTimeout,
        DsrTimeout,
        Framing,
        CdTimeout,
        Overrun,
        RxOverflow,
        RxParity,
        TxFull,
        DcbError,
        // A network connection was refused, did not come up or dropped: the
        // port has closed itself.
        Disconnected,
    };
    Q_ENUM(LineEvent)

    using QObject::QObject;
    ~BytePort() override = default;

    // Opens the device; false with errorString() on failure.
    virtual bool open(const QString &device) = 0;
    // Closes the port and opens it again on device. A port whose
    // connection is up, or being made, to the same device keeps it.
    virtual bool reopen(const QString &device)
    {
        close();
        return open(device);
    }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Opened in the background and not passing bytes yet (a network
    // connection being made): opened() follows, or LineEvent::Disconnected.
    virtual bool opening() const { return false; }
    virtual QString device() const = 0;
    // Queues bytes for sending; false when the port is closed or fails.
    virtual bool write(const QByteArray &bytes) = 0;
    virtual void discardInput() = 0;
    virtual void discardOutput() = 0;
    virtual QString errorString() const = 0;

signals:
    // A batch of received bytes, as the line delivered them.
    void received(const QByteArray &batch);
    void lineEvent(scada::BytePort::LineEvent event);
    // A port that was opening() is open now.
    void opened();
};

class FakeBytePort : public BytePort {
    Q_OBJECT
public:
    using BytePort::BytePort;

    bool open(const QString &device) override;
    bool reopen(const QString &device) override;
    // A device that is gone may report an error while it is being closed.
    void close() override
    {
        m_open = false;
        m_opening = false;
        ++closeCount;
        if (raiseOnClose)
            emit lineEvent(*raiseOnClose);
    }
    bool isOpen() const override { return m_open; }
    bool opening() const override { return m_opening; }
    QString device() const override { return m_device; }
    bool write(const QByteArray &bytes) override;
    void discardInput() override { ++inputDiscards; }
    void discardOutput() override { ++outputDiscards; }
    QString errorString() const override { return m_error; }

    // Delivers a batch as if the line had received it.
    void feed(const QByteArray &batch) { emit received(batch); }
    void raise(LineEvent e) { emit lineEvent(e); }
    // With connectInBackground, open() leaves the port opening() (as a
    // network port does) until connectNow() or drop(); a connection up or
    // being made survives reopen() on the same device, and drop() ends it
    // (refused, timed out or lost).
    void connectNow();
    void drop(const QString &why);
    // Everything written, concatenated.
    QByteArray allWritten() const;
    QByteArray takeWritten();

    QList<QByteArray> writes;
    bool failOpen = false;
    bool failWrite = false;
    bool connectInBackground = false;
    std::optional<LineEvent> raiseOnClose;
    int openCount = 0;
    int closeCount = 0;
    int inputDiscards = 0;
    int outputDiscards = 0;

private:
    bool m_open = false;
    bool m_opening = false;
    QString m_device;
    QString m_error;
};

} // namespace scada
