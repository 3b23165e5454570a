#pragma once
// History rows as CSV text (UTF-8), written straight from SQLite statements
// without a QVariant or a QString per value. The text is the one the result
// grid shows: numbers, booleans and NULL as ResultTableModel::displayText
// gives them; texts, dates and times quoted where CSV needs it (a comma, a
// quote, a line break). Values stored in a form the fast path does not know
// (a real in a boolean field, text that is not plain UTF-8, a blob) go
// through the very conversions the grid uses, so every value reads the same
// as there.

#include "store/Schema.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <string>
#include <vector>

struct sqlite3_stmt;

namespace scada {

class HistoryCsv {
public:
    // layout: the fields of the statement's columns, in order. utf8Database:
    // the file stores its text as UTF-8 (PRAGMA encoding), so stored bytes
    // may be copied as they are.
    HistoryCsv(const TableDef &layout, bool utf8Database);

    // The header line: the field names, quoted where needed.
    std::string header() const;
    // Appends the statement's current row as one line.
    void appendRow(sqlite3_stmt *row, std::string &out) const;
    // The current row's display texts in field order (for a report).
    QStringList shownRow(sqlite3_stmt *row) const;

    // The value of a column as Qt's SQLite driver reads it (qlonglong,
    // double, QString, QByteArray; NULL as a null QString).
    static QVariant storedValue(sqlite3_stmt *row, int column);

private:
    void appendSlow(sqlite3_stmt *row, int column, std::string &out) const;

    QList<FieldDef> m_fields;
    std::vector<char> m_asShown; // numbers and booleans: written as shown, never quoted
    bool m_utf8;
};

// Appends a number as QString::number(v, 'g', QLocale::FloatingPointShortest)
// writes it (the grid's form of a Float field).
void AppendShortestNumber(std::string &out, double v);

// Appends text to a CSV line, in quotes (inner quotes doubled) when it holds
// a comma, a quote or a line break.
void AppendCsvText(std::string &out, const char *text, size_t size);

} // namespace scada
