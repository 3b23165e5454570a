#pragma once
// What the analog history views show besides the result table: the hour
// counts of a result, and a unit's day of analog records laid out one row
// per recorded time with the unit's first ten analog channels as columns.

#include "store/Database.h"

#include <QDate>
#include <QList>
#include <QStringList>
#include <QVariantList>

namespace scada {

// One row of the hour view: a station and unit of the result and the number
// of its samples in each hour 0..23.
struct HourCountRow {
    QString station;
    QString unit;
    int counts[24] = {};
};

// Counts the rows of a result table (tempyc) by station, unit and hour of
// Shijian, in the order the station and unit first appear.
QList<HourCountRow> HourCounts(Database &db, const QString &resultTable = QStringLiteral("tempyc"));

// The columns of a unit's day: Index, Station, FtuName, Riqi, Shijian and
// ten channel columns.
inline constexpr int kUnitDayChannels = 10;

struct UnitDay {
    QStringList channels;     // the unit's first analog points (up to ten), in order
    QList<QVariantList> rows; // Index, Station, FtuName, Riqi, Shijian, then ten values (null where none)
};

// The unit's records of SjType 1 in the daily YC table of the date: one row
// per Shijian in time order, Index = row number, the channel columns filled
// from the unit's first ten analog points (YcTable, by OffIndex). No daily
// table: no rows. Values are bound; throws EDBEngineError on a read failure.
UnitDay ReadUnitDay(Database &db, const QString &station, const QString &unit, const QDate &day);

// The unit names of a station (FtuTable, table order).
QStringList UnitsOfStation(Database &db, const QString &station);

} // namespace scada
