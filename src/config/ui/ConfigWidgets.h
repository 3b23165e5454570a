#pragma once
// Small helpers the configuration windows share: a labelled row, a button
// with its objectName, a read-only grid over a shared dataset.

#include <QPushButton>
#include <QString>

class QTableView;
class QWidget;

namespace scada {

class DataTable;

QPushButton *NamedButton(const QString &objectName, const QString &caption, QWidget *parent);
// A grid over table showing fields (in this order) with the given titles
// (an empty title keeps the header as it is); one row selected at a time.
QTableView *DataGrid(const QString &objectName, DataTable *table, const QStringList &fields, const QStringList &titles,
                     QWidget *parent);
// Shows only `fields` of the view's table, in this order.
void ShowGridFields(QTableView *view, DataTable *table, const QStringList &fields, const QStringList &titles);

} // namespace scada
