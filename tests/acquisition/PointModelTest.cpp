/*
 * Unit tests of PointModel's free functions, each built from plain TFtuRec values or byte arrays
 * with no database or runtime. They cover digital decoding from three status bytes by unit size,
 * analog scaling from a reply frame, channel masks from the flag table, packing a point reference
 * into one number and back, and the Blocks.inf byte layout.
 */
#include "acquisition/PointModel.h"

#include "common/Errors.h"

#include <gtest/gtest.h>

#include <set>

using namespace scada;

namespace {
// Collects the index of each digital slot whose state is set.
std::set<int> onPoints(const TFtuRec &u)
{
    std::set<int> on;
    for (int i = 0; i < kDigitalSlots; ++i)
        if (u.yx[i].state)
            on.insert(i);
    return on;
}
} // namespace

TEST(PointModel, DigitalDecodingBySize)
{
    struct Case {
        uint8_t size, b5, b6, b19;
        std::set<int> on;
    };
    // For size 1, byte 5 bits 0-7 give points 0-7, byte 6 bits 0-3 give 8-11, and byte 19 gives
    // 12-19, so 0x81, 0x0F, 0x01 yields 0, 7, 8-11 and 12. For size 0, byte 5 bits 0-5 give points
    // 0-5, byte 6 is unused, and byte 19 bits 0 and 1 give 6 and 7, so 0xF3 yields only 6 and 7.
    const Case cases[] = {
        {1, 0x81, 0x0F, 0x01, {0, 7, 8, 9, 10, 11, 12}},
        {1, 0x00, 0xF0, 0x80, {19}},   // bits 4-7 of byte 6 are not inputs
        {0, 0x00, 0xFF, 0xF3, {6, 7}}, // 10 channels: bits 4-7 of byte 19 ignored
        {0, 0xFF, 0x00, 0x00, {0, 1, 2, 3, 4, 5}},
    };
    for (const Case &c : cases) {
        TFtuRec u;
        u.size = c.size;
        for (auto &p : u.yx)
            p.state = true; // every decoded point is overwritten
        // Slots past the decoded count (20 for size 1, 10 otherwise) are cleared so only decoded
        // points can appear. Decoded slots start true, so a zero bit must actively clear them.
        for (int i = c.size == 1 ? 20 : 10; i < kDigitalSlots; ++i)
            u.yx[i].state = false;
        DecodeDigital(u, c.b5, c.b6, c.b19);
        EXPECT_EQ(onPoints(u), c.on) << int(c.size) << " " << int(c.b5);
    }
    TFtuRec odd;
    // Size 5 is neither 0 nor 1.
    odd.size = 5;
    odd.yx[0].state = true;
    DecodeDigital(odd, 0, 0, 0);
    EXPECT_TRUE(odd.yx[0].state) << "units of other sizes are not decoded";
}

TEST(PointModel, AnalogDecodingScalesOnlyAnalogChannels)
{
    TFtuRec u;
    u.yc[0].kind = "Yc";
    u.yc[0].coefficientA = 2.0;
    u.yc[0].coefficientB = 0.5;
    u.yc[1].kind = "Yx";
    u.yc[1].value = 7;
    u.yc[11].kind = "Yc";
    u.yc[11].coefficientA = 10;
    u.yc[12].kind = "Yc";
    u.yc[12].value = 3;
    // Channel c is read from frame[18 - c]: index 18 for channel 0, 17 for channel 1, 7 for
    // channel 11. Channel 0 scales as 200 * 2.0 + 0.5 = 40.5, and channel 1, marked Yx, keeps its
    // 7.
    uint8_t frame[26] = {};
    frame[18] = 200; // channel 0
    frame[17] = 99;  // channel 1
    frame[7] = 255;  // channel 11
    DecodeAnalog(u, frame);
    EXPECT_DOUBLE_EQ(u.yc[0].value, 40.5);
    EXPECT_DOUBLE_EQ(u.yc[1].value, 7);
    EXPECT_DOUBLE_EQ(u.yc[11].value, 255);
    EXPECT_DOUBLE_EQ(u.yc[12].value, 3) << "channels 12-19 are never written";
}

TEST(PointModel, AnalogMaskAndReferences)
{
    AnalogFlagTable flags{};
    flags[3][0] = flags[3][9] = flags[3][19] = true;
    // Bit n is set for each flagged channel n of the row: 1 + 512 + 524288. A row with no flags
    // gives 0.
    EXPECT_EQ(AnalogMask(flags, 3), (1u << 0) | (1u << 9) | (1u << 19));
    EXPECT_EQ(AnalogMask(flags, 2), 0u);
    EXPECT_EQ(AnalogMask(flags, 61), 0u);

    // Reference (0, 1, 0) packs to 255. The loop checks the round trip at unit 60, item 19, and at
    // items 254 and 128.
    EXPECT_EQ(EncodeReference(0, 1, 0), 255);
    EXPECT_EQ(DecodeReference(255), (PointRef{0, 1, 0}));
    for (PointRef r : {PointRef{0, 0, 0}, PointRef{0, 60, 19}, PointRef{1, 2, 254}, PointRef{0, 3, 128}})
        EXPECT_EQ(DecodeReference(EncodeReference(r.station, r.unit, r.item)), r);
}

TEST(PointModel, BlocksFileLayout)
{
    // U = 2; first list empty; second list one timer block.
    const QByteArray file = QByteArray::fromHex("02"
                                                "00"
                                                "01"
                                                "07"
                                                "03"
                                                "00008040"
                                                "39300000");
    // Read as little-endian, 00008040 is the float 4.0 and 39300000 is 12345. Re-encoding must
    // give the same bytes.
    const auto lists = DecodeBlocksFile(file);
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_TRUE(lists[0].empty());
    ASSERT_EQ(lists[1].size(), 1u);
    EXPECT_EQ(lists[1][0].type, 7);
    EXPECT_EQ(lists[1][0].position, 3);
    EXPECT_FLOAT_EQ(lists[1][0].timeUnit, 4.0f);
    EXPECT_EQ(lists[1][0].parameter, 12345);
    EXPECT_EQ(EncodeBlocksFile(lists), file);

    // Empty input gives no lists. Input cut inside a block, or one announcing three lists with a
    // single count byte, throws EReadError.
    EXPECT_TRUE(DecodeBlocksFile(QByteArray()).empty());
    EXPECT_THROW(DecodeBlocksFile(file.left(file.size() - 2)), EReadError);
    EXPECT_THROW(DecodeBlocksFile(QByteArray::fromHex("0301")), EReadError);
}
