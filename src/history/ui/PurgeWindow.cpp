#include "history/ui/PurgeWindow.h"

#include "common/Errors.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"
#include "users/UserFile.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace scada {

TFormYxDeleteRecord::TFormYxDeleteRecord(Database &db, const QString &programDir, Prompt &prompt, const Clock &clock,
                                         QWidget *parent)
    : QDialog(parent), m_db(db), m_programDir(programDir), m_prompt(prompt), m_clock(clock)
{
    setObjectName(QStringLiteral("FormYxDeleteRecord"));
    setWindowTitle(QStringLiteral("Delete record for digital"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(370, 220);

    auto *type = new QGroupBox(QStringLiteral("Delete Type"), this);
    type->setObjectName(QStringLiteral("GroupType"));
    m_alarmOff = new QRadioButton(QStringLiteral("Alarm Off"), type);
    m_alarmOff->setObjectName(QStringLiteral("RbtAlarmOff"));
    m_alarmOff->setChecked(true);
    m_history = new QRadioButton(QStringLiteral("Over the save days "), type);
    m_history->setObjectName(QStringLiteral("RbtHistory"));
    auto *tl = new QVBoxLayout(type);
    tl->addWidget(m_alarmOff);
    tl->addWidget(m_history);

    auto *user = new QGroupBox(QStringLiteral("Password"), this);
    user->setObjectName(QStringLiteral("GroupUser"));
    m_users = new QComboBox(user);
    m_users->setObjectName(QStringLiteral("Users"));
    m_users->setEditable(true);
    m_password = new QLineEdit(user);
    m_password->setObjectName(QStringLiteral("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *ul = new QVBoxLayout(user);
    auto *r1 = new QHBoxLayout;
    r1->addWidget(new QLabel(QStringLiteral("Manager:"), user));
    r1->addWidget(m_users);
    auto *r2 = new QHBoxLayout;
    r2->addWidget(new QLabel(QStringLiteral("Password:"), user));
    r2->addWidget(m_password);
    ul->addLayout(r1);
    ul->addLayout(r2);

    m_apply = new QPushButton(QStringLiteral("&Apply"), this);
    m_apply->setObjectName(QStringLiteral("btApply"));
    m_apply->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("&Close"), this);
    m_cancel->setObjectName(QStringLiteral("btCancel"));

    auto *status = new QStatusBar(this);
    status->setObjectName(QStringLiteral("StatusBar"));
    status->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        if (i < 2)
            m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        status->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(type);
    top->addWidget(user);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(m_cancel);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);
    main->addWidget(status);

    m_panels[0]->setText(QStringLiteral("Total:"));
    m_panels[1]->setText(QStringLiteral("Deleted:"));
    m_panels[2]->setText(QStringLiteral("Status:Ready ..."));

    connect(m_alarmOff, &QRadioButton::clicked, this, [this] { m_panels[2]->setText(QStringLiteral("Alarm off !")); });
    connect(m_history, &QRadioButton::clicked, this,
            [this] { m_panels[2]->setText(QStringLiteral("Over the save days ...")); });
    connect(m_users, &QComboBox::editTextChanged, this, [this] { UsersChange(); });
    // Enter in the password is the check alone: it must not reach the
    // dialog, which would press the default button it just enabled.
    m_password->installEventFilter(this);
    connect(m_apply, &QPushButton::clicked, this, [this] { btApplyClick(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::accept);
}

bool TFormYxDeleteRecord::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_password && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PasswordEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

QString TFormYxDeleteRecord::panelText(int i) const
{
    return i >= 0 && i < 3 ? m_panels[i]->text() : QString();
}

void TFormYxDeleteRecord::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TFormYxDeleteRecord::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    if (size() != QSize(370, 220))
        resize(370, 220);
}

void TFormYxDeleteRecord::FormShow()
{
    m_panels[0]->setText(QStringLiteral("Total:"));
    m_panels[1]->setText(QStringLiteral("Deleted:"));
    m_panels[2]->setText(QStringLiteral("Status:Ready ..."));
    m_password->setEnabled(false);
    m_apply->setEnabled(false);
    m_cancel->setEnabled(true);
    m_userList.clear();
    if (!ReadUserFileLines(m_programDir, m_userList))
        m_prompt.error(kUserFileOpenFailedText);
    QSignalBlocker block(m_users);
    m_users->clear();
    for (const QString &line : m_userList)
        m_users->addItem(ParseUserLine(line) ? ParseUserLine(line)->UserName : QString());
    m_users->setCurrentIndex(-1);
    m_users->setEditText(QString());
}

void TFormYxDeleteRecord::UsersChange()
{
    if (!m_users->currentText().isEmpty()) {
        m_password->setEnabled(true);
        m_password->clear();
        m_password->setFocus();
    }
    m_apply->setEnabled(false);
}

void TFormYxDeleteRecord::PasswordEnter()
{
    const int i = m_users->currentIndex();
    bool ok = false;
    // A name typed by hand is not an entry of the list.
    if (i >= 0 && i < m_userList.size() && m_users->currentText() == m_users->itemText(i)) {
        const auto user = ParseUserLine(m_userList[i]);
        ok = user && user->UserPass == m_password->text() && user->UserType == kManagerType;
    }
    m_apply->setEnabled(ok);
    if (ok)
        m_apply->setFocus();
}

void TFormYxDeleteRecord::btApplyClick()
{
    if (m_purging)
        return;
    m_apply->setEnabled(false);
    m_cancel->setEnabled(false);
    if (!m_prompt.yesNo(QStringLiteral("Delete the record ,Please confirm ?"))) {
        m_purge.reset();
        m_panels[1]->setText(QStringLiteral("Deleted:0"));
        finish();
        return;
    }
    m_users->setEnabled(true);
    m_users->setFocus();
    m_purging = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_purge = std::make_unique<RecordPurge>(m_db);
    m_purge->rememberedRow = RememberedRow;
    try {
        m_purge->start(m_history->isChecked() ? PurgeType::OverSaveDays : PurgeType::AlarmOff, m_clock.now().date());
    } catch (const ScadaError &e) {
        m_purging = false;
        QApplication::restoreOverrideCursor();
        if (onError)
            onError(e.message());
        return;
    }
    m_panels[0]->setText(QStringLiteral("Total:") + QString::number(m_purge->total()));
    m_panels[2]->setText(QStringLiteral("Status: Now Searching ..."));
    QTimer::singleShot(0, this, [this] { purgeStep(); });
}

void TFormYxDeleteRecord::purgeStep()
{
    bool more = false;
    try {
        more = m_purge->step();
    } catch (const ScadaError &e) {
        // The failed table is untouched; the ones before stay purged. Both
        // buttons stay disabled: the window is left through its title bar.
        m_purging = false;
        QApplication::restoreOverrideCursor();
        RememberedRow = m_purge->rememberedRow;
        if (onPurged)
            onPurged();
        if (onError)
            onError(e.message());
        return;
    }
    RememberedRow = m_purge->rememberedRow;
    m_panels[1]->setText(QStringLiteral("Deleted:") + QString::number(m_purge->deleted()));
    if (more) {
        QTimer::singleShot(0, this, [this] { purgeStep(); });
        return;
    }
    m_purging = false;
    QApplication::restoreOverrideCursor();
    if (onPurged)
        onPurged();
    if (!m_purge->skipped().isEmpty())
        m_prompt.notice(QStringLiteral("Not purged, the monthly backup has not finished copying: ") +
                        m_purge->skipped().join(QStringLiteral(", ")));
    finish();
}

void TFormYxDeleteRecord::finish()
{
    if (m_purge)
        m_panels[1]->setText(QStringLiteral("Deleted:") + QString::number(m_purge->deleted()));
    m_panels[2]->setText(QStringLiteral("Status: Finished !"));
    m_cancel->setEnabled(true);
    m_cancel->setFocus();
}

} // namespace scada
