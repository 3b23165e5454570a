#pragma once
// The change dialog: a user's new name and password, given the old
// password. Works on the logged-in user (own mode) or on the user at a
// position of the list (from the user manager). It closes only after a
// successful change (OK) or through Cancel.

#include "users/UserFile.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace scada {

class Prompt;

inline const QString kPasswordErrorText = QStringLiteral("Password Error,try again");
inline const QString kChangedOkText = QStringLiteral("Changed OK");

class TFormUserModifybyself : public QDialog {
    Q_OBJECT
public:
    // position < 0: the first user with the active mark.
    TFormUserModifybyself(TUserList &users, const QString &programDir, Prompt &prompt, qsizetype position = -1,
                          QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // old name (read-only)
    QLineEdit *Edit2 = nullptr; // new name
    QLineEdit *Edit3 = nullptr; // old password
    QLineEdit *Edit4 = nullptr; // new password
    QPushButton *BitBtn1 = nullptr;
    QPushButton *BitBtn2 = nullptr;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();

public:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The user worked on, or -1.
    qsizetype findUser() const;

    TUserList &m_users;
    QString m_programDir;
    Prompt &m_prompt;
    qsizetype m_position;
    bool m_mayClose = false;
};

} // namespace scada
