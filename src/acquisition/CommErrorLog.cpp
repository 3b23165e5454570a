/*
 * Writes one CommErrorTable row each time the runtime signals that a unit went silent. The unit is
 * looked up by its position in the current station, and the next Index is one above the largest
 * stored. A database error becomes a dated status message instead of leaving RecordLoss.
 */
#include "acquisition/CommErrorLog.h"

#include "acquisition/StationRuntime.h"
#include "common/Errors.h"
#include "store/Database.h"

namespace scada {

CommErrorLog::CommErrorLog(StationRuntime &runtime, Database &db, QObject *parent)
    : QObject(parent), m_rt(runtime), m_db(db)
{
    connect(&m_rt, &StationRuntime::unitWentSilent, this, &CommErrorLog::RecordLoss);
}

void CommErrorLog::RecordLoss(int unit, const QDateTime &since)
{
    const TStationRec *st = m_rt.model().station();
    // With no station, or a position outside its units, nothing is recorded.
    if (!st || unit < 0 || size_t(unit) >= st->units.size())
        return;
    const TFtuRec &u = st->units[size_t(unit)];
    try {
        const QString table = QStringLiteral("CommErrorTable");
        QSqlQuery next = m_db.exec(QStringLiteral("SELECT coalesce(max(\"Index\"), 0) + 1 FROM CommErrorTable"));
        // coalesce makes the first row of an empty table 1; after a largest Index of 41, the new
        // row gets 42.
        const qint64 index = next.next() ? next.value(0).toLongLong() : 1;
        m_db.insert(table, {{QStringLiteral("Index"), index},
                            {QStringLiteral("QelName"), u.name},
                            {QStringLiteral("QelAddress"), int(u.address)},
                            {QStringLiteral("Date"), since.date()},
                            {QStringLiteral("Time"), since.time()}});
    } catch (const ScadaError &e) {
        // The loss is on screen already; the poll goes on whatever the log does.
        m_rt.status().InsertMessage(StationStatus::DatedLine(
            since, u.name + QStringLiteral("  communication loss not recorded: ") + e.message()));
    }
}

} // namespace scada
