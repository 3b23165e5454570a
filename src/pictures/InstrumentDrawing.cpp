// Over 600 lines: the settings and the drawing of all twelve instrument kinds.
#include "pictures/InstrumentDrawing.h"

#include "common/Colour.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <algorithm>
#include <climits>
#include <cmath>

namespace scada {

// Kind indexes this table, in the same order as DefaultSize and DrawInstrument's draws; any kind
// outside 0..11 yields an empty name.
QString InstrumentClassName(int kind)
{
    static const char *names[] = {"TiSwitchRocker",       "TiSwitchRotary", "TiAngularLogGauge", "TiKnob",   "TiTank",
                                  "TiSevenSegmentAnalog", "TiOdometer",     "TiThermometer",     "TiXYPlot", "TiLedBar",
                                  "TiLedRound",           "TiAnalogDisplay"};
    if (kind < 0 || kind > 11)
        return {};
    return QString::fromLatin1(names[kind]);
}

namespace {
constexpr double kPi = 3.14159265358979323846;

// Upper bound on the digit count read from Look, so a huge stored DigitCount cannot make the digit
// loops draw thousands of cells.
constexpr int kMaxDigits = 64;

QColor darker(const QColor &c, int f = 160)
{
    return c.darker(f);
}

// The angle (degrees, Qt convention: 0 = 3 o'clock, counter-clockwise) of
// fraction f on a dial that starts at 225 degrees and sweeps 270 clockwise.
double dialAngle(double f)
{
    // f is clamped to 0..1: f = 0 gives 225 (lower left), 0.5 gives 90 (straight up), 1 gives -45
    // (lower right).
    return 225.0 - 270.0 * std::clamp(f, 0.0, 1.0);
}

QPointF onCircle(const QPointF &c, double radius, double degrees)
{
    const double a = degrees * kPi / 180.0;
    // The sine is subtracted because screen y grows downward, so 90 degrees lands above the
    // centre.
    return {c.x() + radius * std::cos(a), c.y() - radius * std::sin(a)};
}

QString fixed(double v, int decimals)
{
    // Decimals are clamped to 0..10 whatever the setting holds.
    return QString::number(v, 'f', std::clamp(decimals, 0, 10));
}

QRectF square(const QRect &r)
{
    // The largest centred square: a 100 x 60 rect gives a 60 x 60 square starting 20 to the right
    // of r.x().
    const double s = std::min(r.width(), r.height());
    return QRectF(r.x() + (r.width() - s) / 2.0, r.y() + (r.height() - s) / 2.0, s, s);
}

void drawPointer(QPainter &p, const QPointF &c, double radius, double angle, const QColor &colour)
{
    QPainterPath path;
    // A kite pointing at angle: tip at radius, sides 0.06 of radius out at right angles, tail 0.12
    // behind the centre; the hub disc drawn after covers its base.
    path.moveTo(onCircle(c, radius, angle));
    path.lineTo(onCircle(c, radius * 0.06, angle + 90));
    path.lineTo(onCircle(c, radius * 0.12, angle + 180));
    path.lineTo(onCircle(c, radius * 0.06, angle - 90));
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPath(path);
    p.setBrush(Qt::darkGray);
    p.drawEllipse(c, radius * 0.08, radius * 0.08);
}

// Seven segments a..g of each digit.
const uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

void drawSevenSegments(QPainter &p, const QRectF &cell, QChar ch, const QColor &on, const QColor &off)
{
    // Bit i of the mask lights segs[i]; a minus lights only bit 6, the middle g bar, and any other
    // character, such as a padding space, leaves the digit unlit.
    uint8_t bits = 0;
    if (ch.isDigit())
        bits = kSegments[ch.digitValue()];
    else if (ch == QLatin1Char('-'))
        bits = 0x40;
    const double w = cell.width() * 0.75, h = cell.height() * 0.9;
    const double x = cell.x() + cell.width() * 0.1, y = cell.y() + cell.height() * 0.05;
    // Segment thickness is 14% of the smaller side of the digit box but at least 1.5 pixels, so
    // tiny cells still show segments.
    const double t = std::max(1.5, std::min(w, h) * 0.14);
    const QRectF segs[7] = {
        {x + t, y, w - 2 * t, t},                           // a
        {x + w - t, y + t, t, h / 2 - 1.5 * t},             // b
        {x + w - t, y + h / 2 + t / 2, t, h / 2 - 1.5 * t}, // c
        {x + t, y + h - t, w - 2 * t, t},                   // d
        {x, y + h / 2 + t / 2, t, h / 2 - 1.5 * t},         // e
        {x, y + t, t, h / 2 - 1.5 * t},                     // f
        {x + t, y + h / 2 - t / 2, w - 2 * t, t},           // g
    };
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 7; ++i) {
        p.setBrush((bits >> i) & 1 ? on : off);
        p.drawRoundedRect(segs[i], t / 3, t / 3);
    }
}

} // namespace

// ---- settings ------------------------------------------------------------------

InstrumentSettings InstrumentSettings::ForKind(int kind)
{
    // Only the rotary, log gauge, seven-segment and odometer kinds change the struct defaults.
    InstrumentSettings s;
    s.Kind = kind;
    switch (kind) {
    case 1: // rotary: two positions
        s.PositionMax = 1;
        break;
    case 2: // log gauge: three decades
        s.PositionMin = 1;
        // Three decades, 1 to 1000, with the pointer starting on the first tick.
        s.PositionMax = 1000;
        s.Position = 1;
        break;
    case 5: // seven segments
    case 6: // odometer
        s.Precision = 1;
        break;
    default:
        break;
    }
    return s;
}

QSize InstrumentSettings::DefaultSize(int kind)
{
    static const QSize sizes[] = {{40, 70},  {80, 80},  {150, 150}, {110, 120}, {80, 120}, {120, 40},
                                  {120, 32}, {50, 150}, {200, 150}, {150, 24},  {30, 30},  {100, 30}};
    // Any kind outside the table gets 80 x 80.
    if (kind < 0 || kind > 11)
        return {80, 80};
    return sizes[kind];
}

void InstrumentSettings::Apply(const QVariantMap &s, QSize *size)
{
    // A missing key, a value that does not convert to a number, NaN or an infinity all leave the
    // current value in place.
    auto num = [&](const char *k, double fallback) {
        bool ok = false;
        const double v = s.value(QLatin1String(k)).toDouble(&ok);
        return ok && std::isfinite(v) ? v : fallback;
    };
    // stored numbers may be any double: whole-number settings are bounded
    // to the int range before they are cut to it
    auto integer = [&](const char *k, int fallback) {
        // For example 1e12 becomes INT_MAX instead of an out-of-range conversion.
        return int(std::clamp(num(k, fallback), double(INT_MIN), double(INT_MAX)));
    };
    // Look keeps every stored key except those removed below, which live in the typed fields;
    // ToMap merges both back, so no key is held twice and unknown keys survive a round trip.
    Look = s;
    for (const char *k : {"Tag",
                          "Position",
                          "PositionMin",
                          "PositionMax",
                          "Value",
                          "Active",
                          "Precision",
                          "UnitsText",
                          "BorderStyle",
                          "TickLabelPrecision",
                          "PositionDisplayPrecision",
                          "ShowPostionDisplay",
                          "SectionCount",
                          "SegmentDirection",
                          "SectionEnd1",
                          "SectionEnd2",
                          "OPCItemCount",
                          "Left",
                          "Top",
                          "Width",
                          "Height"})
        Look.remove(QLatin1String(k));
    Tag = integer("Tag", Tag);
    PositionMin = num("PositionMin", PositionMin);
    PositionMax = num("PositionMax", PositionMax);
    Position = num("Position", Position);
    Value = num("Value", Value);
    if (s.contains(QStringLiteral("Active")))
        Active = s.value(QStringLiteral("Active")).toBool();
    // Precision, like the other digit counts, is kept to 0..10, the range fixed() accepts.
    Precision = std::clamp(integer("Precision", Precision), 0, 10);
    if (s.contains(QStringLiteral("UnitsText")))
        UnitsText = s.value(QStringLiteral("UnitsText")).toString();
    const QVariant border = s.value(QStringLiteral("BorderStyle"));
    // Border and direction may be stored as names or numbers: a known name maps to its constant,
    // an unknown name falls back to ibsNone (idRight for direction), and a number is taken as it
    // is.
    if (border.typeId() == QMetaType::QString) {
        const QString b = border.toString();
        BorderStyle = b == QLatin1String("ibsRaised")    ? ibsRaised
                      : b == QLatin1String("ibsLowered") ? ibsLowered
                                                         : ibsNone;
    } else if (border.isValid()) {
        BorderStyle = border.toInt();
    }
    TickLabelPrecision = std::clamp(integer("TickLabelPrecision", TickLabelPrecision), 0, 10);
    PositionDisplayPrecision = std::clamp(integer("PositionDisplayPrecision", PositionDisplayPrecision), 0, 10);
    if (s.contains(QStringLiteral("ShowPostionDisplay")))
        ShowPostionDisplay = s.value(QStringLiteral("ShowPostionDisplay")).toBool();
    SectionCount = std::max(0, integer("SectionCount", SectionCount));
    const QVariant dir = s.value(QStringLiteral("SegmentDirection"));
    if (dir.typeId() == QMetaType::QString) {
        const QString d = dir.toString();
        SegmentDirection = d == QLatin1String("idLeft")   ? idLeft
                           : d == QLatin1String("idUp")   ? idUp
                           : d == QLatin1String("idDown") ? idDown
                                                          : idRight;
    } else if (dir.isValid()) {
        SegmentDirection = dir.toInt();
    }
    SectionEnd1 = num("SectionEnd1", SectionEnd1);
    SectionEnd2 = num("SectionEnd2", SectionEnd2);
    OPCItemCount = std::max(0, integer("OPCItemCount", OPCItemCount));
    // The size changes only when both Width and Height are present and within 1..9999; a missing
    // key reads as 0 and leaves *size as it was.
    const int w = integer("Width", 0), h = integer("Height", 0);
    if (size && w > 0 && h > 0 && w < 10000 && h < 10000)
        *size = QSize(w, h);
}

QVariantMap InstrumentSettings::ToMap(const QSize &size) const
{
    // Look goes in first and the typed fields overwrite; Width and Height come from the caller's
    // size.
    QVariantMap s = Look;
    s.insert(QStringLiteral("Tag"), Tag);
    s.insert(QStringLiteral("Position"), Position);
    s.insert(QStringLiteral("PositionMin"), PositionMin);
    s.insert(QStringLiteral("PositionMax"), PositionMax);
    s.insert(QStringLiteral("Value"), Value);
    s.insert(QStringLiteral("Active"), Active);
    s.insert(QStringLiteral("Precision"), Precision);
    s.insert(QStringLiteral("UnitsText"), UnitsText);
    s.insert(QStringLiteral("BorderStyle"), BorderStyle);
    s.insert(QStringLiteral("TickLabelPrecision"), TickLabelPrecision);
    s.insert(QStringLiteral("PositionDisplayPrecision"), PositionDisplayPrecision);
    s.insert(QStringLiteral("ShowPostionDisplay"), ShowPostionDisplay);
    s.insert(QStringLiteral("SectionCount"), SectionCount);
    s.insert(QStringLiteral("SegmentDirection"), SegmentDirection);
    s.insert(QStringLiteral("SectionEnd1"), SectionEnd1);
    s.insert(QStringLiteral("SectionEnd2"), SectionEnd2);
    s.insert(QStringLiteral("OPCItemCount"), OPCItemCount);
    s.insert(QStringLiteral("Width"), size.width());
    s.insert(QStringLiteral("Height"), size.height());
    return s;
}

QString InstrumentSettings::ValueText() const
{
    return fixed(Value, Precision);
}

double InstrumentSettings::Fraction() const
{
    // An empty or inverted range, or a NaN bound, gives 0; otherwise min 0, max 200, position 50
    // gives 0.25, clamped to 0..1.
    if (!(PositionMax > PositionMin))
        return 0;
    return std::clamp((Position - PositionMin) / (PositionMax - PositionMin), 0.0, 1.0);
}

QColor InstrumentSettings::LookColor(const QString &key, const QColor &fallback) const
{
    const QVariant v = Look.value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    // The stored value must convert to an integer; it is cut to 32 bits for toQColor, and anything
    // that does not give a valid colour uses the fallback.
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        return fallback;
    const QColor c = toQColor(uint32_t(n));
    return c.isValid() ? c : fallback;
}

QString InstrumentSettings::LookText(const QString &key, const QString &fallback) const
{
    const QVariant v = Look.value(key);
    return v.isValid() ? v.toString() : fallback;
}

int InstrumentSettings::SegmentCount() const
{
    // A non-numeric count reads as 0 and is raised to 1; the default is 20 and the most 1000.
    return std::clamp(LookText(QStringLiteral("SegmentCount"), QStringLiteral("20")).toInt(), 1, 1000);
}

int InstrumentSettings::LitSegments() const
{
    if (!(PositionMax > PositionMin))
        return 0;
    // The epsilon keeps products that should be whole from falling just below: a fraction of 0.3
    // with 20 segments lights 6, not 5.
    return int(std::floor(Fraction() * SegmentCount() + 1e-9));
}

QFont InstrumentSettings::ScaledFont(const QRect &r, double share, const QString &key) const
{
    // Name and bold flag are looked up under key plus "Name" and key plus "Bold"; the pixel size
    // is share of the smaller side, at least 6, e.g. 0.22 of a 38 x 68 rect gives 8.
    QFont f(LookText(key + QStringLiteral("Name"), QStringLiteral("Arial")));
    f.setPixelSize(std::max(6, int(std::min(r.width(), r.height()) * share)));
    f.setBold(Look.value(key + QStringLiteral("Bold")).toBool());
    return f;
}

// ---- drawing -------------------------------------------------------------------

namespace {

void drawBorder(QPainter &p, const InstrumentSettings &s, QRect &r)
{
    // With no border r is left untouched; otherwise two nested one-pixel bevels are drawn and r
    // shrinks by 2 on each side so the caller paints inside them.
    if (s.BorderStyle == ibsNone)
        return;
    const QColor light(255, 255, 255), dark(128, 128, 128);
    // Raised puts the light edges top and left; lowered swaps them.
    const QColor tl = s.BorderStyle == ibsRaised ? light : dark;
    const QColor br = s.BorderStyle == ibsRaised ? dark : light;
    for (int i = 0; i < 2; ++i) {
        const QRect b = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(tl);
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(br);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
    }
    r.adjust(2, 2, -2, -2);
}

void drawSwitchRocker(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    QRect r = rr.adjusted(1, 1, -1, -1);
    const QColor frame = s.LookColor(QStringLiteral("BackGroundColor"), QColor(60, 60, 60));
    const QColor on = s.LookColor(QStringLiteral("ActiveColor"), QColor(220, 40, 40));
    const QColor off = s.LookColor(QStringLiteral("InactiveColor"), QColor(200, 200, 200));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(frame);
    p.drawRoundedRect(r, 4, 4);
    // The face is inset by an eighth of the width and a twelfth of the height and split in two;
    // the bottom half takes the extra pixel of an odd height.
    const QRect face = r.adjusted(r.width() / 8, r.height() / 12, -r.width() / 8, -r.height() / 12);
    const int half = face.height() / 2;
    const QRect top(face.left(), face.top(), face.width(), half);
    const QRect bottom(face.left(), face.top() + half, face.width(), face.height() - half);
    // the pressed half is sunk (darker), the other stands out
    const bool active = s.Active;
    p.setBrush(active ? on : darker(off, 120));
    p.drawRect(top);
    p.setBrush(active ? darker(on, 140) : off);
    p.drawRect(bottom);
    p.setFont(s.ScaledFont(r, 0.22));
    p.setPen(active ? Qt::white : Qt::black);
    p.drawText(top, Qt::AlignCenter, s.LookText(QStringLiteral("OnText"), QStringLiteral("I")));
    p.setPen(Qt::black);
    p.drawText(bottom, Qt::AlignCenter, s.LookText(QStringLiteral("OffText"), QStringLiteral("O")));
}

void drawSwitchRotary(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    const QRectF sq = square(rr).adjusted(2, 2, -2, -2);
    const QPointF c = sq.center();
    const double radius = sq.width() / 2;
    // at most 64 positions fit a dial; stored values may be any double
    const int positions = std::max(2, int(std::lround(std::clamp(s.PositionMax, 0.0, 63.0))) + 1);
    const int current = int(std::lround(std::clamp(s.Position, 0.0, double(positions - 1))));
    p.setFont(s.ScaledFont(rr, 0.13));
    const QStringList labels = s.LookText(QStringLiteral("Labels"), QStringLiteral("OFF,ON")).split(QLatin1Char(','));
    const double spread = 90.0;
    // Positions spread over 90 degrees centred on the top, the first at 135 and the last at 45;
    // positions - 1 is at least 1, so there is no division by zero.
    auto angleOf = [&](int i) { return 90.0 + spread / 2 - spread * i / (positions - 1); };
    for (int i = 0; i < positions; ++i) {
        const double a = angleOf(i);
        p.setPen(i == current ? s.LookColor(QStringLiteral("ActiveColor"), QColor(200, 0, 0)) : QColor(Qt::black));
        const QPointF at = onCircle(c, radius * 0.78, a);
        // Labels come from a comma list; positions beyond the list show their index.
        const QString text = i < labels.size() ? labels[i] : QString::number(i);
        p.drawText(QRectF(at.x() - radius * 0.4, at.y() - radius * 0.14, radius * 0.8, radius * 0.28), Qt::AlignCenter,
                   text);
    }
    const double body = radius * 0.55;
    QRadialGradient g(c - QPointF(body / 3, body / 3), body * 1.5);
    const QColor knob = s.LookColor(QStringLiteral("KnobColor"), QColor(90, 90, 90));
    g.setColorAt(0, knob.lighter(170));
    g.setColorAt(1, knob);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(g);
    p.drawEllipse(c, body, body);
    // the bar across the knob points at the chosen position
    const double a = angleOf(current);
    p.setPen(QPen(s.LookColor(QStringLiteral("PointerColor"), QColor(240, 240, 240)), std::max(2.0, body * 0.2),
                  Qt::SolidLine, Qt::RoundCap));
    // The bar crosses the whole knob; the dot drawn next, near the end at angle, marks which end
    // points at the current label.
    p.drawLine(onCircle(c, body * 0.9, a), onCircle(c, body * 0.9, a + 180));
    p.setBrush(s.LookColor(QStringLiteral("ActiveColor"), QColor(200, 0, 0)));
    p.setPen(Qt::NoPen);
    p.drawEllipse(onCircle(c, body * 0.7, a), body * 0.1, body * 0.1);
}

void drawAngularLogGauge(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    const QRectF sq = square(rr).adjusted(2, 2, -2, -2);
    const QPointF c = sq.center();
    const double radius = sq.width() / 2;
    // lo stays positive for the logarithm and hi at least one decade above lo, so lhi - llo is at
    // least 1 and never zero.
    const double lo = std::max(1e-6, s.PositionMin);
    const double hi = std::max(lo * 10, s.PositionMax);
    const double llo = std::log10(lo), lhi = std::log10(hi);
    // On a 1..1000 scale, 10 maps to 1/3 and 100 to 2/3; values below lo count as lo, and
    // dialAngle clamps those above hi.
    auto frac = [&](double v) { return (std::log10(std::max(v, lo)) - llo) / (lhi - llo); };
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(s.LookColor(QStringLiteral("BackGroundColor"), QColor(245, 245, 240)));
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(s.LookColor(QStringLiteral("ScaleColor"), Qt::black), std::max(1.0, radius / 60)));
    // Qt arcs are in sixteenths of a degree: this one starts at -45 and sweeps 270
    // counter-clockwise to 225, the same span dialAngle covers.
    p.drawArc(QRectF(c.x() - radius * 0.8, c.y() - radius * 0.8, radius * 1.6, radius * 1.6), -45 * 16, 270 * 16);
    p.setFont(s.ScaledFont(rr, 0.075));
    // decade ticks with labels, minor ticks 2..9 between them
    const int firstDecade = int(std::floor(llo)), lastDecade = int(std::ceil(lhi));
    // Every m x 10^d from the decade at or below lo to the decade at or above hi is tried; the
    // 0.1% slack keeps ticks at the exact ends despite rounding in pow.
    for (int d = firstDecade; d <= lastDecade; ++d) {
        for (int m = 1; m <= 9; ++m) {
            const double v = m * std::pow(10.0, d);
            if (v < lo * 0.999 || v > hi * 1.001)
                continue;
            const double a = dialAngle(frac(v));
            const bool major = m == 1;
            p.drawLine(onCircle(c, radius * 0.8, a), onCircle(c, radius * (major ? 0.66 : 0.73), a));
            if (major) {
                const QPointF at = onCircle(c, radius * 0.52, a);
                p.drawText(QRectF(at.x() - radius * 0.25, at.y() - radius * 0.08, radius * 0.5, radius * 0.16),
                           Qt::AlignCenter, fixed(v, s.TickLabelPrecision));
            }
        }
    }
    // The title defaults to the units text.
    p.drawText(QRectF(c.x() - radius * 0.5, c.y() + radius * 0.35, radius, radius * 0.2), Qt::AlignCenter,
               s.LookText(QStringLiteral("Title"), s.UnitsText));
    drawPointer(p, c, radius * 0.78, dialAngle(frac(s.Position)),
                s.LookColor(QStringLiteral("PointerColor"), QColor(200, 0, 0)));
}

void drawKnob(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    QRect r = rr;
    // The readout strip takes a sixth of the height, at least 12 pixels, and the dial is squared
    // in the rest; KnobPositionAt repeats this formula to find the dial centre, so the two must
    // change together.
    const int displayHeight = s.ShowPostionDisplay ? std::max(12, r.height() / 6) : 0;
    const QRect dial(r.left(), r.top(), r.width(), r.height() - displayHeight);
    const QRectF sq = square(dial).adjusted(2, 2, -2, -2);
    const QPointF c = sq.center();
    const double radius = sq.width() / 2;
    // labels shrink with their length so wide ranges stay readable
    const int labelChars = int(
        std::max(fixed(s.PositionMin, s.TickLabelPrecision).size(), fixed(s.PositionMax, s.TickLabelPrecision).size()));
    QFont labelFont = s.ScaledFont(dial, 0.08);
    if (labelChars > 4)
        labelFont.setPixelSize(std::max(6, labelFont.pixelSize() * 4 / labelChars));
    p.setFont(labelFont);
    p.setPen(QPen(Qt::black, 1));
    const int ticks = 10;
    // Eleven ticks at tenths of the range with a label on every second one: six labels from
    // PositionMin to PositionMax.
    for (int i = 0; i <= ticks; ++i) {
        const double f = double(i) / ticks;
        const double a = dialAngle(f);
        p.drawLine(onCircle(c, radius * 0.78, a), onCircle(c, radius * 0.70, a));
        if (i % 2 == 0) {
            const QPointF at = onCircle(c, radius * 0.9, a);
            const double v = s.PositionMin + f * (s.PositionMax - s.PositionMin);
            p.drawText(QRectF(at.x() - radius * 0.3, at.y() - radius * 0.08, radius * 0.6, radius * 0.16),
                       Qt::AlignCenter, fixed(v, s.TickLabelPrecision));
        }
    }
    const double body = radius * 0.62;
    const QColor knob = s.LookColor(QStringLiteral("KnobColor"), QColor(70, 80, 95));
    QRadialGradient g(c - QPointF(body / 3, body / 3), body * 1.6);
    g.setColorAt(0, knob.lighter(180));
    g.setColorAt(1, knob);
    p.setBrush(g);
    p.drawEllipse(c, body, body);
    const double a = dialAngle(s.Fraction());
    p.setPen(QPen(s.LookColor(QStringLiteral("IndicatorColor"), QColor(255, 220, 0)), std::max(2.0, body * 0.12),
                  Qt::SolidLine, Qt::RoundCap));
    p.drawLine(onCircle(c, body * 0.3, a), onCircle(c, body * 0.9, a));
    if (displayHeight > 0) {
        // The readout box spans the middle two thirds of the bottom strip; its font is reset to
        // 75% of the box height because ScaledFont scales by the smaller side.
        const QRect box(r.left() + r.width() / 6, r.bottom() - displayHeight + 1, r.width() * 2 / 3, displayHeight - 1);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(box);
        QFont f = s.ScaledFont(box, 0.75, QStringLiteral("DisplayFont"));
        f.setPixelSize(std::max(6, int(box.height() * 0.75)));
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, fixed(s.Position, s.PositionDisplayPrecision));
    }
}

void drawTank(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    const QRectF r = QRectF(rr).adjusted(2, 2, -2, -2);
    // The caps are ellipses of height cap, at most 12% of the height or 25% of the width, and the
    // body runs between their centres.
    const double cap = std::min(r.height() * 0.12, r.width() * 0.25);
    const QRectF body(r.left(), r.top() + cap / 2, r.width(), r.height() - cap);
    QLinearGradient shell(body.topLeft(), body.topRight());
    const QColor tank = s.LookColor(QStringLiteral("TankColor"), QColor(170, 175, 185));
    shell.setColorAt(0, tank.darker(130));
    shell.setColorAt(0.4, tank.lighter(130));
    shell.setColorAt(1, tank.darker(150));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(shell);
    p.drawRect(body);
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
    p.drawEllipse(QRectF(r.left(), r.bottom() - cap, r.width(), cap));
    const double f = s.Fraction();
    // The liquid fills the inner column, narrower by 12% of the width on each side, from the
    // bottom up to fraction f of its height, over a dim translucent backdrop drawn first.
    const QRectF inner = body.adjusted(r.width() * 0.12, 0, -r.width() * 0.12, 0);
    const QRectF level(inner.left(), inner.bottom() - inner.height() * f, inner.width(), inner.height() * f);
    QLinearGradient liquid(level.topLeft(), level.topRight());
    const QColor fill = s.LookColor(QStringLiteral("LiquidColor"), QColor(30, 110, 220));
    liquid.setColorAt(0, fill.darker(120));
    liquid.setColorAt(0.5, fill.lighter(130));
    liquid.setColorAt(1, fill.darker(130));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 40, 60));
    p.drawRect(inner);
    p.setBrush(liquid);
    p.drawRect(level);
    p.setPen(Qt::black);
    p.setFont(s.ScaledFont(rr, 0.12));
    p.drawText(inner, Qt::AlignCenter, fixed(s.Position, s.Precision) + s.UnitsText);
}

void drawSevenSegmentAnalog(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    QRect r = rr;
    p.fillRect(r, s.LookColor(QStringLiteral("BackGroundColor"), Qt::black));
    drawBorder(p, s, r);
    // a display of more digits than any panel holds is drawn with kMaxDigits
    const int digits = std::clamp(s.LookText(QStringLiteral("DigitCount"), QStringLiteral("5")).toInt(), 1, kMaxDigits);
    QString text = fixed(s.Value, s.Precision);
    const int dot = text.indexOf(QLatin1Char('.'));
    QString plain = text;
    plain.remove(QLatin1Char('.'));
    // Padding spaces go on the left and show as unlit digits.
    if (plain.size() < digits)
        plain = QString(digits - plain.size(), QLatin1Char(' ')) + plain;
    // Index in plain of the digit before the point: 3.14 with 5 digits gives "  314" and dot 1, so
    // 5 - (4 - 1 - 1) - 1 = 2, the '3'.
    const int dotAt = dot < 0 ? -1 : plain.size() - (text.size() - dot - 1) - 1; // digit before the point
    // The width less a 2-pixel margin each side is shared equally by the cells.
    const double cell = double(r.width() - 4) / plain.size();
    const QColor on = s.LookColor(QStringLiteral("SegmentOnColor"), QColor(255, 40, 30));
    const QColor off = s.LookColor(QStringLiteral("SegmentOffColor"), QColor(50, 10, 10));
    for (int i = 0; i < plain.size(); ++i) {
        const QRectF c(r.left() + 2 + i * cell, r.top() + 2, cell, r.height() - 4);
        drawSevenSegments(p, c, plain[i], on, off);
        if (i == dotAt) {
            const double d = std::max(2.0, cell * 0.1);
            p.setBrush(on);
            p.drawEllipse(QRectF(c.right() - d * 1.3, c.bottom() - d * 1.5, d, d));
        }
    }
}

void drawOdometer(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    QRect r = rr;
    p.fillRect(r, s.LookColor(QStringLiteral("BackGroundColor"), QColor(40, 40, 40)));
    drawBorder(p, s, r);
    // DigitCount whole wheels (default 6) plus Precision decimal wheels; the sign is dropped by
    // the fabs below.
    const int whole = std::clamp(s.LookText(QStringLiteral("DigitCount"), QStringLiteral("6")).toInt(), 1, kMaxDigits);
    const int decimals = s.Precision;
    const double v = std::fabs(s.Value);
    QString text = fixed(v, decimals);
    text.remove(QLatin1Char('.'));
    const int total = whole + decimals;
    // Keeps only the lowest total digits and zero-pads on the left: 12.34 with one decimal and six
    // whole wheels gives "12.3", "123", then "0000123".
    text = text.right(total).rightJustified(total, QLatin1Char('0'));
    const double cell = double(r.width() - 2) / total;
    QFont f = s.ScaledFont(r, 0.7);
    f.setPixelSize(std::max(6, int(r.height() * 0.65)));
    f.setBold(true);
    p.setFont(f);
    // the lowest wheel turns continuously: its next digit rolls in
    const double scaled = v * std::pow(10.0, decimals);
    // roll is the part of the value below the lowest wheel: 12.34 at one decimal scales to 123.4,
    // so roll is about 0.4.
    const double roll = scaled - std::floor(scaled);
    for (int i = 0; i < total; ++i) {
        const QRectF c(r.left() + 1 + i * cell, r.top() + 1, cell - 1, r.height() - 2);
        const bool fraction = i >= whole;
        QLinearGradient g(c.topLeft(), c.bottomLeft());
        const QColor base =
            fraction ? s.LookColor(QStringLiteral("DecimalColor"), QColor(200, 30, 30)) : QColor(250, 250, 250);
        g.setColorAt(0, base.darker(160));
        g.setColorAt(0.5, base);
        g.setColorAt(1, base.darker(160));
        p.fillRect(c, g);
        p.setPen(fraction ? Qt::white : Qt::black);
        p.save();
        // Clipping keeps the rolling digits inside their wheel; save and restore drop the clip
        // before the next wheel.
        p.setClipRect(c);
        // Only the last wheel moves: its digit shifts up by roll of the cell height and the next
        // digit, 9 wrapping to 0, rises in below it.
        const double shift = i == total - 1 ? roll * c.height() : 0;
        p.drawText(c.translated(0, -shift), Qt::AlignCenter, QString(text[i]));
        if (shift > 0)
            p.drawText(c.translated(0, c.height() - shift), Qt::AlignCenter,
                       QString::number((text[i].digitValue() + 1) % 10));
        p.restore();
    }
}

void drawThermometer(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    const QRectF r = QRectF(rr).adjusted(2, 2, -2, -2);
    // The tube is 22% of the width, at least 4 pixels; the bulb is 2.2 tube widths, and the tube
    // stops 0.9 bulb heights above the bottom so the bulb overlaps its foot.
    const double tubeW = std::max(4.0, r.width() * 0.22);
    const double bulb = tubeW * 2.2;
    const double cx = r.left() + r.width() * 0.35;
    const QRectF tube(cx - tubeW / 2, r.top(), tubeW, r.height() - bulb * 0.9);
    const QColor mercury = s.LookColor(QStringLiteral("IndicatorColor"), QColor(220, 20, 20));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(tube, tubeW / 2, tubeW / 2);
    const double f = s.Fraction();
    // The column reaches one tube width below the tube into the bulb, and the bulb drawn after
    // covers the joint.
    const QRectF column(tube.left() + 2, tube.bottom() - (tube.height() - 2) * f, tube.width() - 4,
                        (tube.height() - 2) * f + tubeW);
    p.setPen(Qt::NoPen);
    p.setBrush(mercury);
    p.drawRect(column);
    p.setPen(QPen(Qt::black, 1));
    p.drawEllipse(QPointF(cx, r.bottom() - bulb / 2), bulb / 2, bulb / 2);
    p.setFont(s.ScaledFont(rr, 0.12));
    for (int i = 0; i <= 5; ++i) {
        // Six ticks at fifths of the tube, labelled with values interpolated linearly from
        // PositionMin to PositionMax.
        const double y = tube.bottom() - (tube.height() - tubeW / 2) * i / 5.0;
        p.drawLine(QPointF(tube.right() + 2, y), QPointF(tube.right() + 6, y));
        const double v = s.PositionMin + (s.PositionMax - s.PositionMin) * i / 5.0;
        p.drawText(QRectF(tube.right() + 7, y - 7, r.right() - tube.right() - 7, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   fixed(v, s.TickLabelPrecision));
    }
}

void drawXYPlot(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    // the designer's still picture: a frame with axes and a grid
    const QRectF r = QRectF(rr).adjusted(1, 1, -1, -1);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(s.LookColor(QStringLiteral("BackGroundColor"), Qt::white));
    p.drawRect(r);
    // The plot area is inset 12% left, 8% top, 5% right and 15% bottom; four dotted lines each way
    // split it into a 5 x 5 grid.
    const QRectF plot = r.adjusted(r.width() * 0.12, r.height() * 0.08, -r.width() * 0.05, -r.height() * 0.15);
    p.setPen(QPen(QColor(210, 210, 210), 1, Qt::DotLine));
    for (int i = 1; i < 5; ++i) {
        p.drawLine(QPointF(plot.left() + plot.width() * i / 5, plot.top()),
                   QPointF(plot.left() + plot.width() * i / 5, plot.bottom()));
        p.drawLine(QPointF(plot.left(), plot.top() + plot.height() * i / 5),
                   QPointF(plot.right(), plot.top() + plot.height() * i / 5));
    }
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(plot.bottomLeft(), plot.bottomRight());
    p.drawLine(plot.bottomLeft(), plot.topLeft());
}

void drawLedBar(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    QRect r = rr;
    p.fillRect(r, s.LookColor(QStringLiteral("BackGroundColor"), QColor(20, 20, 20)));
    drawBorder(p, s, r);
    const int n = s.SegmentCount();
    const int lit = s.LitSegments();
    // Left and right run horizontally, up and down vertically.
    const bool horizontal = s.SegmentDirection == idRight || s.SegmentDirection == idLeft;
    const double span = (horizontal ? r.width() : r.height()) - 2.0;
    // Each segment gets an equal share of the span less 2 pixels, with a 1-pixel gap on each side
    // of it.
    const double step = span / n;
    const QColor on = s.LookColor(QStringLiteral("SectionColor1"), QColor(40, 230, 40));
    const QColor off = s.LookColor(QStringLiteral("OffColor"), QColor(30, 60, 30));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        int slot = i;
        // Left and up reverse the slots, so lit segments fill from the right or from the bottom:
        // 20 segments upward with 6 lit use slots 19 down to 14.
        if (s.SegmentDirection == idLeft || s.SegmentDirection == idUp)
            slot = n - 1 - i;
        QRectF seg = horizontal ? QRectF(r.left() + 1 + slot * step + 1, r.top() + 2, step - 2, r.height() - 4)
                                : QRectF(r.left() + 2, r.top() + 1 + slot * step + 1, r.width() - 4, step - 2);
        p.setBrush(i < lit ? on : off);
        p.drawRect(seg);
    }
}

void drawLedRound(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    const QRectF sq = square(rr).adjusted(1, 1, -1, -1);
    const QColor on = s.LookColor(QStringLiteral("ActiveColor"), QColor(0, 230, 0));
    const QColor off = s.LookColor(QStringLiteral("InactiveColor"), QColor(0, 80, 0));
    const QColor c = s.Active ? on : off;
    QRadialGradient g(sq.center() - QPointF(sq.width() / 5, sq.height() / 5), sq.width() * 0.7);
    // The highlight sits toward the upper left and is brighter when the LED is on.
    g.setColorAt(0, c.lighter(s.Active ? 190 : 130));
    g.setColorAt(1, c);
    p.setPen(QPen(QColor(60, 60, 60), std::max(1.0, sq.width() / 15)));
    p.setBrush(g);
    p.drawEllipse(sq);
}

void drawAnalogDisplay(QPainter &p, const InstrumentSettings &s, const QRect &rr)
{
    QRect r = rr;
    p.fillRect(r, s.LookColor(QStringLiteral("BackGroundColor"), Qt::white));
    drawBorder(p, s, r);
    QFont f = s.ScaledFont(r, 0.6);
    f.setPixelSize(std::max(6, int(r.height() * 0.6)));
    p.setFont(f);
    p.setPen(s.LookColor(QStringLiteral("FontColor"), Qt::black));
    // Value with Precision decimals plus units, right-aligned inside a 3-pixel margin, in a font
    // 60% of the inner height.
    p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, s.ValueText() + s.UnitsText);
}
} // namespace

void DrawInstrument(QPainter &p, const InstrumentSettings &s, const QRect &r)
{
    using Draw = void (*)(QPainter &, const InstrumentSettings &, const QRect &);
    // Indexed by Kind in the order of InstrumentClassName; kinds outside 0..11 draw nothing.
    static const Draw draws[] = {drawSwitchRocker,       drawSwitchRotary, drawAngularLogGauge, drawKnob,   drawTank,
                                 drawSevenSegmentAnalog, drawOdometer,     drawThermometer,     drawXYPlot, drawLedBar,
                                 drawLedRound,           drawAnalogDisplay};
    if (s.Kind < 0 || s.Kind > 11)
        return;
    // save and restore keep the antialiasing hint and every pen, brush, font and clip the drawers
    // set from reaching the caller's painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    draws[s.Kind](p, s, r);
    p.restore();
}

double KnobPositionAt(const InstrumentSettings &s, const QSize &size, const QPoint &pos)
{
    const int displayHeight = s.ShowPostionDisplay ? std::max(12, size.height() / 6) : 0;
    const QPointF c = square(QRect(0, 0, size.width(), size.height() - displayHeight)).center();
    // y is negated because screen y grows downward, giving Qt's counter-clockwise angle.
    double a = std::atan2(-(pos.y() - c.y()), pos.x() - c.x()) * 180.0 / kPi; // -180..180
    // dial angle 225 (min) clockwise to -45 (max)
    double sweep = 225.0 - a;
    if (sweep < 0)
        sweep += 360;
    if (sweep > 270)
        sweep = sweep > 315 ? 0 : 270; // the gap at the bottom snaps to the nearer end
    return s.PositionMin + sweep / 270.0 * (s.PositionMax - s.PositionMin);
}

} // namespace scada
