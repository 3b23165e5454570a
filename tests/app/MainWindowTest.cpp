/*
 * Builds a TMainForm over a temporary plant folder and checks what the operator meets: captions
 * and status panels, which commands start enabled, bars and docks, the message list, timers, help,
 * recording failures, and how the database is found, created, reported or retried at start. The
 * FakePrompt records every text the form would show in a box and hands out answers queued on it
 * before the form is built. Most tests use FormFixture, which gives a fresh folder and form to
 * each test; start-up tests build their own form because what they check happens inside the
 * constructor. Painting, retries and boxes are deferred, so several checks run the event loop
 * through waitFor or processEvents.
 */
#include "app/MainWindow.h"
#include "acquisition/Frames.h"
#include "acquisition/RecordJournal.h"
#include "acquisition/Recorder.h"
#include "acquisition/StationRuntime.h"
#include "common/Errors.h"
#include "store/StoreSetup.h"
#include "support/Plants.h"
#include "support/TempDir.h"
#include "support/WaitFor.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStatusTipEvent>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "platform/SingleInstance.h"
#include "users/UserRights.h"

using namespace scada;

namespace {
// Members are destroyed in reverse order, so the form goes before the prompt and folder it was
// built on; SetUp builds it only after both exist.
struct FormFixture : ::testing::Test {
    TempPlant plant;
    FakePrompt prompt;
    std::unique_ptr<TMainForm> form;
    void SetUp() override { form = std::make_unique<TMainForm>(plant.path(), prompt); }
    // Looks a command up by its object name, not by its caption, which changes with the unit word.
    QAction *act(const char *name) { return form->action(QString::fromLatin1(name)); }
};
} // namespace

// Captions and status tips are built from patterns holding the unit word "QEL". Both are checked
// because text and tip differ for two of the commands, and the set-time question uses the same
// word.
TEST_F(FormFixture, UnitWordCaptionsComeFromThePatterns)
{
    EXPECT_EQ(act("SysSetTimeCmd")->text(), "Set QEL time");
    EXPECT_EQ(act("SysSetTimeCmd")->statusTip(), "Set QEL time");
    EXPECT_EQ(act("MonitorAddQelCmd")->text(), "Add/delete QEL");
    EXPECT_EQ(act("MonitorAddQelCmd")->statusTip(), "Add or delete QEL");
    EXPECT_EQ(act("MonitorDesignQelCmd")->text(), "Design QEL");
    EXPECT_EQ(act("MonitorDesignQelCmd")->statusTip(), "Design QEL param");
    EXPECT_EQ(form->setTimeQuestion(), "Set all QEL time?");
}

// Status panels are addressed by index: 0 takes hints, 2 the unit word, 4 the version.
TEST_F(FormFixture, StatusPanelsHoldUnitWordVersionAndClock)
{
    EXPECT_EQ(form->statusPanel(2)->text(), "QEL");
    EXPECT_EQ(form->statusPanel(4)->text(), "Ver " SCADA_VERSION);
    // The version must be exactly major.minor, so it holds one dot.
    EXPECT_EQ(QString(SCADA_VERSION).count('.'), 1) << "the project version, major.minor";
    // Day and month have no leading zero, the weekday is spelled out, and the time uses a
    // zero-padded 12-hour clock with AM/PM, all separated by two spaces. So 14:07:09 gives
    // "02:07:09 PM" and 9:30 gives "09:30:00 AM".
    EXPECT_EQ(TMainForm::clockText(QDateTime(QDate(2008, 3, 25), QTime(14, 7, 9))), "2008-3-25  Tuesday  02:07:09 PM");
    EXPECT_EQ(TMainForm::clockText(QDateTime(QDate(2005, 12, 3), QTime(9, 30, 0))), "2005-12-3  Saturday  09:30:00 AM");
    // Hints are copied into panel 0.
    QStatusTipEvent tip("Exit Scada system");
    // A status tip event sent to the form, as a hovered action would send, must land in panel 0.
    QCoreApplication::sendEvent(form.get(), &tip);
    EXPECT_EQ(form->statusPanel(0)->text(), "Exit Scada system");
}

// Every command bound to a user right starts disabled until someone logs in; the second list stays
// usable by anyone.
TEST_F(FormFixture, RightsBoundCommandsAreDisabledAtStart)
{
    for (const char *off :
         {"SysSetTimeCmd", "SysDeployCmd", "MonitorClearAlarmCmd", "MonitorDrawToolsCmd", "MonitorDesignStationCmd",
          "MonitorAddQelCmd", "MonitorDesignQelCmd", "MonitorSetVideoCmd", "MonitorDiaplayVideoCmd", "MoniorDesignVar",
          "MonitorSetBatchCtrlCmd", "MonitorBatchCtrlCmd", "QueryHisYmCmd", "ReportCreateCmd", "UserManageCmd",
          "UserModifyMangerCmd", "SeletedCOMM1", "SetBatchCtrl1"})
        EXPECT_FALSE(act(off)->isEnabled()) << off;
    for (const char *on :
         {"HelpContextCmd", "HelpAboutCmd", "SysSetPrintCmd", "SysExitCmd", "MonitorCommStateCmd", "QueryHisYcCmd",
          "QuerySoeCmd", "QueryLineCmd", "ReportBrowseCmd", "UserLoginCmd", "UserLogoutCmd"})
        EXPECT_TRUE(act(on)->isEnabled()) << on;
    // Disabled at start, the COM item is still shown, not hidden.
    EXPECT_TRUE(act("SeletedCOMM1")->isVisible());
}

// Only the coolbar and tree start hidden; the message list is shown, the comm memo is hidden,
// Panel1 is held to 2 pixels wide, and the run mode is 1.
TEST_F(FormFixture, StartsWithHiddenBarsAndShowMainMenuBringsTheMenuButtons)
{
    form->show();
    auto *coolBar = form->findChild<QWidget *>("CoolBar1");
    auto *tree = form->findChild<QTreeWidget *>("TreeView1");
    ASSERT_TRUE(coolBar && tree);
    EXPECT_FALSE(coolBar->isVisible());
    EXPECT_FALSE(tree->isVisible());
    // the message list has its dock beside the picture from the first start
    EXPECT_TRUE(form->findChild<QWidget *>("ListBoxmsg")->isVisible());
    EXPECT_FALSE(form->findChild<QWidget *>("Memocomm")->isVisible());
    EXPECT_EQ(form->findChild<QWidget *>("Panel1")->maximumWidth(), 2);
    EXPECT_EQ(form->runMode(), 1);

    // Only tool buttons that carry a menu and a caption count as the main menu's buttons.
    act("ShowMainMenu")->trigger();
    EXPECT_TRUE(coolBar->isVisible());
    QStringList buttons;
    for (auto *b : form->findChild<QWidget *>("ToolBarMainMenu")->findChildren<QToolButton *>())
        if (b->menu() && !b->text().isEmpty())
            buttons << b->text();
    EXPECT_EQ(buttons, QStringList({"System", "Monitor", "User", "Query", "Report", "Tools", "View", "Help"}));

    // Showing the tree also checks ToolsGroupItem, so the menu state follows the tree.
    act("ShowTreeView")->trigger();
    EXPECT_TRUE(tree->isVisible());
    EXPECT_TRUE(act("ToolsGroupItem")->isChecked());
}

// Menu items are compared by caption; on the Monitor menu hidden items and separators are left
// out, so only what the operator sees is listed.
TEST_F(FormFixture, MenuItemsWithTheirOwnCaptionsFollowTheirCommands)
{
    auto *query = form->findChild<QMenu *>("Query1");
    ASSERT_TRUE(query);
    QStringList captions;
    for (QAction *a : query->actions())
        captions << a->text();
    EXPECT_EQ(captions, QStringList({"History", "SOE(Digital)"}));
    auto *monitor = form->findChild<QMenu *>("Monitor1");
    QStringList visible;
    for (QAction *a : monitor->actions())
        if (a->isVisible() && !a->isSeparator())
            visible << a->text();
    EXPECT_EQ(visible, QStringList({"Clear alarm", "Draw tools", "Station Design", "Add/delete QEL", "Design QEL",
                                    "Seleted COM", "Set Batch Control"}));
}

// Rows are read through the model at column 0, as that is what the view paints.
TEST_F(FormFixture, MessageListInsertsAtTopAndClearsPastThousandLines)
{
    auto *list = form->findChild<QListView *>("ListBoxmsg");
    auto text = [&](int row) { return list->model()->index(row, 0).data().toString(); };
    form->show();
    form->addMessageLine("first");
    form->addMessageLine("second");
    EXPECT_TRUE(list->isVisible());
    EXPECT_TRUE(act("veiw_ListBox1")->isChecked());
    // a line that follows another within a paint interval shows at its end
    EXPECT_TRUE(waitFor([&] { return text(0) == "second"; }, 5000)) << text(0).toStdString();
    EXPECT_TRUE(list->uniformItemSizes());
    // A dated state-change line built by StationStatus::DatedLine is shown in red at the top.
    form->addMessageLine(StationStatus::DatedLine(QDateTime::currentDateTime(), "Pump  P1  from Off to On"));
    ASSERT_TRUE(waitFor([&] { return list->model()->rowCount() == 3; }, 5000));
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // Three rows already exist and 998 more are added here (3 to 1000), so 1001 rows are expected.
    for (int i = 3; i <= 1000; ++i)
        form->addMessageLine(QString::number(i));
    EXPECT_TRUE(waitFor([&] { return list->model()->rowCount() == 1001; }, 5000)) << list->model()->rowCount();
    // past a thousand lines the list starts again: the old lines go at once
    form->addMessageLine("after");
    EXPECT_LE(list->model()->rowCount(), 1);
    EXPECT_TRUE(waitFor([&] { return text(0) == "after"; }, 5000)) << text(0).toStdString();
    EXPECT_EQ(list->model()->rowCount(), 1);
    // Close1 is a child of the list itself, as on its pop-up menu; closing unchecks the Tools item
    // veiw_ListBox1 too.
    list->findChild<QAction *>("Close1")->trigger();
    EXPECT_FALSE(list->isVisible());
    EXPECT_FALSE(act("veiw_ListBox1")->isChecked());

    // Closed by the operator (pop-up or Tools), the list stays closed when
    // lines arrive; they are still kept. Opened again, new lines show it.
    for (auto close : {std::function<void()>([&] { list->findChild<QAction *>("Close1")->trigger(); }),
                       std::function<void()>([&] { act("veiw_ListBox1")->trigger(); })}) {
        // Checking veiw_ListBox1 opens the list again before each way of closing is tried.
        act("veiw_ListBox1")->setChecked(true);
        ASSERT_TRUE(list->isVisible());
        close();
        form->addMessageLine("while closed");
        EXPECT_FALSE(list->isVisible());
        EXPECT_FALSE(act("veiw_ListBox1")->isChecked());
        // Lines that arrive while the list is closed still reach its model, so they show once it
        // is opened.
        EXPECT_TRUE(waitFor([&] { return text(0) == "while closed"; }, 5000));
    }
}

// Timer2 runs from the start; Timer4 is started by hand so that closing must also stop a running
// poll timer.
TEST_F(FormFixture, ShutdownStopsTheTimers)
{
    form->show();
    EXPECT_TRUE(form->timers().isActive("Timer2"));
    form->timers().start("Timer4");
    form->close();
    EXPECT_TRUE(form->closing());
    for (const char *t : {"Timer1", "Timer2", "Timer3", "Timer4", "Timer6"})
        EXPECT_FALSE(form->timers().isActive(t)) << t;
}

// A plain file named Table takes the database folder's path, so the folder cannot be created and
// the constructor throws.
TEST(MainFormStart, DatabaseFolderThatCannotBeCreatedIsReported)
{
    TempPlant plant;
    plant.write("Table", "not a folder");
    FakePrompt prompt;
    try {
        TMainForm form(plant.path(), prompt);
        // Reached only if the constructor returned without throwing.
        FAIL() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.message().startsWith("Cannot create ")) << e.message().toStdString();
        // The message names the path that could not be created, ending in Table.
        EXPECT_TRUE(e.message().endsWith("Table"));
    }
}

// The built program is copied into the plant folder, and this process holds the single-instance
// lock for that folder. The copy must end normally with code 0 within 20 s and create no Table
// folder, which shows it quit before start-up.
TEST(ProgramStart, SecondCopyEndsSilently)
{
    const QString exe = QStringLiteral(SCADA_BUILD_DIR "/src/app/scada");
    ASSERT_TRUE(QFileInfo::exists(exe));
    TempPlant plant;
    ASSERT_TRUE(QFile::copy(exe, plant.file("scada")));
    // The copy keeps the program's execute permissions.
    QFile::setPermissions(plant.file("scada"), QFile::permissions(exe));
    SingleInstance running;
    ASSERT_TRUE(running.tryAcquire(plant.path()));

    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(plant.file("scada"), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(plant.file("Table"))) << "the second copy must not start up";
}

// Each table row names a command and whether Manager and General may use it; every command must
// exist before the flags are compared.
TEST_F(FormFixture, EveryRightsBoundCommandExistsAndFollowsTheUserType)
{
    for (const UserRight &r : UserRightsTable())
        ASSERT_TRUE(act(r.command)) << r.command;
    ApplyUserRights(form.get(), "Manager");
    for (const UserRight &r : UserRightsTable())
        EXPECT_EQ(act(r.command)->isEnabled(), r.manager) << r.command;
    ApplyUserRights(form.get(), "General");
    for (const UserRight &r : UserRightsTable())
        EXPECT_EQ(act(r.command)->isEnabled(), r.general) << r.command;
    // Logging out disables the COM and batch-control items again, and by then the user file
    // Users.paw exists in the plant.
    act("UserLogoutCmd")->trigger();
    EXPECT_FALSE(act("SeletedCOMM1")->isEnabled());
    EXPECT_FALSE(act("SetBatchCtrl1")->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(plant.file("Users.paw")));
}

// openUrl is replaced to record each URL and report success, so no browser starts.
TEST_F(FormFixture, HelpOpensThePlantsPageOrTheBuiltInOne)
{
    QList<QUrl> opened;
    form->openUrl = [&](const QUrl &url) {
        opened << url;
        return true;
    };
    // With no Scada.html in the plant, the built-in help page is opened as a local file.
    act("HelpContextCmd")->trigger();
    ASSERT_EQ(opened.size(), 1);
    QFile builtIn(opened.first().toLocalFile());
    ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
    EXPECT_TRUE(builtIn.readAll().contains("Switching an output"));

    // Once the plant has its own Scada.html, that file is opened instead.
    plant.write("Scada.html", "<html>plant help</html>");
    act("HelpContextCmd")->trigger();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last().toLocalFile(), plant.file("Scada.html"));
}

// A database file that is not a database (damaged, or something else in its
// place) is named in one box and in status panel 0; the file is left alone
// and the rest of the station (tree, pictures, timers) still starts.
TEST(MainFormStart, DamagedDatabaseIsNamedOnceAndTheRestRuns)
{
    TempPlant plant;
    // 8192 bytes of 'x' put where the database file belongs; SQLite cannot read it as a database.
    const QByteArray junk(8192, 'x');
    ASSERT_TRUE(QDir(plant.path()).mkpath("Table"));
    plant.write("Table/DuvUrovuDe.sqlite", junk);
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    form.show();
    QCoreApplication::processEvents();
    // The damage must be named in exactly one box; the full prompt list is printed if not.
    ASSERT_EQ(prompt.texts().filter("database damaged").size(), 1) << prompt.texts().join('\n').toStdString();
    const QString text = prompt.texts().filter("database damaged").first();
    EXPECT_TRUE(text.startsWith("database damaged: " + QDir::toNativeSeparators(plant.file("Table/DuvUrovuDe.sqlite"))))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith("; restore it from a backup or move it away to start a new one"));
    // The unrelated missing-driver message must not appear as well.
    EXPECT_FALSE(prompt.saw("No BDE,Install it!"));
    EXPECT_EQ(form.statusPanel(0)->text(), text);
    EXPECT_EQ(form.databaseProblem(), text);
    // Timer2 running shows the rest of the station started in spite of the damaged database.
    EXPECT_TRUE(form.timers().isActive("Timer2"));
    // The damaged file is left exactly as it was, byte for byte.
    EXPECT_EQ(plant.read("Table/DuvUrovuDe.sqlite"), junk);
}

// A database missing or empty beside a plant in use (pictures or a user
// file) is named and left alone unless "Create a new database" is the
// answer; a new plant folder gets one without a question.
TEST(MainFormStart, AMissingOrEmptyDatabaseOfAPlantInUseIsCreatedOnlyWhenAskedFor)
{
    // A question is expected only when a file shows the plant in use; the database counts as made
    // when nothing is asked or the answer is Ok.
    const struct Case {
        const char *name;
        const char *usedBy; // a file that shows the plant in use, or none
        bool emptyFile;     // a 0-byte file, else none
        bool create;        // the answer
        bool asked;
    } cases[] = {
        {"empty beside a user file, left", "Users.paw", true, false, true},
        {"missing beside a picture, left", "Main.pic", false, false, true},
        {"empty beside a picture, created", "Main.pic", true, true, true},
        {"new plant folder", nullptr, false, false, false},
        {"new plant folder, empty file", nullptr, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TempPlant plant;
        if (c.usedBy)
            plant.write(c.usedBy, "in use");
        const QString file = plant.file("Table/DuvUrovuDe.sqlite");
        if (c.emptyFile) {
            ASSERT_TRUE(QDir(plant.path()).mkpath("Table"));
            plant.write("Table/DuvUrovuDe.sqlite", "");
        }
        FakePrompt prompt;
        // One answer is queued in every case, even where no question should come.
        prompt.queue(c.create ? PromptAnswer::Ok : PromptAnswer::Cancel);
        {
            // The form lives in its own block, so it is destroyed before the file on disk is
            // checked.
            TMainForm form(plant.path(), prompt);
            form.show();
            QCoreApplication::processEvents();
            const QStringList boxes = prompt.texts().filter("The database ");
            ASSERT_EQ(boxes.size(), c.asked ? 1 : 0) << prompt.texts().join('\n').toStdString();
            if (c.asked) {
                EXPECT_TRUE(boxes[0].startsWith("The database " + QDir::toNativeSeparators(file)))
                    << boxes[0].toStdString();
                EXPECT_TRUE(boxes[0].endsWith("create a new, empty database?"));
            }
            // For instance the case "empty beside a user file, left" is asked and answered Cancel,
            // so made is false and the problem must show in panel 0.
            const bool made = !c.asked || c.create;
            EXPECT_EQ(form.databaseProblem().isEmpty(), made) << form.databaseProblem().toStdString();
            if (!made) {
                EXPECT_EQ(form.statusPanel(0)->text(), form.databaseProblem());
                EXPECT_TRUE(form.databaseProblem().contains(QDir::toNativeSeparators(file)));
            }
        }
        const QFileInfo after(file);
        if (!c.asked || c.create) {
            EXPECT_GT(after.size(), 0);
        } else {
            // A file left alone keeps its state: an empty file stays at 0 bytes and a missing one
            // stays missing, which QFileInfo also reports as size 0.
            EXPECT_EQ(after.exists(), c.emptyFile);
            EXPECT_EQ(after.size(), 0);
        }
    }
}

// A database locked by another program at start is not called damaged: no
// box, the reason in status panel 0, tried again every few seconds; when it
// opens, the records of the last end's journal go into their tables and the
// point model loads.
TEST(MainFormStart, ALockedDatabaseIsTriedAgainAndRecordingStartsWhenItOpens)
{
    // A real database is created first; its block closes that connection before another program
    // takes the lock.
    TempPlant plant;
    {
        Database db(plant.path());
        FakePrompt p;
        ASSERT_TRUE(CreateDataBase(db, p));
    }
    JournalRecord kept;
    kept.day = QDate(2024, 5, 6);
    kept.time = QTime(7, 8, 9);
    kept.station = "Works";
    kept.unit = "Pump";
    kept.point = "Breaker0";
    kept.change = "from Off to On";
    // A journal of one record, left from the last end, waits to be replayed into its daily table
    // once the database opens.
    plant.write("Records.journal", EncodeJournal({&kept}));
    const QString other = "other-program";
    {
        // In SQLite's exclusive locking mode the lock taken by the write below is held after it
        // ends. The connection stays open under its name when holder leaves scope, so the lock
        // stays held.
        QSqlDatabase holder = QSqlDatabase::addDatabase("QSQLITE", other);
        holder.setDatabaseName(plant.file("Table/DuvUrovuDe.sqlite"));
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        ASSERT_TRUE(q.exec("PRAGMA locking_mode=EXCLUSIVE"));
        ASSERT_TRUE(q.exec("CREATE TABLE HoldLock (x)"));
        ASSERT_TRUE(q.exec("DROP TABLE HoldLock"));
    }
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    form.show();
    QCoreApplication::processEvents();
    // A locked database raises no box at all, unlike a damaged one.
    EXPECT_TRUE(prompt.texts().filter("database").isEmpty()) << prompt.texts().join('\n').toStdString();
    EXPECT_TRUE(form.databaseProblem().startsWith(
        "database not available: " + QDir::toNativeSeparators(plant.file("Table/DuvUrovuDe.sqlite")) +
        " (locked by another program"))
        << form.databaseProblem().toStdString();
    EXPECT_EQ(form.statusPanel(0)->text(), form.databaseProblem());
    EXPECT_TRUE(form.timers().isActive("DatabaseRetry"));
    // The journal is kept while the database is unavailable.
    EXPECT_TRUE(QFileInfo::exists(plant.file("Records.journal")));

    // Closing and removing the other connection releases the lock; the form has up to four retry
    // intervals to notice.
    QSqlDatabase::database(other, false).close();
    QSqlDatabase::removeDatabase(other);
    ASSERT_TRUE(waitFor([&] { return form.databaseProblem().isEmpty(); }, 4 * TMainForm::kDatabaseRetryMs));
    EXPECT_FALSE(form.timers().isActive("DatabaseRetry"));
    EXPECT_TRUE(form.statusPanel(0)->text().startsWith("Database open: recording starts"));
    // After the replay the journal is deleted and except.txt logs the counts replayed.
    EXPECT_FALSE(QFileInfo::exists(plant.file("Records.journal")));
    EXPECT_TRUE(plant.read("except.txt").contains("1 events and 0 analog rows replayed from"));
    Database check(plant.path());
    ASSERT_TRUE(check.open());
    // The replayed record must be in the daily table for its own day, not today's.
    const auto rows = check.rows(DailyTableName(1, kept.day));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]["Point"].toString(), "Breaker0");
    EXPECT_EQ(rows[0]["Shijian"].toTime(), QTime(7, 8, 9));
}

TEST_F(FormFixture, ARecordingFailureIsLoggedAtOnceAndShownOncePerOutageWithoutHoldingAnything)
{
    form->show();
    Recorder &rec = form->recorder();
    // Messages the start itself showed are counted, so only later ones are compared.
    const auto promptsBefore = prompt.shown.size(); // the start's own messages
    // The failure signal is emitted directly, as the recorder would emit it.
    emit rec.recordFailed("INSERT: database or disk is full");
    // Logged before anything else runs; no box yet, and never a modal one.
    QFile log(plant.path() + "/except.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(logged.contains("EDBEngineError")) << logged.toStdString();
    EXPECT_TRUE(logged.contains("INSERT: database or disk is full"));
    // Logging happens before the emit returns, while the box waits for the event loop.
    EXPECT_EQ(prompt.shown.size(), promptsBefore);
    EXPECT_EQ(form->findChildren<QMessageBox *>("RecordFailedBox").size(), 0);

    QCoreApplication::processEvents();
    auto boxes = form->findChildren<QMessageBox *>("RecordFailedBox");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0]->isVisible());
    // The box is not modal and no modal widget is active, so nothing holds the station.
    EXPECT_FALSE(boxes[0]->isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(boxes[0]->text(), "INSERT: database or disk is full");

    // The same outage: logged again, no second box even once the first is closed.
    boxes[0]->close();
    // Deferred deletes are delivered so a closed box scheduled for deletion no longer counts among
    // the children.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    emit rec.recordFailed("More than 100000 events wait to be written: the oldest are dropped");
    QCoreApplication::processEvents();
    // A second failure in the same outage is logged but opens no second box.
    EXPECT_EQ(form->findChildren<QMessageBox *>("RecordFailedBox").size(), 0);
    log.seek(0);
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains("the oldest are dropped"));

    // A new outage after recording worked again: one box again.
    emit rec.recordingResumed();
    emit rec.recordFailed("BEGIN IMMEDIATE: database is locked");
    QCoreApplication::processEvents();
    EXPECT_EQ(form->findChildren<QMessageBox *>("RecordFailedBox").size(), 1);
    // None of these messages goes through the FakePrompt.
    EXPECT_EQ(prompt.shown.size(), promptsBefore);
}

TEST_F(FormFixture, ConfigurationCommandsOpenTheirDialogsAndPollingStaysOn)
{
    QStringList opened;
    // The modal runner replaces running each dialog: it records the dialog's name, "+" if the
    // station is still polling while it is open, and rejects it so nothing changes.
    form->configWindows().setModalRunner([&](QDialog &d) {
        opened << d.objectName() + (form->runtime().mode() == StationRuntime::ModePolling ? "+" : "-");
        return int(QDialog::Rejected);
    });
    for (const char *n : {"MonitorDesignStationCmd", "MonitorAddQelCmd", "MonitorDesignQelCmd"}) {
        // These commands are bound to user rights and start disabled, so they are enabled by hand.
        act(n)->setEnabled(true);
        act(n)->trigger();
    }
    EXPECT_EQ(opened, (QStringList{"FormChangZhan+", "FormZengJianFtu+", "FormDingYiFtu+"}));
    EXPECT_EQ(form->runtime().mode(), StationRuntime::ModePolling);
}

// A dock the operator floats is a window of its own: it too is painted at
// most once per interval, and never before the records it may show are
// committed.
TEST(MainFormPaints, AFloatedMessageListPaintsNothingThatIsNotYetRecorded)
{
    TempPlant plant;
    FakePrompt prompt;
    prompt.queue(PromptAnswer::Ok); // "Create a new database"
    TMainForm form(plant.path(), prompt);
    // One unit with eight digital points named Breaker0 to Breaker7.
    TFtuRec u;
    u.stationName = "Works";
    u.name = "Pump";
    u.address = 1;
    for (int i = 0; i < 8; ++i)
        u.yx[i].name = QString("Breaker%1").arg(i);
    form.runtime().InstallPointModel(test::OneStationPlant("Works", "COM1", {u}));
    auto *dock = form.findChild<QDockWidget *>("DockMessages");
    auto *list = form.findChild<QListView *>("ListBoxmsg");
    // A floating dock is a window of its own; waiting until it is exposed makes sure its paints
    // really happen.
    dock->setFloating(true);
    dock->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dock));

    // Counts paint events on the list's viewport, and how many came while the recorder still had a
    // commit waiting; returning false lets each paint go ahead.
    struct PaintWatch : QObject {
        TMainForm *form = nullptr;
        int paints = 0, whileWaiting = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                ++paints;
                whileWaiting += form->recorder().commitWaiting() ? 1 : 0;
            }
            return false;
        }
    } watch;
    watch.form = &form;
    list->viewport()->installEventFilter(&watch);
    // Each reply is sealed and fed straight into the poll handler, then a repaint is asked for at
    // once, so a paint is requested while the new record may not yet be committed.
    auto reply = [&](uint8_t states) {
        Frame f{};
        f[0] = 0xAA;
        f[1] = 1;
        f[2] = 0x09;
        f[5] = states;
        SealFrame(f);
        form.runtime().poll().HandleDataReply(f.data(), kFrameSize);
        list->viewport()->update(); // anything else that asks for a paint now
        QCoreApplication::processEvents();
    };
    // Each value sets one more low bit than the one before; the four replies are expected to give
    // four messages and four rows.
    for (uint8_t states : {0x01, 0x03, 0x07, 0x0F})
        reply(states);
    EXPECT_TRUE(waitFor(
        [&] { return form.runtime().status().messages().size() == 4 && !form.recorder().commitWaiting(); }, 5000));
    EXPECT_TRUE(waitFor([&] { return list->model()->rowCount() == 4; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_GT(watch.paints, 0);
    // Some paints happened, but none while a commit was waiting.
    EXPECT_EQ(watch.whileWaiting, 0);
    // All four records are committed to today's daily table.
    EXPECT_EQ(form.database().recordCount(DailyTableName(1, QDate::currentDate())), 4);
}
