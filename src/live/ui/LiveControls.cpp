/*
 * Builds and refreshes the live picture's GIF and chart controls from picture objects and the
 * point model. Each control packs its 1-based station and unit bindings, and its point or chart
 * kind, into an integer Tag that the refresh functions decode to find the unit's records. GIFs
 * animate while their bound point's state is set, unless the object keeps them running. Charts
 * gather values per series through TakeChartSamples and AddSample, and ShowSamples puts them on
 * screen in one step before refitting the axes. FitAxes caches each line series' y extent in a
 * child object so that only new points are read.
 */
#include "live/ui/LiveControls.h"

#include "common/Colour.h"

#include <QFileInfo>
#include <QMovie>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

namespace scada {

namespace {
const TFtuRec *unitAt(const PointModel &points, int station, int unit)
{
    // Every index is bounds-checked, so a binding of 0, which becomes -1, yields nullptr.
    if (station < 0 || station >= int(points.stations.size()))
        return nullptr;
    const auto &units = points.stations[size_t(station)].units;
    if (unit < 0 || unit >= int(units.size()))
        return nullptr;
    return &units[size_t(unit)];
}

QColor seriesColour(uint32_t c)
{
    // A colour of "none" draws as black.
    return isNone(c) ? QColor(Qt::black) : toQColor(c);
}
} // namespace

// ---- GIF ------------------------------------------------------------------

GifControl::GifControl(QWidget *parent) : QLabel(parent)
{
    // Frames are stretched to the label's size.
    setScaledContents(true);
    setAttribute(Qt::WA_TranslucentBackground);
}

GifControl::~GifControl() = default;

bool GifControl::LoadFromFile(const QString &path)
{
    // The old movie and the animation flag go first, so after a failed load there is no movie and
    // SetAnimate does nothing.
    delete m_movie;
    m_movie = nullptr;
    m_animate = false;
    if (!QFileInfo(path).isFile())
        return false;
    auto *movie = new QMovie(path, QByteArray(), this);
    // A file with a GIF header but no frame that decodes is unreadable too.
    if (!movie->isValid() || !movie->jumpToFrame(0) || movie->currentImage().isNull()) {
        delete movie;
        return false;
    }
    m_movie = movie;
    setMovie(m_movie);
    return true;
}

void GifControl::SetAnimate(bool on)
{
    // Without a movie the flag is forced false.
    if (!m_movie) {
        m_animate = false;
        return;
    }
    if (on == m_animate)
        return;
    m_animate = on;
    if (on) {
        // A paused movie resumes where it stopped rather than restarting at frame 0.
        if (m_movie->state() == QMovie::Paused)
            m_movie->setPaused(false);
        else
            m_movie->start();
    } else if (m_movie->state() == QMovie::Running) {
        m_movie->setPaused(true);
    }
}

int GifControl::Speed() const
{
    // 0 when there is no movie; QMovie's speed is a percentage.
    return m_movie ? m_movie->speed() : 0;
}

GifControl *CreateGifControl(const TfrGifView &obj, QWidget *parent, const QString &giflibFolder)
{
    auto *c = new GifControl(parent);
    c->setObjectName(obj.ObjectName);
    // Packs the 1-based bindings: station 2, unit 3, point 5 give 1*65535 + 2*255 + 4 = 66049.
    c->Tag = (obj.BindStation - 1) * 65535 + (obj.BindUnit - 1) * 255 + (obj.BindPoint - 1);
    c->setGeometry(obj.Left, obj.Top, obj.Width, obj.Height);
    // Opaque becomes true only for a loaded GIF with KeepRunning set; RefreshGifControls skips
    // such controls, so they animate whatever their point says.
    c->Opaque = false;
    if (c->LoadFromFile(giflibFolder + QLatin1Char('/') + obj.GifFile)) {
        c->Movie()->setSpeed(60);
        c->SetAnimate(obj.KeepRunning != 0);
        c->Opaque = obj.KeepRunning != 0;
    }
    c->show();
    return c;
}

void RefreshGifControls(const QList<GifControl *> &gifs, const PointModel &points)
{
    for (GifControl *g : gifs) {
        if (!g || g->Opaque)
            continue;
        // Controls whose reference is outside the unit's points are left as they are.
        const PointRef ref = DecodeReference(g->Tag);
        const TFtuRec *unit = unitAt(points, ref.station, ref.unit);
        if (!unit || ref.item < 0 || ref.item >= int(unit->yx.size()))
            continue;
        const bool on = unit->yx[size_t(ref.item)].state;
        // SetAnimate runs only on a change of state.
        if (g->Animate() != on)
            g->SetAnimate(on);
    }
}

// ---- charts ---------------------------------------------------------------

ChartControl::ChartControl(QWidget *parent) : QChartView(parent)
{
    // Antialiasing is turned off for the charts.
    setRenderHint(QPainter::Antialiasing, false);
}

QList<QAbstractSeries *> ChartControl::Series() const
{
    return chart()->series();
}

namespace {
// The extent of a line series' values as far as FitAxes has read them; a
// child of the series, so it lives and dies with it.
struct SeriesExtent : QObject {
    int count = 0; // points taken into minY and maxY
    double minY = 0;
    double maxY = 0;
    bool stale = false; // points replaced or removed: read them all again
};

SeriesExtent *extentOf(QXYSeries *series)
{
    static const QString kName = QStringLiteral("FitAxesExtent");
    if (QObject *found = series->findChild<QObject *>(kName, Qt::FindDirectChildrenOnly))
        return static_cast<SeriesExtent *>(found);
    auto *e = new SeriesExtent;
    e->setObjectName(kName);
    e->setParent(series);
    // Replacing or removing points marks the extent stale; appends do not, so appended points are
    // read incrementally.
    auto stale = [e] { e->stale = true; };
    QObject::connect(series, &QXYSeries::pointReplaced, e, stale);
    QObject::connect(series, &QXYSeries::pointsReplaced, e, stale);
    QObject::connect(series, &QXYSeries::pointRemoved, e, stale);
    QObject::connect(series, &QXYSeries::pointsRemoved, e, stale);
    return e;
}
} // namespace

void ChartControl::FitAxes()
{
    // The starting values make every range reach at least 0..10 in x and 0..1 in y, even on an
    // empty chart.
    double maxX = 10, minY = 0, maxY = 1;
    for (QAbstractSeries *s : chart()->series()) {
        if (auto line = qobject_cast<QLineSeries *>(s)) {
            const int n = line->count();
            maxX = qMax(maxX, double(n));
            SeriesExtent &e = *extentOf(line);
            // A stale extent, or a series now shorter than the count read, is read again from the
            // first point.
            if (e.stale || n < e.count) {
                e.count = 0;
                e.stale = false;
            }
            for (int i = e.count; i < n; ++i) {
                const double y = line->at(i).y();
                // Point 0 seeds the extent. For values 2, 5 and 3 the extent is 2..5, y becomes
                // 0..5, and the vertical axis is set to 0..5.25.
                e.minY = i == 0 ? y : qMin(e.minY, y);
                e.maxY = i == 0 ? y : qMax(e.maxY, y);
            }
            e.count = n;
            if (n > 0) {
                minY = qMin(minY, e.minY);
                maxY = qMax(maxY, e.maxY);
            }
        } else if (auto bars = qobject_cast<QBarSeries *>(s)) {
            // Bar values are read in full at every call.
            for (QBarSet *set : bars->barSets())
                for (int i = 0; i < set->count(); ++i) {
                    minY = qMin(minY, set->at(i));
                    maxY = qMax(maxY, set->at(i));
                }
        }
    }
    for (QAbstractAxis *a : chart()->axes(Qt::Vertical))
        if (auto v = qobject_cast<QValueAxis *>(a))
            v->setRange(minY, maxY + (maxY - minY) * 0.05);
    for (QAbstractAxis *a : chart()->axes(Qt::Horizontal))
        if (auto v = qobject_cast<QValueAxis *>(a))
            v->setRange(0, maxX);
}

ChartControl *CreateChartControl(const TfrRunChartView &obj, QWidget *parent, const PointModel *points)
{
    auto *c = new ChartControl(parent);
    c->setObjectName(obj.ObjectName);
    c->setGeometry(obj.Left, obj.Top, obj.Width, obj.Height);
    // Packs station and unit as in the GIF tag, with the chart kind in place of the point; station
    // 1, unit 2, kind 2 give 257, which TakeChartSamples decodes as unit 1, station 0, kind 2.
    c->Tag = (obj.BindStation - 1) * 65535 + (obj.BindUnit - 1) * 255 + obj.ChartKind;
    c->View3D = obj.Show3D;
    c->View3DWalls = obj.ShowWalls;
    QChart *chart = c->chart();
    chart->legend()->setVisible(obj.ShowLegend != 0);
    chart->setBackgroundBrush(seriesColour(obj.ChartBackColor));
    chart->setMargins(QMargins(2, 2, 2, 2));

    const TFtuRec *unit = points ? unitAt(*points, obj.BindStation - 1, obj.BindUnit - 1) : nullptr;
    // A unit with 20 channels gets 12 series slots, any other unit 6; no model or an unknown unit
    // gives none.
    const int n = unit ? (unit->channels() == 20 ? 12 : 6) : 0;
    QStringList categories;
    QList<QBarSeries *> barSeries;
    QList<QLineSeries *> lineSeries;
    for (int i = 0; i < n; ++i) {
        const TYcRec &yc = unit->yc[size_t(i)];
        // Only channels of kind "Yc" that the object shows become series; kind 0 makes line
        // series, kind 2 bar series, and any other kind makes none.
        if (yc.kind != QLatin1String("Yc") || !obj.ChannelShown[i])
            continue;
        const QColor colour = seriesColour(obj.ChannelColors[i]);
        if (obj.ChartKind == 0) {
            auto *s = new QLineSeries(chart);
            s->setProperty("Tag", i);
            s->setName(yc.name);
            s->setColor(colour);
            lineSeries << s;
        } else if (obj.ChartKind == 2) {
            auto *s = new QBarSeries(chart);
            s->setProperty("Tag", i);
            s->setProperty("X", i * 50);
            // The series' position among the bar series is the slot its value takes in its own
            // set.
            s->setProperty("BarIndex", int(barSeries.size()));
            auto *set = new QBarSet(yc.name);
            set->setColor(colour);
            s->append(set);
            categories << yc.name;
            barSeries << s;
        }
    }
    // one bar per series, side by side: series k holds its value at index k
    for (QBarSeries *s : barSeries) {
        // Each set is filled with zeros up to the number of categories, so series k shows a bar
        // only at category k.
        QBarSet *set = s->barSets().first();
        for (int k = 0; k < categories.size(); ++k)
            set->append(0);
    }
    for (QLineSeries *s : lineSeries)
        chart->addSeries(s);
    for (QBarSeries *s : barSeries)
        chart->addSeries(s);

    QAbstractAxis *bottom;
    if (obj.ChartKind == 2) {
        auto *axis = new QBarCategoryAxis(chart);
        axis->append(categories);
        bottom = axis;
    } else {
        bottom = new QValueAxis(chart);
    }
    auto *left = new QValueAxis(chart);
    const QColor grid = seriesColour(obj.GridColor);
    for (QAbstractAxis *a : {bottom, static_cast<QAbstractAxis *>(left)}) {
        a->setGridLineColor(grid);
        a->setVisible(obj.ShowAxis != 0);
    }
    bottom->setLabelsVisible(true);
    chart->addAxis(bottom, Qt::AlignBottom);
    chart->addAxis(left, Qt::AlignLeft);
    // Every series is attached to both axes.
    for (QAbstractSeries *s : chart->series()) {
        s->attachAxis(bottom);
        s->attachAxis(left);
    }
    c->FitAxes();
    c->show();
    return c;
}

bool TakeChartSamples(ChartControl &c, const PointModel &points, int u)
{
    // Only charts bound to unit u take samples; others return false at once.
    if ((c.Tag % 65535) / 255 != u)
        return false;
    const int station = c.Tag / 65535;
    const int kind = c.Tag % 255;
    const TFtuRec *unit = unitAt(points, station, u);
    if (!unit || (kind != 0 && kind != 2))
        return false;
    bool taken = false;
    for (QAbstractSeries *s : c.Series()) {
        const int channel = s->property("Tag").toInt();
        if (channel < 0 || channel >= int(unit->yc.size()))
            continue;
        // A series whose type does not match the chart kind is skipped.
        if (kind == 0 ? !qobject_cast<QLineSeries *>(s) : !qobject_cast<QBarSeries *>(s))
            continue;
        // Each matching channel's current value is queued until ShowSamples runs.
        c.AddSample(s, unit->yc[size_t(channel)].value);
        taken = true;
    }
    return taken;
}

void ChartControl::AddSample(QAbstractSeries *series, double value)
{
    // Values queue per series, in arrival order.
    m_samples[series].append(value);
}

void ChartControl::ShowSamples()
{
    if (m_samples.isEmpty())
        return;
    for (QAbstractSeries *s : Series()) {
        const QList<double> values = m_samples.value(s);
        if (values.isEmpty())
            continue;
        if (auto *line = qobject_cast<QLineSeries *>(s)) {
            // A single value on a series of at most 1000 points is appended with its index as x.
            if (values.size() == 1 && line->count() <= 1000) {
                line->append(line->count(), values.first());
                continue;
            }
            // many values at once: the series changes once
            QList<QPointF> pts = line->points();
            for (double v : values) {
                if (pts.size() > 1000)
                    pts.clear();
                pts.append(QPointF(pts.size(), v));
            }
            line->replace(pts);
        } else if (auto *bars = qobject_cast<QBarSeries *>(s)) {
            QBarSet *set = bars->barSets().value(0);
            const int at = s->property("BarIndex").toInt();
            // A bar shows only the latest value, at its BarIndex slot.
            if (set && at < set->count())
                set->replace(at, values.last());
        }
    }
    // The queue is emptied so each sample is shown once, and the axes are refitted to the new
    // points.
    m_samples.clear();
    FitAxes();
}

void RefreshCharts(const QList<ChartControl *> &charts, const PointModel &points, int u)
{
    // Only charts that took at least one sample are redrawn.
    for (ChartControl *c : charts)
        if (c && TakeChartSamples(*c, points, u))
            c->ShowSamples();
}

} // namespace scada
