// The Layer III steps on hand-made granules, and the transforms against their definitions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/rtl/mem.h"
#include "sound/mp3/mp3int.h"

namespace {

// Appends bits most significant first.
struct Bits {
    std::vector<uint8_t> bytes;
    uint64_t count = 0;
    // Writes the low `width` bits of `value`. A new zero byte is begun at each multiple of eight,
    // so a partly filled last byte is padded with zeros, while `count` stays the exact number of
    // bits: three one-bits give the byte 0xE0 and a count of 3. Tests pass `count` on as
    // part2_3_length, where the padding must not be included.
    void Put(uint32_t value, uint32_t width) {
        for (uint32_t i = width; i-- > 0; ++count) {
            if (count % 8 == 0)
                bytes.push_back(0);
            if (value >> i & 1)
                bytes.back() |= uint8_t(0x80 >> (count % 8));
        }
    }
    // A character other than '1' writes a zero bit. Adjacent literals in a call join into one
    // string, so the tests can split codes, linbits and signs visibly.
    void PutString(const char* bits) {
        for (; *bits; ++bits)
            Put(*bits == '1', 1);
    }
};

class Mp3Layer3Test : public testing::Test {
protected:
    // The tables that the decoder and the first test read, the Huffman trees among them, must be
    // built before a test runs.
    static void SetUpTestSuite() { Mp3Startup(); }

    void SetUp() override {
        m_mp = MemNewObject<Mp3Stream>(__FILE__, __LINE__);
        memset(m_mp, 0, sizeof(*m_mp));
        m_mp->id = 1;  // MPEG-1 44.1 kHz mono
        m_mp->mode = 3;
        m_mp->channels = 1;
        m_mp->granules = 2;
    }
    void TearDown() override { MemDeleteObject(m_mp); }

    // Decodes `bits` as granule 0's main data with `info`.
    void DecodeGranule(const Bits& bits, const Mp3GranuleInfo& info) {
        // The copy has no bound of its own: a test's bits must fit in the reservoir.
        memcpy(m_mp->reservoir, bits.bytes.data(), bits.bytes.size());
        m_mp->reservoirFill = uint32_t(bits.bytes.size());
        m_mp->mainBitPos = 0;
        m_mp->granule[0][0] = info;
        // The filler shows which lines the decoder wrote: a line expected to be 0 must have been
        // set, and one still holding 0xBEEF was left alone.
        for (uint16_t& v : m_values)
            v = 0xBEEF;
        Mp3DecodeHuffman(m_mp, 0, 0, m_values);
    }

    // Bit 14 is the sign and the low 14 bits are the magnitude, so 0x600E reads as -8206. Bit 15
    // is masked off, so a comparison through this function says nothing about it.
    static int Value(uint16_t word) { return (word & 0x4000) ? -int(word & 0x3FFF) : int(word & 0x3FFF); }

    Mp3Stream* m_mp = nullptr;
    uint16_t m_values[MP3_VALUE_LINES];
};

// A long-block granule at unit gain; fields not set here stay zero, including the window switching
// flag and the scale factor selection. Region 0 covers 15 + 1 bands and region 1 the next 7 + 1,
// which together pass the last band, so region 2 is left empty.
Mp3GranuleInfo LongGranule(uint32_t bigValues, uint32_t table, uint32_t bits) {
    Mp3GranuleInfo g = {};
    g.part2_3_length = bits;
    g.big_values = bigValues;
    g.global_gain = 210;
    g.table_select[0] = g.table_select[1] = g.table_select[2] = table;
    g.region0_count = 15;
    g.region1_count = 7;
    return g;
}

}  // namespace

TEST_F(Mp3Layer3Test, StoredTablesAreCompletePrefixCodesAndTheTreesResolveEachCode) {
    int slotsWithText = 0;
    for (int slot = 0; slot < MP3_HUFF_SLOTS; ++slot) {
        const uint8_t* text = s_mp3HuffText[slot];
        // A slot has either both its code text and its tree or neither.
        ASSERT_EQ(text == nullptr, s_mp3Trees[slot] == nullptr) << slot;
        if (!text)
            continue;
        ++slotsWithText;
        double kraft = 0;
        // Records are five bytes: the pair's x and y, the code length, then a 16-bit code word,
        // low byte first. A 'd' in the place of x ends the list.
        for (const uint8_t* r = text; r[0] != 'd'; r += 5) {
            uint32_t length = r[2];
            uint32_t word = uint32_t(r[3]) | uint32_t(r[4]) << 8;
            // The word holds at most 16 bits, so a longer code begins with implied zeros. With
            // length 19 the first three steps take child 0, and the fourth reads bit 0 of the
            // word: the first stored code bit is the lowest one.
            uint32_t zeros = length > 16 ? length - 16 : 0;
            // A code of length n takes up 2^-n of the code space. Lengths 1, 2 and 2 add up to
            // exactly 1, which is what a complete prefix code must give.
            kraft += std::ldexp(1.0, -int(length));
            uint32_t node = 0;
            for (uint32_t g = 0; g < length; ++g) {
                // A negative x marks an inner node. Meeting a leaf before the last bit means a
                // shorter code ends here.
                ASSERT_LT(s_mp3Trees[slot][node].x, 0) << "a code is the prefix of another, slot " << slot;
                node = s_mp3Trees[slot][node].child[g < zeros ? 0 : word >> (g - zeros) & 1];
                // Node 0 is the root, which cannot be a child, so a 0 link means that no branch
                // exists.
                ASSERT_NE(node, 0u);
            }
            EXPECT_EQ(s_mp3Trees[slot][node].x, r[0]) << slot;
            EXPECT_EQ(s_mp3Trees[slot][node].y, r[1]) << slot;
        }
        EXPECT_DOUBLE_EQ(kraft, 1.0) << "slot " << slot << " leaves codes unused or overlaps";
    }
    // Slots without text are skipped above, so without this count the test would pass on empty
    // tables.
    EXPECT_EQ(slotsWithText, 33);
}

TEST_F(Mp3Layer3Test, RegionsDecodeWithTheirTablesAndQuadruplesFillTheRest) {
    struct Case {
        const char* name;
        uint32_t table;     // table_select of every region
        const char* codes;  // big-value codes, escapes and signs
        uint32_t bigValues;
        int expected[4];
    } cases[] = {
        // Table 0 codes nothing: its lines are zeros and take no bits.
        {"table 0", 0, "", 2, {0, 0, 0, 0}},
        // Slot 4 reads table 5's codes: 001 is (1, 1), then two sign bits.
        {"slot 4 as table 5", 4, "001" "1" "0", 1, {-1, 1, 0, 0}},
        // Slot 14 reads table 15's codes: 101 is (1, 1).
        {"slot 14 as table 15", 14, "101" "0" "1", 1, {1, -1, 0, 0}},
        // Slot 23 (linbits 13): (15, 0) escapes to 15 + 8191.
        {"escape of 13 linbits", 23, "000001100" "1111111111111" "1", 1, {-8206, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Bits bits;
        // A sign bit follows for each nonzero value, x before y, and 1 means negative. The escape
        // case is 9 code bits, 13 linbits and one sign, 23 bits in all, because its y is 0.
        bits.PutString(c.codes);
        // The length is exactly the bits written, so nothing is left for quadruples and the lines
        // after the big values must be zero.
        DecodeGranule(bits, LongGranule(c.bigValues, c.table, uint32_t(bits.count)));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Value(m_values[i]), c.expected[i]) << c.name << " line " << i;
        EXPECT_EQ(m_mp->mainBitPos, int64_t(bits.count)) << c.name;
        EXPECT_EQ(m_mp->filledLines[0], 2 * c.bigValues) << c.name;
        EXPECT_EQ(m_mp->zeroLines[0], 576 - 2 * c.bigValues) << c.name;
        for (int i = 4; i < 576; ++i)
            ASSERT_EQ(m_values[i], 0) << c.name << " line " << i;
    }
}

TEST_F(Mp3Layer3Test, EscapedValueFindsItsPowerAndScalesWithTheGain) {
    Bits bits;
    bits.PutString("000001100" "1111111111111" "0");
    Mp3GranuleInfo g = LongGranule(1, 23, uint32_t(bits.count));
    // Four gain steps double the value: 2^((214 - 210) / 4) = 2. The scale factors are zero here,
    // so the gain alone scales the line.
    g.global_gain = 214;  // twice the unit gain
    DecodeGranule(bits, g);
    float lines[576];
    Mp3Requantize(m_mp, 0, 0, m_values, lines);
    EXPECT_FLOAT_EQ(lines[0], float(2.0 * std::pow(8206.0, 4.0 / 3.0)));
    EXPECT_EQ(lines[1], 0.0f);
}

TEST_F(Mp3Layer3Test, LastQuadrupleRunsTwoLinesPastTheGranuleAndIsCounted) {
    // 287 pairs of table 0 leave line 574; quadruple table B codes 1111 as 0000, then four signs.
    Bits bits;
    bits.PutString("0000" "0101");
    Mp3GranuleInfo g = LongGranule(287, 0, uint32_t(bits.count));
    g.count1table_select = 1;
    DecodeGranule(bits, g);
    EXPECT_EQ(Value(m_values[574]), 1);
    EXPECT_EQ(Value(m_values[575]), -1);
    EXPECT_EQ(Value(m_values[576]), 1);
    EXPECT_EQ(Value(m_values[577]), -1);
    // The count stops at 576 although two more values were stored, so the value array needs room
    // for at least 578 entries.
    EXPECT_EQ(m_mp->filledLines[0], 576u);
    EXPECT_EQ(m_mp->zeroLines[0], 0u);
}

TEST_F(Mp3Layer3Test, QuadrupleOverrunIsDroppedAndCutBackToTheGranulesEnd) {
    // Table B codes 1111 as 0000. Twelve bits of part2_3_length hold one whole quadruple with its
    // four signs, then the code of a second one whose signs lie past them.
    Bits bits;
    bits.PutString("0000" "0101" "0000" "0000");
    Mp3GranuleInfo g = LongGranule(0, 0, 12);
    g.count1table_select = 1;
    DecodeGranule(bits, g);
    // The second quadruple would end at bit 16. The position goes back to 12, where the next
    // granule's data begins.
    EXPECT_EQ(m_mp->mainBitPos, 12);
    EXPECT_EQ(m_mp->filledLines[0], 4u);
    int expected[12] = {1, -1, 1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(Value(m_values[i]), expected[i]) << i;
}

TEST_F(Mp3Layer3Test, BrokenSideInformationStaysInsideTheArrays) {
    // big_values 511 asks for 1022 lines, region counts 15 + 7 reach past the last band, and the
    // data claims more bits than the reservoir holds: decoding stops at 576 lines and at the
    // buffered end.
    Bits bits;
    for (int i = 0; i < 64; ++i)
        bits.Put(0xA5, 8);
    Mp3GranuleInfo g = LongGranule(511, 24, 4095);
    DecodeGranule(bits, g);
    EXPECT_LE(m_mp->filledLines[0], 576u);
    EXPECT_EQ(m_mp->filledLines[0] + m_mp->zeroLines[0], 576u);
    // The pairs are cut to 288, so the filler just past the granule must survive.
    EXPECT_EQ(m_values[576], 0xBEEF);
    // The position advances by the claimed length, not by the 512 bits that were there.
    EXPECT_EQ(m_mp->mainBitPos, 4095);
    // Every pair takes at least four bits: the 512 bits held end before line 512.
    for (int i = 512; i < 576; ++i)
        ASSERT_EQ(m_values[i], 0) << i;
}

TEST_F(Mp3Layer3Test, RegionCountsPastTheLastBandEndAtTheBigValuesEnd) {
    // region0_count 15 and region1_count 7 put region 2 at band 24, past the 22 bands: regions 0
    // and 1 (table 0) then reach the end, and region 2's table 24 decodes nothing.
    Bits bits;
    for (int i = 0; i < 64; ++i)
        bits.Put(0x5A, 8);
    Mp3GranuleInfo g = LongGranule(288, 0, 100);
    // Nonzero data is buffered, so if region 2 were given any lines, table 24 would read it.
    // Region 0 ends at band 16 and region 1 at 16 + 8 = 24.
    g.table_select[2] = 24;
    DecodeGranule(bits, g);
    for (int i = 0; i < 576; ++i)
        ASSERT_EQ(m_values[i], 0) << i;
    // Table 0 takes no bits, so the claimed 100 bits are skipped over to reach the next granule.
    EXPECT_EQ(m_mp->mainBitPos, 100);
}

TEST_F(Mp3Layer3Test, GranuleStartingPastTheBufferedDataIsSilent) {
    // Eight bytes are buffered; the granule starts a byte past them, as after an earlier granule
    // that claimed more bits than there were. What lies beyond is not read.
    memset(m_mp->reservoir, 0xFF, sizeof(m_mp->reservoir));
    // Eight bytes end at bit 64, and the granule starts at bit 72.
    m_mp->reservoirFill = 8;
    m_mp->mainBitPos = 72;
    Mp3GranuleInfo g = LongGranule(100, 1, 500);
    // Selects nonzero scale factor widths, so that reading the 0xFF bytes beyond the fill would
    // show up as nonzero scale factors.
    g.scalefac_compress = 15;
    m_mp->granule[0][0] = g;
    // Called directly because DecodeGranule would reset the fill and the bit position set above.
    Mp3DecodeHuffman(m_mp, 0, 0, m_values);
    for (int band = 0; band < 22; ++band)
        ASSERT_EQ(m_mp->scaleLong[0][0][band], 0) << band;
    for (int i = 0; i < 576; ++i)
        ASSERT_EQ(m_values[i], 0) << i;
    EXPECT_EQ(m_mp->filledLines[0], 0u);
    EXPECT_EQ(m_mp->mainBitPos, 72 + 500);
}

// An odd position p weakens the left channel by base^((p + 1) / 2), an even one the right channel
// by base^(p / 2), and the other channel keeps factor 1. Position 17 thus gives the left channel
// the 9th power, and position 0 changes neither.
TEST(Mp3IntensityTest, FactorsFollowThePositionsParity) {
    const float base = 0.84089642f;
    struct {
        uint32_t position;
        double left, right;
    } cases[] = {{0, 1, 1},
                 {1, std::pow(0.84089642, 1), 1},
                 {2, 1, std::pow(0.84089642, 1)},
                 {3, std::pow(0.84089642, 2), 1},
                 {16, 1, std::pow(0.84089642, 8)},
                 {17, std::pow(0.84089642, 9), 1},
                 {30, 1, std::pow(0.84089642, 15)}};
    for (const auto& c : cases) {
        float left, right;
        Mp3IntensityFactors(c.position, base, &left, &right);
        EXPECT_NEAR(left, c.left, 1e-6) << c.position;
        EXPECT_NEAR(right, c.right, 1e-6) << c.position;
    }
}

namespace {

const double PI = 3.14159265358979323846;

// The window of long block types 0, 1 and 3 over 36 outputs. Type 1 rises like type 0, holds 1 for
// outputs 18 to 23, falls along half a short window up to 29 and is 0 from 30 on. Type 3 is the
// same shape reversed in time.
double LongWindow(int type, int i) {
    double full = std::sin((i + 0.5) * PI / 36);
    if (type == 1)
        return i < 18 ? full : i < 24 ? 1 : i < 30 ? std::sin((i - 18 + 0.5) * PI / 12) : 0;
    if (type == 3)
        return i < 6 ? 0 : i < 12 ? std::sin((i - 6 + 0.5) * PI / 12) : i < 18 ? 1 : full;
    return full;
}

}  // namespace

TEST(Mp3TransformTest, LongTransformIsTheWindowedInverseMdctWithOverlap) {
    Mp3Startup();
    for (int type : {0, 1, 3}) {
        // An even and an odd subband, since only odd ones have their odd samples negated.
        for (int subband : {0, 5}) {
            float in[18], out[18], overlap[18];
            for (int k = 0; k < 18; ++k) {
                in[k] = float(std::sin(k * 1.7 + type) * 1000);
                overlap[k] = float(k * 3 - 20);
            }
            float before[18];
            // The transform replaces the overlap in place, so the old values are saved for the
            // expected sums.
            memcpy(before, overlap, sizeof(before));
            Mp3LongTransform(in, subband, out, overlap, type);
            for (int i = 0; i < 36; ++i) {
                double x = 0;
                for (int k = 0; k < 18; ++k)
                    x += in[k] * std::cos(PI / 72 * (2 * i + 1 + 18) * (2 * k + 1));
                x *= LongWindow(type, i);
                // The first 18 windowed outputs are added to the old overlap and leave at once;
                // the last 18 are held for the next granule, without the sign change.
                if (i < 18) {
                    double expected = x + before[i];
                    if ((subband & 1) && (i & 1))
                        expected = -expected;
                    EXPECT_NEAR(out[i], expected, 0.02) << type << " " << subband << " " << i;
                } else {
                    EXPECT_NEAR(overlap[i - 18], x, 0.02) << type << " " << subband << " " << i;
                }
            }
        }
    }
}

TEST(Mp3TransformTest, ShortTransformOverlapsThreeWindows) {
    Mp3Startup();
    float in[18], out[18], overlap[18];
    for (int k = 0; k < 18; ++k) {
        in[k] = float(std::cos(k * 0.9) * 500);
        overlap[k] = float(7 - k);
    }
    float before[18];
    memcpy(before, overlap, sizeof(before));
    // The input holds the six lines of window 0, then those of windows 1 and 2. Subband 3 is odd,
    // so the sign change applies here too.
    Mp3ShortTransform(in, 3, out, overlap);
    double block[36] = {};
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < 12; ++i) {
            double y = 0;
            for (int k = 0; k < 6; ++k)
                y += in[6 * w + k] * std::cos(PI / 24 * (2 * i + 1 + 6) * (2 * k + 1));
            // Windows start at 6, 12 and 18 and are 12 long. Outputs 12 to 17 sum windows 0 and 1,
            // outputs 18 to 23 sum windows 1 and 2, and 0 to 5 and 30 to 35 stay zero.
            block[6 + 6 * w + i] += y * std::sin((i + 0.5) * PI / 12);
        }
    for (int i = 0; i < 18; ++i) {
        double expected = block[i] + before[i];
        EXPECT_NEAR(out[i], (i & 1) ? -expected : expected, 0.01) << i;
        EXPECT_NEAR(overlap[i], block[18 + i], 0.01) << i;
    }
}

TEST(Mp3TransformTest, SilentGranuleGivesTheOverlapInvertedInOddSubbands) {
    Mp3Startup();
    float zeros[18] = {}, out[18], overlap[18];
    for (int i = 0; i < 18; ++i)
        overlap[i] = float(i + 1);
    // Mp3SynthGranule relies on this result when it replaces the transform of groups above its
    // limit with zeros. Zero lines add nothing, so the comparisons below can be exact.
    Mp3LongTransform(zeros, 7, out, overlap, 0);
    for (int i = 0; i < 18; ++i) {
        EXPECT_EQ(out[i], (i & 1) ? -float(i + 1) : float(i + 1));
        EXPECT_EQ(overlap[i], 0.0f);
    }
}
