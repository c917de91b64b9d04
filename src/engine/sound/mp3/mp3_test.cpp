/*
 * Checks the MP3 decoder against mpg123 on two kinds of input. Encoded streams cover the sampling
 * rates, modes and clipping, and go through ExpectMatchesReference, which compares format, length
 * and samples. The other stream is built bit by bit: CodeStream lists the stored Huffman codes,
 * PutCode and BitWriter write one into each granule, and the list of codes it returns lets the
 * test name the code behind a wrong granule.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/mem.h"
#include "engine/sound/mp3/mp3_test.h"
#include "engine/sound/mp3/mp3int.h"

namespace {

class Mp3Test : public testing::Test {
protected:
    // Runs once for each suite, and the parameterized tests form a second one, so Mp3Startup must
    // bear being called again in the same process.
    static void SetUpTestSuite() { Mp3Startup(); }

    void SetUp() override { m_stream = MemNewObject<Mp3Stream>(__FILE__, __LINE__); }
    void TearDown() override { MemDeleteObject(m_stream); }

    // Compares our decode of `mp3` with mpg123's: the same sample count, each sample within 1 LSB.
    static void ExpectMatchesReference(const std::string& mp3, const Mp3WaveFormat& expected, bool clips = false) {
        std::string ours;
        Mp3WaveFormat format;
        // A failed ASSERT leaves only this helper, not the test that called it, so calls to it
        // belong at the end of a test.
        ASSERT_TRUE(Mp3TestDecodeAll(mp3, &ours, &format));
        EXPECT_EQ(format.channels, expected.channels);
        EXPECT_EQ(format.samplesPerSec, expected.samplesPerSec);
        EXPECT_EQ(format.blockAlign, expected.channels * 2);
        EXPECT_EQ(format.avgBytesPerSec, expected.channels * expected.samplesPerSec * 2u);
        EXPECT_EQ(format.formatTag, 1);
        EXPECT_EQ(format.bitsPerSample, 16);
        std::string theirs = Mp3TestReference(mp3);
        ASSERT_FALSE(theirs.empty());
        // The loop below indexes both buffers by our sample count, so unequal sizes must stop
        // here.
        ASSERT_EQ(ours.size(), theirs.size());
        const int16_t* a = reinterpret_cast<const int16_t*>(ours.data());
        const int16_t* b = reinterpret_cast<const int16_t*>(theirs.data());
        size_t samples = ours.size() / 2;
        int worst = 0;
        size_t worstAt = 0;
        size_t differing = 0;
        for (size_t i = 0; i < samples; ++i) {
            // Widened to int before subtracting: 32767 against -32768 differs by 65535, which 16
            // bits cannot hold.
            int d = std::abs(int(a[i]) - int(b[i]));
            // Counts differences of 1 too, though they are allowed; the total appears only in the
            // failure message.
            differing += d != 0;
            if (d > worst)
                worst = d, worstAt = i;
        }
        if (clips) {
            // Both ends of the range are reached: the decoded signal went beyond 16 bits and was clipped.
            EXPECT_NE(std::find(a, a + samples, int16_t(32767)), a + samples);
            EXPECT_NE(std::find(a, a + samples, int16_t(-32768)), a + samples);
        }
        EXPECT_LE(worst, 1) << "at sample " << worstAt << " of " << samples << ": ours " << a[worstAt] << ", mpg123 "
                            << b[worstAt] << "; " << differing << " samples differ";
    }

    Mp3Stream* m_stream = nullptr;
};

struct EncodedCase {
    // Becomes the end of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    uint32_t rate;
    uint32_t channels;
    const char* lame;
    // Passed to the encoder helper and also turns on the check that both 16-bit limits are
    // reached.
    bool square;
};

// Every sampling frequency of the three versions (each has band tables of its own), each mode, CRC,
// VBR and a signal that clips.
const EncodedCase ENCODED_CASES[] = {
    {"mpeg1_44k_joint", 44100, 2, "-t -m j -b 128", false},
    {"mpeg1_48k_stereo", 48000, 2, "-t -m s -b 160", false},
    {"mpeg1_32k_mono", 32000, 1, "-t -m m -b 64", false},
    {"mpeg1_44k_crc", 44100, 2, "-t -p -m j -b 112", false},
    {"mpeg1_44k_vbr", 44100, 2, "-t -V 4", false},
    {"mpeg1_32k_clipping", 32000, 2, "-t -m j -b 96", true},
    {"mpeg2_22k_mono", 22050, 1, "-t -m m -b 48", false},
    {"mpeg2_24k_joint", 24000, 2, "-t -m j -b 64", false},
    {"mpeg2_16k_dual", 16000, 2, "-t -m d -b 48", false},
    {"mpeg25_11k_joint", 11025, 2, "-t -m j -b 32", false},
    {"mpeg25_12k_mono", 12000, 1, "-t -m m -b 24", false},
    {"mpeg25_8k_joint", 8000, 2, "-t -m j -b 24", false},
    {"mpeg25_8k_mono_vbr", 8000, 1, "-t -m m -V 4", false},
};

class Mp3EncodedTest : public Mp3Test, public testing::WithParamInterface<EncodedCase> {};

}  // namespace

TEST_P(Mp3EncodedTest, DecodesLikeMpg123) {
    const EncodedCase& c = GetParam();
    // The rate is given in kHz and divided as a double, so 11025 becomes 11.025000 rather than 11.
    std::string mp3 = Mp3TestEncode(c.rate, c.channels, 1.3, std::string(c.lame) + " -s " + std::to_string(c.rate / 1000.0),
                                    c.square);
    ASSERT_FALSE(mp3.empty());
    // Only channels and rate are filled in; the helper derives the other fields from them.
    Mp3WaveFormat expected = {};
    expected.channels = uint16_t(c.channels);
    expected.samplesPerSec = c.rate;
    ExpectMatchesReference(mp3, expected, c.square);
}

INSTANTIATE_TEST_SUITE_P(Streams, Mp3EncodedTest, testing::ValuesIn(ENCODED_CASES),
                         [](const testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

namespace {

// Appends bits most significant first.
struct BitWriter {
    std::string bytes;
    // Bits written so far, which also gives the place of the next one: `bits % 8` counts from the
    // top of the last byte.
    uint64_t bits = 0;
    // `count` is at most 32. Put(5, 3) on an empty writer gives the bits 101 and the byte 0xA0;
    // the unused low bits of the last byte stay zero.
    void Put(uint32_t value, uint32_t count) {
        for (uint32_t i = count; i-- > 0;) {
            if (bits % 8 == 0)
                bytes.push_back(0);
            if (value >> i & 1)
                bytes.back() = char(bytes.back() | 0x80 >> (bits % 8));
            ++bits;
        }
    }
};

// One code of a stored table: its slot, value and bits.
struct TableCode {
    int slot;
    // For slots 32 and up, `x` packs four one-bit values, the first in bit 3, and `y` is not used.
    // `word` holds the code with its first bit lowest.
    uint32_t x, y, length, word;
};

// `word` has room for 16 bits, so a longer code starts with implied zeros: length 19 sends three
// zeros, then bits 0 to 15. A code of length 3 with word 4 is sent as 001.
void PutCode(BitWriter* w, const TableCode& code) {
    uint32_t zeros = code.length > 16 ? code.length - 16 : 0;
    for (uint32_t g = 0; g < code.length; ++g)
        w->Put(g < zeros ? 0 : code.word >> (g - zeros) & 1, 1);
}

// A stream of MPEG-1 44.1 kHz mono frames at 128 kbit/s, each granule holding one code of the
// stored tables at its first lines: every code of every table, with its escape and signs.
std::string CodeStream(std::vector<TableCode>* order) {
    const int slots[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 24, 31, 32, 33};
    // Records are five bytes: two values, the length and the code word, low byte first. A 'd' in
    // the first byte ends a table.
    for (int slot : slots)
        for (const uint8_t* r = s_mp3HuffText[slot]; r[0] != 'd'; r += 5)
            order->push_back({slot, r[0], r[1], r[2], uint32_t(r[3]) | uint32_t(r[4]) << 8});
    // A frame has two granules, so an odd list is filled up with its first code. The list then
    // matches the stream granule by granule, which the test relies on.
    if (order->size() % 2)
        order->push_back(order->front());
    std::string stream;
    for (size_t i = 0; i < order->size(); i += 2) {
        BitWriter main;
        uint32_t lengths[2];
        for (int gr = 0; gr < 2; ++gr) {
            const TableCode& code = (*order)[i + gr];
            uint64_t start = main.bits;
            PutCode(&main, code);
            bool quad = code.slot >= 32;
            uint32_t linbits = s_mp3Linbits[code.slot];
            // Signs alternate by position so that both kinds are seen.
            uint32_t values[4] = {code.x, code.y, 0, 0};
            if (quad)
                for (int k = 0; k < 4; ++k)
                    values[k] = code.x >> (3 - k) & 1;
            // The order is fixed by the format: after the code, each value's escape bits and then
            // its sign. A zero has no sign bit, and without linbits 15 is an ordinary value.
            for (int k = 0; k < (quad ? 4 : 2); ++k) {
                if (!quad && values[k] == 15 && linbits)
                    main.Put(1, linbits);  // escape 16
                if (values[k])
                    main.Put(uint32_t(k & 1), 1);
            }
            lengths[gr] = uint32_t(main.bits - start);
        }
        // Written after the main data because it needs the bit lengths. It comes to 18 + 2 * 59 =
        // 136 bits, exactly the 17 bytes of a mono frame, so the main data starts on a byte
        // boundary.
        BitWriter side;
        // Zero means that each frame's main data lies within the frame itself, so no code depends
        // on the one before.
        side.Put(0, 9);   // main_data_begin
        side.Put(0, 5);   // private bits
        side.Put(0, 4);   // scfsi
        for (int gr = 0; gr < 2; ++gr) {
            const TableCode& code = (*order)[i + gr];
            bool quad = code.slot >= 32;
            side.Put(lengths[gr], 12);
            // Counts pairs of lines. At 0 for the tables of four, the granule's bits are all read
            // as groups of four.
            side.Put(quad ? 0 : 1, 9);  // big_values
            // The gain is 2^((186 - 210) / 4) = 1/64, and 15^(4/3) is about 37, giving about 0.58.
            side.Put(186, 8);           // global gain: 15^(4/3) lands near half scale
            side.Put(0, 4);             // scalefac_compress
            side.Put(0, 1);             // no window switching
            side.Put(quad ? 0 : uint32_t(code.slot), 5);
            side.Put(0, 5);
            side.Put(0, 5);
            side.Put(15, 4);  // region0_count
            side.Put(7, 3);   // region1_count
            side.Put(0, 1);   // preflag
            side.Put(0, 1);   // scalefac_scale
            side.Put(quad ? uint32_t(code.slot - 32) : 0, 1);
        }
        std::string frame = "\xFF\xFB\x90\xC0";
        frame += side.bytes;
        frame += main.bytes;
        // 144 * 128000 / 44100 is 417.96, cut to 417 for a frame without padding. The zeros lie
        // past the lengths given above, so they are not read as codes.
        frame.resize(417, '\0');
        stream += frame;
    }
    return stream;
}

}  // namespace

TEST_F(Mp3Test, EveryCodeOfEveryTableDecodesAsMpg123Does) {
    std::vector<TableCode> order;
    std::string mp3 = CodeStream(&order);
    std::string ours;
    ASSERT_TRUE(Mp3TestDecodeAll(mp3, &ours));
    std::string theirs = Mp3TestReference(mp3);
    ASSERT_EQ(ours.size(), theirs.size());
    const int16_t* a = reinterpret_cast<const int16_t*>(ours.data());
    const int16_t* b = reinterpret_cast<const int16_t*>(theirs.data());
    int reported = 0;
    // A mono granule is 576 samples of 2 bytes, or 1152 bytes. The limit of ten keeps a broken
    // table from flooding the log.
    for (size_t granule = 0; granule < ours.size() / 1152 && reported < 10; ++granule) {
        for (size_t i = granule * 576; i < granule * 576 + 576; ++i) {
            if (std::abs(int(a[i]) - int(b[i])) > 1) {
                // Overlap-add carries part of a granule into the next, so one bad code may also be
                // reported under its successor.
                const TableCode& code = order[granule];
                ADD_FAILURE() << "granule " << granule << ": slot " << code.slot << " x " << code.x << " y " << code.y
                              << " length " << code.length << ": ours " << a[i] << ", mpg123 " << b[i];
                ++reported;
                break;
            }
        }
    }
}
