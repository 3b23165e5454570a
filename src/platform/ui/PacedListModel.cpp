/*
 * A list model over a source model that holds back rows inserted at the top for a paced interval.
 * The first m_waiting source rows stay hidden, so row r here is source row r + m_waiting. While
 * m_open is set, an insertion is shown at once and closes the gate for intervalMs; when the
 * interval ends, rows that waited are shown and the gate stays closed, or it reopens if none
 * waited. Any other structural change in the source resets the model.
 */
#include "platform/ui/PacedListModel.h"

#include "platform/TimerService.h"

#include <algorithm>

namespace scada {

PacedListModel::PacedListModel(QAbstractItemModel &source, TimerService &timers, int intervalMs, QObject *parent)
    : QAbstractListModel(parent), m_source(&source), m_timers(timers), m_interval(intervalMs)
{
    connect(&source, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { inserted(first, last); });
    connect(&source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                // With 3 rows waiting, a change to source rows 1..5 becomes rows 0..2 here; a
                // change only among the hidden rows gives last < first and is not passed on.
                const int first = std::max(from.row(), m_waiting) - m_waiting;
                const int last = to.row() - m_waiting;
                if (last >= first)
                    emit dataChanged(index(first), index(last), roles);
            });
    connect(&source, &QAbstractItemModel::modelReset, this, &PacedListModel::reset);
    connect(&source, &QAbstractItemModel::layoutChanged, this, &PacedListModel::reset);
    connect(&source, &QAbstractItemModel::rowsRemoved, this, &PacedListModel::reset);
    connect(&source, &QAbstractItemModel::rowsMoved, this, &PacedListModel::reset);
    connect(&source, &QObject::destroyed, this, &PacedListModel::reset);
}

int PacedListModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_source)
        return 0;
    // Never negative, even when the source holds fewer rows than are counted as waiting.
    return std::max(m_source->rowCount() - m_waiting, 0);
}

QVariant PacedListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_source || index.row() >= rowCount())
        return {};
    return m_source->index(index.row() + m_waiting, 0).data(role);
}

void PacedListModel::inserted(int first, int last)
{
    // Inserting at m_waiting still counts as the top: with 2 waiting, rows 2..3 make 4 waiting.
    if (first > m_waiting) {
        // Among the rows shown: shown at once, with what waited.
        reset();
        return;
    }
    m_waiting += last - first + 1;
    if (m_open)
        showWaiting();
}

void PacedListModel::showWaiting()
{
    if (m_waiting > 0) {
        // The waiting rows become rows 0..m_waiting-1 here; m_waiting is cleared between begin and
        // end, so rowCount() already counts them when endInsertRows runs.
        beginInsertRows({}, 0, m_waiting - 1);
        m_waiting = 0;
        endInsertRows();
    }
    m_open = false;
    // The guard makes a timer that fires after the model is destroyed do nothing.
    m_timers.singleShot(m_interval, [guard = QPointer<PacedListModel>(this)] {
        if (guard)
            guard->intervalEnded();
    });
}

void PacedListModel::intervalEnded()
{
    // While rows keep arriving, they are shown at most once per interval.
    if (m_waiting > 0)
        showWaiting();
    else
        m_open = true;
}

void PacedListModel::reset()
{
    beginResetModel();
    // A reset also shows every row that was waiting; the gate is left as it was.
    m_waiting = 0;
    endResetModel();
}

} // namespace scada
