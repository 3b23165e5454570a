/*
 * Summarizes analog history for trend charts: a time range is cut into equal buckets, and each
 * bucket keeps the minimum, maximum, count and last value of its samples. TrendQuery::Read walks
 * the range one calendar day at a time, because samples sit in one table per day with times stored
 * as "hh:mm:ss" text. For each day, ReadDay fills buckets keyed by their index counted from the
 * range's start. Read then merges the days, so a bucket spanning midnight combines both days.
 * ValueAt samples such a time-ordered series at one instant under gap rules, and ToCsv flattens
 * several pens' series into one time-ordered table.
 */
#include "history/Trend.h"

#include "common/Errors.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace scada {

namespace {

// Seconds since midnight of a stored "hh:mm:ss" time.
const char *const kSecondsExpr = "(CAST(substr(\"Shijian\", 1, 2) AS INTEGER) * 3600 + "
                                 "CAST(substr(\"Shijian\", 4, 2) AS INTEGER) * 60 + "
                                 "CAST(substr(\"Shijian\", 7, 2) AS INTEGER))";

// Combines two summaries of the same bucket from different days. An empty target simply takes b,
// so default min and max never take part in a comparison. The last value follows the later lastMs;
// on a tie the incoming bucket wins.
void merge(TrendBucket &into, const TrendBucket &b)
{
    if (into.count == 0) {
        into = b;
        return;
    }
    into.min = std::min(into.min, b.min);
    into.max = std::max(into.max, b.max);
    if (b.lastMs >= into.lastMs) {
        into.lastMs = b.lastMs;
        into.last = b.last;
    }
    into.count += b.count;
}

} // namespace

namespace {

QString TimeText(qint64 secs)
{
    // For example, 3725 gives "01:02:05". Callers pass only seconds within one day.
    return QTime(0, 0).addSecs(int(secs)).toString(QStringLiteral("HH:mm:ss"));
}

// Tables made by the recorder carry an index by point and time.
bool HasPenIndex(Database &db, const QString &table)
{
    // The index is looked up by the table's name plus "_Pen", compared without case.
    return db
        .exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ? COLLATE NOCASE"),
              {table + QStringLiteral("_Pen")})
        .next();
}

QSqlQuery Prepared(Database &db, const QString &sql)
{
    QSqlQuery q(db.connection());
    // A statement that fails to prepare throws, with the SQL attached to the message.
    if (!q.prepare(sql))
        throw EDBEngineError(q.lastError().text() + QStringLiteral(" in ") + sql);
    return q;
}

void Run(QSqlQuery &q, const QVariantList &args)
{
    // Values bind by position, in the order of the ? markers.
    for (int i = 0; i < args.size(); ++i)
        q.bindValue(i, args[i]);
    if (!q.exec())
        throw EDBEngineError(q.lastError().text() + QStringLiteral(" in ") + q.lastQuery());
}

// The samples of one day between loSec and hiSec (seconds of the day,
// inclusive) into buckets; dayMs is the day's midnight from the range's start.
//
// With the index by point and time each bucket is two seeks and a range of
// the index: a month of samples costs a fraction of a second and no sort.
// Without it (older or copied tables) the day is read once and grouped.
// Buckets shorter than half a minute hold few samples: there one grouped
// read beats a thousand small ones.
void ReadDay(Database &db, const QString &table, const TrendPen &pen, qint64 dayMs, qint64 loSec, qint64 hiSec,
             double bucketMs, QHash<qint64, TrendBucket> &today)
{
    const QString where = QStringLiteral(
        "\"FtuName\" = ? AND \"PointName\" = ? AND \"Value\" IS NOT NULL AND \"Shijian\" BETWEEN ? AND ?");
    // Bucket indexes count from the range's start, not the day's: with bucketMs 60000 and dayMs 0,
    // second 125 lands in bucket 2. floor, unlike truncation, sends a small negative offset to
    // bucket -1. A small negative offset can occur because loSec drops the start's milliseconds.
    auto bucketOf = [&](qint64 sec) { return qint64(std::floor((dayMs + sec * 1000.0) / bucketMs)); };
    auto put = [&](qint64 idx, TrendBucket b, const QString &lastTime) {
        const QTime at = QTime::fromString(lastTime, QStringLiteral("HH:mm:ss"));
        // lastMs is offset by the day's start; a time that does not parse counts as midnight.
        b.lastMs = dayMs + (at.isValid() ? at.msecsSinceStartOfDay() : 0);
        today.insert(idx, b);
    };
    if (bucketMs >= 30000 && HasPenIndex(db, table)) {
        QSqlQuery range = Prepared(
            db,
            QStringLiteral("SELECT MIN(\"Value\"), MAX(\"Value\"), COUNT(*) FROM \"%1\" WHERE %2").arg(table, where));
        // The latest record at the bucket's latest time: two seeks.
        QSqlQuery latest =
            Prepared(db, QStringLiteral(
                             "SELECT \"Value\", \"Shijian\" FROM \"%1\" WHERE rowid = (SELECT MAX(rowid) FROM \"%1\" "
                             "WHERE \"FtuName\" = ? AND \"PointName\" = ? AND \"Value\" IS NOT NULL AND \"Shijian\" = "
                             "(SELECT MAX(\"Shijian\") FROM \"%1\" WHERE %2))")
                             .arg(table, where));
        // Each bucket is read in turn, from the one holding loSec to the one holding hiSec.
        for (qint64 k = bucketOf(loSec), last = bucketOf(hiSec); k <= last; ++k) {
            // The seconds s of bucket k: k * bucketMs <= dayMs + s * 1000 < (k + 1) * bucketMs.
            const qint64 lo = std::max(loSec, qint64(std::ceil((k * bucketMs - dayMs) / 1000.0)));
            // With bucketMs 60000, dayMs 0 and k 2, lo is 120 and hi is 179. The ceil on both ends
            // puts each whole second in exactly one bucket, even when bucketMs has a fraction.
            const qint64 hi = std::min(hiSec, qint64(std::ceil(((k + 1) * bucketMs - dayMs) / 1000.0)) - 1);
            // A bucket narrower than one second, or clipped away by loSec or hiSec, can contain no
            // whole second.
            if (lo > hi)
                continue;
            // The times compare as text, which follows time order because hh:mm:ss is zero-padded.
            const QVariantList args{pen.unit, pen.point, TimeText(lo), TimeText(hi)};
            Run(range, args);
            // A bucket without samples is left out rather than stored with a zero minimum and
            // maximum.
            if (!range.next() || range.value(2).toInt() == 0)
                continue;
            TrendBucket b;
            b.min = range.value(0).toDouble();
            b.max = range.value(1).toDouble();
            b.count = range.value(2).toInt();
            // Finishing the result lets the same prepared statement run again for the next bucket.
            range.finish();
            // The unit and point bind twice: once for the MAX(rowid) filter and once inside the
            // repeated where clause.
            Run(latest, QVariantList{pen.unit, pen.point} + args);
            QString lastTime;
            if (latest.next()) {
                b.last = latest.value(0).toDouble();
                lastTime = latest.value(1).toString();
            }
            latest.finish();
            put(k, b, lastTime);
        }
        return;
    }
    // One pass: minimum, maximum, count and the latest record (by time, then
    // by row) per bucket, then that record's value and time by its row.
    const QString secs = QString::fromLatin1(kSecondsExpr);
    // This is the SQL form of bucketOf; bucketMs is printed with three decimals.
    const QString bucketExpr =
        QStringLiteral("CAST((%1 + %2 * 1000.0) / %3 AS INTEGER)").arg(dayMs).arg(secs).arg(bucketMs, 0, 'f', 3);
    // The latest record is packed as seconds * 2^32 + rowid, so MAX picks the latest time and then
    // the highest rowid at that time. The modulo unpacks the rowid, e.g. 3600 * 4294967296 + 17
    // gives back 17, as long as rowids stay below 2^32.
    QSqlQuery q = Prepared(db, QStringLiteral("SELECT g.b, g.lo, g.hi, g.n, t.\"Value\", t.\"Shijian\" FROM "
                                              "(SELECT %1 AS b, MIN(\"Value\") AS lo, MAX(\"Value\") AS hi, "
                                              "COUNT(*) AS n, MAX(%2 * 4294967296 + rowid) % 4294967296 AS latest "
                                              "FROM \"%3\" WHERE %4 GROUP BY b) AS g "
                                              "JOIN \"%3\" AS t ON t.rowid = g.latest")
                                   .arg(bucketExpr, secs, table, where));
    Run(q, {pen.unit, pen.point, TimeText(loSec), TimeText(hiSec)});
    while (q.next()) {
        TrendBucket b;
        b.min = q.value(1).toDouble();
        b.max = q.value(2).toDouble();
        b.count = q.value(3).toInt();
        b.last = q.value(4).toDouble();
        put(q.value(0).toLongLong(), b, q.value(5).toString());
    }
}

} // namespace

QList<TrendBucket> TrendQuery::Read(Database &db, const TrendPen &pen, const QDateTime &from, const QDateTime &to,
                                    int buckets)
{
    QList<TrendBucket> out;
    // An invalid or reversed range, or a non-positive bucket count, gives an empty series.
    if (!from.isValid() || !to.isValid() || to <= from || buckets <= 0)
        return out;
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 spanMs = to.toMSecsSinceEpoch() - fromMs;
    // Buckets are at least 1 ms wide; one hour in 60 buckets gives 60000 ms.
    const double bucketMs = std::max(1.0, double(spanMs) / buckets);
    QHash<qint64, TrendBucket> byIndex;
    for (QDate day = from.date(); day <= to.date(); day = day.addDays(1)) {
        // Days without a table are skipped.
        const QString table = StripDbSuffix(DailyTableName(3, day));
        if (!db.hasTable(table))
            continue;
        // ms from the range's start to this day's midnight (local time).
        const qint64 dayMs = QDateTime(day, QTime(0, 0), from.timeZone()).toMSecsSinceEpoch() - fromMs;
        // Only the first and last days are clipped to the range; whole days run from 0 to 86399.
        // Milliseconds are cut off.
        const qint64 loSec = day == from.date() ? from.time().msecsSinceStartOfDay() / 1000 : 0;
        const qint64 hiSec = day == to.date() ? to.time().msecsSinceStartOfDay() / 1000 : 86399;
        QHash<qint64, TrendBucket> today;
        ReadDay(db, table, pen, dayMs, loSec, hiSec, bucketMs, today);
        for (auto it = today.begin(); it != today.end(); ++it) {
            // For example, bucket 3 with bucketMs 60000 starts 180000 ms after from.
            it->startMs = fromMs + qint64(std::llround(it.key() * bucketMs));
            it->lastMs += fromMs;
            // The [] lookup creates an empty bucket first, which merge replaces whole because its
            // count is 0.
            merge(byIndex[it.key()], it.value());
        }
    }
    // Sorting by index returns the buckets in time order, with empty buckets omitted; ValueAt's
    // search relies on this order.
    QList<qint64> keys = byIndex.keys();
    std::sort(keys.begin(), keys.end());
    for (qint64 k : keys)
        out.append(byIndex.value(k));
    return out;
}

QString TrendQuery::MeasureOf(Database &db, const QString &unit, const QString &point)
{
    if (!db.hasTable(QStringLiteral("YcTable")))
        return {};
    const auto rows =
        db.rows(QStringLiteral("YcTable"), QStringLiteral("\"FtuName\" = ? AND \"Point\" = ?"), {unit, point});
    // The first matching row's Unit is returned, trimmed; no match gives an empty text.
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("Unit")).toString().trimmed();
}

QList<TrendPen> TrendQuery::PensOfUnit(Database &db, const QString &unit)
{
    QList<TrendPen> pens;
    if (!db.hasTable(QStringLiteral("YcTable")))
        return pens;
    auto rows = db.rows(QStringLiteral("YcTable"), QStringLiteral("\"FtuName\" = ?"), {unit});
    // The stable sort keeps table order among rows with equal OffIndex.
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(QStringLiteral("OffIndex")).toInt() < b.value(QStringLiteral("OffIndex")).toInt();
    });
    for (const QVariantMap &r : rows) {
        const QString name = r.value(QStringLiteral("Point")).toString();
        // Blank point names are skipped and do not count toward kMaxPens; once the limit is
        // reached, the loop adds nothing more.
        if (name.trimmed().isEmpty() || pens.size() >= kMaxPens)
            continue;
        pens.append({unit, name, r.value(QStringLiteral("Unit")).toString().trimmed()});
    }
    return pens;
}

QList<TrendPen> TrendQuery::AnalogPoints(Database &db)
{
    QList<TrendPen> pens;
    if (!db.hasTable(QStringLiteral("YcTable")))
        return pens;
    for (const QVariantMap &r : db.rows(QStringLiteral("YcTable"))) {
        const QString name = r.value(QStringLiteral("Point")).toString();
        if (!name.trimmed().isEmpty())
            pens.append({r.value(QStringLiteral("FtuName")).toString(), name,
                         r.value(QStringLiteral("Unit")).toString().trimmed()});
    }
    return pens;
}

qint64 TrendQuery::ExpectedIntervalMs(Database &db)
{
    if (!db.hasTable(QStringLiteral("MainTable")))
        return kDefaultIntervalMs;
    const auto rows = db.rows(QStringLiteral("MainTable"));
    // The first row's SaveTime is read as seconds; zero, a missing value or a value that is not a
    // number falls back to kDefaultIntervalMs.
    const int seconds = rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("SaveTime")).toInt();
    return seconds > 0 ? qint64(seconds) * 1000 : kDefaultIntervalMs;
}

std::optional<double> TrendQuery::ValueAt(const QList<TrendBucket> &series, qint64 t, qint64 bucketMs, qint64 gapMs)
{
    // the last bucket starting at or before t
    auto it = std::upper_bound(series.cbegin(), series.cend(), t,
                               [](qint64 at, const TrendBucket &b) { return at < b.startMs; });
    if (it == series.cbegin())
        return std::nullopt;
    const TrendBucket &b = *(it - 1);
    // Within a bucket's own span its last value holds: a bucket starting at 60000 with bucketMs
    // 60000 answers for t up to 119999.
    if (t < b.startMs + bucketMs)
        return b.last;
    // between two buckets: held unless the time between them is a gap; after
    // the last one: held for the expected interval
    const bool gap = it != series.cend() ? IsGap(b, *it, std::max(gapMs, bucketMs)) : t - b.lastMs > gapMs;
    if (gap)
        return std::nullopt;
    return b.last;
}

QString TrendQuery::ToCsv(const QList<TrendPen> &pens, const QList<QList<TrendBucket>> &series)
{
    struct Row {
        qint64 ms;
        int pen;
        const TrendBucket *b;
    };
    QList<Row> rows;
    // Pens without a series, and series without a pen, are ignored.
    for (int p = 0; p < series.size() && p < pens.size(); ++p)
        for (const TrendBucket &b : series[p])
            rows.append({b.startMs, p, &b});
    // The stable sort keeps pen order among rows that share a start time.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.ms < b.ms; });
    auto quoted = [](QString s) {
        // A field containing a comma, quote or newline is quoted, with inner quotes doubled.
        if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')))
            s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return s;
    };
    QString csv = QStringLiteral("Time,Pen,Min,Max,Last\n");
    for (const Row &r : rows) {
        // Times print in local time with milliseconds; values print with up to 10 significant
        // digits.
        csv += QDateTime::fromMSecsSinceEpoch(r.ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
               QLatin1Char(',') + quoted(pens[r.pen].unit + QLatin1Char('/') + pens[r.pen].point) + QLatin1Char(',') +
               QString::number(r.b->min, 'g', 10) + QLatin1Char(',') + QString::number(r.b->max, 'g', 10) +
               QLatin1Char(',') + QString::number(r.b->last, 'g', 10) + QLatin1Char('\n');
    }
    return csv;
}

} // namespace scada
