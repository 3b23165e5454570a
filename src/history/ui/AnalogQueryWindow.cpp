/*
 * Builds the analog history query dialog and drives it. The check boxes and combo boxes are read
 * into AnalogConditions, and the date and time editors into a QueryWindow. runQuery hands both to
 * the AnalogQuery member, whose result in tempyc a ResultTableModel shows in the grid. Ticking the
 * hour total swaps the grid for a table filled from HourCounts after the same query. Report lays
 * out the model's data with ReportYc and passes the pages to printPages, while Clear reruns the
 * query and then empties YcDataTable after a yes.
 */
#include "history/ui/AnalogQueryWindow.h"

#include "common/Errors.h"
#include "history/AnalogViews.h"
#include "history/ResultTableModel.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"
#include "reports/BuiltInReports.h"
#include "reports/ui/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace scada {

// Every widget is built and the combo lists are loaded before any signal is connected. So the
// initial values and the list loading fire none of the clamps or the point reload. The report
// layout is fixed once here from unitWord.
TFormDynamicReport::TFormDynamicReport(Database &db, const QString &unitWord, Prompt &prompt, const Clock &clock,
                                       QWidget *parent)
    : QDialog(parent), m_db(db), m_prompt(prompt), m_clock(clock), m_query(db), m_layout(ReportYc(unitWord))
{
    setObjectName(QStringLiteral("FormDynamicReport"));
    setWindowTitle(QStringLiteral("Report For Analog"));
    setFixedSize(690, 527);

    auto *title = new QLabel(QStringLiteral("Query Report For Analog Data"), this);
    title->setObjectName(QStringLiteral("Panel1"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("background: purple; color: white; font-weight: bold; padding: 6px;"));

    auto *group = new QGroupBox(this);
    auto *g = new QGridLayout(group);
    auto check = [group](const QString &name, const QString &caption) {
        auto *c = new QCheckBox(caption, group);
        c->setObjectName(name);
        return c;
    };
    auto combo = [group](const QString &name) {
        auto *c = new QComboBox(group);
        c->setObjectName(name);
        c->setEditable(true);
        return c;
    };
    m_cbStation = check(QStringLiteral("cbStation"), QStringLiteral("Station"));
    m_cbQelName = check(QStringLiteral("cbQelName"), QStringLiteral("%1 name").arg(unitWord));
    m_cbHours = check(QStringLiteral("cbHours"), QStringLiteral("Total for  hour"));
    m_cbtPoint = check(QStringLiteral("CbtPoint"), QStringLiteral("Point"));
    m_station = combo(QStringLiteral("ComStation"));
    m_unit = combo(QStringLiteral("ComQelName"));
    m_point = combo(QStringLiteral("PointCom"));
    // The point box starts with the text "All" and an empty list; LoadPointList later fills the
    // list but keeps whatever text is typed.
    m_point->setEditText(QStringLiteral("All"));
    const QDate today = clock.now().date();
    m_dateStart = new QDateEdit(today, group);
    m_dateStart->setObjectName(QStringLiteral("DateStart"));
    m_dateEnd = new QDateEdit(today, group);
    m_dateEnd->setObjectName(QStringLiteral("DateEnd"));
    for (QDateEdit *d : {m_dateStart, m_dateEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // The default window runs from 00:00:01 to 00:59:59 of today, so with both dates equal it
    // covers only the first hour.
    m_timeStart = new QTimeEdit(QTime(0, 0, 1), group);
    m_timeStart->setObjectName(QStringLiteral("TimeStart"));
    m_timeEnd = new QTimeEdit(QTime(0, 59, 59), group);
    m_timeEnd->setObjectName(QStringLiteral("TimeEnd"));
    for (QTimeEdit *t : {m_timeStart, m_timeEnd})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    g->addWidget(m_cbStation, 0, 0);
    g->addWidget(m_station, 0, 1);
    g->addWidget(m_cbQelName, 0, 2);
    g->addWidget(m_unit, 0, 3);
    g->addWidget(m_cbtPoint, 0, 4);
    g->addWidget(m_point, 0, 5);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("DateTime"), group));
    row->addWidget(m_dateStart);
    row->addWidget(m_timeStart);
    row->addWidget(new QLabel(QStringLiteral("~"), group));
    row->addWidget(m_dateEnd);
    row->addWidget(m_timeEnd);
    row->addWidget(m_cbHours);
    g->addLayout(row, 1, 0, 1, 6);

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridYc"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // 28 columns are four text columns followed by one count column per hour; column 4 is titled
    // "1" and column 27 is titled "24".
    m_hours = new QTableWidget(0, 28, this);
    m_hours->setObjectName(QStringLiteral("StringGridYc"));
    m_hours->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_hours->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList titles{QStringLiteral("Station"), QStringLiteral("%1 name").arg(unitWord), QStringLiteral("Start-Date"),
                       QStringLiteral("End-Date")};
    for (int h = 1; h <= 24; ++h)
        titles << QString::number(h);
    m_hours->setHorizontalHeaderLabels(titles);
    // The hour table stays hidden until cbHoursClick swaps it with the grid.
    m_hours->hide();

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setFlat(true);
        return b;
    };
    m_btnQuery = button(QStringLiteral("btnQuery"), QStringLiteral("Query"));
    m_btnPrint = button(QStringLiteral("btnPrint"), QStringLiteral("Report"));
    m_btnClear = button(QStringLiteral("btnClear"), QStringLiteral("Clear"));
    m_btnClose = button(QStringLiteral("btnClose"), QStringLiteral("Close"));
    m_btnDetail = button(QStringLiteral("btnDetail"), QStringLiteral("Statistic"));
    // Report, Clear and Statistic stay disabled until runQuery enables Report and sets Clear.
    m_btnPrint->setEnabled(false);
    m_btnClear->setEnabled(false);
    m_btnDetail->setEnabled(false);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    for (QPushButton *b : {m_btnQuery, m_btnPrint, m_btnClear, m_btnDetail, m_btnClose})
        bar->addWidget(b);

    auto *main = new QVBoxLayout(this);
    main->addWidget(title);
    main->addWidget(group);
    main->addWidget(m_grid, 1);
    main->addWidget(m_hours, 1);
    main->addLayout(bar);

    LoadComboFromTable(m_station, QStringLiteral("MainTable"), QStringLiteral("Station"));
    LoadComboFromTable(m_unit, QStringLiteral("FtuTable"), QStringLiteral("FtuName"));
    // The lists stay filled for choosing, but no station or unit is preselected in the edit text.
    m_station->setEditText(QString());
    m_unit->setEditText(QString());

    // Start stays before end: dates by date, times as times of day alone.
    connect(m_dateStart, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        // If the start date is moved past the end, it snaps back to the end. The second
        // dateChanged this causes then carries a date equal to the end, so it stops there.
        if (d > m_dateEnd->date())
            m_dateStart->setDate(m_dateEnd->date());
    });
    connect(m_dateEnd, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (d < m_dateStart->date())
            m_dateEnd->setDate(m_dateStart->date());
    });
    connect(m_timeStart, &QTimeEdit::timeChanged, this, [this](const QTime &t) {
        // Times are compared without their dates. For example, a start of 10:00 with an end of
        // 09:00 becomes 09:00 even when the end date is later.
        if (t > m_timeEnd->time())
            m_timeStart->setTime(m_timeEnd->time());
    });
    connect(m_timeEnd, &QTimeEdit::timeChanged, this, [this](const QTime &t) {
        if (t < m_timeStart->time())
            m_timeEnd->setTime(m_timeStart->time());
    });
    // The point list follows both the unit text and each click of the point check box, whether it
    // ticks or unticks.
    connect(m_unit, &QComboBox::currentTextChanged, this, [this] { LoadPointList(); });
    connect(m_cbtPoint, &QCheckBox::clicked, this, [this] { LoadPointList(); });
    connect(m_cbHours, &QCheckBox::clicked, this, [this] { cbHoursClick(); });
    connect(m_btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
    connect(m_btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    // The default sink previews the pages under the window's own title; replacing printPages
    // changes only where the pages go.
    printPages = [this](const ReportLayout &layout, const QList<ReportPage> &pages) {
        PreviewReport(layout, pages, windowTitle(), this);
    };
    // Statistic is there for the hour view and does nothing.
}

// Detaches the view from the model before the member unique_ptr destroys it. The grid, a child
// widget, is deleted later by the QWidget base.
TFormDynamicReport::~TFormDynamicReport()
{
    m_grid->setModel(nullptr);
}

// The box is cleared first, so repeated calls do not pile up items. If a ScadaError is thrown
// while reading, the box keeps only the rows added so far.
void TFormDynamicReport::LoadComboFromTable(QComboBox *box, const QString &table, const QString &field)
{
    box->clear();
    try {
        for (const QVariantMap &r : m_db.rows(table))
            box->addItem(r.value(field).toString());
    } catch (const ScadaError &) {
        // The list stays as far as it was filled.
    }
}

// Takes a fresh snapshot of the widgets on each call. The texts are copied whether or not their
// check box is ticked, so the flags decide which texts count.
AnalogConditions TFormDynamicReport::conditions() const
{
    AnalogConditions c;
    c.station = m_cbStation->isChecked();
    c.stationText = m_station->currentText();
    c.unit = m_cbQelName->isChecked();
    c.unitText = m_unit->currentText();
    c.point = m_cbtPoint->isChecked();
    c.pointText = m_point->currentText();
    return c;
}

// Dates and times come from separate editors and are passed apart, not joined into date-times.
QueryWindow TFormDynamicReport::window() const
{
    return {m_dateStart->date(), m_timeStart->time(), m_dateEnd->date(), m_timeEnd->time()};
}

// Only the conditions feed the SQL; the date and time window is not part of this call.
HistorySql TFormDynamicReport::BuildAnalogSql(const QString &table) const
{
    return scada::BuildAnalogSql(table, conditions());
}

// The query member reads its conditions and window from its own fields, so both are refreshed
// before each copy.
void TFormDynamicReport::CopySamplesInWindow(const QString &table)
{
    m_query.conditions = conditions();
    m_query.window = window();
    m_query.CopySamplesInWindow(table);
}

// The text typed in the point box is kept across the reload. A unit of "ALL" in any letter case,
// for example "all", lists every point in YcTable. Any other unit lists only rows whose FtuName
// matches it exactly, so an empty unit lists only rows with an empty FtuName.
void TFormDynamicReport::LoadPointList()
{
    const QString unit = m_unit->currentText();
    const QString typed = m_point->currentText();
    m_point->clear();
    try {
        for (const QVariantMap &r : m_db.rows(QStringLiteral("YcTable")))
            if (unit.toUpper() == QLatin1String("ALL") || r.value(QStringLiteral("FtuName")).toString() == unit)
                m_point->addItem(r.value(QStringLiteral("Point")).toString());
    } catch (const ScadaError &) {
    }
    m_point->setEditText(typed);
}

// The current conditions and window are stored in the query member before it runs. Query is
// disabled for the duration of the run.
void TFormDynamicReport::runQuery()
{
    m_btnQuery->setEnabled(false);
    m_btnClear->setEnabled(true);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_query.conditions = conditions();
    m_query.window = window();
    // A failed table produces the same message as a failure of the whole run.
    m_query.onTableFailed = [this](const QString &, const QString &) {
        m_prompt.error(QStringLiteral("open failed!"));
    };
    try {
        m_query.RunAnalogQuery();
    } catch (const ScadaError &) {
        m_prompt.error(QStringLiteral("open failed!"));
    }
    // The model is made once on the first query and only reloaded afterwards, each time with the
    // row count of the last run.
    if (!m_model)
        m_model = std::make_unique<ResultTableModel>(m_db, QStringLiteral("tempyc"), m_query.query().lastRowCount());
    else
        m_model->reload(m_query.query().lastRowCount());
    m_grid->setModel(m_model.get());
    // The hour table is filled after the query, from the data that run left in the database.
    if (m_cbHours->isChecked())
        fillHours();
    m_btnPrint->setEnabled(true);
    // In the hour view Clear stays disabled; in the grid view it is enabled after each query.
    m_btnClear->setEnabled(!m_cbHours->isChecked());
    m_btnQuery->setEnabled(true);
    QApplication::restoreOverrideCursor();
}

// Writes one row per HourCountRow. The start and end dates repeat the window's dates on every row,
// and counts[0] lands in column 4, titled "1".
void TFormDynamicReport::fillHours()
{
    const QList<HourCountRow> rows = HourCounts(m_db);
    m_hours->setRowCount(int(rows.size()));
    const QueryWindow w = window();
    for (int r = 0; r < rows.size(); ++r) {
        QStringList cells{rows[r].station, rows[r].unit, w.startDate.toString(QStringLiteral("yyyy-MM-dd")),
                          w.endDate.toString(QStringLiteral("yyyy-MM-dd"))};
        for (int h = 0; h < 24; ++h)
            cells << QString::number(rows[r].counts[h]);
        for (int c = 0; c < cells.size(); ++c)
            m_hours->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

void TFormDynamicReport::btnQueryClick()
{
    runQuery();
}

// Station and unit are unticked on every click. Ticking shows the hour table and runs the query at
// once. Unticking only swaps the views back, leaving the grid with its last result.
void TFormDynamicReport::cbHoursClick()
{
    m_cbStation->setChecked(false);
    m_cbQelName->setChecked(false);
    m_btnClear->setEnabled(false);
    m_btnQuery->setEnabled(true);
    if (m_cbHours->isChecked()) {
        m_btnDetail->setEnabled(true);
        m_grid->hide();
        m_hours->show();
        m_hours->setRowCount(0);
        runQuery();
    } else {
        m_btnDetail->setEnabled(false);
        m_hours->hide();
        m_grid->show();
    }
}

void TFormDynamicReport::btnPrintClick()
{
    // Nothing is printed in the hour view, where the grid is hidden, nor before the first query,
    // when there is no model.
    if (!m_grid->isVisible() || !m_model)
        return;
    const QList<ReportPage> pages = LayOutReport(m_layout, m_model->reportData(), m_clock.now());
    if (printPages)
        printPages(m_layout, pages);
}

// The query runs first, so the grid shows the current rows when the question is asked. A No leaves
// YcDataTable untouched.
void TFormDynamicReport::btnClearClick()
{
    runQuery();
    if (!m_prompt.yesNo(QStringLiteral("Clear All Record,Yes or No?")))
        return;
    // The template alone is emptied; the daily tables are not touched.
    try {
        m_db.emptyTable(QStringLiteral("YcDataTable"));
    } catch (const ScadaError &) {
        m_prompt.error(QStringLiteral("Failed to Clear Data from YcDataTable!"));
    }
}

} // namespace scada
