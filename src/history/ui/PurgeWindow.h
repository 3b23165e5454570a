#pragma once
// The purge window "Delete record for digital": a Manager's password, then
// either the events whose alarm is off or the events older than their
// point's keeping days are deleted from every daily YX table and from
// YxDataTable. One table is purged per event-loop turn, so the station
// polls and records meanwhile. Tables the monthly backup has not finished
// copying are refused; the dialog says so in its own status and offers to
// run the backup now, with its progress.

#include "history/RecordPurge.h"

#include <QDialog>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace scada {

class Clock;
class Database;
class MonthlyBackup;
class Prompt;
class TimerService;

class TFormYxDeleteRecord : public QDialog {
    Q_OBJECT
public:
    TFormYxDeleteRecord(Database &db, const QString &programDir, Prompt &prompt, TimerService &timers,
                        const Clock &clock, QWidget *parent = nullptr);
    ~TFormYxDeleteRecord() override;

    // The station's monthly backup, run from here when a purge was refused
    // (none: the refusal only says why).
    void setBackup(MonthlyBackup *backup);

    // A row number of the query window's grid, kept across a purge.
    int RememberedRow = 0;
    // Failures of a purge (the program-wide handler); the purge stops there.
    std::function<void(const QString &text)> onError;
    // Called after a purge changed the tables (the recorder forgets its numbers).
    std::function<void()> onPurged;

    // The text of a status panel (0 total, 1 deleted, 2 status).
    QString panelText(int i) const;
    bool purging() const { return m_purging; }

    void FormShow();
    void UsersChange();
    void PasswordEnter();
    void btApplyClick();
    // Starts the monthly backup (or follows the run going on).
    void btRunBackupClick();
    // The refusal's reason and the backup's progress; empty before a refusal.
    QString refusalText() const;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void purgeStep();
    void finish();
    void showRefusal(const QString &text);
    bool managerChecked() const;
    void scheduleStep();

    Database &m_db;
    QString m_programDir;
    Prompt &m_prompt;
    TimerService &m_timers;
    const Clock &m_clock;
    MonthlyBackup *m_backup = nullptr;
    int m_stepShot = 0;
    QRadioButton *m_alarmOff;
    QRadioButton *m_history;
    QComboBox *m_users;
    QLineEdit *m_password;
    QPushButton *m_apply;
    QPushButton *m_cancel;
    QLabel *m_panels[3];
    QWidget *m_refusal;
    QLabel *m_refusalText;
    QLabel *m_backupProgress;
    QPushButton *m_runBackup;
    QStringList m_userList;
    std::unique_ptr<RecordPurge> m_purge;
    bool m_purging = false;
};

} // namespace scada
