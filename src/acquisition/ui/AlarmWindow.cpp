/*
 * Shows the alarm conditions of an AlarmList in a dock window, through a proxy that filters by
 * unit, priority and state and sorts by the list's sort role. Selected view rows are mapped back
 * through the proxy to the list's conditions to get the alarm ids that acknowledge and shelve act
 * on. Acknowledging every alarm is confirmed in a bar inside the window, and shelving in a
 * modeless dialog, so neither holds up the event loop. Each action leaves the note label empty on
 * success or shows the list's lastError.
 */
#include "acquisition/ui/AlarmWindow.h"
#include "platform/ui/CachedTextDelegate.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace scada {

void AlarmFilterModel::setFilter(const QString &unit, int priority, int state)
{
    m_unit = unit;
    m_priority = priority;
    m_state = state;
    // Every source row is run through filterAcceptsRow again with the new settings.
    invalidateFilter();
}

bool AlarmFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    // The state, priority and unit of a row are all read from its unit-column index, the first two
    // through their roles.
    const QModelIndex i = sourceModel()->index(sourceRow, AlarmList::ColUnit, sourceParent);
    const int state = i.data(AlarmList::StateRole).toInt();
    // A state of -1 shows everything but shelved rows; any other value shows only rows in exactly
    // that state, so shelved alarms appear only when Shelved is chosen.
    if (m_state < 0 ? state == int(AlarmCondition::State::Shelved) : state != m_state)
        return false;
    // A priority of -1 accepts every level.
    if (m_priority >= 0 && i.data(AlarmList::PriorityRole).toInt() != m_priority)
        return false;
    // An empty unit accepts every unit; otherwise the unit column's display text must match
    // exactly.
    return m_unit.isEmpty() || i.data().toString() == m_unit;
}

TAlarmWindow::TAlarmWindow(AlarmList &alarms, std::function<QString()> currentUser, std::function<bool()> userIsManager,
                           QWidget *parent)
    : QDockWidget(QStringLiteral("Alarms"), parent), m_alarms(alarms), m_currentUser(std::move(currentUser)),
      m_userIsManager(std::move(userIsManager))
{
    setObjectName(QStringLiteral("DockAlarms"));
    auto *body = new QWidget(this);

    m_proxy = new AlarmFilterModel(this);
    m_proxy->setSourceModel(&m_alarms);
    m_proxy->setSortRole(AlarmList::SortRole);
    // Dynamic sorting and filtering keep the order and the shown rows current as the list changes.
    m_proxy->setDynamicSortFilter(true);

    m_view = new QTableView(body);
    m_view->setObjectName(QStringLiteral("AlarmList"));
    m_view->setModel(m_proxy);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setSortingEnabled(true);
    // Initial order: descending on the time-in column.
    m_view->sortByColumn(AlarmList::ColTimeIn, Qt::DescendingOrder);
    m_view->setWordWrap(false);
    m_view->setShowGrid(false);
    // Rows repainted on every change of the list: their texts are laid out once.
    m_view->setItemDelegate(new CachedTextDelegate(m_view));
    m_view->verticalHeader()->hide();
    // Rows of one height and columns the operator sizes: no update measures
    // the rows again.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is the font height plus 6 pixels high.
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // First widths from the font: the times and the states read whole.
    const QFontMetrics fm(m_view->font());
    const QString samples[AlarmList::ColCount] = {QStringLiteral("Active, acknowledged"),
                                                  QStringLiteral("2026-12-13 08:00:00"),
                                                  QStringLiteral("2026-12-13 08:00:00"),
                                                  QStringLiteral("Unit name"),
                                                  QStringLiteral("Point name"),
                                                  QStringLiteral("Medium"),
                                                  QStringLiteral("Repeats"),
                                                  QStringLiteral("Acknowledged")};
    for (int c = 0; c < AlarmList::ColCount; ++c)
        m_view->setColumnWidth(c, fm.horizontalAdvance(samples[c]) + 24);

    m_unitFilter = new QComboBox(body);
    m_unitFilter->setObjectName(QStringLiteral("AlarmUnitFilter"));
    // The empty-string data is what the filter reads as all units.
    m_unitFilter->addItem(QStringLiteral("All units"), QString());
    m_levelFilter = new QComboBox(body);
    m_levelFilter->setObjectName(QStringLiteral("AlarmLevelFilter"));
    // -1 is the filter's value for any level.
    m_levelFilter->addItem(QStringLiteral("All levels"), -1);
    for (AlarmPriority p : {AlarmPriority::Low, AlarmPriority::Medium, AlarmPriority::High, AlarmPriority::Urgent})
        m_levelFilter->addItem(PriorityText(p), int(p));
    m_stateFilter = new QComboBox(body);
    m_stateFilter->setObjectName(QStringLiteral("AlarmStateFilter"));
    // -1 is the filter's value for every state but shelved.
    m_stateFilter->addItem(QStringLiteral("All but shelved"), -1);
    for (AlarmCondition::State s :
         {AlarmCondition::State::ActiveUnacknowledged, AlarmCondition::State::ActiveAcknowledged,
          AlarmCondition::State::ClearedUnacknowledged, AlarmCondition::State::Shelved})
        m_stateFilter->addItem(StateText(s), int(s));
    auto *filters = new QHBoxLayout;
    filters->addWidget(m_unitFilter);
    filters->addWidget(m_levelFilter);
    filters->addWidget(m_stateFilter);
    filters->addStretch(1);

    m_ack = new QPushButton(QStringLiteral("Acknowledge"), body);
    m_ack->setObjectName(QStringLiteral("BtnAcknowledge"));
    m_ack->setToolTip(QStringLiteral("Acknowledge the selected alarms (Ctrl+K)"));
    m_ackAll = new QPushButton(QStringLiteral("Acknowledge all"), body);
    m_ackAll->setObjectName(QStringLiteral("BtnAcknowledgeAll"));
    m_ackAll->setToolTip(QStringLiteral("Acknowledge every alarm shown"));
    m_shelve = new QPushButton(QStringLiteral("Shelve..."), body);
    m_shelve->setObjectName(QStringLiteral("BtnShelve"));
    m_shelve->setToolTip(QStringLiteral("Shelve the selected point's alarm for a time (Manager)"));
    m_note = new QLabel(body);
    m_note->setObjectName(QStringLiteral("AlarmNote"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ack);
    buttons->addWidget(m_ackAll);
    buttons->addWidget(m_shelve);
    buttons->addWidget(m_note, 1);

    // The confirmation of "Acknowledge all" stands in the window: it holds
    // nothing while the station polls.
    m_confirm = new QWidget(body);
    m_confirm->setObjectName(QStringLiteral("AckAllConfirm"));
    m_confirmText = new QLabel(m_confirm);
    m_confirmText->setObjectName(QStringLiteral("AckAllQuestion"));
    auto *yes = new QPushButton(QStringLiteral("OK"), m_confirm);
    yes->setObjectName(QStringLiteral("BtnAckAllOk"));
    auto *no = new QPushButton(QStringLiteral("Cancel"), m_confirm);
    no->setObjectName(QStringLiteral("BtnAckAllCancel"));
    auto *confirmLayout = new QHBoxLayout(m_confirm);
    confirmLayout->setContentsMargins(0, 0, 0, 0);
    confirmLayout->addWidget(m_confirmText, 1);
    confirmLayout->addWidget(yes);
    confirmLayout->addWidget(no);
    // Hidden until AcknowledgeAllClick shows it.
    m_confirm->hide();

    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(filters);
    layout->addWidget(m_view, 1);
    layout->addWidget(m_confirm);
    layout->addLayout(buttons);
    setWidget(body);

    auto *ackKey = new QAction(QStringLiteral("Acknowledge"), this);
    ackKey->setObjectName(QStringLiteral("AcknowledgeSelected"));
    ackKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    // The shortcut works while focus is anywhere inside the dock.
    ackKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(ackKey);
    connect(ackKey, &QAction::triggered, this, &TAlarmWindow::AcknowledgeClick);

    connect(m_ack, &QPushButton::clicked, this, &TAlarmWindow::AcknowledgeClick);
    connect(m_ackAll, &QPushButton::clicked, this, &TAlarmWindow::AcknowledgeAllClick);
    connect(m_shelve, &QPushButton::clicked, this, &TAlarmWindow::ShelveClick);
    connect(yes, &QPushButton::clicked, this, [this] {
        m_confirm->hide();
        // Without a user function the acknowledgement is made with an empty user name.
        const QString user = m_currentUser ? m_currentUser() : QString();
        m_note->setText(m_alarms.AcknowledgeAll(user) ? QString() : m_alarms.lastError());
    });
    connect(no, &QPushButton::clicked, m_confirm, &QWidget::hide);
    for (QComboBox *c : {m_unitFilter, m_levelFilter, m_stateFilter})
        connect(c, &QComboBox::currentIndexChanged, this, &TAlarmWindow::applyFilter);
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TAlarmWindow::updateButtons);
    // The list's changes can alter the unacknowledged count that enables "Acknowledge all".
    connect(&m_alarms, &AlarmList::changed, this, &TAlarmWindow::updateButtons);
    // New rows or a reset can bring units the unit filter does not have yet.
    connect(&m_alarms, &QAbstractItemModel::rowsInserted, this, &TAlarmWindow::updateUnitFilter);
    connect(&m_alarms, &QAbstractItemModel::modelReset, this, &TAlarmWindow::updateUnitFilter);
    updateUnitFilter();
    updateButtons();
}

void TAlarmWindow::applyFilter()
{
    m_proxy->setFilter(m_unitFilter->currentData().toString(), m_levelFilter->currentData().toInt(),
                       m_stateFilter->currentData().toInt());
}

// The units of the listed rows join the unit filter as they appear.
void TAlarmWindow::updateUnitFilter()
{
    // Units are only added, never removed, and a unit already present is skipped by its item data.
    for (const AlarmCondition &c : m_alarms.conditions())
        if (m_unitFilter->findData(c.id.unit) < 0)
            m_unitFilter->addItem(c.id.unit, c.id.unit);
}

void TAlarmWindow::updateButtons()
{
    // Acknowledge and Shelve need a selection; "Acknowledge all" needs at least one unacknowledged
    // alarm.
    const bool any = m_view->selectionModel()->hasSelection();
    m_ack->setEnabled(any);
    m_shelve->setEnabled(any);
    m_ackAll->setEnabled(m_alarms.unacknowledged() > 0);
}

QList<AlarmId> TAlarmWindow::selectedIds() const
{
    QList<AlarmId> ids;
    // One index per selected row, in the unit column; rows whose source index is invalid or past
    // the list's end are skipped.
    for (const QModelIndex &i : m_view->selectionModel()->selectedRows(AlarmList::ColUnit)) {
        const QModelIndex s = m_proxy->mapToSource(i);
        const auto &rows = m_alarms.conditions();
        if (s.isValid() && size_t(s.row()) < rows.size())
            ids.append(rows[size_t(s.row())].id);
    }
    return ids;
}

void TAlarmWindow::AcknowledgeClick()
{
    const QList<AlarmId> ids = selectedIds();
    if (ids.isEmpty()) {
        m_note->setText(QStringLiteral("Select the alarms to acknowledge"));
        return;
    }
    const QString user = m_currentUser ? m_currentUser() : QString();
    m_note->setText(m_alarms.Acknowledge(ids, user) ? QString() : m_alarms.lastError());
}

void TAlarmWindow::AcknowledgeAllClick()
{
    const int n = m_alarms.unacknowledged();
    // With nothing unacknowledged no confirmation is shown.
    if (n == 0)
        return;
    // The count is taken at the click; OK acknowledges whatever is unacknowledged when it is
    // pressed.
    m_confirmText->setText(QStringLiteral("Acknowledge all %1 unacknowledged alarms?").arg(n));
    m_confirm->show();
}

void TAlarmWindow::ShelveClick()
{
    const QList<AlarmId> ids = selectedIds();
    if (ids.isEmpty()) {
        m_note->setText(QStringLiteral("Select the alarm to shelve"));
        return;
    }
    // A missing manager check counts as not a manager.
    if (!m_userIsManager || !m_userIsManager()) {
        m_note->setText(QStringLiteral("Only a Manager may shelve alarms"));
        return;
    }
    // The dialog of an earlier click is deleted before a new one is made.
    delete m_shelveDialog;
    auto *d = new QDialog(this);
    m_shelveDialog = d;
    d->setObjectName(QStringLiteral("AlarmShelveDialog"));
    d->setWindowTitle(QStringLiteral("Shelve alarm"));
    // The dialog deletes itself when closed, whether by Cancel or after shelving.
    d->setAttribute(Qt::WA_DeleteOnClose);
    auto *duration = new QComboBox(d);
    duration->setObjectName(QStringLiteral("ShelveDuration"));
    for (const auto &[text, minutes] :
         {std::pair{"15 minutes", 15}, {"1 hour", 60}, {"8 hours", 480}, {"24 hours", 1440}})
        duration->addItem(QString::fromLatin1(text), minutes);
    auto *reason = new QLineEdit(d);
    reason->setObjectName(QStringLiteral("ShelveReason"));
    reason->setMaxLength(60);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BtnShelveOk"));
    auto *form = new QFormLayout(d);
    QStringList names;
    for (const AlarmId &id : ids)
        names << id.unit + QLatin1Char(' ') + id.point;
    form->addRow(new QLabel(names.join(QStringLiteral(", ")), d));
    form->addRow(QStringLiteral("For"), duration);
    form->addRow(QStringLiteral("Reason"), reason);
    form->addRow(box);
    connect(box, &QDialogButtonBox::rejected, d, &QDialog::close);
    // The ids are captured by value: the dialog shelves the alarms selected at the click, whatever
    // is selected later.
    connect(box, &QDialogButtonBox::accepted, d, [this, d, ids, duration, reason] {
        // A blank reason keeps the dialog open and nothing is shelved.
        if (reason->text().trimmed().isEmpty()) {
            reason->setPlaceholderText(QStringLiteral("A reason is needed"));
            return;
        }
        const QString user = m_currentUser ? m_currentUser() : QString();
        bool ok = true;
        for (const AlarmId &id : ids)
            ok = m_alarms.Shelve(id, duration->currentData().toInt(), reason->text(), user) && ok;
        m_note->setText(ok ? QString() : m_alarms.lastError());
        d->close();
    });
    // Shown modeless: the window and the station keep running while it is open.
    d->show();
}

} // namespace scada
