/*
 * Draws and navigates a trend of analog points over a time range. TrendPlot paints each pen's
 * bucketed series as a min-max bar per column joined by last values, with light bands over gaps in
 * the record, one value axis per unit of measure and an optional cursor. It turns wheel, drag,
 * click and arrow keys into zoomRequested, panRequested and cursor signals. TFormTrend owns the
 * range and the live flag: setRange and Reload send a request to TrendReader, and its done signal
 * hands the series back to the plot. A single-shot timer re-arms itself every kTailMs and reloads
 * while live; the picture and the values can be exported.
 */
#include "history/ui/TrendWindow.h"

#include "common/Errors.h"
#include "history/TrendReader.h"
#include "platform/TimerService.h"
#include "store/Database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace scada {

namespace {
// Width of each value axis; plotRect moves the plot's left edge right by this much per distinct
// unit of measure.
constexpr int kAxisWidth = 56;
constexpr int kTimeAxisHeight = 22;
// Period of the tail timer that slides a live range forward.
constexpr int kTailMs = 5000;
constexpr qint64 kMinute = 60 * 1000;
// zoom keeps the span between one minute and 366 days.
constexpr qint64 kMinSpanMs = 60 * 1000;
constexpr qint64 kMaxSpanMs = 366LL * 24 * 3600 * 1000;
} // namespace

// ---- TrendPlot ----------------------------------------------------------------

TrendPlot::TrendPlot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrendPlot"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 200);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

// Eight fixed colours; a pen index above 7 gets the last colour and a negative one the first.
QColor TrendPlot::PenColour(int pen)
{
    static const QColor colours[] = {QColor(0, 0, 255),   QColor(220, 0, 0),   QColor(0, 140, 0),  QColor(160, 0, 160),
                                     QColor(0, 140, 160), QColor(200, 120, 0), QColor(90, 90, 90), QColor(120, 60, 0)};
    return colours[qBound(0, pen, 7)];
}

void TrendPlot::setData(const QList<TrendPen> &pens, const QList<QList<TrendBucket>> &series, qint64 fromMs,
                        qint64 toMs, qint64 gapMs)
{
    m_pens = pens;
    m_series = series;
    m_from = fromMs;
    // The end is forced past the start so the span used as a divisor in xAt, timeAt and paintEvent
    // is never zero.
    m_to = qMax(fromMs + 1, toMs);
    m_gapMs = gapMs;
    update();
    // A placed cursor re-emits its read-out so the label shows the new data at the same time.
    if (m_cursor)
        emit cursorPlaced(readOutAt(*m_cursor));
}

// Width in milliseconds of one column: the range divided by the plot's column count, at least 1;
// one hour over 600 columns gives 6000 ms.
qint64 TrendPlot::bucketMs() const
{
    return qMax<qint64>(1, (m_to - m_from) / columns());
}

// Linear map from time to pixel; with a range of 0 to 3,600,000 ms and a plot at left 56 and 800
// px wide, t = 1,800,000 lands at x = 456.
int TrendPlot::xAt(qint64 t) const
{
    const QRect r = plotRect();
    return r.left() + int(std::lround(double(t - m_from) / double(m_to - m_from) * r.width()));
}

void TrendPlot::setCursorTime(std::optional<qint64> t)
{
    m_cursor = t;
    update();
    if (t)
        emit cursorPlaced(readOutAt(*t));
}

// The map keys count the distinct units of measure, an empty one included, and there is at least
// one axis even with no pens. The plot keeps at least 10 by 10 pixels however small the widget.
QRect TrendPlot::plotRect() const
{
    QMap<QString, int> measures;
    for (const TrendPen &p : m_pens)
        measures.insert(p.measure, 0);
    const int axes = qMax(1, int(measures.size()));
    // room above the plot for the names of the units of measure
    return QRect(kAxisWidth * axes, 20, qMax(10, width() - kAxisWidth * axes - 8),
                 qMax(10, height() - kTimeAxisHeight - 26));
}

// Inverse of xAt, truncated toward zero; x left of the plot gives times before the range's start.
qint64 TrendPlot::timeAt(int x) const
{
    const QRect r = plotRect();
    return m_from + qint64(double(x - r.left()) / r.width() * double(m_to - m_from));
}

QString TrendPlot::readOut(int x) const
{
    return readOutAt(timeAt(x));
}

// Pens past the end of the series list are skipped, and "no data" is shown where ValueAt finds no
// value at that time.
QString TrendPlot::readOutAt(qint64 t) const
{
    QString text = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int p = 0; p < m_series.size() && p < m_pens.size(); ++p) {
        const std::optional<double> v = TrendQuery::ValueAt(m_series[p], t, bucketMs(), m_gapMs);
        QString value = v ? QString::number(*v, 'f', 2) : QStringLiteral("no data");
        if (v && !m_pens[p].measure.isEmpty())
            value += QLatin1Char(' ') + m_pens[p].measure;
        text += QStringLiteral("   %1=%2").arg(m_pens[p].point, value);
    }
    return text;
}

void TrendPlot::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = plotRect();
    p.setPen(QColor(160, 160, 160));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    // time axis: ticks at round times of the local clock, four to eight of them
    const qint64 span = m_to - m_from;
    const QString fmt = span > 2LL * 24 * 3600 * 1000 ? QStringLiteral("MM-dd hh:mm")
                        : span > 10LL * 60 * 1000     ? QStringLiteral("hh:mm")
                                                      : QStringLiteral("hh:mm:ss");
    static const qint64 kSteps[] = {1,   2,    5,    10,   15,    30,    60,    120,   300,    600,
                                    900, 1800, 3600, 7200, 10800, 21600, 43200, 86400, 172800, 604800};
    // Weekly ticks unless the loop finds a shorter step.
    qint64 stepMs = kSteps[std::size(kSteps) - 1] * 1000;
    // The smallest step giving at most eight intervals: for one hour, 300 s gives 12 and 600 s
    // gives 6, so ticks fall every 10 minutes.
    for (qint64 st : kSteps)
        if (span / (st * 1000) <= 8) {
            stepMs = st * 1000;
            break;
        }
    // One UTC offset, taken at the range's start, is used for the whole range so ticks fall on
    // round local times.
    const qint64 offset = QDateTime::fromMSecsSinceEpoch(m_from).offsetFromUtc() * 1000LL;
    p.setPen(Qt::black);
    // Rounds the start up to a multiple of the step on the local clock: with offset 3,600,000,
    // step 600,000 and m_from 1000, (4,200,999 / 600,000) * 600,000 - 3,600,000 gives a first tick
    // at 600,000.
    for (qint64 t = ((m_from + offset + stepMs - 1) / stepMs) * stepMs - offset; t <= m_to; t += stepMs) {
        const int x = r.left() + int(std::lround(double(t - m_from) / span * r.width()));
        p.drawLine(x, r.bottom(), x, r.bottom() + 4);
        const QString label = QDateTime::fromMSecsSinceEpoch(t).toString(fmt);
        const int w = p.fontMetrics().horizontalAdvance(label);
        // The label is kept inside the widget at both edges.
        p.drawText(qBound(0, x - w / 2, width() - w), r.bottom() + 6 + p.fontMetrics().ascent(), label);
    }
    // one value axis per unit of measure, scaled to its pens
    QMap<QString, QPair<double, double>> ranges;
    // The lowest min and the highest max over all buckets of the pens sharing a measure; a pen
    // with no buckets adds nothing, so its measure gets no axis.
    for (int i = 0; i < m_series.size() && i < m_pens.size(); ++i)
        for (const TrendBucket &b : m_series[i]) {
            auto it = ranges.find(m_pens[i].measure);
            if (it == ranges.end())
                ranges.insert(m_pens[i].measure, {b.min, b.max});
            else
                *it = {std::min(it->first, b.min), std::max(it->second, b.max)};
        }
    int axis = 0;
    QMap<QString, QPair<double, double>> scale;
    for (auto it = ranges.cbegin(); it != ranges.cend(); ++it, ++axis) {
        double lo = it->first, hi = it->second;
        // A flat range is widened by one each way so the vertical span is never zero.
        if (hi - lo < 1e-9) {
            lo -= 1;
            hi += 1;
        }
        // Five percent padding: lo 10 and hi 20 give a scale of 9.5 to 20.5 with ticks at 9.5,
        // 12.25, 15, 17.75 and 20.5.
        const double pad = (hi - lo) * 0.05;
        scale.insert(it.key(), {lo - pad, hi + pad});
        // Axes stack leftward from the plot in the map's key order, so the first key sits next to
        // the plot.
        const int x = r.left() - axis * kAxisWidth;
        p.setPen(Qt::black);
        p.drawLine(x - 1, r.top(), x - 1, r.bottom());
        for (int i = 0; i <= 4; ++i) {
            const int y = r.bottom() - r.height() * i / 4;
            const double v = lo - pad + (hi - lo + 2 * pad) * i / 4;
            p.drawLine(x - 4, y, x - 1, y);
            p.drawText(QRect(x - kAxisWidth, y - 8, kAxisWidth - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(v, 'g', 4));
        }
        p.drawText(QRect(x - kAxisWidth, r.top() - 18, kAxisWidth - 6, 14), Qt::AlignRight, it.key());
    }
    // the pens' names in their colours above the plot, from the right
    int right = r.right();
    // Names are laid from the right edge backwards, the last pen rightmost, 16 px apart.
    for (int i = int(m_pens.size()) - 1; i >= 0; --i) {
        const QString name =
            m_pens[i].point +
            (m_pens[i].measure.isEmpty() ? QString() : QStringLiteral(" (") + m_pens[i].measure + QLatin1Char(')'));
        const int w = p.fontMetrics().horizontalAdvance(name);
        p.setPen(PenColour(i));
        p.drawText(right - w, r.top() - 6, name);
        right -= w + 16;
    }
    // each pen: a vertical min-max bar per column, joined by the last values
    p.setClipRect(r);
    for (int i = 0; i < m_series.size() && i < m_pens.size(); ++i) {
        const auto sc = scale.value(m_pens[i].measure);
        const double vspan = sc.second - sc.first;
        auto yOf = [&](double v) { return r.bottom() - int(std::lround((v - sc.first) / vspan * r.height())); };
        auto xOf = [&](qint64 t) { return r.left() + int(std::lround(double(t - m_from) / span * r.width())); };
        // a gap in the record: no line across it, a light band over it
        const QColor band(0, 0, 0, 22);
        auto gapBand = [&](qint64 a, qint64 b) {
            const int x0 = xOf(a), x1 = xOf(b);
            if (x1 > x0)
                p.fillRect(QRect(x0 + 1, r.top(), x1 - x0 - 1, r.height()), band);
        };
        p.setPen(QPen(PenColour(i), 1));
        QPoint prev;
        const TrendBucket *before = nullptr;
        for (const TrendBucket &b : m_series[i]) {
            const int x = xOf(b.startMs);
            p.drawLine(x, yOf(b.min), x, yOf(b.max));
            const QPoint pt(x, yOf(b.last));
            // A gap must exceed both the expected interval and a column's width, so neighbouring
            // columns at coarse zoom are not taken for gaps; a gap gets a band and no joining
            // line.
            if (before && TrendQuery::IsGap(*before, b, std::max(m_gapMs, bucketMs())))
                gapBand(before->lastMs, b.startMs);
            else if (before)
                p.drawLine(prev, pt);
            prev = pt;
            before = &b;
        }
        // nothing recorded at the start or at the end of the range
        const qint64 first = m_series[i].isEmpty() ? m_to : m_series[i].first().startMs;
        const qint64 last = m_series[i].isEmpty() ? m_from : m_series[i].last().lastMs;
        // These edge bands use the expected interval alone, not the column width.
        if (first - m_from > m_gapMs)
            gapBand(m_from, first);
        if (m_to - last > m_gapMs)
            gapBand(last, m_to);
    }
    // the cursor and each pen's value on it
    if (m_cursor && *m_cursor >= m_from && *m_cursor <= m_to) {
        const int x = xAt(*m_cursor);
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawLine(x, r.top(), x, r.bottom());
        for (int i = 0; i < m_series.size() && i < m_pens.size(); ++i) {
            const std::optional<double> v = TrendQuery::ValueAt(m_series[i], *m_cursor, bucketMs(), m_gapMs);
            if (!v)
                continue;
            const auto sc = scale.value(m_pens[i].measure);
            const double vspan = sc.second - sc.first;
            const int y = r.bottom() - int(std::lround((*v - sc.first) / vspan * r.height()));
            p.setPen(QPen(PenColour(i), 2));
            p.drawEllipse(QPoint(x, y), 3, 3);
        }
    }
}

void TrendPlot::wheelEvent(QWheelEvent *e)
{
    // Wheel up zooms in by 0.8, anything else out by 1.25, around the time under the pointer.
    const double factor = e->angleDelta().y() > 0 ? 0.8 : 1.25;
    emit zoomRequested(timeAt(int(e->position().x())), factor);
    e->accept();
}

void TrendPlot::mousePressEvent(QMouseEvent *e)
{
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton) {
        m_dragX = int(e->position().x());
        m_dragged = false;
    }
}

// The read-out follows the pointer always, and a left drag pans by the time between the old and
// new x. Dragging right gives a negative amount, moving the range earlier so the content follows
// the pointer.
void TrendPlot::mouseMoveEvent(QMouseEvent *e)
{
    const int x = int(e->position().x());
    emit cursorMoved(readOut(x));
    if (m_dragX >= 0 && x != m_dragX) {
        const qint64 by = timeAt(m_dragX) - timeAt(x);
        m_dragX = x;
        m_dragged = true;
        emit panRequested(by);
    }
}

// A press and release with no movement between is a click; m_dragX is -1 when no left press is in
// progress.
void TrendPlot::mouseReleaseEvent(QMouseEvent *e)
{
    // a click without a drag places the cursor
    if (e->button() == Qt::LeftButton && m_dragX >= 0 && !m_dragged)
        setCursorTime(timeAt(int(e->position().x())));
    m_dragX = -1;
}

// With no cursor, the first arrow press places it at the plot's centre without moving it.
void TrendPlot::keyPressEvent(QKeyEvent *e)
{
    // The arrow keys move the cursor a column (a tenth with Shift); Escape
    // takes it away.
    const QRect r = plotRect();
    const int step = e->modifiers() & Qt::ShiftModifier ? qMax(1, r.width() / 10) : 1;
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int x = m_cursor ? xAt(*m_cursor) : r.center().x();
        const int to = qBound(r.left(), x + (e->key() == Qt::Key_Left ? -step : step), r.right());
        setCursorTime(m_cursor ? timeAt(to) : timeAt(x));
        break;
    }
    case Qt::Key_Escape:
        setCursorTime(std::nullopt);
        break;
    default:
        QWidget::keyPressEvent(e);
    }
}

// ---- TFormTrend ---------------------------------------------------------------

TFormTrend::TFormTrend(Database &db, TimerService &timers, Clock &clock, QList<TrendPen> pens, QWidget *parent)
    : QWidget(parent, Qt::Window), m_db(db), m_timers(timers), m_clock(clock), m_pens(pens.mid(0, TrendQuery::kMaxPens))
{
    // The initializer list drops pens beyond TrendQuery::kMaxPens.
    setObjectName(QStringLiteral("FormTrend"));
    // The window deletes itself on close; the destructor cancels the pending tail timer.
    setAttribute(Qt::WA_DeleteOnClose);
    updateTitle();
    // On a ScadaError m_gapMs keeps the value it was initialized with.
    try {
        m_gapMs = TrendQuery::ExpectedIntervalMs(db);
    } catch (const ScadaError &) {
        // the default interval
    }
    // Parented to the window, so it goes with it.
    m_reader = new TrendReader(db.programDir(), this);

    m_plot = new TrendPlot(this);
    m_fromEdit = new QDateTimeEdit(this);
    m_fromEdit->setObjectName(QStringLiteral("TrendFrom"));
    m_toEdit = new QDateTimeEdit(this);
    m_toEdit->setObjectName(QStringLiteral("TrendTo"));
    for (QDateTimeEdit *e : {m_fromEdit, m_toEdit}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        e->setCalendarPopup(true);
    }
    m_liveBox = new QCheckBox(QStringLiteral("Now"), this);
    m_liveBox->setObjectName(QStringLiteral("TrendLive"));
    m_liveBox->setToolTip(QStringLiteral("The end follows the current time"));
    auto *show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("TrendShow"));
    auto *png = new QPushButton(QStringLiteral("PNG..."), this);
    png->setObjectName(QStringLiteral("TrendPng"));
    auto *csv = new QPushButton(QStringLiteral("CSV..."), this);
    csv->setObjectName(QStringLiteral("TrendCsv"));
    m_readOut = new QLabel(this);
    m_readOut->setObjectName(QStringLiteral("TrendReadOut"));
    m_readOut->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("TrendError"));
    m_error->setStyleSheet(QStringLiteral("color: red"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("From"), this));
    bar->addWidget(m_fromEdit);
    bar->addWidget(new QLabel(QStringLiteral("To"), this));
    bar->addWidget(m_toEdit);
    bar->addWidget(m_liveBox);
    bar->addWidget(show);
    bar->addStretch(1);
    bar->addWidget(png);
    bar->addWidget(csv);

    // Preset ranges ending now, "Back to live", and a pen for any analog point.
    auto *presets = new QHBoxLayout;
    const struct {
        const char *name;
        const char *caption;
        qint64 span;
    } ranges[] = {{"TrendRange15m", "15 min", 15 * kMinute},
                  {"TrendRange1h", "1 h", 60 * kMinute},
                  {"TrendRange8h", "8 h", 8 * 60 * kMinute},
                  {"TrendRange24h", "24 h", 24 * 60 * kMinute},
                  {"TrendRange7d", "7 days", 7 * 24 * 60 * kMinute}};
    for (const auto &range : ranges) {
        auto *b = new QPushButton(QString::fromLatin1(range.caption), this);
        b->setObjectName(QString::fromLatin1(range.name));
        const qint64 span = range.span;
        // Each preset captures its own span and shows that much ending now, live.
        connect(b, &QPushButton::clicked, this, [this, span] { showLast(span); });
        presets->addWidget(b);
    }
    auto *backToLive = new QPushButton(QStringLiteral("Back to live"), this);
    backToLive->setObjectName(QStringLiteral("TrendBackToLive"));
    // End returns to live with the current span.
    backToLive->setShortcut(QKeySequence(Qt::Key_End));
    backToLive->setToolTip(QStringLiteral("The end follows the current time again (End)"));
    connect(backToLive, &QPushButton::clicked, this, &TFormTrend::BackToLive);
    presets->addWidget(backToLive);
    presets->addStretch(1);
    m_pointChoice = new QComboBox(this);
    m_pointChoice->setObjectName(QStringLiteral("TrendPointChoice"));
    m_pointChoice->setMinimumContentsLength(24);
    presets->addWidget(m_pointChoice);
    auto *add = new QPushButton(QStringLiteral("Add pen"), this);
    add->setObjectName(QStringLiteral("TrendAddPen"));
    // currentIndex is -1 on an empty list, which the bounds check refuses.
    connect(add, &QPushButton::clicked, this, [this] {
        const int i = m_pointChoice->currentIndex();
        if (i >= 0 && i < m_points.size())
            addPen(m_points[i]);
    });
    presets->addWidget(add);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(presets);
    layout->addWidget(m_plot, 1);
    layout->addWidget(m_readOut);
    layout->addWidget(m_error);
    resize(900, 520);

    // With Now checked the To field is ignored and the range ends at the current time.
    connect(show, &QPushButton::clicked, this, [this] {
        m_live = m_liveBox->isChecked();
        setRange(m_fromEdit->dateTime(), m_live ? m_clock.now() : m_toEdit->dateTime());
    });
    connect(png, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save trend picture"), QString(),
                                                          QStringLiteral("PNG pictures (*.png)"));
        if (!path.isEmpty())
            exportPng(path);
    });
    connect(csv, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save trend values"), QString(),
                                                          QStringLiteral("CSV files (*.csv)"));
        if (!path.isEmpty())
            exportCsv(path);
    });
    connect(m_plot, &TrendPlot::zoomRequested, this, &TFormTrend::zoom);
    connect(m_plot, &TrendPlot::panRequested, this, &TFormTrend::pan);
    // The read-out follows the pointer, and rests on the cursor once placed.
    connect(m_plot, &TrendPlot::cursorMoved, this, [this](const QString &text) {
        if (!m_plot->cursor())
            m_readOut->setText(text);
    });
    connect(m_plot, &TrendPlot::cursorPlaced, m_readOut, &QLabel::setText);
    // Errors are shown and the old series kept. A result whose pen count differs from the current
    // pens, as when a pen was added while a read was under way, is dropped; loaded is emitted only
    // once the reader is idle.
    connect(m_reader, &TrendReader::done, this,
            [this](const TrendReader::Request &r, const QList<QList<TrendBucket>> &series, const QString &error) {
                if (!error.isEmpty()) {
                    // shown in the window; nothing stops for it
                    m_error->setText(error);
                } else if (r.pens.size() == m_pens.size()) {
                    m_error->clear();
                    m_series = series;
                    m_plot->setData(m_pens, m_series, r.from.toMSecsSinceEpoch(), r.to.toMSecsSinceEpoch(), m_gapMs);
                }
                if (!m_reader->busy())
                    emit loaded();
            });

    // Opens live over the last hour; the first tail follows kTailMs later.
    const QDateTime now = m_clock.now();
    m_live = true;
    setRange(now.addSecs(-3600), now);
    m_tailId = m_timers.singleShot(kTailMs, [this] { tail(); });
}

TFormTrend::~TFormTrend()
{
    m_timers.cancelSingleShot(m_tailId);
}

void TFormTrend::tail()
{
    // The timer re-arms before the reload, so it keeps running every kTailMs while the window
    // exists, live or not.
    m_tailId = m_timers.singleShot(kTailMs, [this] { tail(); });
    // a read still under way is not asked again
    if (m_live && !m_reader->busy())
        Reload();
}

void TFormTrend::updateTitle()
{
    QStringList names;
    for (const TrendPen &p : std::as_const(m_pens))
        names << p.unit + QLatin1Char('/') + p.point;
    setWindowTitle(QStringLiteral("Trend - ") + names.join(QStringLiteral(", ")));
}

bool TFormTrend::reading() const
{
    return m_reader->busy();
}

void TFormTrend::showRange()
{
    m_fromEdit->setDateTime(m_from);
    m_toEdit->setDateTime(m_to);
    m_liveBox->setChecked(m_live);
}

void TFormTrend::setRange(const QDateTime &from, const QDateTime &to)
{
    // Invalid, empty or reversed ranges are ignored without a message. This only clears the live
    // flag; callers that want live set it first.
    if (!from.isValid() || !to.isValid() || to <= from)
        return;
    m_from = from;
    m_to = to;
    // A range that ends before now stays where it was put.
    if (to < m_clock.now())
        m_live = false;
    Reload();
}

void TFormTrend::showLast(qint64 spanMs)
{
    const QDateTime now = m_clock.now();
    m_live = true;
    setRange(now.addMSecs(-spanMs), now);
}

void TFormTrend::BackToLive()
{
    // Keeps the current span and ends it at now.
    showLast(m_from.msecsTo(m_to));
}

void TFormTrend::Reload()
{
    // While live, the range slides to end at now with an unchanged span before the editors and the
    // request are updated.
    if (m_live) {
        // the end follows now, the span stays
        const qint64 span = m_from.msecsTo(m_to);
        m_to = m_clock.now();
        m_from = m_to.addMSecs(-span);
    }
    showRange();
    // The request asks for as many buckets as the plot has columns.
    m_reader->read({m_pens, m_from, m_to, m_plot->columns()});
}

void TFormTrend::setAnalogPoints(const QList<TrendPen> &points)
{
    m_points = points;
    m_pointChoice->clear();
    for (const TrendPen &p : points)
        m_pointChoice->addItem(p.unit + QLatin1Char('/') + p.point +
                               (p.measure.isEmpty() ? QString() : QStringLiteral(" (") + p.measure + QLatin1Char(')')));
}

bool TFormTrend::addPen(const TrendPen &pen)
{
    // Refusal at the limit is shown in the error label; a second pen for the same unit and point
    // is refused silently.
    if (m_pens.size() >= TrendQuery::kMaxPens) {
        m_error->setText(QStringLiteral("A trend shows at most %1 pens").arg(TrendQuery::kMaxPens));
        return false;
    }
    for (const TrendPen &p : std::as_const(m_pens))
        if (p.unit == pen.unit && p.point == pen.point)
            return false;
    m_pens.append(pen);
    updateTitle();
    Reload();
    return true;
}

void TFormTrend::zoom(qint64 atMs, double factor)
{
    const qint64 from = m_from.toMSecsSinceEpoch(), to = m_to.toMSecsSinceEpoch();
    // The span scales by the factor within the one-minute and 366-day bounds.
    const qint64 span = qBound(kMinSpanMs, qint64((to - from) * factor), kMaxSpanMs);
    const double at = double(atMs - from) / double(qMax<qint64>(1, to - from));
    // The time under the pointer keeps its fraction of the width: range 0 to 3,600,000, pointer at
    // 900,000 (0.25) and factor 0.8 give a span of 2,880,000 and a new range of 180,000 to
    // 3,060,000.
    const qint64 newFrom = atMs - qint64(at * span);
    // Live survives a zoom only if the new end still reaches now.
    m_live = m_live && newFrom + span >= m_clock.now().toMSecsSinceEpoch();
    setRange(QDateTime::fromMSecsSinceEpoch(newFrom), QDateTime::fromMSecsSinceEpoch(newFrom + span));
}

void TFormTrend::pan(qint64 byMs)
{
    const QDateTime now = m_clock.now();
    QDateTime from = m_from.addMSecs(byMs), to = m_to.addMSecs(byMs);
    // Panning past now is clamped at now with the span kept, and live resumes; any earlier end
    // stops following.
    if (to >= now) {
        // panned to the present: follow it again
        from = from.addMSecs(now.msecsTo(to) * -1);
        to = now;
        m_live = true;
    } else {
        m_live = false;
    }
    setRange(from, to);
}

bool TFormTrend::exportPng(const QString &path)
{
    // Grabs the plot at its on-screen size; a failed save only returns false, with no message.
    return m_plot->grab().save(path, "PNG");
}

bool TFormTrend::exportCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error->setText(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    // Writes the last loaded series, not a fresh read; open and short-write failures are reported
    // in the error label.
    const QByteArray data = TrendQuery::ToCsv(m_pens, m_series).toUtf8();
    if (f.write(data) != data.size()) {
        m_error->setText(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

} // namespace scada
