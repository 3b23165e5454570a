/*
 * Builds named buttons and read-only table views over a DataTable, and narrows such a view to a
 * chosen list of fields. DataGrid sets the model, single-row selection and no editing, then hands
 * the view to ShowGridFields. ShowGridFields hides each column whose field is not listed, sets the
 * non-empty titles as header data, and then moves header sections so the listed fields appear
 * first, in list order.
 */
#include "config/ui/ConfigWidgets.h"

#include "store/DataModule.h"

#include <QHeaderView>
#include <QSqlRecord>
#include <QTableView>

namespace scada {

QPushButton *NamedButton(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    return b;
}

void ShowGridFields(QTableView *view, DataTable *table, const QStringList &fields, const QStringList &titles)
{
    const int columns = table->columnCount();
    for (int c = 0; c < columns; ++c) {
        const QString field = table->record().fieldName(c);
        // Index of this column's field in fields, matched without regard to case, or -1 when it is
        // not listed; the first match wins.
        const int at = [&] {
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].compare(field, Qt::CaseInsensitive) == 0)
                    return i;
            return -1;
        }();
        view->setColumnHidden(c, at < 0);
        if (at >= 0) {
            // titles.value gives an empty string when titles is shorter than fields, so a missing
            // title leaves that header as it was.
            const QString title = titles.value(at);
            if (!title.isEmpty())
                table->setHeaderData(c, Qt::Horizontal, title);
        }
    }
    // the shown fields first, in the given order
    QHeaderView *header = view->horizontalHeader();
    // Only visual sections are moved; model columns keep their indexes. For example, with fields
    // {"Name","Id"}, Id at column 0 and Name at column 2, Name moves to visual 0 and then Id to
    // visual 1. Fields the record lacks give -1 and are skipped.
    for (int i = 0; i < fields.size(); ++i) {
        const int c = table->record().indexOf(fields[i]);
        if (c >= 0 && header->visualIndex(c) != i)
            header->moveSection(header->visualIndex(c), i);
    }
}

QTableView *DataGrid(const QString &objectName, DataTable *table, const QStringList &fields, const QStringList &titles,
                     QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(objectName);
    view->setModel(table);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ShowGridFields(view, table, fields, titles);
    return view;
}

} // namespace scada
