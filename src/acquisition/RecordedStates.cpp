#include "acquisition/RecordedStates.h"

#include "acquisition/PointModel.h"
#include "acquisition/Recorder.h"
#include "store/StoreSetup.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace scada {

namespace {
// Field sizes of the event tables (YxDataTable).
constexpr int kStationSize = 20;
constexpr int kUnitSize = 20;
constexpr int kPointSize = 12;
// How many daily tables, newest first, are searched: a point whose latest
// event is older is taken as having no history (recorded once more), so that
// the first reply after a start stays quick on a plant with years of tables.
constexpr int kLookBackTables = 31;
} // namespace

QString RecordedStateKey(const QString &unit, const QString &point)
{
    return unit.left(kUnitSize) + QChar(0x1F) + point.left(kPointSize);
}

QHash<QString, bool> LastRecordedStates(Database &db, const DailyTables &daily, const QString &station,
                                        const std::vector<const TFtuRec *> &units)
{
    QHash<QString, bool> found;
    QSet<QString> wanted;
    for (const TFtuRec *u : units)
        for (int i = 0; i < u->channels(); ++i)
            wanted.insert(RecordedStateKey(u->name, u->yx[size_t(i)].name));
    if (wanted.isEmpty())
        return found;

    QStringList tables;
    daily.ListDailyTables(1, QDate(1900, 1, 1), QDate(9999, 12, 31), tables);
    // Newest day first: the names differ only in their digits.
    std::sort(tables.begin(), tables.end(), [](const QString &a, const QString &b) { return a.right(8) > b.right(8); });
    if (tables.size() > kLookBackTables)
        tables.erase(tables.begin() + kLookBackTables, tables.end());
    const QString on = Recorder::ChangeText(true);
    const QString off = Recorder::ChangeText(false);
    for (const QString &table : tables) {
        const QString quoted = QLatin1Char('"') + table + QLatin1Char('"');
        // The latest event of each point of the station in that day: the
        // highest "Index", since records are numbered in the order written.
        QSqlQuery q =
            db.exec(QStringLiteral("SELECT FtuName, Point, StateChange FROM %1 WHERE \"Index\" IN "
                                   "(SELECT MAX(\"Index\") FROM %1 WHERE Station = ? GROUP BY FtuName, Point)")
                        .arg(quoted),
                    {station.left(kStationSize)});
        while (q.next()) {
            const QString key = RecordedStateKey(q.value(0).toString(), q.value(1).toString());
            if (!wanted.contains(key))
                continue;
            const QString change = q.value(2).toString();
            if (change != on && change != off)
                continue; // not a change the recorder writes: look further back
            found.insert(key, change == on);
            wanted.remove(key);
        }
        if (wanted.isEmpty())
            break;
    }
    return found;
}

} // namespace scada
