// The main window's alarms: the dock, the status panel after the six, and
// acknowledgement by the logged-in user only.

#include "acquisition/Alarms.h"
#include "acquisition/StationRuntime.h"
#include "app/MainWindow.h"
#include "store/Schema.h"
#include "support/Plants.h"
#include "support/TempDir.h"
#include "users/ui/LoginDialog.h"

#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace scada;

TEST(MainFormAlarms, AGeneralUserAcknowledgesALoggedOutStationCannot)
{
    TempPlant plant;
    plant.write("Users.paw", "[Manager]#U#[Manager]#T#[7313]\r\n[ann]#U#[General]#T#[a1]\r\n");
    FakePrompt prompt;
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
    const QString table = StripDbSuffix(DailyTableName(1, today));
    form.alarms()->AddEvent(table, 7, "Pump", "Breaker0", "from Off to On", today, QTime(8, 0), 2);
    form.alarms()->AddEvent(table, 8, "Pump", "Breaker1", "from Off to On", today, QTime(8, 1), 0); // no alarm

    auto *dock = form.findChild<QDockWidget *>("DockAlarms");
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->windowTitle(), "Alarms");
    auto *list = dock->findChild<QTreeWidget *>("AlarmList");
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "Breaker0");
    EXPECT_EQ(list->topLevelItem(0)->foreground(0).color(), QColor(Qt::red)) << "level 2";
    auto *panel = form.statusPanel(StationStatus::kPanels);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->text(), "Alarms: 1  User: none");

    // nobody logged in: refused, said in the dock, nothing written
    auto *ack = dock->findChild<QPushButton *>("BtnAcknowledge");
    ack->click();
    EXPECT_EQ(form.alarms()->unacknowledged(), 1);
    EXPECT_FALSE(dock->findChild<QLabel *>("AlarmNote")->text().isEmpty());

    // "ann" (General) logs in and acknowledges all shown
    form.action("UserLoginCmd")->setEnabled(true);
    QTimer::singleShot(0, &form, [&] {
        auto *dlg = form.findChild<TFormUserLogin *>();
        ASSERT_NE(dlg, nullptr);
        dlg->Users->setEditText("ann");
        dlg->Password->setText("a1");
        dlg->btApply->click();
    });
    form.action("UserLoginCmd")->trigger();
    EXPECT_EQ(form.currentUserName(), "ann");
    ack->click();
    EXPECT_EQ(form.alarms()->unacknowledged(), 0);
    EXPECT_EQ(panel->text(), "Alarms: 0  User: ann");
    ASSERT_EQ(form.alarms()->shown().size(), 1) << "still active: its point is on";
    EXPECT_EQ(form.alarms()->shown()[0].ackUser, "ann");
    EXPECT_EQ(list->topLevelItem(0)->text(5), "ann");

    // a new alarm stands above the acknowledged one, unacknowledged
    form.alarms()->AddEvent(table, 9, "Pump", "Breaker2", "from Off to On", today, QTime(8, 5), 1);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(2), "Breaker2");
    EXPECT_TRUE(list->topLevelItem(0)->text(5).isEmpty());
    EXPECT_EQ(list->topLevelItem(1)->text(5), "ann");
    EXPECT_EQ(panel->text(), "Alarms: 1  User: ann");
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
