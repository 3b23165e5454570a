/*
 * Builds one shared set of digital events and a table of query cases with their expected results.
 * FillCaseEvents fills a HistoryPlant with events from 1 to 4 March and adds a monthly backup
 * table and a damaged 5 March table, neither of which may add rows to a result. EventCaseTable
 * pairs each case's time window and optional conditions with the grid keys and the failure count
 * it should produce. CaseTime and CaseConditions turn a case's text into a QDateTime and
 * EventConditions for callers that query without the window. Fill the plant first, then run the
 * cases against it.
 */
#pragma once
// One table of digital event query cases, run through the query code, the
// query window and `scadactl soe` alike.
#include "HistoryPlant.h"
#include "history/HistoryQuery.h"
#include "store/Schema.h"

#include <optional>

namespace scada::test {

// Four days in a row; each case's window is chosen around their boundaries.
const QDate kD1(2024, 3, 1), kD2(2024, 3, 2), kD3(2024, 3, 3), kD4(2024, 3, 4);

// Events of 1-4 March 2024, a filled monthly backup table and a damaged
// daily table of 5 March.
inline void FillCaseEvents(HistoryPlant &p)
{
    // The last field is given as null, false or true. The alarm cases read it: "on" keeps events
    // 1, 4, 5 and 6 (null) and 3 (true), while "off" keeps only event 2 (false).
    const QVariant none;
    p.addEvent({1, "North", "U1", "P1", kD1, "08:00:00", "from Off to On", 2, 30, none});
    p.addEvent({2, "North", "U1", "P2", kD1, "08:00:00", "from On to Off", 1, 30, false});
    p.addEvent({3, "South", "U2", "P1", kD1, "09:30:00", "from Off to On", 2, 30, true});
    // A station name with a double quote in it, matched only by the case "station with a double
    // quote".
    p.addEvent({4, "North\"", "U1", "P1", kD1, "10:00:00", "from Off to On", 1, 30, none});
    // A station whose name is also a column name; the case "station named like a field" must
    // return only this row.
    p.addEvent({5, "Point", "U1", "P1", kD1, "10:00:01", "from Off to On", 1, 30, none});
    // The point has 14 characters, but its expected key l6 ends in "LongPointNam", the first 12.
    // The filter matches the full name, and the grid key shows the cut one.
    p.addEvent({6, "North", "U1", "LongPointName1", kD1, "11:00:00", "from Off to On", 1, 30, none});
    // Index 1 again, but on 2 March, so results must not merge rows of different days that share
    // an Index.
    p.addEvent({1, "North", "U1", "P1", kD2, "10:00:00", "from Off to On", 2, 30, none});
    p.addEvent({2, "X", "U1", "X", kD2, "11:00:00", "from Off to On", 1, 30, none});
    // 23:59:59 on 3 March is the last second of the three-day case, and 00:00:00 on 4 March the
    // first second after it. The case keeps the first and leaves out the second.
    p.addEvent({1, "North", "U1", "P1", kD3, "23:59:59", "from Off to On", 1, 30, none});
    p.addEvent({1, "North", "U1", "P1", kD4, "00:00:00", "from Off to On", 1, 30, none});
    // The monthly backup of March lies inside any March range by name: never a day.
    CreateBackupTable(p.db, QStringLiteral("Yx202403"));
    // A March row at 2 March 12:00 in the monthly table. The case "monthly backup not read" asks
    // for exactly that second and expects no rows.
    p.db.insert(QStringLiteral("Yx202403"), {{"Index", 1},
                                             {"Station", "North"},
                                             {"FtuName", "U1"},
                                             {"Point", "P1"},
                                             {"Riqi", kD2},
                                             {"Shijian", QTime(12, 0)},
                                             {"Level", 1}});
    // A day's table of a foreign layout.
    p.db.exec(QStringLiteral("CREATE TABLE \"YX20240305\" (\"Index\" INTEGER, \"Station\" TEXT(20))"));
    // The 5 March table has a row but not the expected columns. The case reaching 5 March expects
    // one failure prompt and still returns the rows of 3 and 4 March.
    p.db.exec(QStringLiteral("INSERT INTO \"YX20240305\" VALUES (1, 'North')"));
}

// One query case. The window is given as text, the conditions are optional strings, and the
// expected grid keys are listed in the order the grid shows them.
struct EventCase {
    const char *name;
    QString from; // "yyyy-MM-dd HH:mm:ss"
    QString to;
    // An empty optional means the matching condition box stays unticked. A value means the box is
    // ticked and this text is entered, or this state is chosen for change and alarm.
    std::optional<QString> station, unit, point, change /* on|off */, level, alarm /* on|off */;
    QStringList expected; // "Riqi Shijian Station/Point" in grid order
    // How often the "Failed to Open" prompt must appear for this case; it is zero unless given.
    int failures = 0;
};

inline QList<EventCase> EventCaseTable()
{
    // Expected keys in the format "Riqi Shijian Station/Point", one constant per event so that
    // cases can list them.
    const QString n1 = "2024-03-01 08:00:00 North/P1";
    const QString n2 = "2024-03-01 08:00:00 North/P2";
    const QString s3 = "2024-03-01 09:30:00 South/P1";
    const QString q4 = "2024-03-01 10:00:00 North\"/P1";
    const QString p5 = "2024-03-01 10:00:01 Point/P1";
    const QString l6 = "2024-03-01 11:00:00 North/LongPointNam";
    const QString d2a = "2024-03-02 10:00:00 North/P1";
    const QString d2x = "2024-03-02 11:00:00 X/X";
    const QString d3 = "2024-03-03 23:59:59 North/P1";
    QList<EventCase> c;
    c.append(
        {"equal start and end second", "2024-03-01 08:00:00", "2024-03-01 08:00:00", {}, {}, {}, {}, {}, {}, {n1, n2}});
    c.append({"three days, end second in, next midnight out",
              "2024-03-01 00:00:00",
              "2024-03-03 23:59:59",
              {},
              {},
              {},
              {},
              {},
              {},
              {n1, n2, s3, q4, p5, l6, d2a, d2x, d3}});
    // A start later than the end gives no rows and no failure prompt.
    c.append({"start after end", "2024-03-02 00:00:00", "2024-03-01 23:59:59", {}, {}, {}, {}, {}, {}, {}});
    // Unit "All" still lets South's U2 row s3 through. Level 2 with point P1 keeps n1, s3 and d2a
    // and drops q4, which has level 1.
    c.append({"unit All, point P1, level 2; equal Index on two days",
              "2024-03-01 00:00:00",
              "2024-03-02 23:59:59",
              {},
              "All",
              "P1",
              {},
              "2",
              {},
              {n1, s3, d2a}});
    c.append({"station with a double quote",
              "2024-03-01 00:00:00",
              "2024-03-02 23:59:59",
              "North\"",
              {},
              {},
              {},
              {},
              {},
              {q4}});
    c.append({"station named like a field",
              "2024-03-01 00:00:00",
              "2024-03-02 23:59:59",
              "Point",
              {},
              {},
              {},
              {},
              {},
              {p5}});
    c.append({"fourteen-character point",
              "2024-03-01 00:00:00",
              "2024-03-01 23:59:59",
              {},
              {},
              "LongPointName1",
              {},
              {},
              {},
              {l6}});
    c.append({"monthly backup not read", "2024-03-02 12:00:00", "2024-03-02 12:00:00", {}, {}, {}, {}, {}, {}, {}});
    // From 3 March 12:00 to 5 March: the rows of 3 and 4 March, plus one failure for the damaged 5
    // March table.
    c.append({"damaged table reported once",
              "2024-03-03 12:00:00",
              "2024-03-05 23:59:59",
              {},
              {},
              {},
              {},
              {},
              {},
              {d3, "2024-03-04 00:00:00 North/P1"},
              1});
    // "off" selects the only "from On to Off" change, event 2.
    c.append({"change from On to Off", "2024-03-01 00:00:00", "2024-03-01 23:59:59", {}, {}, {}, "off", {}, {}, {n2}});
    c.append({"alarm on keeps empty and true",
              "2024-03-01 00:00:00",
              "2024-03-01 23:59:59",
              {},
              {},
              {},
              {},
              {},
              "on",
              {n1, s3, q4, p5, l6}});
    c.append({"alarm off", "2024-03-01 00:00:00", "2024-03-01 23:59:59", {}, {}, {}, {}, {}, "off", {n2}});
    // Level text that is not a number returns no rows and one failure prompt.
    c.append({"level not a number", "2024-03-01 00:00:00", "2024-03-02 23:59:59", {}, {}, {}, {}, "two", {}, {}, 1});
    return c;
}

inline QDateTime CaseTime(const QString &text)
{
    // Text not in this exact format yields an invalid QDateTime.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The case as query conditions (an option given = its box ticked).
inline EventConditions CaseConditions(const EventCase &c)
{
    EventConditions k;
    if (c.station) {
        k.station = true;
        k.stationText = *c.station;
    }
    if (c.unit) {
        k.unit = true;
        k.unitText = *c.unit;
    }
    if (c.point) {
        k.point = true;
        k.pointText = *c.point;
    }
    if (c.change) {
        k.stateChange = true;
        // "off" maps to index 1 and anything else to 0, the same index the window test sets on
        // cbState.
        k.stateIndex = *c.change == "off" ? 1 : 0;
    }
    if (c.level) {
        k.level = true;
        k.levelText = *c.level;
    }
    if (c.alarm) {
        k.alarm = true;
        // Same mapping as for the state: "off" is index 1 and "on" is 0, as on cbAlarm.
        k.alarmIndex = *c.alarm == "off" ? 1 : 0;
    }
    return k;
}

} // namespace scada::test
