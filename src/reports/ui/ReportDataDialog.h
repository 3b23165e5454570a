#pragma once
// The report designer's data settings dialog: the table (those of the
// database), fields, sort keys, filter terms and group field of a layout.

#include "reports/ReportEngine.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QTableWidget;

namespace scada {

class Database;

// The data settings dialog: table (those of the database), fields, sort
// keys, filter terms and group field.
class ReportDataDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportDataDialog(const Database &db, QWidget *parent = nullptr);
    void setSettings(const ReportDataSettings &s);
    // The settings as the controls show them.
    ReportDataSettings settings() const;

private:
    void fillFields(const QString &table);
    void addSortRow(const ReportSortKey &k);
    void addFilterRow(const ReportFilterTerm &t);
    QStringList tableFields() const;

    const Database &m_db;
    QComboBox *m_table, *m_group;
    QListWidget *m_fields;
    QTableWidget *m_sort, *m_filter;
};

} // namespace scada
