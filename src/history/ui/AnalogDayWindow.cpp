/*
 * Shows one unit's day of analog records in a read-only grid, chosen by a station box, a unit box
 * and a date. A change to any of the three reruns runQuery, which clears the model and refills it
 * from ReadUnitDay. While the boxes are filled in code, m_filling silences their change handlers,
 * so a whole set-up queries only once. After an Excel export, Excel and Close stay disabled and
 * the window will not close until DisConnect enables them again. Printing lays out the visible
 * columns through the report engine and hands the pages to printPages.
 */
#include "history/ui/AnalogDayWindow.h"

#include "common/Errors.h"
#include "history/AnalogViews.h"
#include "history/ResultTableModel.h"
#include "history/ui/GridExport.h"
#include "platform/TimerService.h"
#include "reports/ui/ReportPreview.h"
#include "store/Database.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace scada {

namespace {
// Index i of this array is column i of the model and the title of check box i.
const char *const kTitles[] = {"Index", "Station", "Qel", "Date", "Time", "Ia",   "Ib", "Ic",
                               "Ua",    "Ub",      "Uc",  "CosA", "CosB", "CosC", "Hz"};
}

TFormYcTable::TFormYcTable(Database &db, const QString &programDir, const Clock &clock, QWidget *parent)
    : QDialog(parent), m_db(db), m_programDir(programDir), m_clock(clock)
{
    setObjectName(QStringLiteral("FormYcTable"));
    setWindowTitle(QStringLiteral("Yc Table"));

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    m_excel = button(QStringLiteral("BtnExcel"), QStringLiteral("Excel"));
    m_print = button(QStringLiteral("BtnPrint"), QStringLiteral("Print"));
    m_close = button(QStringLiteral("BtnClose"), QStringLiteral("Close"));
    m_disconnect = button(QStringLiteral("BtnDisConnect"), QStringLiteral("DisConnect"));
    m_disconnect->setEnabled(false);
    m_date = new QDateEdit(clock.now().date(), this);
    m_date->setObjectName(QStringLiteral("DateTimePicker1"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(QStringLiteral("dddd, d MMMM yyyy"));
    m_station = new QComboBox(this);
    m_station->setObjectName(QStringLiteral("ComboBox1"));
    m_unit = new QComboBox(this);
    m_unit->setObjectName(QStringLiteral("ComboBox2"));

    m_model = new QStandardItemModel(0, 15, this);
    QStringList titles;
    for (const char *t : kTitles)
        titles << QString::fromLatin1(t);
    // Only the grid title of column 14 changes; its check box keeps the array's title.
    titles[14] = QStringLiteral("频率");
    m_model->setHorizontalHeaderLabels(titles);
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setModel(m_model);

    auto *fields = new QGroupBox(QStringLiteral("Fields"), this);
    auto *fl = new QGridLayout(fields);
    for (int i = 0; i < 15; ++i) {
        auto *c = new QCheckBox(QString::fromLatin1(kTitles[i]), fields);
        c->setObjectName(QStringLiteral("CheckBox%1").arg(i + 1));
        c->setChecked(true);
        c->setProperty("column", i);
        // Each box hides or shows only its own column. clicked fires on user action alone, so
        // setChecked in code leaves the grid as it is.
        connect(c, &QCheckBox::clicked, this, [this, i](bool on) { m_grid->setColumnHidden(i, !on); });
        // Eight boxes per row: box 8 goes to row 1, column 0.
        fl->addWidget(c, i / 8, i % 8);
        m_fields << c;
    }

    auto *bar = new QHBoxLayout;
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_excel, m_print, m_close, m_date, m_disconnect, m_station, m_unit})
        bar->addWidget(w);
    bar->addStretch();
    auto *main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(m_grid, 1);
    main->addWidget(fields);

    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_excel, &QPushButton::clicked, this, [this] { BtnExcelClick(); });
    connect(m_print, &QPushButton::clicked, this, [this] { BtnPrintClick(); });
    printPages = [this](const ReportLayout &layout, const QList<ReportPage> &pages) {
        PreviewReport(layout, pages, windowTitle(), this);
    };
    connect(m_disconnect, &QPushButton::clicked, this, [this] { BtnDisConnectClick(); });
    connect(m_date, &QDateEdit::dateChanged, this, [this] {
        if (!m_filling)
            runQuery();
    });
    // A station change refills the units before querying, so the query uses a unit of the new
    // station. fillUnits sets m_filling itself, so clearing and refilling the unit box does not
    // query in between.
    connect(m_station, &QComboBox::currentTextChanged, this, [this] {
        if (m_filling)
            return;
        fillUnits();
        runQuery();
    });
    connect(m_unit, &QComboBox::currentTextChanged, this, [this] {
        if (!m_filling)
            runQuery();
    });
}

// Database errors are swallowed and leave the box empty; runQuery then returns with an empty grid.
void TFormYcTable::fillStations()
{
    m_station->clear();
    try {
        for (const QVariantMap &r : m_db.rows(QStringLiteral("MainTable")))
            m_station->addItem(r.value(QStringLiteral("Station")).toString());
    } catch (const ScadaError &) {
    }
}

void TFormYcTable::fillUnits()
{
    // The previous flag is restored rather than cleared, so a call from PopBiaoDanClick or
    // showEvent keeps their suppression in force.
    const bool was = m_filling;
    m_filling = true;
    m_unit->clear();
    try {
        // The station is a bound value, never part of the filter text.
        m_unit->addItems(UnitsOfStation(m_db, m_station->currentText()));
    } catch (const ScadaError &) {
    }
    m_filling = was;
}

void TFormYcTable::PopBiaoDanClick(const QString &station, const QString &unit)
{
    // The whole set-up runs under m_filling, so the date, station and unit changes give one query
    // at the end instead of up to three.
    m_filling = true;
    m_date->setDate(m_clock.now().date());
    fillStations();
    m_station->setCurrentText(station);
    fillUnits();
    m_unit->setCurrentText(unit);
    m_filling = false;
    runQuery();
}

void TFormYcTable::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A spontaneous show, such as a restore from minimised, changes nothing. A show from code ends
    // any export state and, while no stations are loaded, fills the boxes and queries once.
    if (e->spontaneous())
        return;
    m_excel->setEnabled(true);
    m_close->setEnabled(true);
    m_disconnect->setEnabled(false);
    if (m_station->count() == 0) {
        m_filling = true;
        fillStations();
        fillUnits();
        m_filling = false;
        runQuery();
    }
}

void TFormYcTable::closeEvent(QCloseEvent *e)
{
    // Left through DisConnect first while an export is connected.
    if (!m_close->isEnabled()) {
        // Ignoring the event keeps the window open while Close is disabled, that is, between an
        // export and DisConnect.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFormYcTable::runQuery()
{
    // The grid is cleared first, so an empty station or a failed read leaves it empty rather than
    // showing the previous query.
    m_model->removeRows(0, m_model->rowCount());
    const QString station = m_station->currentText();
    if (station.isEmpty())
        return;
    UnitDay day;
    try {
        day = ReadUnitDay(m_db, station, m_unit->currentText(), m_date->date());
    } catch (const ScadaError &e) {
        // Without a handler the error is dropped.
        if (onError)
            onError(e.message());
        return;
    }
    for (const QVariantList &row : day.rows) {
        QList<QStandardItem *> items;
        for (int c = 0; c < row.size(); ++c) {
            const QVariant &v = row[c];
            QString text;
            // Columns from 5 on (Ia onward) go through the shared float formatter; the first five
            // use plain text. The items hold strings only.
            if (c >= 5)
                text = ResultTableModel::displayText(FieldDef{QString(), FieldType::Float, 0}, v);
            else
                text = v.toString();
            items << new QStandardItem(text);
        }
        m_model->appendRow(items);
    }
}

void TFormYcTable::BtnExcelClick()
{
    try {
        const QString path = ExportGridsToExcel({m_grid}, m_programDir);
        // An empty path shows no message.
        if (!path.isEmpty())
            ShowExportSaved(this, path);
    } catch (const ScadaError &e) {
        if (onError)
            onError(e.message());
    }
    // The buttons switch to the export state even when the export threw or saved nothing; only
    // DisConnect switches them back.
    m_excel->setEnabled(false);
    m_disconnect->setEnabled(true);
    m_close->setEnabled(false);
}

void TFormYcTable::BtnPrintClick()
{
    // The grid as shown: its visible columns, titles and rows.
    QStringList titles;
    QStringList fields;
    // Hidden columns are skipped. Each field is the model column number as text, which the data
    // reader turns back with toInt.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_grid->isColumnHidden(c))
            continue;
        titles << m_model->headerData(c, Qt::Horizontal).toString();
        fields << QString::number(c);
    }
    const ReportLayout layout = GridReportLayout(titles, fields);
    // The report reads the model at layout time through these lambdas, so the pages show the rows
    // present now.
    const ReportData data{[this] { return m_model->rowCount(); },
                          [this](int r, const QString &f) { return m_model->index(r, f.toInt()).data().toString(); }};
    if (printPages)
        printPages(layout, LayOutReport(layout, data, m_clock.now()));
}

void TFormYcTable::BtnDisConnectClick()
{
    m_excel->setEnabled(true);
    m_disconnect->setEnabled(false);
    m_close->setEnabled(true);
}

} // namespace scada
