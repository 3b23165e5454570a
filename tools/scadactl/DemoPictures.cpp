/*
 * Writes the demo plant's display files into a plant folder: three pictures built in code, a
 * designer document re-read from each picture, the picture tree, two animated GIFs and two sound
 * files. Pic collects objects into one PictureDocument, binding each one to station 1 and to a
 * unit and point position. mainPicture, pumpsPicture and reservoirPicture each build one document
 * with it. GifWriter and wav encode frames and tones by hand into GIF89a and PCM WAV bytes, and
 * save stores a byte array through QSaveFile. WriteDemoPictures fixes the order (folders,
 * pictures, designer documents, tree, media) and stops at the first failure.
 */
#include "DemoPictures.h"

#include "common/Errors.h"
#include "designer/DesignerDocument.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureTreeFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QtEndian>
#include <cmath>

namespace scadactl {

using namespace scada;

namespace {

constexpr double kPi = 3.14159265358979323846;

// QSaveFile writes to a temporary file and replaces path only on commit, so a failed open, a short
// write or a failed commit leaves any earlier file untouched. Every failure gives the same message
// naming the path; error may be null.
bool save(const QString &path, const QByteArray &bytes, QString *error)
{
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.commit())
        return true;
    if (error)
        *error = QStringLiteral("cannot write %1").arg(path);
    return false;
}

// ---- sounds ------------------------------------------------------------------

// 16-bit mono PCM at 8 kHz.
QByteArray wav(const QList<QPair<double, double>> &tones) // (frequency, seconds)
{
    // Tones follow one another with no gap in between. Each (f, s) pair becomes int(8000 * s)
    // samples; for example, {880, 5} gives 40000 samples, which is 80000 bytes of PCM.
    const int rate = 8000;
    QByteArray pcm;
    for (const auto &[freq, seconds] : tones) {
        const int n = int(rate * seconds);
        for (int i = 0; i < n; ++i) {
            const double t = double(i) / rate;
            // soft start and end of each tone, beeping twice a second
            const double envelope = std::min(1.0, std::min(i, n - i) / 400.0) * (std::fmod(t, 0.5) < 0.35 ? 1 : 0.15);
            // A peak of 9000 stays well inside the signed 16-bit range, and WAV wants each sample
            // little-endian.
            const auto s = qint16(9000 * envelope * std::sin(2 * kPi * freq * t));
            char b[2];
            qToLittleEndian(s, b);
            pcm.append(b, 2);
        }
    }
    QByteArray out("RIFF");
    auto u32 = [&](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    // The RIFF size counts everything after its own 8-byte header. The WAVE tag (4 bytes), the fmt
    // chunk (24 bytes) and the data header (8 bytes) make 36, to which the sample bytes are added.
    u32(36 + quint32(pcm.size()));
    out.append("WAVEfmt ");
    // The fmt body is 16 bytes: format 1 (PCM), 1 channel, the sample rate, bytes per second (rate
    // * 2 for 2-byte mono samples), block alignment 2 and 16 bits per sample.
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(pcm.size()));
    return out + pcm;
}

// ---- GIF animations ------------------------------------------------------------

// A GIF89a writer for small palette images: 7-bit codes packed as 8-bit
// LZW codes with a clear code before the code table would grow, so no
// compression state is needed.
class GifWriter {
public:
    // The palette supplies the colours that pixels are matched against; entries beyond 128 are
    // never written to the file.
    explicit GifWriter(QList<QRgb> palette) : m_palette(std::move(palette)) {}

    // frames must hold at least one image, and every frame is written with the first frame's width
    // and height. delayCs is the pause after each frame in hundredths of a second.
    QByteArray write(const QList<QImage> &frames, int delayCs) const
    {
        const int w = frames.first().width(), h = frames.first().height();
        QByteArray g("GIF89a");
        le16(g, w);
        le16(g, h);
        g.append(char(0xF6)); // global table of 128 colours
        g.append(char(0));
        g.append(char(0));
        // The global colour table always has 128 entries: the palette first, then black padding.
        // nearest() only returns indices of real palette entries, so the padding is never
        // referenced.
        for (int i = 0; i < 128; ++i) {
            const QRgb c = i < m_palette.size() ? m_palette[i] : qRgb(0, 0, 0);
            g.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
        // An application extension that makes viewers repeat the animation.
        g.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
        for (const QImage &frame : frames) {
            // For each frame: a graphic control extension carrying the delay, then an image
            // descriptor covering the whole canvas at 0,0 without a local colour table.
            g.append("\x21\xF9\x04\x04", 4);
            le16(g, delayCs);
            g.append(char(0)).append(char(0));
            g.append(char(0x2C));
            le16(g, 0);
            le16(g, 0);
            le16(g, w);
            le16(g, h);
            g.append(char(0));
            g.append(char(7)); // minimum code size
            // With minimum code size 7, the clear code is 128 and the end code 129, and codes
            // start 8 bits wide. Every code after a clear adds a table entry, and the table
            // reaching 256 would widen codes to 9 bits. A clear every 120 codes keeps it at most
            // 130 + 120 = 250 entries, so each byte is exactly one code and each pixel is sent as
            // a literal index.
            QByteArray codes;
            int sinceClear = 0;
            codes.append(char(128));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    if (sinceClear == 120) {
                        codes.append(char(128));
                        sinceClear = 0;
                    }
                    codes.append(char(nearest(frame.pixel(x, y))));
                    ++sinceClear;
                }
            codes.append(char(129));
            // The codes go out in length-prefixed sub-blocks of at most 255 bytes. For a 48x48
            // frame that is 2304 pixels, 20 clears and one end code, 2325 bytes in all: nine full
            // blocks and one block of 30.
            for (int i = 0; i < codes.size(); i += 255) {
                const QByteArray block = codes.mid(i, 255);
                g.append(char(block.size()));
                g.append(block);
            }
            // The zero-length block ends this frame's image data.
            g.append(char(0));
        }
        // The GIF trailer byte ends the file.
        g.append(char(0x3B));
        return g;
    }

private:
    static void le16(QByteArray &b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
    // Distance is the sum of absolute red, green and blue differences. Ties keep the lower index,
    // and an empty palette gives 0.
    int nearest(QRgb c) const
    {
        int best = 0, bestD = INT_MAX;
        for (int i = 0; i < m_palette.size(); ++i) {
            const QRgb p = m_palette[i];
            const int d = std::abs(qRed(c) - qRed(p)) + std::abs(qGreen(c) - qGreen(p)) + std::abs(qBlue(c) - qBlue(p));
            if (d < bestD)
                best = i, bestD = d;
        }
        return best;
    }
    QList<QRgb> m_palette;
};

// The eight colours the animations are drawn with. They are also the first eight entries of the
// GIF colour table, so a pixel drawn in one of them maps back to its own index at distance 0.
const QList<QRgb> kGifPalette = {qRgb(255, 255, 255), qRgb(0, 0, 0),     qRgb(40, 90, 200),  qRgb(150, 150, 160),
                                 qRgb(230, 60, 40),   qRgb(40, 180, 60), qRgb(250, 210, 40), qRgb(90, 90, 100)};

// A pump: a casing with a turning impeller.
QByteArray pumpGif()
{
    // Each of the 8 frames turns the three blades a further 15 degrees, 120 degrees in all. That
    // equals the spacing of the blades, so the last frame flows into the first. At 8 hundredths
    // per frame, one blade step takes 0.64 s.
    QList<QImage> frames;
    for (int f = 0; f < 8; ++f) {
        QImage img(48, 48, QImage::Format_RGB32);
        img.fill(kGifPalette[0]);
        QPainter p(&img);
        p.setPen(QPen(QColor(kGifPalette[1]), 2));
        p.setBrush(QColor(kGifPalette[3]));
        p.drawEllipse(QRect(6, 6, 36, 36));
        p.setBrush(QColor(kGifPalette[2]));
        p.drawRect(QRect(38, 18, 10, 12));
        p.setPen(QPen(QColor(kGifPalette[5]), 4));
        for (int k = 0; k < 3; ++k) {
            const double a = (f * 15 + k * 120) * kPi / 180;
            // Image y grows downward, so y is subtracted; a growing angle therefore turns the
            // blades anticlockwise on screen.
            p.drawLine(QPointF(24, 24), QPointF(24 + 14 * std::cos(a), 24 - 14 * std::sin(a)));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(kGifPalette[1]));
        p.drawEllipse(QPointF(24, 24), 3, 3);
        frames << img;
    }
    return GifWriter(kGifPalette).write(frames, 8);
}

// A flashing alarm beacon.
QByteArray beaconGif()
{
    // Four frames alternate between two palette colours and add rays on the odd frames. At 30
    // hundredths each, one on/off cycle lasts 0.6 s.
    QList<QImage> frames;
    for (int f = 0; f < 4; ++f) {
        QImage img(32, 32, QImage::Format_RGB32);
        img.fill(kGifPalette[0]);
        QPainter p(&img);
        p.setPen(QPen(QColor(kGifPalette[1]), 1));
        p.setBrush(QColor(kGifPalette[7]));
        p.drawRect(QRect(6, 24, 20, 6));
        p.setBrush(QColor(f % 2 ? kGifPalette[4] : kGifPalette[6]));
        // Qt angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of the
        // 16x36 ellipse. Its centre at y 24 sets the flat side on the top edge of the base at y
        // 24.
        p.drawChord(QRect(8, 6, 16, 36), 0, 180 * 16);
        if (f % 2) {
            p.setPen(QPen(QColor(kGifPalette[4]), 2));
            p.drawLine(2, 8, 6, 12);
            p.drawLine(30, 8, 26, 12);
        }
        frames << img;
    }
    return GifWriter(kGifPalette).write(frames, 30);
}

// ---- picture objects -------------------------------------------------------------

struct Pic {
    PictureDocument doc;
    Pic()
    {
        doc.PageWidth = 2800;  // 1008 pixels
        doc.PageHeight = 2000; // 720 pixels
        doc.BackColor = 0xF0E8E0;
    }
    // Every object is bound to station 1. unit and point default to 1, so labels, pipes and panels
    // also carry a binding to the first unit's first point.
    template <class T> T *add(int code, int x, int y, int w, int h, int unit = 1, int point = 1)
    {
        T *o = doc.AddAs<T>(code);
        o->Left = x, o->Top = y, o->Width = w, o->Height = h;
        o->BindStation = 1, o->BindUnit = uint16_t(unit), o->BindPoint = uint16_t(point);
        return o;
    }
    // Makes a one-line memo. Only the size, the style (1 when bold), the colour and the background
    // are set; the background defaults to clNone.
    TfrMemoView *text(int x, int y, int w, int h, const QString &t, int size = 9, bool bold = false,
                      uint32_t colour = clBlack, uint32_t back = clNone)
    {
        auto *m = add<TfrMemoView>(gtMemo, x, y, w, h);
        m->Lines = QStringList{t};
        m->Font.FontSize = size;
        m->Font.FontStyle = bold ? 1 : 0;
        m->Font.FontColor = colour;
        m->BackColor = back;
        return m;
    }
    // An analog value with its lamp, its name and unit.
    void analog(int x, int y, int unit, int point, const QString &name, const QString &units)
    {
        // Lays out three objects in a row 18 high: the name at x (80 wide), the bound read-out at
        // x + 80 (80 wide), and the units at x + 164, 4 clear of the read-out. Only the read-out
        // carries the given unit and point.
        text(x, y, 80, 18, name);
        auto *m = add<TfrMemoView>(gtMemo, x + 80, y, 80, 18, unit, point);
        m->LampMode = 1;
        m->LampShape = 4; // a plain read-out, without the lamp
        m->Lines = QStringList{QStringLiteral("   0.00")};
        m->BackColor = 0x202020;
        m->Font.FontColor = 0x00FF00;
        m->Font.FontName = QStringLiteral("Courier New");
        m->Border = 15;
        m->Alignment = 1;
        text(x + 164, y, 50, 18, units);
    }
    // The 18x18 lamp carries the binding; its name starts 22 to the right, leaving 4 clear.
    void lamp(int x, int y, int unit, int point, const QString &name, uint8_t shape = 1)
    {
        auto *l = add<TfrYxView>(gtYx, x, y, 18, 18, unit, point);
        l->Shape = shape;
        text(x + 22, y, 90, 18, name);
    }
    // Callers pass a height of 0 for their horizontal runs; the object keeps the default binding.
    void pipe(int x, int y, int w, int h)
    {
        auto *l = add<TfrLineView>(gtLine, x, y, w, h);
        l->BorderWidth = 4;
        l->BorderColor = 0xC08040; // steel blue
    }
    // The title is inset 8 on each side and 4 from the top, with 10-point bold text.
    void panel(int x, int y, int w, int h, const QString &title)
    {
        auto *s = add<TfrNewShapeView>(gtNewShape, x, y, w, h);
        s->ShapeKind = 3;
        text(x + 8, y + 4, w - 16, 18, title, 10, true, 0x800000);
    }
    // The symbol is bound to the unit alone (point stays 1). Its 80-wide name starts 12 to the
    // left, so it overhangs the 56-wide symbol equally on each side: (80 - 56) / 2 = 12.
    TfrFtuView *unitSymbol(int x, int y, int unit, const QString &name)
    {
        auto *f = add<TfrFtuView>(gtFtu, x, y, 56, 40, unit);
        f->Border = 15;
        text(x - 12, y + 42, 80, 16, name, 8, true)->Alignment = 2;
        return f;
    }
    // settings is taken by value, so the caller's map is not changed. Width and Height are
    // inserted after the caller's entries, so they always match the object's size and replace any
    // the caller gave.
    TfrIoCompView *instrument(int kind, int x, int y, int w, int h, int unit, int point, QVariantMap settings = {})
    {
        auto *o = add<TfrIoCompView>(gtIoComp, x, y, w, h, unit, point);
        o->InstrumentKind = uint16_t(kind);
        o->HasInstrument = true;
        settings.insert(QStringLiteral("Width"), w);
        settings.insert(QStringLiteral("Height"), h);
        o->Instrument = settings;
        return o;
    }
    TfrHotView *hot(int x, int y, int w, int h, const QString &caption, const QString &target)
    {
        auto *o = add<TfrHotView>(gtHot, x, y, w, h);
        o->Lines = QStringList{caption};
        o->TargetPicture = target;
        o->Font.FontColor = 0xFF0000;
        o->Font.FontStyle = 4; // underline
        return o;
    }
    // Only the first channels entries of ChannelShown are set; the rest keep the object's
    // defaults.
    void runChart(int x, int y, int w, int h, int unit, int channels)
    {
        auto *c = add<TfrRunChartView>(gtRunChart, x, y, w, h, unit);
        c->ChartKind = 0;
        c->Show3D = 0;
        for (int i = 0; i < channels; ++i)
            c->ChannelShown[i] = 1;
    }
    // file is a bare file name; WriteDemoPictures saves pump.gif and beacon.gif into the plant's
    // giflib folder.
    TfrGifView *gif(int x, int y, int w, int h, int unit, int point, const QString &file, bool keepRunning = false)
    {
        auto *g = add<TfrGifView>(gtGif, x, y, w, h, unit, point);
        g->GifFile = file;
        g->KeepRunning = keepRunning ? 1 : 0;
        return g;
    }
};

// Drawn from shapes only. Four cubic segments close a drop that runs from its tip at (24,6) round
// to its base near y 44.
QImage logo()
{
    QImage img(120, 48, QImage::Format_RGB32);
    img.fill(QColor(20, 70, 140));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(120, 200, 255));
    p.setPen(Qt::NoPen);
    QPainterPath drop;
    drop.moveTo(24, 6);
    drop.cubicTo(34, 20, 38, 28, 38, 32);
    drop.cubicTo(38, 40, 31, 44, 24, 44);
    drop.cubicTo(17, 44, 10, 40, 10, 32);
    drop.cubicTo(10, 28, 14, 20, 24, 6);
    p.drawPath(drop);
    // waves beside the drop (no text: the tool runs without a font database)
    p.setPen(QPen(QColor(120, 200, 255), 3));
    p.setBrush(Qt::NoBrush);
    // Three waves 10 pixels apart, each made of four 16-wide S-curves running from x 48 to x 112.
    for (int k = 0; k < 3; ++k) {
        QPainterPath wave;
        const int y = 14 + k * 10;
        wave.moveTo(48, y);
        for (int x = 48; x < 112; x += 16)
            wave.cubicTo(x + 4, y - 5, x + 12, y + 5, x + 16, y);
        p.drawPath(wave);
    }
    return img;
}

// Two triangles meeting tip to tip at (32,22) form the body, with a stem and a small box above.
QImage valveSymbol()
{
    QImage img(64, 40, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(200, 200, 210));
    p.drawPolygon(QPolygon({QPoint(4, 8), QPoint(32, 22), QPoint(4, 36)}));
    p.drawPolygon(QPolygon({QPoint(60, 8), QPoint(32, 22), QPoint(60, 36)}));
    p.drawLine(32, 22, 32, 4);
    p.drawRect(24, 0, 16, 5);
    return img;
}

// Unit positions (1-based in bindings): 1 Intake, 2 PumpA, 3 PumpB,
// 4 Reservoir, 5 Feeder (not polled), 6 Substation.
PictureDocument mainPicture()
{
    // Point numbers are 1-based channel numbers of the unit. On the 20-channel Intake, the first
    // four channels are analog, so point 5 is ScreenRun and point 13 is Pump1.
    Pic p;
    p.text(0, 0, 1008, 40, QStringLiteral("Riverside Water Works - Overview"), 18, true, clWhite, 0x803000)->Alignment =
        2;
    auto *logoPic = p.add<TfrPictureView>(gtPicture, 880, 46, 120, 48);
    logoPic->Picture = Graphic::fromImage(logo());

    // units along the process line
    p.pipe(60, 128, 880, 0);
    // The symbols are placed in order along the pipe, so Feeder (position 5) is drawn to the right
    // of Substation (position 6).
    p.unitSymbol(40, 100, 1, QStringLiteral("Intake"));
    p.unitSymbol(240, 100, 2, QStringLiteral("PumpA"));
    p.unitSymbol(400, 100, 3, QStringLiteral("PumpB"));
    p.unitSymbol(600, 100, 4, QStringLiteral("Reservoir"));
    p.unitSymbol(780, 100, 6, QStringLiteral("Substation"));
    p.unitSymbol(920, 100, 5, QStringLiteral("Feeder"));
    p.gif(320, 100, 48, 48, 2, 3, QStringLiteral("pump.gif"));
    p.gif(480, 100, 48, 48, 3, 3, QStringLiteral("pump.gif"));
    // The 64x40 raster valve is wrapped as a metafile graphic and bound to unit 1, point 1.
    auto *valve = p.add<TfrWmfView>(gtWmf, 150, 108, 64, 40, 1, 1);
    valve->Metafile = Graphic(Graphic::Metafile, Emf::fromImage(valveSymbol(), 64, 40));

    // intake panel
    p.panel(10, 190, 330, 190, QStringLiteral("Intake"));
    p.analog(20, 216, 1, 1, QStringLiteral("Flow"), QStringLiteral("m3/h"));
    p.analog(20, 240, 1, 2, QStringLiteral("River level"), QStringLiteral("m"));
    p.analog(20, 264, 1, 3, QStringLiteral("Pressure"), QStringLiteral("bar"));
    p.analog(20, 288, 1, 4, QStringLiteral("Turbidity"), QStringLiteral("NTU"));
    p.lamp(20, 316, 1, 5, QStringLiteral("Screen run"));
    p.lamp(20, 338, 1, 6, QStringLiteral("Screen fault"));
    p.lamp(180, 316, 1, 7, QStringLiteral("Gate open"));
    p.lamp(180, 338, 1, 13, QStringLiteral("Pump 1"));
    // The bound count of unit 1, point 1, with a label placed to its left.
    auto *ym = p.add<TfrYmView>(gtYm, 120, 358, 120, 18, 1, 1);
    ym->Border = 15;
    ym->BackColor = 0xFFFFFF;
    ym->LampShape = 4; // the count alone
    p.text(20, 358, 100, 18, QStringLiteral("Energy (kWh)"));

    // pumps panel
    p.panel(350, 190, 300, 190, QStringLiteral("Booster pumps"));
    p.analog(360, 216, 2, 1, QStringLiteral("A current"), QStringLiteral("A"));
    p.analog(360, 240, 2, 2, QStringLiteral("A speed"), QStringLiteral("rpm"));
    p.analog(360, 264, 3, 1, QStringLiteral("B current"), QStringLiteral("A"));
    p.analog(360, 288, 3, 2, QStringLiteral("B speed"), QStringLiteral("rpm"));
    p.lamp(360, 316, 2, 3, QStringLiteral("A running"));
    p.lamp(360, 338, 2, 4, QStringLiteral("A tripped"));
    p.lamp(500, 316, 3, 3, QStringLiteral("B running"));
    p.lamp(500, 338, 3, 4, QStringLiteral("B tripped"));

    // reservoir and substation
    p.panel(660, 190, 340, 190, QStringLiteral("Reservoir and power"));
    // The tank instrument's PositionMax of 12 matches the top of the level range used by the
    // reservoir curve in reservoirPicture.
    p.instrument(4, 670, 216, 70, 150, 4, 1, {{"PositionMax", 12}, {"UnitsText", " m"}, {"Precision", 1}});
    p.analog(750, 216, 4, 2, QStringLiteral("Chlorine"), QStringLiteral("mg/l"));
    p.analog(750, 240, 4, 4, QStringLiteral("Outflow"), QStringLiteral("m3/h"));
    p.analog(750, 264, 6, 1, QStringLiteral("Bus voltage"), QStringLiteral("kV"));
    p.analog(750, 288, 6, 2, QStringLiteral("Load"), QStringLiteral("MW"));
    p.lamp(750, 316, 4, 7, QStringLiteral("Overflow"));
    // Substation has three analog channels, so its point 4 is the first digital channel,
    // CB1Closed.
    p.lamp(750, 338, 6, 4, QStringLiteral("CB1 closed"));
    p.gif(900, 310, 32, 32, 4, 7, QStringLiteral("beacon.gif"));

    // trend, gauge and seven-segment display
    p.runChart(10, 390, 500, 250, 1, 4);
    p.instrument(2, 520, 390, 200, 200, 1, 1,
                 {{"PositionMin", 10}, {"PositionMax", 10000}, {"Title", "Flow m3/h"}, {"Position", 10}});
    p.text(730, 390, 270, 18, QStringLiteral("Header pressure (bar)"), 9, true);
    p.instrument(5, 730, 410, 160, 50, 1, 3, {{"Precision", 1}, {"DigitCount", 5}});
    p.text(730, 470, 270, 18, QStringLiteral("Intake flow total"), 9, true);
    p.instrument(6, 730, 490, 180, 34, 1, 1, {{"Precision", 1}, {"DigitCount", 6}});

    // navigation
    p.hot(730, 550, 120, 20, QStringLiteral("Pump station >>"), QStringLiteral("Pumps.pic"));
    p.hot(730, 576, 120, 20, QStringLiteral("Reservoir >>"), QStringLiteral("Reservoir.pic"));
    // SoundFile names Welcome.wav, which WriteDemoPictures saves under the plant's Sound folder;
    // PlayCount is 1.
    auto *sound = p.add<TfrVideoView>(gtVideo, 960, 650, 32, 32);
    sound->SoundFile = QStringLiteral("Welcome.wav");
    sound->PlayCount = 1;
    // An OLE object left with its default contents.
    p.add<TfrOLEView>(gtOle, 900, 650, 40, 32);
    p.text(10, 650, 700, 18, QStringLiteral("Right-click a lamp, value or unit for its menu; hover for details."), 8,
           false, 0x606060);
    // doc is a member of the local Pic, so it is moved out explicitly; returning a member is not
    // elided.
    return std::move(p.doc);
}

// Binds to PumpA and PumpB (positions 2 and 3), whose first two channels are analog. Points 3 and
// 4 are therefore Running and Tripped.
PictureDocument pumpsPicture()
{
    Pic p;
    p.text(0, 0, 1008, 40, QStringLiteral("Booster Pump Station"), 18, true, clWhite, 0x306000)->Alignment = 2;
    p.hot(900, 50, 100, 20, QStringLiteral("<< Overview"), QStringLiteral("Main.pic"));
    p.pipe(40, 150, 700, 0);
    p.gif(160, 126, 48, 48, 2, 3, QStringLiteral("pump.gif"));
    p.gif(420, 126, 48, 48, 3, 3, QStringLiteral("pump.gif"));
    p.unitSymbol(40, 60, 2, QStringLiteral("PumpA"));
    p.unitSymbol(300, 60, 3, QStringLiteral("PumpB"));
    p.unitSymbol(560, 60, 1, QStringLiteral("Intake"));

    p.panel(10, 200, 480, 250, QStringLiteral("Pump A"));
    p.analog(20, 226, 2, 1, QStringLiteral("Current"), QStringLiteral("A"));
    p.analog(20, 250, 2, 2, QStringLiteral("Speed"), QStringLiteral("rpm"));
    p.lamp(20, 278, 2, 3, QStringLiteral("Running"));
    p.lamp(20, 300, 2, 4, QStringLiteral("Tripped"));
    p.text(250, 226, 110, 18, QStringLiteral("Start output"));
    // Labels is a comma-separated list, here one label for each of two states.
    p.instrument(1, 250, 246, 90, 90, 2, 7, {{"Labels", "OFF,ON"}});
    p.text(360, 226, 120, 18, QStringLiteral("Trip run time"));
    p.instrument(9, 360, 250, 120, 22, 2, 4, {{"Tag", 1}, {"SegmentCount", 18}});
    p.text(360, 290, 120, 18, QStringLiteral("Trip timer (min)"));
    p.instrument(11, 360, 310, 110, 28, 2, 1);
    p.instrument(10, 20, 330, 30, 30, 2, 3, {{"Active", true}});
    p.text(56, 336, 150, 18, QStringLiteral("Control power"));

    p.panel(500, 200, 500, 250, QStringLiteral("Intake pumps and settings"));
    p.text(510, 226, 90, 18, QStringLiteral("Pump 1"));
    // On Intake, points 13 and 15 are the Pump1 and Pump3 channels of its digital list.
    p.instrument(0, 510, 246, 44, 76, 1, 13);
    p.text(570, 226, 90, 18, QStringLiteral("Pump 3"));
    p.instrument(0, 570, 246, 44, 76, 1, 15);
    p.text(640, 226, 160, 18, QStringLiteral("Turbidity limit (V)"));
    p.instrument(3, 640, 246, 120, 140, 1, 3, {{"PositionMax", 10}});
    p.text(780, 226, 200, 18, QStringLiteral("Screen wash counter"));
    p.instrument(3, 780, 246, 120, 140, 1, 2, {{"PositionMax", 999999}});
    p.text(780, 396, 120, 18, QStringLiteral("Count"));
    p.instrument(11, 830, 396, 120, 26, 1, 2);

    p.runChart(10, 460, 990, 220, 2, 2);
    return std::move(p.doc);
}

// Binds to the Reservoir (position 4). Its first six channels are analog, so points 7 to 10 are
// Overflow, LowLevel, InletOpen and OutletOpen.
PictureDocument reservoirPicture()
{
    Pic p;
    p.text(0, 0, 1008, 40, QStringLiteral("Clear Water Reservoir"), 18, true, clWhite, 0x805000)->Alignment = 2;
    p.hot(20, 150, 100, 20, QStringLiteral("<< Overview"), QStringLiteral("Main.pic"));
    p.pipe(96, 80, 74, 0);
    p.unitSymbol(40, 60, 4, QStringLiteral("Reservoir"));
    auto *round = p.add<TfrNewShapeView>(gtNewShape, 150, 60, 360, 340);
    round->ShapeKind = 1;
    p.instrument(4, 170, 80, 140, 300, 4, 1, {{"PositionMax", 12}, {"UnitsText", " m"}, {"Precision", 1}});
    p.pipe(310, 360, 200, 0);
    p.lamp(330, 80, 4, 9, QStringLiteral("Inlet open"));
    p.lamp(330, 102, 4, 10, QStringLiteral("Outlet open"));
    p.lamp(330, 124, 4, 7, QStringLiteral("Overflow"));
    p.lamp(330, 146, 4, 8, QStringLiteral("Low level"));
    p.text(330, 180, 160, 18, QStringLiteral("Water temperature"));
    p.instrument(7, 330, 200, 60, 180, 4, 3, {{"PositionMin", 0}, {"PositionMax", 30}});
    auto *ellipse = p.add<TfrNewShapeView>(gtNewShape, 420, 220, 60, 60);
    ellipse->ShapeKind = 2;
    p.text(425, 240, 50, 18, QStringLiteral("Mixer"))->Alignment = 2;

    p.panel(520, 60, 480, 200, QStringLiteral("Water quality"));
    p.analog(530, 86, 4, 2, QStringLiteral("Chlorine"), QStringLiteral("mg/l"));
    p.analog(530, 110, 4, 6, QStringLiteral("pH"), QStringLiteral("pH"));
    p.analog(530, 134, 4, 4, QStringLiteral("Outflow"), QStringLiteral("m3/h"));
    p.analog(530, 158, 4, 5, QStringLiteral("Inflow"), QStringLiteral("m3/h"));
    p.text(530, 190, 160, 18, QStringLiteral("Outflow total"));
    p.instrument(6, 700, 186, 180, 30, 4, 4, {{"Precision", 1}});
    p.text(530, 224, 160, 18, QStringLiteral("Dosing counter"));
    p.instrument(11, 700, 220, 120, 28, 4, 1);

    // the reservoir's stored volume curve: volume (1000 m3) against level (m)
    QVariantList curve;
    for (int i = 0; i <= 24; ++i) {
        const double level = i * 0.5;
        // 25 points for levels 0 to 12 m in half-metre steps. Volume is 2L + 0.08L² rounded to two
        // places: L = 0.5 gives 1.02 and L = 12 gives 24 + 11.52 = 35.52.
        curve << QVariant(QVariantList{level, std::round((2.0 * level + 0.08 * level * level) * 100) / 100});
    }
    p.text(520, 270, 480, 18, QStringLiteral("Volume (1000 m3) against level (m)"), 9, true);
    p.instrument(8, 520, 290, 480, 200, 4, 1, {{"Points", curve}});
    p.runChart(10, 500, 990, 200, 4, 6);
    return std::move(p.doc);
}

} // namespace

// Returns false with error set (when error is non-null) on the first failure. Files written before
// that failure stay on disk.
bool WriteDemoPictures(const QString &dir, QString *error)
{
    QDir plant(dir);
    // Both subfolders must exist before the GIFs and the welcome sound are saved into them at the
    // end.
    if (!plant.mkpath(QStringLiteral("giflib")) || !plant.mkpath(QStringLiteral("Sound"))) {
        if (error)
            *error = QStringLiteral("cannot create the picture folders in %1").arg(dir);
        return false;
    }
    try {
        WritePictureFile(plant.filePath(QStringLiteral("Main.pic")), mainPicture());
        WritePictureFile(plant.filePath(QStringLiteral("Pumps.pic")), pumpsPicture());
        WritePictureFile(plant.filePath(QStringLiteral("Reservoir.pic")), reservoirPicture());
        // the designer documents the pictures are drawn from
        for (const char *name : {"Main", "Pumps", "Reservoir"}) {
            const QString base = plant.filePath(QString::fromLatin1(name));
            // Each designer document is built from the picture file just written and read back,
            // not from the in-memory document, so the .pdc matches what is on disk.
            const DesignerDocument doc = DocumentFromPicture(ReadPictureFile(base + QStringLiteral(".pic")));
            QSaveFile f(base + QStringLiteral(".pdc"));
            const QByteArray data = WriteDesignerDocument(doc);
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
                throw EFCreateError(QStringLiteral("Cannot create file \"%1.pdc\". %2").arg(base, f.errorString()));
        }
        TreeNodes tree = PictureTreeSkeleton({QStringLiteral("Riverside")});
        // This relies on the skeleton having at least three levels under the station. The picture
        // names are appended to the first node at that depth.
        TreeNode &pictures = tree[0].children[0].children[0];
        for (const char *name : {"Main.pic", "Pumps.pic", "Reservoir.pic"})
            pictures.children.push_back(TreeNode{QString::fromLatin1(name), {}});
        SaveTreeFile(plant.filePath(QStringLiteral("TreeView")), tree);
    } catch (const ScadaError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    // the alarm sound: 5-second segments a digital point's sound positions
    // select (0 alarm on, 1 alarm off, then two spare tones)
    return save(plant.filePath(QStringLiteral("giflib/pump.gif")), pumpGif(), error) &&
           save(plant.filePath(QStringLiteral("giflib/beacon.gif")), beaconGif(), error) &&
           save(plant.filePath(QStringLiteral("Sound.wav")), wav({{880, 5}, {440, 5}, {660, 5}, {550, 5}}), error) &&
           save(plant.filePath(QStringLiteral("Sound/Welcome.wav")), wav({{523, 0.3}, {659, 0.3}, {784, 0.6}}), error);
}

} // namespace scadactl
