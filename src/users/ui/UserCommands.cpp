#include "users/ui/UserCommands.h"

#include "users/UserRights.h"
#include "users/ui/LoginDialog.h"
#include "users/ui/PasswordChangeDialog.h"
#include "users/ui/UserManager.h"

namespace scada {

bool UserLoginCmd(QWidget *parent, QObject *rightsRoot, const QString &programDir, Prompt &prompt, TUserList &users)
{
    TFormUserLogin form(users, programDir, prompt, parent);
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

} // namespace scada
