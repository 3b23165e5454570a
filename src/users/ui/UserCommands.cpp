/*
 * Shows the user dialogs modally over the shared user list and binds four command names on the
 * main window to them. A login applies the rights of the logged-in user's type, and a logout
 * disables the rights-bound commands. UserSession::loggedOut records which of the two came last.
 */
#include "users/ui/UserCommands.h"

#include "platform/ui/CommandTable.h"
#include "users/UserRights.h"
#include "users/ui/LoginDialog.h"
#include "users/ui/PasswordChangeDialog.h"
#include "users/ui/UserManager.h"

#include <algorithm>

namespace scada {

bool UserLoginCmd(QWidget *parent, QObject *rightsRoot, const QString &programDir, Prompt &prompt, TUserList &users)
{
    TFormUserLogin form(users, programDir, prompt, parent);
    // A cancelled login changes no rights and returns false.
    if (form.exec() != QDialog::Accepted)
        return false;
    ApplyUserRights(rightsRoot, form.loggedInType());
    return true;
}

void UserManageCmd(QWidget *parent, const QString &programDir, Prompt &prompt, TUserList &users)
{
    TFormUserManage form(users, programDir, prompt, parent);
    form.exec();
}

void UserModifyMangerCmd(QWidget *parent, const QString &programDir, Prompt &prompt, TUserList &users)
{
    TFormUserModifybyself form(users, programDir, prompt, -1, parent);
    form.exec();
}

void UserLogoutCmd(QObject *rightsRoot)
{
    DisableRightsBoundCommands(rightsRoot);
}

QString UserSession::currentUserName() const
{
    // loggedOut overrides the Active marks, which a logout leaves in place. Otherwise the first
    // active user in list order wins.
    if (loggedOut)
        return {};
    for (const Tuserinfo &u : users)
        if (u.Active)
            return u.UserName;
    return {};
}

bool UserSession::anyActive() const
{
    return std::any_of(users.begin(), users.end(), [](const Tuserinfo &u) { return u.Active; });
}

void RegisterUserCommands(CommandTable &commands, UserSession &session, const QString &programDir, Prompt &prompt,
                          QWidget *window, std::function<void()> changed)
{
    // Session and prompt are captured by reference and must outlive the window's connections.
    // changed runs even after a cancelled login.
    commands.connectCommand(QStringLiteral("UserLoginCmd"), window, [=, &session, &prompt] {
        if (UserLoginCmd(window, window, programDir, prompt, session.users))
            session.loggedOut = false;
        changed();
    });
    commands.connectCommand(QStringLiteral("UserLogoutCmd"), window, [=, &session] {
        UserLogoutCmd(window);
        session.loggedOut = true;
        changed();
    });
    // The manager and own-change commands do not call changed.
    commands.connectCommand(QStringLiteral("UserManageCmd"), window,
                            [=, &session, &prompt] { UserManageCmd(window, programDir, prompt, session.users); });
    commands.connectCommand(QStringLiteral("UserModifyMangerCmd"), window,
                            [=, &session, &prompt] { UserModifyMangerCmd(window, programDir, prompt, session.users); });
}

} // namespace scada
