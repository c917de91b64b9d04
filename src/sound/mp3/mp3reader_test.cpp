// The stream reader's behaviour at the edges: what comes before the first frame, frames that do
// not belong, small destinations, the end of the data.
#include <gtest/gtest.h>

#include <cstring>

#include "base/rtl/mem.h"
#include "sound/mp3/mp3_test.h"
#include "sound/mp3/mp3int.h"
#include "testkit/death.h"

namespace {

class Mp3ReaderTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        Mp3Startup();
        s_stereo44 = new std::string(Mp3TestEncode(44100, 2, 0.5, "-t -m j -b 128 -s 44.1"));
        s_mono22 = new std::string(Mp3TestEncode(22050, 1, 0.5, "-t -m m -b 32 -s 22.05"));
        s_stereo8 = new std::string(Mp3TestEncode(8000, 2, 0.5, "-t -m j -b 16 -s 8"));
    }
    static void TearDownTestSuite() {
        delete s_stereo44;
        delete s_mono22;
        delete s_stereo8;
    }

    void SetUp() override { m_stream = MemNewObject<Mp3Stream>(__FILE__, __LINE__); }
    void TearDown() override { MemDeleteObject(m_stream); }

    // The byte offsets of the frames of a stream that starts with a frame, walked by the sizes
    // their headers give.
    static std::vector<size_t> FrameStarts(const std::string& mp3) {
        static const uint32_t mpeg1[15] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
        static const uint32_t mpeg2[15] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
        static const uint32_t rates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
        std::vector<size_t> starts;
        for (size_t at = 0; at + 4 <= mp3.size();) {
            const uint8_t* h = reinterpret_cast<const uint8_t*>(mp3.data() + at);
            EXPECT_EQ(h[0], 0xFF);
            if (h[0] != 0xFF)
                break;
            bool id = h[1] >> 3 & 1;
            uint32_t version = id ? 0 : ((h[1] >> 4 & 1) ? 1 : 2);
            uint32_t bitrate = (id ? mpeg1 : mpeg2)[h[2] >> 4] * 1000;
            uint32_t rate = rates[version][h[2] >> 2 & 3];
            starts.push_back(at);
            at += bitrate * (id ? 144 : 72) / rate + (h[2] >> 1 & 1);
        }
        return starts;
    }

    static std::string Decode(const std::string& mp3) {
        std::string pcm;
        EXPECT_TRUE(Mp3TestDecodeAll(mp3, &pcm));
        return pcm;
    }

    static std::string* s_stereo44;
    static std::string* s_mono22;
    static std::string* s_stereo8;
    Mp3Stream* m_stream = nullptr;
};

std::string* Mp3ReaderTest::s_stereo44;
std::string* Mp3ReaderTest::s_mono22;
std::string* Mp3ReaderTest::s_stereo8;

std::string TrimHeader(uint32_t head, uint32_t tail) {
    std::string header = "AMP";
    for (uint32_t value : {head, tail})
        for (int i = 0; i < 4; ++i)
            header.push_back(char(value >> (8 * i)));
    return header;
}

}  // namespace

TEST_F(Mp3ReaderTest, FramesGiveThePcmOfTheirVersionAndMode) {
    struct Case {
        const std::string* mp3;
        uint32_t rate, channels, frameBytes;
    } cases[] = {{s_stereo44, 44100, 2, 4608}, {s_mono22, 22050, 1, 1152}, {s_stereo8, 8000, 2, 2304}};
    for (const Case& c : cases) {
        Mp3WaveFormat format;
        ASSERT_EQ(Mp3Open(m_stream, c.mp3->data(), c.mp3->size(), &format), 1);
        EXPECT_EQ(format.samplesPerSec, c.rate);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(Mp3GetFrameBytes(c.rate, c.channels, 2), c.frameBytes);
        uint8_t pcm[MP3_FRAME_PCM_BYTES];
        size_t frames = 0;
        for (;;) {
            uint8_t* at = pcm;
            uint32_t room = sizeof(pcm);
            int result = Mp3Decode(m_stream, &at, &room);
            if (result != 1)
                break;
            ++frames;
            EXPECT_EQ(sizeof(pcm) - room, c.frameBytes);
            EXPECT_EQ(at, pcm + c.frameBytes);
        }
        EXPECT_EQ(frames, FrameStarts(*c.mp3).size()) << c.rate;
        // After the last frame the stream stays ended.
        for (int again = 0; again < 3; ++again) {
            uint8_t* at = pcm;
            uint32_t room = sizeof(pcm);
            EXPECT_EQ(Mp3Decode(m_stream, &at, &room), 0);
            EXPECT_EQ(room, sizeof(pcm));
        }
    }
}

TEST(Mp3FrameBytesTest, FollowTheFrequencyAndChannels) {
    struct {
        uint32_t rate, channels, bytes;
    } cases[] = {{8000, 1, 1152}, {24000, 2, 2304}, {31999, 1, 1152}, {32000, 1, 2304}, {44100, 2, 4608}, {48000, 2, 4608}};
    for (const auto& c : cases)
        EXPECT_EQ(Mp3GetFrameBytes(c.rate, c.channels, 2), c.bytes) << c.rate << " " << c.channels;
    EXPECT_ASSERTION(Mp3GetFrameBytes(44100, 3, 2), "channels==1 || channels==2");
    EXPECT_ASSERTION(Mp3GetFrameBytes(44100, 2, 1), "bytesPerSample == 2");
}

TEST_F(Mp3ReaderTest, TrimHeaderAndLeadingBytesAreSkippedAndTrimsCutExactly) {
    std::string plain = Decode(*s_stereo44);
    std::string reference = Mp3TestReference(*s_stereo44);
    ASSERT_EQ(plain.size(), reference.size());
    struct {
        uint32_t head, tail;
    } trims[] = {{0, 0}, {1105 * 2, 1200 * 2}, {1, 3}, {2, 0}};
    for (const auto& t : trims) {
        std::string pcm = Decode(TrimHeader(t.head, t.tail) + *s_stereo44);
        ASSERT_TRUE(pcm == plain);
        // The trims count 16-bit values; what they leave is mpg123's PCM without them, to the byte
        // count, and within one step.
        ASSERT_LE(uint64_t(t.head + t.tail) * 2, pcm.size());
        std::string trimmed = pcm.substr(t.head * 2, pcm.size() - (t.head + t.tail) * 2);
        std::string expected = reference.substr(t.head * 2, reference.size() - (t.head + t.tail) * 2);
        ASSERT_EQ(trimmed.size(), expected.size());
        for (size_t i = 0; i < trimmed.size(); i += 2) {
            int16_t a, b;
            memcpy(&a, &trimmed[i], 2);
            memcpy(&b, &expected[i], 2);
            ASSERT_LE(std::abs(a - b), 1) << i;
        }
    }
    // A tag or other bytes shorter than the search reach before the first frame.
    EXPECT_TRUE(Decode(std::string(4000, '\x5A') + *s_stereo44) == plain);
    std::string far = std::string(5000, '\x5A') + *s_stereo44;
    EXPECT_EQ(Mp3Open(m_stream, far.data(), far.size(), nullptr), 0);
}

TEST_F(Mp3ReaderTest, FramesOfAnotherFormatAreSkippedAsFalseSync) {
    // Silent frames (zero side information and main data, in which no sync can hide), each
    // differing from the stream it goes into by one thing.
    auto silentFrame = [](const char* header, size_t bytes) { return std::string(header, 4) + std::string(bytes - 4, '\0'); };
    const std::string mono22 = silentFrame("\xFF\xF3\x40\xC0", 104);    // MPEG-2 22.05 kHz mono, 32 kbit/s
    const std::string stereo22 = silentFrame("\xFF\xF3\x80\x00", 208);  // the same rate in stereo, 64 kbit/s
    const std::string mono16 = silentFrame("\xFF\xF3\x48\xC0", 144);    // MPEG-2 16 kHz mono
    std::vector<size_t> stereo = FrameStarts(*s_stereo44);
    std::vector<size_t> mono = FrameStarts(*s_mono22);
    ASSERT_GE(stereo.size(), 6u);
    ASSERT_GE(mono.size(), 6u);
    ASSERT_EQ(Decode(mono22 + mono22).size(), 2u * 1152);
    ASSERT_EQ(Decode(stereo22 + stereo22).size(), 2u * 2304);
    ASSERT_EQ(Decode(mono16 + mono16).size(), 2u * 1152);

    struct Case {
        const char* name;
        const std::string* stream;
        size_t at;
        std::string inserted;
        size_t expectedBytes;
    } cases[] = {
        {"another version", s_stereo44, stereo[3], mono22, stereo.size() * 4608},
        {"another channel count", s_mono22, mono[1], stereo22, mono.size() * 1152},
        {"another rate", s_mono22, mono[4], mono16 + mono16, mono.size() * 1152},
    };
    for (const Case& c : cases) {
        std::string mixed = c.stream->substr(0, c.at) + c.inserted + c.stream->substr(c.at);
        EXPECT_EQ(Decode(mixed).size(), c.expectedBytes) << c.name;
    }
    // When nothing of the first format follows within the search reach, the stream ends there.
    std::string silent;
    while (silent.size() < 6000)
        silent += mono22;
    EXPECT_EQ(Decode(s_stereo44->substr(0, stereo[2]) + silent).size(), 2u * 4608);
}

TEST_F(Mp3ReaderTest, SmallDestinationLosesOnlyThatFrame) {
    ASSERT_EQ(Mp3Open(m_stream, s_stereo44->data(), s_stereo44->size(), nullptr), 1);
    uint8_t pcm[MP3_FRAME_PCM_BYTES];
    uint8_t* at = pcm;
    uint32_t room = 4607;
    EXPECT_EQ(Mp3Decode(m_stream, &at, &room), -2);
    EXPECT_EQ(at, pcm);
    EXPECT_EQ(room, 4607u);
    room = sizeof(pcm);
    EXPECT_EQ(Mp3Decode(m_stream, &at, &room), 1);
    EXPECT_EQ(room, 0u);
    // That was the second frame: the whole decode's second frame.
    std::string all = Decode(*s_stereo44);
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(pcm), sizeof(pcm)) == all.substr(4608, 4608));
}

TEST_F(Mp3ReaderTest, StartInTheMiddleSkipsFramesThatReachBack) {
    // Cut in the middle: the first frames found reach back into main data that is not there.
    // They give nothing and are skipped; the stream is not over.
    std::vector<size_t> starts = FrameStarts(*s_stereo44);
    ASSERT_GE(starts.size(), 10u);
    std::string cut = s_stereo44->substr(starts[5]);
    std::string pcm = Decode(cut);
    EXPECT_GT(pcm.size(), 0u);
    EXPECT_LE(pcm.size(), (starts.size() - 5) * 4608);
    EXPECT_GE(pcm.size(), (starts.size() - 7) * 4608);
}

TEST_F(Mp3ReaderTest, TruncatedLastFrameDecodesWithZeros) {
    std::vector<size_t> starts = FrameStarts(*s_stereo44);
    std::string whole = Decode(*s_stereo44);
    for (size_t keep : {size_t(4 + 32), size_t(100)}) {
        std::string cut = s_stereo44->substr(0, starts.back() + keep);
        EXPECT_EQ(Decode(cut).size(), whole.size()) << keep;
    }
    // Side information cut short ends the stream before that frame.
    std::string cut = s_stereo44->substr(0, starts.back() + 10);
    EXPECT_EQ(Decode(cut).size(), whole.size() - 4608);
}

TEST_F(Mp3ReaderTest, ReopeningStartsFromScratch) {
    std::string first = Decode(*s_stereo44);
    ASSERT_EQ(Mp3Open(m_stream, s_stereo44->data(), s_stereo44->size(), nullptr), 1);
    uint8_t pcm[MP3_FRAME_PCM_BYTES];
    for (int i = 0; i < 5; ++i) {
        uint8_t* at = pcm;
        uint32_t room = sizeof(pcm);
        ASSERT_EQ(Mp3Decode(m_stream, &at, &room), 1);
    }
    ASSERT_EQ(Mp3Open(m_stream, s_stereo44->data(), s_stereo44->size(), nullptr), 1);
    uint8_t* at = pcm;
    uint32_t room = sizeof(pcm);
    ASSERT_EQ(Mp3Decode(m_stream, &at, &room), 1);
    EXPECT_TRUE(std::string(reinterpret_cast<char*>(pcm), sizeof(pcm)) == first.substr(0, 4608));
}

TEST_F(Mp3ReaderTest, EmptyAndHeaderOnlyDataDoNotOpen) {
    const std::string inputs[] = {std::string(), std::string("\xFF\xFB\x90\xC0", 4), std::string(3, '\xFF'),
                                  // reserved bitrate, reserved rate, layer I and layer II headers
                                  std::string("\xFF\xFB\xF0\xC0", 4) + std::string(40, '\0'),
                                  std::string("\xFF\xFB\x9C\xC0", 4) + std::string(40, '\0'),
                                  std::string("\xFF\xFF\x90\xC0", 4) + std::string(40, '\0'),
                                  std::string("\xFF\xFD\x90\xC0", 4) + std::string(40, '\0')};
    for (const std::string& input : inputs)
        EXPECT_EQ(Mp3Open(m_stream, input.data(), input.size(), nullptr), 0) << input.size();
}

TEST(Mp3StartupTest, OpeningBeforeStartupIsAFatalAssertion) {
    EXPECT_EXIT(
        {
            Mp3Shutdown();
            Mp3Stream* stream = MemNewObject<Mp3Stream>(__FILE__, __LINE__);
            Mp3Open(stream, "", 0, nullptr);
        },
        testing::ExitedWithCode(1), "s_mp3Started");
}

TEST_F(Mp3ReaderTest, FreeFormatFramesCarryNoMainData) {
    // Bitrate index 0: the frame is taken to hold no main data, and the next search scans over
    // its bytes to the next header.
    std::string frame = std::string("\xFF\xFB\x00\xC0", 4) + std::string(17 + 60, '\0');
    std::string pcm = Decode(frame + frame + frame);
    EXPECT_EQ(pcm.size(), 3u * 2304);
    EXPECT_TRUE(pcm == std::string(pcm.size(), '\0'));
}
