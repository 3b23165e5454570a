// The three programs' command lines as a user types them: --help and
// --version on standard output, a wrong option refused with the usage on
// standard error and exit code 2; and the station run on a plant folder
// that is not the executable's.

#include "support/Programs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

using namespace scada::test;

namespace {
struct Outcome {
    int code = -1;
    QString out, err;
};

Outcome run(const QString &program, const QStringList &args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}
} // namespace

TEST(ProgramOptions, HelpVersionAndUnknownOptionsOnAllThreePrograms)
{
    const struct {
        QString name, path;
    } programs[] = {{"scada", kBuildDir + "/src/app/scada"},
                    {"scadactl", kBuildDir + "/tools/scadactl/scadactl"},
                    {"qelsim", kBuildDir + "/tools/qelsim/qelsim"}};
    for (const auto &prog : programs) {
        SCOPED_TRACE(prog.name.toStdString());
        const Outcome version = run(prog.path, {"--version"});
        EXPECT_EQ(version.code, 0);
        EXPECT_EQ(version.out, prog.name + " " SCADA_VERSION "\n");

        const Outcome help = run(prog.path, {"--help"});
        EXPECT_EQ(help.code, 0);
        EXPECT_TRUE(help.out.startsWith("Usage: ") || help.out.startsWith("usage: ")) << help.out.toStdString();
        EXPECT_TRUE(help.out.section('\n', 0, 0).contains(prog.name)) << help.out.toStdString();
        EXPECT_TRUE(help.err.isEmpty()) << help.err.toStdString();

        const Outcome bad = run(prog.path, {"--no-such-option"});
        EXPECT_EQ(bad.code, 2);
        EXPECT_TRUE(bad.out.isEmpty());
        EXPECT_TRUE(bad.err.startsWith(prog.name + ": ")) << bad.err.toStdString();
        EXPECT_TRUE(bad.err.contains("sage: ")) << bad.err.toStdString();
    }
}

TEST(ProgramOptions, StationRunsThePlantNamedByPlantAndWritesNothingBesideTheExecutable)
{
    TempPlant elsewhere;
    TempPlant parent;
    const QString plant = parent.path() + "/new plant"; // made by the station
    const QString exeDir = kBuildDir + "/src/app";
    const QStringList before = QDir(exeDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);

    ChildProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    station.p.setProcessEnvironment(env);
    station.p.setWorkingDirectory(elsewhere.path());
    station.p.start(exeDir + "/scada", {"--plant", plant});
    ASSERT_TRUE(station.p.waitForStarted(10000));
    ASSERT_TRUE(waitFor([&] { return QFileInfo(plant + "/Table/DuvUrovuDe.sqlite").size() > 0; }, 20000));
    EXPECT_FALSE(QDir(plant).entryList({"*.lock"}, QDir::Files | QDir::Hidden).isEmpty());
    ::kill(static_cast<pid_t>(station.p.processId()), SIGTERM);
    ASSERT_TRUE(station.p.waitForFinished(20000));
    EXPECT_EQ(QDir(exeDir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

// A stop by signal while a box of the start-up waits for an answer (here:
// the plant has a user file but its database is empty) ends the program in
// order, and the answer never given changes nothing.
TEST(ProgramOptions, ASignalWhileAStartUpBoxIsOpenEndsTheProgram)
{
    TempPlant plant;
    plant.write("Users.paw", "in use");
    ASSERT_TRUE(QDir(plant.path()).mkpath("Table"));
    plant.write("Table/DuvUrovuDe.sqlite", "");

    ChildProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    station.p.setProcessEnvironment(env);
    station.p.start(kBuildDir + "/src/app/scada", {"--plant", plant.path()});
    ASSERT_TRUE(station.p.waitForStarted(10000));
    // The box holds the start: the program is still there after a while.
    EXPECT_FALSE(station.p.waitForFinished(3000));
    ::kill(static_cast<pid_t>(station.p.processId()), SIGTERM);
    ASSERT_TRUE(station.p.waitForFinished(5000));
    EXPECT_EQ(station.p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.p.exitCode(), 0);
    EXPECT_EQ(QFileInfo(plant.file("Table/DuvUrovuDe.sqlite")).size(), 0);
}
