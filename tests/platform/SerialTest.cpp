/*
 * Drives SerialBytePort over a pseudo-terminal pair and tests how COM names map to devices and
 * which ports are listed as usable. The Pty helper gives the port the slave side and lets the test
 * act as the far device on the master side. Reads from the master pump the Qt event loop so that
 * queued writes and received signals can run.
 */
#include "platform/SerialBytePort.h"
#include "support/TempDir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace scada;

namespace {
// A pty pair: the port opens the slave, the test plays the far end on the master.
struct Pty {
    // -1 marks a descriptor that was never opened; the destructor closes only valid ones.
    int master = -1;
    int slave = -1;
    // Stays empty if openpty fails, so tests assert on it first.
    QString slavePath;
    Pty()
    {
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0) {
            slavePath = QString::fromLocal8Bit(name);
            struct termios t;
            tcgetattr(master, &t);
            // Raw mode stops line editing, echo and character translation on the master, so bytes
            // arrive exactly as written.
            cfmakeraw(&t);
            tcsetattr(master, TCSANOW, &t);
            // Non-blocking reads return at once when nothing is pending, which lets the loop pump
            // events instead of stalling.
            fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~Pty()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    // Collects bytes until the expected count is reached or 5 s pass, then returns whatever
    // arrived. A short result shows up as a mismatch in the caller's comparison.
    QByteArray readMaster(int expected)
    {
        QByteArray got;
        QDeadlineTimer deadline(5000);
        while (got.size() < expected && !deadline.hasExpired()) {
            char buf[256];
            ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
            else
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return got;
    }
};
} // namespace

TEST(SerialBytePort, SendsAndReceivesOverAPty)
{
    Pty pty;
    ASSERT_FALSE(pty.slavePath.isEmpty());
    SerialBytePort port;
    ASSERT_TRUE(port.open(pty.slavePath)) << port.errorString().toStdString();
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(SerialBytePort::settingsText(), "9600,n,8,1");

    // A 26-byte frame with a few set bytes checks that every byte, including zeros and high
    // values, reaches the far end unchanged.
    QByteArray frame(26, '\0');
    frame[0] = char(0xAA);
    frame[1] = 3;
    frame[2] = 9;
    frame[25] = char(0xB6);
    ASSERT_TRUE(port.write(frame));
    EXPECT_EQ(pty.readMaster(26), frame);

    QByteArray received;
    QObject::connect(&port, &BytePort::received, [&](const QByteArray &b) { received += b; });
    // Bytes written on the master appear on the slave. The port reports them through received,
    // which only runs while events are processed.
    ASSERT_EQ(::write(pty.master, "\xAA\x03\x09", 3), 3);
    QDeadlineTimer deadline(5000);
    while (received.size() < 3 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, QByteArray("\xAA\x03\x09"));

    port.close();
    EXPECT_FALSE(port.isOpen());
    // Once closed, writes are refused.
    EXPECT_FALSE(port.write("x"));
}

TEST(ComPorts, NamesMapThroughTheIniFileOrTheDefaultDevice)
{
    TempPlant plant;
    plant.write("ComPorts.ini", "[Ports]\r\nCOM3=/dev/pts/77\r\n");
    // COM3 comes from the ini file, which is read even with CRLF line endings. Unlisted numbers
    // fall back to ttyS with n - 1: COM1 gives ttyS0 and COM16 gives ttyS15.
    EXPECT_EQ(ComPortDevice(plant.path(), 3), "/dev/pts/77");
    EXPECT_EQ(ComPortDevice(plant.path(), 1), "/dev/ttyS0");
    EXPECT_EQ(ComPortDevice(plant.path(), 16), "/dev/ttyS15");
    EXPECT_EQ(ComPortNumber("COM12"), 12);
    // Name parsing ignores case and returns 0 for an empty or non-numeric name.
    EXPECT_EQ(ComPortNumber("com3"), 3);
    EXPECT_EQ(ComPortNumber(""), 0);
    EXPECT_EQ(ComPortNumber("COMx"), 0);
}

TEST(ComPorts, PortInUseIsNotListed)
{
    Pty pty;
    TempPlant plant;
    plant.write("ComPorts.ini", QStringLiteral("[Ports]\nCOM2=%1\nCOM4=/nonexistent/tty\n"
                                               "COM5=tcp:10.0.0.5:4001\nCOM6=tcp:[::1]:4002\nCOM7=tcp:10.0.0.5\n")
                                    .arg(pty.slavePath)
                                    .toLocal8Bit());
    QStringList usable = ListUsablePorts(plant.path());
    EXPECT_TRUE(usable.contains("COM2"));
    // A device path that does not exist is left out.
    EXPECT_FALSE(usable.contains("COM4"));
    // Device servers are offered as named, without a connection to probe them.
    EXPECT_TRUE(usable.contains("COM5"));
    EXPECT_TRUE(usable.contains("COM6"));
    // A tcp entry with no port number is rejected.
    EXPECT_FALSE(usable.contains("COM7")) << "no port number";

    SerialBytePort holder;
    ASSERT_TRUE(holder.open(pty.slavePath));
    // Once holder has the slave open, the same listing drops COM2, so listing checks whether a
    // device can currently be used.
    EXPECT_FALSE(ListUsablePorts(plant.path()).contains("COM2"));
}
