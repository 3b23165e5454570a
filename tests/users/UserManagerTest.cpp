// User maintenance: the add dialog, the change dialog and the user manager
// over a temporary Users.paw, with the prompt faked.

#include "users/ui/UserManager.h"
#include "platform/Prompt.h"
#include "support/TempDir.h"
#include "users/UserFile.h"
#include "users/ui/LoginDialog.h"
#include "users/ui/PasswordChangeDialog.h"
#include "users/ui/UserAddDialog.h"
#include "users/ui/UserCommands.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace scada;

namespace {

// Manager comes first, so SetUp's login marks position 0.
const QByteArray kThreeUsers = "[Manager]#U#[Manager]#T#[7313]\r\n[ann]#U#[General]#T#[a1]\r\n"
                               "[bob]#U#[General]#T#[b2]\r\n";

// Each test starts with kThreeUsers loaded, Manager marked Active as the logged-in user, and an
// empty prompt record.
struct Users : ::testing::Test {
    TempPlant plant;
    FakePrompt prompt;
    TUserList users;

    void SetUp() override { load(kThreeUsers); }
    void load(const QByteArray &file)
    {
        plant.write("Users.paw", file);
        ASSERT_TRUE(LoadUserList(plant.path(), users, prompt));
        // This Active mark is what the own-mode change dialog edits and what the manager refuses
        // to delete.
        ASSERT_EQ(MatchLoginUser(users, "Manager", "7313"), 0);
        prompt.clear();
    }
    QByteArray file() const { return plant.read("Users.paw"); }
    // Users.paw becomes a folder: it can neither be read nor written.
    void breakFile() const
    {
        QFile::remove(plant.file("Users.paw"));
        QDir(plant.path()).mkdir("Users.paw");
    }
};

} // namespace

// The add dialog checks the name on every change. Existing names match regardless of case, and
// this includes "zed", which is only in memory. "None" is refused but "none" is accepted. Markers
// and characters that code page 936 cannot hold are refused. Only a valid name enables the
// password edits.
TEST_F(Users, AddDialogChecksEveryNameAsItIsTyped)
{
    users.append({"zed", "General", "z", false}); // in the list, not yet in the file
    TFormUserAppend dlg(users, plant.path(), prompt);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "User Name and Password ...");
    EXPECT_EQ(dlg.ComboBoxtype->currentText(), "General");
    EXPECT_FALSE(dlg.PassEdit->isEnabled());
    EXPECT_FALSE(dlg.btApply->isEnabled());
    const struct {
        QString name;
        QString message; // empty: accepted
    } cases[] = {
        {"manager", kUserExistsText},
        {"ANN", kUserExistsText},
        {"Zed", kUserExistsText},
        {"", kUserNameEmptyText},
        {"None", kUserNameInvalidText},
        {"none", ""},
        {"a#U#b", kUserNameInvalidText},
        {"x#T#", kUserNameInvalidText},
        {QString::fromUtf8("\xF0\x9F\x98\x80"), kUserNameInvalidText},
        {QString::fromUtf8("\xE5\xBC\xA0\xE4\xB8\x89"), ""}, // Chinese: code page 936 has it
        {"carl", ""},
    };
    for (const auto &c : cases) {
        // Setting a different text first makes each case a real change, so the check also runs for
        // the empty name; the clear that follows keeps only this case's prompt.
        dlg.UserEdit->setText("placeholder");
        prompt.clear();
        dlg.UserEdit->setText(c.name);
        EXPECT_EQ(prompt.lastText(), c.message) << c.name.toStdString();
        EXPECT_EQ(dlg.PassEdit->isEnabled(), c.message.isEmpty()) << c.name.toStdString();
        EXPECT_EQ(dlg.ConEdit->isEnabled(), c.message.isEmpty()) << c.name.toStdString();
        // The dialog's own clearing of the empty password edits is no confirmation.
        EXPECT_FALSE(dlg.btApply->isEnabled()) << c.name.toStdString();
    }
}

TEST_F(Users, AddAppendsAValidUserOnlyAndSavesIt)
{
    TFormUserAppend dlg(users, plant.path(), prompt);
    dlg.show();
    // A valid add whose name then becomes an existing one adds nothing.
    QTest::keyClicks(dlg.UserEdit, "carl");
    QTest::keyClicks(dlg.PassEdit, "pw");
    QTest::keyClicks(dlg.ConEdit, "p");
    // Apply stays off until the confirmation equals the password: "p" does not, "pw" does.
    EXPECT_FALSE(dlg.btApply->isEnabled());
    QTest::keyClicks(dlg.ConEdit, "w");
    // hasFocus can only be true in an active window, so the check also accepts a dialog that has
    // not become active.
    EXPECT_TRUE(dlg.btApply->hasFocus() || !dlg.isActiveWindow());
    EXPECT_TRUE(dlg.btApply->isEnabled());
    dlg.UserEdit->setText("MANAGER");
    EXPECT_FALSE(dlg.btApply->isEnabled());
    // Calling the handler directly while the name is an existing one still adds nothing, so the
    // apply handler repeats the checks itself.
    dlg.btApplyClick();
    EXPECT_EQ(users.size(), 3);
    EXPECT_EQ(file(), kThreeUsers);
    // A password the file cannot hold.
    dlg.UserEdit->setText("dan");
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    dlg.PassEdit->setText(emoji);
    dlg.ConEdit->setText(emoji);
    emit dlg.ConEdit->textEdited(emoji); // typed (the test's keyboard has no such key)
    EXPECT_TRUE(dlg.btApply->isEnabled());
    prompt.clear();
    dlg.btApply->click();
    // The emoji password cannot be stored, so Apply refuses it with a prompt and the list keeps 3
    // users.
    EXPECT_EQ(prompt.lastText(), kPasswordInvalidText);
    EXPECT_EQ(users.size(), 3);
    // The valid one.
    dlg.UserEdit->setText("carl");
    // Index 0 is "Manager", as the appended user shows; without this line, the type would be the
    // default General.
    dlg.ComboBoxtype->setCurrentIndex(0);
    QTest::keyClicks(dlg.PassEdit, "pw");
    QTest::keyClicks(dlg.ConEdit, "pw");
    dlg.btApply->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    ASSERT_EQ(users.size(), 4);
    EXPECT_EQ(users.last(), (Tuserinfo{"carl", "Manager", "pw", false}));
    EXPECT_EQ(file(), kThreeUsers + "[carl]#U#[Manager]#T#[pw]\r\n");
    // The comparison here includes ReadUser and WriteUser, which Qt also reports for the file's
    // owner.
    EXPECT_EQ(QFile(plant.file("Users.paw")).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

// With Users.paw a folder, showing the dialog prompts the open failure, but the names are still
// checked against the in-memory list. The failed save then prompts once and leaves the list at 3
// users.
TEST_F(Users, AddWithAnUnreadableFileStillRefusesListedNamesAndRestoresTheListWhenTheSaveFails)
{
    breakFile();
    TFormUserAppend dlg(users, plant.path(), prompt);
    dlg.show();
    EXPECT_EQ(prompt.lastText(), kUserFileOpenFailedText);
    dlg.UserEdit->setText("bob");
    EXPECT_EQ(prompt.lastText(), kUserExistsText);
    dlg.UserEdit->setText("carl");
    QTest::keyClicks(dlg.PassEdit, "pw");
    QTest::keyClicks(dlg.ConEdit, "pw");
    prompt.clear();
    dlg.btApply->click();
    EXPECT_EQ(prompt.texts(), QStringList{kUserFileSaveFailedText});
    EXPECT_EQ(users.size(), 3);
}

// Without a position, the change dialog edits the Active user. Each refused change prompts exactly
// one message and keeps the dialog open, and the file stays unchanged.
TEST_F(Users, ChangeDialogInBothModes)
{
    // Own mode: the logged-in Manager.
    {
        TFormUserModifybyself dlg(users, plant.path(), prompt);
        dlg.show();
        EXPECT_EQ(dlg.windowTitle(), "Modify User Info ...");
        EXPECT_EQ(dlg.Edit1->text(), "Manager");
        EXPECT_FALSE(dlg.Edit1->isEnabled());
        EXPECT_EQ(dlg.Edit4->echoMode(), QLineEdit::Normal);
        const struct {
            QString oldPass, name, pass, message;
        } refused[] = {
            {"7314", "boss", "x", kPasswordErrorText},
            {"7313", "ANN", "x", kUserExistsText},
            {"7313", "a#T#b", "x", kUserNameInvalidText},
            {"7313", "boss", "x\ny", kPasswordInvalidText},
            {"7313", "boss", QString::fromUtf8("\xF0\x9F\x98\x80"), kPasswordInvalidText},
        };
        for (const auto &r : refused) {
            dlg.Edit2->setText(r.name);
            dlg.Edit3->setText(r.oldPass);
            dlg.Edit4->setText(r.pass);
            prompt.clear();
            dlg.BitBtn1->click();
            EXPECT_EQ(prompt.texts(), QStringList{r.message}) << r.name.toStdString();
            EXPECT_TRUE(dlg.isVisible());
        }
        dlg.close(); // refused: no close box, no closing
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(file(), kThreeUsers);
        // An empty own name is taken as typed.
        dlg.Edit2->setText("");
        dlg.Edit3->setText("7313");
        dlg.Edit4->setText("new");
        prompt.clear();
        dlg.BitBtn1->click();
        EXPECT_EQ(prompt.texts(), QStringList{kChangedOkText});
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_TRUE(file().startsWith("[]#U#[Manager]#T#[new]\r\n[ann]"));
    }
    // By position, and a save that fails.
    breakFile();
    // Position 2 is bob. The failed save prompts once and restores bob's name and password in the
    // list, and the dialog stays open until BitBtn2 closes it.
    TFormUserModifybyself dlg(users, plant.path(), prompt, 2);
    dlg.show();
    EXPECT_EQ(dlg.Edit2->text(), "bob");
    dlg.Edit2->setText("robert");
    dlg.Edit3->setText("b2");
    prompt.clear();
    dlg.BitBtn1->click();
    EXPECT_EQ(prompt.texts(), QStringList{kUserFileSaveFailedText});
    EXPECT_EQ(users[2].UserName, "bob");
    EXPECT_EQ(users[2].UserPass, "b2");
    EXPECT_TRUE(dlg.isVisible());
    dlg.BitBtn2->click();
    EXPECT_FALSE(dlg.isVisible());
}

// The list view and the grid take turns through btAdvanced. The grid numbers its rows from 1 and
// shows passwords in column 3. Delete and Modify stay off until a user is selected, and every
// delete attempt clears the selection again.
TEST_F(Users, ManagerViewsAndDeletes)
{
    TFormUserManage dlg(users, plant.path(), prompt);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "User Manage");
    EXPECT_EQ(dlg.height(), 232);
    EXPECT_EQ(dlg.UserList->count(), 3);
    EXPECT_TRUE(dlg.UserStringGrid->isHidden());
    EXPECT_FALSE(dlg.btDelete->isEnabled());
    EXPECT_FALSE(dlg.btModify->isEnabled());
    dlg.btAdvanced->click();
    EXPECT_EQ(dlg.btAdvanced->text(), "Advanced<<");
    EXPECT_TRUE(dlg.UserList->isHidden());
    ASSERT_EQ(dlg.UserStringGrid->rowCount(), 3);
    EXPECT_EQ(dlg.UserStringGrid->columnWidth(0), 50);
    EXPECT_EQ(dlg.UserStringGrid->horizontalHeaderItem(3)->text(), "Password");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(dlg.UserStringGrid->item(r, 0)->text(), QString::number(r + 1));
    EXPECT_EQ(dlg.UserStringGrid->item(0, 3)->text(), "7313");
    EXPECT_EQ(dlg.UserStringGrid->item(2, 3)->text(), "b2");
    dlg.btAdvanced->click();
    EXPECT_EQ(dlg.btAdvanced->text(), "Advanced>>");

    // Cancel keeps the user.
    dlg.select(1);
    EXPECT_TRUE(dlg.btDelete->isEnabled());
    prompt.queue(PromptAnswer::Cancel);
    dlg.btDelete->click();
    EXPECT_EQ(prompt.lastText(), kDeleteUserQuestion);
    EXPECT_EQ(users.size(), 3);
    EXPECT_FALSE(dlg.btDelete->isEnabled());
    // The logged-in user is refused; the list is saved unchanged.
    dlg.select(0);
    prompt.queue(PromptAnswer::Ok);
    dlg.btDelete->click();
    EXPECT_EQ(prompt.lastText(), kActiveUserDeleteText);
    EXPECT_EQ(file(), kThreeUsers);
    // OK deletes; the last other user deleted leaves the logged-in one.
    for (int i = 0; i < 2; ++i) {
        dlg.select(1);
        prompt.queue(PromptAnswer::Ok);
        dlg.btDelete->click();
    }
    EXPECT_EQ(file(), "[Manager]#U#[Manager]#T#[7313]\r\n");
    EXPECT_EQ(dlg.UserList->count(), 1);
    // A press on the title row selects nothing.
    dlg.select(-1);
    EXPECT_FALSE(dlg.btDelete->isEnabled());
}

TEST_F(Users, ManagerRestoresTheListWhenTheSaveFailsAndWritesConfigIniOnlyWhenPresent)
{
    {
        TFormUserManage dlg(users, plant.path(), prompt);
        dlg.show();
        breakFile();
        dlg.select(2);
        prompt.queue(PromptAnswer::Ok);
        dlg.btDelete->click();
        EXPECT_EQ(prompt.lastText(), kUserFileSaveFailedText);
        EXPECT_EQ(users.size(), 3);
        EXPECT_EQ(dlg.UserList->count(), 3);
        dlg.btCancel->click();
    }
    // The first dialog's close created no Config.ini, because none existed.
    EXPECT_FALSE(QFile::exists(plant.file("Config.ini")));
    plant.write("Config.ini", "[Other]\r\nKey=1\r\n");
    TFormUserManage dlg(users, plant.path(), prompt);
    dlg.show();
    dlg.btCancel->click();
    const QByteArray ini = plant.read("Config.ini");
    EXPECT_TRUE(ini.contains("Key=1"));
    for (const char *line :
         {"SelectedUserName=None", "SelectedUserType=None", "SelectedUserPass=None", "SelectedIndex=-1"})
        EXPECT_TRUE(ini.contains(line)) << line;
}

// The manager opens the add and change dialogs as its own children and does not go on until they
// close, so each driver is queued before the click. The new user takes the add dialog's default
// type, General.
TEST_F(Users, ManagerAppendsAndModifiesThroughItsDialogs)
{
    QWidget parent;
    TFormUserManage dlg(users, plant.path(), prompt, &parent);
    dlg.show();
    QTimer::singleShot(0, &dlg, [&] {
        auto *add = dlg.findChild<TFormUserAppend *>();
        ASSERT_NE(add, nullptr);
        QTest::keyClicks(add->UserEdit, "carl");
        QTest::keyClicks(add->PassEdit, "pw");
        QTest::keyClicks(add->ConEdit, "pw");
        add->btApply->click();
    });
    dlg.btAppend->click();
    EXPECT_EQ(dlg.UserList->count(), 4);
    EXPECT_EQ(dlg.UserList->item(3)->text(), "carl");
    dlg.select(3);
    QTimer::singleShot(0, &dlg, [&] {
        auto *change = dlg.findChild<TFormUserModifybyself *>();
        ASSERT_NE(change, nullptr);
        change->Edit2->setText("carla");
        change->Edit3->setText("pw");
        change->Edit4->setText("pw2");
        change->BitBtn1->click();
    });
    dlg.btModify->click();
    EXPECT_EQ(dlg.UserList->item(3)->text(), "carla");
    EXPECT_TRUE(file().endsWith("[carla]#U#[General]#T#[pw2]\r\n"));
}

// A failed try followed by Close must keep the Active mark from SetUp, so the manager still
// refuses to delete the logged-in Manager.
TEST_F(Users, AfterACancelledLoginTheManagerStaysLoggedInAndUndeletable)
{
    QWidget window;
    QTimer::singleShot(0, &window, [&] {
        auto *login = window.findChild<TFormUserLogin *>();
        ASSERT_NE(login, nullptr);
        login->Password->setText("wrong");
        login->btApply->click();
        login->btCancel->click();
    });
    EXPECT_FALSE(UserLoginCmd(&window, &window, plant.path(), prompt, users));
    ASSERT_TRUE(users[0].Active);
    TFormUserManage dlg(users, plant.path(), prompt);
    dlg.show();
    dlg.select(0);
    prompt.queue(PromptAnswer::Ok);
    dlg.btDelete->click();
    EXPECT_EQ(prompt.lastText(), kActiveUserDeleteText);
    EXPECT_EQ(users.size(), 3);
}
