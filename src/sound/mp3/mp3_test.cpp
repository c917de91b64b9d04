#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/mem.h"
#include "sound/mp3/mp3_test.h"
#include "sound/mp3/mp3int.h"

namespace {

class Mp3Test : public testing::Test {
protected:
    static void SetUpTestSuite() { Mp3Startup(); }

    void SetUp() override { m_stream = MemNewObject<Mp3Stream>(__FILE__, __LINE__); }
    void TearDown() override { MemDeleteObject(m_stream); }

    // Compares our decode of `mp3` with mpg123's: the same sample count, each sample within 1 LSB.
    static void ExpectMatchesReference(const std::string& mp3, const Mp3WaveFormat& expected, bool clips = false) {
        std::string ours;
        Mp3WaveFormat format;
        ASSERT_TRUE(Mp3TestDecodeAll(mp3, &ours, &format));
        EXPECT_EQ(format.channels, expected.channels);
        EXPECT_EQ(format.samplesPerSec, expected.samplesPerSec);
        EXPECT_EQ(format.blockAlign, expected.channels * 2);
        EXPECT_EQ(format.avgBytesPerSec, expected.channels * expected.samplesPerSec * 2u);
        EXPECT_EQ(format.formatTag, 1);
        EXPECT_EQ(format.bitsPerSample, 16);
        std::string theirs = Mp3TestReference(mp3);
        ASSERT_FALSE(theirs.empty());
        ASSERT_EQ(ours.size(), theirs.size());
        const int16_t* a = reinterpret_cast<const int16_t*>(ours.data());
        const int16_t* b = reinterpret_cast<const int16_t*>(theirs.data());
        size_t samples = ours.size() / 2;
        int worst = 0;
        size_t worstAt = 0;
        size_t differing = 0;
        for (size_t i = 0; i < samples; ++i) {
            int d = std::abs(int(a[i]) - int(b[i]));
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

    // How many granules of each block type (0 to 3) the stream holds.
    void CountBlockTypes(const std::string& mp3, uint32_t counts[4]) {
        for (int type = 0; type < 4; ++type)
            counts[type] = 0;
        ASSERT_EQ(Mp3Open(m_stream, mp3.data(), mp3.size(), nullptr), 1);
        uint8_t pcm[MP3_FRAME_PCM_BYTES];
        for (;;) {
            uint8_t* at = pcm;
            uint32_t room = sizeof(pcm);
            if (Mp3Decode(m_stream, &at, &room) != 1)
                break;
            for (uint32_t gr = 0; gr < m_stream->granules; ++gr)
                for (uint32_t ch = 0; ch < m_stream->channels; ++ch)
                    ++counts[m_stream->granule[gr][ch].block_type & 3];
        }
    }

    Mp3Stream* m_stream = nullptr;
};

struct EncodedCase {
    const char* name;
    uint32_t rate;
    uint32_t channels;
    const char* lame;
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

TEST_P(Mp3EncodedTest, WiderKernelsDecodeAsTheBaseOnes) {
    if (!Mp3GetSynthKernelsAvx())
        GTEST_SKIP() << "the processor has no AVX";
    const EncodedCase& c = GetParam();
    std::string mp3 = Mp3TestEncode(c.rate, c.channels, 1.3, std::string(c.lame) + " -s " + std::to_string(c.rate / 1000.0),
                                    c.square);
    ASSERT_FALSE(mp3.empty());
    std::string wide, base;
    Mp3WaveFormat format;
    ASSERT_TRUE(Mp3TestDecodeAll(mp3, &wide, &format));
    Mp3TestUseBaseKernels(true);
    ASSERT_TRUE(Mp3TestDecodeAll(mp3, &base, &format));
    Mp3TestUseBaseKernels(false);
    EXPECT_TRUE(wide == base) << "the AVX kernels' samples differ from the SSE2 ones'";
}

TEST_P(Mp3EncodedTest, DecodesLikeMpg123) {
    const EncodedCase& c = GetParam();
    std::string mp3 = Mp3TestEncode(c.rate, c.channels, 1.3, std::string(c.lame) + " -s " + std::to_string(c.rate / 1000.0),
                                    c.square);
    ASSERT_FALSE(mp3.empty());
    Mp3WaveFormat expected = {};
    expected.channels = uint16_t(c.channels);
    expected.samplesPerSec = c.rate;
    ExpectMatchesReference(mp3, expected, c.square);
    // The signal's attacks made the encoder switch: start, short and stop blocks were decoded.
    uint32_t counts[4];
    CountBlockTypes(mp3, counts);
    EXPECT_GT(counts[1], 0u);
    EXPECT_GT(counts[2], 0u);
    EXPECT_GT(counts[3], 0u);
}

INSTANTIATE_TEST_SUITE_P(Streams, Mp3EncodedTest, testing::ValuesIn(ENCODED_CASES),
                         [](const testing::TestParamInfo<EncodedCase>& info) { return std::string(info.param.name); });

namespace {

// Appends bits most significant first.
struct BitWriter {
    std::string bytes;
    uint64_t bits = 0;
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
    uint32_t x, y, length, word;
};

void PutCode(BitWriter* w, const TableCode& code) {
    uint32_t zeros = code.length > 16 ? code.length - 16 : 0;
    for (uint32_t g = 0; g < code.length; ++g)
        w->Put(g < zeros ? 0 : code.word >> (g - zeros) & 1, 1);
}

// A stream of MPEG-1 44.1 kHz mono frames at 128 kbit/s, each granule holding one code of the
// stored tables at its first lines: every code of every table, with its escape and signs.
std::string CodeStream(std::vector<TableCode>* order) {
    const int slots[] = {1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 24, 31, 32, 33};
    for (int slot : slots)
        for (const uint8_t* r = s_mp3HuffText[slot]; r[0] != 'd'; r += 5)
            order->push_back({slot, r[0], r[1], r[2], uint32_t(r[3]) | uint32_t(r[4]) << 8});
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
            for (int k = 0; k < (quad ? 4 : 2); ++k) {
                if (!quad && values[k] == 15 && linbits)
                    main.Put(1, linbits);  // escape 16
                if (values[k])
                    main.Put(uint32_t(k & 1), 1);
            }
            lengths[gr] = uint32_t(main.bits - start);
        }
        BitWriter side;
        side.Put(0, 9);   // main_data_begin
        side.Put(0, 5);   // private bits
        side.Put(0, 4);   // scfsi
        for (int gr = 0; gr < 2; ++gr) {
            const TableCode& code = (*order)[i + gr];
            bool quad = code.slot >= 32;
            side.Put(lengths[gr], 12);
            side.Put(quad ? 0 : 1, 9);  // big_values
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
    for (size_t granule = 0; granule < ours.size() / 1152 && reported < 10; ++granule) {
        for (size_t i = granule * 576; i < granule * 576 + 576; ++i) {
            if (std::abs(int(a[i]) - int(b[i])) > 1) {
                const TableCode& code = order[granule];
                ADD_FAILURE() << "granule " << granule << ": slot " << code.slot << " x " << code.x << " y " << code.y
                              << " length " << code.length << ": ours " << a[i] << ", mpg123 " << b[i];
                ++reported;
                break;
            }
        }
    }
}

namespace {

// One granule and channel of a hand-made intensity-stereo stream.
struct IntensityChannel {
    uint32_t bigValues;      // pairs of (1, 1) from table 1, signs alternating
    uint32_t scaleCompress;  // scalefac_compress
    uint32_t scaleBits;      // bits of each scale factor written (21 bands)
    uint32_t scaleSeed;      // the scale factors: (band x 3 + seed) mod 2^bits
};

void PutIntensityMain(BitWriter* main, const IntensityChannel& c, uint32_t* length) {
    uint64_t start = main->bits;
    for (uint32_t band = 0; c.scaleBits && band < 21; ++band)
        main->Put((band * 3 + c.scaleSeed) & ((1u << c.scaleBits) - 1), c.scaleBits);
    for (uint32_t pair = 0; pair < c.bigValues; ++pair) {
        main->Put(0, 3);  // table 1: (1, 1)
        main->Put(pair & 1, 1);
        main->Put((pair >> 1) & 1, 1);
    }
    *length = uint32_t(main->bits - start);
}

void PutIntensitySide(BitWriter* side, const IntensityChannel& c, uint32_t length, bool mpeg1) {
    side->Put(length, 12);
    side->Put(c.bigValues, 9);
    side->Put(180, 8);
    side->Put(c.scaleCompress, mpeg1 ? 4 : 9);
    side->Put(0, 1);  // no window switching
    side->Put(1, 5);
    side->Put(1, 5);
    side->Put(1, 5);
    side->Put(15, 4);
    side->Put(7, 3);
    if (mpeg1)
        side->Put(0, 1);  // preflag
    side->Put(0, 1);      // scalefac_scale
    side->Put(0, 1);      // count1table_select
}

// Joint-stereo frames with intensity stereo (mode extension 1, or 3 with mid/side), the right
// channel silent or holding a few low lines, every intensity position including the illegal one.
std::string IntensityStream(bool mpeg1) {
    std::string stream;
    for (uint32_t frame = 0; frame < 16; ++frame) {
        uint32_t extension = (frame & 1) ? 3 : 1;
        uint32_t rightLines = (frame & 2) ? 10 : 0;
        BitWriter main, side;
        int granules = mpeg1 ? 2 : 1;
        uint32_t lengths[2][2];
        IntensityChannel channels[2][2];
        for (int gr = 0; gr < granules; ++gr) {
            // 3-bit positions: scalefac_compress 13 (MPEG-1), or 2 x 129 + intensity scale (MPEG-2).
            channels[gr][0] = {mpeg1 ? 270u : 250u, 0, 0, 0};
            channels[gr][1] = {rightLines, mpeg1 ? 13u : 2 * 129 + (frame >> 2 & 1), 3, frame + uint32_t(gr)};
            for (int ch = 0; ch < 2; ++ch)
                PutIntensityMain(&main, channels[gr][ch], &lengths[gr][ch]);
        }
        side.Put(0, mpeg1 ? 9 : 8);  // main_data_begin
        side.Put(0, mpeg1 ? 3 : 2);  // private bits
        if (mpeg1)
            side.Put(0, 8);  // scfsi
        for (int gr = 0; gr < granules; ++gr)
            for (int ch = 0; ch < 2; ++ch)
                PutIntensitySide(&side, channels[gr][ch], lengths[gr][ch], mpeg1);
        // 44.1 kHz at 128 kbit/s, or 22.05 kHz at 64 kbit/s; joint stereo.
        std::string header = mpeg1 ? "\xFF\xFB\x90" : "\xFF\xF3\x80";
        header.push_back(char(0x40 | extension << 4));
        std::string bytes = header + side.bytes + main.bytes;
        EXPECT_LE(bytes.size(), mpeg1 ? 417u : 208u);
        bytes.resize(mpeg1 ? 417 : 208, '\0');
        stream += bytes;
    }
    return stream;
}

}  // namespace

TEST_F(Mp3Test, IntensityStereoDecodesAsMpg123Does) {
    for (bool mpeg1 : {true, false}) {
        Mp3WaveFormat expected = {};
        expected.channels = 2;
        expected.samplesPerSec = mpeg1 ? 44100 : 22050;
        ExpectMatchesReference(IntensityStream(mpeg1), expected);
    }
}

namespace {

// Mono frames whose granules switch between long, start, short, mixed and stop blocks, each
// holding table 1 codes over its first 120 lines with sub-block gains, so that every transform,
// the reordering and the alias reduction of mixed blocks are seen.
std::string BlockStream(bool mpeg1) {
    struct Block {
        uint32_t type, mixed;
    };
    const Block sequence[] = {{0, 0}, {1, 0}, {2, 1}, {2, 1}, {3, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 0}, {3, 0}, {0, 0}, {0, 0}};
    const int count = int(sizeof(sequence) / sizeof(sequence[0]));
    const char* codes[4] = {"000", "001", "01", "1"};  // (1, 1), (0, 1), (1, 0), (0, 0)
    std::string stream;
    int granules = mpeg1 ? 2 : 1;
    for (int next = 0; next < count * 2;) {
        BitWriter main, side;
        uint32_t lengths[2];
        int first = next;
        for (int gr = 0; gr < granules; ++gr, ++next) {
            uint64_t start = main.bits;
            for (uint32_t pair = 0; pair < 60; ++pair) {
                uint32_t kind = (pair * 7 + uint32_t(next)) % 4;
                for (const char* bit = codes[kind]; *bit; ++bit)
                    main.Put(*bit == '1', 1);
                uint32_t nonzero = kind == 0 ? 2 : kind == 3 ? 0 : 1;
                for (uint32_t k = 0; k < nonzero; ++k)
                    main.Put((pair + k) & 1, 1);
            }
            lengths[gr] = uint32_t(main.bits - start);
        }
        side.Put(0, mpeg1 ? 9 : 8);  // main_data_begin
        side.Put(0, mpeg1 ? 5 : 1);  // private bits
        if (mpeg1)
            side.Put(0, 4);  // scfsi
        for (int gr = 0; gr < granules; ++gr) {
            const Block& block = sequence[(first + gr) % count];
            side.Put(lengths[gr], 12);
            side.Put(60, 9);
            side.Put(170, 8);
            side.Put(0, mpeg1 ? 4 : 9);
            if (block.type) {
                side.Put(1, 1);
                side.Put(block.type, 2);
                side.Put(block.mixed, 1);
                side.Put(1, 5);
                side.Put(1, 5);
                for (uint32_t w = 0; w < 3; ++w)
                    side.Put((w + uint32_t(first)) % 3, 3);  // subblock_gain
            } else {
                side.Put(0, 1);
                side.Put(1, 5);
                side.Put(1, 5);
                side.Put(1, 5);
                side.Put(15, 4);
                side.Put(7, 3);
            }
            if (mpeg1)
                side.Put(0, 1);  // preflag
            side.Put(0, 1);      // scalefac_scale
            side.Put(0, 1);      // count1table_select
        }
        // 44.1 kHz at 128 kbit/s, or 22.05 kHz at 64 kbit/s; mono.
        std::string bytes = std::string(mpeg1 ? "\xFF\xFB\x90\xC0" : "\xFF\xF3\x80\xC0", 4) + side.bytes + main.bytes;
        EXPECT_LE(bytes.size(), mpeg1 ? 417u : 208u);
        bytes.resize(mpeg1 ? 417 : 208, '\0');
        stream += bytes;
    }
    return stream;
}

}  // namespace

TEST_F(Mp3Test, BlockSwitchingAndMixedBlocksDecodeAsMpg123Does) {
    for (bool mpeg1 : {true, false}) {
        Mp3WaveFormat expected = {};
        expected.channels = 1;
        expected.samplesPerSec = mpeg1 ? 44100 : 22050;
        ExpectMatchesReference(BlockStream(mpeg1), expected);
    }
}
