/*
 * Changes one user's name and password in the shared list and saves the whole list to Users.paw.
 * findUser picks the user anew for showEvent and for OK: the given position, or the first active
 * user. A change stays in the list only together with a successful save; BitBtn1Click on success
 * and BitBtn2Click set m_mayClose, without which done and closeEvent refuse to end the dialog.
 */
#include "users/ui/PasswordChangeDialog.h"

#include "platform/Prompt.h"
#include "users/ui/UserAddDialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace scada {

TFormUserModifybyself::TFormUserModifybyself(TUserList &users, const QString &programDir, Prompt &prompt,
                                             qsizetype position, QWidget *parent)
    : QDialog(parent), m_users(users), m_programDir(programDir), m_prompt(prompt), m_position(position)
{
    setObjectName(QStringLiteral("FormUserModifybyself"));
    setWindowTitle(QStringLiteral("Modify User Info ..."));
    setModal(true);
    // The title bar gets no close button; closeEvent still refuses any close the buttons did not
    // allow.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);

    auto *grid = new QGridLayout;
    const char *labels[] = {"Old Username:", "New Username", "Old Password:", "New Password:"};
    QLineEdit **edits[] = {&Edit1, &Edit2, &Edit3, &Edit4};
    for (int i = 0; i < 4; ++i) {
        *edits[i] = new QLineEdit(this);
        (*edits[i])->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        auto *label = new QLabel(QString::fromLatin1(labels[i]), this);
        label->setBuddy(*edits[i]);
        grid->addWidget(label, i, 0);
        grid->addWidget(*edits[i], i, 1);
    }
    Edit1->setEnabled(false);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormUserModifybyself::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormUserModifybyself::BitBtn2Click);
}

qsizetype TFormUserModifybyself::findUser() const
{
    // A given position is never replaced by the active user: out of range it yields -1, and OK
    // then does nothing.
    if (m_position >= 0)
        return m_position < m_users.size() ? m_position : -1;
    for (qsizetype i = 0; i < m_users.size(); ++i)
        if (m_users[i].Active)
            return i;
    return -1;
}

void TFormUserModifybyself::showEvent(QShowEvent *event)
{
    const qsizetype i = findUser();
    if (i >= 0) {
        // Both name edits start with the current name, so leaving Edit2 as it is keeps the name.
        Edit1->setText(m_users[i].UserName);
        Edit2->setText(m_users[i].UserName);
    }
    QDialog::showEvent(event);
}

void TFormUserModifybyself::BitBtn1Click()
{
    const qsizetype i = findUser();
    if (i < 0)
        return;
    // The old password must match exactly before any new value is checked.
    if (Edit3->text() != m_users[i].UserPass) {
        m_prompt.warning(kPasswordErrorText);
        return;
    }
    const QString name = Edit2->text();
    const QString password = Edit4->text();
    // An empty name is taken as typed; one the file cannot hold is not.
    if (!IsValidUserText(name)) {
        m_prompt.warning(kUserNameInvalidText);
        return;
    }
    if (!IsValidUserText(password)) {
        m_prompt.warning(kPasswordInvalidText);
        return;
    }
    // Names compare without regard to case here, so "manager" is refused while "Manager" exists;
    // the user's own entry is skipped, so keeping or re-casing one's own name passes.
    for (qsizetype j = 0; j < m_users.size(); ++j)
        if (j != i && !name.isEmpty() && m_users[j].UserName.compare(name, Qt::CaseInsensitive) == 0) {
            m_prompt.warning(kUserExistsText);
            return;
        }
    const Tuserinfo before = m_users[i];
    m_users[i].UserName = name;
    m_users[i].UserPass = password;
    if (!SaveUserList(m_programDir, m_users)) {
        // The entry is put back after a failed save, so the list keeps matching the file.
        m_users[i] = before;
        m_prompt.error(kUserFileSaveFailedText);
        return;
    }
    m_prompt.information(kChangedOkText);
    m_mayClose = true;
    accept();
}

void TFormUserModifybyself::BitBtn2Click()
{
    m_mayClose = true;
    reject();
}

void TFormUserModifybyself::done(int result)
{
    // Escape and other rejects reach done too and end nothing until m_mayClose is set.
    if (m_mayClose)
        QDialog::done(result);
}

void TFormUserModifybyself::closeEvent(QCloseEvent *event)
{
    if (!m_mayClose) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace scada
