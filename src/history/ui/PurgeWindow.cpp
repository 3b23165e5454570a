/*
 * A dialog in which a manager purges event records, either by switching alarms off or by dropping
 * days past the save period. The user list is read from the user file each time the dialog is
 * shown. Apply is enabled only when the chosen name's password matches and that user is a manager.
 * After a Yes confirmation, a RecordPurge runs one step per zero-delay timer shot, so the window
 * keeps repainting. Three status panels show the total, the deleted count and the state. Tables
 * skipped because the monthly backup has not finished copying are listed in a refusal panel, whose
 * button starts that backup and follows its progress signals.
 */
#include "history/ui/PurgeWindow.h"

#include "common/Errors.h"
#include "history/Backup.h"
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
#include <QVBoxLayout>

namespace scada {

namespace {
// The fixed window size without and with the refusal panel. FormShow, btApplyClick and showRefusal
// switch between the two.
const QSize kPlainSize(370, 220);
const QSize kRefusalSize(370, 330);
} // namespace

TFormYxDeleteRecord::TFormYxDeleteRecord(Database &db, const QString &programDir, Prompt &prompt, TimerService &timers,
                                         const Clock &clock, QWidget *parent)
    : QDialog(parent), m_db(db), m_programDir(programDir), m_prompt(prompt), m_timers(timers), m_clock(clock)
{
    setObjectName(QStringLiteral("FormYxDeleteRecord"));
    setWindowTitle(QStringLiteral("Delete record for digital"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kPlainSize);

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
    // Editable so that a name can be typed; managerChecked accepts only names that match a list
    // entry.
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
    // Panels 0 and 1, the total and the deleted count, are right aligned. Panel 2, the status,
    // takes the remaining width through stretch 1.
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(status);
        m_panels[i]->setObjectName(QStringLiteral("Panel%1").arg(i));
        if (i < 2)
            m_panels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        status->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }

    // Shown when tables were refused: why, and the way on.
    m_refusal = new QWidget(this);
    m_refusal->setObjectName(QStringLiteral("RefusalPanel"));
    m_refusalText = new QLabel(m_refusal);
    m_refusalText->setObjectName(QStringLiteral("RefusalText"));
    m_refusalText->setWordWrap(true);
    m_backupProgress = new QLabel(m_refusal);
    m_backupProgress->setObjectName(QStringLiteral("BackupProgress"));
    m_runBackup = new QPushButton(QStringLiteral("Run backup now"), m_refusal);
    m_runBackup->setObjectName(QStringLiteral("btRunBackup"));
    auto *rl = new QVBoxLayout(m_refusal);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(m_refusalText);
    auto *rb = new QHBoxLayout;
    rb->addWidget(m_backupProgress, 1);
    rb->addWidget(m_runBackup);
    rl->addLayout(rb);
    m_refusal->hide();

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
    main->addWidget(m_refusal);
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
    // Apply follows the password as it is typed.
    connect(m_password, &QLineEdit::textEdited, this, [this] {
        // While a purge runs, Apply stays disabled whatever is typed.
        if (!m_purging)
            m_apply->setEnabled(managerChecked());
    });
    connect(m_runBackup, &QPushButton::clicked, this, [this] { btRunBackupClick(); });
    connect(m_apply, &QPushButton::clicked, this, [this] { btApplyClick(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::accept);
}

TFormYxDeleteRecord::~TFormYxDeleteRecord()
{
    // A pending step shot would otherwise call purgeStep on this destroyed window. m_stepShot is 0
    // when no shot is pending.
    if (m_stepShot)
        m_timers.cancelSingleShot(m_stepShot);
}

void TFormYxDeleteRecord::setBackup(MonthlyBackup *backup)
{
    // Only the connections from the previous backup to this window are removed. A null backup
    // leaves the window with none.
    if (m_backup)
        disconnect(m_backup, nullptr, this, nullptr);
    m_backup = backup;
    if (!m_backup)
        return;
    connect(m_backup, &MonthlyBackup::runStepped, this, [this](int done, int total) {
        // Progress is written only while the refusal panel is showing, for example "Backup: 3 of 8
        // steps".
        if (m_refusal->isVisible())
            m_backupProgress->setText(QStringLiteral("Backup: %1 of %2 steps").arg(done).arg(total));
    });
    connect(m_backup, &MonthlyBackup::runEnded, this, [this](bool ok) {
        if (!m_refusal->isVisible())
            return;
        // When the backup ends, the run button comes back. Apply is re-enabled only if the manager
        // check still passes and no purge is running.
        m_runBackup->setEnabled(true);
        m_backupProgress->setText(ok ? QStringLiteral("Backup finished: Apply again to purge the copied days.")
                                     : QStringLiteral("Backup failed: see the error message."));
        if (!m_purging)
            m_apply->setEnabled(managerChecked());
    });
}

QString TFormYxDeleteRecord::refusalText() const
{
    // Empty while the panel is hidden; otherwise the reason and the progress line, joined by a
    // newline.
    return m_refusal->isHidden() ? QString() : m_refusalText->text() + QLatin1Char('\n') + m_backupProgress->text();
}

bool TFormYxDeleteRecord::eventFilter(QObject *watched, QEvent *e)
{
    if (watched == m_password && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Both the main Return key and the keypad Enter run the check. Returning true consumes the
        // key, so the dialog never sees it.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            PasswordEnter();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

QString TFormYxDeleteRecord::panelText(int i) const
{
    // Indexes outside 0 to 2 give an empty string.
    return i >= 0 && i < 3 ? m_panels[i]->text() : QString();
}

void TFormYxDeleteRecord::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous shows, such as a restore by the window system, keep the current state; only a
    // call to show() resets the window.
    if (!e->spontaneous())
        FormShow();
}

void TFormYxDeleteRecord::resizeEvent(QResizeEvent *e)
{
    QDialog::resizeEvent(e);
    // Any resize, including one from the layout, is undone to the size that matches whether the
    // refusal panel is visible.
    const QSize wanted = m_refusal->isHidden() ? kPlainSize : kRefusalSize;
    if (size() != wanted)
        resize(wanted);
}

void TFormYxDeleteRecord::FormShow()
{
    m_panels[0]->setText(QStringLiteral("Total:"));
    m_panels[1]->setText(QStringLiteral("Deleted:"));
    m_panels[2]->setText(QStringLiteral("Status:Ready ..."));
    m_refusal->hide();
    setFixedSize(kPlainSize);
    // The password stays disabled until a name is chosen, and Apply stays disabled until the check
    // passes.
    m_password->setEnabled(false);
    m_apply->setEnabled(false);
    m_cancel->setEnabled(true);
    m_userList.clear();
    // The list is read again at each show. A read failure is reported, and the combo is then
    // filled from whatever lines m_userList holds.
    if (!ReadUserFileLines(m_programDir, m_userList))
        m_prompt.error(kUserFileOpenFailedText);
    // Blocks editTextChanged so that filling the combo does not run UsersChange.
    QSignalBlocker block(m_users);
    m_users->clear();
    for (const QString &line : m_userList)
        m_users->addItem(ParseUserLine(line) ? ParseUserLine(line)->UserName : QString());
    m_users->setCurrentIndex(-1);
    m_users->setEditText(QString());
}

void TFormYxDeleteRecord::UsersChange()
{
    // Any edit disables Apply. A non-empty name also enables the password field and clears it for
    // a fresh entry.
    if (!m_users->currentText().isEmpty()) {
        m_password->setEnabled(true);
        m_password->clear();
        m_password->setFocus();
    }
    m_apply->setEnabled(false);
}

bool TFormYxDeleteRecord::managerChecked() const
{
    const int i = m_users->currentIndex();
    // A name typed by hand is not an entry of the list.
    if (i < 0 || i >= m_userList.size() || m_users->currentText() != m_users->itemText(i))
        return false;
    const auto user = ParseUserLine(m_userList[i]);
    // The password must match exactly, and the user's type must be the manager type.
    return user && user->UserPass == m_password->text() && user->UserType == kManagerType;
}

void TFormYxDeleteRecord::PasswordEnter()
{
    const bool ok = managerChecked();
    m_apply->setEnabled(ok);
    if (ok)
        m_apply->setFocus();
}

void TFormYxDeleteRecord::btApplyClick()
{
    // Clicks are ignored while a purge runs.
    if (m_purging)
        return;
    m_apply->setEnabled(false);
    // Both buttons are off during the question. On No, finish re-enables only Close, and Apply
    // waits for the next password check.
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
    // The wait cursor set here is restored when start fails, when a step fails, or when the last
    // step ends.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_purge = std::make_unique<RecordPurge>(m_db);
    // RememberedRow is handed to the purge and copied back after each step, including a failed
    // one.
    m_purge->rememberedRow = RememberedRow;
    try {
        // The purge type follows the radio buttons, and the day comes from the injected clock.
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
    m_refusal->hide();
    setFixedSize(kPlainSize);
    scheduleStep();
}

void TFormYxDeleteRecord::scheduleStep()
{
    // m_stepShot is cleared before the step runs, so the destructor cancels only a shot that is
    // still pending. The zero delay lets the event loop run between steps.
    m_stepShot = m_timers.singleShot(0, [this] {
        m_stepShot = 0;
        purgeStep();
    });
}

void TFormYxDeleteRecord::purgeStep()
{
    bool more = false;
    try {
        // step returns true while work remains, and each true schedules another shot.
        more = m_purge->step();
    } catch (const ScadaError &e) {
        // The failed table is untouched; the ones before stay purged. Both
        // buttons stay disabled: the window is left through its title bar.
        m_purging = false;
        QApplication::restoreOverrideCursor();
        RememberedRow = m_purge->rememberedRow;
        // Tables purged before the failure have changed, so onPurged is sent before the error.
        if (onPurged)
            onPurged();
        if (onError)
            onError(e.message());
        return;
    }
    RememberedRow = m_purge->rememberedRow;
    m_panels[1]->setText(QStringLiteral("Deleted:") + QString::number(m_purge->deleted()));
    if (more) {
        scheduleStep();
        return;
    }
    m_purging = false;
    QApplication::restoreOverrideCursor();
    if (onPurged)
        onPurged();
    finish();
    // Skipped tables are reported after finish, so the refusal status replaces "Finished".
    if (!m_purge->skipped().isEmpty())
        showRefusal(QStringLiteral("Not purged, the monthly backup has not finished copying: ") +
                    m_purge->skipped().join(QStringLiteral(", ")) +
                    QStringLiteral(". Run the backup now, then Apply again; a day is complete in the backup five "
                                   "minutes after it ends."));
}

void TFormYxDeleteRecord::showRefusal(const QString &text)
{
    // The status reads "Refused" when no table was purged and "Partly refused" when some were.
    m_panels[2]->setText(m_purge && m_purge->purged().isEmpty() ? QStringLiteral("Status: Refused !")
                                                                : QStringLiteral("Status: Partly refused !"));
    m_refusalText->setText(text);
    m_backupProgress->setText(m_backup && m_backup->running() ? QStringLiteral("Backup running ...") : QString());
    // The run button appears only when a backup has been set, and it is enabled only when that
    // backup is not already running.
    m_runBackup->setVisible(m_backup != nullptr);
    m_runBackup->setEnabled(m_backup && !m_backup->running());
    setFixedSize(kRefusalSize);
    m_refusal->show();
}

void TFormYxDeleteRecord::btRunBackupClick()
{
    if (!m_backup)
        return;
    // Stays disabled until runEnded enables it again.
    m_runBackup->setEnabled(false);
    m_backup->startAll(); // false: a run is going on; its progress shows
    m_backupProgress->setText(QStringLiteral("Backup running ..."));
}

void TFormYxDeleteRecord::finish()
{
    // With no purge, as after a No answer, the Deleted text set by the caller stays.
    if (m_purge)
        m_panels[1]->setText(QStringLiteral("Deleted:") + QString::number(m_purge->deleted()));
    m_panels[2]->setText(QStringLiteral("Status: Finished !"));
    m_cancel->setEnabled(true);
    m_cancel->setFocus();
}

} // namespace scada
