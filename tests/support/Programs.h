#pragma once
// The programs of the build as the tests run them: the unit simulator on a
// pty, and the whole station on the demo plant. Child programs still running
// when the test ends are killed.

#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace scada::test {

inline const QString kBuildDir = QStringLiteral(SCADA_BUILD_DIR);

struct ChildProcess {
    QProcess p;
    ~ChildProcess()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// Starts qelsim with args (which ask for "--pty" or "--tcp-listen") and
// waits for the line that announces the pty or the address; device is the
// pty's path or "tcp:HOST:PORT". A failure is a fatal failure of the test
// (ASSERT_NO_FATAL_FAILURE).
inline void StartQelsim(QProcess &sim, const QStringList &args, QString *device = nullptr)
{
    sim.start(kBuildDir + "/tools/qelsim/qelsim", args);
    ASSERT_TRUE(sim.waitForStarted(5000));
    QByteArray out;
    ASSERT_TRUE(waitFor(
        [&] {
            out += sim.readAllStandardOutput();
            return out.contains('\n');
        },
        10000));
    ASSERT_TRUE(out.startsWith("PTY /dev/") || out.startsWith("TCP ")) << out.constData();
    if (device)
        *device = (out.startsWith("TCP ") ? QStringLiteral("tcp:") : QString()) +
                  QString::fromLatin1(out.mid(4, out.indexOf('\n') - 4));
}

// The demo plant built by scadactl in a temporary folder, its units played
// by qelsim on a pty (or on a loopback TCP port, as a serial device server)
// that the plant's ComPorts.ini maps to COM1, and a copy of the station
// program running there (offscreen).
struct DemoStation {
    TempPlant plant;
    ChildProcess sim;
    ChildProcess station;
    // The environment of the station program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The units behind a device server: COM1=tcp:127.0.0.1:PORT.
    bool overTcp = false;

    // Builds the plant, starts the simulator and then the station; a step
    // that fails is a fatal failure of the test (ASSERT_NO_FATAL_FAILURE).
    void start()
    {
        const QString dir = plant.path();
        {
            QProcess ctl;
            ctl.start(kBuildDir + "/tools/scadactl/scadactl", {"demo-plant", dir});
            ASSERT_TRUE(ctl.waitForFinished(30000));
            ASSERT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
        }
        // The files whose absence the station reports at start with a message box.
        if (!QFileInfo::exists(plant.file("Sound.wav")))
            plant.write("Sound.wav", QByteArray("RIFF"));
        if (!QFileInfo::exists(plant.file("TreeView")))
            plant.write("TreeView", "GroupState\r\n\tRiverside\r\n\t\tPicture\r\n");
        if (!QFileInfo::exists(plant.file("Main.pic"))) {
            QProcess pic;
            pic.start(kBuildDir + "/tools/scadactl/scadactl", {"pic", "new", plant.file("Main.pic")});
            ASSERT_TRUE(pic.waitForFinished(30000));
            ASSERT_EQ(pic.exitCode(), 0);
        }
        ASSERT_TRUE(QFile::copy(kBuildDir + "/src/app/scada", plant.file("scada")));
        QFile::setPermissions(plant.file("scada"), QFile::permissions(kBuildDir + "/src/app/scada"));

        const QStringList line = overTcp ? QStringList{"--tcp-listen", "127.0.0.1:0"} : QStringList{"--pty"};
        ASSERT_NO_FATAL_FAILURE(
            StartQelsim(sim.p, line + QStringList{"--plant", plant.file("qelsim-plant.json"), "--comports", dir,
                                                  "--com", "1", "--log", plant.file("qelsim.log")}));

        env.insert("QT_QPA_PLATFORM", "offscreen");
        station.p.setProcessEnvironment(env);
        station.p.setWorkingDirectory(dir);
        station.p.start(plant.file("scada"), {});
        ASSERT_TRUE(station.p.waitForStarted(10000));
    }
};

} // namespace scada::test
