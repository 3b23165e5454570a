#pragma once
// The add-user dialog: a new name (checked after every keystroke against the
// names of Users.paw and of the user list, in any letter case), a type, and
// the password typed twice. "&Apply" is enabled only for a valid name and a
// typed confirmation that matches; it checks everything again, appends the
// user and saves the list (restored when the save fails).

#include "users/UserFile.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace scada {

class Prompt;

inline const QString kUserExistsText = QStringLiteral("This user is exist ,Please input again !");
inline const QString kUserNameEmptyText = QStringLiteral("The user name is not empty !");
inline const QString kUserNameInvalidText = QStringLiteral("This user name input is invalid !");
inline const QString kPasswordInvalidText = QStringLiteral("This password input is invalid !");

class TFormUserAppend : public QDialog {
    Q_OBJECT
public:
    TFormUserAppend(TUserList &users, const QString &programDir, Prompt &prompt, QWidget *parent = nullptr);

    QLineEdit *UserEdit = nullptr;
    QComboBox *ComboBoxtype = nullptr;
    QLineEdit *PassEdit = nullptr;
    QLineEdit *ConEdit = nullptr;
    QPushButton *btApply = nullptr;
    QPushButton *btCancel = nullptr;

    // The names read from Users.paw when the dialog was shown.
    const QStringList &fileNames() const { return m_fileNames; }

public slots:
    void UserEditChange();
    void ConEditChange();
    void btApplyClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The message that refuses a name, empty when it is a valid new name.
    QString nameProblem(const QString &name) const;
    void updateApply();

    TUserList &m_users;
    QString m_programDir;
    Prompt &m_prompt;
    QStringList m_fileNames;
    bool m_confirmTyped = false;
};

} // namespace scada
