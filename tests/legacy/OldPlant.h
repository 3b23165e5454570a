/*
 * Writes an old program's plant folder for the import tests. PxFieldOf turns each station field
 * into a pxlib field, and WriteOldTable orders every row's values by a table definition and writes
 * one Paradox file in code page 936. WriteOldPlant uses both to write the station, its two units,
 * the point tables, an event day, an analog day and an event month. A PxField carries only a
 * pointer to its name, so callers keep the names in a list that lives as long as the fields.
 */
#pragma once
// An old program's plant folder written for the tests: Paradox tables of the
// station's own layouts (written with pxlib, lower-case file names where the
// old program's users left them so), and the plant files beside them.
#include "support/ParadoxWriter.h"
#include "support/TempDir.h"

#include "store/Schema.h"

#include <QDir>

namespace scada::test {

// The Paradox field of a station field.
inline PxField PxFieldOf(const FieldDef &f, QList<QByteArray> &names)
{
    // The returned field points into the bytes appended here, so names must outlive every field
    // made with it; one list can serve a whole table.
    names << f.name.toLatin1();
    switch (f.type) {
    case FieldType::String:
        return {names.last().constData(), pxfAlpha, f.size};
    case FieldType::Int16:
        return {names.last().constData(), pxfShort, 2};
    case FieldType::Int32:
        return {names.last().constData(), pxfLong, 4};
    case FieldType::Float:
        return {names.last().constData(), pxfNumber, 8};
    case FieldType::Date:
        return {names.last().constData(), pxfDate, 4};
    case FieldType::Time:
        return {names.last().constData(), pxfTime, 4};
    // Every other station type, the logicals among them, becomes a one-byte logical.
    default:
        return {names.last().constData(), pxfLogical, 1};
    }
}

// Writes file (relative to the plant) with def's fields; each row names its
// values by field.
inline bool WriteOldTable(const TempPlant &plant, const QString &file, const TableDef &def,
                          const QList<QVariantMap> &rows)
{
    QList<QByteArray> names;
    QList<PxField> fields;
    for (const FieldDef &f : def.fields)
        fields << PxFieldOf(f, names);
    QList<QVariantList> values;
    for (const QVariantMap &row : rows) {
        QVariantList v;
        // Values follow def's field order whatever order the row map has; a field the row leaves
        // out gets an invalid QVariant and is written blank.
        for (const FieldDef &f : def.fields)
            v << row.value(f.name);
        values << v;
    }
    // Creates the Table folder on first use.
    QDir().mkpath(QFileInfo(plant.file(file)).path());
    // Whether the table is keyed comes from the station's own definition.
    return WriteParadoxTable(plant.file(file), fields, values, 936, def.keyed);
}

inline TableDef StationTable(const char *name)
{
    // name must be a table the schema defines, since the lookup's result is dereferenced as it is.
    return *FindTableDef(QString::fromLatin1(name));
}

// Units "1#进线" (address 1, 20 channels) and "Feeder" (address 2, 10
// channels) of station "Riverside", with their point rows; a day of events
// and of analog history (12 March 2005) and a month of each.
inline void WriteOldPlant(const TempPlant &plant)
{
    const QString st = QStringLiteral("Riverside");
    WriteOldTable(
        plant, "Table/MainTable.db", StationTable("MainTable"),
        {{{"Station", st}, {"QuDong", "COM1"}, {"Type", 0}, {"Voltage", 400}, {"SaveTime", 300}, {"UseModem", false}}});
    // Each unit's name, address, unit type and number of channels.
    const struct {
        QString name;
        int address, type, channels;
    } units[] = {{QString::fromUtf8("1#进线"), 1, 1, 20}, {QStringLiteral("Feeder"), 2, 0, 10}};
    QList<QVariantMap> ftu, yc, yx, ym;
    // index runs on across units: 1 to 20 for the first unit, 21 to 30 for Feeder.
    int index = 0;
    for (const auto &u : units) {
        ftu << QVariantMap{{"Station", st},   {"FtuName", u.name},       {"Describe", QVariant()},
                           {"Mark", 1},       {"FtuAddress", u.address}, {"FtuType", u.type},
                           {"Enabled", true}, {"PassWord", "0001"}};
        for (int c = 1; c <= u.channels; ++c) {
            ++index;
            // Channels 1 to 4 of each unit are analog and flagged Yc, the rest Yx.
            const bool analog = c <= 4;
            yc << QVariantMap{{"Index", index},
                              {"OffIndex", c},
                              {"Station", st},
                              {"FtuName", u.name},
                              {"Point", QStringLiteral("Analog%1").arg(c)},
                              {"Quotiety", 1.0},
                              {"Quotiety_A", 1.0},
                              {"Quotiety_B", 0.0},
                              {"AlarmUpLimit", 200.0},
                              {"HeGeUpLimit", 1000.0},
                              {"Calculate", false},
                              {"YxYcFlag", analog ? "Yc" : "Yx"}};
            yx << QVariantMap{
                {"Index", index},
                {"OffIndex", c},
                {"Station", st},
                {"FtuName", u.name},
                {"Point", analog ? QStringLiteral("Analog%1").arg(c) : QStringLiteral("Digital%1").arg(c)},
                {"AlarmLevel", 0},
                {"AlarmEnabled", true},
                {"ControlEnabled", true},
                {"NormalColor", 65280},
                {"AlarmColor", 255},
                {"TouchKind", 0},
                {"SoundEnabled", false},
                {"SaveDays", 30},
                {"YxYcFlag", analog ? "Yc" : "Yx"}};
        }
        // Five pulse points per unit, numbered on from the table's size: 1 to 5, then 6 to 10.
        for (int c = 1; c <= 5; ++c)
            ym << QVariantMap{{"Index", int(ym.size()) + 1},
                              {"OffIndex", c},
                              {"Station", st},
                              {"FtuName", u.name},
                              {"Point", QStringLiteral("Pulse%1").arg(c)},
                              {"Quotiety", 1.0}};
    }
    // Lower-case names, as the old program's users left some of them.
    WriteOldTable(plant, "Table/ftutable.db", StationTable("FtuTable"), ftu);
    WriteOldTable(plant, "Table/YCTable.db", StationTable("YcTable"), yc);
    WriteOldTable(plant, "Table/YxTable.DB", StationTable("YxTable"), yx);
    WriteOldTable(plant, "Table/YmTable.db", StationTable("YmTable"), ym);
    // Tables the import must still create, written with no rows.
    for (const char *t : {"VarTable", "YcDataTable", "StationYcDataTable", "YxDataTable", "YmDataTable"})
        WriteOldTable(plant, QStringLiteral("Table/%1.db").arg(t), StationTable(t), {});

    QList<QVariantMap> events;
    // Three events alternating units 0, 1, 0 on Digital5 to Digital7 at 08:30:00 to 08:30:02; only
    // the third sets AlarmOn, and to false.
    for (int i = 0; i < 3; ++i)
        events << QVariantMap{{"Index", i + 1},
                              {"Station", st},
                              {"FtuName", units[i % 2].name},
                              {"Point", QStringLiteral("Digital%1").arg(5 + i)},
                              {"Riqi", QDate(2005, 3, 12)},
                              {"Shijian", QTime(8, 30, i)},
                              {"Property", QString::fromUtf8("开关")},
                              {"StateChange", "Off-->On"},
                              {"Level", 0},
                              {"Days", 30},
                              {"AlarmOn", i == 2 ? QVariant(false) : QVariant()}};
    WriteOldTable(plant, "Table/yx20050312.db", StationTable("YxDataTable"), events);
    QList<QVariantMap> samples;
    // One sample every half hour: i = 3 gives 01:30 and the value 103; SjType is 1 on even i.
    for (int i = 0; i < 48; ++i)
        samples << QVariantMap{{"Index", i + 1},
                               {"Station", st},
                               {"FtuName", units[0].name},
                               {"PointName", "Analog1"},
                               {"Riqi", QDate(2005, 3, 12)},
                               {"Shijian", QTime(i / 2, (i % 2) * 30, 0)},
                               {"Value", 100.0 + i},
                               {"SjType", i % 2 == 0 ? 1 : 0}};
    WriteOldTable(plant, "Table/YC20050312.db", StationTable("YcDataTable"), samples);
    // The month table gets the first two events under its own backup layout.
    WriteOldTable(plant, "Table/Yx200502.db", BackupTableDef("Yx200502"), events.mid(0, 2));
}

} // namespace scada::test
