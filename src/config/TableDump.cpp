/*
 * Writes one database table as CSV text. The table layout fixes the field order for both the
 * header and every row, and CsvField turns each value into text by its type, quoting only text
 * that needs it. Every line, the header included, ends with a bare '\n'.
 */
#include "config/TableDump.h"

#include "common/Errors.h"
#include "config/ConfigStore.h"
#include "store/Database.h"

#include <QDate>
#include <QTextStream>
#include <QTime>

namespace scada {

namespace {

QString quoted(const QString &s)
{
    // Example: a"b,c is written as "a""b,c".
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

QString CsvField(const QVariant &value)
{
    // A null or invalid value gives an empty cell, which reads the same as an empty string.
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return RealText(value.toDouble());
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss"));
    default:
        // Integers, strings and any other types go through toString and are quoted when needed;
        // dates and times are not quoted, because their formats contain no comma or quote.
        return quoted(value.toString());
    }
}

void DumpTableCsv(const Database &db, const QString &table, QTextStream &out)
{
    const TableDef def = db.layout(table);
    // An unknown table throws before anything is written to out.
    if (!def.isValid())
        throw EDBEngineError(QStringLiteral("Table does not exist: %1").arg(table));
    QStringList header;
    for (const FieldDef &f : def.fields)
        header << quoted(f.name);
    out << header.join(QLatin1Char(',')) << '\n';
    for (const QVariantMap &row : db.rows(def.name)) {
        QStringList cells;
        for (const FieldDef &f : def.fields)
            cells << CsvField(row.value(f.name));
        out << cells.join(QLatin1Char(',')) << '\n';
    }
}

} // namespace scada
