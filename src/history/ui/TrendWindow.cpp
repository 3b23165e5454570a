#include "history/ui/TrendWindow.h"

#include "common/Errors.h"
#include "platform/TimerService.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace scada {

namespace {
constexpr int kAxisWidth = 56;
constexpr int kTimeAxisHeight = 22;
constexpr int kTailMs = 5000;
constexpr qint64 kMinSpanMs = 60 * 1000;
constexpr qint64 kMaxSpanMs = 366LL * 24 * 3600 * 1000;
} // namespace

// ---- TrendPlot ----------------------------------------------------------------

TrendPlot::TrendPlot(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TrendPlot"));
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

QColor TrendPlot::PenColour(int pen)
{
    static const QColor colours[] = {QColor(0, 0, 255),   QColor(220, 0, 0),   QColor(0, 140, 0),  QColor(160, 0, 160),
                                     QColor(0, 140, 160), QColor(200, 120, 0), QColor(90, 90, 90), QColor(120, 60, 0)};
    return colours[qBound(0, pen, 7)];
}

void TrendPlot::setData(const QList<TrendPen> &pens, const QList<QList<TrendBucket>> &series, qint64 fromMs,
                        qint64 toMs)
{
    m_pens = pens;
    m_series = series;
    m_from = fromMs;
    m_to = qMax(fromMs + 1, toMs);
    update();
}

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

qint64 TrendPlot::timeAt(int x) const
{
    const QRect r = plotRect();
    return m_from + qint64(double(x - r.left()) / r.width() * double(m_to - m_from));
}

QString TrendPlot::readOut(int x) const
{
    const qint64 t = timeAt(x);
    QString text = QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int p = 0; p < m_series.size() && p < m_pens.size(); ++p) {
        // the bucket holding t, else the latest before it
        const TrendBucket *found = nullptr;
        for (const TrendBucket &b : m_series[p])
            if (b.startMs <= t)
                found = &b;
        text += QStringLiteral("   %1=%2")
                    .arg(m_pens[p].point, found ? QString::number(found->last, 'f', 2) : QStringLiteral("-"));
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
    qint64 stepMs = kSteps[std::size(kSteps) - 1] * 1000;
    for (qint64 st : kSteps)
        if (span / (st * 1000) <= 8) {
            stepMs = st * 1000;
            break;
        }
    const qint64 offset = QDateTime::fromMSecsSinceEpoch(m_from).offsetFromUtc() * 1000LL;
    p.setPen(Qt::black);
    for (qint64 t = ((m_from + offset + stepMs - 1) / stepMs) * stepMs - offset; t <= m_to; t += stepMs) {
        const int x = r.left() + int(std::lround(double(t - m_from) / span * r.width()));
        p.drawLine(x, r.bottom(), x, r.bottom() + 4);
        const QString label = QDateTime::fromMSecsSinceEpoch(t).toString(fmt);
        const int w = p.fontMetrics().horizontalAdvance(label);
        p.drawText(qBound(0, x - w / 2, width() - w), r.bottom() + 6 + p.fontMetrics().ascent(), label);
    }
    // one value axis per unit of measure, scaled to its pens
    QMap<QString, QPair<double, double>> ranges;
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
        if (hi - lo < 1e-9) {
            lo -= 1;
            hi += 1;
        }
        const double pad = (hi - lo) * 0.05;
        scale.insert(it.key(), {lo - pad, hi + pad});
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
        p.setPen(QPen(PenColour(i), 1));
        QPoint prev;
        bool have = false;
        for (const TrendBucket &b : m_series[i]) {
            const int x = xOf(b.startMs);
            p.drawLine(x, yOf(b.min), x, yOf(b.max));
            const QPoint pt(x, yOf(b.last));
            if (have)
                p.drawLine(prev, pt);
            prev = pt;
            have = true;
        }
    }
}

void TrendPlot::wheelEvent(QWheelEvent *e)
{
    const double factor = e->angleDelta().y() > 0 ? 0.8 : 1.25;
    emit zoomRequested(timeAt(int(e->position().x())), factor);
    e->accept();
}

void TrendPlot::mousePressEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        m_dragX = int(e->position().x());
}

void TrendPlot::mouseMoveEvent(QMouseEvent *e)
{
    const int x = int(e->position().x());
    emit cursorMoved(readOut(x));
    if (m_dragX >= 0 && x != m_dragX) {
        const qint64 by = timeAt(m_dragX) - timeAt(x);
        m_dragX = x;
        emit panRequested(by);
    }
}

void TrendPlot::mouseReleaseEvent(QMouseEvent *)
{
    m_dragX = -1;
}

// ---- TFormTrend ---------------------------------------------------------------

TFormTrend::TFormTrend(Database &db, Clock &clock, QList<TrendPen> pens, QWidget *parent)
    : QWidget(parent, Qt::Window), m_db(db), m_clock(clock), m_pens(pens.mid(0, TrendQuery::kMaxPens))
{
    setObjectName(QStringLiteral("FormTrend"));
    setAttribute(Qt::WA_DeleteOnClose);
    QStringList names;
    for (const TrendPen &p : std::as_const(m_pens))
        names << p.unit + QLatin1Char('/') + p.point;
    setWindowTitle(QStringLiteral("Trend - ") + names.join(QStringLiteral(", ")));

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
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_plot, 1);
    layout->addWidget(m_readOut);
    layout->addWidget(m_error);
    resize(900, 480);

    m_tail = new QTimer(this);
    m_tail->setInterval(kTailMs);
    connect(m_tail, &QTimer::timeout, this, &TFormTrend::Reload);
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
    connect(m_plot, &TrendPlot::cursorMoved, m_readOut, &QLabel::setText);

    const QDateTime now = m_clock.now();
    m_live = true;
    setRange(now.addSecs(-3600), now);
    m_tail->start();
}

void TFormTrend::showRange()
{
    m_fromEdit->setDateTime(m_from);
    m_toEdit->setDateTime(m_to);
    m_liveBox->setChecked(m_live);
}

void TFormTrend::setRange(const QDateTime &from, const QDateTime &to)
{
    if (!from.isValid() || !to.isValid() || to <= from)
        return;
    m_from = from;
    m_to = to;
    // A range that ends before now stays where it was put.
    if (to < m_clock.now())
        m_live = false;
    Reload();
}

void TFormTrend::Reload()
{
    if (m_live) {
        // the end follows now, the span stays
        const qint64 span = m_from.msecsTo(m_to);
        m_to = m_clock.now();
        m_from = m_to.addMSecs(-span);
    }
    showRange();
    m_error->clear();
    QList<QList<TrendBucket>> series;
    try {
        for (const TrendPen &p : std::as_const(m_pens))
            series.append(TrendQuery::Read(m_db, p, m_from, m_to, m_plot->columns()));
    } catch (const ScadaError &e) {
        // shown in the window; nothing stops for it
        m_error->setText(e.message());
        return;
    }
    m_series = series;
    m_plot->setData(m_pens, m_series, m_from.toMSecsSinceEpoch(), m_to.toMSecsSinceEpoch());
}

void TFormTrend::zoom(qint64 atMs, double factor)
{
    const qint64 from = m_from.toMSecsSinceEpoch(), to = m_to.toMSecsSinceEpoch();
    const qint64 span = qBound(kMinSpanMs, qint64((to - from) * factor), kMaxSpanMs);
    const double at = double(atMs - from) / double(qMax<qint64>(1, to - from));
    const qint64 newFrom = atMs - qint64(at * span);
    m_live = m_live && newFrom + span >= m_clock.now().toMSecsSinceEpoch();
    setRange(QDateTime::fromMSecsSinceEpoch(newFrom), QDateTime::fromMSecsSinceEpoch(newFrom + span));
}

void TFormTrend::pan(qint64 byMs)
{
    const QDateTime now = m_clock.now();
    QDateTime from = m_from.addMSecs(byMs), to = m_to.addMSecs(byMs);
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
    return m_plot->grab().save(path, "PNG");
}

bool TFormTrend::exportCsv(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        m_error->setText(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    const QByteArray data = TrendQuery::ToCsv(m_pens, m_series).toUtf8();
    if (f.write(data) != data.size()) {
        m_error->setText(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
        return false;
    }
    return true;
}

} // namespace scada
