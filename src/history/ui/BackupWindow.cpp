/*
 * Shows the monthly backup's state per month in a table and lets the operator start a run. The run
 * is followed only through MonthlyBackup's runStepped and runEnded signals. refresh rebuilds the
 * table from BackupMonthStates on each show made by the program and after each run ends.
 * btRunNowClick only asks the backup to start; the progress bar and Run now then follow the
 * signals. RegisterBackupCommands adds the menu action that creates the window once and brings it
 * forward afterwards.
 */
#include "history/ui/BackupWindow.h"

#include "common/Errors.h"
#include "history/Backup.h"
#include "store/Database.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace scada {

BackupWindow::BackupWindow(Database *db, MonthlyBackup *backup, const QString &programDir, QWidget *parent)
    : QDialog(parent), m_db(db), m_backup(backup), m_programDir(programDir)
{
    setObjectName(QStringLiteral("FormBackup"));
    setWindowTitle(QStringLiteral("Backup"));
    setModal(false);
    resize(560, 360);

    m_months = new QTableWidget(0, 4, this);
    m_months->setObjectName(QStringLiteral("BackupMonths"));
    m_months->setHorizontalHeaderLabels({QStringLiteral("Month"), QStringLiteral("Copied rows / total"),
                                         QStringLiteral("Days complete"), QStringLiteral("Month file")});
    m_months->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_months->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_months->verticalHeader()->hide();
    m_months->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("BackupProgressBar"));
    // A range of 0 to 1 with value 0 shows an idle, empty bar; a range of 0 to 0 is used for the
    // busy state.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StatusText"));
    m_runNow = new QPushButton(QStringLiteral("Run now"), this);
    m_runNow->setObjectName(QStringLiteral("btRunNow"));
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btClose"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(m_progress, 1);
    bar->addWidget(m_runNow);
    bar->addWidget(close);
    auto *main = new QVBoxLayout(this);
    main->addWidget(m_months, 1);
    main->addWidget(m_status);
    main->addLayout(bar);

    connect(m_runNow, &QPushButton::clicked, this, [this] { btRunNowClick(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    if (m_backup) {
        // The total is raised to at least 1, so a total of 0 never produces the busy range 0 to 0.
        // Done is capped to that maximum; for example, 3 done of 0 shows a range of 0 to 1 with
        // value 1.
        connect(m_backup, &MonthlyBackup::runStepped, this, [this](int done, int total) {
            m_progress->setRange(0, std::max(1, total));
            m_progress->setValue(std::min(done, std::max(1, total)));
            m_status->setText(QStringLiteral("Backup running: %1 of %2 steps").arg(done).arg(total));
            m_runNow->setEnabled(false);
        });
        // Each ended run re-reads the month states, so the table shows what the run copied.
        connect(m_backup, &MonthlyBackup::runEnded, this, [this](bool ok) {
            m_progress->setRange(0, 1);
            m_progress->setValue(ok ? 1 : 0);
            m_status->setText(ok ? QStringLiteral("Backup finished.")
                                 : QStringLiteral("Backup failed: see the error message; it is tried again at the "
                                                  "next run."));
            m_runNow->setEnabled(true);
            refresh();
        });
    }
}

// Spontaneous shows, such as a restore by the window system, do not re-read; each show() called by
// the program does.
void BackupWindow::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        refresh();
}

void BackupWindow::refresh()
{
    // Rows are cleared first, so after any early return the table is left empty.
    m_months->setRowCount(0);
    if (!m_backup || !m_db || !m_db->isOpen()) {
        m_status->setText(QStringLiteral("The database cannot be used: there is no backup to show."));
        m_runNow->setEnabled(false);
        return;
    }
    m_runNow->setEnabled(!m_backup->running());
    // The status is written here only while a run is going; otherwise it keeps its last text.
    if (m_backup->running())
        m_status->setText(QStringLiteral("Backup running ..."));
    QList<BackupMonthState> months;
    try {
        months = BackupMonthStates(*m_db, m_programDir);
    } catch (const ScadaError &e) {
        m_status->setText(QStringLiteral("Cannot read the backup state: ") + e.message());
        return;
    }
    m_months->setRowCount(int(months.size()));
    for (int r = 0; r < months.size(); ++r) {
        const BackupMonthState &m = months[r];
        const QStringList cells{
            QStringLiteral("%1-%2").arg(m.year, 4, 10, QLatin1Char('0')).arg(m.month, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1 / %2").arg(m.copiedRows).arg(m.totalRows),
            QStringLiteral("%1 / %2").arg(m.finishedDays).arg(m.days),
            m.fileWritten ? MonthFileName(m.year, m.month) : QStringLiteral("not written")};
        for (int c = 0; c < cells.size(); ++c)
            m_months->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void BackupWindow::btRunNowClick()
{
    if (!m_backup)
        return;
    // A false return means a run is already under way. Run now stays disabled, and the signals
    // report that run's progress.
    if (!m_backup->startAll()) {
        m_status->setText(QStringLiteral("A backup run is going on: its progress shows here."));
        m_runNow->setEnabled(false);
        return;
    }
    m_runNow->setEnabled(false);
    m_progress->setRange(0, 0); // busy until the run has planned its work
    m_status->setText(QStringLiteral("Backup running ..."));
}

// The action is parented to the main window. The dialog, once made, is hidden rather than deleted
// on close, so later triggers reshow the same instance.
QAction *RegisterBackupCommands(QWidget *window, Database *db, MonthlyBackup *backup, const QString &programDir)
{
    auto *a = new QAction(QStringLiteral("Backup"), window);
    a->setObjectName(QStringLiteral("HistoryBackupCmd"));
    a->setStatusTip(QStringLiteral("Monthly backup of the history"));
    a->setEnabled(false); // a Manager's command: the rights enable it
    // Without a menu named "History1" the action is left out of any menu, but it is still
    // returned.
    if (auto *history = window->findChild<QMenu *>(QStringLiteral("History1")))
        history->addAction(a);
    // The QPointer is captured by value in the mutable lambda, so it persists across triggers. It
    // reads null again only if the dialog is deleted, and then a new dialog is made.
    QPointer<BackupWindow> shown;
    QObject::connect(a, &QAction::triggered, window, [=]() mutable {
        if (!shown)
            shown = new BackupWindow(db, backup, programDir, window);
        shown->show();
        shown->raise();
        shown->activateWindow();
    });
    return a;
}

} // namespace scada
