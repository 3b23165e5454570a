#pragma once
// The state in which the database last recorded each digital point: the
// change of the point's latest event in the daily YX tables. After a start
// or a reload the recorder compares a unit's first reply with it, so that
// an input that stayed as it was while the station was down is no new event.

#include <QHash>
#include <QString>

#include <vector>

namespace scada {

class Database;
class DailyTables;
struct TFtuRec;

// Key of a point in the result: unit name and point name as the event
// records hold them (cut to their field sizes).
QString RecordedStateKey(const QString &unit, const QString &point);

// The last recorded state (true: on) of every point of the given units
// (all of one station) that has an event in a daily YX table; the tables
// are read newest day first, at most the newest 31 of them, and the reading
// stops as soon as every point is found. Throws ScadaError when the database cannot be read.
QHash<QString, bool> LastRecordedStates(Database &db, const DailyTables &daily, const QString &station,
                                        const std::vector<const TFtuRec *> &units);

} // namespace scada
