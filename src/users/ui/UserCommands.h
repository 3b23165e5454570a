#pragma once
// The main window's user commands: login, logout, user manager, own change.

#include "users/UserFile.h"

#include <functional>

class QObject;
class QWidget;

namespace scada {

class CommandTable;
class Prompt;

// The station's users (as Users.paw holds them) and whether the last command
// was a logout.
struct UserSession {
    TUserList users;
    bool loggedOut = false;
    // The logged-in user's name; empty when nobody is logged in.
    QString currentUserName() const;
    // Whether a user of the list is marked active.
    bool anyActive() const;
};

// Connects "UserLogin", "UserLogout", "UserManage" and "UserModifyManager" to
// their dialogs over session; window is their parent and the root of the
// rights-bound commands. changed runs after a login or logout.
void RegisterUserCommands(CommandTable &commands, UserSession &session, const QString &programDir, Prompt &prompt,
                          QWidget *window, std::function<void()> changed);

// Shows a new login dialog modally; on a successful login applies the
// rights of the user's type to the commands under rightsRoot. Returns
// whether a user logged in. users is the main window's user list, reloaded
// from Users.paw by the dialog.
bool UserLoginCmd(QWidget *parent, QObject *rightsRoot, const QString &programDir, Prompt &prompt, TUserList &users);

// The user manager, shown modally on the main window's user list.
void UserManageCmd(QWidget *parent, const QString &programDir, Prompt &prompt, TUserList &users);

// The change dialog for the logged-in user.
void UserModifyMangerCmd(QWidget *parent, const QString &programDir, Prompt &prompt, TUserList &users);

// Disables every rights-bound command under rightsRoot. Active marks and
// Config.Cfg are left as they are.
void UserLogoutCmd(QObject *rightsRoot);

} // namespace scada
