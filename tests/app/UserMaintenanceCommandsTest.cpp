// The main window's user maintenance commands open their dialogs on its user list.
#include "app/MainWindow.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"
#include "users/ui/PasswordChangeDialog.h"
#include "users/ui/UserManager.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace scada;

TEST(UserMaintenanceCommands, ManagerAndOwnChangeOpenOnTheMainWindowsUsers)
{
    TempPlant plant;
    plant.write("Users.paw", "[Manager]#U#[Manager]#T#[7313]\r\n[ann]#U#[General]#T#[a1]\r\n");
    FakePrompt prompt;
    TMainForm form(plant.path(), prompt);
    for (const char *name : {"UserManageCmd", "UserModifyMangerCmd"})
        form.action(QString::fromLatin1(name))->setEnabled(true);

    int listed = -1;
    // trigger() does not return while the dialog is open, so this zero-delay timer runs inside the
    // dialog's own loop. It reads the list and cancels the dialog; without the click, trigger
    // would never return.
    QTimer::singleShot(0, &form, [&] {
        auto *manage = form.findChild<TFormUserManage *>();
        ASSERT_NE(manage, nullptr);
        listed = manage->UserList->count();
        manage->btCancel->click();
    });
    form.action("UserManageCmd")->trigger();
    EXPECT_EQ(listed, int(form.users().size()));
    EXPECT_EQ(form.findChild<TFormUserManage *>(), nullptr); // freed after use

    bool opened = false;
    // The own-password dialog uses the same pattern: it must be visible when the timer fires, and
    // clicking BitBtn2 closes it so trigger can return.
    QTimer::singleShot(0, &form, [&] {
        auto *change = form.findChild<TFormUserModifybyself *>();
        ASSERT_NE(change, nullptr);
        opened = change->isVisible();
        change->BitBtn2->click();
    });
    form.action("UserModifyMangerCmd")->trigger();
    EXPECT_TRUE(opened);
}
