#pragma once
// History trends: the samples of analog points over any time range, read
// from the daily YC tables. A range is cut into buckets (one per pixel
// column of the plot); SQLite reduces each bucket to its minimum, maximum
// and last value, so a month of samples arrives as a few thousand
// rows, never row by row.

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace scada {

class Database;

// One analog point of a trend.
struct TrendPen {
    QString unit;    // FtuName
    QString point;   // PointName
    QString measure; // unit of measure, one axis per measure
};

struct TrendBucket {
    qint64 startMs = 0; // ms since epoch, the bucket's start
    double min = 0, max = 0;
    double last = 0;
    qint64 lastMs = 0; // time of the last sample
    int count = 0;
};

class TrendQuery {
public:
    static constexpr int kMaxPens = 8;

    // The buckets of one pen between from and to (inclusive), the range cut
    // into `buckets` equal parts; empty buckets are left out, the list is in
    // time order. Days without a table are skipped. Throws EDBEngineError
    // when a table cannot be read.
    static QList<TrendBucket> Read(Database &db, const TrendPen &pen, const QDateTime &from, const QDateTime &to,
                                   int buckets);

    // The unit of measure of an analog point (YcTable "Unit"), empty if none.
    static QString MeasureOf(Database &db, const QString &unit, const QString &point);
    // The analog points of a unit that have a name, by OffIndex.
    static QList<TrendPen> PensOfUnit(Database &db, const QString &unit);
    // Every named analog point of the plant (YcTable), in table order.
    static QList<TrendPen> AnalogPoints(Database &db);

    // Gaps. The recorder writes a value when it changes, and values of a
    // live plant change all the time; samples further apart than the
    // expected interval (the station's save period, MainTable "SaveTime"
    // in seconds, 300 when none is set) mean the unit or the station was
    // not recording: the time between is drawn as a gap and reads "no data".
    static constexpr qint64 kDefaultIntervalMs = 300 * 1000;
    static qint64 ExpectedIntervalMs(Database &db);
    // True when the time from a bucket's last sample to the next bucket is a gap.
    static bool IsGap(const TrendBucket &before, const TrendBucket &after, qint64 gapMs)
    {
        return after.startMs - before.lastMs > gapMs;
    }
    // The value of a series (buckets of bucketMs) at time t: the last value
    // of the bucket holding t, else the last value before t unless t lies
    // in a gap (or, after the last bucket, is more than gapMs later);
    // nothing otherwise ("no data").
    static std::optional<double> ValueAt(const QList<TrendBucket> &series, qint64 t, qint64 bucketMs, qint64 gapMs);

    // CSV of the pens' buckets: "Time,Pen,Min,Max,Last" rows in time order.
    static QString ToCsv(const QList<TrendPen> &pens, const QList<QList<TrendBucket>> &series);
};

} // namespace scada
