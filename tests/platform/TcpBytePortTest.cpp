/*
 * Tests the TCP side of the byte ports: parsing of "tcp:HOST:PORT" device names, the connection
 * life of TcpBytePort, and ComBytePort's choice between a serial device and a device server by
 * name. The port tests run a loopback QTcpServer and watch the opened, lineEvent and received
 * signals with QSignalSpy, using waitFor so the event loop keeps running. Connecting is
 * asynchronous: open returns at once with opening() true. The outcome, opened or a Disconnected
 * line event, only ever arrives later from the event loop.
 */
#include "platform/TcpBytePort.h"
#include "platform/ComBytePort.h"
#include "support/SilentHost.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace scada;

TEST(TcpDevice, AddressesOfDeviceServers)
{
    // Each case pairs a device text with the host and port the parser must return; a null host
    // means the parse must fail.
    struct Case {
        const char *text;
        const char *host; // nullptr: not an address
        int port;
    };
    // Accepted: a "tcp" prefix in any case, blanks around the text, IPv6 only inside brackets, and
    // ports 1 to 65535 in plain digits. Rejected: bracketed IPv4, a missing host or port, 0 and
    // 65536, a sign or trailing characters, a space in the host, and names that are not
    // device-server addresses at all.
    const Case cases[] = {
        {"tcp:10.0.0.5:4001", "10.0.0.5", 4001},
        {"TCP:moxa-3.plant.local:950", "moxa-3.plant.local", 950},
        {"  tcp:[::1]:4001 ", "::1", 4001},
        {"tcp:[fe80::1:2]:65535", "fe80::1:2", 65535},
        {"tcp:host:1", "host", 1},
        {"tcp:::1:4001", nullptr, 0},        // IPv6 without brackets
        {"tcp:[::1]4001", nullptr, 0},       // no colon after the bracket
        {"tcp:[10.0.0.5]:4001", nullptr, 0}, // brackets hold IPv6 only
        {"tcp:[::1:4001", nullptr, 0},
        {"tcp:10.0.0.5", nullptr, 0},
        {"tcp::4001", nullptr, 0},
        {"tcp:10.0.0.5:", nullptr, 0},
        {"tcp:10.0.0.5:0", nullptr, 0},
        {"tcp:10.0.0.5:65536", nullptr, 0},
        {"tcp:10.0.0.5:+401", nullptr, 0},
        {"tcp:10.0.0.5:4001x", nullptr, 0},
        {"tcp:bad host:4001", nullptr, 0},
        {"tcp:h\xc3\xa9te:4001", nullptr, 0},
        {"/dev/ttyS0", nullptr, 0},
        {"", nullptr, 0},
    };
    for (const Case &c : cases) {
        const auto parsed = ParseTcpDevice(QString::fromUtf8(c.text));
        // A failure case only checks that nothing was returned and skips the field checks.
        if (!c.host) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        // ASSERT ends the test on a wrong failure, so parsed is never dereferenced when empty.
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->host, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
    }
    // "Tcp:x" has no port and so would not parse, yet it still counts as a TCP device: IsTcpDevice
    // judges the kind of device, not whether the address is well formed.
    EXPECT_TRUE(IsTcpDevice("Tcp:x"));
    EXPECT_FALSE(IsTcpDevice("/dev/pts/3"));
}

namespace {
// A device server on loopback, keeping every client that connected.
struct Server {
    QTcpServer server;
    // Every accepted socket is kept; QTcpServer parents them to the server, so they are deleted
    // along with it.
    QList<QTcpSocket *> clients;
    Server()
    {
        // Port 0 lets the system pick a free port, which device() reads back through serverPort().
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            // Drains every pending connection in one call, because several may queue before the
            // slot runs.
            while (QTcpSocket *c = server.nextPendingConnection())
                clients << c;
        });
    }
    QString device() const { return QStringLiteral("tcp:127.0.0.1:%1").arg(server.serverPort()); }
};

// A loopback port nobody listens on.
quint16 ClosedPort()
{
    // The server closes when s goes out of scope, leaving a port number that nothing listens on.
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}
} // namespace

TEST(TcpBytePort, ConnectsInTheBackgroundPassesBytesAndReportsADrop)
{
    Server server;
    ASSERT_TRUE(server.server.isListening());
    TcpBytePort port;
    QSignalSpy opened(&port, &BytePort::opened);
    QSignalSpy events(&port, &BytePort::lineEvent);
    QSignalSpy received(&port, &BytePort::received);

    // For a well-formed address, open returns true as soon as the connect has started.
    ASSERT_TRUE(port.open(server.device()));
    EXPECT_TRUE(port.opening());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.write("x")) << "nothing is sent before the connection is up";
    EXPECT_TRUE(opened.isEmpty()) << "opened is said from the event loop";
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_TRUE(port.isOpen());
    EXPECT_FALSE(port.opening());
    // The server may accept the connection after the port reports opened, so this waits on its
    // own.
    ASSERT_TRUE(waitFor([&] { return server.clients.size() == 1; }, 5000));
    QTcpSocket *far = server.clients.first();

    // Both ways, unchanged.
    const QByteArray frame("\xAA\x01\x09\x00\x00\xFF", 6);
    ASSERT_TRUE(port.write(frame));
    QByteArray got;
    // readAll is accumulated because TCP may deliver the six bytes in several pieces.
    ASSERT_TRUE(waitFor(
        [&] {
            got += far->readAll();
            return got.size() >= frame.size();
        },
        5000));
    EXPECT_EQ(got, frame);
    // CR and LF come back in received unchanged: the port does no line handling.
    far->write(QByteArray("\xAA\x02\r\n", 4));
    ASSERT_TRUE(waitFor([&] { return !received.isEmpty(); }, 5000));
    EXPECT_EQ(received.first().first().toByteArray(), QByteArray("\xAA\x02\r\n", 4));

    // The station reopens its line after a silent unit: the connection stays.
    EXPECT_TRUE(port.reopen(server.device()));
    EXPECT_TRUE(port.isOpen());
    // Gives any new connection or second opened signal a chance to arrive before they are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.clients.size(), 1);
    EXPECT_EQ(opened.size(), 1);

    // The device server ends the connection: one event, the port closed.
    far->close();
    ASSERT_TRUE(waitFor([&] { return !events.isEmpty(); }, 5000));
    EXPECT_EQ(events.first().first().value<BytePort::LineEvent>(), BytePort::LineEvent::Disconnected);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.opening());
    EXPECT_FALSE(port.errorString().isEmpty());
    EXPECT_FALSE(port.write(frame));
    // waitFor returning false after 300 ms shows that no second event followed.
    EXPECT_FALSE(waitFor([&] { return events.size() > 1; }, 300)) << "one drop, one event";

    // Reopened, it connects again.
    ASSERT_TRUE(port.reopen(server.device()));
    ASSERT_TRUE(waitFor([&] { return opened.size() == 2; }, 5000));
    // A second client on the server proves that a fresh connection was made.
    EXPECT_EQ(server.clients.size(), 2);
}

TEST(TcpBytePort, ARefusalAndAHostThatNeverAnswersAreLostLinesSaidFromTheEventLoop)
{
    TcpBytePort port;
    QSignalSpy events(&port, &BytePort::lineEvent);
    QSignalSpy opened(&port, &BytePort::opened);

    const QString refused = QStringLiteral("tcp:127.0.0.1:%1").arg(ClosedPort());
    // The refusal may already be known inside open. Either way, the port must end up neither open
    // nor opening.
    const bool started = port.open(refused);
    // Even a quick refusal is not signalled from inside open.
    EXPECT_TRUE(events.isEmpty());
    if (started)
        ASSERT_TRUE(waitFor([&] { return !events.isEmpty(); }, 5000));
    else
        EXPECT_FALSE(port.errorString().isEmpty());
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(port.opening());

    // A device that is not an address is refused by open itself.
    events.clear();
    EXPECT_FALSE(port.open("tcp:nowhere"));
    // The error text names the format that was expected.
    EXPECT_TRUE(port.errorString().contains("tcp:HOST:PORT"));

    test::SilentHost silent;
    ASSERT_NE(silent.port, 0);
    QElapsedTimer held;
    held.start();
    ASSERT_TRUE(port.open(QStringLiteral("tcp:127.0.0.1:%1").arg(silent.port)));
    EXPECT_LT(held.elapsed(), 500) << "open never waits for the connection";
    EXPECT_TRUE(port.opening());
    // Waits 3 s past kConnectMs so that a time-out firing late still passes.
    ASSERT_TRUE(waitFor([&] { return !events.isEmpty(); }, TcpBytePort::kConnectMs + 3000));
    // The time-out is a coarse timer: it may end up to 5 % early.
    EXPECT_GE(held.elapsed(), TcpBytePort::kConnectMs * 95 / 100 - 100);
    EXPECT_EQ(events.first().first().value<BytePort::LineEvent>(), BytePort::LineEvent::Disconnected);
    // A time-out is reported as a Disconnected line event with its own error text, and opened is
    // never emitted.
    EXPECT_EQ(port.errorString(), "Connection timed out");
    EXPECT_FALSE(port.opening());
    EXPECT_TRUE(opened.isEmpty());

    // A close while connecting leaves no event behind.
    events.clear();
    ASSERT_TRUE(port.open(QStringLiteral("tcp:127.0.0.1:%1").arg(silent.port)));
    port.close();
    // Waiting past kConnectMs shows that close stopped both the connect and its time-out.
    EXPECT_FALSE(waitFor([&] { return !events.isEmpty(); }, TcpBytePort::kConnectMs + 500));
}

TEST(ComBytePort, PicksTheSerialDeviceOrTheDeviceServerByName)
{
    Server server;
    ComBytePort port;
    QSignalSpy opened(&port, &BytePort::opened);
    // A missing serial device fails inside open and leaves nothing pending.
    EXPECT_FALSE(port.open("/dev/no-such-serial-device"));
    EXPECT_FALSE(port.opening());
    ASSERT_TRUE(port.open(server.device()));
    // device() returns the name exactly as it was given.
    EXPECT_EQ(port.device(), server.device());
    EXPECT_TRUE(port.opening());
    ASSERT_TRUE(waitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_TRUE(port.isOpen());
    // Back to a serial device: the connection is closed.
    ASSERT_TRUE(waitFor([&] { return server.clients.size() == 1; }, 5000));
    // Switching to a serial name closes the TCP link even though the serial open fails, and the
    // server sees its socket leave the connected state.
    EXPECT_FALSE(port.reopen("/dev/no-such-serial-device"));
    EXPECT_FALSE(port.isOpen());
    ASSERT_TRUE(waitFor([&] { return server.clients.first()->state() != QAbstractSocket::ConnectedState; }, 5000));
}
