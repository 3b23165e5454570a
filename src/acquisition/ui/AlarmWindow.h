#pragma once
// The dockable "Alarms" list: the rows of AlarmList (one per alarm
// condition), sorted by any column (newest first at the start), filtered by
// unit, level and state, coloured by level. The selection follows the rows
// across updates. "Acknowledge" (Ctrl+K) acknowledges the selected rows only;
// "Acknowledge all" acknowledges every shown row after a confirmation in the
// window that names the count; "Shelve..." lets a Manager shelve the selected
// point's alarm for a chosen time with a reason. Refusals are shown in the
// window itself: nothing here waits for the operator.

#include "acquisition/Alarms.h"

#include <QDockWidget>
#include <QPointer>
#include <QSortFilterProxyModel>

#include <functional>

class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QTableView;

namespace scada {

// Sorts the alarm rows by their SortRole and keeps those that pass the
// unit, level and state filters (shelved rows only when asked for).
class AlarmFilterModel : public QSortFilterProxyModel {
    Q_OBJECT
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Empty unit: any; level -1: any; state -1: any but shelved.
    void setFilter(const QString &unit, int priority, int state);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QString m_unit;
    int m_priority = -1;
    int m_state = -1;
};

class TAlarmWindow : public QDockWidget {
    Q_OBJECT
public:
    // currentUser names the logged-in user (empty when nobody is);
    // userIsManager tells whether that user is a Manager.
    TAlarmWindow(AlarmList &alarms, std::function<QString()> currentUser, std::function<bool()> userIsManager,
                 QWidget *parent = nullptr);

    void AcknowledgeClick();
    void AcknowledgeAllClick();
    void ShelveClick();

    QTableView *view() const { return m_view; }
    AlarmFilterModel *proxy() const { return m_proxy; }

private:
    QList<AlarmId> selectedIds() const;
    void updateButtons();
    void updateUnitFilter();
    void applyFilter();

    AlarmList &m_alarms;
    std::function<QString()> m_currentUser;
    std::function<bool()> m_userIsManager;
    AlarmFilterModel *m_proxy;
    QTableView *m_view;
    QComboBox *m_unitFilter;
    QComboBox *m_levelFilter;
    QComboBox *m_stateFilter;
    QPushButton *m_ack;
    QPushButton *m_ackAll;
    QPushButton *m_shelve;
    QWidget *m_confirm;
    QLabel *m_confirmText;
    QLabel *m_note;
    // Clears itself when the dialog goes, also while the dock is destroyed.
    QPointer<QDialog> m_shelveDialog;
};

} // namespace scada
