#pragma once
// The "Backup" window (History menu, Manager): what the monthly backup has
// done for each month (rows of its daily tables copied into the monthly
// tables, days complete, whether the month file is written) and "Run now",
// which queues a run of every month due and shows its progress. The run
// goes on in the backup's own ticks, so the window never holds polling; it
// is not modal and may be closed while the run goes on.

#include <QDialog>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace scada {

class Database;
class MonthlyBackup;

class BackupWindow : public QDialog {
    Q_OBJECT
public:
    // backup: null when the database cannot be used (nothing to show or run).
    BackupWindow(Database *db, MonthlyBackup *backup, const QString &programDir, QWidget *parent = nullptr);

    // Reads the months' states again.
    void refresh();
    void btRunNowClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    Database *m_db;
    MonthlyBackup *m_backup;
    QString m_programDir;
    QTableWidget *m_months;
    QProgressBar *m_progress;
    QLabel *m_status;
    QPushButton *m_runNow;
};

// Adds the command "HistoryBackupCmd" ("Backup", Manager only: it starts
// disabled and follows the rights table) to the main window's History menu
// ("History1"); it shows one BackupWindow. Returns the action for the
// window's command table.
QAction *RegisterBackupCommands(QWidget *window, Database *db, MonthlyBackup *backup, const QString &programDir);

} // namespace scada
