// Over 600 lines: twelve instrument kinds; their drawing moves to src/pictures in a later step.
#include "pictures/instruments/Instruments.h"

#include "common/Colour.h"
#include "pictures/PictureObjects.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <algorithm>
#include <climits>
#include <cmath>

namespace scada {

namespace {
// π to double precision, used for the degree-to-radian conversions in onCircle and
// TiKnob::PositionAt.
constexpr double kPi = 3.14159265358979323846;

// Upper bound for the DigitCount look value of the seven-segment display and the odometer. The
// lower bound there is 1, so non-numeric text (toInt gives 0) still yields one digit.
constexpr int kMaxDigits = 64;

QColor darker(const QColor &c, int f = 160)
{
    // QColor::darker divides brightness by f/100, so the default 160 leaves about 62% of the
    // original.
    return c.darker(f);
}

// The angle (degrees, Qt convention: 0 = 3 o'clock, counter-clockwise) of
// fraction f on a dial that starts at 225 degrees and sweeps 270 clockwise.
double dialAngle(double f)
{
    // Example: f=0 gives 225 (lower left), f=0.5 gives 90 (straight up) and f=1 gives -45 (lower
    // right). Fractions outside 0..1 stick to the ends, so an overshooting value parks the pointer
    // at a stop.
    return 225.0 - 270.0 * std::clamp(f, 0.0, 1.0);
}

QPointF onCircle(const QPointF &c, double radius, double degrees)
{
    // Converts to radians. The y term is subtracted because screen y grows downward, so rising
    // degrees turn counter-clockwise on screen as the Qt convention expects. Example: 90 degrees
    // gives a point radius pixels straight above c.
    const double a = degrees * kPi / 180.0;
    return {c.x() + radius * std::cos(a), c.y() - radius * std::sin(a)};
}

QString fixed(double v, int decimals)
{
    // Decimals are held to 0..10, like every precision member, so a bad stored precision never
    // asks QString::number for a negative or huge count.
    return QString::number(v, 'f', std::clamp(decimals, 0, 10));
}

QRectF square(const QRect &r)
{
    // Largest square centred in r. An 80x120 rect gives s=80 and a square offset 20 px down, so
    // round dials keep their shape at any widget size.
    const double s = std::min(r.width(), r.height());
    return QRectF(r.x() + (r.width() - s) / 2.0, r.y() + (r.height() - s) / 2.0, s, s);
}

void drawPointer(QPainter &p, const QPointF &c, double radius, double angle, const QColor &colour)
{
    QPainterPath path;
    // The needle is a kite: the tip lies on the dial at angle, two side corners sit at 6% of the
    // radius perpendicular to it, and a short tail lies 12% behind the centre. The grey hub drawn
    // last covers the joint.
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
    uint8_t bits = 0;
    // Bit i of the table entry lights segment i of segs below, in a..g order. Any other character,
    // such as a padding space, leaves bits at 0, so every segment is drawn in the off colour.
    if (ch.isDigit())
        bits = kSegments[ch.digitValue()];
    else if (ch == QLatin1Char('-'))
        bits = 0x40;
    // The digit uses 75% of the cell width and 90% of its height, leaving room at the right for a
    // decimal point. t is the stroke thickness: 14% of the smaller side, but never under 1.5 px.
    const double w = cell.width() * 0.75, h = cell.height() * 0.9;
    const double x = cell.x() + cell.width() * 0.1, y = cell.y() + cell.height() * 0.05;
    const double t = std::max(1.5, std::min(w, h) * 0.14);
    // Horizontal bars are inset by t at both ends, and vertical bars span half the height minus
    // 1.5 t, so bars meet at the corners without overlapping. g is centred on h/2.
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
        // Unlit segments are still painted, in the off colour, so the dim outline of every digit
        // stays visible.
        p.setBrush((bits >> i) & 1 ? on : off);
        p.drawRoundedRect(segs[i], t / 3, t / 3);
    }
}
} // namespace

// ---- base -------------------------------------------------------------------

TiInstrument::TiInstrument(int kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(InstrumentClassName(kind));
    // The widget is not marked opaque, so areas a Draw method leaves unpainted, such as the
    // corners around round dials, show what lies behind the widget.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // Default size only. Each subclass constructor resizes again to its own default, and
    // ApplySettings or CreateInstrument may override that.
    resize(80, 80);
}

void TiInstrument::setPosition(double v)
{
    // NaN and infinities are dropped so geometry derived from the position stays finite. The
    // position is not limited to min..max here; Fraction clamps it when drawing.
    if (!std::isfinite(v))
        return;
    // An unchanged value neither repaints nor emits. Setting the same value back from a
    // positionChanged handler therefore does not emit again.
    if (v == m_position)
        return;
    m_position = v;
    update();
    emit positionChanged(v);
}

void TiInstrument::setPositionMin(double v)
{
    // Same finiteness and change guard as setPosition, but no signal. A minimum at or above the
    // maximum is accepted, and Fraction then returns 0.
    if (std::isfinite(v) && v != m_min) {
        m_min = v;
        update();
    }
}

void TiInstrument::setPositionMax(double v)
{
    if (std::isfinite(v) && v != m_max) {
        m_max = v;
        update();
    }
}

void TiInstrument::setValue(double v)
{
    if (std::isfinite(v) && v != m_value) {
        m_value = v;
        update();
    }
}

void TiInstrument::setActive(bool on)
{
    if (on != m_active) {
        m_active = on;
        update();
    }
}

void TiInstrument::setPrecision(int p)
{
    // Unlike the numeric setters, these repaint on every call even when the value is unchanged.
    // Precisions are held to 0..10, the same range that fixed allows.
    m_precision = std::clamp(p, 0, 10), update();
}
void TiInstrument::setUnitsText(const QString &t)
{
    m_units = t, update();
}
void TiInstrument::setBorderStyle(int s)
{
    m_borderStyle = s, update();
}
void TiInstrument::setTickLabelPrecision(int p)
{
    m_tickPrecision = std::clamp(p, 0, 10), update();
}
void TiInstrument::setPositionDisplayPrecision(int p)
{
    m_displayPrecision = std::clamp(p, 0, 10), update();
}
void TiInstrument::setShowPostionDisplay(bool on)
{
    m_showDisplay = on, update();
}
void TiInstrument::setSectionCount(int n)
{
    // Negative section counts are stored as 0.
    m_sectionCount = std::max(0, n), update();
}
void TiInstrument::setSegmentDirection(int d)
{
    m_direction = d, update();
}

QString TiInstrument::ValueText() const
{
    // Formats Value, not Position, with Precision decimals. TiAnalogDisplay appends UnitsText to
    // it.
    return fixed(m_value, m_precision);
}

double TiInstrument::Fraction() const
{
    // An empty or inverted range maps every position to 0 instead of dividing by zero or by a
    // negative span. Example: min 0, max 200 and position 50 give 0.25; position 300 gives 1.
    if (!(m_max > m_min))
        return 0;
    return std::clamp((m_position - m_min) / (m_max - m_min), 0.0, 1.0);
}

QColor TiInstrument::LookColor(const QString &key, const QColor &fallback) const
{
    // Look entries are the keys left over from the last ApplySettings, plus anything set through
    // SetLook.
    const QVariant v = m_look.value(key);
    if (!v.isValid())
        return fallback;
    bool ok = false;
    // Colours are stored as integers, and a non-numeric entry gives the fallback. The number is
    // cut to its low 32 bits before toQColor converts it, and an invalid resulting colour also
    // gives the fallback.
    const qlonglong n = v.toLongLong(&ok);
    if (!ok)
        return fallback;
    const QColor c = toQColor(uint32_t(n));
    return c.isValid() ? c : fallback;
}

QString TiInstrument::LookText(const QString &key, const QString &fallback) const
{
    const QVariant v = m_look.value(key);
    // Any present entry is turned into text, so a stored number comes back as its digits. A stored
    // empty string comes back empty, not as the fallback.
    return v.isValid() ? v.toString() : fallback;
}

void TiInstrument::SetLook(const QString &key, const QVariant &value)
{
    // Overwrites an existing key. Keys are not checked against member-backed names, so a key such
    // as Position set here is overwritten by the member value in Settings.
    m_look.insert(key, value);
    update();
}

void TiInstrument::ApplySettings(const QVariantMap &s)
{
    // Reads a setting as a double. A missing key, a value that does not convert, or NaN or
    // infinity yields the fallback; callers pass the current member, so such keys change nothing.
    auto num = [&](const char *k, double fallback) {
        bool ok = false;
        const double v = s.value(QLatin1String(k)).toDouble(&ok);
        return ok && std::isfinite(v) ? v : fallback;
    };
    // stored numbers may be any double: whole-number settings are bounded
    // to the int range before they are cut to it
    auto integer = [&](const char *k, int fallback) {
        return int(std::clamp(num(k, fallback), double(INT_MIN), double(INT_MAX)));
    };
    // The whole map becomes the look store, then loses every key a member holds. m_look thus keeps
    // only the extra entries (colours, fonts, labels, points), and Settings can merge the members
    // back in without duplicates.
    m_look = s;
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
        m_look.remove(QLatin1String(k));
    // Range and position are read without checking that min is below max. Because the members are
    // written directly, positionChanged is not emitted for a loaded position.
    m_tag = integer("Tag", m_tag);
    m_min = num("PositionMin", m_min);
    m_max = num("PositionMax", m_max);
    m_position = num("Position", m_position);
    m_value = num("Value", m_value);
    // Booleans and text change only when their key is present; a missing key would otherwise read
    // as false or empty.
    if (s.contains(QStringLiteral("Active")))
        m_active = s.value(QStringLiteral("Active")).toBool();
    m_precision = std::clamp(integer("Precision", m_precision), 0, 10);
    if (s.contains(QStringLiteral("UnitsText")))
        m_units = s.value(QStringLiteral("UnitsText")).toString();
    // Border style may arrive as a name or as a number. An unknown name becomes ibsNone, and a
    // number is stored as it is.
    const QVariant border = s.value(QStringLiteral("BorderStyle"));
    if (border.typeId() == QMetaType::QString) {
        const QString b = border.toString();
        m_borderStyle = b == QLatin1String("ibsRaised")    ? ibsRaised
                        : b == QLatin1String("ibsLowered") ? ibsLowered
                                                           : ibsNone;
    } else if (border.isValid()) {
        m_borderStyle = border.toInt();
    }
    m_tickPrecision = std::clamp(integer("TickLabelPrecision", m_tickPrecision), 0, 10);
    m_displayPrecision = std::clamp(integer("PositionDisplayPrecision", m_displayPrecision), 0, 10);
    if (s.contains(QStringLiteral("ShowPostionDisplay")))
        m_showDisplay = s.value(QStringLiteral("ShowPostionDisplay")).toBool();
    m_sectionCount = std::max(0, integer("SectionCount", m_sectionCount));
    const QVariant dir = s.value(QStringLiteral("SegmentDirection"));
    if (dir.typeId() == QMetaType::QString) {
        const QString d = dir.toString();
        // An unrecognised direction name falls back to idRight, the horizontal bar that fills
        // toward the right.
        m_direction = d == QLatin1String("idLeft")   ? idLeft
                      : d == QLatin1String("idUp")   ? idUp
                      : d == QLatin1String("idDown") ? idDown
                                                     : idRight;
    } else if (dir.isValid()) {
        m_direction = dir.toInt();
    }
    m_sectionEnd1 = num("SectionEnd1", m_sectionEnd1);
    m_sectionEnd2 = num("SectionEnd2", m_sectionEnd2);
    m_opcItems = std::max(0, integer("OPCItemCount", m_opcItems));
    // Width and Height default to 0 here, so a map without them keeps the current size. Sides of
    // 10000 or more are ignored as well.
    const int w = integer("Width", 0), h = integer("Height", 0);
    if (w > 0 && h > 0 && w < 10000 && h < 10000)
        resize(w, h);
    // Hook run once every member and m_look are set. TiXYPlot uses it to rebuild its series from
    // the Points look entry, so it must come after m_look is filled.
    SettingsApplied();
    // Repaint is needed because the members were written directly, bypassing the setters' update
    // calls.
    update();
}

QVariantMap TiInstrument::Settings() const
{
    // Look extras go in first, then member values overwrite any same-named keys. Border style and
    // direction are written as numbers, which ApplySettings reads back through toInt.
    QVariantMap s = m_look;
    s.insert(QStringLiteral("Tag"), m_tag);
    s.insert(QStringLiteral("Position"), m_position);
    s.insert(QStringLiteral("PositionMin"), m_min);
    s.insert(QStringLiteral("PositionMax"), m_max);
    s.insert(QStringLiteral("Value"), m_value);
    s.insert(QStringLiteral("Active"), m_active);
    s.insert(QStringLiteral("Precision"), m_precision);
    s.insert(QStringLiteral("UnitsText"), m_units);
    s.insert(QStringLiteral("BorderStyle"), m_borderStyle);
    s.insert(QStringLiteral("TickLabelPrecision"), m_tickPrecision);
    s.insert(QStringLiteral("PositionDisplayPrecision"), m_displayPrecision);
    s.insert(QStringLiteral("ShowPostionDisplay"), m_showDisplay);
    s.insert(QStringLiteral("SectionCount"), m_sectionCount);
    s.insert(QStringLiteral("SegmentDirection"), m_direction);
    s.insert(QStringLiteral("SectionEnd1"), m_sectionEnd1);
    s.insert(QStringLiteral("SectionEnd2"), m_sectionEnd2);
    s.insert(QStringLiteral("OPCItemCount"), m_opcItems);
    s.insert(QStringLiteral("Width"), width());
    s.insert(QStringLiteral("Height"), height());
    return s;
}

void TiInstrument::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Every kind paints through its Draw over the full widget rect. InstallInstrumentPainter calls
    // the same Draw on another painter, so Draw must size everything from the rect it is given.
    Draw(p, rect());
}

void TiInstrument::mousePressEvent(QMouseEvent *e)
{
    // Marks that the press began on this widget; the release handler and TiKnob's drag both test
    // it.
    m_pressed = true;
    emit mouseDown(e->button(), e->position().toPoint());
}

void TiInstrument::mouseReleaseEvent(QMouseEvent *e)
{
    const bool wasPressed = m_pressed;
    m_pressed = false;
    emit mouseUp(e->button(), e->position().toPoint());
    // clicked needs a press on this widget, the left button, and a release still inside the rect,
    // so dragging off before letting go cancels the click. mouseUp fires in every case.
    if (wasPressed && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        emit clicked();
}

void TiInstrument::DrawBorder(QPainter &p, QRect &r) const
{
    // With no border, r stays unchanged and the caller draws right to the edge.
    if (m_borderStyle == ibsNone)
        return;
    const QColor light(255, 255, 255), dark(128, 128, 128);
    // Raised puts white top-left and grey bottom-right. Every style other than ibsNone and
    // ibsRaised, unknown numbers included, is drawn lowered.
    const QColor tl = m_borderStyle == ibsRaised ? light : dark;
    const QColor br = m_borderStyle == ibsRaised ? dark : light;
    for (int i = 0; i < 2; ++i) {
        // Two nested one-pixel rings, the second one pixel further in.
        const QRect b = r.adjusted(i, i, -i - 1, -i - 1);
        p.setPen(tl);
        p.drawLine(b.topLeft(), b.topRight());
        p.drawLine(b.topLeft(), b.bottomLeft());
        p.setPen(br);
        p.drawLine(b.bottomLeft(), b.bottomRight());
        p.drawLine(b.topRight(), b.bottomRight());
    }
    // r shrinks by the two ring pixels so the caller's content starts inside the border.
    r.adjust(2, 2, -2, -2);
}

QFont TiInstrument::ScaledFont(const QRect &r, double share, const QString &key) const
{
    // The font family comes from the key+Name look entry, defaulting to Arial.
    QFont f(LookText(key + QStringLiteral("Name"), QStringLiteral("Arial")));
    // Pixel size is share of the smaller side, at least 6. Example: a 38x68 rect with share 0.22
    // gives int(8.36) = 8 px.
    f.setPixelSize(std::max(6, int(std::min(r.width(), r.height()) * share)));
    // A missing key+Bold entry reads as false.
    f.setBold(m_look.value(key + QStringLiteral("Bold")).toBool());
    return f;
}

// ---- kind 0: rocker -----------------------------------------------------------

TiSwitchRocker::TiSwitchRocker(QWidget *parent) : TiInstrument(0, parent)
{
    resize(40, 70);
}

void TiSwitchRocker::Draw(QPainter &p, const QRect &rr) const
{
    // Inset by one pixel so the 1 px black frame is not clipped at the widget edge.
    QRect r = rr.adjusted(1, 1, -1, -1);
    const QColor frame = LookColor(QStringLiteral("BackGroundColor"), QColor(60, 60, 60));
    const QColor on = LookColor(QStringLiteral("ActiveColor"), QColor(220, 40, 40));
    const QColor off = LookColor(QStringLiteral("InactiveColor"), QColor(200, 200, 200));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(frame);
    p.drawRoundedRect(r, 4, 4);
    // The face sits inside the frame by an eighth of the width and a twelfth of the height. Its
    // top half carries OnText and its bottom half OffText.
    const QRect face = r.adjusted(r.width() / 8, r.height() / 12, -r.width() / 8, -r.height() / 12);
    const int half = face.height() / 2;
    const QRect top(face.left(), face.top(), face.width(), half);
    const QRect bottom(face.left(), face.top() + half, face.width(), face.height() - half);
    // the pressed half is sunk (darker), the other stands out
    const bool active = Active();
    // When active, the top is in the on colour and the bottom in a darker on. When inactive, the
    // top is a slightly darker off and the bottom plain off.
    p.setBrush(active ? on : darker(off, 120));
    p.drawRect(top);
    p.setBrush(active ? darker(on, 140) : off);
    p.drawRect(bottom);
    p.setFont(ScaledFont(r, 0.22));
    p.setPen(active ? Qt::white : Qt::black);
    p.drawText(top, Qt::AlignCenter, LookText(QStringLiteral("OnText"), QStringLiteral("I")));
    p.setPen(Qt::black);
    p.drawText(bottom, Qt::AlignCenter, LookText(QStringLiteral("OffText"), QStringLiteral("O")));
}

// ---- kind 1: rotary -----------------------------------------------------------

TiSwitchRotary::TiSwitchRotary(QWidget *parent) : TiInstrument(1, parent)
{
    // Two positions by default: PositionMax is the index of the last switch position.
    setPositionMax(1);
    resize(80, 80);
}

void TiSwitchRotary::Draw(QPainter &p, const QRect &rr) const
{
    const QRectF sq = square(rr).adjusted(2, 2, -2, -2);
    const QPointF c = sq.center();
    const double radius = sq.width() / 2;
    // at most 64 positions fit a dial; stored values may be any double
    const int positions = std::max(2, int(std::lround(std::clamp(PositionMax(), 0.0, 63.0))) + 1);
    // Example: PositionMax 1 gives 2 positions, PositionMax 5 gives 6, and a zero or negative
    // maximum still gives 2. Position 2.6 rounds to index 3, and anything above the last index
    // selects the last.
    const int current = int(std::lround(std::clamp(Position(), 0.0, double(positions - 1))));
    p.setFont(ScaledFont(rr, 0.13));
    // Labels come from a comma-separated look entry; positions without a label show their index
    // number.
    const QStringList labels = LookText(QStringLiteral("Labels"), QStringLiteral("OFF,ON")).split(QLatin1Char(','));
    const double spread = 90.0;
    // Positions spread over 90 degrees centred on straight up. With 2 positions, index 0 sits at
    // 135 (upper left) and index 1 at 45 (upper right). positions is at least 2, so the divisor is
    // never zero.
    auto angleOf = [&](int i) { return 90.0 + spread / 2 - spread * i / (positions - 1); };
    for (int i = 0; i < positions; ++i) {
        const double a = angleOf(i);
        p.setPen(i == current ? LookColor(QStringLiteral("ActiveColor"), QColor(200, 0, 0)) : QColor(Qt::black));
        const QPointF at = onCircle(c, radius * 0.78, a);
        const QString text = i < labels.size() ? labels[i] : QString::number(i);
        p.drawText(QRectF(at.x() - radius * 0.4, at.y() - radius * 0.14, radius * 0.8, radius * 0.28), Qt::AlignCenter,
                   text);
    }
    const double body = radius * 0.55;
    // The gradient centre is offset toward the upper left, giving the knob a lit, domed look.
    QRadialGradient g(c - QPointF(body / 3, body / 3), body * 1.5);
    const QColor knob = LookColor(QStringLiteral("KnobColor"), QColor(90, 90, 90));
    g.setColorAt(0, knob.lighter(170));
    g.setColorAt(1, knob);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(g);
    p.drawEllipse(c, body, body);
    // the bar across the knob points at the chosen position
    const double a = angleOf(current);
    p.setPen(QPen(LookColor(QStringLiteral("PointerColor"), QColor(240, 240, 240)), std::max(2.0, body * 0.2),
                  Qt::SolidLine, Qt::RoundCap));
    // The bar runs through the whole knob; the dot at 70% of the body radius marks which end
    // points at the selected position.
    p.drawLine(onCircle(c, body * 0.9, a), onCircle(c, body * 0.9, a + 180));
    p.setBrush(LookColor(QStringLiteral("ActiveColor"), QColor(200, 0, 0)));
    p.setPen(Qt::NoPen);
    p.drawEllipse(onCircle(c, body * 0.7, a), body * 0.1, body * 0.1);
}

// ---- kind 2: log gauge ----------------------------------------------------------

TiAngularLogGauge::TiAngularLogGauge(QWidget *parent) : TiInstrument(2, parent)
{
    // A log scale needs a positive range; the defaults span three decades, 1 to 1000.
    setPositionMin(1);
    setPositionMax(1000);
    setPosition(1);
    resize(150, 150);
}

void TiAngularLogGauge::Draw(QPainter &p, const QRect &rr) const
{
    const QRectF sq = square(rr).adjusted(2, 2, -2, -2);
    const QPointF c = sq.center();
    const double radius = sq.width() / 2;
    // lo is forced positive for log10, and hi is kept at least one decade above lo. So lhi - llo
    // is never below 1 and frac never divides by zero.
    const double lo = std::max(1e-6, PositionMin());
    const double hi = std::max(lo * 10, PositionMax());
    const double llo = std::log10(lo), lhi = std::log10(hi);
    // Values below lo count as lo; values above hi give more than 1, which dialAngle clamps.
    // Example: on 1..1000, v = 10 gives 1/3, a dial angle of 135.
    auto frac = [&](double v) { return (std::log10(std::max(v, lo)) - llo) / (lhi - llo); };
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(LookColor(QStringLiteral("BackGroundColor"), QColor(245, 245, 240)));
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(LookColor(QStringLiteral("ScaleColor"), Qt::black), std::max(1.0, radius / 60)));
    // Qt arc angles are in sixteenths of a degree. Starting at -45 and sweeping 270
    // counter-clockwise to 225 covers exactly the range that dialAngle uses.
    p.drawArc(QRectF(c.x() - radius * 0.8, c.y() - radius * 0.8, radius * 1.6, radius * 1.6), -45 * 16, 270 * 16);
    p.setFont(ScaledFont(rr, 0.075));
    // decade ticks with labels, minor ticks 2..9 between them
    const int firstDecade = int(std::floor(llo)), lastDecade = int(std::ceil(lhi));
    for (int d = firstDecade; d <= lastDecade; ++d) {
        for (int m = 1; m <= 9; ++m) {
            const double v = m * std::pow(10.0, d);
            // Values outside the range are skipped, with a 0.1% allowance so that pow rounding
            // does not drop the end ticks.
            if (v < lo * 0.999 || v > hi * 1.001)
                continue;
            const double a = dialAngle(frac(v));
            const bool major = m == 1;
            // Decade ticks reach further in than the minor 2..9 ticks, and only decades are
            // labelled.
            p.drawLine(onCircle(c, radius * 0.8, a), onCircle(c, radius * (major ? 0.66 : 0.73), a));
            if (major) {
                const QPointF at = onCircle(c, radius * 0.52, a);
                p.drawText(QRectF(at.x() - radius * 0.25, at.y() - radius * 0.08, radius * 0.5, radius * 0.16),
                           Qt::AlignCenter, fixed(v, TickLabelPrecision()));
            }
        }
    }
    // The title falls back to the units text when there is no Title look entry.
    p.drawText(QRectF(c.x() - radius * 0.5, c.y() + radius * 0.35, radius, radius * 0.2), Qt::AlignCenter,
               LookText(QStringLiteral("Title"), UnitsText()));
    // The pointer goes through frac rather than Fraction, so the log mapping, not a linear one,
    // sets its angle.
    drawPointer(p, c, radius * 0.78, dialAngle(frac(Position())),
                LookColor(QStringLiteral("PointerColor"), QColor(200, 0, 0)));
}

// ---- kind 3: knob ---------------------------------------------------------------

TiKnob::TiKnob(QWidget *parent) : TiInstrument(3, parent)
{
    resize(110, 120);
}

void TiKnob::Draw(QPainter &p, const QRect &rr) const
{
    QRect r = rr;
    // A strip for the numeric display is reserved at the bottom, at least 12 px or a sixth of the
    // height; the dial uses the rest.
    const int displayHeight = ShowPostionDisplay() ? std::max(12, r.height() / 6) : 0;
    const QRect dial(r.left(), r.top(), r.width(), r.height() - displayHeight);
    const QRectF sq = square(dial).adjusted(2, 2, -2, -2);
    const QPointF c = sq.center();
    const double radius = sq.width() / 2;
    // labels shrink with their length so wide ranges stay readable
    const int labelChars = int(
        std::max(fixed(PositionMin(), TickLabelPrecision()).size(), fixed(PositionMax(), TickLabelPrecision()).size()));
    QFont labelFont = ScaledFont(dial, 0.08);
    // Long labels shrink in proportion to their length. Example: "1000.00" is 7 characters, so a
    // 14 px base font becomes 14*4/7 = 8 px; labels of four characters or fewer keep the base
    // size.
    if (labelChars > 4)
        labelFont.setPixelSize(std::max(6, labelFont.pixelSize() * 4 / labelChars));
    p.setFont(labelFont);
    p.setPen(QPen(Qt::black, 1));
    // Eleven ticks at tenths of the sweep. Every second one (0, 0.2 … 1) is labelled with the
    // matching value between PositionMin and PositionMax.
    const int ticks = 10;
    for (int i = 0; i <= ticks; ++i) {
        const double f = double(i) / ticks;
        const double a = dialAngle(f);
        p.drawLine(onCircle(c, radius * 0.78, a), onCircle(c, radius * 0.70, a));
        if (i % 2 == 0) {
            const QPointF at = onCircle(c, radius * 0.9, a);
            const double v = PositionMin() + f * (PositionMax() - PositionMin());
            p.drawText(QRectF(at.x() - radius * 0.3, at.y() - radius * 0.08, radius * 0.6, radius * 0.16),
                       Qt::AlignCenter, fixed(v, TickLabelPrecision()));
        }
    }
    const double body = radius * 0.62;
    const QColor knob = LookColor(QStringLiteral("KnobColor"), QColor(70, 80, 95));
    QRadialGradient g(c - QPointF(body / 3, body / 3), body * 1.6);
    g.setColorAt(0, knob.lighter(180));
    g.setColorAt(1, knob);
    p.setBrush(g);
    p.drawEllipse(c, body, body);
    // The indicator follows Fraction, so a position outside the range rests at a stop.
    const double a = dialAngle(Fraction());
    p.setPen(QPen(LookColor(QStringLiteral("IndicatorColor"), QColor(255, 220, 0)), std::max(2.0, body * 0.12),
                  Qt::SolidLine, Qt::RoundCap));
    p.drawLine(onCircle(c, body * 0.3, a), onCircle(c, body * 0.9, a));
    if (displayHeight > 0) {
        // The display box spans the middle two thirds of the width within the reserved strip.
        const QRect box(r.left() + r.width() / 6, r.bottom() - displayHeight + 1, r.width() * 2 / 3, displayHeight - 1);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        p.drawRect(box);
        QFont f = ScaledFont(box, 0.75, QStringLiteral("DisplayFont"));
        // This size, taken from the box height, replaces the one ScaledFont took from the box's
        // smaller side.
        f.setPixelSize(std::max(6, int(box.height() * 0.75)));
        p.setFont(f);
        p.drawText(box, Qt::AlignCenter, fixed(Position(), PositionDisplayPrecision()));
    }
}

double TiKnob::PositionAt(const QPoint &pos) const
{
    // Recomputes the dial centre as Draw does from the widget size, so the computed angle matches
    // the dial on screen.
    const int displayHeight = ShowPostionDisplay() ? std::max(12, height() / 6) : 0;
    const QPointF c = square(QRect(0, 0, width(), height() - displayHeight)).center();
    // y is negated so the angle follows the same counter-clockwise-from-3-o'clock convention as
    // dialAngle.
    double a = std::atan2(-(pos.y() - c.y()), pos.x() - c.x()) * 180.0 / kPi; // -180..180
    // dial angle 225 (min) clockwise to -45 (max)
    double sweep = 225.0 - a;
    // Example: a click straight above the centre gives a = 90 and sweep 135, the middle of the
    // range. A click toward the lower right at a = -45 gives sweep 270, the maximum.
    if (sweep < 0)
        sweep += 360;
    // Sweeps between 270 and 360 fall in the gap below the centre. a = -60 gives 285 and snaps to
    // 270 (max); a = -120 gives 345 and snaps to 0 (min).
    if (sweep > 270)
        sweep = sweep > 315 ? 0 : 270; // the gap at the bottom snaps to the nearer end
    // sweep stays within 0..270, so the result lies between PositionMin and PositionMax. An empty
    // range returns PositionMin.
    return PositionMin() + sweep / 270.0 * (PositionMax() - PositionMin());
}

void TiKnob::mousePressEvent(QMouseEvent *e)
{
    // Reset so that a press and release without movement is not reported as a finished change.
    m_moved = false;
    TiInstrument::mousePressEvent(e);
}

void TiKnob::mouseMoveEvent(QMouseEvent *e)
{
    // Drags only when the press began on this widget and the left button is still held. Each move
    // goes through setPosition and so emits positionChanged.
    if (!m_pressed || !(e->buttons() & Qt::LeftButton))
        return;
    m_moved = true;
    setPosition(PositionAt(e->position().toPoint()));
}

void TiKnob::mouseReleaseEvent(QMouseEvent *e)
{
    // Read before clearing. positionChangeFinished fires once per left-button drag, after the base
    // class has sent mouseUp and any clicked.
    const bool moved = m_moved && e->button() == Qt::LeftButton;
    m_moved = false;
    TiInstrument::mouseReleaseEvent(e);
    if (moved)
        emit positionChangeFinished(Position());
}

// ---- kind 4: tank ---------------------------------------------------------------

TiTank::TiTank(QWidget *parent) : TiInstrument(4, parent)
{
    resize(80, 120);
}

void TiTank::Draw(QPainter &p, const QRect &rr) const
{
    const QRectF r = QRectF(rr).adjusted(2, 2, -2, -2);
    // Cap ellipses are 12% of the height but at most a quarter of the width, so short, wide tanks
    // do not get huge caps. The body runs between the cap centres.
    const double cap = std::min(r.height() * 0.12, r.width() * 0.25);
    const QRectF body(r.left(), r.top() + cap / 2, r.width(), r.height() - cap);
    QLinearGradient shell(body.topLeft(), body.topRight());
    const QColor tank = LookColor(QStringLiteral("TankColor"), QColor(170, 175, 185));
    shell.setColorAt(0, tank.darker(130));
    shell.setColorAt(0.4, tank.lighter(130));
    shell.setColorAt(1, tank.darker(150));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(shell);
    p.drawRect(body);
    p.drawEllipse(QRectF(r.left(), r.top(), r.width(), cap));
    p.drawEllipse(QRectF(r.left(), r.bottom() - cap, r.width(), cap));
    const double f = Fraction();
    // The liquid column is inset by 12% of the width on each side of the body.
    const QRectF inner = body.adjusted(r.width() * 0.12, 0, -r.width() * 0.12, 0);
    // The level rises from the bottom. Example: Fraction 0.25 on an inner height of 100 gives a 25
    // px level whose top is 75 px below the inner top.
    const QRectF level(inner.left(), inner.bottom() - inner.height() * f, inner.width(), inner.height() * f);
    QLinearGradient liquid(level.topLeft(), level.topRight());
    const QColor fill = LookColor(QStringLiteral("LiquidColor"), QColor(30, 110, 220));
    liquid.setColorAt(0, fill.darker(120));
    liquid.setColorAt(0.5, fill.lighter(130));
    liquid.setColorAt(1, fill.darker(130));
    p.setPen(Qt::NoPen);
    // A translucent dark fill marks the empty column before the liquid is painted over it.
    p.setBrush(QColor(40, 40, 40, 60));
    p.drawRect(inner);
    p.setBrush(liquid);
    p.drawRect(level);
    p.setPen(Qt::black);
    p.setFont(ScaledFont(rr, 0.12));
    // Shows Position, not Value, with Precision decimals and the units appended directly.
    p.drawText(inner, Qt::AlignCenter, fixed(Position(), Precision()) + UnitsText());
}

// ---- kind 5: seven segments ----------------------------------------------------

TiSevenSegmentAnalog::TiSevenSegmentAnalog(QWidget *parent) : TiInstrument(5, parent)
{
    setPrecision(1);
    resize(120, 40);
}

void TiSevenSegmentAnalog::Draw(QPainter &p, const QRect &rr) const
{
    QRect r = rr;
    // Background first; DrawBorder then shrinks r so the digits sit inside the border.
    p.fillRect(r, LookColor(QStringLiteral("BackGroundColor"), Qt::black));
    DrawBorder(p, r);
    // a display of more digits than any panel holds is drawn with kMaxDigits
    const int digits = std::clamp(LookText(QStringLiteral("DigitCount"), QStringLiteral("5")).toInt(), 1, kMaxDigits);
    // Shows Value; a leading minus gets its own digit cell.
    QString text = fixed(Value(), Precision());
    const int dot = text.indexOf(QLatin1Char('.'));
    QString plain = text;
    // The point takes no cell of its own: it is removed here and later drawn as a dot in the digit
    // before it.
    plain.remove(QLatin1Char('.'));
    // Shorter text is padded on the left with blanks, which drawSevenSegments shows as unlit
    // digits. Longer text is kept whole and the cells get narrower.
    if (plain.size() < digits)
        plain = QString(digits - plain.size(), QLatin1Char(' ')) + plain;
    // Example: 3.14 on 5 digits gives plain "  314" with 2 decimals after the point, so dotAt = 5
    // - 2 - 1 = 2, the cell holding 3.
    const int dotAt = dot < 0 ? -1 : plain.size() - (text.size() - dot - 1) - 1; // digit before the point
    // Two pixels of margin on each side; the cells share the remaining width.
    const double cell = double(r.width() - 4) / plain.size();
    const QColor on = LookColor(QStringLiteral("SegmentOnColor"), QColor(255, 40, 30));
    const QColor off = LookColor(QStringLiteral("SegmentOffColor"), QColor(50, 10, 10));
    for (int i = 0; i < plain.size(); ++i) {
        const QRectF c(r.left() + 2 + i * cell, r.top() + 2, cell, r.height() - 4);
        drawSevenSegments(p, c, plain[i], on, off);
        if (i == dotAt) {
            const double d = std::max(2.0, cell * 0.1);
            p.setBrush(on);
            // The dot sits in the cell's bottom-right corner, beside the 75%-wide digit.
            p.drawEllipse(QRectF(c.right() - d * 1.3, c.bottom() - d * 1.5, d, d));
        }
    }
}

// ---- kind 6: odometer ----------------------------------------------------------

TiOdometer::TiOdometer(QWidget *parent) : TiInstrument(6, parent)
{
    setPrecision(1);
    resize(120, 32);
}

void TiOdometer::Draw(QPainter &p, const QRect &rr) const
{
    QRect r = rr;
    p.fillRect(r, LookColor(QStringLiteral("BackGroundColor"), QColor(40, 40, 40)));
    DrawBorder(p, r);
    // DigitCount is the number of whole-number wheels; Precision adds decimal wheels to their
    // right.
    const int whole = std::clamp(LookText(QStringLiteral("DigitCount"), QStringLiteral("6")).toInt(), 1, kMaxDigits);
    const int decimals = Precision();
    // The wheels show magnitude only, so a negative value rolls as its absolute value.
    const double v = std::fabs(Value());
    QString text = fixed(v, decimals);
    text.remove(QLatin1Char('.'));
    const int total = whole + decimals;
    // Only the lowest total digits are kept, and the rest is padded with zeros. Example: 123.4
    // with 6 whole wheels and one decimal becomes "0001234". A number with more whole digits than
    // wheels shows only its lower digits.
    text = text.right(total).rightJustified(total, QLatin1Char('0'));
    const double cell = double(r.width() - 2) / total;
    QFont f = ScaledFont(r, 0.7);
    // The glyph size is set from the strip height, replacing the size ScaledFont took from the
    // smaller side.
    f.setPixelSize(std::max(6, int(r.height() * 0.65)));
    f.setBold(true);
    p.setFont(f);
    // the lowest wheel turns continuously: its next digit rolls in
    const double scaled = v * std::pow(10.0, decimals);
    // roll is the fraction below the last shown digit. Example: 12.34 with one decimal gives
    // scaled 123.4 and roll 0.4, so the last wheel's 3 moves up 40% of the cell while the 4 enters
    // from below.
    const double roll = scaled - std::floor(scaled);
    for (int i = 0; i < total; ++i) {
        const QRectF c(r.left() + 1 + i * cell, r.top() + 1, cell - 1, r.height() - 2);
        // Wheels past the whole-number count are decimal wheels, drawn in DecimalColor with white
        // digits.
        const bool fraction = i >= whole;
        // The vertical gradient darkens the top and bottom edges to suggest a drum.
        QLinearGradient g(c.topLeft(), c.bottomLeft());
        const QColor base =
            fraction ? LookColor(QStringLiteral("DecimalColor"), QColor(200, 30, 30)) : QColor(250, 250, 250);
        g.setColorAt(0, base.darker(160));
        g.setColorAt(0.5, base);
        g.setColorAt(1, base.darker(160));
        p.fillRect(c, g);
        p.setPen(fraction ? Qt::white : Qt::black);
        p.save();
        // The clip keeps shifted digits inside their own wheel; save and restore undo it before
        // the next cell.
        p.setClipRect(c);
        const double shift = i == total - 1 ? roll * c.height() : 0;
        p.drawText(c.translated(0, -shift), Qt::AlignCenter, QString(text[i]));
        // The incoming digit wraps from 9 to 0.
        if (shift > 0)
            p.drawText(c.translated(0, c.height() - shift), Qt::AlignCenter,
                       QString::number((text[i].digitValue() + 1) % 10));
        p.restore();
    }
}

// ---- kind 7: thermometer -------------------------------------------------------

TiThermometer::TiThermometer(QWidget *parent) : TiInstrument(7, parent)
{
    resize(50, 150);
}

void TiThermometer::Draw(QPainter &p, const QRect &rr) const
{
    const QRectF r = QRectF(rr).adjusted(2, 2, -2, -2);
    // The tube is 22% of the width (at least 4 px), centred at 35% of the width so the scale
    // labels fit to its right. The bulb is 2.2 tube widths across.
    const double tubeW = std::max(4.0, r.width() * 0.22);
    const double bulb = tubeW * 2.2;
    const double cx = r.left() + r.width() * 0.35;
    // The tube stops 0.9 bulb widths above the bottom, so its end overlaps the bulb.
    const QRectF tube(cx - tubeW / 2, r.top(), tubeW, r.height() - bulb * 0.9);
    const QColor mercury = LookColor(QStringLiteral("IndicatorColor"), QColor(220, 20, 20));
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(tube, tubeW / 2, tubeW / 2);
    const double f = Fraction();
    // The column rises (tube height - 2) times Fraction above the tube bottom and extends tubeW
    // further down, so it stays joined to the bulb even at 0.
    const QRectF column(tube.left() + 2, tube.bottom() - (tube.height() - 2) * f, tube.width() - 4,
                        (tube.height() - 2) * f + tubeW);
    p.setPen(Qt::NoPen);
    p.setBrush(mercury);
    p.drawRect(column);
    p.setPen(QPen(Qt::black, 1));
    // The bulb still uses the mercury brush and covers the column's lower end.
    p.drawEllipse(QPointF(cx, r.bottom() - bulb / 2), bulb / 2, bulb / 2);
    p.setFont(ScaledFont(rr, 0.12));
    // Six ticks at fifths, labelled from PositionMin to PositionMax. The top tick sits half a tube
    // width below the tube top, clear of its rounded end.
    for (int i = 0; i <= 5; ++i) {
        const double y = tube.bottom() - (tube.height() - tubeW / 2) * i / 5.0;
        p.drawLine(QPointF(tube.right() + 2, y), QPointF(tube.right() + 6, y));
        const double v = PositionMin() + (PositionMax() - PositionMin()) * i / 5.0;
        p.drawText(QRectF(tube.right() + 7, y - 7, r.right() - tube.right() - 7, 14), Qt::AlignLeft | Qt::AlignVCenter,
                   fixed(v, TickLabelPrecision()));
    }
}

// ---- kind 8: XY plot -----------------------------------------------------------

TiXYPlot::TiXYPlot(QWidget *parent) : TiInstrument(8, parent)
{
    // The live chart is a child QChartView covering the widget: one line series on two value axes,
    // both starting at 0..100.
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    auto *series = new QLineSeries;
    chart->addSeries(series);
    auto *ax = new QValueAxis, *ay = new QValueAxis;
    ax->setRange(0, 100);
    ay->setRange(0, 100);
    chart->addAxis(ax, Qt::AlignBottom);
    chart->addAxis(ay, Qt::AlignLeft);
    series->attachAxis(ax);
    series->attachAxis(ay);
    auto *view = new QChartView(chart, this);
    view->setObjectName(QStringLiteral("XYPlotChart"));
    view->setRenderHint(QPainter::Antialiasing);
    // Kept so AddXY, SettingsApplied and PointCount can reach the view and series; they cast back
    // to the concrete types.
    m_view = view;
    m_series = series;
    resize(200, 150);
}

void TiXYPlot::resizeEvent(QResizeEvent *e)
{
    // Keeps the chart view covering the whole widget whenever it is resized.
    TiInstrument::resizeEvent(e);
    if (m_view)
        m_view->setGeometry(rect());
}

void TiXYPlot::AddXY(double x, double y)
{
    auto *series = static_cast<QLineSeries *>(m_series);
    // The point is appended first so the bounds loop below includes it.
    series->append(x, y);
    auto *chart = static_cast<QChartView *>(m_view)->chart();
    const auto axes = chart->axes();
    // On every call the axes are refitted to the bounds of all points, which walks the whole
    // series. Example: a first point (5, 5) gives both axes 5..6, since equal bounds are widened
    // by one to avoid an empty range.
    double x0 = x, x1 = x, y0 = y, y1 = y;
    for (const QPointF &pt : series->points()) {
        x0 = std::min(x0, pt.x()), x1 = std::max(x1, pt.x());
        y0 = std::min(y0, pt.y()), y1 = std::max(y1, pt.y());
    }
    for (QAbstractAxis *a : axes) {
        if (a->orientation() == Qt::Horizontal)
            a->setRange(x0, x1 > x0 ? x1 : x0 + 1);
        else
            a->setRange(y0, y1 > y0 ? y1 : y0 + 1);
    }
}

void TiXYPlot::SettingsApplied()
{
    // Replaces rather than extends: every ApplySettings rebuilds the series from the Points look
    // entry.
    static_cast<QLineSeries *>(m_series)->clear();
    const QVariantList points = Look(QStringLiteral("Points")).toList();
    for (const QVariant &pt : points) {
        // Each point must be a two-element list of finite numbers; anything else is skipped
        // without stopping the load.
        const QVariantList xy = pt.toList();
        bool okX = false, okY = false;
        if (xy.size() == 2) {
            const double x = xy[0].toDouble(&okX), y = xy[1].toDouble(&okY);
            if (okX && okY && std::isfinite(x) && std::isfinite(y))
                AddXY(x, y);
        }
    }
}

int TiXYPlot::PointCount() const
{
    return static_cast<QLineSeries *>(m_series)->count();
}

void TiXYPlot::Draw(QPainter &p, const QRect &rr) const
{
    // the designer's still picture: a frame with axes and a grid
    const QRectF r = QRectF(rr).adjusted(1, 1, -1, -1);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(LookColor(QStringLiteral("BackGroundColor"), Qt::white));
    p.drawRect(r);
    // The plot area leaves 12% of the width on the left and 15% of the height at the bottom, with
    // smaller margins on the right and top.
    const QRectF plot = r.adjusted(r.width() * 0.12, r.height() * 0.08, -r.width() * 0.05, -r.height() * 0.15);
    p.setPen(QPen(QColor(210, 210, 210), 1, Qt::DotLine));
    // Four dotted lines each way split the plot into a 5x5 grid.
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

// ---- kind 9: LED bar -----------------------------------------------------------

TiLedBar::TiLedBar(QWidget *parent) : TiInstrument(9, parent)
{
    // By default the bar is horizontal and fills toward the right.
    setSegmentDirection(idRight);
    resize(150, 24);
}

int TiLedBar::SegmentCount() const
{
    // 20 segments unless the look says otherwise. Non-numeric text gives 0 and so 1 segment, and
    // counts above 1000 are capped.
    return std::clamp(LookText(QStringLiteral("SegmentCount"), QStringLiteral("20")).toInt(), 1, 1000);
}

int TiLedBar::LitSegments() const
{
    if (!(PositionMax() > PositionMin()))
        return 0;
    // The tiny epsilon keeps floating-point rounding from losing a segment. Example: Fraction 0.3
    // on 20 segments may come out as 5.9999999, which still lights 6.
    return int(std::floor(Fraction() * SegmentCount() + 1e-9));
}

void TiLedBar::Draw(QPainter &p, const QRect &rr) const
{
    QRect r = rr;
    p.fillRect(r, LookColor(QStringLiteral("BackGroundColor"), QColor(20, 20, 20)));
    DrawBorder(p, r);
    const int n = SegmentCount();
    const int lit = LitSegments();
    // Only idRight and idLeft are horizontal; every other direction value stacks the segments
    // vertically.
    const bool horizontal = SegmentDirection() == idRight || SegmentDirection() == idLeft;
    const double span = (horizontal ? r.width() : r.height()) - 2.0;
    const double step = span / n;
    const QColor on = LookColor(QStringLiteral("SectionColor1"), QColor(40, 230, 40));
    const QColor off = LookColor(QStringLiteral("OffColor"), QColor(30, 60, 30));
    p.setPen(Qt::NoPen);
    for (int i = 0; i < n; ++i) {
        int slot = i;
        // Left and Up reverse the slot order, so the bar fills from the right or from the bottom.
        // Right and Down fill from the left or from the top.
        if (SegmentDirection() == idLeft || SegmentDirection() == idUp)
            slot = n - 1 - i;
        // Each segment is one step long minus a 2 px gap, spread over the span inside a 1 px
        // margin.
        QRectF seg = horizontal ? QRectF(r.left() + 1 + slot * step + 1, r.top() + 2, step - 2, r.height() - 4)
                                : QRectF(r.left() + 2, r.top() + 1 + slot * step + 1, r.width() - 4, step - 2);
        // i counts in fill order, so the first lit segments are the ones nearest the bar's
        // starting end.
        p.setBrush(i < lit ? on : off);
        p.drawRect(seg);
    }
}

// ---- kind 10: round LED --------------------------------------------------------

TiLedRound::TiLedRound(QWidget *parent) : TiInstrument(10, parent)
{
    resize(30, 30);
}

void TiLedRound::Draw(QPainter &p, const QRect &rr) const
{
    // The LED is a circle in the centred square, one pixel in from the edge to leave room for its
    // outline.
    const QRectF sq = square(rr).adjusted(1, 1, -1, -1);
    const QColor on = LookColor(QStringLiteral("ActiveColor"), QColor(0, 230, 0));
    const QColor off = LookColor(QStringLiteral("InactiveColor"), QColor(0, 80, 0));
    const QColor c = Active() ? on : off;
    QRadialGradient g(sq.center() - QPointF(sq.width() / 5, sq.height() / 5), sq.width() * 0.7);
    // The highlight is much brighter when on, for a glowing look, and only slightly lifted when
    // off.
    g.setColorAt(0, c.lighter(Active() ? 190 : 130));
    g.setColorAt(1, c);
    p.setPen(QPen(QColor(60, 60, 60), std::max(1.0, sq.width() / 15)));
    p.setBrush(g);
    p.drawEllipse(sq);
}

// ---- kind 11: analog display ---------------------------------------------------

TiAnalogDisplay::TiAnalogDisplay(QWidget *parent) : TiInstrument(11, parent)
{
    resize(100, 30);
}

void TiAnalogDisplay::Draw(QPainter &p, const QRect &rr) const
{
    QRect r = rr;
    p.fillRect(r, LookColor(QStringLiteral("BackGroundColor"), Qt::white));
    DrawBorder(p, r);
    QFont f = ScaledFont(r, 0.6);
    // Text height is 60% of the height left inside the border.
    f.setPixelSize(std::max(6, int(r.height() * 0.6)));
    p.setFont(f);
    p.setPen(LookColor(QStringLiteral("FontColor"), Qt::black));
    // Right-aligned with 3 px of padding. ValueText gives Value with Precision decimals, and the
    // units follow without a space.
    p.drawText(r.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, ValueText() + UnitsText());
}

// ---- factory -------------------------------------------------------------------

TiInstrument *CreateInstrument(int kind, QWidget *parent)
{
    // Each case number matches the kind its constructor passes to TiInstrument, so a stored
    // InstrumentKind selects the same class. Unknown kinds return nullptr.
    switch (kind) {
    case 0:
        return new TiSwitchRocker(parent);
    case 1:
        return new TiSwitchRotary(parent);
    case 2:
        return new TiAngularLogGauge(parent);
    case 3:
        return new TiKnob(parent);
    case 4:
        return new TiTank(parent);
    case 5:
        return new TiSevenSegmentAnalog(parent);
    case 6:
        return new TiOdometer(parent);
    case 7:
        return new TiThermometer(parent);
    case 8:
        return new TiXYPlot(parent);
    case 9:
        return new TiLedBar(parent);
    case 10:
        return new TiLedRound(parent);
    case 11:
        return new TiAnalogDisplay(parent);
    default:
        return nullptr;
    }
}

TiInstrument *CreateInstrument(const TfrIoCompView &obj, QWidget *parent)
{
    // With a parent, the Qt parent owns the widget; without one, the caller must delete it.
    TiInstrument *w = CreateInstrument(obj.InstrumentKind, parent);
    if (!w)
        return nullptr;
    // The settings map may already resize the widget from its own Width and Height; the object's
    // positive Width and Height then take precedence.
    w->ApplySettings(obj.Instrument);
    if (obj.Width > 0 && obj.Height > 0)
        w->resize(obj.Width, obj.Height);
    return w;
}

void InstallInstrumentPainter()
{
    // Registers a callback that draws stored objects without showing widgets. Each call builds a
    // parentless instrument of the object's kind, loads its settings, draws on the given painter
    // and destroys the instrument when the call ends.
    TfrIoCompView::SetInstrumentPainter([](QPainter &p, const TfrIoCompView &obj, const QRect &r) {
        std::unique_ptr<TiInstrument> w(CreateInstrument(obj.InstrumentKind, nullptr));
        if (!w)
            return;
        w->ApplySettings(obj.Instrument);
        // save and restore leave the caller's pen, brush, font and render hints as they were,
        // since Draw changes them freely.
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        // Draws into the caller's rect, not the widget size, so the picture fits the object's
        // place whatever Width and Height its settings hold.
        w->Draw(p, r);
        p.restore();
    });
}

} // namespace scada
