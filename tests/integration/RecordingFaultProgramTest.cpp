// The whole program on the demo plant while another program holds the
// database's write lock: the station keeps polling (requests on the line
// throughout), logs the failure at once, and once the lock is gone the
// records of the replies it took meanwhile are in the tables with their own
// times.

#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

const QString kBuild = QStringLiteral(SCADA_BUILD_DIR);

struct Process {
    QProcess p;
    ~Process()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// Another program's connection to the plant database (sqlite3 would do the same).
struct OtherProgram {
    QString name = QStringLiteral("recording-fault-other");
    explicit OtherProgram(const QString &file)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        db.open();
    }
    ~OtherProgram() { QSqlDatabase::removeDatabase(name); }
    bool run(const QString &sql) { return QSqlQuery(QSqlDatabase::database(name)).exec(sql); }
    int count(const QString &sql)
    {
        QSqlQuery q(QSqlDatabase::database(name));
        return q.exec(sql) && q.next() ? q.value(0).toInt() : -1;
    }
};

int requestsOnTheLine(const TempPlant &plant)
{
    return int(plant.read("qelsim.log").count("RX AA"));
}

} // namespace

TEST(WholeProgramRecording, ALockedDatabaseNeitherStopsThePollNorLosesTheReplies)
{
    TempPlant plant;
    const QString dir = plant.path();
    {
        QProcess ctl;
        ctl.start(kBuild + "/tools/scadactl/scadactl", {"demo-plant", dir});
        ASSERT_TRUE(ctl.waitForFinished(30000));
        ASSERT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
    }
    if (!QFileInfo::exists(plant.file("Sound.wav")))
        plant.write("Sound.wav", QByteArray("RIFF"));
    if (!QFileInfo::exists(plant.file("TreeView")))
        plant.write("TreeView", "GroupState\r\n\tRiverside\r\n\t\tPicture\r\n");
    if (!QFileInfo::exists(plant.file("Main.pic"))) {
        QProcess pic;
        pic.start(kBuild + "/tools/scadactl/scadactl", {"pic", "new", plant.file("Main.pic")});
        ASSERT_TRUE(pic.waitForFinished(30000));
        ASSERT_EQ(pic.exitCode(), 0);
    }
    ASSERT_TRUE(QFile::copy(kBuild + "/src/app/scada", plant.file("scada")));
    QFile::setPermissions(plant.file("scada"), QFile::permissions(kBuild + "/src/app/scada"));

    Process sim;
    sim.p.start(kBuild + "/tools/qelsim/qelsim", {"--pty", "--plant", plant.file("qelsim-plant.json"), "--comports",
                                                  dir, "--com", "1", "--log", plant.file("qelsim.log")});
    QByteArray announced;
    ASSERT_TRUE(waitFor(
        [&] {
            announced += sim.p.readAllStandardOutput();
            return announced.contains("PTY ");
        },
        10000));
    Process station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    station.p.setProcessEnvironment(env);
    station.p.setWorkingDirectory(dir);
    station.p.start(plant.file("scada"), {});
    ASSERT_TRUE(station.p.waitForStarted(10000));

    const QString yc = "YC" + QDate::currentDate().toString("yyyyMMdd");
    OtherProgram other(plant.file("Table/DuvUrovuDe.sqlite"));
    ASSERT_TRUE(waitFor([&] { return other.count("SELECT count(*) FROM " + yc) > 0; }, 30000))
        << "the station did not record";

    // Locked: the failure is logged at once and the requests go on.
    ASSERT_TRUE(other.run("BEGIN EXCLUSIVE"));
    const QTime lockedAt = QTime::currentTime();
    const int before = other.count("SELECT count(*) FROM " + yc);
    ASSERT_TRUE(waitFor([&] { return plant.read("except.txt").contains("EDBEngineError"); }, 10000))
        << "no line in except.txt";
    const int requests = requestsOnTheLine(plant);
    ASSERT_TRUE(waitFor(
        [&] { return requestsOnTheLine(plant) >= requests + 20 && lockedAt.msecsTo(QTime::currentTime()) >= 4000; },
        30000))
        << "polling stopped while the database was locked";
    EXPECT_EQ(other.count("SELECT count(*) FROM " + yc), before);
    const QTime releasedAt = QTime::currentTime();
    ASSERT_TRUE(other.run("ROLLBACK"));

    // Released: the replies taken meanwhile are written, with their own times.
    const QString during =
        QString("SELECT count(*) FROM %1 WHERE Shijian > '%2' AND Shijian < '%3'")
            .arg(yc, lockedAt.addSecs(1).toString("HH:mm:ss"), releasedAt.addSecs(-1).toString("HH:mm:ss"));
    EXPECT_TRUE(waitFor([&] { return other.count(during) > 0; }, 20000)) << "the rows of the locked time are missing";
    const int after = requestsOnTheLine(plant);
    EXPECT_TRUE(waitFor([&] { return requestsOnTheLine(plant) >= after + 5; }, 10000)) << "polling stopped after";
    EXPECT_EQ(station.p.state(), QProcess::Running);
}
