/*
 * Edits MainTable rows on a two-page stacked widget. Page 0 lists the stations in a grid with
 * Create, Modify and Delete, and page 1 is the form that Create and Modify open. FormShow runs at
 * construction and on every show: it resets the mode and the changed flag, refills the port list
 * from the ports callback and reopens the grid. Saves and deletes go through ConfigStore; a
 * ConfigRefusal is shown to the engineer, while any other exception returns the dialog to the list
 * and propagates.
 */
#include "config/ui/StationEditor.h"

#include "config/ui/ConfigWidgets.h"
#include "platform/Prompt.h"
#include "platform/ui/Widgets.h"
#include "store/DataModule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace scada {

namespace {

const QStringList kGridFields{"Station", "CommNo", "SaveTime", "UseModem"};

} // namespace

// FormShow runs here as well as in showEvent, so the grid and the port list are filled before the
// first show.
TFormChangZhan::TFormChangZhan(Database &db, TDataModule1 &data, Prompt &prompt, const QString &programDir,
                               std::function<QStringList()> ports, QWidget *parent)
    : QDialog(parent), m_db(db), m_data(data), m_prompt(prompt), m_store(db, programDir), m_ports(std::move(ports))
{
    setObjectName(QStringLiteral("FormChangZhan"));
    setWindowTitle(QStringLiteral("Set Station"));
    auto *top = new QVBoxLayout(this);
    m_pages = named(new QStackedWidget(this), "PageControl");
    top->addWidget(m_pages);

    auto *list = named(new QWidget, "ListPage");
    auto *lv = new QVBoxLayout(list);
    m_grid = DataGrid(QStringLiteral("DBGrid1"), m_data.MainTable, kGridFields, {}, list);
    lv->addWidget(m_grid, 1);
    auto *buttons = new QHBoxLayout;
    m_btnCreate = NamedButton(QStringLiteral("BtnZengJia"), QStringLiteral("Create"), list);
    m_btnModify = NamedButton(QStringLiteral("BtnModify"), QStringLiteral("Modify"), list);
    m_btnDelete = NamedButton(QStringLiteral("BtnShanChu"), QStringLiteral("Delete"), list);
    auto *ok = NamedButton(QStringLiteral("BtnQueRen"), QStringLiteral("OK"), list);
    auto *cancel = NamedButton(QStringLiteral("BtnQuXiao"), QStringLiteral("Cancel"), list);
    ok->setDefault(true);
    for (QPushButton *b : {m_btnCreate, m_btnModify, m_btnDelete, ok, cancel})
        buttons->addWidget(b);
    lv->addLayout(buttons);
    m_pages->addWidget(list);

    auto *edit = named(new QGroupBox(QStringLiteral("Set Station")), "EditPage");
    auto *form = new QFormLayout(edit);
    m_name = named(new QLineEdit(edit), "Edit1");
    m_name->setMaxLength(kStationNameMax);
    m_port = named(new QComboBox(edit), "ComboBox1");
    m_saveTime = named(new QSpinBox(edit), "SpinEdit1");
    m_saveTime->setRange(1, 32767);
    m_saveTime->setValue(300);
    m_useModem = named(new QCheckBox(QStringLiteral("Use Modem"), edit), "CheckBox1");
    m_modemGroup = named(new QGroupBox(QStringLiteral("Delay time(Modem)"), edit), "GroupBoxModem");
    auto *mg = new QFormLayout(m_modemGroup);
    m_allTime = named(new QCheckBox(QStringLiteral("All time"), m_modemGroup), "CheckBox2");
    m_delay = named(new QSpinBox(m_modemGroup), "SpinEdit2");
    m_delay->setRange(20, 32767);
    m_delay->setValue(20);
    mg->addRow(m_allTime);
    mg->addRow(QStringLiteral("Delay time"), m_delay);
    m_directGroup = named(new QGroupBox(QStringLiteral("Delay time"), edit), "GroupBoxDirect");
    auto *dg = new QFormLayout(m_directGroup);
    m_custom = named(new QCheckBox(QStringLiteral("Custom  Cyc Time"), m_directGroup), "CheckBoxuser");
    m_cycle = named(new QSpinBox(m_directGroup), "SpinEdit3");
    m_cycle->setRange(100, 32767);
    m_cycle->setValue(400);
    dg->addRow(m_custom);
    dg->addRow(QStringLiteral("Cyc Time "), m_cycle);
    form->addRow(QStringLiteral("Station Name"), m_name);
    form->addRow(QStringLiteral("Comm"), m_port);
    form->addRow(QStringLiteral("Save (Sec)"), m_saveTime);
    form->addRow(m_useModem);
    form->addRow(m_modemGroup);
    form->addRow(m_directGroup);
    m_ok = NamedButton(QStringLiteral("BitBtn1"), QStringLiteral("Ok"), edit);
    auto *close = NamedButton(QStringLiteral("BitBtn4"), QStringLiteral("Close"), edit);
    auto *eb = new QHBoxLayout;
    eb->addWidget(m_ok);
    eb->addWidget(close);
    form->addRow(eb);
    m_pages->addWidget(edit);
    // Only the direct group shows at first, matching the unchecked Use Modem box; CheckBox1Click
    // keeps the two groups exclusive after that.
    m_modemGroup->setVisible(false);

    connect(m_btnCreate, &QPushButton::clicked, this, [this] { BtnZengJiaClick(); });
    connect(m_btnModify, &QPushButton::clicked, this, [this] { BtnModifyClick(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { BtnShanChuClick(); });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ok, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(close, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(m_grid, &QTableView::clicked, this, [this] { DBGrid1CellClick(); });
    connect(m_name, &QLineEdit::editingFinished, this, [this] { Edit1Exit(); });
    connect(m_name, &QLineEdit::returnPressed, this, [this] { Edit1KeyPress(); });
    connect(m_useModem, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(m_allTime, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    // CheckBox2Click reads only All time, so a click on Custom Cyc Time changes no enabled state.
    connect(m_custom, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    FormShow();
}

void TFormChangZhan::showEvent(QShowEvent *e)
{
    // Because FormShow runs on every show and resets the flag, changed() reports only the saves
    // and deletes made since the dialog last appeared.
    FormShow();
    QDialog::showEvent(e);
}

void TFormChangZhan::closeEvent(QCloseEvent *e)
{
    // MainTable is closed when the dialog closes, and refreshGrid reopens it on the next show.
    m_data.MainTable->close();
    QDialog::closeEvent(e);
}

bool TFormChangZhan::editPageShown() const
{
    return m_pages->currentIndex() == 1;
}

void TFormChangZhan::FormShow()
{
    m_changed = false;
    m_add = true;
    // With no ports callback the list stays empty, and a save then falls back to COM1.
    m_port->clear();
    if (m_ports)
        m_port->addItems(m_ports());
    m_btnModify->setEnabled(false);
    m_btnDelete->setEnabled(false);
    refreshGrid();
    showList();
}

void TFormChangZhan::refreshGrid()
{
    // The filter is cleared so every station is listed. The model is detached and set again so the
    // grid reads the reopened table afresh.
    m_data.MainTable->setFilterEquals({});
    m_data.MainTable->open();
    m_grid->setModel(nullptr);
    m_grid->setModel(m_data.MainTable);
    ShowGridFields(m_grid, m_data.MainTable, kGridFields, {});
}

void TFormChangZhan::showList()
{
    m_pages->setCurrentIndex(0);
    refreshGrid();
}

QString TFormChangZhan::currentStation() const
{
    // With no current cell the first row is used; an empty table gives a null string.
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    if (row < 0 || row >= m_data.MainTable->rowCount())
        return {};
    return m_data.MainTable->record(row).value(QStringLiteral("Station")).toString();
}

void TFormChangZhan::BtnZengJiaClick()
{
    m_add = true;
    try {
        // On a refusal its message is shown and the list page stays up.
        m_store.checkCanAddStation();
    } catch (const ConfigRefusal &r) {
        m_prompt.information(r.message());
        return;
    }
    m_pages->setCurrentIndex(1);
    m_name->setReadOnly(false);
    m_name->setFocus();
    // OK stays disabled until Edit1Exit accepts a name.
    m_ok->setEnabled(false);
    m_custom->setChecked(false);
}

void TFormChangZhan::BtnModifyClick()
{
    const QString station = currentStation();
    // The station is looked up by name as a bound value. If no row matches, nothing changes and
    // the list stays shown.
    const QList<QVariantMap> rows = m_db.rows(QStringLiteral("MainTable"), QStringLiteral("Station = ?"), {station});
    if (rows.isEmpty())
        return;
    const QVariantMap &r = rows.front();
    m_add = false;
    m_original = station;
    m_pages->setCurrentIndex(1);
    m_ok->setEnabled(true);
    m_name->setText(station);
    m_name->setReadOnly(true);
    // the port by its name; a port not listed now (in use, say) stays
    m_originalPort = r.value("QuDong").toString();
    // For example, a saved "COM5" that is not among the listed ports is appended and selected. An
    // empty saved port leaves the index at -1, so no port is selected.
    int at = m_port->findText(m_originalPort);
    if (at < 0 && !m_originalPort.isEmpty()) {
        m_port->addItem(m_originalPort);
        at = m_port->count() - 1;
    }
    m_port->setCurrentIndex(at);
    m_saveTime->setValue(r.value("SaveTime").toInt());
    const bool modem = r.value("UseModem").toBool();
    // A nonzero Type sets both All time and Custom, and Voltage fills both the modem delay and the
    // cycle time.
    const bool option = r.value("Type").toInt() != 0;
    m_useModem->setChecked(modem);
    m_allTime->setChecked(option);
    m_custom->setChecked(option);
    m_delay->setValue(r.value("Voltage").toInt());
    m_cycle->setValue(r.value("Voltage").toInt());
    // setChecked emits no clicked signal, so the handlers are called here to match the group
    // visibility and the delay spin's state to the loaded flags.
    CheckBox1Click();
    CheckBox2Click();
}

void TFormChangZhan::BtnShanChuClick()
{
    const QString station = currentStation();
    // With no station, or when the engineer declines, only the grid is refreshed.
    if (station.isNull() || !m_prompt.yesNo(ConfigTexts::deleteStation())) {
        refreshGrid();
        return;
    }
    m_btnModify->setEnabled(false);
    m_btnDelete->setEnabled(false);
    try {
        m_store.deleteStation(station);
    } catch (...) {
        // On any failure the grid is refreshed before the exception is rethrown, so the list shows
        // what the store left.
        refreshGrid();
        throw;
    }
    m_changed = true;
    refreshGrid();
}

void TFormChangZhan::BitBtn1Click()
{
    StationFields f;
    f.name = m_name->text();
    // The port number is read after "COM": "COM3" gives 3, an empty choice counts as "COM1", and
    // text with no number after its first three characters gives 0, which becomes 1.
    const QString portText = m_port->currentText().isEmpty() ? QStringLiteral("COM1") : m_port->currentText();
    f.portNumber = std::max(1, portText.mid(3).toInt());
    f.saveTime = m_saveTime->value();
    f.useModem = m_useModem->isChecked();
    f.allTime = m_allTime->isChecked();
    f.delayTime = m_delay->value();
    f.customCycle = m_custom->isChecked();
    f.cycleTime = m_cycle->value();
    try {
        m_store.saveStation(f, m_add, m_original);
    } catch (const ConfigRefusal &r) {
        m_prompt.information(r.message());
        // A refusal on the name field clears the name; any refusal returns to the list.
        if (r.field() == QLatin1String("name"))
            m_name->clear();
        showList();
        return;
    } catch (...) {
        showList();
        throw;
    }
    m_changed = true;
    // Only a modify reports a port change. A station loaded with "COM2" and saved with port 3
    // emits portChanged("COM2", "COM3"); a create never emits.
    const QString port = QStringLiteral("COM%1").arg(f.portNumber);
    if (!m_add && port != m_originalPort)
        emit portChanged(m_originalPort, port);
    showList();
}

void TFormChangZhan::BitBtn2Click()
{
    showList();
}

void TFormChangZhan::DBGrid1CellClick()
{
    // Any grid click enables Modify and Delete while the table has rows.
    const bool any = m_data.MainTable->rowCount() > 0;
    m_btnModify->setEnabled(any);
    m_btnDelete->setEnabled(any);
}

void TFormChangZhan::Edit1Exit()
{
    // The check runs only while the form page is shown. In modify mode the name is read-only, and
    // OK is enabled whenever the name is not empty.
    if (!editPageShown())
        return;
    if (m_name->text().isEmpty()) {
        m_prompt.information(ConfigTexts::stationEmpty());
        m_ok->setEnabled(false);
        return;
    }
    // A create needs a name that is not already stored; a modify accepts the name as it stands.
    if (!m_add || !m_store.stationExists(m_name->text())) {
        m_ok->setEnabled(true);
        return;
    }
    m_prompt.information(ConfigTexts::stationExists());
    m_name->clear();
    m_ok->setEnabled(false);
}

void TFormChangZhan::Edit1KeyPress()
{
    // On create, Return clears a duplicate name; it leaves the OK button to Edit1Exit.
    if (m_add && m_store.stationExists(m_name->text())) {
        m_prompt.information(ConfigTexts::stationExists());
        m_name->clear();
    }
}

void TFormChangZhan::CheckBox1Click()
{
    // Exactly one group shows: the modem delay group when Use Modem is checked, and the cycle time
    // group otherwise.
    m_modemGroup->setVisible(m_useModem->isChecked());
    m_directGroup->setVisible(!m_useModem->isChecked());
}

void TFormChangZhan::CheckBox2Click()
{
    // With All time checked the delay spin cannot be edited, but BitBtn1Click still saves its
    // value.
    m_delay->setEnabled(!m_allTime->isChecked());
}

} // namespace scada
