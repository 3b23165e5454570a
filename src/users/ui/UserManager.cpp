/*
 * A modal dialog for listing and editing the shared user list, either as a simple name list or as
 * an advanced four-column table. refill rebuilds both views from the list. Clicks store a position
 * in m_selected, and Delete and Modify are enabled only after a valid one is chosen. Append and
 * Modify open child dialogs over the same list, which save on their own, and the views are
 * refilled afterwards. Delete saves here and restores a copy if the save fails. Closing resets
 * selection keys in an existing Config.ini.
 */
#include "users/ui/UserManager.h"

#include "common/IniFile.h"
#include "platform/Prompt.h"
#include "users/ui/PasswordChangeDialog.h"
#include "users/ui/UserAddDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace scada {

TFormUserManage::TFormUserManage(TUserList &users, const QString &programDir, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_users(users), m_programDir(programDir), m_prompt(prompt)
{
    setObjectName(QStringLiteral("FormUserManage"));
    setWindowTitle(QStringLiteral("User Manage"));
    setModal(true);

    UserList = new QListWidget(this);
    UserList->setObjectName(QStringLiteral("UserList"));
    UserStringGrid = new QTableWidget(this);
    UserStringGrid->setObjectName(QStringLiteral("UserStringGrid"));
    UserStringGrid->setColumnCount(4);
    UserStringGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Index"), QStringLiteral("UserName"), QStringLiteral("UserType"), QStringLiteral("Password")});
    UserStringGrid->verticalHeader()->hide();
    // Cells are display only; changes go through the child dialogs.
    UserStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    UserStringGrid->setColumnWidth(0, 50);

    const auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    btAppend = button("btAppend", "&Append");
    btDelete = button("btDelete", "&Delete");
    btModify = button("btModify", "&Modify");
    btAdvanced = button("btAdvanced", "Advanced>>");
    btCancel = button("btCancel", "&Close");

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btAppend, btDelete, btModify, btAdvanced})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(btCancel);
    auto *views = new QVBoxLayout;
    views->addWidget(UserList);
    views->addWidget(UserStringGrid);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(views, 1);
    layout->addLayout(side);

    connect(UserList, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { select(UserList->row(item)); });
    connect(UserStringGrid, &QTableWidget::cellPressed, this, [this](int row, int) { select(row); });
    // A press on the header stores -1. The buttons keep their state, but btModifyClick and
    // btDeleteClick ignore any position out of range.
    connect(UserStringGrid->horizontalHeader(), &QHeaderView::sectionPressed, this, [this](int) { select(-1); });
    connect(btAppend, &QPushButton::clicked, this, &TFormUserManage::btAppendClick);
    connect(btDelete, &QPushButton::clicked, this, &TFormUserManage::btDeleteClick);
    connect(btModify, &QPushButton::clicked, this, &TFormUserManage::btModifyClick);
    connect(btAdvanced, &QPushButton::clicked, this, &TFormUserManage::btAdvancedClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Each show starts in the simple view at a height of 232, with Delete and Modify off until a row
// is clicked.
void TFormUserManage::showEvent(QShowEvent *event)
{
    refill();
    UserStringGrid->hide();
    UserList->show();
    resize(width(), 232);
    btAdvanced->setText(QStringLiteral("Advanced>>"));
    setChangeButtons(false);
    QDialog::showEvent(event);
}

void TFormUserManage::refill()
{
    UserList->clear();
    UserStringGrid->setRowCount(int(m_users.size()));
    // The Index column is 1-based, so the user at position 0 shows "1". Passwords appear as
    // stored.
    for (int i = 0; i < m_users.size(); ++i) {
        const Tuserinfo &u = m_users[i];
        UserList->addItem(u.UserName);
        const QString cells[] = {QString::number(i + 1), u.UserName, u.UserType, u.UserPass};
        for (int c = 0; c < 4; ++c)
            UserStringGrid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
}

void TFormUserManage::setChangeButtons(bool on)
{
    btDelete->setEnabled(on);
    btModify->setEnabled(on);
}

// This only enables the buttons; an out-of-range position is stored but leaves them as they are.
void TFormUserManage::select(qsizetype position)
{
    m_selected = position;
    if (m_selected >= 0 && m_selected < m_users.size())
        setChangeButtons(true);
}

void TFormUserManage::btAdvancedClick()
{
    if (UserStringGrid->isHidden()) {
        UserList->hide();
        // The table is refilled on entering the advanced view so it shows the current list.
        refill();
        UserStringGrid->show();
        btAdvanced->setText(QStringLiteral("Advanced<<"));
    } else {
        UserStringGrid->hide();
        UserList->show();
        btAdvanced->setText(QStringLiteral("Advanced>>"));
    }
}

void TFormUserManage::btAppendClick()
{
    setChangeButtons(false);
    TFormUserAppend dlg(m_users, m_programDir, m_prompt, this);
    dlg.exec();
    // The views are refilled whether a user was added or the dialog was simply closed.
    refill();
}

void TFormUserManage::btModifyClick()
{
    if (m_selected < 0 || m_selected >= m_users.size())
        return;
    TFormUserModifybyself dlg(m_users, m_programDir, m_prompt, m_selected, this);
    dlg.exec();
    refill();
}

void TFormUserManage::btDeleteClick()
{
    // Nothing happens unless a valid row is selected and the question is confirmed. The copy lets
    // a failed save put the list back as it was.
    if (m_selected >= 0 && m_selected < m_users.size() && m_prompt.okCancel(kDeleteUserQuestion)) {
        const TUserList before = m_users;
        RemoveUser(m_users, m_selected, m_prompt);
        if (!SaveUserList(m_programDir, m_users)) {
            m_users = before;
            m_prompt.error(kUserFileSaveFailedText);
        }
        refill();
    }
    // Confirmed or not, the selection ends and both change buttons are disabled.
    m_selected = -1;
    setChangeButtons(false);
}

void TFormUserManage::done(int result)
{
    // Close, Escape and accept all reach this. Only an existing regular file is written, and its
    // four UserInformation keys are set to None or -1.
    const QString ini = QDir(m_programDir).filePath(QStringLiteral("Config.ini"));
    if (QFileInfo(ini).isFile()) {
        IniFile file(ini);
        const QString section = QStringLiteral("UserInformation");
        file.setValue(section, QStringLiteral("SelectedUserName"), QStringLiteral("None"));
        file.setValue(section, QStringLiteral("SelectedUserType"), QStringLiteral("None"));
        file.setValue(section, QStringLiteral("SelectedUserPass"), QStringLiteral("None"));
        file.setValue(section, QStringLiteral("SelectedIndex"), QStringLiteral("-1"));
        file.save(ini);
    }
    QDialog::done(result);
}

} // namespace scada
