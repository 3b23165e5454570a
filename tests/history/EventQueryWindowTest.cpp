/*
 * Drives the digital event query window and its record purge window only through widgets found by
 * object name. A ManualScheduler serves as both clock and scheduler, so time moves only when a
 * test advances it. QueryWin sets the time window and the conditions and reads the grid as keys,
 * so it can replay EventCaseTable through the UI. The other query tests cover the preset window,
 * Excel export, choice lists, printing, switching an alarm off, and rerunning the query after a
 * delete. The PurgeWindow fixture logs users in, then applies the purge and drains it on the
 * clock. Its tests cover who may purge, refusals while a backup is incomplete, and a failing
 * table.
 */
#include "history/ui/EventQueryWindow.h"
#include "EventCases.h"
#include "history/Backup.h"
#include "history/ResultTableModel.h"
#include "history/XlsxReader.h"
#include "history/ui/PurgeWindow.h"
#include "platform/ManualScheduler.h"
#include "store/Schema.h"
#include "support/WaitFor.h"
#include "support/Widgets.h"
#include "users/UserFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

// A HistoryPlant with the query form already shown at 1 March 08:00. Each onError text is
// collected so tests can require none.
struct QueryWin : HistoryPlant {
    ManualScheduler clock{QDateTime(kD1, QTime(8, 0, 0))};
    TFormYxQuery form{db, dir.path(), "QEL", prompt, clock, clock};
    QStringList errors;
    QueryWin()
    {
        form.onError = [this](const QString &t) { errors << t; };
        form.show();
    }
    // Splits each case's text into the date edits and the hour, minute and second spin boxes of
    // the start and end.
    void setWindow(const QString &from, const QString &to)
    {
        const QDateTime a = CaseTime(from), b = CaseTime(to);
        child<QDateEdit>(&form, "RiQIComStart")->setDate(a.date());
        child<QDateEdit>(&form, "RiQIComEnd")->setDate(b.date());
        child<QSpinBox>(&form, "SJSEditH")->setValue(a.time().hour());
        child<QSpinBox>(&form, "SJSEditM")->setValue(a.time().minute());
        child<QSpinBox>(&form, "SJSEditS")->setValue(a.time().second());
        child<QSpinBox>(&form, "SJEEditH")->setValue(b.time().hour());
        child<QSpinBox>(&form, "SJEEditM")->setValue(b.time().minute());
        child<QSpinBox>(&form, "SJEEditS")->setValue(b.time().second());
    }
    // A click toggles the box, so it clicks only when the state differs from whether text is
    // given. isList is false for state and alarm, whose index is set by the caller instead of
    // typed.
    void condition(const char *check, const char *combo, const std::optional<QString> &text, bool isList = true)
    {
        auto *c = child<QCheckBox>(&form, check);
        if (c->isChecked() != bool(text))
            c->click();
        if (text && isList)
            child<QComboBox>(&form, combo)->setEditText(*text);
    }
    // Builds keys from columns 4, 5, 1 and 3 in the same format as EventCase::expected. A grid
    // with no model gives an empty list.
    QStringList gridKeys()
    {
        auto *grid = child<QTableView>(&form, "DBGridEh1");
        QStringList out;
        auto *m = grid->model();
        for (int r = 0; m && r < m->rowCount(); ++r)
            out << m->index(r, 4).data().toString() + ' ' + m->index(r, 5).data().toString() + ' ' +
                       m->index(r, 1).data().toString() + '/' + m->index(r, 3).data().toString();
        return out;
    }
};

TEST(YxQueryWindow, CaseTable)
{
    QueryWin w;
    FillCaseEvents(w);
    for (const EventCase &c : EventCaseTable()) {
        SCOPED_TRACE(c.name);
        // Prompts are cleared per case so the failure count below belongs to this case alone.
        w.prompt.clear();
        w.setWindow(c.from, c.to);
        w.condition("CbtStation", "StationCom", c.station);
        w.condition("CbtFtuName", "FtuNameCom", c.unit);
        w.condition("CbtPoint", "PointCom", c.point);
        w.condition("CbtLevel", "LevelCom", c.level);
        w.condition("CbtStateChange", "cbState", c.change, false);
        if (c.change)
            child<QComboBox>(&w.form, "cbState")->setCurrentIndex(*c.change == "off" ? 1 : 0);
        w.condition("CbtAlarmOnOff", "cbAlarm", c.alarm, false);
        if (c.alarm)
            child<QComboBox>(&w.form, "cbAlarm")->setCurrentIndex(*c.alarm == "off" ? 1 : 0);
        child<QPushButton>(&w.form, "btnQuery")->click();
        EXPECT_EQ(w.gridKeys(), c.expected);
        EXPECT_EQ(w.prompt.texts().count("Failed to Open YxDataTable.db table !"), c.failures);
        // Query must be enabled again after each run, or the next case could not click it.
        EXPECT_TRUE(child<QPushButton>(&w.form, "btnQuery")->isEnabled());
    }
    EXPECT_TRUE(w.errors.isEmpty());
}

TEST(YxQueryWindow, TheFirstQueryFindsTodaySoFarUnderReadableTitles)
{
    // The first query covers today from 00:00:00 to the clock's 08:00:00. So 00:00:05 and 08:00:00
    // are in, and 08:00:01 and the day before are out.
    QueryWin w; // the clock reads kD1 08:00:00
    w.addEvent({1, "N", "U", "Early", kD1, "00:00:05", "from Off to On", 1, 30, false});
    w.addEvent({2, "N", "U", "Now", kD1, "08:00:00", "from Off to On", 1, 30, false});
    w.addEvent({3, "N", "U", "Later", kD1, "08:00:01", "from Off to On", 1, 30, false});
    w.addEvent({1, "N", "U", "Yesterday", kD1.addDays(-1), "23:59:59", "from Off to On", 1, 30, false});
    child<QPushButton>(&w.form, "btnQuery")->click();
    EXPECT_EQ(w.gridKeys(), (QStringList{"2024-03-01 00:00:05 N/Early", "2024-03-01 08:00:00 N/Now"}));
    QStringList titles;
    auto *m = child<QTableView>(&w.form, "DBGridEh1")->model();
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->headerData(c, Qt::Horizontal).toString();
    for (const char *t : {"Unit", "Date", "Time", "Point"})
        EXPECT_TRUE(titles.contains(t)) << t;
    for (const char *t : {"FtuName", "Riqi", "Shijian"})
        EXPECT_FALSE(titles.contains(t)) << t;

    // Shown again later: the window follows the clock unless the operator set one.
    w.form.hide();
    // One hour on, the end hour follows the clock to 9. Once the operator has set the start hour
    // to 7, a further hour leaves both the 7 and the 9 as they were.
    w.clock.advance(3600 * 1000);
    w.form.show();
    EXPECT_EQ(child<QSpinBox>(&w.form, "SJEEditH")->value(), 9);
    child<QSpinBox>(&w.form, "SJSEditH")->setValue(7);
    w.form.hide();
    w.clock.advance(3600 * 1000);
    w.form.show();
    EXPECT_EQ(child<QSpinBox>(&w.form, "SJSEditH")->value(), 7);
    EXPECT_EQ(child<QSpinBox>(&w.form, "SJEEditH")->value(), 9);
}

TEST(YxQueryWindow, ExcelSaysWhereTheFileWentAndKeepsNumbersAndDatesTyped)
{
    QueryWin w;
    w.addEvent({7, "N", "U", "Valve", kD1, "07:30:15", "from Off to On", 2, 30, false});
    child<QPushButton>(&w.form, "btnQuery")->click();
    QStringList opened;
    // Records the paths that would be opened, so no file or folder is really launched.
    w.form.exportOpener = [&](const QString &p) {
        opened << p;
        return true;
    };
    child<QPushButton>(&w.form, "BitBtnExcel")->click();
    // The file name is built from the window's times, with the colons written as dots.
    const QString path =
        QDir(w.dir.path()).filePath("Export/Digital events 2024-03-01 00.00.00 - 2024-03-01 08.00.00.xlsx");
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(opened, QStringList{path});
    auto *box = w.form.findChild<QMessageBox *>("ExportSavedBox");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Saved to " + QDir::toNativeSeparators(path));
    // Open folder passes the folder rather than the file, and the box stays open afterward.
    child<QPushButton>(box, "btOpenFolder")->click();
    EXPECT_EQ(opened.last(), QFileInfo(path).absolutePath());
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(w.errors.isEmpty());

    const auto sheets = testxlsx::readWorkbook(path);
    ASSERT_EQ(sheets.size(), 1);
    const auto &sheet = sheets[0];
    EXPECT_EQ(sheet.row(1).mid(0, 6), (QStringList{"No.", "Station", "Unit", "Point", "Date", "Time"}));
    EXPECT_EQ(sheet.cells[2][1], "7");
    EXPECT_EQ(sheet.kinds[2][1], "n"); // Index
    EXPECT_EQ(sheet.kinds[2][2], "s"); // Station
    EXPECT_EQ(sheet.kinds[2][5], "n"); // Riqi: the serial day number of 2024-03-01
    EXPECT_EQ(sheet.cells[2][5], "45352");
    EXPECT_EQ(sheet.formats[2][5], "yyyy-mm-dd");
    EXPECT_EQ(sheet.kinds[2][6], "n"); // Shijian: a fraction of a day
    // 07:30:15 is 27015 seconds, about 0.3127 of the 86400 in a day.
    EXPECT_NEAR(sheet.cells[2][6].toDouble(), (7 * 3600 + 30 * 60 + 15) / 86400.0, 1e-9);
    EXPECT_EQ(sheet.formats[2][6], "hh:mm:ss");
}

TEST(YxQueryWindow, ControlsAndChoiceLists)
{
    QueryWin w;
    EXPECT_EQ(w.form.windowTitle(), "Query for digital");
    // The "QEL" passed to the form becomes the prefix of this box's label.
    EXPECT_EQ(child<QCheckBox>(&w.form, "CbtFtuName")->text(), "QELname");
    // The preset: both times the current time.
    EXPECT_EQ(child<QSpinBox>(&w.form, "SJEEditH")->value(), 8);
    // Typed 24 and 60 fold to 0.
    auto *h = child<QSpinBox>(&w.form, "SJSEditH");
    h->setValue(24);
    EXPECT_EQ(h->value(), 0);
    auto *m = child<QSpinBox>(&w.form, "SJEEditM");
    m->setValue(60);
    EXPECT_EQ(m->value(), 0);

    // Stations South, North, an empty one and North again. Ticking the box reloads the list as
    // North and South, sorted, with the empty and duplicate names dropped, and keeps the typed
    // text.
    for (const char *s : {"South", "North", "", "North"})
        w.db.insert("MainTable", {{"Station", s}});
    auto *box = child<QComboBox>(&w.form, "StationCom");
    auto *check = child<QCheckBox>(&w.form, "CbtStation");
    box->setEditText("typed");
    check->click();
    EXPECT_TRUE(box->isEnabled());
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->itemText(0), "North");
    EXPECT_EQ(box->itemText(1), "South");
    EXPECT_EQ(box->currentText(), "typed");
    check->click(); // clearing reloads too, and disables
    EXPECT_FALSE(box->isEnabled());
    EXPECT_EQ(box->count(), 2);
}

TEST(YxQueryWindow, PrintLaysOutTheResultAndTakesThePageCountAsCaption)
{
    QueryWin w;
    // Fifty rows fill two printed pages, with P50 on the second page, and the window title then
    // shows the page count.
    for (int i = 1; i <= 50; ++i)
        w.addEvent({i, "North", "U1", QString("P%1").arg(i), kD1, "08:00:00", "from Off to On", 1, 30, QVariant()});
    child<QPushButton>(&w.form, "btnQuery")->click();
    QList<ReportPage> printed;
    w.form.printPages = [&printed](const ReportLayout &, const QList<ReportPage> &pages) { printed = pages; };
    child<QPushButton>(&w.form, "btnPrint")->click();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[1].texts().contains("P50"));
    EXPECT_EQ(w.form.windowTitle(), "2");
}

TEST(YxQueryWindow, SwitchOffAsksOnceAndUpdatesTheDay)
{
    QueryWin w;
    w.addEvent({1, "North", "U1", "P1", kD1, "08:00:00", "from Off to On", 1, 30, QVariant()});
    w.addEvent({2, "North", "U1", "P2", kD1, "08:00:00", "from Off to On", 1, 30, false});
    child<QPushButton>(&w.form, "btnQuery")->click(); // the preset: 08:00:00 to 08:00:00
    ASSERT_EQ(w.gridKeys().size(), 2);
    w.prompt.queue(PromptAnswer::Yes);
    // Row 0 is P1 with a null alarm. A Yes answer writes false to AlarmOn, and grid column 10
    // shows "False". Row 1 already holds false, so nothing is asked.
    w.form.DBGridEh1DblClick(0);
    EXPECT_EQ(w.prompt.texts(), QStringList{"Alarm Off"});
    EXPECT_EQ(w.db.rows("YX20240301")[0]["AlarmOn"], QVariant(false));
    EXPECT_EQ(child<QTableView>(&w.form, "DBGridEh1")->model()->index(0, 10).data().toString(), "False");
    w.prompt.clear();
    w.form.DBGridEh1DblClick(1); // already off: nothing asked
    EXPECT_TRUE(w.prompt.texts().isEmpty());
}

// ----------------------------------------------------------------- purge window --

struct PurgeWindow : HistoryPlant {
    // The clock is set to 31 March. The user file defines Boss, a Manager with password 7313, and
    // Op, a General user with 1111.
    ManualScheduler clock{QDateTime(QDate(2024, 3, 31), QTime(12, 0))};
    TFormYxDeleteRecord form{db, dir.path(), prompt, clock, clock};
    QStringList errors;
    int purged = 0;
    PurgeWindow()
    {
        WriteUserFileLines(dir.path(), {"[Boss]#U#[Manager]#T#[7313]", "[Op]#U#[General]#T#[1111]"});
        form.onError = [this](const QString &t) { errors << t; };
        form.onPurged = [this] { ++purged; };
        form.show();
    }
    // Picks the user, types the password and presses Return. It returns whether Apply became
    // enabled, which is the test of a login.
    bool login(int user, const QString &password)
    {
        child<QComboBox>(&form, "Users")->setCurrentIndex(user);
        auto *p = child<QLineEdit>(&form, "Password");
        p->setText(password);
        QTest::keyClick(p, Qt::Key_Return);
        return child<QPushButton>(&form, "btApply")->isEnabled();
    }
    void apply()
    {
        child<QPushButton>(&form, "btApply")->click();
        // Zero-length advances run the purge's queued steps. The cap of 1000 makes a stalled purge
        // fail the check below instead of hanging.
        for (int i = 0; i < 1000 && form.purging(); ++i)
            clock.advance(0);
        EXPECT_FALSE(form.purging());
    }
};

TEST(YxPurgeWindow, ApplyFollowsThePasswordAsItIsTyped)
{
    PurgeWindow w;
    child<QComboBox>(&w.form, "Users")->setCurrentIndex(0);
    auto *p = child<QLineEdit>(&w.form, "Password");
    auto *apply = child<QPushButton>(&w.form, "btApply");
    // Apply follows each keystroke: "731" is off, "7313" is on, and a Backspace turns it off
    // again. The General user stays off even with the right password.
    QTest::keyClicks(p, "731");
    EXPECT_FALSE(apply->isEnabled());
    QTest::keyClicks(p, "3");
    EXPECT_TRUE(apply->isEnabled());
    QTest::keyClick(p, Qt::Key_Backspace);
    EXPECT_FALSE(apply->isEnabled());
    child<QComboBox>(&w.form, "Users")->setCurrentIndex(1); // General
    QTest::keyClicks(p, "1111");
    EXPECT_FALSE(apply->isEnabled());
}

TEST(YxPurgeWindow, ARefusalSaysWhyInTheDialogAndTheBackupRunsFromThere)
{
    PurgeWindow w;
    MonthlyBackup backup(w.db, w.clock, w.dir.path(), &w.clock);
    // 500 ms runs the closing of past months that the backup queues when it starts.
    w.clock.advance(500); // the close of past months at start
    w.form.setBackup(&backup);
    w.addEvent({1, "N", "U", "A", QDate(2024, 3, 30), "08:00:00", "from Off to On", 1, 30, false});
    w.db.exec(BackupProgressCreateSql());
    // A progress row for YX20240330 marks that day as not fully copied, so the purge must refuse
    // to delete it.
    w.db.exec("INSERT INTO \"BackupProgress\" VALUES ('YX20240330', 'Yx202403', 0, 0)");

    ASSERT_TRUE(w.login(0, "7313"));
    w.prompt.queue(PromptAnswer::Yes);
    w.apply();
    EXPECT_EQ(w.form.panelText(1), "Deleted:0");
    EXPECT_EQ(w.form.panelText(2), "Status: Partly refused !"); // YxDataTable was purged
    EXPECT_TRUE(child<QWidget>(&w.form, "RefusalPanel")->isVisible());
    EXPECT_TRUE(w.form.refusalText().contains("has not finished copying: YX20240330"))
        << w.form.refusalText().toStdString();
    EXPECT_EQ(w.prompt.texts(), QStringList{"Delete the record ,Please confirm ?"}); // no box behind the dialog
    EXPECT_EQ(w.db.recordCount("YX20240330"), 1);

    auto *run = child<QPushButton>(&w.form, "btRunBackup");
    ASSERT_TRUE(run->isVisible());
    run->click();
    EXPECT_FALSE(run->isEnabled());
    // 100 ticks of 100 ms each bound the wait; a backup that never ends fails the assertion below.
    for (int i = 0; i < 100 && backup.running(); ++i)
        w.clock.advance(100);
    ASSERT_FALSE(backup.running());
    EXPECT_TRUE(w.form.refusalText().contains("Backup finished")) << w.form.refusalText().toStdString();
    ASSERT_TRUE(child<QPushButton>(&w.form, "btApply")->isEnabled());

    w.prompt.queue(PromptAnswer::Yes);
    w.apply();
    EXPECT_EQ(w.form.panelText(1), "Deleted:1");
    EXPECT_EQ(w.form.panelText(2), "Status: Finished !");
    EXPECT_FALSE(child<QWidget>(&w.form, "RefusalPanel")->isVisible());
    EXPECT_EQ(w.db.recordCount("YX20240330"), 0);
}

TEST(YxPurgeWindow, OnlyAManagerWithThePasswordMayPurge)
{
    PurgeWindow w;
    EXPECT_EQ(w.form.windowTitle(), "Delete record for digital");
    EXPECT_EQ(w.form.size(), QSize(370, 220));
    EXPECT_FALSE(child<QLineEdit>(&w.form, "Password")->isEnabled());
    EXPECT_FALSE(w.login(0, "wrong"));
    EXPECT_FALSE(w.login(1, "1111"));                        // General
    // A name typed by hand instead of chosen from the list never enables Apply, even with the
    // matching password.
    child<QComboBox>(&w.form, "Users")->setEditText("Boss"); // typed by hand
    auto *p = child<QLineEdit>(&w.form, "Password");
    p->setText("7313");
    QTest::keyClick(p, Qt::Key_Return);
    EXPECT_FALSE(child<QPushButton>(&w.form, "btApply")->isEnabled());
    EXPECT_TRUE(w.login(0, "7313"));
}

TEST(YxPurgeWindow, NoLeavesTablesAndYesPurges)
{
    PurgeWindow w;
    w.addEvent({1, "N", "U", "A", QDate(2024, 3, 30), "08:00:00", "from Off to On", 1, 30, false});
    w.addEvent({2, "N", "U", "B", QDate(2024, 3, 30), "08:00:01", "from Off to On", 1, 30, QVariant()});
    ASSERT_TRUE(w.login(0, "7313"));
    w.prompt.queue(PromptAnswer::No);
    w.apply();
    EXPECT_EQ(w.prompt.texts(), QStringList{"Delete the record ,Please confirm ?"});
    EXPECT_EQ(w.form.panelText(1), "Deleted:0");
    EXPECT_EQ(w.form.panelText(2), "Status: Finished !");
    EXPECT_EQ(w.db.recordCount("YX20240330"), 2);
    // After a No, Apply stays disabled until the next login, while Cancel stays usable.
    EXPECT_FALSE(child<QPushButton>(&w.form, "btApply")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&w.form, "btCancel")->isEnabled());

    ASSERT_TRUE(w.login(0, "7313"));
    w.prompt.queue(PromptAnswer::Yes);
    w.apply();
    // Of the two 30 March rows, one is deleted and Index 1 remains.
    EXPECT_EQ(w.form.panelText(0), "Total:2");
    EXPECT_EQ(w.form.panelText(1), "Deleted:1");
    EXPECT_EQ(w.form.panelText(2), "Status: Finished !");
    EXPECT_EQ(w.indexes("YX20240330"), QList<int>{1});
    EXPECT_EQ(w.purged, 1);
    EXPECT_TRUE(w.errors.isEmpty());
}

TEST(YxPurgeWindow, AFailingTableGoesToTheHandlerAndKeepsButtonsDisabled)
{
    PurgeWindow w;
    w.addEvent({1, "N", "U", "A", QDate(2024, 3, 1), "08:00:00", "from Off to On", 1, 30, false});
    // A second day's table with only an Index column makes the purge fail there. YX20240301 is
    // still emptied, one error is reported, and Cancel stays disabled.
    w.db.exec("CREATE TABLE \"YX20240302\" (\"Index\" INTEGER)");
    ASSERT_TRUE(w.login(0, "7313"));
    w.prompt.queue(PromptAnswer::Yes);
    w.apply();
    EXPECT_EQ(w.errors.size(), 1);
    EXPECT_EQ(w.db.recordCount("YX20240301"), 0);
    EXPECT_FALSE(child<QPushButton>(&w.form, "btCancel")->isEnabled());
    EXPECT_NE(w.form.panelText(2), "Status: Finished !");
}

TEST(YxQueryWindow, DeleteRerunsTheQueryAndClampsTheRow)
{
    QueryWin w;
    WriteUserFileLines(w.dir.path(), {"[Boss]#U#[Manager]#T#[7313]"});
    for (int i = 1; i <= 3; ++i)
        w.addEvent({i, "N", "U", QString("P%1").arg(i), kD1, "08:00:00", "from Off to On", 1, 30,
                    i > 1 ? QVariant(false) : QVariant()});
    child<QPushButton>(&w.form, "btnQuery")->click();
    ASSERT_EQ(w.gridKeys().size(), 3);
    // A remembered row of 3 is more than will remain after the delete; it is cut to 1, and the
    // grid's current row becomes 0.
    w.form.deleteForm()->RememberedRow = 3;
    // Queued before the click, the zero-delay timer fires while btnDelete is still inside the
    // delete form. It logs in, purges, drains the purge and accepts the form.
    QTimer::singleShot(0, &w.form, [&w] {
        auto *d = w.form.deleteForm();
        d->findChild<QComboBox *>("Users")->setCurrentIndex(0);
        auto *p = d->findChild<QLineEdit *>("Password");
        p->setText("7313");
        QTest::keyClick(p, Qt::Key_Return);
        w.prompt.queue(PromptAnswer::Yes);
        d->findChild<QPushButton *>("btApply")->click();
        for (int i = 0; i < 1000 && d->purging(); ++i)
            w.clock.advance(0);
        d->accept();
    });
    child<QPushButton>(&w.form, "btnDelete")->click();
    EXPECT_EQ(w.gridKeys(), QStringList{"2024-03-01 08:00:00 N/P1"});
    EXPECT_EQ(w.form.deleteForm()->RememberedRow, 1);
    EXPECT_EQ(child<QTableView>(&w.form, "DBGridEh1")->currentIndex().row(), 0);
}

} // namespace
