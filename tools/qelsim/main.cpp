// qelsim: simulated field units on a pty or a serial device.
//
//   qelsim --pty [--plant plant.json] [--comports DIR [--com N]] [--log FILE]
//   qelsim --port /dev/ttyUSB0 [--plant plant.json]
//   qelsim --tcp-listen [HOST:]PORT [--plant plant.json] [--comports DIR [--com N]]
//     plays a serial device server in "TCP server" mode: one client at a
//     time, a new client replaces the old one; port 0 picks a free one.
//   add --modem [--connect-delay MS] to put a Hayes modem in front of the
//   units: they are then reached by dialling their "phone" numbers.
//   add --baud N to pace the line at N baud, 10 bits a byte, both ways
//   (default: no pacing), and --log-times to start every log line with
//   the milliseconds since the simulator started.
//   add --every-reply BYTE:BIT to change every reply of every unit: the 12
//   analog channels step by one and the named digital bit toggles.
//
// With --pty the path of the new device is printed as "PTY <path>", with
// --tcp-listen the address listened on as "TCP <host>:<port>" (and
// --comports writes COMn=tcp:<host>:<port>, 127.0.0.1 for any address). Control
// commands are read from standard input, one per line (see QelSimulator);
// each is answered with one line on standard output.

#include "HayesModem.h"
#include "QelSimulator.h"
#include "SimLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <unistd.h>

using namespace qelsim;

namespace {
// "[HOST:]PORT", IPv6 hosts in brackets; an empty host means any address.
bool SplitListenAddress(const QString &text, QString *host, quint16 *port)
{
    const qsizetype colon = text.lastIndexOf(':');
    QString h = colon < 0 ? QString() : text.left(colon);
    if (h.startsWith('[') && h.endsWith(']'))
        h = h.mid(1, h.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p > 65535)
        return false;
    *host = h;
    *port = quint16(p);
    return true;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("qelsim");
    QCoreApplication::setApplicationVersion(SCADA_VERSION);
    QCommandLineParser cl;
    cl.setApplicationDescription("Simulated QEL units for the master station.");
    cl.addHelpOption();
    cl.addVersionOption();
    cl.addOption({"pty", "Create a pty and print its path."});
    cl.addOption({"port", "Open a serial device.", "device"});
    cl.addOption({"tcp-listen", "Serve the units on TCP, as a serial device server does ([HOST:]PORT).", "address"});
    cl.addOption({"plant", "Plant description (JSON).", "file"});
    cl.addOption({"comports", "Write COMn=<pty> into DIR/ComPorts.ini.", "dir"});
    cl.addOption({"com", "Port number for --comports (default 1).", "n", "1"});
    cl.addOption({"log", "Hex log of every frame (default: standard error).", "file"});
    cl.addOption({"modem", "A Hayes modem in front of the units (dial their phone numbers)."});
    cl.addOption({"connect-delay", "Modem: milliseconds from dialling to CONNECT.", "ms"});
    cl.addOption({"baud", "Pace every byte on the line at N baud, 10 bits a byte (default: no pacing).", "n"});
    cl.addOption({"log-times", "Start every log line with the milliseconds since start."});
    cl.addOption({"every-reply", "Change every reply: 12 analog channels step, bit BYTE:BIT toggles.", "byte:bit"});
    // Help and version on standard output; a wrong option gives the usage on
    // standard error and exit code 2.
    if (!cl.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "qelsim: %s\n\n%s", qPrintable(cl.errorText()), qPrintable(cl.helpText()));
        return 2;
    }
    if (cl.isSet("help"))
        cl.showHelp(0);
    if (cl.isSet("version"))
        cl.showVersion();

    QTextStream out(stdout);
    QTextStream err(stderr);
    SimPlant plant;
    if (cl.isSet("plant")) {
        QFile f(cl.value("plant"));
        if (!f.open(QIODevice::ReadOnly)) {
            err << "qelsim: cannot read " << f.fileName() << ": " << f.errorString() << Qt::endl;
            return 2;
        }
        QString error;
        if (!SimPlant::fromJson(f.readAll(), &plant, &error)) {
            err << "qelsim: " << f.fileName() << ": " << error << Qt::endl;
            return 2;
        }
    } else {
        SimUnit u;
        u.address = 1;
        u.analogMask = 0x0FFF;
        plant.units.append(u);
    }

    if (cl.isSet("every-reply")) {
        QString error;
        if (!plant.changeEveryReply(cl.value("every-reply"), &error)) {
            err << "qelsim: " << error << Qt::endl;
            return 2;
        }
    }

    if (cl.isSet("connect-delay")) {
        bool ok = false;
        const int ms = cl.value("connect-delay").toInt(&ok);
        if (!ok || ms < 0) {
            err << "qelsim: --connect-delay needs milliseconds" << Qt::endl;
            return 2;
        }
        plant.modem.connectDelayMs = ms;
    }

    int baud = 0;
    if (cl.isSet("baud")) {
        bool ok = false;
        baud = cl.value("baud").toInt(&ok);
        if (!ok || baud <= 0) {
            err << "qelsim: --baud needs a positive rate" << Qt::endl;
            return 2;
        }
    }

    SimLine line;
    line.setBaud(baud);
    if (cl.isSet("port")) {
        if (!line.openDevice(cl.value("port"))) {
            err << "qelsim: cannot open " << cl.value("port") << ": " << line.errorString() << Qt::endl;
            return 1;
        }
    } else if (cl.isSet("pty")) {
        if (!line.openPty()) {
            err << "qelsim: cannot create a pty: " << line.errorString() << Qt::endl;
            return 1;
        }
        if (cl.isSet("comports")) {
            QString error;
            if (!SimLine::writeComPorts(cl.value("comports"), cl.value("com").toInt(), line.slavePath(), &error)) {
                err << "qelsim: cannot write ComPorts.ini: " << error << Qt::endl;
                return 1;
            }
        }
        // Printed once the device is ready to be opened by its port name.
        out << "PTY " << line.slavePath() << Qt::endl;
    } else if (cl.isSet("tcp-listen")) {
        QString host, error;
        quint16 port = 0;
        if (!SplitListenAddress(cl.value("tcp-listen"), &host, &port)) {
            err << "qelsim: --tcp-listen needs [HOST:]PORT" << Qt::endl;
            return 2;
        }
        if (!line.listenTcp(host, port)) {
            err << "qelsim: cannot listen on " << cl.value("tcp-listen") << ": " << line.errorString() << Qt::endl;
            return 1;
        }
        const QString shown = host.isEmpty() || host == "0.0.0.0" || host == "::"
                                  ? QStringLiteral("127.0.0.1")
                                  : (host.contains(':') ? '[' + host + ']' : host);
        const QString address = shown + ':' + QString::number(line.tcpPort());
        if (cl.isSet("comports") &&
            !SimLine::writeComPorts(cl.value("comports"), cl.value("com").toInt(), "tcp:" + address, &error)) {
            err << "qelsim: cannot write ComPorts.ini: " << error << Qt::endl;
            return 1;
        }
        out << "TCP " << address << Qt::endl;
    } else {
        err << "qelsim: give --pty, --port DEVICE or --tcp-listen [HOST:]PORT" << Qt::endl;
        return 2;
    }

    QFile logFile;
    QTextStream log(stderr);
    if (cl.isSet("log")) {
        logFile.setFileName(cl.value("log"));
        if (!logFile.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
            err << "qelsim: cannot write " << logFile.fileName() << Qt::endl;
            return 1;
        }
        log.setDevice(&logFile);
    }

    QElapsedTimer since;
    since.start();
    const bool logTimes = cl.isSet("log-times");
    auto logLine = [&log, &since, logTimes](const QString &l) {
        if (logTimes)
            log << QString::number(double(since.nsecsElapsed()) / 1e6, 'f', 3) << ' ';
        log << l << Qt::endl;
    };

    QelSimulator sim(plant);
    std::unique_ptr<HayesModem> modem;
    if (cl.isSet("modem")) {
        modem = std::make_unique<HayesModem>(sim, plant.modem);
        QObject::connect(&line, &SimLine::received, modem.get(), &HayesModem::receive);
        QObject::connect(modem.get(), &HayesModem::transmit, &line, [&line](const QByteArray &b) { line.write(b); });
        QObject::connect(modem.get(), &HayesModem::logLine, &sim, logLine);
    } else {
        QObject::connect(&line, &SimLine::received, &sim, &QelSimulator::receive);
        QObject::connect(&sim, &QelSimulator::transmit, &line, [&line](const QByteArray &b) { line.write(b); });
    }
    QObject::connect(&sim, &QelSimulator::logLine, &sim, logLine);
    QObject::connect(&line, &SimLine::clientConnected, &sim,
                     [&logLine](const QString &from) { logLine("TCP client " + from); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &sim, [&] {
        char buf[512];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            input.setEnabled(false); // end of the control channel; keep simulating
            return;
        }
        pending.append(buf, n);
        qsizetype nl;
        while ((nl = pending.indexOf('\n')) >= 0) {
            const QString cmd = QString::fromUtf8(pending.left(nl)).trimmed();
            pending.remove(0, nl + 1);
            if (cmd == QLatin1String("quit"))
                QCoreApplication::quit();
            else if (!cmd.isEmpty())
                out << sim.command(cmd) << Qt::endl;
        }
    });
    return app.exec();
}
