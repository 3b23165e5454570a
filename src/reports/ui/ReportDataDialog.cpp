/*
 * Edits a layout's data settings: a table combo whose first item is empty, a checkable field list,
 * sort and filter grids whose cells are combo boxes, and a group combo. setSettings() loads a
 * ReportDataSettings into the controls and settings() reads them back. The field lists come from
 * tableFields(), which reads the table combo's current text rather than any argument. Choosing a
 * table by hand clears the sort and filter rows and refills the fields and group; setSettings()
 * blocks that signal and refills them itself.
 */
#include "reports/ui/ReportDataDialog.h"

#include "platform/ui/Widgets.h"
#include "store/Database.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace scada {

namespace {

// The filter operator choices, in the order the operator column lists them; a stored operator
// outside this set is appended by comboOf().
const char *const kOperators[] = {"=", "<>", "<", "<=", ">", ">=", "like"};

// Builds a combo with current chosen. A current value not among the items is appended, so a stored
// field or operator the table lacks is still shown and read back. An empty current selects the
// first item: for items {A, B} and "", findText gives -1 and max(0, -1) picks A.
QComboBox *comboOf(const QStringList &items, const QString &current)
{
    auto *c = new QComboBox;
    c->addItems(items);
    if (!current.isEmpty() && c->findText(current) < 0)
        c->addItem(current);
    c->setCurrentIndex(std::max(0, c->findText(current)));
    return c;
}

} // namespace

ReportDataDialog::ReportDataDialog(const Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("DataSettingsDialog"));
    setWindowTitle(QStringLiteral("Data"));
    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("dataTable"));
    // The leading empty item stands for no table; settings() then returns an empty table name.
    m_table->addItem(QString());
    m_table->addItems(db.tables());
    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("dataFields"));
    m_sort = new QTableWidget(0, 2, this);
    m_sort->setObjectName(QStringLiteral("dataSort"));
    m_sort->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Order")});
    m_filter = new QTableWidget(0, 3, this);
    m_filter->setObjectName(QStringLiteral("dataFilter"));
    m_filter->setHorizontalHeaderLabels({QStringLiteral("Field"), QStringLiteral("Operator"), QStringLiteral("Value")});
    for (QTableWidget *t : {m_sort, m_filter})
        t->horizontalHeader()->setStretchLastSection(true);
    m_group = new QComboBox(this);
    m_group->setObjectName(QStringLiteral("dataGroup"));

    // Makes the Add/Remove row under a grid. Remove deletes the selected row, or the last row when
    // none is selected, and does nothing on an empty grid.
    auto rowButtons = [this](const char *add, const char *remove, QTableWidget *table, std::function<void()> adder) {
        auto *row = new QHBoxLayout;
        auto *a = new QPushButton(QStringLiteral("Add"), this);
        a->setObjectName(QString::fromLatin1(add));
        auto *r = new QPushButton(QStringLiteral("Remove"), this);
        r->setObjectName(QString::fromLatin1(remove));
        connect(a, &QPushButton::clicked, this, adder);
        connect(r, &QPushButton::clicked, this, [table] {
            if (table->currentRow() >= 0)
                table->removeRow(table->currentRow());
            else if (table->rowCount() > 0)
                table->removeRow(table->rowCount() - 1);
        });
        row->addWidget(a);
        row->addWidget(r);
        row->addStretch();
        return row;
    };
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Table:"), m_table);
    form->addRow(QStringLiteral("Fields:"), m_fields);
    auto *sortBox = new QVBoxLayout;
    sortBox->addWidget(m_sort);
    sortBox->addLayout(rowButtons("dataSortAdd", "dataSortRemove", m_sort, [this] { addSortRow({}); }));
    form->addRow(QStringLiteral("Sort:"), sortBox);
    auto *filterBox = new QVBoxLayout;
    filterBox->addWidget(m_filter);
    filterBox->addLayout(rowButtons("dataFilterAdd", "dataFilterRemove", m_filter, [this] { addFilterRow({}); }));
    form->addRow(QStringLiteral("Filter:"), filterBox);
    form->addRow(QStringLiteral("Group:"), m_group);
    auto *buttons = OkCancelButtons(this);
    auto *main = new QVBoxLayout(this);
    main->addLayout(form);
    main->addWidget(buttons);
    resize(560, 640);
    m_sort->setColumnWidth(0, 200);
    m_filter->setColumnWidth(0, 180);

    connect(m_table, &QComboBox::currentTextChanged, this, [this](const QString &table) {
        // Sort, filter and group name fields of the table chosen before.
        m_sort->setRowCount(0);
        m_filter->setRowCount(0);
        fillFields(table);
    });
}

QStringList ReportDataDialog::tableFields() const
{
    QStringList out;
    const QString table = m_table->currentText();
    // No choice, or a table the database does not have (kept only because setSettings() appended
    // it), gives no fields, so the controls offer nothing but stored values.
    if (table.isEmpty() || !m_db.hasTable(table))
        return out;
    for (const FieldDef &f : m_db.layout(table).fields)
        out << f.name;
    return out;
}

// The argument is ignored: fields come from the table combo's current text, so the combo must be
// set first. Fields are added unchecked, and the group combo gets an empty first item meaning no
// grouping.
void ReportDataDialog::fillFields(const QString &)
{
    m_fields->clear();
    for (const QString &f : tableFields()) {
        auto *item = new QListWidgetItem(f, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_group->clear();
    m_group->addItem(QString());
    m_group->addItems(tableFields());
}

void ReportDataDialog::addSortRow(const ReportSortKey &k)
{
    const int row = m_sort->rowCount();
    m_sort->insertRow(row);
    m_sort->setCellWidget(row, 0, comboOf(tableFields(), k.field));
    m_sort->setCellWidget(row, 1,
                          comboOf({QStringLiteral("Ascending"), QStringLiteral("Descending")},
                                  k.descending ? QStringLiteral("Descending") : QStringLiteral("Ascending")));
}

void ReportDataDialog::addFilterRow(const ReportFilterTerm &t)
{
    QStringList ops;
    for (const char *op : kOperators)
        ops << QString::fromLatin1(op);
    const int row = m_filter->rowCount();
    m_filter->insertRow(row);
    m_filter->setCellWidget(row, 0, comboOf(tableFields(), t.field));
    m_filter->setCellWidget(row, 1, comboOf(ops, t.op));
    m_filter->setItem(row, 2, new QTableWidgetItem(t.value));
}

void ReportDataDialog::setSettings(const ReportDataSettings &s)
{
    {
        // The blocker keeps the table signal from clearing the controls here, since this method
        // refills them below. Table names match case-insensitively; a name the database lacks is
        // appended so it stays chosen.
        const QSignalBlocker block(m_table);
        if (!s.table.isEmpty() && m_table->findText(s.table, Qt::MatchFixedString) < 0)
            m_table->addItem(s.table);
        m_table->setCurrentIndex(s.table.isEmpty() ? 0 : m_table->findText(s.table, Qt::MatchFixedString));
    }
    fillFields(s.table);
    // The chosen fields first, in their order; the table's others after them.
    QStringList others;
    for (int i = 0; i < m_fields->count(); ++i)
        if (!s.fields.contains(m_fields->item(i)->text(), Qt::CaseInsensitive))
            others << m_fields->item(i)->text();
    // Rebuilt so the list order is the saved order. With table fields A, B, C and s.fields {C, A},
    // the list becomes C and A checked, then B unchecked; a stored field the table lacks still
    // appears checked.
    m_fields->clear();
    for (const QString &f : s.fields) {
        auto *item = new QListWidgetItem(f, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
    for (const QString &f : others) {
        auto *item = new QListWidgetItem(f, m_fields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_sort->setRowCount(0);
    for (const ReportSortKey &k : s.sort)
        addSortRow(k);
    m_filter->setRowCount(0);
    for (const ReportFilterTerm &t : s.filter)
        addFilterRow(t);
    // An empty group field finds the empty item fillFields() put first; an unknown one is
    // appended. This match is case-sensitive, unlike the table's.
    if (!s.groupField.isEmpty() && m_group->findText(s.groupField) < 0)
        m_group->addItem(s.groupField);
    m_group->setCurrentIndex(std::max(0, m_group->findText(s.groupField)));
}

ReportDataSettings ReportDataDialog::settings() const
{
    ReportDataSettings s;
    s.table = m_table->currentText();
    // Checked fields are taken in list order, so the order set up by setSettings() is kept.
    for (int i = 0; i < m_fields->count(); ++i)
        if (m_fields->item(i)->checkState() == Qt::Checked)
            s.fields << m_fields->item(i)->text();
    // A cell's text comes from its combo box when it has one, else from its item; a missing item
    // reads as empty.
    auto text = [](QTableWidget *t, int row, int col) {
        if (auto *c = qobject_cast<QComboBox *>(t->cellWidget(row, col)))
            return c->currentText();
        return t->item(row, col) ? t->item(row, col)->text() : QString();
    };
    // Rows with an empty field are dropped; a sort row is descending only when its order combo
    // reads exactly Descending.
    for (int r = 0; r < m_sort->rowCount(); ++r)
        if (!text(m_sort, r, 0).isEmpty())
            s.sort << ReportSortKey{text(m_sort, r, 0), text(m_sort, r, 1) == QLatin1String("Descending")};
    for (int r = 0; r < m_filter->rowCount(); ++r)
        if (!text(m_filter, r, 0).isEmpty())
            s.filter << ReportFilterTerm{text(m_filter, r, 0), text(m_filter, r, 1), text(m_filter, r, 2)};
    s.groupField = m_group->currentText();
    return s;
}

} // namespace scada
