/*
 * Shows a loaded picture on a widget surface and keeps it live. PictureSurface only paints and
 * forwards input, handing each paint to LivePicture::PaintPicture and mapping pointer positions
 * into picture coordinates through the zoom. LivePicture reads the picture data, creates a control
 * for each GIF, chart and instrument object as a child of the surface while reading, and swaps the
 * new document in only after the read succeeds. Repaints and chart updates requested after replies
 * are collected in pending fields and flushed once per interval by single-shot timers.
 * FlushRepaints records the changed area so that the next paint can redraw just the objects inside
 * it. The controls are held through QPointer because the window can delete the surface, and the
 * controls with it.
 */
#include "live/ui/LivePicture.h"

#include "live/instruments/Instruments.h"

#include "live/ui/LiveControls.h"
#include "pictures/PictureSound.h"
#include "platform/Prompt.h"
#include "platform/TimerService.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace scada {

namespace {
// Backslashes become slashes so names stored with '\' separators resolve on any platform;
// QDir::filePath returns an absolute name unchanged.
QString joinPath(const QString &dir, QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(dir).filePath(name);
}
} // namespace

QString ChoosePictureFile(QWidget *parent, const QString &startDir)
{
    // The filter has no description text, only the pattern; the dialog returns an empty string
    // when cancelled.
    return QFileDialog::getOpenFileName(parent, QString(), startDir, QStringLiteral(" (*.pic)"));
}

// ---- surface --------------------------------------------------------------

PictureSurface::PictureSurface(LivePicture *picture, QWidget *parent) : QWidget(parent), m_picture(picture)
{
    setObjectName(QStringLiteral("PaintBox1"));
    setAutoFillBackground(false);
    // every paint fills what it repaints with the picture's colour first:
    // nothing beneath needs painting
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PictureSurface::paintEvent(QPaintEvent *e)
{
    QPainter p(this);
    const QColor back = toQColor(m_picture->Document().BackColor);
    for (const QRect &r : e->region())
        p.fillRect(r, back.isValid() ? back : QColor(Qt::white));
    const double z = m_picture->Zoom();
    // At zoom 1 surface and picture pixels coincide, so the region is passed through unchanged.
    if (z == 1.0) {
        m_picture->PaintPicture(p, e->region());
        return;
    }
    // the exposed area in the picture's coordinates, a pixel wider for rounding
    QRegion exposed;
    // Example at z=2: surface rect (10,10,5,5) gives picture rect (4,4,6,6), which covers picture
    // pixels 4..9, enough for the exposed surface pixels 10..14.
    for (const QRect &r : e->region())
        exposed += QRect(int(std::floor(r.left() / z)) - 1, int(std::floor(r.top() / z)) - 1,
                         int(std::ceil(r.width() / z)) + 3, int(std::ceil(r.height() / z)) + 3);
    // The scale is applied only after the fills, so the background above was filled in surface
    // coordinates.
    p.scale(z, z);
    m_picture->PaintPicture(p, exposed);
}

void PictureSurface::mouseMoveEvent(QMouseEvent *e)
{
    // Positions are emitted in picture coordinates, so listeners never see the zoom.
    emit moved(m_picture->ToPicture(e->position().toPoint()));
    QWidget::mouseMoveEvent(e);
}

void PictureSurface::leaveEvent(QEvent *e)
{
    emit left();
    QWidget::leaveEvent(e);
}

void PictureSurface::wheelEvent(QWheelEvent *e)
{
    if (e->modifiers() & Qt::ControlModifier) {
        // Mouse wheels report 120 per notch. A touchpad's smaller delta gives 0 notches, and then
        // its sign still makes one step. A delta of 240 gives 2 notches, a factor of 1.21.
        const int notches = e->angleDelta().y() / 120;
        m_picture->ZoomStep(notches != 0 ? notches : (e->angleDelta().y() > 0 ? 1 : -1));
        e->accept();
        return;
    }
    QWidget::wheelEvent(e);
}

void PictureSurface::mousePressEvent(QMouseEvent *e)
{
    const QPoint pos = m_picture->ToPicture(e->position().toPoint());
    // The hot spot is handled before pressed is emitted, and it may already have loaded another
    // picture.
    if (e->button() == Qt::LeftButton)
        m_picture->HotSpotPress(pos);
    emit pressed(pos, e->button());
}

// ---- live picture -----------------------------------------------------------

LivePicture::LivePicture(PictureEnvironment env, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_scroll(m_env.ScrollBox1), m_edit(m_env.Edit1)
{
    // The surface starts without a parent. setWidget reparents it into the scroll area, and
    // because the area is not resizable the surface keeps the size applyZoom gives it, with scroll
    // bars when it is larger.
    m_surface = new PictureSurface(this);
    if (m_scroll) {
        m_scroll->setObjectName(QStringLiteral("ScrollBox1"));
        m_scroll->setWidgetResizable(false);
        m_scroll->setWidget(m_surface);
    }
    // A default name is shown only when the edit is empty.
    if (m_edit && m_edit->text().isEmpty())
        m_edit->setText(QStringLiteral("Main.pic"));
}

LivePicture::~LivePicture()
{
    Clear();
    // The scroll area deletes a surface it holds. Only a surface without a parent is deleted here,
    // and the QPointer is already null if the surface is gone.
    if (m_surface && !m_surface->parent())
        delete m_surface;
}

QString LivePicture::SoundFolder() const
{
    return QDir(m_env.ProgramDir).filePath(QStringLiteral("Sound"));
}
QString LivePicture::GifLibraryFolder() const
{
    return QDir(m_env.ProgramDir).filePath(QStringLiteral("giflib"));
}

void LivePicture::report(const ScadaError &e)
{
    // reportError takes precedence over the prompt; with neither set, the error is dropped.
    if (m_env.reportError)
        m_env.reportError(e);
    else if (m_env.prompt)
        m_env.prompt->error(e.message(), QStringLiteral("scada:error"));
}

namespace {
// Skips controls that were already deleted along with their surface.
template <class T> QList<T *> alive(const QList<QPointer<T>> &list)
{
    QList<T *> out;
    for (const QPointer<T> &p : list)
        if (p)
            out << p.data();
    return out;
}
} // namespace

QList<GifControl *> LivePicture::GifControls() const
{
    return alive(m_gifs);
}
QList<ChartControl *> LivePicture::Charts() const
{
    return alive(m_charts);
}
QList<QWidget *> LivePicture::InstrumentControls() const
{
    return alive(m_instruments);
}

void LivePicture::Clear()
{
    qDeleteAll(alive(m_gifs));
    qDeleteAll(alive(m_charts));
    qDeleteAll(alive(m_instruments));
    m_gifs.clear();
    m_charts.clear();
    m_instruments.clear();
    // The controls are deleted before the objects they were made for are dropped.
    m_doc.Objects.clear();
}

void LivePicture::LoadAllObject(QIODevice &file)
{
    LoadAllObject(file.readAll());
}

void LivePicture::LoadAllObject(const QByteArray &data)
{
    // The QPointer went null when the surface's owner was destroyed; a new surface without a
    // parent takes its place.
    if (!m_surface) // the window that held the surface is gone
        m_surface = new PictureSurface(this);
    // Records whether polling ran, so that a failed read can restore that state.
    const bool pollWasOn = m_env.timers && m_env.timers->isActive(QStringLiteral("Timer4"));
    if (m_env.timers)
        m_env.timers->stop(QStringLiteral("Timer4"));
    QList<GifControl *> gifs;
    QList<ChartControl *> charts;
    QList<QWidget *> instruments;
    QStringList errors;
    PictureDocument doc;
    try {
        // The callback gets each object as it is read. Only a GIF, a run chart or, when
        // setupInstrument is set and returns a widget, an instrument object gets a control.
        doc = ReadPicture(data, &errors, [&](TfrView &v) {
            if (auto g = dynamic_cast<TfrGifView *>(&v)) {
                gifs << CreateGifControl(*g, m_surface, GifLibraryFolder());
            } else if (auto c = dynamic_cast<TfrRunChartView *>(&v)) {
                charts << CreateChartControl(*c, m_surface, m_env.points);
            } else if (auto io = dynamic_cast<TfrIoCompView *>(&v); io && m_env.setupInstrument) {
                if (QWidget *w = m_env.setupInstrument(*io, m_surface))
                    instruments << w;
            }
        });
    } catch (const ScadaError &) {
        // A failed read deletes the controls made for the partial picture, keeps the previous
        // picture, restarts polling only if it was running, and rethrows.
        qDeleteAll(gifs);
        qDeleteAll(charts);
        qDeleteAll(instruments);
        if (m_env.timers && pollWasOn)
            m_env.timers->start(QStringLiteral("Timer4"));
        throw;
    }
    // the previous picture's objects and controls go first
    Clear();
    // loadFile sets the shown file after a successful file load; a load from raw data leaves it
    // empty.
    m_shownFile.clear(); // a file load names it after this
    // Paint failures are indexed by object position, so the new picture starts with none reported.
    m_paintFailed.clear();
    m_changedArea = QRegion();
    m_changedControls = QRegion();
    // Repaints and chart samples still pending for the old picture are dropped; their queued
    // timers then find the flags false and do nothing.
    dropPendingRepaints(); // the whole surface is repainted below
    m_doc = std::move(doc);
    for (GifControl *g : gifs)
        m_gifs << g;
    for (ChartControl *c : charts)
        m_charts << c;
    for (QWidget *w : instruments)
        m_instruments << w;

    const QColor back = toQColor(m_doc.BackColor);
    // Sizes the surface for the current zoom and records each new control's creation geometry as
    // its picture geometry.
    applyZoom();
    QPalette pal = m_surface->palette();
    pal.setColor(QPalette::Window, back.isValid() ? back : QColor(Qt::white));
    m_surface->setPalette(pal);
    // Scrolls back to the top-left corner and colours the viewport, so space beyond the surface
    // matches the picture background.
    if (m_scroll) {
        m_scroll->horizontalScrollBar()->setValue(0);
        m_scroll->verticalScrollBar()->setValue(0);
        m_scroll->viewport()->setPalette(pal);
        m_scroll->viewport()->setBackgroundRole(QPalette::Window);
        m_scroll->viewport()->setAutoFillBackground(true);
    }
    m_surface->update();
    // Polling is started after every successful load, whether or not it ran before.
    if (m_env.timers)
        m_env.timers->start(QStringLiteral("Timer4"));
    // Objects that could not be read: one box, after polling resumed, that
    // does not hold it.
    if (!errors.isEmpty() && m_env.prompt)
        m_env.prompt->notice(
            (m_loadingFile.isEmpty() ? QString() : QDir::toNativeSeparators(m_loadingFile) + QStringLiteral(": ")) +
            errors.join(QStringLiteral(" ")));
    // afterLoad runs before pictureLoaded is emitted.
    if (m_env.afterLoad)
        m_env.afterLoad();
    emit pictureLoaded();
}

bool LivePicture::loadFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened is reported here rather than thrown, and the displayed picture
    // is left unchanged.
    if (!f.open(QIODevice::ReadOnly)) {
        report(EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString())));
        return false;
    }
    // LoadAllObject reads m_loadingFile to prefix its notice; it is cleared on both the success
    // and the failure path.
    m_loadingFile = path;
    try {
        LoadAllObject(f);
    } catch (const ScadaError &e) {
        m_loadingFile.clear();
        report(ScadaError(QDir::toNativeSeparators(path) + QStringLiteral(": ") + e.message()));
        return false;
    }
    m_loadingFile.clear();
    m_shownFile = path;
    return true;
}

bool LivePicture::LoadMainPicture()
{
    // The path is shown in the edit even when the file is missing.
    const QString path = QDir(m_env.ProgramDir).filePath(QStringLiteral("Main.pic"));
    if (m_edit)
        m_edit->setText(path);
    if (!QFileInfo(path).isFile()) {
        if (m_env.prompt)
            m_env.prompt->notice(QStringLiteral("not found the file ") + path); // holds no poll
        return false;
    }
    if (!loadFile(path))
        return false;
    PlayPictureSound();
    return true;
}

bool LivePicture::OpenPictureFile(const QString &path)
{
    // Unlike LoadMainPicture, the edit changes only when the file exists.
    if (!QFileInfo(path).isFile()) {
        if (m_env.prompt)
            m_env.prompt->notice(QStringLiteral("The file : %1 is not exit!").arg(path));
        return false;
    }
    if (m_edit)
        m_edit->setText(path);
    if (!loadFile(path))
        return false;
    PlayPictureSound();
    return true;
}

void LivePicture::OpenChosenPicture(const QString &chosen)
{
    if (!chosen.isEmpty())
        OpenPictureFile(chosen);
}

bool LivePicture::OpenPictureQuietly(const QString &path)
{
    if (m_edit)
        m_edit->setText(path);
    // There is no existence check here; loadFile reports a file that cannot be opened.
    return loadFile(path);
}

bool LivePicture::PlayPictureSound()
{
    const QDir folder(SoundFolder());
    for (const auto &o : m_doc.Objects) {
        auto *s = dynamic_cast<const TfrVideoView *>(o.get());
        // Only video objects carrying a sound file name are considered, in list order.
        if (!s || s->SoundFile.isEmpty())
            continue;
        const QString path = joinPath(folder.path(), s->SoundFile);
        if (!QFileInfo(path).isFile())
            continue;
        // Returns true once a file is found, even when no sound player is set.
        if (m_env.soundPlayer)
            m_env.soundPlayer->PlayPictureSound(path, s->PlayCount);
        return true;
    }
    return false;
}

bool LivePicture::HotSpotPress(const QPoint &pos)
{
    // With stationLoaded unset, hot spots always react.
    if (m_env.stationLoaded && !m_env.stationLoaded())
        return false;
    for (const auto &o : m_doc.Objects) {
        auto *h = dynamic_cast<const TfrHotView *>(o.get());
        if (!h || !h->Contains(pos))
            continue;
        // A hit on a hot spot without a target still returns true and takes the press.
        if (!h->TargetPicture.isEmpty()) {
            // Targets are relative to the program directory.
            const QString path = joinPath(m_env.ProgramDir, h->TargetPicture);
            if (m_edit)
                m_edit->setText(path);
            // the target may be freed by the load: nothing of h is used after it
            if (loadFile(path))
                PlayPictureSound();
        }
        return true;
    }
    return false;
}

QRect ChangeRect(const TfrView &o, const QString *text)
{
    // The frame grows by one pixel on each side.
    QRect r = o.ClipRect(false).adjusted(-1, -1, 1, 1);
    // A pulse object's text may run past its frame. With neither a text nor any lines, only the
    // frame counts.
    if (o.TypeCode == gtYm && (text || !o.Lines.isEmpty())) {
        // the pulse text may reach beyond the frame
        const FontAttrs &f = static_cast<const TfrYmView &>(o).Font;
        const QString &shown = text ? *text : o.Lines.first();
        // The text box starts one pixel above and left of the object: its width is the text width
        // plus 4, its height the font height plus 2.
        r |= QRect(o.Left - 1, o.Top - 1, TextWidth(f, shown) + 4, MetricsOf(f).height() + 2);
    }
    return r;
}

void PaintObjects(QPainter &p, const ObjectList &objects, const QRegion &exposed,
                  const std::function<void(int index)> &failed, bool framesOnly)
{
    // The bounding rectangle test is a quick check before the exact region test.
    const QRect bounds = exposed.boundingRect();
    for (size_t i = 0; i < objects.size(); ++i) {
        TfrView *o = objects[i].get();
        // Null entries, GIFs and instruments are skipped; their controls draw GIFs and
        // instruments.
        if (!o || o->TypeCode == gtGif || o->TypeCode == gtIoComp)
            continue;
        // a line normalises itself at its first paint, so it is always drawn
        if (o->TypeCode != gtLine) {
            // A changes-only paint uses the same frame-plus-one rectangle as ChangeRect. A full
            // paint uses the enlarged clip rectangle.
            const QRect r = framesOnly ? o->ClipRect(false).adjusted(-1, -1, 1, 1) : o->ClipRect(true);
            if (!bounds.intersects(r) || !exposed.intersects(r))
                continue;
        }
        // save/restore keeps a failed paint's painter state from leaking into the next object.
        // Only std::exception is caught.
        p.save();
        try {
            PaintContext ctx(p);
            o->Paint(ctx);
        } catch (const std::exception &) {
            if (failed)
                failed(int(i));
        }
        p.restore();
    }
}

void LivePicture::RepaintChanged(const QRegion &area, const QRegion &controls)
{
    if (!m_surface)
        return;
    // Control regions accumulate even without an area, but alone they schedule nothing and wait
    // for the next area or flush.
    m_pendingControls += controls;
    if (area.isEmpty() && !m_repaintPending)
        return;
    m_pendingArea += area;
    scheduleRepaint();
}

void LivePicture::RepaintControl(QWidget *control)
{
    if (!control)
        return;
    // A widget is queued only once per interval.
    if (!m_pendingWidgets.contains(control))
        m_pendingWidgets << control;
    scheduleRepaint();
}

void LivePicture::scheduleRepaint()
{
    // Without a timer service every request is painted at once.
    if (!m_env.timers) {
        FlushRepaints();
        return;
    }
    // One single shot serves the whole interval; later requests join it.
    if (m_repaintPending)
        return;
    m_repaintPending = true;
    // The guard turns null if the picture is destroyed first. A flag cleared by an earlier flush
    // or by a load makes the stale timer do nothing.
    m_env.timers->singleShot(kRepaintIntervalMs, [guard = QPointer<LivePicture>(this)] {
        if (guard && guard->m_repaintPending)
            guard->FlushRepaints();
    });
}

void LivePicture::dropPendingRepaints()
{
    m_repaintPending = false;
    m_pendingArea = QRegion();
    m_pendingControls = QRegion();
    m_pendingWidgets.clear();
    m_chartsPending = false;
    m_pendingCharts.clear();
}

void LivePicture::scheduleCharts()
{
    if (!m_env.timers) {
        FlushCharts();
        return;
    }
    if (m_chartsPending)
        return;
    m_chartsPending = true;
    m_env.timers->singleShot(kChartIntervalMs, [guard = QPointer<LivePicture>(this)] {
        if (guard && guard->m_chartsPending)
            guard->FlushCharts();
    });
}

void LivePicture::FlushCharts()
{
    // The pending state is copied and reset before the charts are shown, so the next SampleCharts
    // opens a new interval.
    const QList<QPointer<ChartControl>> charts = m_pendingCharts;
    m_chartsPending = false;
    m_pendingCharts.clear();
    for (const QPointer<ChartControl> &c : charts)
        if (c)
            c->ShowSamples();
}

void LivePicture::FlushRepaints()
{
    // The same copy-then-reset pattern; the widgets are updated even when the surface is gone.
    const QRegion area = m_pendingArea;
    const QRegion controls = m_pendingControls;
    const QList<QPointer<QWidget>> widgets = m_pendingWidgets;
    m_repaintPending = false;
    m_pendingArea = QRegion();
    m_pendingControls = QRegion();
    m_pendingWidgets.clear();
    for (const QPointer<QWidget> &w : widgets)
        if (w)
            w->update();
    if (!m_surface)
        return;
    // what a paint of the changes only may cover (PaintPicture)
    m_changedControls = controls;
    if (area.isEmpty())
        return;
    // The area accumulates until painted, and PaintPicture subtracts what it covers.
    m_changedArea += area;
    if (m_zoom == 1.0) {
        m_surface->update(area);
        return;
    }
    QRegion scaled;
    for (const QRect &r : area)
        scaled += QRect(int(std::floor(r.left() * m_zoom)) - 1, int(std::floor(r.top() * m_zoom)) - 1,
                        int(std::ceil(r.width() * m_zoom)) + 3, int(std::ceil(r.height() * m_zoom)) + 3);
    m_surface->update(scaled);
}

const TFtuRec *BoundUnit(const PointModel *pm, const TfrView &o)
{
    if (!pm)
        return nullptr;
    // Bindings are 1-based, so 0 (unbound) becomes -1 and is rejected. The station must be below
    // both stationCount and the vector size.
    const int s = int(o.BindStation) - 1, u = int(o.BindUnit) - 1;
    if (s < 0 || s >= pm->stationCount || size_t(s) >= pm->stations.size())
        return nullptr;
    const auto &units = pm->stations[size_t(s)].units;
    if (u < 0 || size_t(u) >= units.size())
        return nullptr;
    return &units[size_t(u)];
}

bool ShowsUnitValue(const TfrView &o)
{
    switch (o.TypeCode) {
    case gtYx:
    case gtYm:
    case gtFtu:
        return true;
    case gtMemo:
        // A memo counts only in lamp mode 1.
        return static_cast<const TfrMemoView &>(o).LampMode == 1;
    default:
        return false;
    }
}

void LivePicture::PaintPicture(QPainter &p, const QRegion &exposed)
{
    // Only changed objects to repaint: as they paint within their frames
    // (ChangeRect), the objects whose frames miss the area keep their
    // pixels. Any other paint (exposed by the window system) repaints every
    // object that may reach into it.
    const bool changesOnly = !(m_changedArea.isEmpty() && m_changedControls.isEmpty()) &&
                             exposed.subtracted(m_changedArea).subtracted(m_changedControls).isEmpty();
    // A full paint redraws everything, so the whole record is forgotten; a partial one keeps the
    // unpainted rest.
    m_changedArea = changesOnly ? m_changedArea.subtracted(exposed) : QRegion();
    PaintObjects(
        p, m_doc.Objects, exposed,
        [this](int i) {
            // a message box inside a paint would ask for the paint again: the
            // message waits for the paint to end, once per object and picture
            if (m_paintFailed.contains(i))
                return;
            m_paintFailed.insert(i);
            const QString text = QStringLiteral("Object[%1] on Draw").arg(i);
            // Queued with this as its context, the box opens after the paint returns and is
            // skipped if the picture is destroyed first.
            QMetaObject::invokeMethod(
                this,
                [this, text] {
                    if (m_env.prompt)
                        m_env.prompt->error(text, QStringLiteral("scada:error"));
                },
                Qt::QueuedConnection);
        },
        changesOnly);
    // Values of units that do not answer are marked over their objects.
    for (const auto &obj : m_doc.Objects) {
        const TfrView *o = obj.get();
        if (!o || !ShowsUnitValue(*o))
            continue;
        const TFtuRec *u = BoundUnit(m_env.points, *o);
        // A valid silentSince marks a unit that does not answer. The marking is painted after all
        // objects so it lies over them.
        if (!u || !u->silentSince.isValid())
            continue;
        const QRect r = o->ClipRect(false);
        if (exposed.intersects(r))
            PaintCommLost(p, r);
    }
}

void LivePicture::RefreshGifControls()
{
    // Without a point model nothing is refreshed.
    if (m_env.points)
        scada::RefreshGifControls(GifControls(), *m_env.points);
}

void LivePicture::RefreshCharts(int unitPosition)
{
    if (m_env.points)
        scada::RefreshCharts(Charts(), *m_env.points, unitPosition);
}

void LivePicture::SampleCharts(int unitPosition)
{
    if (!m_env.points)
        return;
    bool taken = false;
    for (ChartControl *c : Charts()) {
        if (!TakeChartSamples(*c, *m_env.points, unitPosition))
            continue;
        taken = true;
        // Each chart is queued once, and all of them show together at the end of one chart
        // interval.
        if (!m_pendingCharts.contains(c))
            m_pendingCharts << c;
    }
    if (taken)
        scheduleCharts();
}

// ---- zoom ---------------------------------------------------------------------

QPoint LivePicture::ToPicture(const QPoint &surfacePos) const
{
    if (m_zoom == 1.0)
        return surfacePos;
    // floor maps a surface pixel to the picture pixel containing it: at zoom 2, (7,7) gives (3,3).
    return QPoint(int(std::floor(surfacePos.x() / m_zoom)), int(std::floor(surfacePos.y() / m_zoom)));
}

QPoint LivePicture::ToSurface(const QPoint &picturePos) const
{
    if (m_zoom == 1.0)
        return picturePos;
    // Rounded, so picture positions land on the nearest surface pixel.
    return QPoint(int(std::lround(picturePos.x() * m_zoom)), int(std::lround(picturePos.y() * m_zoom)));
}

void LivePicture::SetZoom(double zoom)
{
    // NaN and infinity are ignored. After clamping, a change below 1e-6 skips the relayout.
    if (!std::isfinite(zoom))
        return;
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::abs(zoom - m_zoom) < 1e-6)
        return;
    m_zoom = zoom;
    applyZoom();
}

void LivePicture::ZoomStep(int notches)
{
    // Each notch multiplies by 1.1: three notches from 1.0 give 1.331, and SetZoom clamps the
    // result.
    SetZoom(m_zoom * std::pow(1.1, notches));
}

void LivePicture::ZoomToFit()
{
    const QSize area = m_doc.AreaSize();
    if (!m_scroll || area.isEmpty())
        return;
    const QSize view = m_scroll->viewport()->size();
    // Example: viewport 800x600 and picture 1000x500 give min(0.8, 1.2) = 0.8.
    SetZoom(std::min(double(view.width()) / area.width(), double(view.height()) / area.height()));
}

// The surface takes the picture's size times the zoom; each control on it
// keeps its picture geometry (remembered the first time) and is placed at
// that geometry times the zoom.
void LivePicture::applyZoom()
{
    if (!m_surface)
        return;
    const QSize area = m_doc.AreaSize();
    m_surface->setGeometry(0, 0, int(std::lround(area.width() * m_zoom)), int(std::lround(area.height() * m_zoom)));
    for (QWidget *w : m_surface->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // Later zooms scale from the remembered geometry rather than the current one, so rounding
        // does not build up over repeated zooms.
        QVariant base = w->property("pictureGeometry");
        if (!base.isValid()) {
            base = w->geometry();
            w->setProperty("pictureGeometry", base);
        }
        const QRect r = base.toRect();
        // Both corners are scaled, so neighbouring controls meet without gaps. At 1.5, rect
        // (10,10,5,5) gives start (15,15) and end (23,23), a size of 8.
        const QPoint end = ToSurface(r.topLeft() + QPoint(r.width(), r.height()));
        const QPoint start = ToSurface(r.topLeft());
        w->setGeometry(QRect(start, QSize(end.x() - start.x(), end.y() - start.y())));
    }
    m_surface->update();
}

} // namespace scada
