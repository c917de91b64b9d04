#include "sound/sndfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "testkit/guard.h"

namespace {

std::vector<int16_t> Square(uint32_t samples, int16_t amplitude, uint32_t halfPeriod) {
    std::vector<int16_t> pcm(samples);
    for (uint32_t i = 0; i < samples; ++i)
        pcm[i] = (i / halfPeriod) % 2 ? int16_t(-amplitude) : amplitude;
    return pcm;
}

void Feed(SndFilterChain* chain, const std::vector<int16_t>& pcm) {
    SndFilterFeed(chain, pcm.data(), uint32_t(pcm.size() * 2));
}

// The ring entries written so far, read one at a time.
std::vector<float> Levels(SndFilterChain* chain, uint32_t count) {
    std::vector<float> levels;
    for (uint32_t i = 0; i < count; ++i)
        levels.push_back(SndFilterAdvance(chain, 1));
    return levels;
}

}  // namespace

TEST(SndFilterTest, FullScaleRisesWithBoundedVelocityToTheCeiling) {
    SndFilterChain* chain = SndFilterCreate();
    // A ring of 200 entries starts reading at entry 0, where the first level lands.
    SndFilterInit(chain, 44100, 200, 1);
    // 44 samples a millisecond: 0.15 s of a full-scale square wave writes 149 entries.
    Feed(chain, Square(44 * 150, 32767, 50));
    uint32_t read, write;
    SndFilterTestGetIndexes(chain, &read, &write);
    EXPECT_EQ(149u, write);
    EXPECT_EQ(0u, read);
    std::vector<float> levels = Levels(chain, write);
    EXPECT_EQ(0.00009f, levels[0]);
    float velocity = levels[0];
    bool reachedCeiling = false;
    for (size_t i = 1; i < levels.size(); ++i) {
        float step = levels[i] - levels[i - 1];
        EXPECT_LE(step - velocity, 0.00009f + 1e-6f) << i;
        EXPECT_LE(levels[i], 0.4f);
        EXPECT_GE(levels[i], 0.0f);
        velocity = step;
        reachedCeiling |= levels[i] == 0.4f;
    }
    EXPECT_TRUE(reachedCeiling);
    EXPECT_EQ(0.4f, levels.back());
    SndFilterRelease(chain);
}

TEST(SndFilterTest, SilenceFallsWithBoundedVelocityToZero) {
    SndFilterChain* chain = SndFilterCreate();
    SndFilterInit(chain, 8000, 8000, 1);
    Feed(chain, Square(8 * 1000, 32767, 4));
    Feed(chain, std::vector<int16_t>(8 * 6000, 0));
    uint32_t read, write;
    SndFilterTestGetIndexes(chain, &read, &write);
    ASSERT_EQ(6999u, write);
    // Reads from 1000 on: the silence.
    while (SndFilterTestGetIndexes(chain, &read, &write), read < 999)
        SndFilterAdvance(chain, 1);
    std::vector<float> levels = Levels(chain, write - read);
    float velocity = levels[1] - levels[0];
    bool reachedZero = false;
    for (size_t i = 2; i < levels.size(); ++i) {
        float step = levels[i] - levels[i - 1];
        if (levels[i] > 0.0f) {
            EXPECT_GE(step - velocity, -0.00004f - 1e-6f) << i;
        }
        EXPECT_LE(levels[i], levels[i - 1] + 1e-6f) << i;
        velocity = step;
        reachedZero |= levels[i] == 0.0f;
    }
    EXPECT_TRUE(reachedZero);
    EXPECT_EQ(0.0f, levels.back());
    SndFilterRelease(chain);
}

TEST(SndFilterTest, ResetAndReadIndexes) {
    struct Case {
        uint32_t ring;
        uint32_t readAfterReset;
    } cases[] = {{256, 200}, {4000, 200}, {150, 50}, {200, 0}, {1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SndFilterChain* chain = SndFilterCreate();
        SndFilterInit(chain, 44100, c.ring, 100);
        uint32_t read, write;
        SndFilterTestGetIndexes(chain, &read, &write);
        EXPECT_EQ(c.readAfterReset, read) << c.ring;
        EXPECT_EQ(0u, write);
        // A read before any data gives the current level and moves nothing.
        EXPECT_EQ(0.0f, SndFilterAdvance(chain, 100));
        Feed(chain, std::vector<int16_t>(44 * 3, 1000));
        SndFilterTestGetIndexes(chain, &read, &write);
        uint32_t writeBefore = write;
        SndFilterReset(chain);
        SndFilterTestGetIndexes(chain, &read, &write);
        EXPECT_EQ(c.readAfterReset, read) << c.ring;
        EXPECT_EQ(writeBefore, write) << c.ring;
        SndFilterRelease(chain);
    }
}

TEST(SndFilterTest, AReadStopsAtTheWriteIndex) {
    SndFilterChain* chain = SndFilterCreate();
    SndFilterInit(chain, 1000, 256, 100);
    // 257 periods of one sample: the write index wraps to 0... after 256 entries it is back at 0.
    Feed(chain, std::vector<int16_t>(257, 20000));
    uint32_t read, write;
    SndFilterTestGetIndexes(chain, &read, &write);
    ASSERT_EQ(0u, write);
    ASSERT_EQ(200u, read);
    SndFilterAdvance(chain, 100);
    SndFilterTestGetIndexes(chain, &read, &write);
    EXPECT_EQ(0u, read);
    EXPECT_EQ(0.0f, SndFilterAdvance(chain, 100));
    SndFilterTestGetIndexes(chain, &read, &write);
    EXPECT_EQ(0u, read);
    // Without advance the current level comes back.
    EXPECT_GT(SndFilterAdvance(chain, 0), 0.0f);
    SndFilterRelease(chain);
}

TEST(SndFilterTest, FeedingTakesWholeSamplesOnly) {
    // Three bytes at the very end of readable memory: one sample, and no read past them.
    uint8_t* block = TestGuardedAlloc(3);
    const uint8_t bytes[3] = {0xFF, 0x7F, 0x55};
    memcpy(block, bytes, 3);
    SndFilterChain* chain = SndFilterCreate();
    SndFilterInit(chain, 1000, 16, 1);
    SndFilterFeed(chain, block, 3);
    SndFilterFeed(chain, block, 1);
    SndFilterFeed(chain, block, 2);
    uint32_t read, write;
    SndFilterTestGetIndexes(chain, &read, &write);
    // Two samples counted, the second closing the first period.
    EXPECT_EQ(1u, write);
    SndFilterAddRef(chain);
    SndFilterRelease(chain);
    SndFilterRelease(chain);
    TestGuardedFree(block);
}
