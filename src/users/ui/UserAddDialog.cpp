/*
 * A modal dialog that adds one user to the shared TUserList. showEvent reloads the names stored in
 * the user file. Each change of the name runs nameProblem against those names and the list, resets
 * both password fields, and enables them only for an acceptable name. Apply is enabled only when
 * the name is acceptable and a confirmation typed by the user equals the password. btApplyClick
 * checks all of this again, appends the user, saves the whole list, and undoes the append when the
 * save fails.
 */
#include "users/ui/UserAddDialog.h"

#include "platform/Prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace scada {

TFormUserAppend::TFormUserAppend(TUserList &users, const QString &programDir, Prompt &prompt, QWidget *parent)
    : QDialog(parent), m_users(users), m_programDir(programDir), m_prompt(prompt)
{
    setObjectName(QStringLiteral("FormUserAppend"));
    setWindowTitle(QStringLiteral("User Name and Password ..."));
    setModal(true);

    UserEdit = new QLineEdit(this);
    UserEdit->setObjectName(QStringLiteral("UserEdit"));
    ComboBoxtype = new QComboBox(this);
    ComboBoxtype->setObjectName(QStringLiteral("ComboBoxtype"));
    ComboBoxtype->addItems({kManagerType, kGeneralType});
    ComboBoxtype->setCurrentIndex(1);
    PassEdit = new QLineEdit(this);
    PassEdit->setObjectName(QStringLiteral("PassEdit"));
    ConEdit = new QLineEdit(this);
    ConEdit->setObjectName(QStringLiteral("ConEdit"));
    // Both password fields stay disabled until UserEditChange accepts the name.
    for (QLineEdit *e : {PassEdit, ConEdit}) {
        e->setEchoMode(QLineEdit::Password);
        e->setEnabled(false);
        e->setToolTip(QStringLiteral("A-z(a-z),0-9"));
    }
    btApply = new QPushButton(QStringLiteral("&Apply"), this);
    btApply->setObjectName(QStringLiteral("btApply"));
    btApply->setDefault(true);
    btApply->setEnabled(false);
    btCancel = new QPushButton(QStringLiteral("&Close"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Close is not auto-default, so Return keeps going to Apply even while Close has focus.
    btCancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    const QList<std::pair<const char *, QWidget *>> rows{
        {"UserName:", UserEdit}, {"UserType", ComboBoxtype}, {"Password:", PassEdit}, {"Confirm:", ConEdit}};
    for (int i = 0; i < rows.size(); ++i) {
        auto *label = new QLabel(QString::fromLatin1(rows[i].first), this);
        label->setBuddy(rows[i].second);
        grid->addWidget(label, i, 0);
        grid->addWidget(rows[i].second, i, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btApply);
    buttons->addWidget(btCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(UserEdit, &QLineEdit::textChanged, this, &TFormUserAppend::UserEditChange);
    connect(PassEdit, &QLineEdit::textChanged, this, &TFormUserAppend::updateApply);
    // textEdited comes only from the user's typing, not from clear() or setText(), so only this
    // handler sets m_confirmTyped. It then reruns ConEditChange so Apply is judged with the flag
    // set.
    connect(ConEdit, &QLineEdit::textEdited, this, [this] {
        m_confirmTyped = true;
        ConEditChange();
    });
    connect(ConEdit, &QLineEdit::textChanged, this, &TFormUserAppend::ConEditChange);
    connect(UserEdit, &QLineEdit::returnPressed, this, [this] {
        if (PassEdit->isEnabled())
            PassEdit->setFocus();
    });
    connect(PassEdit, &QLineEdit::returnPressed, this, [this] { ConEdit->setFocus(); });
    connect(btApply, &QPushButton::clicked, this, &TFormUserAppend::btApplyClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// This runs on every show. A failed read leaves the cache empty, so only the in-memory list is
// checked for duplicates.
void TFormUserAppend::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_fileNames.clear();
    QStringList lines;
    if (!ReadUserFileLines(m_programDir, lines)) {
        m_prompt.warning(kUserFileOpenFailedText);
        return;
    }
    for (const QString &line : lines)
        if (const auto user = ParseUserLine(line))
            m_fileNames << user->UserName;
}

// Duplicates are checked first, in any letter case: "ADMIN" is refused as existing when the file
// holds "admin". "None" is refused only in that exact case.
QString TFormUserAppend::nameProblem(const QString &name) const
{
    // The file and the list: the list holds users not saved yet, and the
    // file may be unreadable.
    for (const QString &known : m_fileNames)
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return kUserExistsText;
    for (const Tuserinfo &u : std::as_const(m_users))
        if (u.UserName.compare(name, Qt::CaseInsensitive) == 0)
            return kUserExistsText;
    if (name.isEmpty())
        return kUserNameEmptyText;
    if (name == QLatin1String("None") || !IsValidUserText(name))
        return kUserNameInvalidText;
    return {};
}

void TFormUserAppend::UserEditChange()
{
    // Every keystroke in the name starts the passwords over. A refused name warns at once, so
    // erasing the last character shows the empty-name message.
    const QString problem = nameProblem(UserEdit->text());
    {
        // The program's own clearing is no confirmation.
        const QSignalBlocker blockPass(PassEdit);
        const QSignalBlocker blockCon(ConEdit);
        PassEdit->clear();
        ConEdit->clear();
    }
    // A fresh confirmation must be typed after each name change.
    m_confirmTyped = false;
    PassEdit->setEnabled(problem.isEmpty());
    ConEdit->setEnabled(problem.isEmpty());
    btApply->setEnabled(false);
    if (!problem.isEmpty())
        m_prompt.warning(problem);
}

void TFormUserAppend::updateApply()
{
    // With password "ab" and a typed confirmation "ab", Apply is enabled. Editing the password to
    // "abc" reruns this through textChanged and disables Apply again.
    btApply->setEnabled(m_confirmTyped && nameProblem(UserEdit->text()).isEmpty() &&
                        ConEdit->text() == PassEdit->text());
}

void TFormUserAppend::ConEditChange()
{
    updateApply();
    if (btApply->isEnabled())
        btApply->setFocus();
}

void TFormUserAppend::btApplyClick()
{
    const QString name = UserEdit->text();
    // Return on the default button also reaches here, so every condition is checked again.
    if (const QString problem = nameProblem(name); !problem.isEmpty()) {
        m_prompt.warning(problem);
        btApply->setEnabled(false);
        return;
    }
    if (!m_confirmTyped || ConEdit->text() != PassEdit->text()) {
        btApply->setEnabled(false);
        return;
    }
    // Password characters are checked only here; a refused password keeps the dialog open.
    if (!IsValidUserText(ConEdit->text())) {
        m_prompt.warning(kPasswordInvalidText);
        return;
    }
    m_users.append({name, ComboBoxtype->currentText(), ConEdit->text(), false});
    // On a failed save the append is undone so the list matches the file, and the dialog closes as
    // rejected.
    if (!SaveUserList(m_programDir, m_users)) {
        m_users.removeLast();
        m_prompt.error(kUserFileSaveFailedText);
        reject();
        return;
    }
    accept();
}

} // namespace scada
