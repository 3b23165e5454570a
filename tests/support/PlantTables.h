#pragma once
// The plant database of a test's folder and the configuration rows the tests
// write into it.

#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QDir>
#include <QString>
#include <QVariantMap>

namespace scada::test {

// Opens db (made on programDir) with its Table folder and the start-up
// tables; false when it does not open.
inline bool OpenPlantDatabase(Database &db, const QString &programDir)
{
    QDir(programDir).mkpath(QStringLiteral("Table"));
    if (!db.open())
        return false;
    CreateDatabaseTable(db);
    return true;
}

// A direct station on COM1.
inline void InsertStation(Database &db, const QString &name, int saveTime = 300, int type = 0, int voltage = 0)
{
    db.insert(QStringLiteral("MainTable"), {{"Station", name},
                                            {"QuDong", "COM1"},
                                            {"Type", type},
                                            {"Voltage", voltage},
                                            {"SaveTime", saveTime},
                                            {"UseModem", false}});
}

// A unit of a station; more holds further columns.
inline void InsertUnit(Database &db, const QString &station, const QString &name, int address, int type, int mark = 1,
                       QVariantMap more = {})
{
    more.insert({{"Station", station}, {"FtuName", name}, {"Mark", mark}, {"FtuAddress", address}, {"FtuType", type}});
    db.insert(QStringLiteral("FtuTable"), more);
}

// A row of a point table (YcTable, YxTable) for a unit's point.
inline void InsertPoint(Database &db, const QString &table, const QString &station, const QString &unit,
                        const QString &point, QVariantMap fields)
{
    fields.insert({{"Station", station}, {"FtuName", unit}, {"Point", point}});
    db.insert(table, fields);
}

} // namespace scada::test
