// Over 600 lines: the schedule, catch-up, chunked copy and month file of the
// backup share one progress table and its rules.
#include "history/Backup.h"

#include "platform/QtTimerService.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <unistd.h>

namespace scada {

namespace {

// Rows copied into a month file per slice of one table; each slice runs in its own transaction.
constexpr int kFileChunkRows = 10000;
// A day (a month) is complete for the first run that starts this long after it ended.
constexpr int kSettleSeconds = 300;
// Work done in one tick at most, besides the one chunk that wrote rows.
constexpr int kTickBudgetMs = 20;
// How long a tick waits for another process's write lock: the tick runs on
// the thread that polls, and a run that cannot write now is retried later.
constexpr int kTickLockWaitMs = 50;

// Indexed by kind: 0 for YX sources and 1 for YC. The same prefix names the monthly target table.
const char *const kPrefixes[2] = {"Yx", "Yc"};

// Counts months from year 0, so consecutive months differ by one across a year end. For example,
// year 10 month 12 gives 131 and year 11 month 1 gives 132.
int monthKey(int year, int month)
{
    return year * 12 + (month - 1);
}
int keyYear(int key)
{
    return key / 12;
}
int keyMonth(int key)
{
    return key % 12 + 1;
}

// The moment a period ending just before firstDayAfter counts as settled: midnight of that day
// plus kSettleSeconds, which is 00:05.
QDateTime settledAt(const QDate &firstDayAfter)
{
    return QDateTime(firstDayAfter, QTime(0, 0)).addSecs(kSettleSeconds);
}

// A parsed daily source: the table name as listed, the day read from its digits, and its kind as
// an index into kPrefixes.
struct DailySource {
    QString name;
    QDate day;
    int kind = 0;
};

// A daily source table: "YX" or "YC" and the eight digits of a valid date, any case.
std::optional<DailySource> parseDaily(const QString &table)
{
    const QString name = StripDbSuffix(table);
    // Two letters and eight digits; any other length is not a daily table.
    if (name.size() != 10)
        return std::nullopt;
    int kind;
    if (name.startsWith(QLatin1String("YX"), Qt::CaseInsensitive))
        kind = 0;
    else if (name.startsWith(QLatin1String("YC"), Qt::CaseInsensitive))
        kind = 1;
    else
        return std::nullopt;
    const QString digits = name.mid(2);
    for (QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    // The digit loop above keeps signs and spaces out, and fromString then rejects impossible
    // dates such as month 13.
    const QDate day = QDate::fromString(digits, QStringLiteral("yyyyMMdd"));
    if (!day.isValid())
        return std::nullopt;
    return DailySource{table, day, kind};
}

// One BackupProgress row: the monthly table the source copies into, the highest source Index
// already copied, and whether the day is done.
struct Progress {
    QString target;
    qint64 lastIndex = 0;
    bool finished = false;
};

// Keyed by source table in lower case, because table names are matched without regard to case
// throughout.
QHash<QString, Progress> readProgress(Database &db)
{
    QHash<QString, Progress> out;
    QSqlQuery q = db.exec(QStringLiteral("SELECT \"SourceTable\", \"TargetTable\", \"LastIndex\", \"Finished\" FROM "
                                         "\"BackupProgress\""));
    while (q.next())
        out.insert(q.value(0).toString().toLower(),
                   {q.value(1).toString(), q.value(2).toLongLong(), q.value(3).toLongLong() != 0});
    return out;
}

// Gives each month-file connection a distinct name, since Qt connection names are shared by the
// whole process.
std::atomic<int> g_fileConnections{0};

// Runs one statement of the month file's connection with bound values;
// throws EDBEngineError naming the file when it fails.
void RunOnMonthFile(QSqlQuery &q, const QString &path, const QString &sql, const QVariantList &args)
{
    if (!q.prepare(sql))
        throw EDBEngineError(path + QStringLiteral(": ") + q.lastError().text());
    for (const QVariant &a : args)
        q.addBindValue(a);
    if (!q.exec())
        throw EDBEngineError(path + QStringLiteral(": ") + q.lastError().text());
}

} // namespace

// Days in a 1-based month. Any month value other than 2, 4, 6, 9 or 11 gives 31.
int MonthLength(int year, int month)
{
    switch (month) {
    case 2:
        return QDate::isLeapYear(year) ? 29 : 28;
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    default:
        return 31;
    }
}

// Chinese in Taiwan gives "Taiwan" and Chinese in China gives "Chinese". Every other locale,
// including Chinese in other territories, gives "English".
QString SystemLanguageName(const QLocale &locale)
{
    if (locale.language() == QLocale::Chinese) {
        if (locale.territory() == QLocale::Taiwan)
            return QStringLiteral("Taiwan");
        if (locale.territory() == QLocale::China)
            return QStringLiteral("Chinese");
    }
    return QStringLiteral("English");
}

QString SystemLanguageName()
{
    return SystemLanguageName(QLocale::system());
}

// The path is relative to the program directory, with the year padded to four digits and the month
// to two; for example, year 987 month 3 gives Backup/History-098703.sqlite.
QString MonthFileName(int year, int month)
{
    return QStringLiteral("Backup/History-%1%2.sqlite")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

// One month file being built under its temporary name.
struct MonthFileJob {
    int year = 0;
    int month = 0;
    QString tmpPath;
    QString finalPath;
    QString connection;
    QStringList tables;
    int tablePos = 0;
    qint64 lastRowid = 0;

    // The inner scope drops the local handle before removeDatabase, because Qt warns when a
    // connection is removed while a handle to it is still alive.
    void closeConnection()
    {
        if (connection.isEmpty())
            return;
        {
            QSqlDatabase c = QSqlDatabase::database(connection, false);
            if (c.isOpen())
                c.close();
        }
        QSqlDatabase::removeDatabase(connection);
        connection.clear();
    }
    ~MonthFileJob() { closeConnection(); }
};

// One queued backup, carried across ticks. The planned day items are copied first, in pos order,
// and then the month files are built in filePos order.
struct MonthlyBackup::Run {
    Scope scope = Scope::All;
    int year = 0;
    int month = 0;
    QDateTime started;
    bool planned = false;
    QList<Item> items;
    int pos = 0;
    QHash<QString, qint64> lastIndex; // source (lower case) -> highest Index copied
    QHash<QString, qint64> nextIndex; // target (lower case) -> next Index to give
    QList<int> months;                // month keys the run looked at
    bool filesPlanned = false;
    std::vector<std::unique_ptr<MonthFileJob>> files;
    size_t filePos = 0;
};

MonthlyBackup::MonthlyBackup(Database &db, Clock &clock, const QString &programDir, TimerService *timers,
                             QObject *parent)
    : QObject(parent), m_db(db), m_clock(clock), m_programDir(programDir), m_timers(timers)
{
    setObjectName(QStringLiteral("Formbackupdda"));
    // When no timer service is passed in, the object makes and owns one, so Timer1 has a service
    // to run on.
    if (!m_timers) {
        m_ownTimers = std::make_unique<QtTimerService>(this);
        m_timers = m_ownTimers.get();
    }
    // Timer1 drives all the work: each tick may queue a scheduled run and then advances the
    // current run by one step.
    m_timers->define(QStringLiteral("Timer1"), 100, [this] { Timer1Timer(); });
    m_timers->start(QStringLiteral("Timer1"));
    // A past-month run is queued as soon as the object is built, so months that ended while the
    // program was down are caught up.
    CloseLastMonth();
}

MonthlyBackup::~MonthlyBackup()
{
    // Dropping the run closes any month-file connection that its jobs still hold.
    m_run.reset();
    if (m_timers)
        m_timers->stop(QStringLiteral("Timer1"));
}

void MonthlyBackup::Timer1Timer()
{
    const QDateTime now = m_clock.now();
    const int minute = now.time().minute();
    const int second = now.time().second();
    // A run starts only when none is queued. At minute 0 or 50, on second 0 or 45, a full run is
    // queued and m_waitForSlot is cleared. Otherwise, on the first day of a month between minutes
    // 51 and 59, a past-month run is queued once that day, unless a failed run has set
    // m_waitForSlot.
    if (!m_run) {
        if ((minute == 0 || minute == 50) && (second == 0 || second == 45)) {
            m_waitForSlot = false;
            startAll();
        } else if (!m_waitForSlot && now.date().day() == 1 && minute >= 51 && minute <= 59 &&
                   m_closedOn != now.date()) {
            m_closedOn = now.date();
            CloseLastMonth();
        }
    }
    step();
}

// Only one run exists at a time: while one is queued or running, the request is refused with
// false. Here the run only records its scope and start time; planning waits for its first step.
bool MonthlyBackup::queue(Scope scope, int year, int month)
{
    if (m_run)
        return false;
    m_run = std::make_unique<Run>();
    m_run->scope = scope;
    m_run->year = year;
    m_run->month = month;
    // started is the single moment that every settle check of the run uses, so a run that spans
    // many ticks judges all days alike.
    m_run->started = m_clock.now();
    return true;
}

bool MonthlyBackup::BackupCurrentMonth()
{
    return queue(Scope::Current);
}

bool MonthlyBackup::CloseLastMonth()
{
    return queue(Scope::Past);
}

bool MonthlyBackup::startAll()
{
    return queue(Scope::All);
}

bool MonthlyBackup::startMonth(int year, int month)
{
    // Impossible months and years are refused before queuing; the run then covers that month
    // alone.
    if (month < 1 || month > 12 || year < 1)
        return false;
    return queue(Scope::Month, year, month);
}

bool MonthlyBackup::CreateBackupTable(const QString &name)
{
    return scada::CreateBackupTable(m_db, name);
}

// Creates this month's YX and YC monthly tables by clock date, so they exist before any daily
// table of the month is copied.
void MonthlyBackup::EnsureMonthTables()
{
    const QDate today = m_clock.now().date();
    for (const char *prefix : kPrefixes)
        CreateBackupTable(MonthlyBackupTableName(QString::fromLatin1(prefix), today.year(), today.month()));
}

// Builds the item list once per run: every unfinished daily table of an in-scope month, starting
// after the Index its progress row records. It also collects the months the run looked at for the
// month-file step, and writes progress rows for days not seen before.
void MonthlyBackup::plan(Run &run)
{
    // Ensures the progress table exists before readProgress reads it below.
    m_db.exec(BackupProgressCreateSql());
    m_db.invalidateLayouts();
    const QDate today = run.started.date();
    const int current = monthKey(today.year(), today.month());
    if (run.scope == Scope::All || run.scope == Scope::Current)
        EnsureMonthTables();

    const QStringList tables = m_db.tables();
    QSet<QString> present;
    for (const QString &t : tables)
        present.insert(t.toLower());
    // The key key * 2 + kind puts each month's YX list at an even key and its YC list at the next
    // odd one.
    QMap<int, QList<DailySource>> byMonthKind; // key: month key * 2 + kind
    QSet<int> months;
    for (const QString &t : tables) {
        if (const auto d = parseDaily(t)) {
            const int key = monthKey(d->day.year(), d->day.month());
            byMonthKind[key * 2 + d->kind].append(*d);
            months.insert(key);
        }
    }
    // The current or requested month is looked at even when it has no daily table yet.
    if (run.scope == Scope::All || run.scope == Scope::Current)
        months.insert(current);
    if (run.scope == Scope::Month)
        months.insert(monthKey(run.year, run.month));

    const QHash<QString, Progress> progress = readProgress(m_db);
    QHash<QString, int> entries;      // target (lower) -> progress rows
    QHash<QString, bool> allFinished; // target (lower) -> every progress row finished
    // A target counts as done only if it has progress rows and every one of them is finished.
    // allFinished starts true for each target and is ANDed row by row.
    for (const Progress &p : progress) {
        const QString t = p.target.toLower();
        entries[t] += 1;
        allFinished[t] = allFinished.value(t, true) && p.finished;
    }

    QList<int> sorted(months.begin(), months.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList newEntries;
    QStringList newTargets;
    for (int key : sorted) {
        bool inScope = false;
        switch (run.scope) {
        // All takes every month up to now, Current only this month, Past only earlier months, and
        // Month only the requested month.
        case Scope::All:
            inScope = key <= current;
            break;
        case Scope::Current:
            inScope = key == current;
            break;
        case Scope::Past:
            inScope = key < current;
            break;
        case Scope::Month:
            inScope = key == monthKey(run.year, run.month);
            break;
        }
        if (!inScope)
            continue;
        const int year = keyYear(key);
        const int month = keyMonth(key);
        const QDate nextMonth = QDate(year, month, 1).addMonths(1);
        // The month counts as ended when it settled, at 00:05 on the next month's first day, no
        // later than the run's start.
        const bool ended = settledAt(nextMonth) <= run.started;
        bool looked = false;
        for (int kind = 0; kind < 2; ++kind) {
            const QString target = MonthlyBackupTableName(QString::fromLatin1(kPrefixes[kind]), year, month);
            const QString lower = target.toLower();
            // Older months are caught up only where a monthly table shows the backup ran then.
            if (run.scope != Scope::Month && key < current - 1 && !present.contains(lower))
                continue;
            looked = true;
            if (ended) {
                // An ended month is skipped in two cases. One is when its target holds rows but
                // has no progress rows at all. The other is when every progress row of the target
                // is finished. A month that has not ended is always rescanned, since new days may
                // appear in it.
                const bool legacy =
                    entries.value(lower) == 0 && present.contains(lower) && m_db.recordCount(target) > 0;
                const bool done = entries.value(lower) > 0 && allFinished.value(lower);
                if (legacy || done)
                    continue;
            }
            QList<DailySource> days = byMonthKind.value(key * 2 + kind);
            // Days are copied in date order; two tables with the same date fall back to name
            // order.
            std::sort(days.begin(), days.end(), [](const DailySource &a, const DailySource &b) {
                return a.day != b.day ? a.day < b.day : a.name < b.name;
            });
            bool any = false;
            for (const DailySource &d : days) {
                const auto it = progress.constFind(d.name.toLower());
                // Finished days are skipped. Unfinished days resume after their recorded last
                // Index, and a new day starts from 0.
                if (it != progress.constEnd() && it->finished)
                    continue;
                run.items.append({d.name, target, d.day, kind});
                run.lastIndex.insert(d.name.toLower(), it != progress.constEnd() ? it->lastIndex : 0);
                if (it == progress.constEnd()) {
                    newEntries << d.name;
                    newTargets << target;
                }
                any = true;
            }
            // The target is created and listed in the results only when it gets work.
            if (any) {
                CreateBackupTable(target);
                noteTouched(target, year, month, kind, 0);
            }
        }
        // A month is recorded whenever either kind passed the catch-up filter, even with nothing
        // left to copy, so planMonthFiles can still write its file.
        if (looked)
            run.months.append(key);
    }
    // Every day a run has seen gets its progress row at once, so that a month
    // counts as complete only when each of its days is.
    if (!newEntries.isEmpty()) {
        // All new progress rows go in one transaction.
        Transaction tx(m_db);
        for (int i = 0; i < newEntries.size(); ++i)
            m_db.exec(QStringLiteral("INSERT OR IGNORE INTO \"BackupProgress\" (\"SourceTable\", \"TargetTable\", "
                                     "\"LastIndex\", \"Finished\") VALUES (?, ?, 0, 0)"),
                      {newEntries[i], newTargets[i]});
        tx.commit();
    }
}

// Copies up to limit rows of the current item, those above the Index already copied, into its
// monthly target with fresh consecutive Index values. The new position is written to
// BackupProgress in the same transaction. Returns the number of rows copied.
qint64 MonthlyBackup::CopyHistoryRecords(Run &run, int limit)
{
    const Item &item = run.items[run.pos];
    const QString sourceKey = item.source.toLower();
    const QString targetKey = item.target.toLower();
    if (!m_db.hasTable(item.source)) {
        // A day that vanished (dropped by hand) has nothing left to copy.
        ++run.pos;
        return 0;
    }
    // The next target Index is read from the target's last row once per target per run and then
    // kept in nextIndex; a last Index of 500 gives 501.
    if (!run.nextIndex.contains(targetKey)) {
        QSqlQuery q = m_db.exec(
            QStringLiteral("SELECT \"Index\" FROM %1 ORDER BY rowid DESC LIMIT 1").arg(QuoteIdentifier(item.target)));
        run.nextIndex.insert(targetKey, (q.next() ? q.value(0).toLongLong() : 0) + 1);
    }
    const qint64 last = run.lastIndex.value(sourceKey);
    // A day that has not settled is copied as far as it goes but never marked finished, so later
    // runs pick up the rows written after this one.
    const bool dayEnded = settledAt(item.day.addDays(1)) <= run.started;

    // The fields both tables have, in the target's order; "Index" is given anew.
    const TableDef src = m_db.layout(item.source);
    const TableDef dst = m_db.layout(item.target);
    // Only the fields both tables share are copied, so a source with fewer or extra columns still
    // copies. Target fields left out take their column defaults.
    QStringList cols;
    for (const FieldDef &f : dst.fields)
        if (f.name.compare(QLatin1String("Index"), Qt::CaseInsensitive) != 0 && src.fieldIndex(f.name) >= 0)
            cols << QuoteIdentifier(f.name);
    const QString srcName = QuoteIdentifier(item.source);
    const QString dstName = QuoteIdentifier(item.target);

    Transaction tx(m_db);
    // Counts over the same window the insert uses, to learn how many rows to expect and the new
    // last Index. For example, last 100, limit 50 and 30 rows left give n 30, and top is the
    // highest Index of those 30.
    QSqlQuery range = m_db.exec(QStringLiteral("SELECT count(*), max(\"Index\") FROM (SELECT \"Index\" FROM %1 "
                                               "WHERE \"Index\" > ? ORDER BY \"Index\" LIMIT ?)")
                                    .arg(srcName),
                                {last, limit});
    range.next();
    const qint64 n = range.value(0).toLongLong();
    // With nothing new, top stays at last, so the progress row keeps its position.
    const qint64 top = n > 0 ? range.value(1).toLongLong() : last;
    range.finish();
    const qint64 next = run.nextIndex.value(targetKey);
    if (n > 0) {
        const QString colList = cols.join(QLatin1String(", "));
        // row_number starts at 1, so binding next - 1 numbers the copies next, next + 1 and so on;
        // next 501 with 30 rows gives Index 501..530.
        QSqlQuery ins = m_db.exec(
            QStringLiteral("INSERT INTO %1 (\"Index\"%2) SELECT ? + row_number() OVER (ORDER BY \"Index\")%2 FROM "
                           "(SELECT * FROM %3 WHERE \"Index\" > ? ORDER BY \"Index\" LIMIT ?) ORDER BY \"Index\"")
                .arg(dstName, cols.isEmpty() ? QString() : QLatin1String(", ") + colList, srcName),
            {next - 1, last, limit});
        // Throwing here skips the commit below, so the copied rows and the progress update are not
        // committed together with a wrong count.
        if (ins.numRowsAffected() != n)
            throw EDBEngineError(QStringLiteral("Backup of %1 into %2 wrote %3 of %4 rows")
                                     .arg(item.source, item.target)
                                     .arg(ins.numRowsAffected())
                                     .arg(n));
    }
    // Fewer rows than asked means the source is used up for now. With limit 1000 and exactly 1000
    // rows copied, the item stays for another chunk, which may copy none.
    const bool complete = n < limit;
    m_db.exec(QStringLiteral("UPDATE \"BackupProgress\" SET \"TargetTable\" = ?, \"LastIndex\" = ?, \"Finished\" = ? "
                             "WHERE \"SourceTable\" = ?"),
              {item.target, top, (complete && dayEnded) ? 1 : 0, item.source});
    // The chunk hook runs inside the transaction, after the rows and progress are written but
    // before commit.
    if (n > 0 && m_chunkHook)
        m_chunkHook();
    tx.commit();

    // Run state changes only after the commit, so a throw above leaves lastIndex and nextIndex as
    // they were.
    run.lastIndex.insert(sourceKey, top);
    run.nextIndex.insert(targetKey, next + n);
    noteTouched(item.target, item.day.year(), item.day.month(), item.kind, n);
    if (complete)
        ++run.pos;
    return n;
}

// Queues a month file for each month the run looked at, when all of these hold: the month has
// settled, has no file yet, and has at least one daily table, every one of them finished in
// progress. Only monthly tables that exist go into the job.
void MonthlyBackup::planMonthFiles(Run &run)
{
    const QHash<QString, Progress> progress = readProgress(m_db);
    const QStringList tables = m_db.tables();
    for (int key : run.months) {
        const int year = keyYear(key);
        const int month = keyMonth(key);
        if (settledAt(QDate(year, month, 1).addMonths(1)) > run.started)
            continue;
        const QString rel = MonthFileName(year, month);
        const QString finalPath = QDir(m_programDir).filePath(rel);
        // An existing month file is not rebuilt.
        if (QFileInfo::exists(finalPath))
            continue;
        // Every day of the month is complete, and the backup did copy them.
        int days = 0;
        bool complete = true;
        for (const QString &t : tables) {
            const auto d = parseDaily(t);
            if (!d || d->day.year() != year || d->day.month() != month)
                continue;
            ++days;
            const auto it = progress.constFind(t.toLower());
            complete = complete && it != progress.constEnd() && it->finished;
        }
        if (days == 0 || !complete)
            continue;
        auto job = std::make_unique<MonthFileJob>();
        job->year = year;
        job->month = month;
        job->finalPath = finalPath;
        // The file is built under a .part name and renamed only after its copy is complete.
        job->tmpPath = finalPath + QStringLiteral(".part");
        for (const char *prefix : kPrefixes) {
            const QString name = MonthlyBackupTableName(QString::fromLatin1(prefix), year, month);
            if (m_db.hasTable(name))
                job->tables << name;
        }
        run.files.push_back(std::move(job));
    }
}

bool MonthlyBackup::monthFileSlice(Run &run)
{
    MonthFileJob &job = *run.files[run.filePos];
    if (job.connection.isEmpty()) {
        const QString dir = QFileInfo(job.tmpPath).absolutePath();
        if (!QDir().mkpath(dir))
            throw EFCreateError(QStringLiteral("Cannot create ") + QDir::toNativeSeparators(dir));
        // Leftovers of an earlier attempt, including SQLite side files, are removed so the file
        // starts empty.
        for (const QString &suffix :
             {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(job.tmpPath + suffix);
        QFile touch(job.tmpPath);
        if (!touch.open(QIODevice::WriteOnly))
            throw EFCreateError(QStringLiteral("Cannot create ") + QDir::toNativeSeparators(job.tmpPath));
        touch.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        touch.close();
        // Each job takes its own connection name from the counter, so two jobs in the same process
        // never share one.
        job.connection = QStringLiteral("scada-monthfile-%1").arg(++g_fileConnections);
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), job.connection);
        c.setDatabaseName(job.tmpPath);
        if (!c.open())
            throw EDBEngineError(QStringLiteral("Cannot open ") + job.tmpPath + QStringLiteral(": ") +
                                 c.lastError().text());
        QSqlQuery q(c);
        auto run1 = [&](const QString &sql, const QVariantList &args = {}) {
            RunOnMonthFile(q, job.tmpPath, sql, args);
        };
        // Journal and sync are off; a crash midway leaves only the .part file, which the next
        // attempt deletes first.
        run1(QStringLiteral("PRAGMA journal_mode=OFF"));
        run1(QStringLiteral("PRAGMA synchronous=OFF"));
        // The plant's file is read through this connection: no write lock on it.
        run1(QStringLiteral("ATTACH DATABASE ? AS src"), {m_db.filePath()});
        for (const QString &t : job.tables) {
            // Each monthly table is created in the new file from the CREATE statement stored for
            // it in the plant file, so SELECT * below lines up column for column.
            run1(QStringLiteral("SELECT sql FROM src.sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                 {t});
            if (!q.next())
                throw EDBEngineError(QStringLiteral("Table not found: ") + t);
            const QString sql = q.value(0).toString();
            // q is reused for the next statement, so its result is released first.
            q.finish();
            run1(sql);
        }
        return true;
    }
    QSqlDatabase c = QSqlDatabase::database(job.connection, false);
    QSqlQuery q(c);
    auto run1 = [&](const QString &sql, const QVariantList &args = {}) { RunOnMonthFile(q, job.tmpPath, sql, args); };
    // Copies the rows after lastRowid in rowid order, then moves lastRowid to the highest rowid of
    // that same window. For example, 25000 rows take slices of 10000, 10000 and 5000.
    if (job.tablePos < job.tables.size()) {
        const QString t = QuoteIdentifier(job.tables[job.tablePos]);
        run1(QStringLiteral("BEGIN"));
        run1(QStringLiteral("INSERT INTO main.%1 SELECT * FROM src.%1 WHERE rowid > ? ORDER BY rowid LIMIT ?").arg(t),
             {job.lastRowid, kFileChunkRows});
        const int n = q.numRowsAffected();
        run1(QStringLiteral("SELECT max(rowid) FROM src.%1 WHERE rowid IN (SELECT rowid FROM src.%1 WHERE rowid > ? "
                            "ORDER BY rowid LIMIT ?)")
                 .arg(t),
             {job.lastRowid, kFileChunkRows});
        if (q.next() && !q.value(0).isNull())
            job.lastRowid = q.value(0).toLongLong();
        q.finish();
        run1(QStringLiteral("COMMIT"));
        // A short chunk ends the table. A table of exactly 10000 rows takes one more, empty slice
        // before moving on.
        if (n < kFileChunkRows) {
            ++job.tablePos;
            job.lastRowid = 0;
        }
        return true;
    }
    // Complete: detach, close, flush to disk and give the file its name.
    run1(QStringLiteral("DETACH DATABASE src"));
    // The query and the handle are released before closeConnection removes the connection.
    q = QSqlQuery();
    c = QSqlDatabase();
    job.closeConnection();
    {
        QFile f(job.tmpPath);
        if (f.open(QIODevice::ReadWrite)) {
            ::fsync(f.handle());
            f.close();
        }
    }
    if (QFileInfo::exists(job.finalPath)) {
        QFile::remove(job.tmpPath); // never overwritten
    } else {
        if (!QFile::rename(job.tmpPath, job.finalPath))
            throw EInOutError(QStringLiteral("Cannot rename ") + job.tmpPath + QStringLiteral(" to ") + job.finalPath);
        // m_files lists the month files this object wrote, until clearResults clears it.
        m_files << MonthFileName(job.year, job.month);
    }
    ++run.filePos;
    return true;
}

// Returns true while work remains. The first call plans. Each call copies day rows until ChunkRows
// rows are used or kTickBudgetMs has passed. Month files are planned only once every item is done,
// and are then built one slice per call.
bool MonthlyBackup::advance(Run &run)
{
    if (!run.planned) {
        plan(run);
        run.planned = true;
    }
    QElapsedTimer budget;
    budget.start();
    // At most ChunkRows rows a tick, in one transaction per day touched.
    int rows = ChunkRows;
    while (run.pos < run.items.size()) {
        // Each item's copied rows come off the remaining count, so later items in the same tick
        // share what is left.
        rows -= int(CopyHistoryRecords(run, rows));
        if (rows <= 0 || budget.elapsed() >= kTickBudgetMs)
            return true;
    }
    if (!run.filesPlanned) {
        planMonthFiles(run);
        run.filesPlanned = true;
    }
    if (run.filePos < run.files.size()) {
        monthFileSlice(run);
        return true;
    }
    return false;
}

// Advances the run through one advance call with a short lock wait. It emits progress, or the end,
// and drops the run when it ends or fails. Returns true while the run continues.
bool MonthlyBackup::step()
{
    if (!m_run)
        return false;
    // A closed database drops the run without any signal.
    if (!m_db.isOpen()) {
        m_run.reset();
        return false;
    }
    // The recorder shares the connection: never interleave with its transaction.
    if (m_db.inTransaction())
        return true;
    // LockWait restores the earlier busy timeout when step returns, also on a throw. An error
    // while restoring is swallowed, since a destructor must not throw.
    struct LockWait {
        Database &db;
        int old;
        ~LockWait()
        {
            try {
                db.setBusyTimeout(old);
            } catch (...) {
            }
        }
    } wait{m_db, m_db.busyTimeout()};
    try {
        m_db.setBusyTimeout(kTickLockWaitMs);
        if (advance(*m_run)) {
            emit runStepped(runDone(), runTotal());
            return true;
        }
        m_run.reset();
        m_failureReported = false;
        emit runEnded(true);
        return false;
    } catch (const ScadaError &e) {
        m_run.reset();
        // m_waitForSlot keeps Timer1Timer from queuing the first-day catch-up until a scheduled
        // slot starts a run.
        m_waitForSlot = true;
        emit runEnded(false);
        // Only the first failure in a row is reported; a run that ends well clears
        // m_failureReported. Without a reporter, the error is rethrown to the caller.
        if (!m_failureReported) {
            m_failureReported = true;
            if (!m_reporter)
                throw;
            m_reporter(e);
        }
        return false;
    }
}

// Runs the queued run to its end without the timer, with no lock-wait change, no transaction check
// and no signals. On any error the run is dropped and the error passed on.
void MonthlyBackup::runToEnd()
{
    while (m_run) {
        try {
            if (!advance(*m_run))
                m_run.reset();
        } catch (...) {
            m_run.reset();
            throw;
        }
    }
}

// Results are kept per month and kind under the same key * 2 + kind scheme that plan uses, so
// repeated touches of a target add up its copied rows.
void MonthlyBackup::noteTouched(const QString &target, int year, int month, int kind, qint64 copied)
{
    BackupTableResult &r = m_results[monthKey(year, month) * 2 + kind];
    r.table = target;
    r.copiedNow += copied;
}

// rowsInTable is counted afresh on each call; a table dropped since then gives 0.
QList<BackupTableResult> MonthlyBackup::tableResults() const
{
    QList<BackupTableResult> out;
    for (BackupTableResult r : m_results) {
        r.rowsInTable = m_db.hasTable(r.table) ? m_db.recordCount(r.table) : 0;
        out << r;
    }
    return out;
}

// Items passed plus month files done, the same parts that runTotal counts.
int MonthlyBackup::runDone() const
{
    return m_run ? int(m_run->pos + m_run->filePos) : 0;
}

int MonthlyBackup::runTotal() const
{
    if (!m_run)
        return 0;
    // Month files are planned once the days are copied: count one each for
    // the ended months the run looks at until then.
    return int(m_run->items.size() + (m_run->filesPlanned ? m_run->files.size() : 0));
}

// Summarises each month from its daily tables and progress rows: total and copied rows, days and
// finished days, and whether the month file exists. Months are prepended from a map ordered by
// key, so they come newest first.
QList<BackupMonthState> BackupMonthStates(Database &db, const QString &programDir)
{
    db.exec(BackupProgressCreateSql());
    const QHash<QString, Progress> progress = readProgress(db);
    QMap<int, BackupMonthState> months;
    for (const QString &t : db.tables()) {
        const auto d = parseDaily(t);
        if (!d)
            continue;
        const int key = monthKey(d->day.year(), d->day.month());
        BackupMonthState &m = months[key];
        m.year = d->day.year();
        m.month = d->day.month();
        const auto it = progress.constFind(d->name.toLower());
        const qint64 last = it != progress.constEnd() ? it->lastIndex : 0;
        QSqlQuery q = db.exec(
            QStringLiteral("SELECT COUNT(*), COALESCE(SUM(\"Index\" <= ?), 0) FROM %1").arg(QuoteIdentifier(d->name)),
            {last});
        if (q.next()) {
            m.totalRows += q.value(0).toLongLong();
            // A finished day counts all its rows as copied. Otherwise only rows with Index up to
            // the recorded last Index count; last 40 in a day with Index 1..100 gives 40.
            m.copiedRows +=
                it != progress.constEnd() && it->finished ? q.value(0).toLongLong() : q.value(1).toLongLong();
        }
        // Days are counted by their YX table. A YC table counts as a day only when no YX table of
        // the same date exists, so a date with both tables is counted once.
        if (d->kind == 0) {
            ++m.days;
            // A day counts as complete when both its tables are.
            const auto yc = progress.constFind(QStringLiteral("yc") + d->name.mid(2).toLower());
            const bool ycDone =
                !db.hasTable(QStringLiteral("YC") + d->name.mid(2)) || (yc != progress.constEnd() && yc->finished);
            if (it != progress.constEnd() && it->finished && ycDone)
                ++m.finishedDays;
        } else if (!db.hasTable(QStringLiteral("YX") + d->name.mid(2))) {
            ++m.days;
            if (it != progress.constEnd() && it->finished)
                ++m.finishedDays;
        }
    }
    QList<BackupMonthState> out;
    for (auto it = months.begin(); it != months.end(); ++it) {
        it->fileWritten = QFileInfo::exists(QDir(programDir).filePath(MonthFileName(it->year, it->month)));
        out.prepend(*it);
    }
    return out;
}

void MonthlyBackup::cancel()
{
    m_run.reset();
}

void MonthlyBackup::clearResults()
{
    m_results.clear();
    m_files.clear();
}

} // namespace scada
