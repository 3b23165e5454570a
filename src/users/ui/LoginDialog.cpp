/*
 * Runs the login against the shared user list: the constructor remembers who was active and
 * reloads the list from Users.paw, showEvent fills the name box, and btApplyClick matches name and
 * password through MatchLoginUser. done and closeEvent let the dialog end only once m_mayClose is
 * set, by a login or by btCancelClick, which is also clicked after the last failed try. Ending
 * without a login puts the active mark back on the earlier user.
 */
#include "users/ui/LoginDialog.h"

#include "platform/Prompt.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace scada {

TFormUserLogin::TFormUserLogin(TUserList &users, const QString &programDir, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_users(users), m_programDir(programDir), m_prompt(prompt)
{
    setObjectName(QStringLiteral("FormUserLogin"));
    setWindowTitle(QStringLiteral("User Login ,you have 3 times ..."));
    setModal(true);

    Users = new QComboBox(this);
    Users->setObjectName(QStringLiteral("Users"));
    Users->setEditable(true);
    // NoInsert keeps typed names out of the list, so the box offers only the users read from the
    // file.
    Users->setInsertPolicy(QComboBox::NoInsert);
    // Names compare exactly: neither completion nor Enter may turn a typed
    // "manager" into the listed "Manager".
    Users->completer()->setCaseSensitivity(Qt::CaseSensitive);
    Users->setToolTip(QStringLiteral("Choose or Input User Name"));

    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);

    auto *userLabel = new QLabel(QStringLiteral("UserName:"), this);
    userLabel->setObjectName(QStringLiteral("Label1"));
    userLabel->setBuddy(Users);
    auto *passLabel = new QLabel(QStringLiteral("Password:"), this);
    passLabel->setObjectName(QStringLiteral("Label2"));
    passLabel->setBuddy(Password);

    btApply = new QPushButton(QStringLiteral("&Apply"), this);
    btApply->setObjectName(QStringLiteral("btApply"));
    btApply->setDefault(true);
    btApply->setAutoDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Close"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(userLabel, 0, 0);
    grid->addWidget(Users, 0, 1);
    grid->addWidget(passLabel, 1, 0);
    grid->addWidget(Password, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btApply);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Enter in the password edit reaches the default button, "&Apply".
    connect(btApply, &QPushButton::clicked, this, &TFormUserLogin::btApplyClick);
    connect(btCancel, &QPushButton::clicked, this, &TFormUserLogin::btCancelClick);

    // Read before LoadUserList, which replaces the list and with it every active mark.
    for (const Tuserinfo &u : std::as_const(m_users))
        if (u.Active) {
            m_previous = u;
            break;
        }
    LoadUserList(m_programDir, m_users, m_prompt);
}

void TFormUserLogin::showEvent(QShowEvent *event)
{
    Users->clear();
    for (const Tuserinfo &user : std::as_const(m_users))
        Users->addItem(user.UserName);
    if (Users->count() > 0)
        Users->setCurrentIndex(0);
    // The preset password is selected so that the first key typed replaces it.
    Password->setText(QStringLiteral("0000"));
    Password->selectAll();
    Password->setFocus();
    QDialog::showEvent(event);
}

void TFormUserLogin::btApplyClick()
{
    const QString name = Users->currentText();
    ++m_tries;
    // Cleared on each try, so after a failed try loggedInType is empty.
    m_userType.clear();

    const qsizetype match = MatchLoginUser(m_users, name, Password->text());
    if (match >= 0) {
        m_userName = name;
        m_userType = m_users.at(match).UserType;
        // Set before accept, since done refuses to end the dialog while it is false.
        m_mayClose = true;
        WriteLoginRecord(m_programDir, m_userName, m_userType);
        accept();
        return;
    }

    // The number shown is the tries left: 2 after the first failure, 1 after the second, 0 after
    // the third, which then closes the dialog.
    m_prompt.warning(QStringLiteral("Password is Invalid ,You have only %1 time chance ! ").arg(kMaxTries - m_tries));
    Password->clear();
    Password->setFocus();
    if (m_tries >= kMaxTries)
        btCancel->click();
}

void TFormUserLogin::btCancelClick()
{
    m_mayClose = true;
    reject();
}

void TFormUserLogin::done(int result)
{
    // Escape and any other reject also arrive here and are refused until a button has allowed
    // closing.
    if (!m_mayClose)
        return;
    if (result != QDialog::Accepted && m_previous) {
        // No login: whoever was logged in stays so (the rights did not change).
        for (Tuserinfo &u : m_users)
            u.Active = false;
        // A failed MatchLoginUser cleared the marks it passed over; the earlier user is found
        // again by name and type because the reloaded list holds new entries, and when that user
        // is no longer in the file nobody stays active.
        for (Tuserinfo &u : m_users)
            if (u.UserName == m_previous->UserName && u.UserType == m_previous->UserType) {
                u.Active = true;
                break;
            }
    }
    QDialog::done(result);
}

void TFormUserLogin::closeEvent(QCloseEvent *event)
{
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace scada
