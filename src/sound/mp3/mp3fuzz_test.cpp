#include <gtest/gtest.h>

#include "base/rtl/mem.h"
#include "sound/mp3/mp3_test.h"
#include "testkit/fuzz.h"

TEST(Mp3FuzzTest, ReaderSurvivesMutatedStreamsAndDecodesThem) {
    Mp3Startup();
    std::vector<std::string> samples = {
        Mp3TestEncode(44100, 2, 0.12, "-t -m j -b 128 -s 44.1"),
        Mp3TestEncode(44100, 2, 0.12, "-t -p -m s -b 64 -s 44.1"),
        Mp3TestEncode(22050, 1, 0.2, "-t -m m -b 32 -s 22.05"),
        Mp3TestEncode(24000, 2, 0.2, "-t -m j -V 4 -s 24"),
        Mp3TestEncode(8000, 2, 0.3, "-t -m j -b 16 -s 8"),
        Mp3TestEncode(11025, 1, 0.3, "-t -m m -b 16 -s 11.025"),
    };
    for (const std::string& sample : samples)
        ASSERT_FALSE(sample.empty());
    // A trim header before a stream, as stored sounds carry it.
    samples.push_back(std::string("AMP\x10\0\0\0\x20\0\0\0", 11) + samples[0]);

    uint32_t round = 0;
    TestFuzz(samples, 0x3A91, 1200, [&](const uint8_t* data, size_t bytes) {
        // Made in the guard-page heap, so that an overrun of the record faults.
        Mp3Stream* stream = MemNewObject<Mp3Stream>(__FILE__, __LINE__);
        // Decoded as the decode tasks do: into room for whole frames, now and then into too little;
        // then once more from the start, as a looping stream reopens.
        for (int pass = 0; pass < 2; ++pass) {
            Mp3WaveFormat format;
            if (!Mp3Open(stream, data, bytes, &format))
                break;
            EXPECT_TRUE(format.channels == 1 || format.channels == 2);
            uint32_t frameBytes = Mp3GetFrameBytes(format.samplesPerSec, format.channels, 2);
            uint8_t pcm[MP3_FRAME_PCM_BYTES];
            uint32_t frames = 0;
            int64_t energy = 0;
            for (int step = 0; step < 400; ++step) {
                uint8_t* at = pcm;
                uint32_t room = (++round % 7 == 0) ? frameBytes / 2 : uint32_t(sizeof(pcm));
                int result = Mp3Decode(stream, &at, &room);
                if (result == 0)
                    break;
                if (result == -2)
                    continue;
                EXPECT_EQ(result, 1);
                EXPECT_EQ(uint32_t(at - pcm), frameBytes);
                const int16_t* samplesOut = reinterpret_cast<const int16_t*>(pcm);
                for (uint32_t i = 0; i < frameBytes / 2; ++i)
                    energy += samplesOut[i] < 0 ? -samplesOut[i] : samplesOut[i];
                ++frames;
            }
            EXPECT_GE(energy, 0);
        }
        MemDeleteObject(stream);
    });
}
