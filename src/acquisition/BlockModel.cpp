/*
 * Decodes and encodes a function block's parameter by its type code. Timers (7, 8, 9, 11, 12) keep
 * four digits in bytes 10-11, counters (14, 15) keep six digits in bytes 9-11, and the comparator
 * (17) keeps one raw byte. The same three-way split sets the knob scale and the display scaling:
 * timers are counted in hundredths, the comparator in tenths and counters in whole counts.
 */
#include "acquisition/BlockModel.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace scada {

namespace {
// Nearest integer, halves to even, whatever the current floating-point
// rounding mode; saturated to the 32-bit range, 0 for NaN and infinities.
int32_t roundEvenSaturated(double v)
{
    // Non-finite input is answered before rounding, since NaN would pass through the clamp below
    // unchanged.
    if (!std::isfinite(v))
        return 0;
    // The caller's rounding mode is saved and restored around nearbyint, so 2.5 gives 2 and 3.5
    // gives 4 whatever mode the caller had set.
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(v);
    std::fesetround(saved);
    // Clamping before the conversion keeps it defined, since converting a double outside the
    // int32_t range is undefined behaviour; 3e9 becomes 2147483647.
    return int32_t(std::clamp(r, -2147483648.0, 2147483647.0));
}
} // namespace

bool IsTimerBlock(int type)
{
    return type == 7 || type == 8 || type == 9 || type == 11 || type == 12;
}

bool IsCounterBlock(int type)
{
    return type == 14 || type == 15;
}

QString BlockTypeName(int code)
{
    static const char *const names[] = {"AND",
                                        "OR",
                                        "NOT",
                                        "XOR",
                                        "NAND",
                                        "NOR",
                                        "On Delay",
                                        "Off Delay",
                                        "Puls Shaping",
                                        "Step On/ Step Off Relays",
                                        "Blinker",
                                        "On delay",
                                        "RS relay",
                                        "Up counter",
                                        "Down counter",
                                        "Time Clock",
                                        "Analog comperator",
                                        "Telephone Generator",
                                        "Playing Block",
                                        "Recording Block"};
    // Index is code minus one, so code 17 gives the seventeenth text; 0 or 21 would fall outside
    // the 20 names.
    if (code < 1 || code > 20)
        return QString();
    return QString::fromLatin1(names[code - 1]);
}

// ------------------------------------------------------------- records --

int TimerValueOf(const Frame &r)
{
    // Byte 10 supplies the hundreds and byte 11 the units: decoded 12 and 34 give 1234.
    return FromBcd(r[10]) * 100 + FromBcd(r[11]);
}

int CounterValueOf(const Frame &r)
{
    // Three two-digit groups, most significant first: decoded 12, 34 and 56 give 123456.
    return FromBcd(r[9]) * 10000 + FromBcd(r[10]) * 100 + FromBcd(r[11]);
}

void ReadBlockRecord(TBlockRec &b, const Frame &f)
{
    b.type = f[4];
    if (b.type == kComparatorBlock) {
        // Comparators and counters get time unit 0, so a unit left in a reused TBlockRec from an
        // earlier type does not remain.
        b.timeUnit = 0;
        b.parameter = (f[5] == 0x00 || f[5] == 0xFF) ? f[10] : f[11];
    } else if (IsCounterBlock(b.type)) {
        b.timeUnit = 0;
        b.parameter = CounterValueOf(f);
    } else {
        // Only timers read byte 9 as a time unit, because counters use it as their top digit pair.
        b.timeUnit = f[9];
        b.parameter = TimerValueOf(f);
    }
}

void PutTimerValue(Frame &record, int32_t value)
{
    // Only the low 16 bits are kept before the split: 1234 writes 12 into byte 10 and 34 into byte
    // 11.
    const int v = int(uint32_t(value) & 0xFFFF);
    record[10] = ToBcd(v / 100);
    record[11] = ToBcd(v % 100);
}

void PutCounterValue(Frame &record, int32_t value)
{
    // The split mirrors CounterValueOf: 123456 writes 12, 34 and 56 into bytes 9, 10 and 11.
    record[9] = ToBcd(value / 10000);
    record[10] = ToBcd((value % 10000) / 100);
    record[11] = ToBcd(value % 100);
}

bool PutComparatorValue(Frame &record, int32_t value)
{
    // The record's own type byte is checked, so a record of any other block is left untouched.
    if (record[4] != kComparatorBlock)
        return false;
    auto threshold = [](uint8_t b) { return b == 0x00 || b == 0xFF; };
    int at = -1;
    if (threshold(record[5]))
        at = 10;
    else if (threshold(record[7]))
        at = 11;
    if (at < 0)
        return false;
    // Only the low byte of value is stored, so 300 writes 44.
    record[size_t(at)] = uint8_t(value & 0xFF);
    return true;
}

// --------------------------------------------------------------- knobs --

int KnobDecimals(int blockType)
{
    if (IsCounterBlock(blockType))
        return 0;
    if (blockType == kComparatorBlock)
        return 1;
    return 2;
}

KnobSetup KnobSetupFor(const TBlockRec &block)
{
    KnobSetup s;
    s.decimals = KnobDecimals(block.type);
    // The positions match the divisors used for display: a comparator parameter of 55 opens at 5.5
    // on 0..10, and a timer's 1234 opens at 12.34 on 0..99.99.
    if (block.type == kComparatorBlock) {
        s.maximum = 10;
        s.position = block.parameter / 10.0;
    } else if (IsCounterBlock(block.type)) {
        s.maximum = 999999;
        s.position = block.parameter;
    } else {
        // Every type that is neither a counter nor the comparator gets the timer scale here,
        // including types IsTimerBlock does not list.
        s.maximum = 99.99;
        s.position = block.parameter / 100.0;
    }
    return s;
}

std::optional<int32_t> KnobValueFor(int blockType, double position)
{
    // For a timer, position 0.125 gives 12.5, which rounds to 12 with halves to even.
    if (IsTimerBlock(blockType))
        return roundEvenSaturated(position * 100);
    if (IsCounterBlock(blockType))
        return roundEvenSaturated(position);
    if (blockType == kComparatorBlock)
        return std::min(roundEvenSaturated(position * 10), 100);
    // Types that KnobSetupFor scales as timers but IsTimerBlock rejects end here with no value.
    return std::nullopt;
}

// ------------------------------------------------------- block display --

BlockDisplay BlockDisplayValue(const TBlockRec &block)
{
    BlockDisplay d;
    if (IsCounterBlock(block.type)) {
        d.value = block.parameter;
    } else if (block.type == kComparatorBlock) {
        d.value = block.parameter / 10.0;
        d.units = QStringLiteral(" V");
    } else {
        d.value = block.parameter / 100.0;
        // The float time unit is truncated to int; any unit other than 1, 2 or 4 leaves the units
        // empty, while the value is still divided by 100.
        const int unit = int(block.timeUnit);
        if (unit == 1)
            d.units = QStringLiteral(" H");
        else if (unit == 2)
            d.units = QStringLiteral(" M");
        else if (unit == 4)
            d.units = QStringLiteral(" S");
    }
    return d;
}

} // namespace scada
