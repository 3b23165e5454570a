#pragma once
// The monthly history backup: a never-shown object that copies the daily
// history tables (YX/YC + yyyymmdd) into monthly tables (Yx/Yc + yyyymm) in
// the background, on the user-interface thread.
//
// Progress is kept per daily table in BackupProgress (see Schema.h): the
// highest source "Index" copied and whether the day is complete. Each chunk
// of at most ChunkRows source rows and its progress row are one transaction,
// so a run that is killed at any moment resumes exactly where it stopped and
// copies every row once. Nothing is ever deleted or renumbered: the queries
// keep reading the daily tables. A day is complete once a run that started
// at least five minutes after the day ended has copied its rest.
//
// A run walks every daily table still unfinished in its months (this month,
// last month and older months that have a monthly table; a finished month is
// never written again), one chunk per 100 ms tick, and waits while the
// shared connection is inside another transaction. When every day of an
// ended month is complete it writes Backup/History-yyyymm.sqlite beside the
// program: the month's two tables, built under a temporary name through a
// connection of its own and renamed when complete; an existing month file is
// never overwritten.
//
// Schedule (Timer1, 100 ms): a run of all months at minutes 0 and 50, seconds
// 0 and 45 of every hour; a close of the months before this one on the first
// day of a month in minutes 51 to 59; and a close at start. A failure ends the
// run: it is reported once (by default rethrown to the program-wide handler),
// the next run starts at the next :00/:50 slot, and a further failure is
// reported only after a run has succeeded.

#include "common/Errors.h"
#include "platform/TimerService.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace scada {

class Database;

// Number of days of a month (February 29 in leap years).
int MonthLength(int year, int month);

// The name of the system's language: "Chinese" for Chinese as used in
// China, "Taiwan" for Chinese as used in Taiwan, otherwise "English".
// Nothing in the backup depends on it.
QString SystemLanguageName();
QString SystemLanguageName(const QLocale &locale);

// Path of a month file relative to the program directory:
// Backup/History-yyyymm.sqlite.
QString MonthFileName(int year, int month);

// What the backup has done for one month, read from the database and the
// Backup folder: rows of its daily tables already copied into the monthly
// tables and rows in them, days complete, and whether the month file exists.
struct BackupMonthState {
    int year = 0;
    int month = 0;
    qint64 copiedRows = 0;
    qint64 totalRows = 0;
    int days = 0;         // daily tables of the month
    int finishedDays = 0; // days the backup has completed
    bool fileWritten = false;
};

// Every month that has daily tables, newest first.
QList<BackupMonthState> BackupMonthStates(Database &db, const QString &programDir);

// One monthly table a run has touched.
struct BackupTableResult {
    QString table;        // e.g. "Yx202402"
    qint64 copiedNow = 0; // rows copied by the runs since clearResults()
    qint64 rowsInTable = 0;
};

class MonthlyBackup : public QObject {
    Q_OBJECT
public:
    static constexpr int ChunkRows = 2000;

    // timers: where Timer1 lives; null = a QtTimerService of this object's
    // own (the main window's Timer1 is another timer). Timer1 is started
    // and a close of the past months is queued at once.
    MonthlyBackup(Database &db, Clock &clock, const QString &programDir, TimerService *timers = nullptr,
                  QObject *parent = nullptr);
    ~MonthlyBackup() override;

    // The 100 ms tick: the schedule and one step of the running run.
    void Timer1Timer();

    // Queue a run of this month's daily tables; of the months before this
    // one; of every month due; of one given month (any age). Ignored while a
    // run is going on (false).
    bool BackupCurrentMonth();
    bool CloseLastMonth();
    bool startAll();
    bool startMonth(int year, int month);
    bool running() const { return m_run != nullptr; }
    // The running run's work: days and month files done and planned (both 0
    // before the run has planned its work).
    int runDone() const;
    int runTotal() const;
    // Drops the queued or running run; what it committed stays.
    void cancel();

    // Creates this month's Yx and Yc tables when missing.
    void EnsureMonthTables();
    // Creates one monthly table with the layout of its prefix when missing.
    bool CreateBackupTable(const QString &name);

    // One step of the running run: one chunk of rows, or a slice of a month
    // file. false when no run is going on. Failures are reported as below
    // and end the run.
    bool step();
    // Runs the queued run to its end without ticks; failures throw.
    void runToEnd();

    // What the runs since the last clearResults() did: the monthly tables
    // they had days for (month order, Yx before Yc) and the month files
    // they wrote (relative to the program directory).
    QList<BackupTableResult> tableResults() const;
    QStringList filesWritten() const { return m_files; }
    void clearResults();

    // Replaces the default report of a failure (rethrowing it).
    void setErrorReporter(std::function<void(const ScadaError &)> reporter) { m_reporter = std::move(reporter); }
    // Called inside each chunk's transaction after its rows are written and
    // before the commit (crash tests).
    void setChunkHook(std::function<void()> hook) { m_chunkHook = std::move(hook); }

signals:
    // After each step of a run that is still going on.
    void runStepped(int done, int total);
    // When a run ends: ok false when a failure ended it.
    void runEnded(bool ok);

private:
    enum class Scope { All, Current, Past, Month };
    struct Item {
        QString source; // as the database lists it
        QString target;
        QDate day;
        int kind = 0; // 0 Yx, 1 Yc
    };
    struct Run;

    bool queue(Scope scope, int year = 0, int month = 0);
    void plan(Run &run);
    bool advance(Run &run);
    // Copies the next rows (at most limit) of the run's current day into its
    // monthly table, with the day's progress, in one transaction.
    qint64 CopyHistoryRecords(Run &run, int limit);
    bool monthFileSlice(Run &run);
    void planMonthFiles(Run &run);
    void report(const ScadaError &e);
    void succeeded();
    void noteTouched(const QString &target, int year, int month, int kind, qint64 copied);

    Database &m_db;
    Clock &m_clock;
    QString m_programDir;
    std::unique_ptr<TimerService> m_ownTimers;
    TimerService *m_timers;
    std::unique_ptr<Run> m_run;
    bool m_failureReported = false;
    bool m_waitForSlot = false;
    QDate m_closedOn;
    std::function<void(const ScadaError &)> m_reporter;
    std::function<void()> m_chunkHook;
    // key: yyyymm * 2 + kind
    QMap<int, BackupTableResult> m_results;
    QStringList m_files;
};

} // namespace scada
