/*
 * Tests the login dialog and the switching of a main window's commands by user type. The rights
 * tests call ApplyUserRights, DisableRightsBoundCommands and UserLogoutCmd directly on a
 * FakeMainWindow. The Login fixture runs UserLoginCmd over a temporary plant folder with a faked
 * prompt. UserLoginCmd does not return while its dialog is open, so the code that types into the
 * dialog is queued on a timer before the call. The checks then read Users.paw and Config.Cfg, the
 * prompt's recorded texts, the Active marks of the user list and which actions are enabled.
 */
#include "users/ui/LoginDialog.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"
#include "users/UserFile.h"
#include "users/UserRights.h"
#include "users/ui/UserCommands.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace scada;
using namespace Qt::StringLiterals;

namespace {

// Commands whose state depends on the user type, and those enabled for a
// "General" user.
const QStringList kRightsBound{
    u"SysSetTimeCmd"_s,           u"SysDeployCmd"_s,        u"MonitorClearAlarmCmd"_s, u"MonitorDrawToolsCmd"_s,
    u"MonitorDesignStationCmd"_s, u"MonitorAddQelCmd"_s,    u"MonitorDesignQelCmd"_s,  u"MoniorDesignVar"_s,
    u"UserManageCmd"_s,           u"UserModifyMangerCmd"_s, u"ReportCreateCmd"_s,      u"MonitorSetBatchCtrlCmd"_s,
    u"MonitorBatchCtrlCmd"_s,     u"SeletedCOMM1"_s,        u"SetBatchCtrl1"_s,        u"HistoryBackupCmd"_s,
    u"ToolsGatewayCmd"_s};
// Every name here is also in kRightsBound; the rights-bound commands that are not listed here are
// expected to be disabled for a General user.
const QStringList kGeneralOn{u"SysSetTimeCmd"_s,       u"UserModifyMangerCmd"_s, u"MonitorSetBatchCtrlCmd"_s,
                             u"MonitorBatchCtrlCmd"_s, u"SeletedCOMM1"_s,        u"SetBatchCtrl1"_s};
// Commands for everybody, and one that stays disabled in every state.
const QStringList kFree{u"UserLoginCmd"_s, u"UserLogoutCmd"_s, u"SysExitCmd"_s, u"QuerySoeCmd"_s};
// The constructor disables this command, and expectColumn checks that it is still disabled after
// every rights change, so rights handling must not enable actions outside its table.
const QString kAlwaysOff = u"QueryHisYmCmd"_s;

// A stand-in for the main window: actions named like its commands, the two
// plain menu items inside a menu.
struct FakeMainWindow {
    QWidget window;
    // The menu belongs to window and is destroyed with it; because findChild searches recursively
    // by default, actions parented to the menu are still found from window.
    QMenu *monitor = new QMenu(&window);

    FakeMainWindow()
    {
        // Each name in the three lists becomes one action whose objectName is that name, which is
        // how action() finds it.
        for (const QString &name : kRightsBound + kFree + QStringList{kAlwaysOff}) {
            // Only "SeletedCOMM1" and "SetBatchCtrl1" end in '1'; they are parented to the menu
            // and added to it, and every other action is a direct child of window.
            const bool menuItem = name.endsWith(u'1');
            auto *a = new QAction(name, menuItem ? static_cast<QObject *>(monitor) : &window);
            a->setObjectName(name);
            if (menuItem)
                monitor->addAction(a);
        }
        // This runs after every action exists, so each test starts with this command off.
        action(kAlwaysOff)->setEnabled(false);
    }
    QAction *action(const QString &name) { return window.findChild<QAction *>(name); }
    // on() dereferences the lookup result without a check, so it may only be given names from the
    // three lists.
    bool on(const QString &name) { return action(name)->isEnabled(); }

    // Expected state per command; free commands are always enabled.
    void expectColumn(RightsColumn column)
    {
        for (const QString &name : kRightsBound) {
            // Manager enables every rights-bound command, General enables only those in
            // kGeneralOn, and NoUser enables none. For example, "SysDeployCmd" under General is
            // not in kGeneralOn, so it must be off.
            const bool want =
                column == RightsColumn::Manager || (column == RightsColumn::General && kGeneralOn.contains(name));
            EXPECT_EQ(on(name), want) << name.toStdString();
        }
        for (const QString &name : kFree)
            EXPECT_TRUE(on(name)) << name.toStdString();
        EXPECT_FALSE(on(kAlwaysOff));
    }
};

// Runs drive on the login dialog once UserLoginCmd has shown it; a deadline
// closes a dialog that the driver left open so that a failing test ends.
void whenLoginShown(QWidget *parent, std::function<void(TFormUserLogin *)> drive)
{
    // A zero-delay timer fires on the next turn of the event loop, which is the dialog's own loop
    // once UserLoginCmd shows it. That is why it must be queued before the call. A failing ASSERT
    // leaves only this lambda.
    QTimer::singleShot(0, parent, [parent, drive] {
        // findChild on parent sees the dialog only if UserLoginCmd creates the dialog as a
        // descendant of parent.
        auto *dlg = parent->findChild<TFormUserLogin *>();
        ASSERT_NE(dlg, nullptr);
        ASSERT_TRUE(dlg->isVisible());
        drive(dlg);
    });
    // After 10 s, a dialog that is still visible is recorded as a failure and closed through
    // btCancel, so UserLoginCmd returns. If the dialog is already closed, nothing happens.
    QTimer::singleShot(10000, parent, [parent] {
        if (auto *dlg = parent->findChild<TFormUserLogin *>(); dlg && dlg->isVisible()) {
            ADD_FAILURE() << "login dialog left open";
            dlg->btCancel->click();
        }
    });
}

void typeAndApply(TFormUserLogin *dlg, const QString &name, const QString &password)
{
    // setEditText puts any text into the editable combo, including names that the list does not
    // offer.
    dlg->Users->setEditText(name);
    dlg->Password->setText(password);
    dlg->btApply->click();
}

// Each test gets a fresh plant folder, prompt, empty user list and window; the dialog fills users
// from Users.paw.
struct Login : ::testing::Test {
    TempPlant plant;
    FakePrompt prompt;
    TUserList users;
    FakeMainWindow main;
    // True when every try has run and the dialog is still open, meaning none of them logged in and
    // fewer than three failed.
    bool openAfterTries = false;

    // Runs the login command with these tries (name, password) in order,
    // as long as the dialog stays open; closes a dialog still open after
    // them with "&Close".
    bool login(const QList<std::pair<QString, QString>> &tries)
    {
        // Reset on each call, because a test may log in several times.
        openAfterTries = false;
        whenLoginShown(&main.window, [this, tries](TFormUserLogin *dlg) {
            // A successful try or the third failure closes the dialog; the remaining tries are
            // then skipped.
            for (const auto &[name, password] : tries)
                if (dlg->isVisible())
                    typeAndApply(dlg, name, password);
            openAfterTries = dlg->isVisible();
            if (openAfterTries)
                dlg->btCancel->click();
        });
        // The result is whether the login succeeded; plant.path() is the folder where Users.paw is
        // read and Config.Cfg is written.
        return UserLoginCmd(&main.window, &main.window, plant.path(), prompt, users);
    }
};

} // namespace

// ApplyUserRights accepts only the exact strings "Manager" and "General". A wrong-case, unknown or
// null type returns false and leaves the previous column in force, while logout returns to NoUser.
TEST(UserRights, ColumnsFollowTheTableAndOtherTypesChangeNothing)
{
    FakeMainWindow m;
    DisableRightsBoundCommands(&m.window);
    m.expectColumn(RightsColumn::NoUser);

    EXPECT_TRUE(ApplyUserRights(&m.window, u"Manager"_s));
    m.expectColumn(RightsColumn::Manager);
    EXPECT_TRUE(ApplyUserRights(&m.window, u"General"_s));
    m.expectColumn(RightsColumn::General);

    // "manager" differs from "Manager" only in case, so the type comparison is case-sensitive.
    for (const QString &other : {u"manager"_s, u"Operator"_s, QString()}) {
        EXPECT_FALSE(ApplyUserRights(&m.window, other));
        m.expectColumn(RightsColumn::General);
    }
    UserLogoutCmd(&m.window);
    m.expectColumn(RightsColumn::NoUser);

    // Every table command must be in kRightsBound, and the sizes must be equal, so a command added
    // to the table must also be added to the list.
    for (const UserRight &r : UserRightsTable())
        EXPECT_TRUE(kRightsBound.contains(QLatin1String(r.command))) << r.command;
    EXPECT_EQ(qsizetype(UserRightsTable().size()), kRightsBound.size());
}

// The users are offered in file order with the first one selected. "0000" is pre-filled and
// selected, so typing replaces it, and the title announces three tries.
TEST_F(Login, DialogOffersTheUsersOfTheFileAndPreparesThePassword)
{
    plant.write("Users.paw", "[first]#U#[General]#T#[1]\r\n[second]#U#[Manager]#T#[2]\r\n");
    TFormUserLogin dlg(users, plant.path(), prompt);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), u"User Login ,you have 3 times ..."_s);
    ASSERT_EQ(dlg.Users->count(), 2);
    EXPECT_EQ(dlg.Users->itemText(1), u"second"_s);
    EXPECT_EQ(dlg.Users->currentText(), u"first"_s);
    EXPECT_EQ(dlg.Password->text(), u"0000"_s);
    EXPECT_EQ(dlg.Password->selectedText(), u"0000"_s);
    EXPECT_EQ(dlg.Password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(dlg.btApply->isDefault());
    EXPECT_EQ(dlg.btApply->text(), u"&Apply"_s);
    EXPECT_EQ(dlg.btCancel->text(), u"&Close"_s);
    EXPECT_EQ(dlg.Users->toolTip(), u"Choose or Input User Name"_s);
    for (const char *name : {"Users", "Password", "btApply", "btCancel"})
        EXPECT_NE(dlg.findChild<QWidget *>(name), nullptr) << name;

    // Enter in the password edit tries the login.
    dlg.Password->setText(u"1"_s);
    // "1" is the password of "first", so Return in the password edit logs in and the dialog closes
    // as Accepted with that user's type.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dlg.Password, &enter);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.loggedInType(), u"General"_s);
    EXPECT_TRUE(users[0].Active);
}

// close(), reject() and Escape are all refused. Only btCancel closes the dialog, and it does so as
// Rejected, without a prompt and without writing Config.Cfg.
TEST_F(Login, DialogRefusesToCloseExceptByCloseButtonOrLogin)
{
    TFormUserLogin dlg(users, plant.path(), prompt);
    dlg.show();
    dlg.close();
    EXPECT_TRUE(dlg.isVisible());
    dlg.reject();
    EXPECT_TRUE(dlg.isVisible());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dlg.Password, &escape);
    EXPECT_TRUE(dlg.isVisible());

    dlg.btCancel->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(plant.file("Config.Cfg")));
}

TEST_F(Login, WithoutUserFileTheDefaultManagerLogsInAndIsRecorded)
{
    // Starting from NoUser means the Manager column seen afterwards can only come from the login.
    DisableRightsBoundCommands(&main.window);
    QStringList offered;
    whenLoginShown(&main.window, [&](TFormUserLogin *dlg) {
        for (int i = 0; i < dlg->Users->count(); ++i)
            offered << dlg->Users->itemText(i);
        typeAndApply(dlg, u"Manager"_s, u"7313"_s);
    });
    EXPECT_TRUE(UserLoginCmd(&main.window, &main.window, plant.path(), prompt, users));
    EXPECT_EQ(offered, QStringList{u"Manager"_s});
    // Without Users.paw, the dialog writes the default line and offers only that user. The record
    // that follows leaves UserPass and UserIndex empty.
    EXPECT_EQ(plant.read("Users.paw"), QByteArray("[Manager]#U#[Manager]#T#[7313]\r\n"));
    main.expectColumn(RightsColumn::Manager);
    ASSERT_EQ(users.size(), 1);
    EXPECT_TRUE(users[0].Active);
    EXPECT_TRUE(prompt.shown.isEmpty());
    EXPECT_EQ(plant.read("Config.Cfg"), QByteArray("[UserInformation]\r\nUserName=Manager\r\nUserType=Manager\r\n"
                                                   "UserPass=\r\nUserIndex=\r\n\r\n"));
}

TEST_F(Login, EmptyPasswordLogsInWrongCaseDoesNot)
{
    plant.write("Users.paw", "[Manager]#U#[Manager]#T#[7313]\r\n[op]#U#[General]#T#[]\r\n");
    DisableRightsBoundCommands(&main.window);

    // "manager" does not match "Manager": the failure prompts "2 time chance" and the dialog stays
    // open. The fixture then closes it, so the command returns false.
    EXPECT_FALSE(login({{u"manager"_s, u"7313"_s}}));
    EXPECT_TRUE(openAfterTries);
    EXPECT_EQ(prompt.texts(), QStringList{u"Password is Invalid ,You have only 2 time chance ! "_s});
    main.expectColumn(RightsColumn::NoUser);

    prompt.clear();
    // An empty stored password matches an empty typed one.
    EXPECT_TRUE(login({{u"op"_s, QString()}}));
    main.expectColumn(RightsColumn::General);
    EXPECT_TRUE(users[1].Active);
    EXPECT_TRUE(prompt.shown.isEmpty());
}

// No Users.paw exists here, so the dialog's list holds only the default Manager and users[0] is
// that user.
TEST_F(Login, EnterInTheNameFieldKeepsTheTypedLetterCase)
{
    TFormUserLogin dlg(users, plant.path(), prompt);
    dlg.show();
    dlg.Password->setText(u"7313"_s);
    dlg.Users->lineEdit()->setText(u"manager"_s);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return in the name field neither logs in nor replaces the typed "manager" with the listed
    // "Manager".
    QApplication::sendEvent(dlg.Users->lineEdit(), &enter);
    EXPECT_EQ(dlg.Users->currentText(), u"manager"_s);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(users[0].Active);
    dlg.btCancel->click();
}

// A first login records Config.Cfg. Three wrong passwords then count down from 2 to 0, empty the
// password edit each time and close the dialog. The rights and the record stay as the first login
// left them.
TEST_F(Login, ThreeFailuresCountDownAndCloseWithoutLogin)
{
    plant.write("Users.paw", "[Manager]#U#[Manager]#T#[7313]\r\n");
    ASSERT_TRUE(login({{u"Manager"_s, u"7313"_s}}));
    main.expectColumn(RightsColumn::Manager);
    const QByteArray record = plant.read("Config.Cfg");

    QStringList passwordsAfterFailure;
    whenLoginShown(&main.window, [&](TFormUserLogin *dlg) {
        // "7313 " fails, which shows that passwords are compared exactly, including a trailing
        // space.
        for (const QString &wrong : {u"1"_s, u"7313 "_s, u"x"_s}) {
            ASSERT_TRUE(dlg->isVisible());
            typeAndApply(dlg, u"Manager"_s, wrong);
            passwordsAfterFailure << dlg->Password->text();
        }
        EXPECT_FALSE(dlg->isVisible());
        // tries() counts the failed attempts; it is 3 after the third failure.
        EXPECT_EQ(dlg->tries(), 3);
    });
    EXPECT_FALSE(UserLoginCmd(&main.window, &main.window, plant.path(), prompt, users));
    EXPECT_EQ(prompt.texts(), (QStringList{u"Password is Invalid ,You have only 2 time chance ! "_s,
                                           u"Password is Invalid ,You have only 1 time chance ! "_s,
                                           u"Password is Invalid ,You have only 0 time chance ! "_s}));
    EXPECT_EQ(passwordsAfterFailure, QStringList(3, QString()));
    main.expectColumn(RightsColumn::Manager); // unchanged
    EXPECT_EQ(plant.read("Config.Cfg"), record);
}

// A General login after a Manager login replaces the rights and moves the Active mark. Logout
// resets the rights but keeps the marks. A "Visitor" user logs in with true but gets no rights.
TEST_F(Login, GeneralAfterManagerThenLogoutThenUnknownType)
{
    plant.write("Users.paw", "[boss]#U#[Manager]#T#[b]\r\n[op]#U#[General]#T#[o]\r\n"
                             "[guest]#U#[Visitor]#T#[g]\r\n");
    DisableRightsBoundCommands(&main.window);

    ASSERT_TRUE(login({{u"boss"_s, u"b"_s}}));
    main.expectColumn(RightsColumn::Manager);
    ASSERT_TRUE(login({{u"op"_s, u"o"_s}}));
    main.expectColumn(RightsColumn::General);
    EXPECT_EQ(users.size(), 3);
    // Matching "op" clears the mark of "boss", which comes before it in the list.
    EXPECT_FALSE(users[0].Active);
    EXPECT_TRUE(users[1].Active);

    UserLogoutCmd(&main.window);
    main.expectColumn(RightsColumn::NoUser);
    EXPECT_TRUE(users[1].Active); // logout leaves the marks

    // A type that is neither "Manager" nor "General" logs in; rights stay.
    EXPECT_TRUE(login({{u"guest"_s, u"g"_s}}));
    main.expectColumn(RightsColumn::NoUser);
    EXPECT_TRUE(users[2].Active);
    EXPECT_TRUE(prompt.shown.isEmpty());
}

// Each dialog reloads Users.paw. After the rewrite, "a" has password "2", so "1" fails. "broken
// line" and "#U#" lack a marker and are dropped, leaving "a" and "b".
TEST_F(Login, EachDialogReloadsTheFileAndSkipsUnreadableLines)
{
    plant.write("Users.paw", "[a]#U#[General]#T#[1]\r\n");
    ASSERT_TRUE(login({{u"a"_s, u"1"_s}}));

    plant.write("Users.paw", "broken line\r\n[a]#U#[Manager]#T#[2]\r\n#U#\r\n[b]#U#[General]#T#[3]\r\n");
    EXPECT_FALSE(login({{u"a"_s, u"1"_s}}));
    EXPECT_TRUE(openAfterTries);
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0].UserName, u"a"_s);
    EXPECT_EQ(users[1].UserName, u"b"_s);

    prompt.clear();
    EXPECT_TRUE(login({{u"a"_s, u"2"_s}}));
    main.expectColumn(RightsColumn::Manager);
}
