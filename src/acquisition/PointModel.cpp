/*
 * Lookups and conversions over the point model: finding a unit by address, analog masks,
 * instrument references, the block-list file layout, decoding of reply bytes into point states and
 * values, and keeping live state across a reload.
 */
#include "acquisition/PointModel.h"

#include "common/ByteStream.h"

#include <algorithm>

namespace scada {

// Scans station 0 in order; the first unit with this address wins.
int PointModel::unitByAddress(uint8_t address) const
{
    const TStationRec *st = station();
    if (!st)
        return -1;
    for (size_t i = 0; i < st->units.size(); ++i)
        if (st->units[i].address == address)
            return int(i);
    return -1;
}

void PointModel::clear()
{
    *this = PointModel();
}

// A row outside 0..60 gives 0. Example: analog channels 0 and 3 give 0x9.
uint32_t AnalogMask(const AnalogFlagTable &flags, int row)
{
    if (row < 0 || row >= kMaxUnits)
        return 0;
    uint32_t mask = 0;
    for (int i = 0; i < kChannels; ++i)
        if (flags[row][i])
            mask |= 1u << i;
    return mask;
}

// Example: station 0, unit 2, item 5 gives 515, which decodes back to 0, 2, 5. The parts come back
// unchanged only while item is below 255 and unit * 255 + item is below 65535.
int EncodeReference(int station, int unit, int item)
{
    return station * 65535 + unit * 255 + item;
}

PointRef DecodeReference(int reference)
{
    return PointRef{reference / 65535, (reference % 65535) / 255, reference % 255};
}

// Empty input gives no lists. Each entry reads type, position, a 4-byte float and then a 4-byte
// integer.
std::vector<TBlocks> DecodeBlocksFile(const QByteArray &bytes)
{
    std::vector<TBlocks> lists;
    if (bytes.isEmpty())
        return lists;
    ByteReader r(bytes);
    const int u = r.u8();
    lists.resize(u);
    for (int i = 0; i < u; ++i) {
        const int b = r.u8();
        lists[i].reserve(b);
        for (int k = 0; k < b; ++k) {
            TBlockRec rec;
            rec.type = r.u8();
            rec.position = r.u8();
            rec.timeUnit = r.f32();
            rec.parameter = r.i32();
            lists[i].push_back(rec);
        }
    }
    return lists;
}

QByteArray EncodeBlocksFile(const std::vector<TBlocks> &lists)
{
    ByteWriter w;
    // Both counts are single bytes, so lists past the 255th and entries past kMaxBlocksPerUnit are
    // dropped.
    const size_t u = std::min<size_t>(lists.size(), 255);
    w.u8(uint8_t(u));
    for (size_t i = 0; i < u; ++i) {
        const size_t b = std::min<size_t>(lists[i].size(), kMaxBlocksPerUnit);
        w.u8(uint8_t(b));
        for (size_t k = 0; k < b; ++k) {
            const TBlockRec &rec = lists[i][k];
            w.u8(rec.type);
            w.u8(rec.position);
            w.f32(rec.timeUnit);
            w.i32(rec.parameter);
        }
    }
    return w.data();
}

void DecodeDigital(TFtuRec &unit, uint8_t b5, uint8_t b6, uint8_t b19)
{
    auto bit = [](uint8_t b, int k) { return ((b >> k) & 1) != 0; };
    // A 20-channel unit takes b5 bits 0-7 for channels 0-7, b6 bits 0-3 for channels 8-11 and b19
    // for channels 12-19. A 10-channel unit takes b5 bits 0-5 and b19 bits 0-3 for channels 6-9.
    // Other sizes change nothing.
    if (unit.size == 1) {
        for (int k = 0; k < 8; ++k)
            unit.yx[k].state = bit(b5, k);
        for (int k = 0; k < 4; ++k)
            unit.yx[8 + k].state = bit(b6, k);
        for (int k = 0; k < 8; ++k)
            unit.yx[12 + k].state = bit(b19, k);
    } else if (unit.size == 0) {
        for (int k = 0; k < 6; ++k)
            unit.yx[k].state = bit(b5, k);
        for (int k = 0; k < 4; ++k)
            unit.yx[6 + k].state = bit(b19, k);
    }
}

void DecodeAnalog(TFtuRec &unit, const uint8_t *frame)
{
    for (int i = 0; i < 12; ++i) {
        TYcRec &p = unit.yc[i];
        if (p.kind != QLatin1String("Yc"))
            continue;
        // Channel i comes from byte 18 - i, so channel 0 is byte 18 and channel 11 is byte 7.
        // Example: raw 200 with A 5 and B -10 gives 200 * 5 / 10 - 10 = 90.
        const uint8_t raw = frame[18 - i];
        p.value = raw * p.coefficientA / 10.0 + p.coefficientB;
    }
}

void CarryLiveStates(PointModel &fresh, const PointModel &old)
{
    TStationRec *now = fresh.station();
    const TStationRec *before = old.station();
    if (!now || !before)
        return;
    // Each fresh unit takes the first old unit that matches on all three keys; unmatched units
    // keep their freshly loaded values.
    for (TFtuRec &u : now->units)
        for (const TFtuRec &o : before->units)
            if (o.name == u.name && o.address == u.address && o.size == u.size) {
                for (size_t ch = 0; ch < u.yx.size(); ++ch) {
                    u.yx[ch].state = o.yx[ch].state;
                    u.yx[ch].previous = o.yx[ch].previous;
                }
                for (size_t ch = 0; ch < u.yc.size(); ++ch) {
                    u.yc[ch].value = o.yc[ch].value;
                    u.yc[ch].lastRecorded = o.yc[ch].lastRecorded;
                }
                for (size_t ch = 0; ch < u.ym.size(); ++ch)
                    u.ym[ch].value = o.ym[ch].value;
                u.lastReply = o.lastReply;
                u.silentSince = o.silentSince;
                u.previousFromHistory = o.previousFromHistory;
                u.fault = o.fault;
                break;
            }
}

} // namespace scada
