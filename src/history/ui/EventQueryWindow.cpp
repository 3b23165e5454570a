/*
 * Builds the digital-event query dialog. Each check box enables its condition widget, and the spin
 * boxes and date editors form the QueryWindow. RunEventQuery hands conditions and window to the
 * query member, then showResult points the grid at a ResultTableModel over tempyx. Delete opens
 * the purge dialog, reruns the last query and restores the grid row. Excel, Print and Design
 * export the grid, lay out the report and open a single report designer whose edits replace
 * m_layout. A double click switches one event's alarm off after a yes. Errors from the query,
 * export and design go to onError when set.
 */
#include "history/ui/EventQueryWindow.h"

#include "common/Errors.h"
#include "history/ResultTableModel.h"
#include "history/ui/GridExport.h"
#include "history/ui/PurgeWindow.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"
#include "reports/BuiltInReports.h"
#include "reports/ui/ReportPreview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace scada {

namespace {

// Shown once for each table that fails during a query run.
const QString kFailedText = QStringLiteral("Failed to Open YxDataTable.db table !");

// The range includes modulo itself, so 24 for hours or 60 for minutes and seconds can be reached
// and folds to 0. The setValue inside the slot emits again with 0, below modulo, so the folding
// stops there.
QSpinBox *timeEdit(const QString &name, int modulo, QWidget *parent)
{
    auto *s = new QSpinBox(parent);
    s->setObjectName(name);
    s->setRange(0, modulo);
    // 24 hours and 60 minutes or seconds fold to 0.
    QObject::connect(s, &QSpinBox::valueChanged, s, [s, modulo](int v) {
        if (v >= modulo)
            s->setValue(v % modulo);
    });
    return s;
}

// Each condition box starts disabled with the text "All". LoadConditionList fills it and sets it
// enabled to match its check box.
QComboBox *conditionBox(const QString &name, const QString &text, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setEditText(text);
    c->setEnabled(false);
    return c;
}

// Column titles handed to the result model, keyed by field name.
QHash<QString, QString> EventColumnTitles()
{
    return {{QStringLiteral("Index"), QStringLiteral("No.")},
            {QStringLiteral("FtuName"), QStringLiteral("Unit")},
            {QStringLiteral("Riqi"), QStringLiteral("Date")},
            {QStringLiteral("Shijian"), QStringLiteral("Time")},
            {QStringLiteral("StateChange"), QStringLiteral("State change")},
            {QStringLiteral("Days"), QStringLiteral("Keep days")},
            {QStringLiteral("AlarmOn"), QStringLiteral("Alarm on")}};
}

// Restores the cursor when the scope ends, including on an exception or early return.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TFormYxQuery::TFormYxQuery(Database &db, const QString &programDir, const QString &unitWord, Prompt &prompt,
                           const Clock &clock, TimerService &timers, QWidget *parent)
    : QDialog(parent), m_db(db), m_programDir(programDir), m_prompt(prompt), m_clock(clock), m_timers(timers),
      m_query(db)
{
    setObjectName(QStringLiteral("FormYxQuery"));
    setWindowTitle(QStringLiteral("Query for digital"));

    auto *group = new QGroupBox(QStringLiteral("Query Condition"), this);
    group->setObjectName(QStringLiteral("GroupQuery"));
    auto *g = new QGridLayout(group);
    auto check = [group](const QString &name, const QString &caption) {
        auto *c = new QCheckBox(caption, group);
        c->setObjectName(name);
        return c;
    };
    m_cbtStation = check(QStringLiteral("CbtStation"), QStringLiteral("Station"));
    m_cbtFtuName = check(QStringLiteral("CbtFtuName"), QStringLiteral("%1name").arg(unitWord));
    m_cbtPoint = check(QStringLiteral("CbtPoint"), QStringLiteral("Point"));
    m_cbtStateChange = check(QStringLiteral("CbtStateChange"), QStringLiteral("StateChange"));
    m_cbtLevel = check(QStringLiteral("CbtLevel"), QStringLiteral("Level"));
    m_cbtAlarm = check(QStringLiteral("CbtAlarmOnOff"), QStringLiteral("Alarm"));
    m_station = conditionBox(QStringLiteral("StationCom"), QStringLiteral("All"), group);
    m_ftuName = conditionBox(QStringLiteral("FtuNameCom"), QStringLiteral("All"), group);
    m_point = conditionBox(QStringLiteral("PointCom"), QStringLiteral("All"), group);
    m_levelCom = conditionBox(QStringLiteral("LevelCom"), QStringLiteral("All"), group);
    m_levelCom->setMaxVisibleItems(5);
    m_state = new QComboBox(group);
    m_state->setObjectName(QStringLiteral("cbState"));
    m_state->addItems({QStringLiteral("from Off to On"), QStringLiteral("from On to Off")});
    m_state->setEnabled(false);
    m_alarm = new QComboBox(group);
    m_alarm->setObjectName(QStringLiteral("cbAlarm"));
    m_alarm->addItems({QStringLiteral("Alarm On"), QStringLiteral("Alarm Off")});
    m_alarm->setEnabled(false);

    // The six pairs fill two rows of three, each pair taking two columns. For example, i = 4
    // (level) goes to row 1, columns 2 and 3.
    const QList<std::pair<QCheckBox *, QWidget *>> pairs = {{m_cbtStation, m_station}, {m_cbtFtuName, m_ftuName},
                                                            {m_cbtPoint, m_point},     {m_cbtStateChange, m_state},
                                                            {m_cbtLevel, m_levelCom},  {m_cbtAlarm, m_alarm}};
    for (int i = 0; i < pairs.size(); ++i) {
        g->addWidget(pairs[i].first, i / 3, (i % 3) * 2);
        g->addWidget(pairs[i].second, i / 3, (i % 3) * 2 + 1);
    }

    const QDateTime now = m_clock.now();
    auto dateEdit = [&](const QString &name) {
        auto *d = new QDateEdit(now.date(), group);
        d->setObjectName(name);
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setToolTip(QStringLiteral("Format : 2001-01-01"));
        d->setDateRange(QDate(2001, 1, 1), QDate(9999, 12, 31));
        return d;
    };
    m_dateStart = dateEdit(QStringLiteral("RiQIComStart"));
    m_dateEnd = dateEdit(QStringLiteral("RiQIComEnd"));
    m_sh = timeEdit(QStringLiteral("SJSEditH"), 24, group);
    m_sm = timeEdit(QStringLiteral("SJSEditM"), 60, group);
    m_ss = timeEdit(QStringLiteral("SJSEditS"), 60, group);
    m_eh = timeEdit(QStringLiteral("SJEEditH"), 24, group);
    m_em = timeEdit(QStringLiteral("SJEEditM"), 60, group);
    m_es = timeEdit(QStringLiteral("SJEEditS"), 60, group);
    // Runs only after all six spin boxes exist, since it ends by reading window() to remember the
    // default.
    setTodayWindow();
    auto *timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("DateTime "), group));
    for (QWidget *w : std::initializer_list<QWidget *>{m_dateStart, m_sh, m_sm, m_ss})
        timeRow->addWidget(w);
    timeRow->addWidget(new QLabel(QStringLiteral("~"), group));
    for (QWidget *w : std::initializer_list<QWidget *>{m_dateEnd, m_eh, m_em, m_es})
        timeRow->addWidget(w);
    g->addLayout(timeRow, 2, 0, 1, 6);

    auto button = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        return b;
    };
    m_btnQuery = button(QStringLiteral("btnQuery"), QStringLiteral("Query"));
    m_btnDelete = button(QStringLiteral("btnDelete"), QStringLiteral("Delete"));
    m_btnDesign = button(QStringLiteral("btnDesign"), QStringLiteral("Design"));
    m_btnPrint = button(QStringLiteral("btnPrint"), QStringLiteral("Print"));
    m_btnExcel = button(QStringLiteral("BitBtnExcel"), QStringLiteral("Excel"));
    m_btnCancel = button(QStringLiteral("btnCancel"), QStringLiteral("Close"));

    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridEh1"));
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *nav = new QWidget(this);
    nav->setObjectName(QStringLiteral("DBNavigator1"));
    auto *nl = new QHBoxLayout(nav);
    nl->setContentsMargins(0, 0, 0, 0);
    const struct {
        const char *text;
        const char *hint;
    } navButtons[] = {{"|<", "First Record"}, {"<", "Prior Record"}, {">", "Next Record"}, {">|", "Lasts Record"}};
    for (int i = 0; i < 4; ++i) {
        auto *b = new QToolButton(nav);
        b->setText(QString::fromLatin1(navButtons[i].text));
        b->setToolTip(QString::fromLatin1(navButtons[i].hint));
        nl->addWidget(b);
        // Buttons 0 to 3 go to the first, prior, next and last row. With no current index, row()
        // is -1 and counts as row 0. Prior stops at row 0 and next stops at the last row.
        connect(b, &QToolButton::clicked, this, [this, i] {
            if (!m_grid->model() || m_grid->model()->rowCount() == 0)
                return;
            const int last = m_grid->model()->rowCount() - 1;
            const int cur = std::max(0, m_grid->currentIndex().row());
            goToRow(i == 0 ? 0 : i == 1 ? std::max(0, cur - 1) : i == 2 ? std::min(last, cur + 1) : last);
        });
    }

    auto *bar = new QHBoxLayout;
    bar->addWidget(nav);
    for (QPushButton *b : {m_btnQuery, m_btnDelete, m_btnDesign, m_btnPrint, m_btnExcel, m_btnCancel})
        bar->addWidget(b);
    auto *main = new QVBoxLayout(this);
    main->addWidget(group);
    main->addLayout(bar);
    main->addWidget(m_grid, 1);

    // The purge dialog is created once and reused by every Delete.
    m_deleteForm = new TFormYxDeleteRecord(db, programDir, prompt, timers, clock, this);

    connect(m_cbtStation, &QCheckBox::clicked, this, [this] { LoadConditionList(StationList); });
    connect(m_cbtFtuName, &QCheckBox::clicked, this, [this] { LoadConditionList(UnitList); });
    connect(m_cbtLevel, &QCheckBox::clicked, this, [this] { LoadConditionList(LevelList); });
    // Unlike the other three, the point list is reloaded only when ticked; unticking just disables
    // the box.
    connect(m_cbtPoint, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            LoadConditionList(PointList);
        m_point->setEnabled(on);
    });
    connect(m_cbtStateChange, &QCheckBox::toggled, m_state, &QWidget::setEnabled);
    connect(m_cbtAlarm, &QCheckBox::toggled, m_alarm, &QWidget::setEnabled);
    connect(m_btnQuery, &QPushButton::clicked, this, [this] { btnQueryClick(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(m_btnExcel, &QPushButton::clicked, this, [this] { BitBtnExcelClick(); });
    connect(m_btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(m_btnDesign, &QPushButton::clicked, this, [this] { btnDesignClick(); });
    printPages = [this](const ReportLayout &layout, const QList<ReportPage> &pages) {
        PreviewReport(layout, pages, QStringLiteral("Report for digital"), this);
    };
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::accept);
    // RememberedRow is one-based: grid row 0 is stored as 1.
    connect(m_grid, &QTableView::clicked, this,
            [this](const QModelIndex &i) { m_deleteForm->RememberedRow = i.row() + 1; });
    connect(m_grid, &QTableView::doubleClicked, this, [this](const QModelIndex &i) { DBGridEh1DblClick(i.row()); });
}

// Detaches the grid before the member unique_ptr frees the model; the grid itself is deleted later
// by the QWidget base.
TFormYxQuery::~TFormYxQuery()
{
    m_grid->setModel(nullptr);
}

void TFormYxQuery::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

// Sets the window to today from 00:00:00 to the current time and remembers it, so FormShow can
// tell whether the operator changed it.
void TFormYxQuery::setTodayWindow()
{
    const QDateTime now = m_clock.now();
    m_dateStart->setDate(now.date());
    m_dateEnd->setDate(now.date());
    for (QSpinBox *s : {m_sh, m_sm, m_ss})
        s->setValue(0);
    m_eh->setValue(now.time().hour());
    m_em->setValue(now.time().minute());
    m_es->setValue(now.time().second());
    m_todayWindow = window();
}

void TFormYxQuery::FormShow()
{
    // Today so far, unless the operator has set a window of his own.
    const QueryWindow shown = window();
    // The window is refreshed only while it still equals the last default, which moves its end to
    // the current time. A window the operator changed is kept.
    if (shown.startDate == m_todayWindow.startDate && shown.startTime == m_todayWindow.startTime &&
        shown.endDate == m_todayWindow.endDate && shown.endTime == m_todayWindow.endTime)
        setTodayWindow();
    // The grid starts empty each time the window is shown.
    m_grid->setModel(nullptr);
    // With m_queried false, a Delete before the next query does not rerun a query.
    m_queried = false;
}

// sources, boxes and checks are indexed by which, so their entries must stay in the same order.
// For example, the level entry reads AlarmLevel from YxTable into m_levelCom. The typed text
// survives the reload, and the box is enabled only while its check box is ticked.
void TFormYxQuery::LoadConditionList(Condition which)
{
    static const struct {
        const char *table;
        const char *field;
    } sources[] = {{"MainTable", "Station"}, {"FtuTable", "FtuName"}, {"YxTable", "Point"}, {"YxTable", "AlarmLevel"}};
    QComboBox *boxes[] = {m_station, m_ftuName, m_point, m_levelCom};
    QCheckBox *checks[] = {m_cbtStation, m_cbtFtuName, m_cbtPoint, m_cbtLevel};
    QComboBox *box = boxes[which];
    WaitCursor wait;
    const QString typed = box->currentText();
    box->clear();
    try {
        for (const QVariantMap &r : m_db.rows(QString::fromLatin1(sources[which].table)))
            box->addItem(r.value(QString::fromLatin1(sources[which].field)).toString());
    } catch (const ScadaError &) {
        // The list stays as far as it was filled.
    }
    SortDistinctItems(box);
    box->setEditText(typed);
    box->setEnabled(checks[which]->isChecked());
}

// Lists with fewer than two items are left as they are. Otherwise duplicates and empty texts are
// dropped and the rest sorted case-sensitively; for example, "B", "A", "B", "" becomes "A", "B".
// The typed text is kept.
void TFormYxQuery::SortDistinctItems(QComboBox *box)
{
    if (box->count() < 2)
        return;
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    items.removeDuplicates();
    items.removeAll(QString());
    items.sort();
    const QString typed = box->currentText();
    box->clear();
    box->addItems(items);
    box->setEditText(typed);
}

EventConditions TFormYxQuery::conditions() const
{
    EventConditions c;
    c.station = m_cbtStation->isChecked();
    c.stationText = m_station->currentText();
    c.unit = m_cbtFtuName->isChecked();
    c.unitText = m_ftuName->currentText();
    c.point = m_cbtPoint->isChecked();
    c.pointText = m_point->currentText();
    c.stateChange = m_cbtStateChange->isChecked();
    c.stateIndex = m_state->currentIndex();
    c.level = m_cbtLevel->isChecked();
    c.levelText = m_levelCom->currentText();
    c.alarm = m_cbtAlarm->isChecked();
    c.alarmIndex = m_alarm->currentIndex();
    return c;
}

// The hours, minutes and seconds come from the six spin boxes, joined into QTime values per end.
QueryWindow TFormYxQuery::window() const
{
    return {m_dateStart->date(), QTime(m_sh->value(), m_sm->value(), m_ss->value()), m_dateEnd->date(),
            QTime(m_eh->value(), m_em->value(), m_es->value())};
}

HistorySql TFormYxQuery::BuildEventSql(const QString &table) const
{
    return scada::BuildEventSql(table, conditions());
}

// m_queried is set and the result shown even after a failure, so the grid shows whatever the run
// left in tempyx.
void TFormYxQuery::RunEventQuery()
{
    m_query.conditions = conditions();
    m_query.window = window();
    // The message once for each table that failed.
    m_query.onTableFailed = [this](const QString &, const QString &) { m_prompt.error(kFailedText); };
    try {
        m_query.RunEventQuery();
    } catch (const ScadaError &e) {
        if (onError)
            onError(e.message());
    }
    m_queried = true;
    showResult();
}

void TFormYxQuery::CopyEventsInWindow(const QString &table)
{
    m_query.conditions = conditions();
    m_query.window = window();
    m_query.CopyEventsInWindow(table);
}

// Titles are set once, when the model is made. The grid is reattached only when detached, which is
// the case after FormShow cleared it.
void TFormYxQuery::showResult()
{
    if (!m_model) {
        m_model = std::make_unique<ResultTableModel>(m_db, QStringLiteral("tempyx"), m_query.query().lastRowCount());
        m_model->setTitles(EventColumnTitles());
    } else
        m_model->reload(m_query.query().lastRowCount());
    if (m_grid->model() != m_model.get())
        m_grid->setModel(m_model.get());
}

// The wait cursor's scope ends before Query is enabled again.
void TFormYxQuery::btnQueryClick()
{
    m_btnQuery->setFocus();
    m_btnQuery->setEnabled(false);
    {
        WaitCursor wait;
        RunEventQuery();
    }
    m_btnQuery->setEnabled(true);
}

// Rows outside the model, including -1, are ignored.
void TFormYxQuery::goToRow(int row)
{
    if (!m_grid->model() || row < 0 || row >= m_grid->model()->rowCount())
        return;
    m_grid->selectRow(row);
    m_grid->setCurrentIndex(m_grid->model()->index(row, 0));
}

void TFormYxQuery::btnDeleteClick()
{
    // The callbacks are copied on each Delete, so the purge dialog uses the current ones.
    m_deleteForm->onError = onError;
    m_deleteForm->onPurged = onPurged;
    m_deleteForm->exec();
    // The purge renumbered the tables: the last query runs again and the
    // grid returns to the remembered row (the last when fewer remain).
    if (m_queried)
        RunEventQuery();
    const int rows = m_grid->model() ? m_grid->model()->rowCount() : 0;
    // For example, a remembered row of 10 with 7 rows left becomes 7, and grid row 6 is selected.
    // A remembered 0 gives row -1, which goToRow ignores.
    if (m_deleteForm->RememberedRow > rows)
        m_deleteForm->RememberedRow = rows;
    goToRow(m_deleteForm->RememberedRow - 1);
}

void TFormYxQuery::BitBtnExcelClick()
{
    try {
        const QueryWindow w = window();
        const QString path =
            ExportGridsToExcel({m_grid}, m_programDir, exportOpener, m_clock.now(),
                               ExportFileBase(QStringLiteral("Digital events"), QDateTime(w.startDate, w.startTime),
                                              QDateTime(w.endDate, w.endTime)));
        // An empty path means nothing was saved, and then no message is shown.
        if (!path.isEmpty())
            ShowExportSaved(this, path, exportOpener);
    } catch (const ScadaError &e) {
        if (onError)
            onError(e.message());
    }
}

void TFormYxQuery::btnPrintClick()
{
    // Before a query the data source is closed: the report has no rows.
    const ReportData none{[] { return 0; }, [](int, const QString &) { return QString(); }};
    // The result is used only while the grid shows the model. After FormShow detaches it, the
    // report lays out zero rows.
    const bool result = m_model && m_grid->model() == m_model.get();
    const QList<ReportPage> pages = LayOutReport(m_layout, result ? m_model->reportData() : none, m_clock.now());
    if (printPages)
        printPages(m_layout, pages);
    setWindowTitle(QString::number(pages.size()));
}

void TFormYxQuery::btnDesignClick()
{
    // While a designer is open, a second click brings that designer forward instead of opening
    // another.
    if (m_designer) { // one designer at a time
        m_designer->raise();
        m_designer->activateWindow();
        return;
    }
    // Design stays disabled until the designer is destroyed.
    m_btnDesign->setEnabled(false);
    const QString path = QDir(m_programDir).filePath(QStringLiteral("Report/") + YxDesignFileName());
    ReportLayout layout;
    try {
        layout = LoadLayoutForDesign(path);
    } catch (const ScadaError &e) {
        // The failure goes to the program-wide handler; the button is not
        // left disabled until the next start.
        m_btnDesign->setEnabled(true);
        if (onError)
            onError(e.message());
        return;
    }
    // The loaded layout replaces m_layout even if it is never edited, so Print uses it from now
    // on.
    m_layout = layout;
    auto *d = new ReportDesigner(m_db, m_prompt, m_timers, m_clock, m_programDir, designerChoosers, this);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setReport(layout, path);
    d->setAllowSave(true);
    d->setAllowDataSettings(false);
    d->setWindowTitle(QStringLiteral("Report Designer"));
    connect(d, &ReportDesigner::layoutEdited, this, [this, d] { m_layout = d->layout(); });
    // The button is guarded by a QPointer, since it may already be gone when the designer, a child
    // of this dialog, is destroyed.
    connect(d, &QObject::destroyed, m_btnDesign, [button = QPointer<QPushButton>(m_btnDesign)] {
        if (button)
            button->setEnabled(true);
    });
    m_designer = d;
    d->showMaximized();
}

void TFormYxQuery::DBGridEh1DblClick(int row)
{
    if (!m_model || m_grid->model() != m_model.get())
        return;
    // A negative id means the row has no event behind it.
    const qint64 rowId = m_model->rowIdAt(row);
    if (rowId < 0)
        return;
    try {
        // An event whose alarm is already off is left alone without asking.
        if (EventAlarmIsOff(m_db, rowId))
            return;
        if (!m_prompt.yesNo(QStringLiteral("Alarm Off")))
            return;
        WaitCursor wait;
        SwitchEventAlarmOff(m_db, rowId);
    } catch (const ScadaError &) {
        // Not reported, as a failed edit of the event table.
        return;
    }
    // Reloads with the same row count, so the row positions hold and goToRow returns to the
    // clicked row.
    m_model->reload(m_model->rowCount()); // the rows stay, their values changed
    goToRow(row);
}

} // namespace scada
