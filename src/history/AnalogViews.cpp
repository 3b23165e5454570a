/*
 * Reads the data behind the analog history views with plain SQL over the plant database. It gives
 * the per-hour sample counts of a result table, grouped by station and unit, and one unit's day of
 * analog values pivoted into one row per time with a column per channel. It also lists a station's
 * unit names. Each function runs its own queries and keeps no state between calls.
 */
#include "history/AnalogViews.h"

#include "store/StoreSetup.h"

#include <QHash>
#include <QSqlQuery>

namespace scada {

QList<HourCountRow> HourCounts(Database &db, const QString &resultTable)
{
    QList<HourCountRow> out;
    // Maps station plus unit to its position in out, so each pair gets exactly one row.
    QHash<QString, int> at;
    // The hour is the first two characters of Shijian cast to an integer. Groups are ordered by
    // their lowest rowid, so a pair's row appears where its earliest stored sample was.
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT \"Station\", \"FtuName\", CAST(substr(\"Shijian\", 1, 2) AS INTEGER), "
                               "count(*), min(rowid) AS first FROM ") +
                QuoteIdentifier(StripDbSuffix(resultTable)) + QStringLiteral(" GROUP BY 1, 2, 3 ORDER BY first"));
    while (q.next()) {
        const QString station = q.value(0).toString();
        const QString unit = q.value(1).toString();
        // The 0x1F separator keeps station "A" with unit "BC" apart from station "AB" with unit
        // "C".
        const QString key = station + QChar(0x1F) + unit;
        auto it = at.constFind(key);
        int i = 0;
        if (it == at.constEnd()) {
            i = int(out.size());
            at.insert(key, i);
            HourCountRow row;
            row.station = station;
            row.unit = unit;
            out << row;
        } else {
            i = *it;
        }
        const int hour = q.value(2).toInt();
        // Hours outside 0..23 are skipped, so counts is never indexed out of range.
        if (hour >= 0 && hour < 24)
            out[i].counts[hour] += q.value(3).toInt();
    }
    return out;
}

UnitDay ReadUnitDay(Database &db, const QString &station, const QString &unit, const QDate &day)
{
    UnitDay d;
    // The unit's first kUnitDayChannels points, ordered by OffIndex. A point's position in this
    // list fixes its value column.
    QSqlQuery p = db.exec(QStringLiteral("SELECT \"Point\" FROM \"YcTable\" WHERE \"Station\" = ? AND \"FtuName\" = ? "
                                         "ORDER BY \"OffIndex\", rowid LIMIT ?"),
                          {station, unit, kUnitDayChannels});
    while (p.next())
        d.channels << p.value(0).toString();
    const QString table = StripDbSuffix(DailyTableName(3, day));
    if (table.isEmpty() || !db.hasTable(table))
        return d;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT \"Shijian\", \"PointName\", \"Value\" FROM ") + QuoteIdentifier(table) +
                    QStringLiteral(" WHERE \"Station\" = ? AND \"FtuName\" = ? AND \"SjType\" = 1 "
                                   "ORDER BY \"Shijian\", rowid"),
                {station, unit});
    QString current;
    bool any = false;
    while (q.next()) {
        const QString time = q.value(0).toString();
        // Records come sorted by Shijian, so a new row starts whenever the time changes. For
        // example, times 08:00, 08:00, 08:05 give two rows, with Index 1 and 2.
        if (!any || time != current) {
            QVariantList row{int(d.rows.size()) + 1, station, unit, day.toString(QStringLiteral("yyyy-MM-dd")), time};
            for (int i = 0; i < kUnitDayChannels; ++i)
                row << QVariant();
            d.rows << row;
            current = time;
            any = true;
        }
        // Points that are not among the channels are ignored. A channel's value goes to column 5
        // plus its position, after the five leading columns.
        const int c = int(d.channels.indexOf(q.value(1).toString()));
        if (c >= 0)
            d.rows.last()[5 + c] = q.value(2);
    }
    return d;
}

QStringList UnitsOfStation(Database &db, const QString &station)
{
    QStringList out;
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT \"FtuName\" FROM \"FtuTable\" WHERE \"Station\" = ? ORDER BY rowid"), {station});
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace scada
