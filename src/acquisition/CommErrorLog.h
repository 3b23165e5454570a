#pragma once
// The communication error log: every unit that stops answering its polls
// gets one row in CommErrorTable (QelName, QelAddress, Date, Time) when it
// goes silent, not one per unanswered retry.

#include <QDateTime>
#include <QObject>

namespace scada {

class Database;
class StationRuntime;

class CommErrorLog : public QObject {
    Q_OBJECT
public:
    CommErrorLog(StationRuntime &runtime, Database &db, QObject *parent = nullptr);

    // Appends the row of a unit (its position in the station) silent since `since`.
    void RecordLoss(int unit, const QDateTime &since);

private:
    StationRuntime &m_rt;
    Database &m_db;
};

} // namespace scada
