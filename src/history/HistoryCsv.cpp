/*
 * Turns the current row of a prepared SQLite statement into one CSV line. appendRow picks a fast
 * path for each column from the column's stored type and the field's declared type. Any case it
 * cannot write directly goes to appendSlow, which rebuilds the QVariant with storedValue and
 * renders it with ResultTableModel::displayText, or as quoted text. shownRow uses only that slower
 * conversion, for every column. AppendShortestNumber builds the shortest form of a double from
 * std::to_chars output, choosing between scientific and decimal layouts.
 */
#include "history/HistoryCsv.h"

#include "history/ResultTableModel.h"

#include <QByteArray>
#include <QLocale>

#include <sqlite3.h>

#include <charconv>
#include <cmath>
#include <cstring>

namespace scada {

namespace {

// Numbers and booleans are written as the grid shows them, never quoted.
bool writtenAsShown(FieldType t)
{
    return t == FieldType::Bool || t == FieldType::Float || t == FieldType::Int16 || t == FieldType::Int32;
}

// True when the bytes are UTF-8 that SQLite hands to Qt unchanged: no
// malformed or overlong sequence, no surrogate, nothing above U+10FFFF and
// neither U+FFFE nor U+FFFF (which SQLite turns into U+FFFD).
bool plainUtf8(const unsigned char *s, size_t n)
{
    // Lead bytes C0, C1 and F5 to FF are refused outright: C0 and C1 can only start overlong
    // two-byte forms, and F5 and above would lie beyond U+10FFFF.
    size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, so a sequence cut off by the end of the
        // buffer is refused rather than read past it.
        if (i + size_t(more) >= n)
            return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned b = s[i + size_t(k)];
            if ((b & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (b & 0x3F);
        }
        // This catches overlong three- and four-byte forms (E0 80 80 decodes to 0) and code points
        // past U+10FFFF (F4 90 80 80); two-byte overlongs were already excluded by the C2 lower
        // bound.
        if ((more == 2 && cp < 0x800) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF)
            return false;
        i += size_t(more) + 1;
    }
    return true;
}

void appendInteger(std::string &out, long long v)
{
    // 24 bytes hold the longest long long, "-9223372036854775808", which is 20 characters.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, size_t(r.ptr - buf));
}

void appendUtf8(std::string &out, const QString &s)
{
    const QByteArray b = s.toUtf8();
    out.append(b.constData(), size_t(b.size()));
}

} // namespace

void AppendShortestNumber(std::string &out, double v)
{
    if (!std::isfinite(v) || v == 0) {
        // "inf", "nan", and zero without its sign, as Qt writes them
        out += QString::number(v, 'g', QLocale::FloatingPointShortest).toStdString();
        return;
    }
    // The shortest digits that read back as v, in scientific form: the
    // form Qt writes when it is shorter than the decimal one.
    char sci[40];
    // Example: 1234.5 gives "1.2345e+03", so the digits are "12345" (n 5), the exponent is 3 and
    // point is 4.
    const auto r = std::to_chars(sci, sci + sizeof sci, v, std::chars_format::scientific);
    const char *end = r.ptr;
    const char *e = static_cast<const char *>(std::memchr(sci, 'e', size_t(end - sci)));
    const bool negative = sci[0] == '-';
    const char *m = sci + (negative ? 1 : 0);
    // A shortest round-trip double has at most 17 significant digits, so 20 is enough.
    char digits[20];
    int n = 0;
    for (const char *p = m; p < e; ++p)
        if (*p != '.')
            digits[n++] = *p;
    int exponent = 0;
    // std::from_chars does not accept a leading '+', so it is skipped; a '-' is parsed with the
    // exponent.
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    const int point = exponent + 1; // digits before the decimal point
    // Both lengths leave the sign out, since m starts after it. For 1234.5, "1.2345" plus "e+03"
    // makes 10, against 6 for "1234.5", so the decimal form wins. For 0.0001, "1e-04" makes 5,
    // against 6 for "0.0001", so the scientific form wins. A tie, as for 0.001 (5 each), goes to
    // decimal.
    const int sciLength = int(e - m) + int(end - e);
    const int decimalLength = point <= 0 ? 2 - point + n : point < n ? n + 1 : point;
    if (sciLength < decimalLength) {
        out.append(sci, size_t(end - sci));
        return;
    }
    if (negative)
        out += '-';
    if (point <= 0) {
        out += "0.";
        out.append(size_t(-point), '0');
        out.append(digits, size_t(n));
    } else if (point < n) {
        out.append(digits, size_t(point));
        out += '.';
        out.append(digits + point, size_t(n - point));
    } else {
        out.append(digits, size_t(n));
        out.append(size_t(point - n), '0');
    }
}

void AppendCsvText(std::string &out, const char *text, size_t size)
{
    bool quote = false;
    // The scan stops at the first byte that needs quoting.
    for (size_t i = 0; i < size && !quote; ++i) {
        const char c = text[i];
        quote = c == ',' || c == '"' || c == '\n' || c == '\r';
    }
    if (!quote) {
        out.append(text, size);
        return;
    }
    out += '"';
    for (size_t i = 0; i < size; ++i) {
        // Inner quotes are doubled, so a"b becomes "a""b".
        if (text[i] == '"')
            out += '"';
        out += text[i];
    }
    out += '"';
}

HistoryCsv::HistoryCsv(const TableDef &layout, bool utf8Database) : m_fields(layout.fields), m_utf8(utf8Database)
{
    // The number-or-boolean flag is worked out once per field, so each row only looks it up.
    for (const FieldDef &f : m_fields)
        m_asShown.push_back(writtenAsShown(f.type));
}

std::string HistoryCsv::header() const
{
    std::string out;
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (i)
            out += ',';
        const QByteArray name = m_fields[i].name.toUtf8();
        AppendCsvText(out, name.constData(), size_t(name.size()));
    }
    out += '\n';
    return out;
}

QVariant HistoryCsv::storedValue(sqlite3_stmt *row, int column)
{
    switch (sqlite3_column_type(row, column)) {
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_column_blob(row, column)),
                          sqlite3_column_bytes(row, column));
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_column_int64(row, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(row, column);
    case SQLITE_NULL:
        // NULL becomes a null QString variant, so displayText sees a null value of a known type.
        return QVariant(QMetaType::fromType<QString>());
    default: {
        // The TEXT case lands here; SQLite converts the text to UTF-16, which becomes the QString.
        const void *text = sqlite3_column_text16(row, column);
        return QString(static_cast<const QChar *>(text),
                       sqlite3_column_bytes16(row, column) / qsizetype(sizeof(QChar)));
    }
    }
}

void HistoryCsv::appendSlow(sqlite3_stmt *row, int column, std::string &out) const
{
    const FieldDef &f = m_fields[column];
    const QVariant v = storedValue(row, column);
    // Numbers, booleans and NULL always get displayText's form, unquoted; every other value is
    // written as its string, with CSV quoting.
    if (m_asShown[size_t(column)] || v.isNull()) {
        appendUtf8(out, ResultTableModel::displayText(f, v));
        return;
    }
    const QByteArray text = v.toString().toUtf8();
    AppendCsvText(out, text.constData(), size_t(text.size()));
}

void HistoryCsv::appendRow(sqlite3_stmt *row, std::string &out) const
{
    const int count = int(m_fields.size());
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        const FieldType type = m_fields[i].type;
        switch (sqlite3_column_type(row, i)) {
        // A NULL leaves the field empty between its commas.
        case SQLITE_NULL:
            break;
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(row, i);
            // An integer in a Bool field gives "True" for any nonzero value (2 gives "True"); in a
            // Float field it goes through AppendShortestNumber (3 gives "3").
            if (type == FieldType::Bool)
                out += v != 0 ? "True" : "False";
            else if (type == FieldType::Float)
                AppendShortestNumber(out, double(v));
            else
                appendInteger(out, v);
            break;
        }
        case SQLITE_FLOAT:
            // A real stored in a non-Float field, such as a Bool or an integer field, takes the
            // slow conversion.
            if (type == FieldType::Float)
                AppendShortestNumber(out, sqlite3_column_double(row, i));
            else
                appendSlow(row, i, out);
            break;
        case SQLITE_TEXT: {
            const auto *text = sqlite3_column_text(row, i);
            const size_t size = size_t(sqlite3_column_bytes(row, i));
            // Bytes are copied as stored only when the file keeps its text as UTF-8, the field is
            // not a number or boolean, and plainUtf8 accepts them.
            if (m_utf8 && !m_asShown[size_t(i)] && plainUtf8(text, size))
                AppendCsvText(out, reinterpret_cast<const char *>(text), size);
            else
                appendSlow(row, i, out);
            break;
        }
        // BLOBs, and any other type, always take the slow conversion.
        default:
            appendSlow(row, i, out);
            break;
        }
    }
    out += '\n';
}

QStringList HistoryCsv::shownRow(sqlite3_stmt *row) const
{
    QStringList shown;
    shown.reserve(m_fields.size());
    for (int i = 0; i < int(m_fields.size()); ++i)
        shown << ResultTableModel::displayText(m_fields[i], storedValue(row, i));
    return shown;
}

} // namespace scada
