// The main window's alarms: the dock, the status panel after the six,
// acknowledgement by the logged-in user only, of the selected rows only, and
// shelving by a Manager.

#include "acquisition/Alarms.h"
#include "acquisition/StationRuntime.h"
#include "acquisition/ui/AlarmWindow.h"
#include "app/MainWindow.h"
#include "store/Schema.h"
#include "support/Plants.h"
#include "support/TempDir.h"
#include "users/ui/LoginDialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

using namespace scada;

namespace {

// Reads one cell's display text through the view's model, so the row order it sees reflects the
// sorting and filtering applied to the view.
QString cell(QTableView *view, int row, int column)
{
    return view->model()->index(row, column).data().toString();
}

// Logs in through the real dialog. The action is enabled first, and trigger() returns only once
// the dialog closes, so a zero-delay timer fills the fields and clicks Apply from inside that
// dialog's event loop. The final assert checks that the form took the user.
void login(TMainForm &form, const QString &user, const QString &password)
{
    form.action("UserLoginCmd")->setEnabled(true);
    QTimer::singleShot(0, &form, [&] {
        auto *dlg = form.findChild<TFormUserLogin *>();
        ASSERT_NE(dlg, nullptr);
        dlg->Users->setEditText(user);
        dlg->Password->setText(password);
        dlg->btApply->click();
    });
    form.action("UserLoginCmd")->trigger();
    ASSERT_EQ(form.currentUserName(), user);
}

// Unit "Pump" with alarm points Breaker0..Breaker9.
void installPump(TMainForm &form)
{
    TFtuRec u;
    u.stationName = "Works";
    u.name = "Pump";
    u.address = 1;
    // All ten points have alarms enabled, so an event on any of the breakers can add a row.
    for (int i = 0; i < 10; ++i) {
        u.yx[i].name = QString("Breaker%1").arg(i);
        u.yx[i].alarmEnabled = true;
    }
    form.runtime().InstallPointModel(test::OneStationPlant("Works", "COM1", {u}));
}

} // namespace

TEST(MainFormAlarms, AGeneralUserAcknowledgesALoggedOutStationCannot)
{
    TempPlant plant;
    // The user file holds a Manager and a General user "ann"; the queued Ok answers the form's
    // database prompt.
    plant.write("Users.paw", "[Manager]#U#[Manager]#T#[7313]\r\n[ann]#U#[General]#T#[a1]\r\n");
    FakePrompt prompt;
    prompt.queue(PromptAnswer::Ok); // "Create a new database" beside the user file
    TMainForm form(plant.path(), prompt);
    TFtuRec u;
    u.stationName = "Works";
    u.name = "Pump";
    u.address = 1;
    u.yx[0].name = "Breaker0";
    u.yx[0].alarmEnabled = true;
    u.yx[0].videoTrigger = 2;
    u.yx[2].name = "Breaker2";
    u.yx[2].alarmEnabled = true;
    form.runtime().InstallPointModel(test::OneStationPlant("Works", "COM1", {u}));
    const QDate today = QDate::currentDate();
    // Events go to today's daily table name with its database suffix stripped, the same way in
    // every test here.
    const QString table = StripDbSuffix(DailyTableName(1, today));
    form.alarms()->AddEvent(table, 7, "Pump", "Breaker0", "from Off to On", today, QTime(8, 0), 2);
    form.alarms()->AddEvent(table, 8, "Pump", "Breaker1", "from Off to On", today, QTime(8, 1), 0); // no alarm

    auto *dock = form.findChild<QDockWidget *>("DockAlarms");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "Alarms");
    auto *list = dock->findChild<QTableView *>("AlarmList");
    // Only the Breaker0 event shows a row, because Breaker1 does not have alarmEnabled set.
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(list, 0, AlarmList::ColPoint), "Breaker0");
    EXPECT_EQ(cell(list, 0, AlarmList::ColLevel), "High");
    // Level 2 is shown as "High" and drawn in red.
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red)) << "level 2";
    // The alarm panel comes right after the station's kPanels status panels and shows both the
    // unacknowledged count and the current user.
    auto *panel = form.statusPanel(StationStatus::kPanels);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "Alarms: 1  User: none");

    // nobody logged in: refused, said in the dock, nothing written
    auto *ack = dock->findChild<QPushButton *>("BtnAcknowledge");
    EXPECT_FALSE(ack->isEnabled()) << "nothing selected";
    list->selectRow(0);
    ack->click();
    EXPECT_EQ(form.alarms()->unacknowledged(), 1);
    // The refusal is explained in the dock's AlarmNote label, not in a prompt box.
    EXPECT_FALSE(dock->findChild<QLabel *>("AlarmNote")->text().isEmpty());

    // "ann" (General) logs in and acknowledges the selected row
    login(form, "ann", "a1");
    list->selectRow(0);
    ack->click();
    EXPECT_EQ(form.alarms()->unacknowledged(), 0);
    EXPECT_EQ(panel->text(), "Alarms: 0  User: ann");
    // An acknowledged alarm whose point is still on stays listed and now carries the user's name.
    ASSERT_EQ(form.alarms()->shown().size(), 1) << "still active: its point is on";
    EXPECT_EQ(form.alarms()->shown()[0].ackUser, "ann");
    EXPECT_EQ(cell(list, 0, AlarmList::ColAcknowledged), "ann");

    // a new alarm stands above the acknowledged one, unacknowledged
    form.alarms()->AddEvent(table, 9, "Pump", "Breaker2", "from Off to On", today, QTime(8, 5), 1);
    ASSERT_EQ(list->model()->rowCount(), 2);
    // In the default order the newest event is row 0, so the acknowledged row moves down to row 1.
    EXPECT_EQ(cell(list, 0, AlarmList::ColPoint), "Breaker2");
    EXPECT_TRUE(cell(list, 0, AlarmList::ColAcknowledged).isEmpty());
    EXPECT_EQ(cell(list, 1, AlarmList::ColAcknowledged), "ann");
    EXPECT_EQ(panel->text(), "Alarms: 1  User: ann");
    // Screenshots are saved only when SCADA_SCREENSHOTS names a directory.
    if (const QString dir = qEnvironmentVariable("SCADA_SCREENSHOTS"); !dir.isEmpty()) {
        // drawn without showing: showing starts the station, which reads the
        // alarms from today's table, where these events are not
        form.resize(1024, 700);
        form.grab().save(dir + "/alarms.png");
    }

    // after logout the user is gone from the panel and from acknowledging
    form.action("UserLogoutCmd")->setEnabled(true);
    form.action("UserLogoutCmd")->trigger();
    EXPECT_TRUE(form.currentUserName().isEmpty());
    EXPECT_EQ(panel->text(), "Alarms: 1  User: none");
}

// One selected row of many stays selected while new alarms arrive, and
// "Acknowledge" (or its key) acknowledges exactly that row; "Acknowledge all"
// asks first, naming the count.
TEST(MainFormAlarms, AcknowledgeActsOnTheSelectedRowThroughNewAlarms)
{
    TempPlant plant;
    plant.write("Users.paw", "[Manager]#U#[Manager]#T#[7313]\r\n[ann]#U#[General]#T#[a1]\r\n");
    FakePrompt prompt;
    prompt.queue(PromptAnswer::Ok); // "Create a new database" beside the user file
    TMainForm form(plant.path(), prompt);
    installPump(form);
    const QDate today = QDate::currentDate();
    const QString table = StripDbSuffix(DailyTableName(1, today));
    // Adds Breaker0 to Breaker4 one minute apart with levels i % 4, which gives 0, 1, 2, 3, 0.
    for (int i = 0; i < 5; ++i)
        form.alarms()->AddEvent(table, i + 1, "Pump", QString("Breaker%1").arg(i), "from Off to On", today, QTime(8, i),
                                i % 4);
    login(form, "ann", "a1");
    // Boxes already shown are counted here, so the end can check that acknowledging added none.
    const qsizetype boxes = prompt.shown.size();
    auto *dock = form.findChild<TAlarmWindow *>("DockAlarms");
    QTableView *list = dock->view();
    ASSERT_EQ(list->model()->rowCount(), 5);
    list->selectRow(2);
    ASSERT_EQ(cell(list, 2, AlarmList::ColPoint), "Breaker2");

    // A new alarm, Breaker7, arrives and Breaker0 goes off while Breaker2 is selected.
    // Acknowledging must hit Breaker2 rather than whatever now sits in row 2, so the count goes
    // from 6 to 5.
    form.alarms()->AddEvent(table, 6, "Pump", "Breaker7", "from Off to On", today, QTime(9, 0), 1);
    form.alarms()->AddEvent(table, 7, "Pump", "Breaker0", "from On to Off", today, QTime(9, 1), 0);
    dock->findChild<QPushButton *>("BtnAcknowledge")->click();
    EXPECT_EQ(form.alarms()->unacknowledged(), 5);
    ASSERT_NE(form.alarms()->find({"Pump", "Breaker2"}), nullptr);
    EXPECT_TRUE(form.alarms()->find({"Pump", "Breaker2"})->acknowledged);

    // the key acknowledges the selected row too; an empty selection acknowledges nothing
    list->clearSelection();
    dock->findChild<QPushButton *>("BtnAcknowledge")->click();
    // With no row selected, the button acknowledges nothing and the count stays at 5.
    EXPECT_EQ(form.alarms()->unacknowledged(), 5);
    list->selectRow(0);
    // Breaker7, the newest alarm, is now at the top.
    ASSERT_EQ(cell(list, 0, AlarmList::ColPoint), "Breaker7");
    auto *key = dock->findChild<QAction *>("AcknowledgeSelected");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    // The Ctrl+K action acknowledges the selected row just as the button does.
    key->trigger();
    EXPECT_TRUE(form.alarms()->find({"Pump", "Breaker7"})->acknowledged);
    EXPECT_EQ(form.alarms()->unacknowledged(), 4);

    // "Acknowledge all": a question in the window with the count; Cancel does nothing
    dock->findChild<QPushButton *>("BtnAcknowledgeAll")->click();
    // The question is shown inside the dock and names 4, the unacknowledged count at that moment.
    EXPECT_EQ(dock->findChild<QLabel *>("AckAllQuestion")->text(), "Acknowledge all 4 unacknowledged alarms?");
    dock->findChild<QPushButton *>("BtnAckAllCancel")->click();
    EXPECT_EQ(form.alarms()->unacknowledged(), 4);
    dock->findChild<QPushButton *>("BtnAcknowledgeAll")->click();
    dock->findChild<QPushButton *>("BtnAckAllOk")->click();
    EXPECT_EQ(form.alarms()->unacknowledged(), 0);
    // Five rows remain: the six alarms minus Breaker0, which is both cleared and acknowledged and
    // so drops out.
    EXPECT_EQ(list->model()->rowCount(), 5) << "Breaker0 cleared and acknowledged: gone";
    EXPECT_EQ(prompt.shown.size(), boxes) << "no box over the station";
}

TEST(MainFormAlarms, RowsSortAndFilterAndOnlyAManagerShelves)
{
    TempPlant plant;
    plant.write("Users.paw", "[Manager]#U#[Manager]#T#[7313]\r\n[ann]#U#[General]#T#[a1]\r\n");
    FakePrompt prompt;
    prompt.queue(PromptAnswer::Ok); // "Create a new database" beside the user file
    TMainForm form(plant.path(), prompt);
    installPump(form);
    const QDate today = QDate::currentDate();
    const QString table = StripDbSuffix(DailyTableName(1, today));
    form.alarms()->AddEvent(table, 1, "Pump", "Breaker1", "from Off to On", today, QTime(8, 0), 2);
    // Breaker3 turns on and then off, so it is the one cleared alarm; Breaker1 stays active at
    // level 2.
    form.alarms()->AddEvent(table, 2, "Pump", "Breaker3", "from Off to On", today, QTime(8, 1), 0);
    form.alarms()->AddEvent(table, 3, "Pump", "Breaker3", "from On to Off", today, QTime(8, 2), 0);
    auto *dock = form.findChild<TAlarmWindow *>("DockAlarms");
    QTableView *list = dock->view();

    // Sorting through the view reorders the rows that cell() reads.
    list->sortByColumn(AlarmList::ColPoint, Qt::AscendingOrder);
    EXPECT_EQ(cell(list, 0, AlarmList::ColPoint), "Breaker1");
    list->sortByColumn(AlarmList::ColLevel, Qt::AscendingOrder);
    EXPECT_EQ(cell(list, 0, AlarmList::ColLevel), "Low");
    auto *state = dock->findChild<QComboBox *>("AlarmStateFilter");
    // The "Cleared" filter leaves only Breaker3, whose out-time comes from its 08:02 event.
    state->setCurrentIndex(state->findText("Cleared"));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(list, 0, AlarmList::ColPoint), "Breaker3");
    EXPECT_EQ(cell(list, 0, AlarmList::ColTimeOut).right(8), "08:02:00");
    // Index 0 resets each filter before the next check.
    state->setCurrentIndex(0);
    auto *level = dock->findChild<QComboBox *>("AlarmLevelFilter");
    level->setCurrentIndex(level->findText("High"));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(list, 0, AlarmList::ColPoint), "Breaker1");
    level->setCurrentIndex(0);

    // a General user may not shelve
    login(form, "ann", "a1");
    list->selectRow(0);
    dock->findChild<QPushButton *>("BtnShelve")->click();
    // A General user's refusal shows in the note, and no shelve dialog is created.
    EXPECT_EQ(dock->findChild<QLabel *>("AlarmNote")->text(), "Only a Manager may shelve alarms");
    EXPECT_EQ(form.findChild<QDialog *>("AlarmShelveDialog"), nullptr);

    form.action("UserLogoutCmd")->setEnabled(true);
    form.action("UserLogoutCmd")->trigger();
    // Logging out first lets the Manager log in through the same dialog.
    login(form, "Manager", "7313");
    list->selectRow(0);
    const QString point = cell(list, 0, AlarmList::ColPoint);
    dock->findChild<QPushButton *>("BtnShelve")->click();
    // The shelve dialog is a non-modal child of the dock, so the test can fill and confirm it
    // directly.
    auto *dlg = dock->findChild<QDialog *>("AlarmShelveDialog");
    ASSERT_NE(dlg, nullptr);
    EXPECT_FALSE(dlg->isModal());
    auto *duration = dlg->findChild<QComboBox *>("ShelveDuration");
    duration->setCurrentIndex(duration->findText("8 hours"));
    dlg->findChild<QLineEdit *>("ShelveReason")->setText("switch under repair");
    dlg->findChild<QPushButton *>("BtnShelveOk")->click();
    EXPECT_TRUE(form.alarms()->isShelved("Pump", point));
    EXPECT_EQ(form.alarms()->shelfOf({"Pump", point}).user, "Manager");
    // The two rows drop to one because shelving hides a row from the default view.
    EXPECT_EQ(list->model()->rowCount(), 1) << "a shelved row is not shown";
    state->setCurrentIndex(state->findText("Shelved"));
    ASSERT_EQ(list->model()->rowCount(), 1);
    EXPECT_EQ(cell(list, 0, AlarmList::ColPoint), point);
    // Under the "Shelved" filter, the row's state names the time the shelf ends.
    EXPECT_TRUE(cell(list, 0, AlarmList::ColState).startsWith("Shelved until "));
    if (const QString dir = qEnvironmentVariable("SCADA_SCREENSHOTS"); !dir.isEmpty()) {
        form.resize(1024, 700);
        form.grab().save(dir + "/alarms-shelved.png");
        state->setCurrentIndex(0);
        // Breaker5 turning on and then off is added only for the second screenshot.
        form.alarms()->AddEvent(table, 4, "Pump", "Breaker5", "from Off to On", today, QTime(8, 3), 1);
        form.alarms()->AddEvent(table, 5, "Pump", "Breaker5", "from On to Off", today, QTime(8, 4), 1);
        form.grab().save(dir + "/alarms.png");
    }
}
