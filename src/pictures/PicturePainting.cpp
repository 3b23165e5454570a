// The painting of the picture objects (over 600 lines: the fourteen classes
// share its drawing helpers, which would otherwise have to be exported).
#include "pictures/PictureObjects.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace scada {

namespace {

// ---- painting helpers -----------------------------------------------------

QColor paintColour(uint32_t v)
{
    return toQColor(v);
}

void fillRect(QPainter &p, const QRect &r, uint32_t colour)
{
    // A colour for which isNone holds fills with white, so a None background still covers whatever
    // lay under the rectangle.
    QColor c = isNone(colour) ? QColor(Qt::white) : paintColour(colour);
    p.fillRect(r, c);
}

QPen solidPen(uint32_t colour, int width)
{
    // A None colour strokes in black, and the width is raised to at least 1, so a width of 0 or
    // below still draws a one-pixel line; flat caps and miter joins end lines at their end points
    // without extending past them.
    QColor c = isNone(colour) ? QColor(Qt::black) : paintColour(colour);
    QPen pen(c);
    pen.setWidth(qMax(1, width));
    pen.setStyle(Qt::SolidLine);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// A platform shape over (l, t)-(r, b) with exclusive right and bottom,
// outlined with a 1-pixel pen.
QRect shapeRect(int l, int t, int r, int b)
{
    // With a 1-pixel pen Qt's outlined rect covers width + 1 pixels, so one is taken off: (10,
    // 10)-(20, 15) gives QRect(10, 10, 9, 4), whose outline spans x 10..19 and y 10..14. A
    // reversed or empty span clamps to size 0.
    return QRect(l, t, qMax(0, r - l - 1), qMax(0, b - t - 1));
}

void drawTextAt(QPainter &p, int x, int y, const QString &text)
{
    // One line of printable ASCII (values, units, most names) is drawn at
    // its baseline without laying out a rectangle: the same pixels for a
    // fraction of the work. Anything else (line breaks, characters another
    // font may have to supply) goes through the rectangle layout.
    for (QChar c : text) {
        // Any code unit outside 0x20..0x7E, a tab or line break included, sends the whole string
        // through the rectangle layout.
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            // The 10000-pixel box only anchors the top-left corner: with TextDontClip and no wrap
            // flag the text is neither clipped nor wrapped by it.
            p.drawText(QRect(x, y, 10000, 10000), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
            return;
        }
    }
    // Drawing at a point places the baseline, so the ascent is added to make y the top of the
    // text, as AlignTop does on the rectangle path.
    p.drawText(QPointF(x, y + p.fontMetrics().ascent()), text);
}

QFont arial8()
{
    // A pixel size, not a point size, keeps this text the same height whatever the device's
    // resolution.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    return f;
}

// The icon of an object without its picture: a small framed page.
void drawEmptyPictureIcon(QPainter &p, int x, int y)
{
    // save and restore keep the caller's pen and brush, which the icon changes.
    p.save();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    // A 14 x 12 rect with a 1-pixel pen covers 15 x 13 pixels; the three green segments inside
    // draw a small zigzag.
    p.drawRect(x, y, 14, 12);
    p.setPen(QPen(QColor(0, 128, 0), 1));
    p.drawLine(x + 2, y + 10, x + 6, y + 5);
    p.drawLine(x + 6, y + 5, x + 9, y + 8);
    p.drawLine(x + 9, y + 8, x + 12, y + 4);
    p.restore();
}

// The sound icon: a loudspeaker drawn into r.
void drawSoundIcon(QPainter &p, const QRectF &r)
{
    p.save();
    // Smoothing is on only for the icon; restore brings back the unsmoothed state BeginPaint set.
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(64, 64, 64));
    const qreal w = r.width(), h = r.height();
    QPolygonF speaker;
    // The body is six points given as fractions of r, so it scales with the target: a box from 10%
    // to 30% of the width and 35% to 65% of the height, opening into a cone that reaches 55% of
    // the width from 10% to 90% of the height.
    speaker << QPointF(r.left() + w * 0.1, r.top() + h * 0.35) << QPointF(r.left() + w * 0.3, r.top() + h * 0.35)
            << QPointF(r.left() + w * 0.55, r.top() + h * 0.1) << QPointF(r.left() + w * 0.55, r.top() + h * 0.9)
            << QPointF(r.left() + w * 0.3, r.top() + h * 0.65) << QPointF(r.left() + w * 0.1, r.top() + h * 0.65);
    p.drawPolygon(speaker);
    p.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: a start of -60 and span of 120 degrees give an arc
    // opening to the right; the second, larger arc is the outer wave.
    p.drawArc(QRectF(r.left() + w * 0.45, r.top() + h * 0.3, w * 0.3, h * 0.4), -60 * 16, 120 * 16);
    p.drawArc(QRectF(r.left() + w * 0.4, r.top() + h * 0.15, w * 0.5, h * 0.7), -60 * 16, 120 * 16);
    p.restore();
}

// Whether the painter draws unsmoothed onto whole device pixels, where a
// rectangle's pixels are known without the rasteriser.
bool onWholePixels(const QPainter &p)
{
    // Smoothing spreads edges over neighbouring pixels, so no solid fill can match the stroked
    // outline.
    if (p.testRenderHint(QPainter::Antialiasing))
        return false;
    const QTransform &t = p.transform();
    // Only no transform or a translation by whole numbers keeps integer coordinates on integer
    // pixels; a scale, a rotation or an offset such as dx 0.5 does not.
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) && t.dy() == std::floor(t.dy());
}

// The state lamp of the memo in analog mode and of the pulse object.
void paintLamp(QPainter &p, const TfrView &v, int shape, bool on)
{
    // Shapes 4 and above draw no lamp.
    if (shape >= 4)
        return;
    const int W = v.Width, H = v.Height;
    int a, b;
    // The lamp is b pixels wide, centred horizontally, and runs from a below the top down to the
    // object's bottom; shapes 0 and 1 take both from half the smaller side, shapes 2 and 3 take a
    // from half the height and b from half the width.
    if (shape == 0 || shape == 1) {
        a = b = roundEven(qMin(W, H) / 2.0);
    } else {
        a = roundEven(H / 2.0);
        b = roundEven(W / 2.0);
    }
    const int l = v.Left + roundEven((W - b) / 2.0);
    const int r = v.Left + roundEven((W + b) / 2.0);
    const int t = v.Top + a;
    const int bt = v.Top + H;
    // On is red, off is green.
    const QColor fill = on ? QColor(255, 0, 0) : QColor(0, 255, 0);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(fill);
    const QRect rect = shapeRect(l, t, r, bt);
    // Shapes 1 and 3 are ellipses, 0 and 2 rectangles.
    if (shape == 1 || shape == 3) {
        p.drawEllipse(rect);
    } else if (rect.width() >= 2 && rect.height() >= 2 && onWholePixels(p)) {
        // the outlined rectangle's pixels as two solid fills: its one-pixel
        // outline over (left, top)..(right + 1, bottom + 1), its inside
        // filled; stroking the outline costs several times as much
        p.fillRect(QRect(rect.topLeft(), rect.size() + QSize(1, 1)), Qt::black);
        // For rect QRect(10, 10, 9, 4) the first fill covers x 10..19 and y 10..14, this one x
        // 11..18 and y 11..13, leaving a black ring one pixel wide on each side, the same pixels
        // drawRect gives.
        p.fillRect(rect.adjusted(1, 1, 0, 0), fill);
    } else {
        p.drawRect(rect);
    }
}

// The sunken 3-D edge around (l, t, r, b).
void paintSunkenEdge(QPainter &p, int l, int t, int r, int b)
{
    p.setBrush(Qt::NoBrush);
    // The shadow colour on the left and top and the highlight on the right and bottom make the
    // area look pressed in; the right and bottom lines lie one pixel outside r and b.
    p.setPen(QPen(toQColor(systemColour(SysBtnShadow)), 1));
    p.drawLine(l, b, l, t);
    p.drawLine(l, t, r + 1, t);
    p.setPen(QPen(toQColor(systemColour(SysBtnHighlight)), 1));
    p.drawLine(r + 1, t, r + 1, b + 1);
    p.drawLine(r + 1, b + 1, l, b + 1);
}

// ---- memo text ------------------------------------------------------------

QStringList wrapLines(const QStringList &lines, const FontAttrs &font, int width, bool wrap)
{
    QStringList src = lines;
    // A last line made only of the character 1 is dropped before anything is measured.
    if (!src.isEmpty() && src.last() == QStringLiteral("\x01"))
        src.removeLast();
    // A character 1 in any line turns wrapping off for all of them.
    bool hasOne = false;
    for (const QString &l : src)
        if (l.contains(QChar(1)))
            hasOne = true;
    // A width of 0 or below also returns the lines as they are.
    if (!wrap || hasOne || width <= 0)
        return src;
    QStringList out;
    for (const QString &line : src) {
        // a line without a space stays whole: it is not measured
        if (!line.contains(' ') || TextWidth(font, line) <= width) {
            out << line;
            continue;
        }
        // Greedy fill: words are added while the joined text fits; if "ab cd" measures 45 and "ab
        // cd ef" 70 with width 50, the line becomes "ab cd" and "ef".
        const QStringList words = line.split(' ');
        QString cur;
        for (const QString &w : words) {
            QString cand = cur.isEmpty() ? w : cur + ' ' + w;
            // The check needs cur non-empty, so a word wider than width is taken whole onto its
            // own line instead of being split.
            if (!cur.isEmpty() && TextWidth(font, cand) > width) {
                out << cur;
                cur = w;
            } else {
                cur = cand;
            }
        }
        // The last piece is always added, so each source line yields at least one output line.
        out << cur;
    }
    return out;
}

// lastOfParagraph marks the final wrapped piece of a source line, which justified alignment leaves
// unstretched.
struct LaidLine {
    QString text;
    bool lastOfParagraph;
};

// Lays the memo's text out in a box of boxW x boxH whose origin is the
// object's corner, drawing in the painter's current coordinates. Each line
// is laid out once, by the drawing; it is measured only where the wrapping
// or the alignment needs its width, and a text measured before in the same
// font is not measured again.
void drawMemoText(QPainter &p, const TfrMemoView &m, const PaintArea &area, int boxW, int boxH)
{
    p.setFont(FontOf(m.Font));
    p.setPen(isNone(m.Font.FontColor) ? QColor(Qt::black) : toQColor(m.Font.FontColor));
    const QFontMetrics &fm = MetricsOf(m.Font);
    // avail is the box width less GapX on each side; wrapping and justification measure against
    // it.
    const int avail = boxW - 2 * area.GapX;
    // paragraphs with their wrapped lines
    QList<LaidLine> laid;
    QStringList src = m.Lines;
    if (!src.isEmpty() && src.last() == QStringLiteral("\x01"))
        src.removeLast();
    // Wrapping needs option bit 2 and no character 1 in m.Lines; the check runs on m.Lines before
    // the trailing line is stripped, so a last line holding only the character 1 also turns
    // wrapping off.
    const bool wrap = (m.Options & 2) != 0 && !m.Lines.join(QString()).contains(QChar(1));
    for (const QString &para : src) {
        // Each paragraph is wrapped on its own so that its last piece can be marked.
        const QStringList parts = wrapLines({para}, m.Font, avail, wrap);
        for (int i = 0; i < parts.size(); ++i)
            laid.append({parts[i], i == parts.size() - 1});
    }
    // Each line takes the font height plus 2 pixels: a height of 14 gives 16-pixel lines, so five
    // lines make an 80-pixel block.
    const int lineH = fm.height() + 2;
    const int blockH = int(laid.size()) * lineH;
    int y = area.GapY;
    // Bits 0x18 place the block: 8 centres it, 16 puts it at the bottom, 0 leaves it at GapY. A
    // block taller than the box starts above the gap: boxH 60 and blockH 80 centred give y = GapY
    // - 10.
    const int vAlign = m.Alignment & 0x18;
    if (vAlign == 8)
        y += (boxH - blockH) / 2;
    else if (vAlign == 16)
        y += boxH - blockH;
    // Low two bits: 0 left, 1 right, 2 centred, 3 justified.
    const int hAlign = m.Alignment & 3;
    for (const LaidLine &ln : laid) {
        // Only a line that is not the last of its paragraph and has a space is stretched; any
        // other justified line takes the left-aligned branch with x = GapX.
        if (hAlign == 3 && !ln.lastOfParagraph && ln.text.contains(' ')) {
            const QStringList words = ln.text.split(' ');
            int wordsW = 0;
            for (const QString &w : words)
                wordsW += TextWidth(m.Font, w);
            // The spare width is shared among the spaces: avail 100 and three words measuring 70
            // give two gaps of 15, so the last word ends at GapX + 100.
            const double gap = double(avail - wordsW) / double(words.size() - 1);
            double x = area.GapX;
            for (const QString &w : words) {
                // x runs as a double and is rounded per word, so rounding does not add up along
                // the line.
                drawTextAt(p, int(std::lround(x)), y, w);
                x += TextWidth(m.Font, w) + gap;
            }
        } else {
            int x = area.GapX;
            if (hAlign == 1)
                x = boxW - area.GapX - TextWidth(m.Font, ln.text);
            else if (hAlign == 2)
                x = (boxW - TextWidth(m.Font, ln.text)) / 2;
            drawTextAt(p, x, y, ln.text);
        }
        y += lineH;
    }
}

} // namespace

// ---- TfrView --------------------------------------------------------------

void TfrView::BeginPaint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    // This save is undone by EndPaint's restore, so each Paint must call both, and painter
    // settings made between them are dropped afterwards.
    canvas.save();
    // Lines and rects are drawn unsmoothed onto whole pixels, which shapeRect and onWholePixels
    // rely on; text stays smoothed.
    canvas.setRenderHint(QPainter::Antialiasing, false);
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    // The whole PaintArea part of ctx, PaintRect and gaps included, is replaced by what
    // ComputeGaps returns; the helpers below read them from ctx.
    static_cast<PaintArea &>(ctx) = ComputeGaps();
}

void TfrView::EndPaint(PaintContext &ctx)
{
    RestoreCoords();
    ctx.Canvas.restore();
}

void TfrView::PaintBackground(PaintContext &ctx)
{
    // Text drawn in opaque mode stands on the object's own fill, never on
    // whatever background the surface's painter came with (a widget's grey).
    ctx.Canvas.setBackgroundMode(Qt::OpaqueMode);
    // The background colour is what opaque-mode text is filled behind; a None colour becomes white
    // here as in fillRect.
    ctx.Canvas.setBackground(isNone(BackColor) ? QColor(Qt::white) : paintColour(BackColor));
    fillRect(ctx.Canvas, ctx.PaintRect.toQRect(), BackColor);
}

void TfrView::PaintBorder(PaintContext &ctx)
{
    QPainter &p = ctx.Canvas;
    // solidPen gives a black pen for a None colour and at least one pixel width.
    p.setPen(solidPen(BorderColor, BorderWidth));
    p.setBrush(Qt::NoBrush);
    const int R = Left + Width, B = Top + Height;
    // Border values 200 and 201 are the two diagonals and are drawn alone, ignoring the side bits.
    if (Border == 200) {
        p.drawLine(Left, Top, R, B);
        return;
    }
    if (Border == 201) {
        p.drawLine(Left, B, R, Top);
        return;
    }
    // With all four side bits the sides are one rect, so the corners join; with the pen it covers
    // Width + 1 pixels and so reaches R and B like the single lines.
    if ((Border & 0xF) == 0xF) {
        p.drawRect(QRect(Left, Top, Width, Height));
        return;
    }
    // Side bits: 1 right, 4 left, 2 bottom, 8 top.
    if (Border & 1)
        p.drawLine(R, Top, R, B);
    if (Border & 4)
        p.drawLine(Left, Top, Left, B);
    if (Border & 2)
        p.drawLine(Left, B, R, B);
    if (Border & 8)
        p.drawLine(Left, Top, R, Top);
}

// ---- TfrMemoView ----------------------------------------------------------

void TfrMemoView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    // BeginPaint must come first: it fills ctx with the gaps drawMemoText reads.
    BeginPaint(ctx);
    PaintBackground(ctx);
    if (!Lines.isEmpty()) {
        canvas.save();
        // The text is clipped to PaintRect; the surrounding save and restore drop the clip and the
        // transform before the lamp is drawn in object coordinates.
        canvas.setClipRect(ctx.PaintRect.toQRect());
        if (Alignment & 4) {
            // turned by 90 degrees, running upwards: the box's width runs
            // along the object's height
            canvas.translate(Left, Top + Height);
            canvas.rotate(-90);
            drawMemoText(canvas, *this, ctx, Height, Width);
        } else {
            canvas.translate(Left, Top);
            drawMemoText(canvas, *this, ctx, Width, Height);
        }
        canvas.restore();
    }
    // The lamp is drawn only in LampMode 1, over the text and outside its clip.
    if (LampMode == 1)
        paintLamp(canvas, *this, LampShape, LampOn);
    EndPaint(ctx);
}

namespace {

// ---- TfrPictureView -------------------------------------------------------

// Draws a graphic as the picture object does.
void drawPlaced(QPainter &p, const TfrView &v, const PaintArea &area, const Graphic &g)
{
    const QRect pr = area.PaintRect.toQRect();
    // Option bit 1 stretches the graphic over PaintRect; otherwise it keeps its own size at the
    // top-left, or centred with bit 2, clipped to PaintRect: a 40 x 20 graphic in a 100 x 60 area
    // is moved 30 right and 20 down, and a larger one is cut on both sides.
    if (v.Options & 1) {
        g.draw(p, pr);
        return;
    }
    QSize s = g.size();
    QRect target(pr.topLeft(), s);
    if (v.Options & 2)
        target.moveTopLeft(QPoint(pr.left() + (pr.width() - s.width()) / 2, pr.top() + (pr.height() - s.height()) / 2));
    p.save();
    p.setClipRect(pr);
    g.draw(p, target);
    p.restore();
}

void drawPlaceholder(QPainter &p, const TfrView &v, const QString &text)
{
    // The text starts 20 pixels in, to the right of the icon drawn after it.
    p.setFont(arial8());
    p.setPen(Qt::black);
    drawTextAt(p, v.Left + 20, v.Top + 3, text);
    drawEmptyPictureIcon(p, v.Left + 1, v.Top + 2);
}

} // namespace

void TfrPictureView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    PaintBackground(ctx);
    // An empty and an invalid picture both fall back to the placeholder; the border is drawn
    // either way.
    if (!Picture.isEmpty() && Picture.isValid())
        drawPlaced(canvas, *this, ctx, Picture);
    else
        drawPlaceholder(canvas, *this, QStringLiteral("No Picture!"));
    PaintBorder(ctx);
    EndPaint(ctx);
}

// ---- TfrLineView ----------------------------------------------------------

void TfrLineView::Paint(PaintContext &ctx)
{
    // Normalise runs before BeginPaint, so what it changes on the object is in place when the gaps
    // are computed and the line is drawn.
    Normalise();
    BeginPaint(ctx);
    // A line object paints no background: its line is the border, so Border 200 or 201 draws a
    // diagonal.
    PaintBorder(ctx);
    EndPaint(ctx);
}

// ---- TfrYxView ------------------------------------------------------------

void TfrYxView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    PaintBackground(ctx);
    // State chooses OnColor, else OffColor; a None colour leaves the shape unfilled over the
    // background.
    const uint32_t fill = State ? OnColor : OffColor;
    canvas.setBrush(isNone(fill) ? QBrush(Qt::NoBrush) : QBrush(toQColor(fill)));
    canvas.setPen(QPen(Qt::black, 1));
    const DRect &pr = ctx.PaintRect;
    // Shape 1 is a rectangle with a sunken edge and 2 an ellipse; any other value shows only the
    // background.
    if (Shape == 1) {
        canvas.drawRect(shapeRect(pr.left, pr.top, pr.right, pr.bottom));
        paintSunkenEdge(canvas, pr.left, pr.top, pr.right, pr.bottom);
    } else if (Shape == 2) {
        canvas.drawEllipse(shapeRect(pr.left, pr.top, pr.right, pr.bottom));
    }
    EndPaint(ctx);
}

// ---- TfrHotView -----------------------------------------------------------

void TfrHotView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    const QString caption = Caption();
    // An empty caption draws nothing, not even the background.
    if (!caption.isEmpty()) {
        PaintBackground(ctx);
        canvas.setFont(FontOf(Font));
        canvas.setPen(isNone(Font.FontColor) ? QColor(Qt::black) : toQColor(Font.FontColor));
        // The caption is drawn at the object's corner, without gaps or alignment.
        drawTextAt(canvas, Left, Top, caption);
    }
    EndPaint(ctx);
}

// ---- TfrIoCompView --------------------------------------------------------

void TfrIoCompView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    PaintBackground(ctx);
    // The instrument is drawn only when one was read and its kind has a class name; otherwise a
    // text stands in.
    const bool known = HasInstrument && !InstrumentClassName(InstrumentKind).isEmpty();
    if (known) {
        const QRect r(Left, Top, Width, Height);
        try {
            // look starts from the kind's defaults and takes the stored properties over them.
            InstrumentSettings look = InstrumentSettings::ForKind(InstrumentKind);
            look.Apply(Instrument);
            DrawInstrument(canvas, look, r);
        } catch (...) {
            // an instrument that fails to paint is left as it is
        }
    } else {
        canvas.setFont(arial8());
        canvas.setPen(Qt::black);
        drawTextAt(canvas, Left, Top, QStringLiteral("No Meter!"));
    }
    EndPaint(ctx);
}

// ---- TfrFtuView -----------------------------------------------------------

void TfrFtuView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    PaintBackground(ctx);
    const DRect &pr = ctx.PaintRect;
    if (!Symbol.isEmpty()) {
        const QImage img = Symbol.toImage();
        if (!img.isNull()) {
            QRectF target = pr.toQRect();
            // Option bit 4 scales the symbol to fit Width x Height keeping its proportions, and
            // bit 2 then centres it: a 20 x 10 image in a 60 x 60 object gets k 3, size 60 x 30,
            // moved 15 down.
            if (Options & 4) {
                const double k = qMin(double(Width) / img.width(), double(Height) / img.height());
                QSizeF s(img.width() * k, img.height() * k);
                QPointF at = target.topLeft();
                if (Options & 2)
                    at += QPointF((target.width() - s.width()) / 2, (target.height() - s.height()) / 2);
                target = QRectF(at, s);
            }
            canvas.save();
            // The AND raster op is used only on the raster engine; there white symbol pixels leave
            // the background as it is and dark ones darken it, while other engines draw the image
            // plainly.
            if (canvas.paintEngine() && canvas.paintEngine()->type() == QPaintEngine::Raster)
                canvas.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            canvas.drawImage(target, img);
            canvas.restore();
        }
    }
    PaintBorder(ctx);
    // The state circle is centred in the paint area's size from Left and Top; shapeRect makes its
    // outline cover 16 x 16 pixels.
    const int cx = Left + roundEven(pr.width() / 2.0);
    const int cy = Top + roundEven(pr.height() / 2.0);
    // UnitState 1 is online, 2 error, any other value offline.
    const uint32_t c = UnitState == 1 ? OnlineColor : UnitState == 2 ? ErrorColor : OfflineColor;
    canvas.setPen(QPen(Qt::black, 1));
    canvas.setBrush(isNone(c) ? QBrush(Qt::NoBrush) : QBrush(toQColor(c)));
    canvas.drawEllipse(shapeRect(cx - 8, cy - 8, cx + 8, cy + 8));
    // The edge is passed right and bottom one less, so its outer lines at r + 1 and b + 1 land on
    // pr.right and pr.bottom.
    paintSunkenEdge(canvas, pr.left, pr.top, pr.right - 1, pr.bottom - 1);
    EndPaint(ctx);
}

// ---- TfrWmfView -----------------------------------------------------------

void TfrWmfView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    PaintBackground(ctx);
    // An empty metafile returns early without a border; an invalid one shows a different
    // placeholder and does get the border.
    if (Metafile.isEmpty()) {
        drawPlaceholder(canvas, *this, QStringLiteral("No Wmf!"));
        EndPaint(ctx);
        return;
    }
    if (Metafile.isValid())
        Metafile.draw(canvas, ctx.PaintRect.toQRect());
    else
        drawPlaceholder(canvas, *this, QStringLiteral("No Picture!"));
    PaintBorder(ctx);
    EndPaint(ctx);
}

// ---- TfrVideoView ---------------------------------------------------------

void TfrVideoView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    // IconShown is false after ReadStream, so a freshly read object paints nothing here.
    if (IconShown) {
        PaintBackground(ctx);
        QRectF target = ctx.PaintRect.toQRect();
        // Bit 4 makes the target a square on the shorter side and bit 2 centres it: 80 x 40 gives
        // 40 x 40, moved 20 right.
        if (Options & 4) {
            const qreal side = qMin(target.width(), target.height());
            QPointF at = target.topLeft();
            if (Options & 2)
                at += QPointF((target.width() - side) / 2, (target.height() - side) / 2);
            target = QRectF(at, QSizeF(side, side));
        }
        drawSoundIcon(canvas, target);
        PaintBorder(ctx);
    }
    EndPaint(ctx);
}

// ---- TfrYmView ------------------------------------------------------------

void TfrYmView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    PaintBackground(ctx);
    if (!Lines.isEmpty()) {
        canvas.setFont(FontOf(Font));
        canvas.setPen(isNone(Font.FontColor) ? QColor(Qt::black) : toQColor(Font.FontColor));
        // Only the first line is drawn, at the corner, whatever the alignment; the lamp below is
        // drawn every time, without the memo's LampMode check.
        drawTextAt(canvas, Left, Top, Lines.first());
    }
    paintLamp(canvas, *this, LampShape, LampOn);
    EndPaint(ctx);
}

// ---- TfrOLEView -----------------------------------------------------------

void TfrOLEView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    // SizeChanged runs on each paint, after BeginPaint and before the background is filled.
    SizeChanged();
    PaintBackground(ctx);
    canvas.setFont(arial8());
    canvas.setPen(Qt::black);
    drawTextAt(canvas, Left + 2, Top + 2, QStringLiteral("[OLE]"));
    PaintBorder(ctx);
    EndPaint(ctx);
}

// ---- TfrRunChartView ------------------------------------------------------

void TfrRunChartView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    // No background is painted, so without a snapshot only the border shows over what lay beneath.
    if (!Snapshot.isEmpty())
        Snapshot.draw(canvas, ctx.PaintRect.toQRect());
    PaintBorder(ctx);
    EndPaint(ctx);
}

// ---- TfrGifView -----------------------------------------------------------

void TfrGifView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    BeginPaint(ctx);
    PaintBackground(ctx);
    if (!StillImage.isEmpty())
        StillImage.draw(canvas, ImageTarget(ctx));
    PaintBorder(ctx);
    EndPaint(ctx);
}

namespace {

// ---- TfrNewShapeView ------------------------------------------------------

// A raised grey panel: fill, then when large enough a bevel of one-pixel
// lines, lighter along the top and left, darker along the bottom and right.
void paintPanel(QPainter &p, const QRect &r, int fill, int minW, int minH, bool band, bool corners)
{
    // fill is a grey level; the bevel is skipped for a panel narrower than minW or lower than
    // minH.
    p.fillRect(r, QColor(fill, fill, fill));
    if (r.width() < minW || r.height() < minH)
        return;
    // Five bevel rings from the outside in, the light side going from 255 to 204 and the dark from
    // 64 to 160, so the outermost ring has the strongest contrast.
    const int light[5] = {255, 240, 228, 216, 204};
    const int dark[5] = {64, 96, 128, 144, 160};
    for (int i = 0; i < 5; ++i) {
        const int l = r.left() + i, t = r.top() + i, rr = r.right() - i, b = r.bottom() - i;
        // The rings stop once a ring would collapse: a width of 10 gives right - left = 9, so all
        // five fit, the fifth with rr - l = 1.
        if (rr <= l || b <= t)
            break;
        p.setPen(QColor(light[i], light[i], light[i]));
        p.drawLine(l, t, rr, t);
        p.drawLine(l, t, l, b);
        p.setPen(QColor(dark[i], dark[i], dark[i]));
        p.drawLine(l, b, rr, b);
        p.drawLine(rr, t, rr, b);
    }
    if (band) {
        for (int i = 0; i < 4; ++i) {
            // Grooves are 3 pixels apart from 8 below the top and stop 5 above the bottom: with
            // height 25 the bottom is top + 24, so all four at 8, 11, 14 and 17 fit below the
            // limit of 19.
            const int y = r.top() + 8 + 3 * i;
            if (y >= r.bottom() - 5)
                break;
            // Each groove is a dark line then a light one under it, the light level capped at 255.
            p.setPen(QColor(fill - 40, fill - 40, fill - 40));
            p.drawLine(r.left() + 6, y, r.right() - 6, y);
            p.setPen(QColor(qMin(255, fill + 40), qMin(255, fill + 40), qMin(255, fill + 40)));
            p.drawLine(r.left() + 6, y + 1, r.right() - 6, y + 1);
        }
    }
    if (corners) {
        p.setPen(QColor(fill - 60, fill - 60, fill - 60));
        // The top-right and bottom-left pixels are darkened.
        p.drawPoint(r.topRight());
        p.drawPoint(r.bottomLeft());
    }
}

} // namespace

void TfrNewShapeView::Paint(PaintContext &ctx)
{
    QPainter &canvas = ctx.Canvas;
    // Border is set to 0 on the object itself, so the shape keeps no side lines from its record.
    Border = 0;
    BeginPaint(ctx);
    // PaintRect is filled with clNone, not BackColor; BackColor fills only the outlined shapes
    // below.
    fillRect(canvas, ctx.PaintRect.toQRect(), clNone);
    // objectRect is one pixel larger each way, so a panel reaches Left + Width and Top + Height as
    // the outlined shapes do.
    const QRect objectRect(Left, Top, Width + 1, Height + 1);
    if (ShapeKind <= 2) {
        canvas.setPen(solidPen(BorderColor, roundEven(BorderWidth)));
        // Kinds 0 to 2 take the border colour for the outline and BackColor for the inside; a None
        // BackColor leaves them hollow.
        canvas.setBrush(isNone(BackColor) ? QBrush(Qt::NoBrush) : QBrush(toQColor(BackColor)));
        // shapeRect gives QRect(Left, Top, Width, Height) here, whose outline covers Width + 1 by
        // Height + 1 pixels, the area of objectRect.
        const QRect r = shapeRect(Left, Top, Left + Width + 1, Top + Height + 1);
        if (ShapeKind == 0) {
            canvas.drawRect(r);
        } else if (ShapeKind == 1) {
            // The corner radius is half of CornerSize in both directions.
            const qreal radius = CornerSize() / 2.0;
            canvas.drawRoundedRect(r, radius, radius);
        } else {
            canvas.drawEllipse(r);
        }
    } else {
        // Kinds 3 to 7 are panels differing in grey level, the smallest size that gets a bevel,
        // grooves and corner points; any higher kind draws nothing.
        switch (ShapeKind) {
        case 3:
            paintPanel(canvas, objectRect, 191, 10, 10, false, false);
            break;
        case 4:
            paintPanel(canvas, objectRect, 179, 10, 10, false, false);
            break;
        case 5:
            paintPanel(canvas, objectRect, 179, 6, 25, true, false);
            break;
        case 6:
            paintPanel(canvas, objectRect, 179, 10, 10, false, true);
            break;
        case 7:
            paintPanel(canvas, objectRect, 191, 10, 25, true, false);
            break;
        default:
            break;
        }
    }
    EndPaint(ctx);
}
} // namespace scada
