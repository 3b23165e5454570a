#pragma once
// The picture on display: its surface "PaintBox1" inside the scroll box,
// the live object list with the controls made for its objects, and the ways
// a picture is opened (main picture, chosen file, hot spots) with the
// picture sound.

#include "acquisition/PointModel.h"
#include "common/Errors.h"
#include "pictures/PictureFile.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QWidget>
#include <functional>

class QIODevice;
class QPainter;
class QLineEdit;
class QScrollArea;

namespace scada {

class ChartControl;
class GifControl;
class PictureSoundPlayer;
class Prompt;
class TimerService;

// What the picture needs from the main window.
struct PictureEnvironment {
    QString ProgramDir;
    Prompt *prompt = nullptr;
    QScrollArea *ScrollBox1 = nullptr; // takes the surface as its widget
    QLineEdit *Edit1 = nullptr;        // the name of the picture on display
    TimerService *timers = nullptr;    // its "Timer4" is switched off while loading
    PictureSoundPlayer *soundPlayer = nullptr;
    const PointModel *points = nullptr; // bindings of charts and GIFs
    // Hot spots react only while a station is loaded (unset: always).
    std::function<bool()> stationLoaded;
    // Called at the end of every load (clears the switch-pending flag).
    std::function<void()> afterLoad;
    // Makes the live control of an instrument object (child of the surface).
    std::function<QWidget *(TfrIoCompView &, QWidget *surface)> setupInstrument;
    // Reports errors the program-wide handler shows (unset: prompt->error).
    std::function<void(const ScadaError &)> reportError;
};

class LivePicture;

// Paints the objects that have no control of their own (GIFs and
// instruments are shown by their controls) in list order, those outside
// exposed excepted. An object whose paint throws is reported to failed with
// its list index, and painting goes on with the next. An object is outside
// when its enlarged region misses exposed, or with framesOnly (a repaint of
// objects that changed, whose looks stay within their frames) when its
// frame misses it.
void PaintObjects(QPainter &p, const ObjectList &objects, const QRegion &exposed,
                  const std::function<void(int index)> &failed, bool framesOnly = false);

// The part of the surface that an object's look may change in, after a
// change of its value: its frame, and the text of a pulse object, which
// runs on beyond the frame (text: that text instead of its first line).
QRect ChangeRect(const TfrView &o, const QString *text = nullptr);

// The unit an object is bound to in the model (nullptr when none).
const TFtuRec *BoundUnit(const PointModel *points, const TfrView &o);
// Objects that show a unit's values or states: digital lamps, analog
// values, pulse counts and unit symbols. While their unit does not answer
// they carry the "comm lost" marking (PaintCommLost).
bool ShowsUnitValue(const TfrView &o);

// The open dialog of the "..." button and of the tree's "Append" and
// "Insert": pictures (*.pic) starting in startDir; empty when cancelled.
QString ChoosePictureFile(QWidget *parent, const QString &startDir);

class PictureSurface : public QWidget {
    Q_OBJECT
public:
    explicit PictureSurface(LivePicture *picture, QWidget *parent = nullptr);

signals:
    void pressed(const QPoint &pos, Qt::MouseButton button);
    void moved(const QPoint &pos);
    // The pointer left the surface.
    void left();

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void leaveEvent(QEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    LivePicture *m_picture;
};

class LivePicture : public QObject {
    Q_OBJECT
public:
    explicit LivePicture(PictureEnvironment env, QObject *parent = nullptr);
    ~LivePicture() override;

    PictureSurface *PaintBox1() const { return m_surface; }
    const ObjectList &Objects() const { return m_doc.Objects; }
    const PictureDocument &Document() const { return m_doc; }
    // The file version read last.
    int FileVersion() const { return m_doc.Version; }
    // The live controls of the picture on display, in file order.
    QList<GifControl *> GifControls() const;
    QList<ChartControl *> Charts() const;
    QList<QWidget *> InstrumentControls() const;
    QString SoundFolder() const;
    QString GifLibraryFolder() const;

    // Replaces the picture on display with the picture in data. Records that
    // fail show "Object[n] Load Error!". A header that cannot be read throws
    // EReadError and the previous picture stays.
    void LoadAllObject(const QByteArray &data);
    void LoadAllObject(QIODevice &file);
    // Opens "Main.pic" of the program directory; false (with "not found the
    // file " + path) when it is missing.
    bool LoadMainPicture();
    // Opens a picture chosen by the operator; false (with "The file : %s is
    // not exit!") when it is missing.
    bool OpenPictureFile(const QString &path);
    // The "..." button after its dialog: an empty path (cancelled) does nothing.
    void OpenChosenPicture(const QString &chosen);
    // Opens a picture without the picture sound (the picture tree).
    bool OpenPictureQuietly(const QString &path);
    // The file of the picture on display (empty before the first).
    QString ShownFile() const { return m_shownFile; }
    // Plays the first sound object whose file exists in the sound folder.
    bool PlayPictureSound();
    // A left press at pos: the first hot spot strictly containing pos takes
    // it. Returns true when a hot spot was hit.
    bool HotSpotPress(const QPoint &pos);
    // Frees the objects and controls (shutdown).
    void Clear();

    void RefreshGifControls();
    // Adds the current values of the unit to its charts and shows them now.
    void RefreshCharts(int unitPosition);
    // Adds the current values of the unit to its charts; they are shown
    // with the next repaint (the refresh after a reply).
    void SampleCharts(int unitPosition);

    // The scale of the surface and its controls, kMinZoom..kMaxZoom (1 =
    // the picture's own size); the file and the objects are unchanged.
    // Positions the surface reports (moved, pressed, hot spots) are in the
    // picture's coordinates whatever the zoom.
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 2.0;
    double Zoom() const { return m_zoom; }
    void SetZoom(double zoom);
    // The largest zoom (within the limits) at which the whole picture fits
    // the scroll box's viewport.
    void ZoomToFit();
    // Ctrl+wheel: one notch in or out by a tenth.
    void ZoomStep(int notches);
    QPoint ToPicture(const QPoint &surfacePos) const;
    QPoint ToSurface(const QPoint &picturePos) const;

    // Paints the objects of the live list that have no control of their
    // own (not GIFs, not instruments) in list order, those outside exposed
    // excepted. An object that fails to paint shows "Object[i] on Draw"
    // once per loaded picture (after the paint) and the rest are painted.
    void PaintPicture(QPainter &p, const QRegion &exposed);
    // Repaints the area of objects whose value changed (the refresh after
    // a reply); a paint of no more than such areas, and of controls that
    // may have changed with them, repaints only the objects whose frames
    // lie in them.
    void RepaintChanged(const QRegion &area, const QRegion &controls = {});
    // A control of the picture changed its look (an instrument's repaint
    // hook): it is repainted with the next repaint.
    void RepaintControl(QWidget *control);

    // Repaints after replies are coalesced: the areas and controls asked
    // for within one interval are painted once, at its end, with the values
    // as they are then (at once without a timer service).
    static constexpr int kRepaintIntervalMs = 200;
    // A repaint is waiting for the end of its interval.
    bool RepaintPending() const { return m_repaintPending; }
    // Paints what is waiting now (the end of the interval).
    void FlushRepaints();
    // Charts show the samples they took at most once per this interval
    // (each showing lays out the chart's axes and plot anew).
    static constexpr int kChartIntervalMs = 1000;
    bool ChartsPending() const { return m_chartsPending; }
    // Shows the samples the charts took (the end of the chart interval).
    void FlushCharts();

signals:
    void pictureLoaded();

private:
    bool loadFile(const QString &path);
    void report(const ScadaError &e);
    PictureEnvironment m_env;
    PictureDocument m_doc;
    QString m_loadingFile; // the file being loaded, for its error texts
    QString m_shownFile;
    QPointer<PictureSurface> m_surface;
    QPointer<QScrollArea> m_scroll;
    QPointer<QLineEdit> m_edit;
    // guarded: the window may free the surface, and its controls with it
    QList<QPointer<GifControl>> m_gifs;
    QList<QPointer<ChartControl>> m_charts;
    QList<QPointer<QWidget>> m_instruments;
    QSet<int> m_paintFailed;   // objects whose paint error was reported
    QRegion m_changedArea;     // asked for by RepaintChanged, not yet painted
    QRegion m_changedControls; // controls the last refresh may have changed
    // waiting for the end of the repaint interval
    bool m_repaintPending = false;
    QRegion m_pendingArea;
    QRegion m_pendingControls;
    QList<QPointer<QWidget>> m_pendingWidgets;
    bool m_chartsPending = false;
    QList<QPointer<ChartControl>> m_pendingCharts;
    void scheduleRepaint();
    void scheduleCharts();
    void dropPendingRepaints();
    double m_zoom = 1.0;
    void applyZoom();
};

} // namespace scada
