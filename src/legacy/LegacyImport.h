#pragma once
// Moving a plant of the old program over: its Paradox tables (Table/*.db,
// the year folders of past months' backups included) become tables of the
// station's database in a new plant folder, and every other file of the old
// folder is copied byte for byte, except the old program's executables and
// libraries (*.exe, *.dll, *.ocx).
//
// The database is built under a temporary name beside its place and renamed
// when it is complete: an import that is killed leaves the new folder without
// a database, and the next run starts over. Tables land under the names and
// with the layouts the station uses (the analog daily tables with the trend
// index); fields are matched by name, a field the old table lacks stays
// empty, text is decoded by the table's code page (936 when it names none).
// A table that cannot be read is reported and left out; the others are
// imported all the same.

#include <QList>
#include <QString>
#include <QStringList>

namespace scada {
class Database;
}

namespace scada::legacy {

class ParadoxTable;

// Where a table file of the old program goes.
struct LegacyTarget {
    enum Kind { Startup, Daily, Monthly, Extra, Working, Other };
    Kind kind = Other;
    QString table;      // the station's name: "FtuTable", "YX20050312", "Yc200503"
    int dailyKind = -1; // 0 syc, 1 YX, 2 YM, 3 YC for daily tables
};
// fileName: the table's file name in any letter case ("yx20050312.db").
LegacyTarget TargetOfLegacyTable(const QString &fileName);

struct ImportedTable {
    QString table;
    qint64 rows = 0;
};

struct LegacyImportResult {
    // Set when nothing was done: the new folder already holds a database, or
    // the old folder has no tables. Says why.
    QString refused;
    bool alreadyHoldsDatabase = false;
    // Start-up tables first (in the station's order), then the rest by name.
    QList<ImportedTable> tables;
    // "<file>: <reason>" for each table or file that could not be brought over.
    QStringList errors;
    // "<file>: <text>" for tables skipped and fields left out.
    QStringList notes;

    qint64 rows() const;
    bool ok() const { return refused.isEmpty() && errors.isEmpty(); }
};

LegacyImportResult ImportLegacyPlant(const QString &oldDir, const QString &newDir);

// Appends the records of src to table (which exists in db with the station's
// layout), matching fields by name; names the old fields the table has no
// place for in leftOut. Text is decoded by src's code page. Throws ScadaError
// when a value does not fit its field (nothing is rolled back here).
qint64 ImportParadoxRecords(Database &db, const ParadoxTable &src, const QString &table, QStringList *leftOut);

} // namespace scada::legacy
