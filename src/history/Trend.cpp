#include "history/Trend.h"

#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreSetup.h"

#include <QHash>
#include <QSqlQuery>
#include <QTimeZone>

#include <cmath>

namespace scada {

namespace {

// Seconds since midnight of a stored "hh:mm:ss" time.
const char *const kSecondsExpr = "(CAST(substr(\"Shijian\", 1, 2) AS INTEGER) * 3600 + "
                                 "CAST(substr(\"Shijian\", 4, 2) AS INTEGER) * 60 + "
                                 "CAST(substr(\"Shijian\", 7, 2) AS INTEGER))";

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

QList<TrendBucket> TrendQuery::Read(Database &db, const TrendPen &pen, const QDateTime &from, const QDateTime &to,
                                    int buckets)
{
    QList<TrendBucket> out;
    if (!from.isValid() || !to.isValid() || to <= from || buckets <= 0)
        return out;
    const qint64 fromMs = from.toMSecsSinceEpoch();
    const qint64 spanMs = to.toMSecsSinceEpoch() - fromMs;
    const double bucketMs = std::max(1.0, double(spanMs) / buckets);
    QHash<qint64, TrendBucket> byIndex;
    for (QDate day = from.date(); day <= to.date(); day = day.addDays(1)) {
        const QString table = StripDbSuffix(DailyTableName(3, day));
        if (!db.hasTable(table))
            continue;
        // ms from the range's start to this day's midnight (local time).
        const qint64 dayMs = QDateTime(day, QTime(0, 0), from.timeZone()).toMSecsSinceEpoch() - fromMs;
        const qint64 loSec = day == from.date() ? from.time().msecsSinceStartOfDay() / 1000 : 0;
        const qint64 hiSec = day == to.date() ? to.time().msecsSinceStartOfDay() / 1000 : 86399;
        // Two passes over the day: the minimum and maximum per bucket, then
        // the last sample per bucket (the bare column beside one MAX() comes
        // from the row holding the maximum).
        const QString secs = QString::fromLatin1(kSecondsExpr);
        const QString bucketExpr =
            QStringLiteral("CAST((%1 + %2 * 1000.0) / %3 AS INTEGER)").arg(dayMs).arg(secs).arg(bucketMs, 0, 'f', 3);
        // Times are stored as zero-padded "hh:mm:ss": compared as text.
        const QString where = QStringLiteral(
            "\"FtuName\" = ? AND \"PointName\" = ? AND \"Value\" IS NOT NULL AND \"Shijian\" BETWEEN ? AND ?");
        const QString minMax = QStringLiteral("SELECT %1 AS b, MIN(\"Value\"), MAX(\"Value\"), COUNT(*) FROM \"%2\" "
                                              "WHERE %3 GROUP BY b")
                                   .arg(bucketExpr, table, where);
        const QString lasts = QStringLiteral("SELECT %1 AS b, MAX(%2 * 1000000 + \"Index\"), \"Value\", %2 FROM \"%3\" "
                                             "WHERE %4 GROUP BY b")
                                  .arg(bucketExpr, secs, table, where);
        const QVariantList args{pen.unit, pen.point,
                                QTime(0, 0).addSecs(int(loSec)).toString(QStringLiteral("HH:mm:ss")),
                                QTime(0, 0).addSecs(int(hiSec)).toString(QStringLiteral("HH:mm:ss"))};
        QHash<qint64, TrendBucket> today;
        {
            QSqlQuery q = db.exec(minMax, args);
            while (q.next()) {
                TrendBucket b;
                const qint64 idx = q.value(0).toLongLong();
                b.startMs = fromMs + qint64(std::llround(idx * bucketMs));
                b.min = q.value(1).toDouble();
                b.max = q.value(2).toDouble();
                b.count = q.value(3).toInt();
                today.insert(idx, b);
            }
        }
        {
            QSqlQuery q = db.exec(lasts, args);
            while (q.next()) {
                auto it = today.find(q.value(0).toLongLong());
                if (it == today.end())
                    continue;
                it->last = q.value(2).toDouble();
                it->lastMs = fromMs + dayMs + q.value(3).toLongLong() * 1000;
            }
        }
        for (auto it = today.cbegin(); it != today.cend(); ++it)
            merge(byIndex[it.key()], it.value());
    }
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
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("Unit")).toString().trimmed();
}

QList<TrendPen> TrendQuery::PensOfUnit(Database &db, const QString &unit)
{
    QList<TrendPen> pens;
    if (!db.hasTable(QStringLiteral("YcTable")))
        return pens;
    auto rows = db.rows(QStringLiteral("YcTable"), QStringLiteral("\"FtuName\" = ?"), {unit});
    std::stable_sort(rows.begin(), rows.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(QStringLiteral("OffIndex")).toInt() < b.value(QStringLiteral("OffIndex")).toInt();
    });
    for (const QVariantMap &r : rows) {
        const QString name = r.value(QStringLiteral("Point")).toString();
        if (name.trimmed().isEmpty() || pens.size() >= kMaxPens)
            continue;
        pens.append({unit, name, r.value(QStringLiteral("Unit")).toString().trimmed()});
    }
    return pens;
}

QString TrendQuery::ToCsv(const QList<TrendPen> &pens, const QList<QList<TrendBucket>> &series)
{
    struct Row {
        qint64 ms;
        int pen;
        const TrendBucket *b;
    };
    QList<Row> rows;
    for (int p = 0; p < series.size() && p < pens.size(); ++p)
        for (const TrendBucket &b : series[p])
            rows.append({b.startMs, p, &b});
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) { return a.ms < b.ms; });
    auto quoted = [](QString s) {
        if (s.contains(QLatin1Char(',')) || s.contains(QLatin1Char('"')) || s.contains(QLatin1Char('\n')))
            s = QLatin1Char('"') + s.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        return s;
    };
    QString csv = QStringLiteral("Time,Pen,Min,Max,Last\n");
    for (const Row &r : rows) {
        csv += QDateTime::fromMSecsSinceEpoch(r.ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
               QLatin1Char(',') + quoted(pens[r.pen].unit + QLatin1Char('/') + pens[r.pen].point) + QLatin1Char(',') +
               QString::number(r.b->min, 'g', 10) + QLatin1Char(',') + QString::number(r.b->max, 'g', 10) +
               QLatin1Char(',') + QString::number(r.b->last, 'g', 10) + QLatin1Char('\n');
    }
    return csv;
}

} // namespace scada
