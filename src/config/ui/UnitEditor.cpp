/*
 * Adds, changes and deletes units of one station through a dialog with two stacked pages: a list
 * page whose grid shows the shared FtuTable filtered by the chosen station, and an edit page with
 * the unit's fields. Clicking a grid row stores that unit's name in m_clicked, which enables
 * Modify and Delete. Add or Modify switches to the edit page and sets m_add. The edit page's OK
 * gathers the form into UnitFields and hands it to ConfigStore, then returns to the list and
 * reloads the grid. While the name and address are typed, lookups through ConfigStore enable or
 * disable OK, and every way out of the dialog closes the data module's tables.
 */
#include "config/ui/UnitEditor.h"

#include "config/ui/ConfigWidgets.h"
#include "platform/Prompt.h"
#include "platform/ui/Widgets.h"
#include "store/DataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace scada {

namespace {

// Grid field names, handed to DataGrid and ShowGridFields together with m_gridTitles, so each
// title belongs to the field at the same position.
const QStringList kFtuGridFields{"Station",      "FtuName", "Describe", "Mark",  "FtuAddress",
                                 "ProtocolType", "YcNum",   "YxNum",    "DdNum", "Enabled"};

} // namespace

// Builds the list page and then the edit page, wires the signals, and ends with FormShow so the
// station list and the grid are filled before the dialog is shown.
TFormZengJianFtu::TFormZengJianFtu(Database &db, TDataModule1 &data, Prompt &prompt, const QString &programDir,
                                   const QString &unitWord, QWidget *parent)
    : QDialog(parent), m_db(db), m_data(data), m_prompt(prompt), m_store(db, programDir, ConfigTexts(unitWord))
{
    setObjectName(QStringLiteral("FormZengJianFtu"));
    setWindowTitle(QStringLiteral("Add %1 ").arg(unitWord));
    auto *top = new QVBoxLayout(this);
    m_pages = named(new QStackedWidget(this), "PageControl");
    top->addWidget(m_pages);

    // list page
    auto *list = named(new QWidget, "ListPage");
    auto *lv = new QVBoxLayout(list);
    auto *stationRow = new QHBoxLayout;
    stationRow->addWidget(new QLabel(QStringLiteral("Station"), list));
    m_station = named(new QComboBox(list), "ComboBox1");
    stationRow->addWidget(m_station, 1);
    lv->addLayout(stationRow);
    const QString w = unitWord;
    // The titles follow the unit word: with the default "QEL" the second column is titled "QEL"
    // and the fifth "QEL Address".
    m_gridTitles = QStringList{"Station",      w,       "Describe", "Mark",  QStringLiteral("%1 Address").arg(w),
                               "ProtocolType", "YcNum", "YxNum",    "YmNum", "Enable"};
    m_grid = DataGrid(QStringLiteral("DBGrid1"), m_data.FtuTable, kFtuGridFields, m_gridTitles, list);
    lv->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    m_btnAdd = NamedButton(QStringLiteral("BtnAdd"), QStringLiteral("Add"), list);
    m_btnDelete = NamedButton(QStringLiteral("BtnShanChu"), QStringLiteral("Delete"), list);
    m_btnModify = NamedButton(QStringLiteral("BitBtn1"), QStringLiteral("Modify"), list);
    auto *ok = NamedButton(QStringLiteral("BitBtn3"), QStringLiteral("OK"), list);
    auto *cancel = NamedButton(QStringLiteral("BitBtn4"), QStringLiteral("Cancel"), list);
    for (QPushButton *b : {m_btnAdd, m_btnDelete, m_btnModify, ok, cancel})
        buttons->addWidget(b);
    lv->addLayout(buttons);
    // The list page is added first and so gets index 0; showList switches back to it by that
    // index.
    m_pages->addWidget(list);

    // edit page
    auto *edit = named(new QGroupBox(QStringLiteral("Input Information for %1 Define").arg(w)), "EditPage");
    auto *form = new QFormLayout(edit);
    m_name = named(new QLineEdit(edit), "Edit1");
    m_name->setMaxLength(kUnitNameMax);
    m_type = named(new QComboBox(edit), "ComboBox2");
    // The combo shows two entries, but fields() stores index 1 as type 1 and any other index as 0,
    // and BitBtn1Click maps stored type 1 back to index 1.
    m_type->addItems({QStringLiteral("10"), QStringLiteral("20")});
    m_describe = named(new QLineEdit(edit), "Edit2");
    m_describe->setMaxLength(40);
    m_mark = named(new QSpinBox(edit), "SpinEdit2");
    m_mark->setRange(0, 255);
    // These defaults are set only here; BtnAddClick does not reset the form, so a later Add starts
    // from whatever the form last held.
    m_mark->setValue(1);
    m_address = named(new QSpinBox(edit), "SpinEdit1");
    m_address->setRange(0, kUnitAddressMax);
    m_protocol = named(new QSpinBox(edit), "SpinEdit3");
    m_protocol->setRange(0, 32767);
    m_enabled = named(new QCheckBox(QStringLiteral("Enabled"), edit), "CheckBox1");
    m_enabled->setChecked(true);
    m_phone = named(new QLineEdit(edit), "Edit3");
    m_phone->setMaxLength(20);
    m_password = named(new QLineEdit(edit), "MaskEdit1");
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(kPasswordMax);
    m_password->setText(QStringLiteral("4826"));
    m_name->setText(w);
    form->addRow(QStringLiteral("%1 Name:").arg(w), m_name);
    form->addRow(QStringLiteral("%1 Type:").arg(w), m_type);
    form->addRow(QStringLiteral("Description:"), m_describe);
    form->addRow(QStringLiteral("Mark:"), m_mark);
    form->addRow(QStringLiteral("%1 Address:").arg(w), m_address);
    form->addRow(QStringLiteral("Protocol Type:"), m_protocol);
    form->addRow(QString(), m_enabled);
    form->addRow(QStringLiteral("Phone Code:"), m_phone);
    form->addRow(QStringLiteral("Password:"), m_password);
    auto *editButtons = new QHBoxLayout;
    m_ok = NamedButton(QStringLiteral("BitBtn5"), QStringLiteral("OK"), edit);
    auto *editCancel = NamedButton(QStringLiteral("BitBtn6"), QStringLiteral("Cancel"), edit);
    editButtons->addWidget(m_ok);
    editButtons->addWidget(editCancel);
    form->addRow(editButtons);
    // The edit page gets index 1, which editPageShown and the Add and Modify handlers rely on.
    m_pages->addWidget(edit);

    // A new station choice filters the grid again and clears the clicked unit.
    connect(m_station, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
    connect(m_btnModify, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { BtnShanChuClick(); });
    // The list page's OK only accepts the dialog, because every add, change and delete has already
    // been written when it was confirmed.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(editCancel, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    // Only the clicked row number is passed; DBGrid1CellClick reads the unit name from that row of
    // the table.
    connect(m_grid, &QTableView::clicked, this, [this](const QModelIndex &i) { DBGrid1CellClick(i.row()); });
    connect(m_name, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { Edit1KeyPress(); });
    // Each step of the address spin box checks again whether the address is taken.
    connect(m_address, &QSpinBox::valueChanged, this, [this] { SpinEdit1Change(); });
    FormShow();
}

TFormZengJianFtu::~TFormZengJianFtu()
{
    // Closes the tables on destruction as well as in closeEvent, so they are closed even when the
    // dialog is deleted without a close event.
    closeTables();
}

void TFormZengJianFtu::closeTables()
{
    // Closes the four tables of the shared data module, which were left open while the dialog used
    // them.
    for (DataTable *t : {m_data.FtuTable, m_data.YcTable, m_data.YxTable, m_data.YmTable})
        t->close();
}

void TFormZengJianFtu::closeEvent(QCloseEvent *e)
{
    closeTables();
    QDialog::closeEvent(e);
}

bool TFormZengJianFtu::editPageShown() const
{
    return m_pages->currentIndex() == 1;
}

void TFormZengJianFtu::FormShow()
{
    // Blocks the combo's signals so that clearing and refilling it does not filter the grid once
    // per change; ComboBox1Change is called once below instead.
    const QSignalBlocker block(m_station);
    m_station->clear();
    m_station->addItems(m_store.stationNames());
    // Selects the first station, or none (-1) when there are no stations.
    m_station->setCurrentIndex(m_station->count() > 0 ? 0 : -1);
    m_type->setCurrentIndex(0);
    m_add = true;
    ComboBox1Change();
    // Add stays disabled when there is no station to add a unit to.
    m_btnAdd->setEnabled(m_station->count() > 0);
    showList();
}

void TFormZengJianFtu::ComboBox1Change()
{
    // Filters the shared table to the rows whose Station equals the chosen text.
    m_data.FtuTable->setFilterEquals({{QStringLiteral("Station"), m_station->currentText()}});
    refreshGrid();
    forgetClicked();
}

void TFormZengJianFtu::forgetClicked()
{
    // The rows may have changed, so the old selection no longer counts and Modify and Delete wait
    // for a new click.
    m_clicked.clear();
    m_btnModify->setEnabled(false);
    m_btnDelete->setEnabled(false);
}

void TFormZengJianFtu::refreshGrid()
{
    m_data.FtuTable->open();
    // Clearing the model and setting it again makes the view rebuild its rows and columns from the
    // reopened table; ShowGridFields then applies the field list and titles again.
    m_grid->setModel(nullptr);
    m_grid->setModel(m_data.FtuTable);
    ShowGridFields(m_grid, m_data.FtuTable, kFtuGridFields, m_gridTitles);
}

void TFormZengJianFtu::showList()
{
    m_pages->setCurrentIndex(0);
}

void TFormZengJianFtu::BtnAddClick()
{
    // Without a station, the new unit would have no station to belong to.
    if (m_station->currentText().isEmpty()) {
        m_prompt.information(m_store.texts().chooseStation);
        return;
    }
    m_add = true;
    m_pages->setCurrentIndex(1);
    // When adding, the name can be edited, unlike in Modify, which makes it read-only.
    m_name->setEnabled(true);
    m_name->setReadOnly(false);
    m_name->setFocus();
    m_type->setEnabled(true);
    m_address->setEnabled(true);
    m_ok->setEnabled(true);
}

void TFormZengJianFtu::BitBtn1Click()
{
    if (m_clicked.isEmpty())
        return;
    // Reads the unit again from the database by its name, so the form shows the stored values and
    // not what the grid holds.
    const QList<QVariantMap> rows = m_db.rows(QStringLiteral("FtuTable"), QStringLiteral("FtuName = ?"), {m_clicked});
    if (rows.isEmpty())
        return;
    const QVariantMap &r = rows.front();
    // m_add false makes BitBtn5Click modify the unit named by m_clicked instead of adding one.
    m_add = false;
    m_pages->setCurrentIndex(1);
    m_name->setReadOnly(true);
    m_type->setEnabled(false);
    m_ok->setEnabled(true);
    m_describe->setFocus();
    // Blocks SpinEdit1Change while the stored address is loaded; m_loadedAddress is set first, so
    // that returning to this address later turns OK back on without a lookup.
    const QSignalBlocker block(m_address);
    m_name->setText(r.value("FtuName").toString());
    m_describe->setText(r.value("Describe").toString());
    m_mark->setValue(r.value("Mark").toInt());
    m_loadedAddress = r.value("FtuAddress").toInt();
    m_address->setValue(m_loadedAddress);
    m_protocol->setValue(r.value("ProtocolType").toInt());
    m_enabled->setChecked(r.value("Enabled").toBool());
    m_phone->setText(r.value("PhoneCode").toString());
    m_password->setText(r.value("PassWord").toString());
    m_type->setCurrentIndex(r.value("FtuType").toInt() == 1 ? 1 : 0);
}

void TFormZengJianFtu::BtnShanChuClick()
{
    if (m_clicked.isEmpty())
        return;
    // The picture warning is only shown; whether to delete is decided by the yes/no answer after
    // it.
    const QString warning = m_store.pictureWarning(m_clicked);
    if (!warning.isEmpty())
        m_prompt.warning(warning);
    // Answering no reloads the grid and keeps the selection.
    if (!m_prompt.yesNo(m_store.texts().deleteUnit)) {
        refreshGrid();
        return;
    }
    // Copies the name first, because forgetClicked clears m_clicked.
    const QString name = m_clicked;
    forgetClicked();
    try {
        m_store.deleteUnit(name);
    } catch (...) {
        refreshGrid();
        throw;
    }
    m_changed = true;
    refreshGrid();
}

UnitFields TFormZengJianFtu::fields() const
{
    // Turns the form into the record ConfigStore writes; the station is the one chosen on the list
    // page.
    UnitFields f;
    f.station = m_station->currentText();
    f.name = m_name->text();
    f.type = m_type->currentIndex() == 1 ? 1 : 0;
    f.describe = m_describe->text();
    f.mark = m_mark->value();
    f.address = m_address->value();
    f.protocolType = m_protocol->value();
    f.enabled = m_enabled->isChecked();
    f.phone = m_phone->text();
    f.password = m_password->text();
    return f;
}

// Maps the field named by a ConfigRefusal to its widget: "address" and "station" have their own
// widget, and any other name falls back to the name edit.
QWidget *TFormZengJianFtu::fieldWidget(const QString &field) const
{
    if (field == QLatin1String("address"))
        return m_address;
    if (field == QLatin1String("station"))
        return m_station;
    return m_name;
}

void TFormZengJianFtu::BitBtn5Click()
{
    // The fields are gathered before the write, so the form's values are what get stored.
    const UnitFields f = fields();
    try {
        if (m_add)
            m_store.addUnit(f);
        else
            m_store.modifyUnit(m_clicked, f);
        m_changed = true;
    } catch (const ConfigRefusal &r) {
        m_prompt.information(r.message());
        showList();
        refreshGrid();
        fieldWidget(r.field())->setFocus();
        return;
    } catch (...) {
        showList();
        refreshGrid();
        throw;
    }
    showList();
    refreshGrid();
    forgetClicked();
}

void TFormZengJianFtu::BitBtn6Click()
{
    showList();
}

void TFormZengJianFtu::DBGrid1CellClick(int row)
{
    // An empty table or a row out of range gives an empty name, which disables Modify and Delete.
    const bool any = m_data.FtuTable->rowCount() > 0;
    m_clicked = any && row >= 0 && row < m_data.FtuTable->rowCount()
                    ? m_data.FtuTable->record(row).value(QStringLiteral("FtuName")).toString()
                    : QString();
    m_btnModify->setEnabled(!m_clicked.isEmpty());
    m_btnDelete->setEnabled(!m_clicked.isEmpty());
}

void TFormZengJianFtu::Edit1Exit()
{
    // Checks only while adding and while the edit page is showing, so leaving the name edit for
    // the list page does not prompt.
    if (!m_add || !editPageShown())
        return;
    // The address check comes first and the name checks may disable OK again: a free address with
    // a name that already exists ends with OK disabled.
    m_ok->setEnabled(!m_store.unitAddressExists(m_address->value()));
    if (m_name->text().trimmed().isEmpty()) {
        m_prompt.information(m_store.texts().nameEmpty);
        m_ok->setEnabled(false);
        return;
    }
    if (m_store.unitNameExists(m_name->text())) {
        m_prompt.information(m_store.texts().unitExists);
        m_ok->setEnabled(false);
    }
}

void TFormZengJianFtu::Edit1KeyPress()
{
    // Enter in the name edit moves on to the description only when the name is free; in Modify
    // mode it does nothing.
    if (!m_add)
        return;
    if (m_store.unitNameExists(m_name->text())) {
        m_prompt.information(m_store.texts().unitExists);
        m_ok->setEnabled(false);
    } else {
        m_describe->setFocus();
        m_ok->setEnabled(true);
    }
}

void TFormZengJianFtu::SpinEdit1Change()
{
    const int a = m_address->value();
    // In Modify mode the unit's own stored address is always accepted.
    if (!m_add && a == m_loadedAddress) {
        m_ok->setEnabled(true);
        return;
    }
    // While modifying, the name of the unit being edited is passed along with the address; while
    // adding, an empty string is passed.
    const bool taken = m_store.unitAddressExists(a, m_add ? QString() : m_clicked);
    m_ok->setEnabled(!taken);
}

} // namespace scada
