#pragma once
// A read-only view of a result table (tempyx, tempyc) for grids, printing
// and export. Rows are fetched a page at a time by rowid when a view asks
// for them, so a million-row result opens at once and scrolls without
// holding the table in memory. Values are shown as the tables store them;
// booleans read "True"/"False", an empty value shows empty. The edit role
// gives the typed value (number, QDate, QTime, bool) for export.

#include "reports/ReportEngine.h"
#include "store/Database.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QVariantList>

namespace scada {

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 256;

    ResultTableModel(Database &db, const QString &table, qint64 knownRows = -1, QObject *parent = nullptr);

    // Reads the table's size and fields again (after a query or a change).
    // knownRows: the row count when the caller knows it (a query just wrote
    // the table), which spares counting a large table.
    void reload(qint64 knownRows = -1);
    QString table() const { return m_table; }
    // Column titles by field name; a field without one is titled by its name.
    void setTitles(const QHash<QString, QString> &titles);
    // The rowid of a row, -1 outside.
    qint64 rowIdAt(int row) const;
    // The stored value of a cell, typed by the field.
    QVariant value(int row, int column) const;
    int fieldIndex(const QString &field) const { return m_layout.fieldIndex(field); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The rows as a report reads them (display texts by field name).
    ReportData reportData() const;

    // Display text of a stored value of a field.
    static QString displayText(const FieldDef &field, const QVariant &stored);

private:
    struct Page {
        QList<qint64> rowIds;
        QList<QVariantList> rows;
    };
    const Page &page(int number) const;

    Database &m_db;
    QString m_table;
    TableDef m_layout;
    QHash<QString, QString> m_titles;
    int m_rows = 0;
    qint64 m_firstRowId = 0;
    bool m_contiguous = true; // rowids run without gaps: row r is rowid first + r
    mutable QHash<int, Page> m_pages;
};

} // namespace scada
