/*
 * Serves a result table to Qt views by loading rows in blocks of kPageRows only when asked, and
 * caching up to kKeptPages blocks. reload reads the field layout and the rowid range, then decides
 * whether row numbers map straight onto rowids. When they do, a block is fetched with a rowid
 * range; otherwise LIMIT/OFFSET is used. rowIdAt, value, data and reportData all read through
 * page(), which fills the mutable cache from const methods. A block with fewer rows than expected,
 * as when the table shrank after reload, gives empty cells and -1 rowids rather than an error.
 */
#include "history/ResultTableModel.h"

#include "common/Errors.h"

#include <QSqlQuery>

namespace scada {

namespace {
// When the cache is full, the whole cache is dropped rather than one block evicted, so a reference
// from page() is used only before the next page() call.
constexpr int kKeptPages = 16;
}

ResultTableModel::ResultTableModel(Database &db, const QString &table, qint64 knownRows, QObject *parent)
    : QAbstractTableModel(parent), m_db(db), m_table(StripDbSuffix(table))
{
    reload(knownRows);
}

void ResultTableModel::reload(qint64 knownRows)
{
    beginResetModel();
    m_pages.clear();
    m_rows = 0;
    // A missing table leaves an empty layout, so the model shows no rows and no columns.
    m_layout = m_db.hasTable(m_table) ? m_db.layout(m_table) : TableDef{};
    if (m_layout.isValid()) {
        const QString table = QuoteIdentifier(m_table);
        // The ends of the rowid range are key lookups; only the count scans.
        // (Each as its own subquery: min and max in one select scan the table.)
        QSqlQuery q =
            m_db.exec(QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(table));
        // For an empty table min(rowid) is NULL and span stays 0, so any positive knownRows fails
        // the check below and a count is run.
        qint64 span = 0;
        if (q.next() && !q.value(0).isNull()) {
            m_firstRowId = q.value(0).toLongLong();
            // For example, rowids 5 to 14 give span 10.
            span = q.value(1).toLongLong() - m_firstRowId + 1;
        }
        qint64 rows = knownRows;
        // A caller's count is trusted only when it is non-negative and fits the rowid range; -1
        // (unknown) or a larger value falls back to counting.
        if (rows < 0 || rows > span) {
            q = m_db.exec(QStringLiteral("SELECT count(*) FROM ") + table);
            rows = q.next() ? q.value(0).toLongLong() : 0;
        }
        m_rows = int(rows);
        // Equal count and span mean no rowid is missing. With rowids 5 to 14 and 10 rows, row r is
        // rowid 5 + r. A single gap switches paging to OFFSET.
        m_contiguous = rows == span;
    }
    endResetModel();
}

const ResultTableModel::Page &ResultTableModel::page(int number) const
{
    auto it = m_pages.constFind(number);
    if (it != m_pages.constEnd())
        return *it;
    if (m_pages.size() >= kKeptPages)
        m_pages.clear();
    QStringList fields;
    for (const FieldDef &f : m_layout.fields)
        fields << QuoteIdentifier(f.name);
    const QString select = QStringLiteral("SELECT rowid, ") + fields.join(QLatin1String(", ")) +
                           QStringLiteral(" FROM ") + QuoteIdentifier(m_table);
    Page p;
    try {
        // With first rowid 5, block 2 reads rowids 517 to 772 when contiguous; otherwise it reads
        // LIMIT 256 OFFSET 512 in rowid order.
        QSqlQuery q = m_contiguous ? m_db.exec(select + QStringLiteral(" WHERE rowid BETWEEN ? AND ? ORDER BY rowid"),
                                               {m_firstRowId + qint64(number) * kPageRows,
                                                m_firstRowId + qint64(number + 1) * kPageRows - 1})
                                   : m_db.exec(select + QStringLiteral(" ORDER BY rowid LIMIT ? OFFSET ?"),
                                               {kPageRows, qint64(number) * kPageRows});
        while (q.next()) {
            p.rowIds << q.value(0).toLongLong();
            QVariantList row;
            row.reserve(m_layout.fields.size());
            // Column 0 of the select is the rowid, so field i is read from column i + 1.
            for (int i = 0; i < m_layout.fields.size(); ++i)
                row << q.value(i + 1);
            p.rows << row;
        }
    } catch (const EDBEngineError &) {
        // The table went away behind the view: the rows show empty.
    }
    // An empty block is cached too, so a vanished table is not queried again for that block until
    // the cache is cleared or reload runs.
    return *m_pages.insert(number, p);
}

qint64 ResultTableModel::rowIdAt(int row) const
{
    if (row < 0 || row >= m_rows)
        return -1;
    const Page &p = page(row / kPageRows);
    const int at = row % kPageRows;
    return at < p.rowIds.size() ? p.rowIds[at] : -1;
}

QVariant ResultTableModel::value(int row, int column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= m_layout.fields.size())
        return {};
    const Page &p = page(row / kPageRows);
    const int at = row % kPageRows;
    return at < p.rows.size() ? Database::fromStorage(m_layout.fields[column], p.rows[at][column]) : QVariant();
}

int ResultTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int ResultTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_layout.fields.size());
}

QVariant ResultTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // The edit role holds the typed value (numbers, dates, times) for export.
    if (role == Qt::EditRole)
        return value(index.row(), index.column());
    if (role != Qt::DisplayRole)
        return {};
    const int row = index.row();
    const int column = index.column();
    if (row >= m_rows || column >= m_layout.fields.size())
        return {};
    const Page &p = page(row / kPageRows);
    const int at = row % kPageRows;
    return at < p.rows.size() ? displayText(m_layout.fields[column], p.rows[at][column]) : QString();
}

void ResultTableModel::setTitles(const QHash<QString, QString> &titles)
{
    m_titles = titles;
    // The guard avoids announcing a range of 0 to -1 when there are no fields.
    if (!m_layout.fields.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(m_layout.fields.size()) - 1);
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_layout.fields.size())
            return {};
        const QString &name = m_layout.fields[section].name;
        // A field without a title shows its own name.
        return m_titles.value(name, name);
    }
    // Vertical headers number rows from 1.
    return section + 1;
}

ReportData ResultTableModel::reportData() const
{
    ReportData d;
    // The lambdas capture this, so a ReportData must not outlive the model.
    d.rowCount = [this] { return m_rows; };
    d.value = [this](int row, const QString &field) {
        const int c = m_layout.fieldIndex(field);
        // Texts come from the display role, so booleans read True/False. An unknown field name
        // gives an empty text.
        return c < 0 ? QString() : data(index(row, c)).toString();
    };
    return d;
}

QString ResultTableModel::displayText(const FieldDef &field, const QVariant &stored)
{
    if (stored.isNull())
        return {};
    switch (field.type) {
    case FieldType::Bool:
        // Booleans are read as integers: any nonzero value reads True.
        return stored.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Float:
        // This is the shortest text that reads back to the same double, e.g. 0.1 shows as "0.1".
        return QString::number(stored.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return stored.toString();
    }
}

} // namespace scada
