/*
 * Brings an old plant folder into a new one. ImportLegacyPlant first refuses when the new folder
 * already holds the final database or the old one has no table folder, then copies the other files
 * and gathers the `.db` files, classifying each with TargetOfLegacyTable and sorting them so
 * start-up tables come first. It builds the database under a temporary name in one transaction,
 * with a savepoint per table so a failing table is rolled back and reported while the others stay.
 * ImportParadoxRecords matches fields by name and converts each value through stored(), which
 * caches repeated text and dates in Column. Only a rename after the commit puts the file in place;
 * on any failure the temporary files go and the table list is cleared.
 */
#include "legacy/LegacyImport.h"

#include "common/Errors.h"
#include "legacy/ParadoxTable.h"
#include "store/Database.h"
#include "store/StoreSetup.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>

#include <algorithm>
#include <memory>

namespace scada::legacy {

namespace {

// The database's final name in the Table folder. The build writes to the same name with ".import"
// appended, so a killed run never leaves a file under the final name.
const char *const kDatabaseFile = "DuvUrovuDe.sqlite";
const char *const kBuildingFile = "DuvUrovuDe.sqlite.import";

// True for an empty view as well, so callers check the length before relying on it.
bool allDigits(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// Text of one code page; plain ASCII needs no decoder.
class TextDecoder {
public:
    // Code page 0 means the table names none and becomes 936. The decoder names are tried in
    // order, "GBK" for 936 and otherwise "cp<n>", then "windows-<n>"; the first one Qt knows is
    // kept. For 1252 that is "cp1252", then "windows-1252". isValid is false only when neither
    // name is known.
    explicit TextDecoder(int codePage) : m_codePage(codePage == 0 ? 936 : codePage)
    {
        const QByteArray names[] = {m_codePage == 936 ? QByteArray("GBK") : "cp" + QByteArray::number(m_codePage),
                                    "windows-" + QByteArray::number(m_codePage)};
        for (const QByteArray &name : names) {
            m_decoder = QStringDecoder(name.constData(), QStringDecoder::Flag::Stateless);
            if (m_decoder.isValid())
                break;
        }
    }
    bool isValid() const { return m_decoder.isValid(); }
    int codePage() const { return m_codePage; }
    QString decode(QByteArrayView bytes)
    {
        // Bytes below 0x80 are converted through Latin-1 without the decoder, which is the common
        // case for names made only of ASCII.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
            return QString::fromLatin1(bytes);
        return m_decoder.decode(bytes);
    }

private:
    int m_codePage;
    QStringDecoder m_decoder;
};

// One field of the station's layout and the old field it is read from.
struct Column {
    FieldDef target;
    quint8 type = 0;
    int offset = 0;
    int size = 0;
    // The last text and date read: names and days repeat down a daily table.
    QByteArray lastBytes;
    QVariant lastText;
    // -1 never equals a valid Julian day, so the first date is always formatted.
    qint64 lastDay = -1;
    QVariant lastDate;
};

// Builds "HH:MM:SS" by hand and drops the milliseconds. For example, 3723500 ms gives s = 3723,
// then h = 1, m = 2 and sec = 3, which yields "01:02:03". timeAt keeps times under one day, so h
// never needs more than two digits.
QString hhmmss(const QTime &t)
{
    const int s = t.msecsSinceStartOfDay() / 1000;
    const int h = s / 3600, m = s / 60 % 60, sec = s % 60;
    const char text[8] = {char('0' + h / 10),   char('0' + h % 10),  ':', char('0' + m / 10), char('0' + m % 10), ':',
                          char('0' + sec / 10), char('0' + sec % 10)};
    return QString::fromLatin1(text, 8);
}

// The old field's value as it comes: text, whole number, double, bool,
// date or time; null for a blank field.
QVariant natural(Column &c, const char *record, TextDecoder &text)
{
    const char *p = record + c.offset;
    switch (c.type) {
    case PxAlpha: {
        // An alpha field that is empty after trimming is blank and yields null, not an empty
        // string.
        const QByteArrayView bytes = ParadoxTable::alphaAt(p, c.size);
        if (bytes.isEmpty())
            return {};
        // Decodes only when the bytes differ from the previous record's. A point name repeated
        // down a daily table is decoded once and then returned from the cache.
        if (bytes != QByteArrayView(c.lastBytes)) {
            c.lastBytes = bytes.toByteArray();
            c.lastText = text.decode(bytes);
        }
        return c.lastText;
    }
    case PxShort:
    case PxLong:
    case PxAutoInc:
        // integerAt returns nothing for an all-zero field, which is how a blank number is stored.
        // A blank therefore becomes null rather than 0.
        if (const auto v = ParadoxTable::integerAt(p, c.size))
            return *v;
        return {};
    case PxNumber:
    case PxCurrency:
        if (const auto v = ParadoxTable::numberAt(p))
            return *v;
        return {};
    case PxLogical:
        if (const auto v = ParadoxTable::logicalAt(p))
            return *v;
        return {};
    case PxDate:
        if (const auto v = ParadoxTable::dateAt(p))
            return *v;
        return {};
    case PxTime:
        if (const auto v = ParadoxTable::timeAt(p))
            return *v;
        return {};
    default:
        return {};
    }
}

// The value as the station stores it in the column's field.
QVariant stored(Column &c, const char *record, TextDecoder &text)
{
    // Four common conversions are done directly before the generic Database::toStorage path. Dates
    // become "yyyy-MM-dd" text, reformatted only when the Julian day changes. Times become
    // "HH:MM:SS". Numbers go to Float fields as doubles. Text longer than a sized String field is
    // cut to that many characters after decoding.
    const FieldType to = c.target.type;
    if (c.type == PxDate && to == FieldType::Date) {
        const auto d = ParadoxTable::dateAt(record + c.offset);
        if (!d)
            return {};
        if (d->toJulianDay() != c.lastDay) {
            c.lastDay = d->toJulianDay();
            c.lastDate = d->toString(QStringLiteral("yyyy-MM-dd"));
        }
        return c.lastDate;
    }
    if (c.type == PxTime && to == FieldType::Time) {
        const auto t = ParadoxTable::timeAt(record + c.offset);
        return t ? QVariant(hhmmss(*t)) : QVariant();
    }
    if ((c.type == PxNumber || c.type == PxCurrency) && to == FieldType::Float) {
        const auto v = ParadoxTable::numberAt(record + c.offset);
        return v ? QVariant(*v) : QVariant();
    }
    if (c.type == PxAlpha && to == FieldType::String && c.target.size > 0) {
        QVariant v = natural(c, record, text);
        if (v.isNull() || v.toString().size() <= c.target.size)
            return v;
        // For example, with a target size of 8, "ABCDEFGHIJ" is stored as "ABCDEFGH".
        return v.toString().left(c.target.size);
    }
    // Every other pair of types goes through the station's own conversion. A ScadaError from here
    // is caught in ImportParadoxRecords and given the record number, field name and old type.
    return Database::toStorage(c.target, natural(c, record, text));
}

// The old field type's name, used only in the error message of a value that cannot be stored; "?"
// for any other code.
const char *kindName(quint8 type)
{
    switch (type) {
    case PxAlpha:
        return "Alpha";
    case PxDate:
        return "Date";
    case PxShort:
        return "Short";
    case PxLong:
        return "Long";
    case PxCurrency:
        return "Currency";
    case PxNumber:
        return "Number";
    case PxLogical:
        return "Logical";
    case PxTime:
        return "Time";
    case PxAutoInc:
        return "AutoInc";
    default:
        return "?";
    }
}

// Removes the build file and its SQLite side files. A file that does not exist is simply not
// removed, so this can run both before a build and after a failed one.
void removeBuilding(const QString &tableDir)
{
    const QString base = tableDir + QLatin1Char('/') + QLatin1String(kBuildingFile);
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(base + QLatin1String(suffix));
}

bool isProgramFile(const QString &name)
{
    // The suffix is compared in lower case, so "Setup.EXE" is skipped as well.
    const QString suffix = QFileInfo(name).suffix().toLower();
    return suffix == QLatin1String("exe") || suffix == QLatin1String("dll") || suffix == QLatin1String("ocx");
}

// The old folder's table folder, whatever the case of its name; empty when there is none.
QString findTableDir(const QString &oldDir)
{
    // Hidden folders count too; the first name in entry-list order that equals "Table" in any
    // letter case wins.
    const QStringList dirs = QDir(oldDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString &d : dirs)
        if (d.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0)
            return QDir(oldDir).filePath(d);
    return {};
}

// Copies every file of oldDir to newDir but the tables of the table folder
// (they are imported) and the old program's executables and libraries.
void copyPlantFiles(const QString &oldDir, const QString &tableDir, const QString &newDir, LegacyImportResult &r)
{
    // newDir already exists when this runs (ImportLegacyPlant creates it first), so its canonical
    // path is real and the comparison is meaningful.
    const QString oldCanonical = QFileInfo(oldDir).canonicalFilePath();
    const QString newCanonical = QFileInfo(newDir).canonicalFilePath();
    if (oldCanonical == newCanonical)
        return; // imported in place: the files are where they belong
    const QDir from(oldDir);
    const QDir to(newDir);
    const QString tableCanonical = QFileInfo(tableDir).canonicalFilePath();
    QDirIterator it(oldDir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString canonical = info.canonicalFilePath();
        // The new folder inside the old one is not copied into itself.
        if (canonical == newCanonical || canonical.startsWith(newCanonical + QLatin1Char('/')))
            continue;
        QString rel = from.relativeFilePath(path);
        const bool inTables = canonical.startsWith(tableCanonical + QLatin1Char('/'));
        if (inTables) {
            // The table folder is a direct child of oldDir, so the first path component is its
            // name, whatever its case. That component is replaced and the rest is kept with its
            // slash, so "table/2005/a.txt" is copied as "Table/2005/a.txt".
            rel = QStringLiteral("Table") + rel.mid(rel.indexOf(QLatin1Char('/')));
            const QString name = info.fileName();
            // Table files, and anything whose name begins with the database name (including its
            // side files), are not copied because the import rebuilds them.
            if (info.isFile() && (name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) ||
                                  name.startsWith(QLatin1String(kDatabaseFile), Qt::CaseInsensitive)))
                continue;
        } else if (canonical == tableCanonical) {
            rel = QStringLiteral("Table");
        }
        // Directories are created even when empty, so the folder tree matches the old one.
        if (info.isDir()) {
            to.mkpath(rel);
            continue;
        }
        if (isProgramFile(rel))
            continue;
        const QString target = to.filePath(rel);
        to.mkpath(QFileInfo(rel).path());
        // QFile::copy does not overwrite, so an earlier copy is removed first.
        if (QFileInfo::exists(target))
            QFile::remove(target);
        QFile source(path);
        // A failed copy is reported and the walk goes on; it does not stop the import of the
        // tables.
        if (!source.copy(target)) {
            r.errors << QStringLiteral("%1: cannot copy: %2").arg(rel, source.errorString());
            continue;
        }
        const QString lower = info.fileName().toLower();
        // The two user files are narrowed to owner read and write after the copy.
        if (lower == QLatin1String("users.paw") || lower == QLatin1String("users.bak"))
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

struct TableFile {
    QString path;
    QString shown; // relative to the table folder
    LegacyTarget target;
    // Sort key: a start-up table's index, the alarm-acknowledge table right after them, and
    // everything else after that.
    int order = 0;
};

int startupOrder(const QString &table)
{
    // A table not among the start-up tables gets size(). The only such caller is the Extra table,
    // which therefore sorts just after them.
    const QList<TableDef> &startup = StartupTables();
    for (int i = 0; i < startup.size(); ++i)
        if (startup[i].name == table)
            return i;
    return int(startup.size()); // AlarmAckTable after them
}

// Creates the table the records go to when the new plant does not have it yet.
void makeTarget(Database &db, const LegacyTarget &t)
{
    // Start-up and Extra tables are created only when missing. A daily table is created from its
    // kind's template without that check; a second file for the same table has already been turned
    // away by cameFrom in ImportLegacyPlant. Working and Other files never reach here.
    switch (t.kind) {
    case LegacyTarget::Startup:
        if (!db.hasTable(t.table))
            db.createTable(*FindTableDef(t.table));
        break;
    case LegacyTarget::Daily:
        // The trend index follows the rows (CreateDailyIndex).
        db.createTableLike(DailyTemplateTable(t.dailyKind), t.table);
        break;
    case LegacyTarget::Monthly:
        CreateBackupTable(db, t.table);
        break;
    case LegacyTarget::Extra:
        if (!db.hasTable(t.table))
            db.createTable(AlarmAckTableDef());
        break;
    case LegacyTarget::Working:
    case LegacyTarget::Other:
        break;
    }
}

} // namespace

LegacyTarget TargetOfLegacyTable(const QString &fileName)
{
    // Checks are made in this order: a "temp" prefix, the start-up table names, the
    // alarm-acknowledge table, daily names, then monthly names. Anything left is Other.
    const QString name = StripDbSuffix(QFileInfo(fileName).fileName());
    LegacyTarget t;
    if (name.startsWith(QLatin1String("temp"), Qt::CaseInsensitive)) {
        t.kind = LegacyTarget::Working;
        return t;
    }
    for (const TableDef &def : StartupTables()) {
        if (def.name.compare(name, Qt::CaseInsensitive) == 0) {
            t.kind = LegacyTarget::Startup;
            t.table = def.name;
            return t;
        }
    }
    if (AlarmAckTableDef().name.compare(name, Qt::CaseInsensitive) == 0) {
        t.kind = LegacyTarget::Extra;
        t.table = AlarmAckTableDef().name;
        return t;
    }
    for (int kind = 0; kind < 4; ++kind) {
        // The prefix is taken from the station's own naming by formatting a daily name for a fixed
        // day and chopping its 8 date digits. The old name must be that prefix plus exactly 8
        // digits, in any case. The table is then renamed in the station's letter case, so
        // "yx20050312" becomes "YX20050312".
        const QString prefix = StripDbSuffix(DailyTableName(kind, QDate(2000, 1, 1))).chopped(8);
        const QStringView digits = QStringView(name).mid(prefix.size());
        if (name.size() == prefix.size() + 8 && name.startsWith(prefix, Qt::CaseInsensitive) && allDigits(digits)) {
            const QDate day = QDate::fromString(digits.toString(), QStringLiteral("yyyyMMdd"));
            // A day that does not exist, such as 20050230, does not match here and the file ends
            // up as Other.
            if (day.isValid()) {
                t.kind = LegacyTarget::Daily;
                t.dailyKind = kind;
                t.table = StripDbSuffix(DailyTableName(kind, day));
                return t;
            }
        }
    }
    // Monthly names are exactly 8 characters: "Yx" or "Yc" followed by yyyyMM. "Yc200503" gives
    // year 2005 and month 3, while month 00 or 13 falls through to Other.
    for (const char *prefix : {"Yx", "Yc"}) {
        const QStringView digits = QStringView(name).mid(2);
        if (name.size() == 8 && name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive) && allDigits(digits)) {
            const int year = digits.left(4).toInt();
            const int month = digits.mid(4).toInt();
            if (year >= 1 && month >= 1 && month <= 12) {
                t.kind = LegacyTarget::Monthly;
                t.table = MonthlyBackupTableName(QLatin1String(prefix), year, month);
                return t;
            }
        }
    }
    return t;
}

qint64 LegacyImportResult::rows() const
{
    // The total across the tables that were imported. It is 0 after a failed build, because the
    // list is then cleared.
    qint64 n = 0;
    for (const ImportedTable &t : tables)
        n += t.rows;
    return n;
}

qint64 ImportParadoxRecords(Database &db, const ParadoxTable &src, const QString &table, QStringList *leftOut)
{
    // The layout comes from db, so the table must already exist there (makeTarget creates it). The
    // code page is checked before any row is written.
    const TableDef layout = db.layout(table);
    if (!layout.isValid())
        throw EDBEngineError(QStringLiteral("Table does not exist: ") + table);
    TextDecoder text(src.codePage());
    if (!text.isValid())
        throw ScadaError(QStringLiteral("code page %1 cannot be decoded").arg(text.codePage()));

    std::vector<Column> columns;
    QStringList names;
    // Only fields found in both tables get a column. The column order equals the placeholder
    // order, so bind index i matches columns[i]. Station fields the old table lacks are not named
    // in the INSERT and stay empty.
    for (const FieldDef &f : layout.fields) {
        const int i = src.fieldIndex(f.name);
        if (i < 0)
            continue; // stays empty
        const ParadoxField &from = src.fields()[i];
        Column c;
        c.target = f;
        c.type = from.type;
        c.offset = from.offset;
        c.size = from.size;
        columns.push_back(c);
        names << QuoteIdentifier(f.name);
    }
    if (leftOut)
        for (const ParadoxField &f : src.fields())
            if (layout.fieldIndex(f.name) < 0)
                *leftOut << f.name;

    QSqlQuery insert(db.connection());
    // When no field matches, each record still inserts a row made of default values.
    const QString sql = names.isEmpty()
                            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(QuoteIdentifier(layout.name))
                            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(QuoteIdentifier(layout.name), names.join(QLatin1String(", ")),
                                       QStringList(names.size(), QStringLiteral("?")).join(", "));
    if (!insert.prepare(sql))
        throw EDBEngineError(sql + QStringLiteral(": ") + insert.lastError().text());
    qint64 done = 0;
    // Each record binds every column and runs the prepared insert. A conversion error is thrown
    // again with the record's 1-based number, giving messages such as "record 12, field Value
    // (Number): ...". Rows already inserted stay; undoing them is left to the caller's savepoint.
    src.forEachRecord([&](const char *record) {
        for (size_t i = 0; i < columns.size(); ++i) {
            Column &c = columns[i];
            try {
                insert.bindValue(int(i), stored(c, record, text));
            } catch (const ScadaError &e) {
                throw ScadaError(QStringLiteral("record %1, field %2 (%3): %4")
                                     .arg(done + 1)
                                     .arg(c.target.name, QLatin1String(kindName(c.type)), e.message()));
            }
        }
        if (!insert.exec())
            throw EDBEngineError(QStringLiteral("record %1: %2").arg(done + 1).arg(insert.lastError().text()));
        ++done;
    });
    return done;
}

LegacyImportResult ImportLegacyPlant(const QString &oldDir, const QString &newDir)
{
    LegacyImportResult r;
    // The database is checked under its final name. Because the build name differs, a leftover
    // from a killed run does not trigger a refusal.
    const QString finalFile = QDir(newDir).filePath(QStringLiteral("Table/") + QLatin1String(kDatabaseFile));
    if (QFileInfo::exists(finalFile)) {
        r.alreadyHoldsDatabase = true;
        r.refused = QStringLiteral("%1: the plant already holds a database; nothing imported")
                        .arg(QDir::toNativeSeparators(finalFile));
        return r;
    }
    const QString tableDir = findTableDir(oldDir);
    if (tableDir.isEmpty()) {
        r.refused = QStringLiteral("%1: no Table folder of the old program; nothing imported")
                        .arg(QDir::toNativeSeparators(oldDir));
        return r;
    }
    if (!QDir().mkpath(newDir + QStringLiteral("/Table"))) {
        r.refused = QStringLiteral("%1: cannot create the plant folder").arg(QDir::toNativeSeparators(newDir));
        return r;
    }

    // Copy errors go into r.errors but do not stop the import of the tables.
    copyPlantFiles(oldDir, tableDir, newDir, r);

    // The tables, start-up tables first, then by the station's name.
    QList<TableFile> files;
    const QDir tables(tableDir);
    // The walk includes subfolders, so the year folders of monthly backups are found. Only files
    // ending in ".db" are considered. Working tables are skipped silently, and unknown ones are
    // skipped with a note.
    QDirIterator it(tableDir, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".db"), Qt::CaseInsensitive))
            continue;
        TableFile f{path, tables.relativeFilePath(path), TargetOfLegacyTable(path), 0};
        if (f.target.kind == LegacyTarget::Working)
            continue;
        if (f.target.kind == LegacyTarget::Other) {
            r.notes << QStringLiteral("%1: not a table of the station; skipped").arg(f.shown);
            continue;
        }
        // With n start-up tables, they sort as 0 to n-1, the alarm-acknowledge table as n, and
        // daily and monthly tables as n+1.
        f.order = (f.target.kind == LegacyTarget::Startup || f.target.kind == LegacyTarget::Extra)
                      ? startupOrder(f.target.table)
                      : int(StartupTables().size()) + 1;
        files << f;
    }
    // Ties are broken by the station's table name and then by path, so the order is fixed. When
    // two files map to the same table, the first file in this order is imported.
    std::sort(files.begin(), files.end(), [](const TableFile &a, const TableFile &b) {
        if (a.order != b.order)
            return a.order < b.order;
        if (a.target.table != b.target.table)
            return a.target.table < b.target.table;
        return a.shown < b.shown;
    });

    const QString tableFolder = newDir + QStringLiteral("/Table");
    // Removes a build file left by a run that was killed, so the build starts over.
    removeBuilding(tableFolder);
    bool built = false;
    {
        // The block ends the Database object's life before the rename below.
        Database db(newDir, QLatin1String(kBuildingFile));
        if (!db.open()) {
            r.errors << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(db.filePath()), db.lastError());
            removeBuilding(tableFolder);
            return r;
        }
        try {
            CreateDatabaseTable(db);
            // The file is not the plant's until it is renamed: no write-ahead
            // log, one transaction, one sync at its end.
            db.exec(QStringLiteral("PRAGMA journal_mode=MEMORY"));
            // SQLite reads a negative cache_size as KiB, so this asks for a 64 MiB page cache.
            db.exec(QStringLiteral("PRAGMA cache_size=-65536"));
            db.begin();
            // Keyed by lower case, so "ftutable.db" and "FtuTable.db" count as the same table. An
            // entry is made only after a table imports, so a failed file does not block a later
            // file for the same table.
            QHash<QString, QString> cameFrom; // table (lower case) -> file
            for (const TableFile &f : files) {
                const QString key = f.target.table.toLower();
                if (cameFrom.contains(key)) {
                    r.errors << QStringLiteral("%1: %2 came already from %3; left out")
                                    .arg(f.shown, f.target.table, cameFrom.value(key));
                    continue;
                }
                QFile file(f.path);
                if (!file.open(QIODevice::ReadOnly)) {
                    r.errors << QStringLiteral("%1: %2").arg(f.shown, file.errorString());
                    continue;
                }
                // Mapped when it can be: a year of daily tables is large.
                QByteArray readBytes;
                // An empty file, or one that cannot be mapped, is read into memory instead. src
                // keeps pointers into these bytes. It is declared after file and readBytes, so it
                // is destroyed before them at the end of each pass.
                const uchar *mapped = file.size() > 0 ? file.map(0, file.size()) : nullptr;
                if (!mapped)
                    readBytes = file.readAll();
                const QByteArrayView bytes = mapped ? QByteArrayView(mapped, file.size()) : QByteArrayView(readBytes);
                ParadoxTable src;
                if (!src.read(bytes)) {
                    r.errors << QStringLiteral("%1: %2").arg(f.shown, src.error());
                    continue;
                }
                // One savepoint per table lets a failure undo only this table's creation and rows,
                // while the outer transaction keeps the others.
                db.exec(QStringLiteral("SAVEPOINT legacy_table"));
                try {
                    makeTarget(db, f.target);
                    QStringList leftOut;
                    const qint64 rows = ImportParadoxRecords(db, src, f.target.table, &leftOut);
                    // The daily index is built after the rows are inserted, not kept up to date
                    // row by row.
                    if (f.target.kind == LegacyTarget::Daily)
                        CreateDailyIndex(db, f.target.dailyKind, f.target.table);
                    db.exec(QStringLiteral("RELEASE legacy_table"));
                    cameFrom.insert(key, f.shown);
                    for (const QString &field : leftOut)
                        r.notes << QStringLiteral("%1: field %2 has no place in %3; left out")
                                       .arg(f.shown, field, f.target.table);
                    r.tables << ImportedTable{f.target.table, rows};
                } catch (const ScadaError &e) {
                    // ROLLBACK TO leaves the savepoint open, so it is released as well. Layouts
                    // are invalidated because the table's creation may have just been undone.
                    db.exec(QStringLiteral("ROLLBACK TO legacy_table"));
                    db.exec(QStringLiteral("RELEASE legacy_table"));
                    db.invalidateLayouts();
                    r.errors << QStringLiteral("%1: %2").arg(f.shown, e.message());
                }
            }
            // The only point at which built becomes true. An exception from setup, begin or commit
            // leaves it false, and the outer catch reports it.
            db.commit();
            built = true;
        } catch (const ScadaError &e) {
            r.errors << QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(db.filePath()), e.message());
        }
        db.close();
    }
    // The final name was absent at the start. Whether the build failed or the rename did, nothing
    // counts as imported: the list is cleared and the temporary files are removed.
    if (!built || !QFile::rename(tableFolder + QLatin1Char('/') + QLatin1String(kBuildingFile), finalFile)) {
        if (built)
            r.errors << QStringLiteral("%1: cannot put the database in place").arg(QDir::toNativeSeparators(finalFile));
        r.tables.clear();
        removeBuilding(tableFolder);
    }
    return r;
}

} // namespace scada::legacy
