#pragma once
// The history trend window: up to eight analog points over a chosen range
// (default the last hour; while the end is "now" the tail follows every few
// seconds), read from the daily YC tables reduced per pixel column on a
// worker thread (TrendReader), so that opening or panning a month never
// holds the poll. A time axis, one value axis per unit of measure, preset
// ranges, "Back to live", zoom with the wheel, pan by dragging, a cursor
// (click, or the arrow keys) with a read-out of every pen, gaps in the
// record drawn as gaps ("no data"), any analog point added as a pen, PNG
// and CSV export. Created per use and deleted when closed.

#include "history/Trend.h"

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;

namespace scada {

class Clock;
class Database;
class TimerService;
class TrendReader;

class TrendPlot : public QWidget {
    Q_OBJECT
public:
    explicit TrendPlot(QWidget *parent = nullptr);
    // bucketMs: the width of a column's bucket; gapMs: samples further apart are not joined.
    void setData(const QList<TrendPen> &pens, const QList<QList<TrendBucket>> &series, qint64 fromMs, qint64 toMs,
                 qint64 gapMs = TrendQuery::kDefaultIntervalMs);
    // The plot area inside the axes.
    QRect plotRect() const;
    // Columns the plot has room for (buckets asked of the query).
    int columns() const { return qMax(10, plotRect().width()); }
    qint64 timeAt(int x) const;
    int xAt(qint64 t) const;
    // "time   pen=value measure ..." at column x; "no data" for a pen without
    // a value there.
    QString readOut(int x) const;
    QString readOutAt(qint64 t) const;
    // The cursor: a time on the plot (set by a click or the arrow keys).
    std::optional<qint64> cursor() const { return m_cursor; }
    void setCursorTime(std::optional<qint64> t);
    static QColor PenColour(int pen);

signals:
    // Zoom by factor around time at, or pan by ms.
    void zoomRequested(qint64 atMs, double factor);
    void panRequested(qint64 byMs);
    void cursorMoved(const QString &text);
    // The cursor was placed or moved: its read-out.
    void cursorPlaced(const QString &text);

protected:
    void paintEvent(QPaintEvent *) override;
    void wheelEvent(QWheelEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    qint64 bucketMs() const;
    QList<TrendPen> m_pens;
    QList<QList<TrendBucket>> m_series;
    qint64 m_from = 0, m_to = 1;
    qint64 m_gapMs = TrendQuery::kDefaultIntervalMs;
    int m_dragX = -1;
    bool m_dragged = false;
    std::optional<qint64> m_cursor;
};

class TFormTrend : public QWidget {
    Q_OBJECT
public:
    TFormTrend(Database &db, TimerService &timers, Clock &clock, QList<TrendPen> pens, QWidget *parent = nullptr);
    ~TFormTrend() override;

    void setRange(const QDateTime &from, const QDateTime &to);
    QDateTime from() const { return m_from; }
    QDateTime to() const { return m_to; }
    // Reads the range again (and moves it on while it follows "now"); the
    // buckets arrive later (loaded()).
    void Reload();
    // The last span ending now, following now ("15 min" ... "7 days").
    void showLast(qint64 spanMs);
    // Follows now again with the span on display.
    void BackToLive();
    bool live() const { return m_live; }
    // The points "Add pen" offers.
    void setAnalogPoints(const QList<TrendPen> &points);
    // Adds a pen (up to eight; a pen already shown is not added twice).
    bool addPen(const TrendPen &pen);
    const QList<TrendPen> &pens() const { return m_pens; }
    // A read is under way or waits.
    bool reading() const;
    bool exportPng(const QString &path);
    bool exportCsv(const QString &path);
    const QList<QList<TrendBucket>> &series() const { return m_series; }
    TrendPlot *plot() const { return m_plot; }

signals:
    // The buckets of the latest range are on display.
    void loaded();

private:
    void zoom(qint64 atMs, double factor);
    void pan(qint64 byMs);
    void showRange();
    void tail();
    void updateTitle();

    Database &m_db;
    TimerService &m_timers;
    Clock &m_clock;
    QList<TrendPen> m_pens;
    QList<TrendPen> m_points;
    QList<QList<TrendBucket>> m_series;
    QDateTime m_from, m_to;
    qint64 m_gapMs = TrendQuery::kDefaultIntervalMs;
    bool m_live = true;
    int m_tailId = -1;
    TrendReader *m_reader;
    TrendPlot *m_plot;
    QDateTimeEdit *m_fromEdit;
    QDateTimeEdit *m_toEdit;
    QCheckBox *m_liveBox;
    QComboBox *m_pointChoice;
    QLabel *m_readOut;
    QLabel *m_error;
};

} // namespace scada
