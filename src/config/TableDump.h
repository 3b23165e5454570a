#pragma once
// A table of the database as CSV text: a header of the field names, the rows
// in table order, "," between fields; text is quoted with '"' (doubled
// inside) only when it holds ',', '"' or a line break; booleans as 0/1, reals
// in their shortest round-trip form, NULL as nothing.

#include <QString>

class QTextStream;

namespace scada {

class Database;

// Throws EDBEngineError when the table does not exist.
void DumpTableCsv(const Database &db, const QString &table, QTextStream &out);
// One field of a row as CSV text.
QString CsvField(const QVariant &value);

} // namespace scada
