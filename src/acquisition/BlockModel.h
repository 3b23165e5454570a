#pragma once
// The rules of a function-block type: which types carry a parameter the
// station writes, how a parameter is stored in the block's record, the
// range and decimals of a knob set up on a block, and what a block display
// shows. The writes, the block display and the instrument set-up all use
// these rules.

#include "acquisition/Frames.h"
#include "acquisition/PointModel.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace scada {

// Block type codes with parameters the station writes.
bool IsTimerBlock(int type);   // 7, 8, 9, 11, 12
bool IsCounterBlock(int type); // 14, 15
inline constexpr int kComparatorBlock = 17;

// Display name of a block type code; empty for codes outside 1..20.
QString BlockTypeName(int code);

// --- records ---------------------------------------------------------------
// Set values read from a record: a timer's BCD bytes 10, 11; a counter's
// BCD bytes 9, 10, 11.
int TimerValueOf(const Frame &record);
int CounterValueOf(const Frame &record);
// The type, time unit and parameter of a block read back from its record
// (the single-block read): a comparator's threshold is byte 10 when byte 5
// is 0x00/0xFF, else byte 11.
void ReadBlockRecord(TBlockRec &block, const Frame &record);

// Set-value bytes of a record for a value (copies of the writers' rules).
void PutTimerValue(Frame &record, int32_t value);   // bytes 10, 11
void PutCounterValue(Frame &record, int32_t value); // bytes 9, 10, 11
// Comparator: byte 10 when byte 5 is 0x00/0xFF, else byte 11 when byte 7 is;
// false when the record is not a comparator or has no threshold byte.
bool PutComparatorValue(Frame &record, int32_t value);

// --- knobs -----------------------------------------------------------------
// Decimals of the knob value display and of the knob itself.
int KnobDecimals(int blockType);
// Knob range prepared for a block type when a picture opens: maximum,
// decimals and the position shown for a stored parameter.
struct KnobSetup {
    double maximum = 99.99;
    int decimals = 2;
    double position = 0;
};
KnobSetup KnobSetupFor(const TBlockRec &block);

// The value written for a knob position, by block type: timers position x
// 100, counters position, comparator position x 10 at most 100, each
// rounded to the nearest integer with halves to even. Empty for other types.
std::optional<int32_t> KnobValueFor(int blockType, double position);

// --- block display ---------------------------------------------------------
// What a block display shows for a block: counters the parameter, the
// comparator parameter / 10 with " V", others parameter / 100 with " H",
// " M" or " S" by the time unit (1, 2, 4), else no units text.
struct BlockDisplay {
    double value = 0;
    QString units;
};
BlockDisplay BlockDisplayValue(const TBlockRec &block);

} // namespace scada
