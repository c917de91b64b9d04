/*
 * Tests the value pools first with small cases worked out by hand, then with 3000 random
 * operations replayed in numpy. For the replay, each operation is applied to a pool here and also
 * written as a line of text; the Python script reads those lines, keeps a pool of its own and
 * prints its state after each one. Both sides write floats as their bit patterns, so the outputs
 * are equal only if every rounding step agrees.
 */
#include "client/char/charpool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "testkit/linux.h"

namespace {

CharPool Pool(float value, float max, float rate, uint32_t time) {
    return CharPool{value, max, rate, time};
}

// The bit pattern passes through text without decimal rounding, and it tells 0 from -0, which
// compare equal as floats.
uint32_t Bits(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    return bits;
}

// The same operations in numpy's single precision, written from the pools' definition: one
// line per operation in, "value max rate time result" as float bits out.
const char* const NUMPY_POOLS = R"(
import sys
import numpy as np
f = np.float32
def bits(x):
    return "%08x" % int(np.array([x], dtype=np.float32).view(np.uint32)[0])
def unbits(s):
    return np.array([int(s, 16)], dtype=np.uint32).view(np.float32)[0]
def floor(v):
    return f(0) if v > f(0) else v
def get(p, now):
    dt = f((now - p[3]) & 0xFFFFFFFF) * f(0.001)
    v = p[0] + p[2] * dt
    if v > p[1]:
        return p[1]
    return floor(p[0]) if v < floor(p[0]) else v
p = [f(1), f(1), f(0), 0]
out = []
for line in sys.stdin:
    w = line.split()
    op, now = w[0], int(w[1])
    r = f(0)
    if op == "update":
        p[0] = get(p, now); p[3] = now; r = p[0]
    elif op == "get":
        r = get(p, now)
    elif op == "add":
        base, delta, clamp = get(p, now), unbits(w[2]), int(w[3])
        p[3] = now; v = base + delta
        if v > p[1]: v = p[1]
        elif clamp and v < floor(base): v = floor(base)
        p[0] = v; r = v
    elif op == "fraction":
        p[3] = now; p[0] = unbits(w[2]) * p[1]
    elif op == "value":
        x = unbits(w[2]); p[0] = p[1] if x > p[1] else x; p[3] = now
    elif op == "max":
        rng, adjust = f(int(w[2])), int(w[3])
        if p[1] == rng:
            r = f(0)
        else:
            p[0] = get(p, now); p[3] = now
            diff = rng - p[1]; p[1] = rng
            if adjust:
                v = p[0] + diff
                p[0] = rng if (diff > f(0) and v > rng) else v
            r = f(1)
    elif op == "rate":
        x = unbits(w[2])
        if p[2] == x:
            r = f(0)
        else:
            p[0] = get(p, now); p[3] = now; p[2] = x; r = f(1)
    out.append("%s %s %s %d %s\n" % (bits(p[0]), bits(p[1]), bits(p[2]), p[3], bits(r)))
sys.stdout.write("".join(out))
)";

}  // namespace

TEST(CharPoolTest, UpdateStopsAtZeroAndAtTheMaximum) {
    const struct {
        CharPool pool;
        uint32_t now;
        float value;
    } cases[] = {
        {Pool(10, 100, -2, 0), 6000, 0},      // drains to 0, not -2
        {Pool(0, 100, -2, 0), 6000, 0},       // stays at 0
        {Pool(-3, 100, -1, 0), 6000, -3},     // a value below 0 is not pulled further down
        {Pool(-3, 100, 1, 0), 2000, -1},      // but rises
        {Pool(90, 100, 5, 0), 4000, 100},     // fills to the maximum
        {Pool(50, 100, 10, 0xFFFFF830), 0, 70},  // the clock wrapped: 2000 ms
    };
    // The value is read before the update, so that the first call works on the untouched pool and
    // both must give the same result. The time must stay put after the read and move to `now`
    // after the update.
    for (const auto& c : cases) {
        CharPool pool = c.pool;
        EXPECT_EQ(CharPoolGetValue(&pool, c.now), c.value);
        EXPECT_EQ(pool.time, c.pool.time);
        EXPECT_EQ(CharPoolUpdate(&pool, c.now), c.value);
        EXPECT_EQ(pool.value, c.value);
        EXPECT_EQ(pool.time, c.now);
    }
}

TEST(CharPoolTest, SetMaxWithAdjustKeepsTheDistanceBelowTheMaximum) {
    const struct {
        float value;
        uint32_t range;
        float expected;
    } cases[] = {{50, 120, 70}, {95, 120, 115}, {50, 60, 10}, {30, 60, -10}};
    // The rate is 0, so the 10 ms that pass add nothing and the whole change comes from the
    // maximum: 95 + 20 = 115 for the rise to 120, and 30 - 40 = -10 for the fall to 60, which does
    // not stop at 0.
    for (const auto& c : cases) {
        CharPool pool = Pool(c.value, 100, 0, 0);
        EXPECT_TRUE(CharPoolSetMax(&pool, 10, c.range, true));
        EXPECT_EQ(pool.value, c.expected) << c.value << " " << c.range;
        EXPECT_EQ(pool.max, float(c.range));
    }
    CharPool pool = Pool(50, 100, 0, 0);
    EXPECT_FALSE(CharPoolSetMax(&pool, 10, 100, true));
    // A maximum that is already set returns before the pool is advanced, so the time stays at 0.
    EXPECT_EQ(pool.time, 0u);
    EXPECT_TRUE(CharPoolSetMax(&pool, 10, 120, false));
    EXPECT_EQ(pool.value, 50);
}

TEST(CharPoolTest, SetRateWithTheSameRateChangesNothing) {
    CharPool pool = Pool(50, 100, -2, 1000);
    // Keeping the old time loses nothing: the value still follows the same line from the same
    // start.
    EXPECT_FALSE(CharPoolSetRate(&pool, 5000, -2));
    EXPECT_EQ(pool.time, 1000u);
    EXPECT_TRUE(CharPoolSetRate(&pool, 5000, 3));
    EXPECT_EQ(pool.time, 5000u);
    // The 4 seconds before the change count at the old rate: 50 - 2 * 4 = 42. At the new rate they
    // would have given 62.
    EXPECT_EQ(pool.value, 42);
    EXPECT_EQ(pool.rate, 3);
}

TEST(CharPoolTest, AddClampsOnlyWhenAsked) {
    // Only the lower limit depends on the flag: 10 - 30 stops at 0 with it and gives -20 without
    // it, but 90 + 30 is cut to 100 even without it. In the last case the base is already below 0,
    // so it is the limit itself and -6 becomes -5.
    CharPool pool = Pool(10, 100, 0, 0);
    EXPECT_EQ(CharPoolAdd(&pool, 7, 10, -30, true), 0);
    EXPECT_EQ(pool.time, 7u);
    EXPECT_EQ(CharPoolAdd(&pool, 8, 10, -30, false), -20);
    EXPECT_EQ(CharPoolAdd(&pool, 9, 90, 30, false), 100);
    EXPECT_EQ(CharPoolAdd(&pool, 9, -5, -1, true), -5);
}

TEST(CharPoolTest, InitSetFractionAndSetValue) {
    CharPool pool;
    CharPoolInit(&pool);
    EXPECT_EQ(pool.value, 1);
    EXPECT_EQ(pool.max, 1);
    EXPECT_EQ(pool.rate, 0);
    EXPECT_EQ(pool.time, 0u);
    // The maximum is written directly so that the value stays at 1 and no time passes; a quarter
    // of 200 then gives 50.
    pool.max = 200;
    CharPoolSetFraction(&pool, 3, 0.25f);
    EXPECT_EQ(pool.value, 50);
    CharPoolSetValue(&pool, 4, 500);
    EXPECT_EQ(pool.value, 200);
    EXPECT_EQ(pool.time, 4u);
}

// Random sequences of every operation, seeded, against numpy's float32 step by step.
TEST(CharPoolTest, RandomSequencesEqualNumpyFloat32) {
    // The fixed seed makes a failing sequence come back on the next run with the same standard
    // library.
    std::mt19937 random(59);
    std::uniform_int_distribution<int> op(0, 6);
    std::uniform_int_distribution<uint32_t> step(0, 5000);
    std::uniform_real_distribution<float> signedValue(-3.0f, 3.0f);
    std::uniform_int_distribution<uint32_t> range(1, 5000);
    CharPool pool;
    CharPoolInit(&pool);
    uint32_t now = 0xFFFF0000;  // passes the clock's wrap on the way
    // The two texts grow together, one line each per operation, so a line of `ours` belongs to the
    // line of `input` at the same position.
    std::string input, ours;
    char line[160];
    for (int i = 0; i < 3000; ++i) {
        now += step(random);
        float result = 0;
        switch (op(random)) {
        case 0:
            result = CharPoolUpdate(&pool, now);
            std::snprintf(line, sizeof(line), "update %u\n", now);
            break;
        case 1:
            result = CharPoolGetValue(&pool, now);
            std::snprintf(line, sizeof(line), "get %u\n", now);
            break;
        case 2: {
            // Up to three times the maximum either way, so that sums pass both the upper limit and
            // 0.
            float delta = signedValue(random) * pool.max;
            bool clamp = random() & 1;
            // The base is the pool's value at `now`, worked out before the call changes the pool;
            // the script computes its own base the same way, so only the delta is sent.
            result = CharPoolAdd(&pool, now, CharPoolGetValue(&pool, now), delta, clamp);
            std::snprintf(line, sizeof(line), "add %u %08x %d\n", now, Bits(delta), clamp);
            break;
        }
        case 3: {
            // Stays within 0 to 1 because CharPoolSetFraction asserts that the fraction is at most
            // 1.
            float fraction = std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
            CharPoolSetFraction(&pool, now, fraction);
            std::snprintf(line, sizeof(line), "fraction %u %08x\n", now, Bits(fraction));
            break;
        }
        case 4: {
            // Reaches from -6000 to 6000 while the maximum is at most 5000, so values above it and
            // below 0 both occur.
            float x = signedValue(random) * 2000.0f;
            CharPoolSetValue(&pool, now, x);
            std::snprintf(line, sizeof(line), "value %u %08x\n", now, Bits(x));
            break;
        }
        case 5: {
            // The range starts at 1, as CharPoolSetMax asserts that it is not 0.
            uint32_t r = range(random);
            bool adjust = random() & 1;
            // The answer is turned into 1 or 0 as a float, because the script reports each result
            // as float bits. Operations that return nothing leave it at 0 on both sides.
            result = CharPoolSetMax(&pool, now, r, adjust) ? 1.0f : 0.0f;
            std::snprintf(line, sizeof(line), "max %u %u %d\n", now, r, adjust);
            break;
        }
        default: {
            float rate = signedValue(random) * 100.0f;
            result = CharPoolSetRate(&pool, now, rate) ? 1.0f : 0.0f;
            std::snprintf(line, sizeof(line), "rate %u %08x\n", now, Bits(rate));
            break;
        }
        }
        // Has to come before the next snprintf, which reuses the buffer.
        input += line;
        // The whole pool is written, not just the result, so a field changed by mistake shows at
        // the operation that did it. Neither side is brought back in step afterwards, so later
        // lines may differ as well.
        std::snprintf(line, sizeof(line), "%08x %08x %08x %u %08x\n", Bits(pool.value), Bits(pool.max),
                      Bits(pool.rate), pool.time, Bits(result));
        ours += line;
    }
    LinuxResult numpy = LinuxRun({"python3", "python3-numpy"}, "python3 -c " + LinuxQuote(NUMPY_POOLS), input);
    // Stops here if Python failed, so that its error text is shown and not a long difference
    // between the outputs.
    ASSERT_EQ(numpy.exitCode, 0) << numpy.err;
    EXPECT_EQ(ours, numpy.out);
}
