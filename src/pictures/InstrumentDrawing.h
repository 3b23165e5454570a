#pragma once
// The look of the instrument kinds 0..11: their settings (the properties and
// appearance values an instrument object stores) and their drawing with
// QPainter into any rectangle. The picture painting draws instrument objects
// with it; the controls in pictures/instruments/ add the input handling.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QPainter;

namespace scada {

enum TiBorderStyle { ibsNone = 0, ibsRaised = 1, ibsLowered = 2 };
enum TiSegmentDirection { idLeft = 0, idRight = 1, idUp = 2, idDown = 3 };

// Instrument kinds 0..11 and their control class names.
QString InstrumentClassName(int kind);

// The settings of one instrument: every property plus the appearance values
// (colours as "...Color" keys holding 0x00BBGGRR numbers, texts and fonts)
// in Look. Copying is the default.
struct InstrumentSettings {
    int Kind = 0;
    int Tag = 0;
    double Position = 0;
    double PositionMin = 0;
    double PositionMax = 100;
    double Value = 0;
    bool Active = false;
    int Precision = 2;
    QString UnitsText;
    int BorderStyle = ibsNone;
    int TickLabelPrecision = 0;
    int PositionDisplayPrecision = 0;
    bool ShowPostionDisplay = false;
    int SectionCount = 1;
    int SegmentDirection = idRight;
    double SectionEnd1 = 0;
    double SectionEnd2 = 0;
    // OPC items bound to the control; this system has no OPC client, so it
    // stays 0 unless a stored setting says otherwise.
    int OPCItemCount = 0;
    QVariantMap Look;

    // The defaults of a kind (and its size when nothing says otherwise).
    static InstrumentSettings ForKind(int kind);
    static QSize DefaultSize(int kind);

    // Takes over stored settings; unknown keys are kept in Look. A stored
    // Width and Height (each 1..9999) come back in size, if given.
    void Apply(const QVariantMap &settings, QSize *size = nullptr);
    // The settings to store: every property and appearance value, with the
    // given size as Width and Height.
    QVariantMap ToMap(const QSize &size) const;

    QColor LookColor(const QString &key, const QColor &fallback) const;
    QString LookText(const QString &key, const QString &fallback) const;
    // The text a digital display shows: Value with Precision decimals.
    QString ValueText() const;
    // The position as a fraction 0..1 of the range.
    double Fraction() const;
    // LED bar: its segments and how many are lit.
    int SegmentCount() const;
    int LitSegments() const;
    // A font from the "<key>Name"/"<key>Bold" values, sized as a share of
    // the rectangle's smaller side.
    QFont ScaledFont(const QRect &r, double share, const QString &key = QStringLiteral("Font")) const;
};

// Paints an instrument into r of any painter (antialiased; the painter's
// state is kept).
void DrawInstrument(QPainter &p, const InstrumentSettings &s, const QRect &r);

// Knob: the position a press or drag at pos selects on a control of the
// given size.
double KnobPositionAt(const InstrumentSettings &s, const QSize &size, const QPoint &pos);

} // namespace scada
