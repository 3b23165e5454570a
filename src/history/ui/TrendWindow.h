#pragma once
// The history trend window: up to eight analog points over a chosen range
// (default the last hour; while the end is "now" the tail follows every few
// seconds), read from the daily YC tables reduced per pixel column. A time
// axis, one value axis per unit of measure, zoom with the wheel, pan by
// dragging, a cursor read-out, PNG and CSV export. Created per use and
// deleted when closed.

#include "history/Trend.h"

#include <QWidget>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QTimer;

namespace scada {

class Clock;
class Database;

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    explicit TrendPlot(QWidget *parent = nullptr);
    void setData(const QList<TrendPen> &pens, const QList<QList<TrendBucket>> &series, qint64 fromMs, qint64 toMs);
    // The plot area inside the axes.
    QRect plotRect() const;
    // Columns the plot has room for (buckets asked of the query).
    int columns() const { return qMax(10, plotRect().width()); }
    qint64 timeAt(int x) const;
    // "time  pen=value ..." at column x.
    QString readOut(int x) const;
    static QColor PenColour(int pen);

signals:
    // Zoom by factor around time at, or pan by ms.
    void zoomRequested(qint64 atMs, double factor);
    void panRequested(qint64 byMs);
    void cursorMoved(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QList<TrendPen> m_pens;
    QList<QList<TrendBucket>> m_series;
    qint64 m_from = 0, m_to = 1;
    int m_dragX = -1;
};

class TFormTrend : public QWidget {
    Q_OBJECT
public:
    TFormTrend(Database &db, Clock &clock, QList<TrendPen> pens, QWidget *parent = nullptr);

    void setRange(const QDateTime &from, const QDateTime &to);
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    // Reads the range again (and moves it on while it follows "now").
    void Reload();
    bool exportPng(const QString &path);
    bool exportCsv(const QString &path);
    const QList<QList<TrendBucket>> &series() const { return m_series; }
    TrendPlot *plot() const { return m_plot; }

private:
    void zoom(qint64 atMs, double factor);
    void pan(qint64 byMs);
    void showRange();

    Database &m_db;
    Clock &m_clock;
    QList<TrendPen> m_pens;
    QList<QList<TrendBucket>> m_series;
    QDateTime m_from, m_to;
    bool m_live = true;
    TrendPlot *m_plot;
    QDateTimeEdit *m_fromEdit;
    QDateTimeEdit *m_toEdit;
    QCheckBox *m_liveBox;
    QLabel *m_readOut;
    QLabel *m_error;
    QTimer *m_tail;
};

} // namespace scada
