#pragma once
// What a view shows of a list model whose rows come in at the top (the
// message list): rows that come within an interval of the last shown ones
// are shown together at its end, so that a burst of lines lays the view out
// and moves its scroll bar once per interval instead of once per line. The
// first rows after a quiet interval are shown at once; any other change of
// the source (a clear, a removal) is shown at once, with what waited.

#include <QAbstractListModel>
#include <QPointer>

namespace scada {

class TimerService;

class PacedListModel : public QAbstractListModel {
public:
    // Follows source until either is destroyed.
    PacedListModel(QAbstractItemModel &source, TimerService &timers, int intervalMs, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Rows of the source not shown yet.
    int waiting() const { return m_waiting; }

private:
    void inserted(int first, int last);
    void showWaiting();
    void intervalEnded();
    void reset();

    QPointer<QAbstractItemModel> m_source;
    TimerService &m_timers;
    int m_interval;
    int m_waiting = 0;
    bool m_open = true; // the next rows are shown at once
};

} // namespace scada
