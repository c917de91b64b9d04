/*
 * Checks both generators against a Python model of the same arithmetic, value for value and float
 * bit for float bit, then their seeding, bounds and assertions. The fixture makes a fresh property
 * context current for each of its tests, because the shared generator is found through the
 * thread's context. The misuse test stands outside the fixture so that it starts without one.
 * Sequences are compared by reseeding, or by putting a saved state back and drawing again.
 */
#include "base/rtl/random.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/prop.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// Both generators as written down, in Python: the arithmetic that the C++ must match, including
// the float rounding (struct's 'f' rounds to single precision).
const char* const REFERENCE = R"(
import struct, sys
M = 0xFFFFFFFF
def f32(x): return struct.unpack('<f', struct.pack('<f', x))[0]
def bits(x): return struct.unpack('<I', struct.pack('<f', x))[0]
w, z = 0x1234ABCD, 0x00C0FFEE
out = []
for i in range(2000):
    z = (36969 * (z & 0xFFFF) + (z >> 16)) & M
    if z == 0: z = 0x159A55E5
    w = (18000 * (w & 0xFFFF) + (w >> 16)) & M
    if w == 0: w = 0x1F123BB5
    v = (((z & 0xFFFF) << 16) + w) & M
    out.append('%u %u' % (v, bits(f32(f32(float(v)) * (16777215.0 * 2.0 ** -56)))))
s = 7
for i in range(2000):
    s = (s * 48271 - (s // 44488) * 0x7FFFFFFF) & M
    if s > 0x7FFFFFFF: s = (s + 0x80000000) & M
    if s == 0: s = 123459876
    out.append('%u %u' % (s, bits(f32(float(s)) * 2.0 ** -31)))
print('\n'.join(out))
)";

// Floats are compared as bit patterns, so a difference in the last rounding step fails the test
// where a tolerance would hide it.
uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits;
}

// A property context with a generator, current for the length of a test.
class RandomTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    // The context is taken off the thread before it is destroyed, so the thread is not left
    // pointing at a dead one.
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context;
};

}  // namespace

TEST_F(RandomTest, BothGeneratorsMatchTheirDefinitionValueForValue) {
    // The model prints 2000 lines for the shared generator and then 2000 for the stand-alone one,
    // each a value and its float's bits. The two loops below read them in that order with the same
    // seeds, so a change to a count or seed must be made on both sides.
    LinuxResult reference = LinuxRun({"python3"}, "python3 -", REFERENCE);
    ASSERT_EQ(reference.exitCode, 0) << reference.err;
    std::istringstream lines(reference.out);

    RandomSeed(0x1234ABCD, 0x00C0FFEE);
    // Each value twice: as RandomGet gives it and as RandomFloat scales it.
    RandomContext* generator = static_cast<RandomContext*>(PropGet(PROP_SLOT_RANDOM));
    for (int i = 0; i < 2000; ++i) {
        uint32_t expectedValue, expectedFloat;
        ASSERT_TRUE(lines >> expectedValue >> expectedFloat);
        // A draw advances the state, so it is put back for RandomFloat to scale the very value
        // RandomGet has just returned. The second draw then leaves the generator ready for the
        // next line.
        RandomContext before = *generator;
        ASSERT_EQ(RandomGet(), expectedValue) << i;
        *generator = before;
        ASSERT_EQ(Bits(RandomFloat()), expectedFloat) << i;
    }

    RandomMinStd minStd;
    RandomMinStdSeed(&minStd, 7);
    for (int i = 0; i < 2000; ++i) {
        uint32_t expectedValue, expectedFloat;
        ASSERT_TRUE(lines >> expectedValue >> expectedFloat);
        RandomMinStd before = minStd;
        ASSERT_EQ(RandomMinStdNext(&minStd), expectedValue) << i;
        minStd = before;
        ASSERT_EQ(Bits(RandomMinStdFloat(&minStd)), expectedFloat) << i;
    }
}

TEST_F(RandomTest, ZeroSeedsAreTheDefaults) {
    // The first draw of an untouched context is the expected value. The extra draw moves the state
    // on, so the match after RandomSeed(0, 0) shows that the state was really reset.
    uint32_t fresh = RandomGet();
    RandomGet();
    RandomSeed(0, 0);
    EXPECT_EQ(RandomGet(), fresh);
    RandomContext* generator = static_cast<RandomContext*>(PropGet(PROP_SLOT_RANDOM));
    EXPECT_EQ(generator->seedW, RANDOM_DEFAULT_W);
    EXPECT_EQ(generator->seedZ, RANDOM_DEFAULT_Z);

    RandomMinStd zero, explicitSeed;
    RandomMinStdSeed(&zero, 0);
    RandomMinStdSeed(&explicitSeed, 123459876);
    EXPECT_EQ(RandomMinStdNext(&zero), RandomMinStdNext(&explicitSeed));
}

TEST_F(RandomTest, RangesAndFloatsStayInBounds) {
    for (int i = 0; i < 5000; ++i) {
        int32_t value = RandomRange(-3, 4);
        ASSERT_GE(value, -3);
        ASSERT_LT(value, 4);
        float f = RandomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LT(f, 1.0f);
        float scaled = RandomFloatRange(2.0f, 3.0f);
        ASSERT_GE(scaled, 2.0f);
        // The upper end is allowed here: 2 + 0.99999994 has no float of its own and rounds to 3.
        ASSERT_LE(scaled, 3.0f);
    }
    RandomMinStd minStd;
    RandomMinStdSeed(&minStd, 99);
    bool sawEnds[2] = {};
    for (int i = 0; i < 5000; ++i) {
        int32_t value = RandomMinStdRange(&minStd, -1, 1);
        ASSERT_GE(value, -1);
        ASSERT_LE(value, 1);
        sawEnds[0] |= value == -1;
        sawEnds[1] |= value == 1;
    }
    EXPECT_TRUE(sawEnds[0] && sawEnds[1]);  // both ends included
    // Equal ends give a span of 1, whose remainder is 0 for any value drawn.
    EXPECT_EQ(RandomMinStdRange(&minStd, 5, 5), 5);
}

TEST_F(RandomTest, EveryContextHasItsOwnGenerator) {
    RandomSeed(1, 2);
    uint32_t first = RandomGet();
    PropContext* other = PropContextCreate(0);
    PropContextSet(other);
    RandomSeed(1, 2);
    EXPECT_EQ(RandomGet(), first);
    // The lambda draws the second value of the first context and switches back to `other`, so the
    // comparison holds whichever argument is evaluated first. Equal values show that draws in one
    // context did not advance the other.
    EXPECT_EQ(RandomGet(), [&] {
        PropContextSet(m_context);
        uint32_t second = RandomGet();
        PropContextSet(other);
        return second;
    }());
    PropContextSet(m_context);
    PropContextDestroy(other);
}

TEST(RandomMisuseTest, GeneratorsNeedAContextAndProperRanges) {
    EXPECT_ASSERTION(RandomGet(), "context");  // the default context does not count
    EXPECT_ASSERTION(
        {
            PropContextSet(PropContextCreate(0));
            RandomRange(3, 3);
        },
        "b > a");
    RandomMinStd minStd;
    RandomMinStdSeed(&minStd, 1);
    // With b one below a the span would come out as 0, which the code takes for the whole 32-bit
    // range; the assertion stops that case.
    EXPECT_ASSERTION(RandomMinStdRange(&minStd, 2, 1), "b >= a");
}
