#pragma once
// The purge window "Delete record for digital": a Manager's password, then
// either the events whose alarm is off or the events older than their
// point's keeping days are deleted from every daily YX table and from
// YxDataTable. One table is purged per event-loop turn, so the station
// polls and records meanwhile.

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
class Prompt;

class TFormYxDeleteRecord : public QDialog {
    Q_OBJECT
public:
    TFormYxDeleteRecord(Database &db, const QString &programDir, Prompt &prompt, const Clock &clock,
                        QWidget *parent = nullptr);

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

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void purgeStep();
    void finish();

    Database &m_db;
    QString m_programDir;
    Prompt &m_prompt;
    const Clock &m_clock;
    QRadioButton *m_alarmOff;
    QRadioButton *m_history;
    QComboBox *m_users;
    QLineEdit *m_password;
    QPushButton *m_apply;
    QPushButton *m_cancel;
    QLabel *m_panels[3];
    QStringList m_userList;
    std::unique_ptr<RecordPurge> m_purge;
    bool m_purging = false;
};

} // namespace scada
