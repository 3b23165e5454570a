// Painting of picture objects into images, checked pixel by pixel where the
// rules matter.
#include "PictureBuilders.h"
#include "common/ByteStream.h"
#include "pictures/PictureFile.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace scada;
using namespace scada::test;

namespace {

const QColor kCanvas(255, 0, 255); // magenta: never painted by an object

// A canvas of w x h in kCanvas, so any pixel an object paints can be told apart from untouched
// ones.
QImage canvas(int w = 200, int h = 150)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kCanvas);
    return img;
}

// Paints v once through a fresh PaintContext onto img, which defaults to a new 200 x 150 canvas,
// and returns the result.
QImage paint(TfrView &v, QImage img = canvas())
{
    QPainter p(&img);
    PaintContext ctx(p);
    v.Paint(ctx);
    return img;
}

QColor px(const QImage &img, int x, int y)
{
    return img.pixelColor(x, y);
}

// True only when every pixel still has kCanvas, that is, when painting drew nothing at all.
bool untouched(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixelColor(x, y) != kCanvas)
                return false;
    return true;
}

// The horizontal extent of dark (text) pixels inside r.
std::pair<int, int> inkColumns(const QImage &img, const QRect &r)
{
    // lo stays INT_MAX when no pixel of r has a grey level below 128. Callers compare first with
    // INT_MAX to ask whether any text was drawn.
    int lo = INT_MAX, hi = INT_MIN;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                lo = qMin(lo, x);
                hi = qMax(hi, x);
            }
    return {lo, hi};
}

} // namespace

TEST(PictureGeometry, PaintingRectangleAndGapsFollowTheBorder)
{
    // Each case gives a border width, side bits and the expected paint rectangle and gaps for a
    // memo at 10, 20 sized 30 x 40. Bit 1 moves only the right edge, by 2, and bit 8 only the top,
    // by 2.
    struct Case {
        int width;
        uint16_t border;
        DRect rect;
        int gapX, gapY;
    } cases[] = {
        {1, 0, {10, 20, 41, 61}, 2, 1},   {1, 0xF, {10, 20, 41, 61}, 2, 1},
        {3, 0xF, {11, 21, 39, 59}, 4, 2}, // round(1.5) = 2
        {5, 0xF, {12, 22, 39, 59}, 4, 2}, // round(2.5) = 2, halves to even
        {4, 1, {10, 20, 39, 61}, 4, 2},   // round(1.5) on the left is not applied
        {4, 8, {10, 22, 41, 61}, 4, 2},
    };
    for (const auto &c : cases) {
        TfrMemoView m;
        Place(m, 10, 20, 30, 40);
        m.BorderWidth = c.width;
        m.Border = c.border;
        const PaintArea a = m.ComputeGaps();
        EXPECT_EQ(a.PaintRect, c.rect) << c.width << "/" << c.border;
        EXPECT_EQ(a.GapX, c.gapX);
        EXPECT_EQ(a.GapY, c.gapY);
    }
}

TEST(PicturePainting, MemoWithoutBackColourIsPaintedOnWhite)
{
    TfrMemoView m;
    Place(m, 10, 10, 50, 20);
    const QImage img = paint(m);
    // With no back colour the memo fills white over Width + 1 by Height + 1 pixels, 10..60 by
    // 10..30, and leaves 61, 31 alone.
    EXPECT_EQ(px(img, 10, 10), QColor(Qt::white));
    EXPECT_EQ(px(img, 60, 30), QColor(Qt::white));
    EXPECT_EQ(px(img, 61, 31), kCanvas);
    // Colours are stored with red in the low byte, so 0xFF0000 paints as (0, 0, 255).
    m.BackColor = 0xFF0000; // blue
    EXPECT_EQ(px(paint(m), 30, 20), QColor(0, 0, 255));
}

TEST(PicturePainting, OpaqueTextStandsOnTheObjectsFillNotThePaintersBackground)
{
    // A widget's painter starts with the window colour as its background;
    // the value field must show only its own fill and its text.
    for (uint32_t back : {uint32_t(0x000000), clNone}) {
        TfrMemoView m;
        Place(m, 10, 10, 120, 30);
        m.BackColor = back;
        m.Font.FontColor = 0x00FF00; // green
        m.Font.FontSize = 14;
        m.Lines = {QStringLiteral("8888.8 kV"), QStringLiteral("\u6e29\u5ea6")};
        QImage img = canvas();
        {
            QPainter p(&img);
            // The painter's grey background is what must not show anywhere in the field.
            p.setBackground(QColor(192, 192, 192));
            PaintContext ctx(p);
            m.Paint(ctx);
        }
        // clNone falls back to the same white fill as a memo without a back colour.
        const QColor fill = back == clNone ? QColor(Qt::white) : QColor(Qt::black);
        int ink = 0;
        for (int y = 11; y < 40; ++y)
            for (int x = 11; x < 130; ++x) {
                const QColor c = px(img, x, y);
                // Green text blended over a black or white fill keeps red equal to blue and either
                // leaves red at the fill's level or raises green above it. The painter's grey
                // (192, 192, 192) meets neither condition, so any grey pixel fails.
                ASSERT_EQ(c.red(), c.blue()) << x << "," << y;
                ASSERT_TRUE(c.red() == fill.red() || c.green() > c.red()) << x << "," << y;
                ink += c != fill;
            }
        EXPECT_GT(ink, 20) << "the text is drawn";
    }
}

TEST(PicturePainting, LineNormalisesItself)
{
    // A nearly flat 100 x 3 line becomes height 0 with side bit 8, and a nearly upright 3 x 100
    // one becomes width 0 with bit 4. The sample point must then be in the border colour.
    struct Case {
        int w, h;
        int wantW, wantH;
        uint16_t wantBorder;
        QPoint onLine;
    } cases[] = {{100, 3, 100, 0, 8, {60, 20}}, {3, 100, 0, 100, 4, {10, 70}}};
    for (const auto &c : cases) {
        TfrLineView l;
        Place(l, 10, 20, c.w, c.h);
        l.BorderColor = 0x0000FF;
        // Painting itself rewrites Width, Height and Border, so the checks read them only after
        // paint().
        const QImage img = paint(l);
        EXPECT_EQ(l.Width, c.wantW);
        EXPECT_EQ(l.Height, c.wantH);
        EXPECT_EQ(l.Border, c.wantBorder);
        // BorderColor 0x0000FF is red in the stored byte order.
        EXPECT_EQ(px(img, c.onLine.x(), c.onLine.y()), QColor(255, 0, 0));
        EXPECT_EQ(CountPixels(img, img.rect(), QColor(Qt::white)), 0) << "a line paints no background";
    }
}

TEST(PicturePainting, BorderSidesAndDiagonals)
{
    TfrMemoView m;
    Place(m, 20, 20, 40, 40);
    m.BackColor = 0xFFFFFF;
    m.BorderColor = 0xFF0000;
    const QColor blue(0, 0, 255);
    // Border values 200 and 201 each draw one diagonal. 200 passes through (30, 30) on the line
    // from the top-left corner, 201 through (50, 30) on the line from the top-right, and neither
    // draws the other.
    m.Border = 200;
    // PaintBorder is called on its own, outside Paint, so the paint area is computed first with
    // the base class's ComputeGaps.
    m.TfrView::ComputeGaps();
    {
        QImage img = canvas();
        QPainter p(&img);
        PaintContext ctx(p);
        m.PaintBorder(ctx);
        p.end();
        EXPECT_EQ(px(img, 30, 30), blue);
        EXPECT_NE(px(img, 50, 30), blue);
    }
    m.Border = 201;
    {
        QImage img = canvas();
        QPainter p(&img);
        PaintContext ctx(p);
        m.PaintBorder(ctx);
        p.end();
        EXPECT_EQ(px(img, 50, 30), blue);
        EXPECT_NE(px(img, 30, 30), blue);
    }
    m.Border = 1 | 2; // right and bottom
    {
        QImage img = canvas();
        QPainter p(&img);
        PaintContext ctx(p);
        m.PaintBorder(ctx);
        p.end();
        // Points on the right (x 60) and bottom (y 60) edges of the 20..60 box are blue; the left
        // and top edge points are not.
        EXPECT_EQ(px(img, 60, 40), blue);
        EXPECT_EQ(px(img, 40, 60), blue);
        EXPECT_NE(px(img, 20, 40), blue);
        EXPECT_NE(px(img, 40, 20), blue);
    }
}

TEST(PicturePainting, DigitalLampShapes)
{
    TfrYxView y;
    Place(y, 10, 10, 40, 30);
    // A blue background shows wherever the lamp does not paint.
    y.BackColor = 0xFF0000; // blue background
    y.Shape = 1;
    // Shape 1 lights red for State 1 and green for State 0 at the lamp's centre.
    y.State = 1;
    EXPECT_EQ(px(paint(y), 30, 25), QColor(255, 0, 0));
    y.State = 0;
    const QImage off = paint(y);
    EXPECT_EQ(px(off, 30, 25), QColor(0, 255, 0));
    EXPECT_EQ(px(off, 10, 20), QColor(128, 128, 128)) << "sunken edge shadow on the left";
    y.Shape = 2;
    // Shape 2 is an ellipse: its centre lights while the corner at 11, 11 keeps the blue
    // background.
    const QImage ellipse = paint(y);
    EXPECT_EQ(px(ellipse, 30, 25), QColor(0, 255, 0));
    EXPECT_EQ(px(ellipse, 11, 11), QColor(0, 0, 255)) << "corner outside the ellipse";
    y.Shape = 3;
    const QImage none = paint(y);
    // Shape 3 draws no lamp, so all 41 x 31 pixels of the object, Width + 1 by Height + 1, keep
    // the background.
    EXPECT_EQ(CountPixels(none, QRect(10, 10, 41, 31), QColor(0, 0, 255)), 41 * 31);
}

TEST(PicturePainting, StateLampOfMemoAndPulse)
{
    TfrMemoView m;
    Place(m, 10, 10, 40, 20);
    m.LampMode = 1;
    // shape 0: a = b = 10, lamp over x 25..35, y 20..30
    EXPECT_EQ(px(paint(m), 30, 25), QColor(0, 255, 0));
    m.LampOn = true;
    // LampOn turns the same lamp red, while the memo's white fill stays above it.
    EXPECT_EQ(px(paint(m), 30, 25), QColor(255, 0, 0));
    EXPECT_EQ(px(paint(m), 30, 15), QColor(Qt::white)) << "above the lamp";
    // Lamp shape 4 draws no lamp at all, leaving no pixel of either lamp colour, and the value
    // text is still drawn.
    m.LampShape = 4;
    m.Lines = {"12.5"};
    const QImage noLamp = paint(m);
    EXPECT_EQ(CountPixels(noLamp, noLamp.rect(), QColor(255, 0, 0)), 0);
    EXPECT_EQ(CountPixels(noLamp, noLamp.rect(), QColor(0, 255, 0)), 0);
    EXPECT_NE(inkColumns(noLamp, QRect(10, 10, 41, 21)).first, INT_MAX) << "the value text is shown";

    TfrYmView ym;
    Place(ym, 10, 10, 40, 20);
    ym.LampShape = 2; // a = 10, b = 20: x 20..40
    const QImage pulse = paint(ym);
    // The lamp spans x from 10 + (40 - 20) / 2 = 20 to 10 + (40 + 20) / 2 = 40, so 22 lights green
    // and 18 stays white.
    EXPECT_EQ(px(pulse, 22, 25), QColor(0, 255, 0));
    EXPECT_EQ(px(pulse, 18, 25), QColor(Qt::white));
}

// A square lamp has exactly the pixels of the outlined rectangle (one-pixel
// black pen, lamp colour inside), whatever its size, place or shift of the
// canvas; a lamp too thin for an inside is drawn as well.
TEST(PicturePainting, SquareLampIsTheOutlinedRectangle)
{
    struct Case {
        int left, top, width, height, shape;
        QPoint shift;
    };
    const Case cases[] = {
        {10, 10, 40, 20, 0, {}}, {3, 7, 9, 31, 2, {}},    {20, 5, 61, 13, 2, {5, -3}}, {0, 0, 5, 5, 0, {}},
        {10, 10, 3, 40, 2, {}},  {-4, -6, 30, 30, 0, {}}, {10, 10, 2, 2, 0, {}},       {10, 10, 7, 1, 2, {}},
    };
    for (const Case &c : cases) {
        for (bool on : {false, true}) {
            TfrMemoView m;
            Place(m, c.left, c.top, c.width, c.height);
            m.LampMode = 1;
            m.LampShape = uint8_t(c.shape);
            m.LampOn = on;
            // Paints onto a 120 x 80 canvas through a painter moved by the case's shift, so
            // placement is also checked under a translation.
            auto shifted = [&](TfrView &v) {
                QImage img = canvas(120, 80);
                QPainter p(&img);
                p.translate(c.shift);
                PaintContext ctx(p);
                v.Paint(ctx);
                return img;
            };
            const QImage got = shifted(m);
            // the reference: the memo without its lamp, then the lamp as the
            // platform's outlined rectangle placed by the lamp's rules
            m.LampShape = 4;
            QImage want = shifted(m);
            {
                QPainter p(&want);
                p.translate(c.shift);
                // roundEven rounds halves to even. For 3, 7, 9 x 31 with shape 2: a =
                // roundEven(15.5) = 16, b = roundEven(4.5) = 4, l = 3 + roundEven(2.5) = 5, r = 3
                // + roundEven(6.5) = 9.
                const int a = c.shape == 0 ? roundEven(qMin(c.width, c.height) / 2.0) : roundEven(c.height / 2.0);
                const int b = c.shape == 0 ? a : roundEven(c.width / 2.0);
                const int l = c.left + roundEven((c.width - b) / 2.0), r = c.left + roundEven((c.width + b) / 2.0);
                p.setPen(QPen(Qt::black, 1));
                p.setBrush(on ? QColor(255, 0, 0) : QColor(0, 255, 0));
                // That case draws QRect(5, 23, 3, 14), which a one-pixel pen outlines as 4 columns
                // by 15 rows. qMax keeps thin lamps at zero size, as for 7 x 1 shape 2: a =
                // roundEven(0.5) = 0 and the height is 1 - 0 - 1 = 0.
                p.drawRect(QRect(l, c.top + a, qMax(0, r - l - 1), qMax(0, c.height - a - 1)));
            }
            // Whole images are compared, so one stray or missing pixel anywhere fails the case.
            EXPECT_EQ(got, want) << c.left << "," << c.top << " " << c.width << "x" << c.height << " shape " << c.shape
                                 << " on " << on;
        }
    }
}

TEST(PicturePainting, UnitSymbolCircleColours)
{
    TfrFtuView f;
    Place(f, 10, 10, 60, 40);
    f.BackColor = 0xFFFFFF;
    struct Case {
        int state;
        QColor want;
    } cases[] = {{0, QColor(128, 128, 128)}, {1, QColor(0, 255, 0)}, {2, QColor(255, 0, 0)}};
    for (const auto &c : cases) {
        // UnitState 0, 1 and 2 colour the circle at the object's centre, 40, 30, grey, green and
        // red.
        f.UnitState = c.state;
        const QImage img = paint(f);
        EXPECT_EQ(px(img, 10 + 30, 10 + 20), c.want) << c.state;
    }
    // the symbol is combined with the background by AND
    QImage sym(4, 4, QImage::Format_RGB32);
    sym.fill(QColor(0, 255, 255));
    f.Symbol = Graphic::fromImage(sym);
    f.BackColor = 0x00FFFF; // yellow (255, 255, 0)
    // Cyan (0, 255, 255) ANDed with yellow (255, 255, 0) leaves (0, 255, 0); plain drawing would
    // have left cyan.
    EXPECT_EQ(px(paint(f), 15, 15), QColor(0, 255, 0));
}

TEST(PicturePainting, HotSpotWithEmptyCaptionIsInvisible)
{
    TfrHotView h;
    Place(h, 10, 10, 60, 20);
    h.TargetPicture = "Next.pic";
    // Only a caption makes a hot spot visible; its target alone paints nothing.
    EXPECT_TRUE(untouched(paint(h)));
    h.Lines = {"Next"};
    const QImage img = paint(h);
    EXPECT_FALSE(untouched(img));
    EXPECT_NE(inkColumns(img, QRect(10, 10, 61, 21)).first, INT_MAX);
}

TEST(PicturePainting, SoundObjectReadFromAFilePaintsNothing)
{
    TfrVideoView s;
    Place(s, 10, 10, 32, 32);
    s.SoundFile = "a.wav";
    EXPECT_FALSE(untouched(paint(s))) << "a new sound object shows its icon";
    ByteWriter w;
    s.WriteStream(w);
    ByteReader r(w.data());
    TfrVideoView back;
    // Read back from its own record with layout 24, the sound object paints nothing, although the
    // fresh one showed its icon.
    back.ReadStream(r, 24);
    EXPECT_TRUE(untouched(paint(back)));
}

TEST(PicturePainting, MemoTextAlignmentAndRotation)
{
    TfrMemoView m;
    Place(m, 0, 0, 180, 40);
    m.Lines = {"Ab"};
    const QRect box(0, 0, 181, 41);
    m.Alignment = 0;
    const auto left = inkColumns(paint(m), box);
    m.Alignment = 1;
    const auto right = inkColumns(paint(m), box);
    m.Alignment = 2;
    const auto centre = inkColumns(paint(m), box);
    // In a 180-wide box, left text ends before 60, right text starts after 120, and centred text
    // stays between them.
    EXPECT_LT(left.second, 60);
    EXPECT_GT(right.first, 120);
    EXPECT_GT(centre.first, 60);
    EXPECT_LT(centre.second, 120);

    // rotated text: taller than wide
    TfrMemoView r;
    Place(r, 0, 0, 40, 140);
    r.Lines = {"Rotated"};
    // Alignment 4 rotates the text, so the ink's height must exceed twice its width.
    r.Alignment = 4;
    const QImage img = paint(r);
    int top = INT_MAX, bottom = INT_MIN;
    for (int y = 0; y <= 140; ++y)
        for (int x = 0; x <= 40; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
    const auto cols = inkColumns(img, QRect(0, 0, 41, 141));
    EXPECT_GT(bottom - top, 2 * (cols.second - cols.first));

    // word wrap puts the words on separate lines
    TfrMemoView w;
    Place(w, 0, 0, 60, 100);
    w.Lines = {"Wwwww Wwwww Wwwww"};
    const QImage wrapped = paint(w);
    int rowsWithInk = 0;
    for (int y = 0; y <= 100; ++y)
        if (inkColumns(wrapped, QRect(0, y, 61, 1)).first != INT_MAX)
            ++rowsWithInk;
    // The memo's default Options of 2, as FreshObjectsHaveTheirClassDefaults shows, wraps the
    // words. With 0 they stay on one line, so wrapped text has more than twice the inked rows.
    w.Options = 0;
    const QImage single = paint(w);
    int rowsSingle = 0;
    for (int y = 0; y <= 100; ++y)
        if (inkColumns(single, QRect(0, y, 61, 1)).first != INT_MAX)
            ++rowsSingle;
    EXPECT_GT(rowsWithInk, 2 * rowsSingle);
}

TEST(PicturePainting, ShapesAndPanels)
{
    TfrNewShapeView s;
    Place(s, 20, 20, 100, 40);
    s.Border = 0xF;
    s.BorderColor = 0xFF0000;
    s.BackColor = 0x00FF00;
    s.ShapeKind = 1;
    EXPECT_EQ(s.CornerSize(), 10);
    const QImage rounded = paint(s);
    // Painting a shape clears its stored Border, so the attribute changes as a side effect of
    // drawing.
    EXPECT_EQ(s.Border, 0) << "the border is cleared by painting";
    // Kind 1 rounds the corners: 20, 20 is cut off, while 30, 20 on the top edge is border blue
    // and the inside is green.
    EXPECT_NE(px(rounded, 20, 20), QColor(0, 0, 255)) << "corner cut off";
    EXPECT_EQ(px(rounded, 30, 20), QColor(0, 0, 255));
    EXPECT_EQ(px(rounded, 70, 40), QColor(0, 255, 0));
    s.ShapeKind = 0;
    EXPECT_EQ(px(paint(s), 20, 20), QColor(0, 0, 255));

    // panel 5 is framed only from 25 high on
    s.ShapeKind = 5;
    s.Height = 20;
    const QImage flat = paint(s);
    // Panel 5 below 25 high is flat, with all 101 x 21 pixels in (179, 179, 179). At 30 high a
    // frame replaces the corner pixel.
    EXPECT_EQ(CountPixels(flat, QRect(20, 20, 101, 21), QColor(179, 179, 179)), 101 * 21);
    s.Height = 30;
    const QImage framed = paint(s);
    EXPECT_NE(px(framed, 20, 20), QColor(179, 179, 179));
    EXPECT_EQ(px(framed, 70, 45), QColor(179, 179, 179));
}

TEST(PicturePainting, GraphicsAndPlaceholders)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);

    TfrWmfView w;
    Place(w, 10, 10, 60, 40);
    // Without a metafile the view prints placeholder text, so fewer than all 61 x 41 pixels stay
    // white.
    EXPECT_LT(CountPixels(paint(w), QRect(10, 10, 61, 41), QColor(Qt::white)), 61 * 41) << "\"No Wmf!\" text";
    w.Metafile = Graphic(Graphic::Metafile, Emf::fromImage(red, 60, 40));
    const QImage wmf = paint(w);
    EXPECT_EQ(px(wmf, 40, 30), QColor(255, 0, 0)) << "metafile rendered";

    TfrPictureView p;
    Place(p, 10, 10, 60, 40);
    p.Options = 1; // stretched
    p.Picture = Graphic::fromImage(red);
    // Options 1 stretches the 8 x 8 image, so even 65, 45, near the far corner of 10..70 by
    // 10..50, is red.
    EXPECT_EQ(px(paint(p), 65, 45), QColor(255, 0, 0));
    p.Options = 2; // natural size, centred
    const QImage centred = paint(p);
    EXPECT_EQ(px(centred, 40, 30), QColor(255, 0, 0));
    // Options 2 keeps the natural 8 x 8 size centred, so the middle is red and 12, 12 near the
    // corner stays white.
    EXPECT_EQ(px(centred, 12, 12), QColor(Qt::white));

    TfrGifView g;
    Place(g, 0, 0, 40, 40);
    QImage wide(20, 10, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    g.StillImage = Graphic::fromImage(wide);
    g.Options = 4 | 2;
    const PaintArea area = g.ComputeGaps();
    // width by the height factor, height by the width factor, then centred
    EXPECT_EQ(g.ImageTarget(area), QRect(-19, 10, 80, 20));
    g.Options = 0;
    EXPECT_EQ(px(paint(g), 20, 35), QColor(0, 0, 255));

    TfrRunChartView c;
    Place(c, 10, 10, 50, 30);
    // With no background and no snapshot image, a chart leaves every pixel alone.
    EXPECT_TRUE(untouched(paint(c))) << "no background, empty snapshot";
    c.Snapshot = Graphic(Graphic::Metafile, Emf::fromImage(red, 50, 30));
    EXPECT_EQ(px(paint(c), 35, 25), QColor(255, 0, 0));

    TfrIoCompView io;
    Place(io, 10, 10, 60, 30);
    io.HasInstrument = false;
    EXPECT_NE(inkColumns(paint(io), QRect(10, 10, 61, 31)).first, INT_MAX) << "\"No Meter!\"";
    TfrOLEView ole;
    Place(ole, 10, 10, 60, 30);
    EXPECT_NE(inkColumns(paint(ole), QRect(10, 10, 61, 31)).first, INT_MAX) << "\"[OLE]\"";
}

// Code 4, the line, is left out of the list, because painting a line rewrites its own Width and
// Height, as LineNormalisesItself shows.
TEST(PicturePainting, ExtremeStoredValuesPaintWithoutHarmAndStayStored)
{
    for (int code : {0, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 20, 40}) {
        auto v = CreateObject(code);
        v->Left = INT32_MAX;
        v->Top = INT32_MIN;
        v->Width = INT32_MAX;
        v->Height = -5;
        v->BorderWidth = INT32_MAX;
        v->Border = 0xF;
        v->Lines = {"x"};
        if (auto m = dynamic_cast<TfrMemoView *>(v.get()))
            m->Font.FontSize = INT32_MAX;
        QImage img = canvas(50, 50);
        QPainter p(&img);
        PaintContext ctx(p);
        // Each object paints with coordinates at the int limits, a negative height, a huge border
        // and font. The stored fields must come out unchanged.
        v->Paint(ctx);
        p.end();
        EXPECT_EQ(v->Left, INT32_MAX) << code;
        EXPECT_EQ(v->Top, INT32_MIN) << code;
        EXPECT_EQ(v->Width, INT32_MAX) << code;
        EXPECT_EQ(v->BorderWidth, INT32_MAX) << code;
    }
}

TEST(PictureGeometry, ClipRegionCoversObjectBorderAndMargin)
{
    TfrMemoView m;
    Place(m, 10, 20, 30, 40);
    m.BorderWidth = 4;
    struct Case {
        uint16_t border;
        bool enlarged;
        QRect want;
    } cases[] = {
        {0, false, QRect(QPoint(10, 20), QPoint(40, 60))},
        {0xF, false, QRect(QPoint(8, 18), QPoint(42, 62))},
        {0xF, true, QRect(QPoint(-2, 8), QPoint(52, 72))},
    };
    // With BorderWidth 4, all sides add 4 / 2 = 2 around 10..40 by 20..60. The enlarged region
    // adds 10 more: -2..52 by 8..72.
    for (const auto &c : cases) {
        m.Border = c.border;
        EXPECT_EQ(m.ClipRegion(c.enlarged), QRegion(c.want)) << c.border << c.enlarged;
    }
    TfrLineView l;
    Place(l, 10, 20, 50, 0);
    l.BorderWidth = 3;
    // A flat line with BorderWidth 3 covers rows 20 and 21 but not row 25.
    const QRegion r = l.ClipRegion(false);
    EXPECT_TRUE(r.contains(QPoint(35, 20)));
    EXPECT_TRUE(r.contains(QPoint(35, 21)));
    EXPECT_FALSE(r.contains(QPoint(35, 25)));
}

TEST(PicturePainting, DamagedMetafilesNeverBreakPainting)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QByteArray emf = Emf::fromImage(red, 30, 20);
    TfrWmfView w;
    Place(w, 0, 0, 30, 20);
    // Every third byte is flipped with 0x5A in turn; nothing is checked beyond painting finishing.
    for (qsizetype at = 0; at < emf.size(); at += 3) {
        QByteArray bad = emf;
        bad[at] = char(bad[at] ^ 0x5A);
        w.Metafile = Graphic(Graphic::Metafile, bad);
        paint(w, canvas(40, 30));
    }
    // a record running past the end is not rendered
    QByteArray cut = emf;
    cut.chop(24);
    w.Metafile = Graphic(Graphic::Metafile, cut);
    // With the end cut off, no red reaches the centre: the file is refused as a whole rather than
    // drawn in part.
    EXPECT_NE(px(paint(w), 15, 10), QColor(255, 0, 0));
}

// Kept text widths belong to their font, and stay right once the store of
// widths has been emptied for new texts.
TEST(PicturePainting, TextWidthsAreMeasuredPerFont)
{
    FontAttrs small, large;
    large.FontSize = 20;
    large.FontStyle = 2; // bold
    const QString text = "  123.45 kV";
    for (int round = 0; round < 2; ++round) {
        // Each width matches QFontMetrics on the same font, so a width kept for one font is not
        // given for the other.
        EXPECT_EQ(TextWidth(small, text), QFontMetrics(small.toQFont()).horizontalAdvance(text));
        EXPECT_EQ(TextWidth(large, text), QFontMetrics(large.toQFont()).horizontalAdvance(text));
        EXPECT_LT(TextWidth(small, text), TextWidth(large, text));
        EXPECT_EQ(MetricsOf(large).height(), QFontMetrics(large.toQFont()).height());
        // The 5000 distinct numbers overrun the kept widths, so the second round checks the
        // results after the store has been emptied.
        for (int i = 0; i < 5000; ++i) // more texts than are kept
            TextWidth(small, QString::number(i));
    }
}
