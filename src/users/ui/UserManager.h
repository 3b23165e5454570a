#pragma once
// The user manager: the user list (simple view) or a table of every user
// with the password in clear (advanced view); add, change and delete users.
// Every change is saved to Users.paw at once; a failed save restores the
// list. On close, an existing Config.ini gets the "UserInformation" keys
// reset; a missing one is not created.

#include "users/UserFile.h"

#include <QDialog>

class QListWidget;
class QPushButton;
class QTableWidget;

namespace scada {

class Prompt;

inline const QString kDeleteUserQuestion = QStringLiteral("Delete this user ,Please confirm ? ");

class TFormUserManage : public QDialog {
    Q_OBJECT
public:
    TFormUserManage(TUserList &users, const QString &programDir, Prompt &prompt, QWidget *parent = nullptr);

    QListWidget *UserList = nullptr;
    QTableWidget *UserStringGrid = nullptr;
    QPushButton *btAppend = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btModify = nullptr;
    QPushButton *btAdvanced = nullptr;
    QPushButton *btCancel = nullptr;

    qsizetype selected() const { return m_selected; }
    // Remembers a position, as a click in the list or a press in the grid
    // does (-1: the title row).
    void select(qsizetype position);

public slots:
    void btAppendClick();
    void btDeleteClick();
    void btModifyClick();
    void btAdvancedClick();

public:
    // Every way of closing passes here: Config.ini is updated when present.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void refill();
    void setChangeButtons(bool on);

    TUserList &m_users;
    QString m_programDir;
    Prompt &m_prompt;
    qsizetype m_selected = -1;
};

} // namespace scada
