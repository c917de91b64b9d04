/*
 * Checks the character data helpers against small tables of expected values, and the experience
 * ranges also against a separate search in Python. Ranges and PythonRanges write the same
 * run-length text, so millions of values compare as one string. The Python side walks the steps
 * upwards in whole numbers, while the tested code inverts the curve with a square root, so a
 * rounding slip at a step's edge shows up as a difference.
 */
#include "client/char/chardata.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "testkit/linux.h"

namespace {

// The experience ranges of [from, to] run-length coded: "first low high" for each run.
std::string Ranges(uint64_t from, uint64_t to) {
    std::string out;
    // These starting values match no real range, and the `e == from` test below writes the first
    // line in any case.
    uint32_t lastLow = 1, lastHigh = 1;
    char line[64];
    // The counter has 64 bits because `to` may be 0xFFFFFFFF: a 32-bit one would wrap to 0 and the
    // loop would never end.
    for (uint64_t e = from; e <= to; ++e) {
        uint32_t low = 0, high = 0;
        CharDataExperienceGetRange(uint32_t(e), &low, &high);
        if (e == from || low != lastLow || high != lastHigh) {
            std::snprintf(line, sizeof(line), "%llu %u %u\n", static_cast<unsigned long long>(e), low, high);
            out += line;
        }
        lastLow = low;
        lastHigh = high;
    }
    return out;
}

// The same ranges found by Python walking the curve's steps from its definition.
std::string PythonRanges(uint64_t from, uint64_t to) {
    const std::string script = R"(
import sys
lo, hi = int(sys.argv[1]), int(sys.argv[2])
def req(n):
    return (300 * n + 1700) * n if n < 22 else 15000 * n - 147400
n = 0
while req(n + 1) <= lo:
    n += 1
out = []
last = None
for e in range(lo, hi + 1):
    while req(n + 1) <= e:
        n += 1
    r = (req(n), min(req(n + 1), 0xFFFFFFFF))
    if r != last:
        out.append("%d %d %d\n" % (e, r[0], r[1]))
        last = r
sys.stdout.write("".join(out))
)";
    // The raw string keeps \n as two characters, so Python itself reads the escape. The bounds
    // follow the script as argv[1] and argv[2].
    LinuxResult result = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script) + " " + std::to_string(from) + " " +
                                                   std::to_string(to));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

}  // namespace

TEST(CharDataTest, AppearanceSlotsPackAndUnpackTheirBits) {
    const struct {
        uint32_t slot;
        uint32_t value;
        uint32_t packed;
    } cases[] = {
        {CHAR_APPEARANCE_PROFESSION, 15, 0x00F00000}, {CHAR_APPEARANCE_PROFESSION, 16, 0},
        {CHAR_APPEARANCE_SEX, 1, 0x1},                {CHAR_APPEARANCE_RACE, 3, 0xC0000000},
        {0, 0xFFFFFFFF, 0x000F8000},                  {1, 0xFFFFFFFF, 0x00007C00},
        {2, 0xFFFFFFFF, 0x3F000000},                  {5, 0xFFFFFFFF, 0x0000001E},
        {7, 0xFFFFFFFF, 0x000003E0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CharDataAppearancePack(c.slot, c.value), c.packed) << c.slot << " " << c.value;
        // Bits that do not fit the slot are lost in packing, so the expected value is masked too:
        // profession 16 needs a fifth bit, packs to 0 and unpacks to 0.
        EXPECT_EQ(CharDataAppearanceUnpack(c.slot, c.packed), c.value & CharDataAppearanceUnpack(c.slot, 0xFFFFFFFF));
    }
}

TEST(CharDataTest, AppearanceSlotsTileTheWordWithoutOverlap) {
    uint32_t all = 0;
    for (uint32_t slot = 0; slot < CHAR_APPEARANCES; ++slot) {
        uint32_t mask = CharDataAppearancePack(slot, 0xFFFFFFFF);
        EXPECT_EQ(all & mask, 0u) << slot;
        all |= mask;
    }
    EXPECT_EQ(all, 0xFFFFFFFFu);
}

TEST(CharDataTest, AttributePointsCostNinetySevenFromZeroToTwelve) {
    uint32_t total = 0;
    // Stops before level 12, whose cost of 0xFFFFFFFF would wrap the total.
    for (uint32_t level = 0; level < 12; ++level) {
        total += CharDataAttribGetPointsNext(level);
        EXPECT_EQ(CharDataAttribGetPointsPrev(level + 1), CharDataAttribGetPointsNext(level));
    }
    EXPECT_EQ(total, 97u);
    EXPECT_EQ(CharDataAttribGetPointsNext(12), 0xFFFFFFFFu);
    EXPECT_EQ(CharDataAttribGetPointsPrev(0), 0u);
}

TEST(CharDataTest, SkillPricesStopAtTheLastEntry) {
    // The last real index is 20; 21 and above must repeat its price and not read past the table.
    const struct {
        uint32_t index;
        uint32_t price;
    } cases[] = {{0, 50}, {6, 125}, {14, 475}, {20, 1000}, {21, 1000}, {25, 1000}, {0xFFFFFFFF, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(CharDataGetSkillPrice(c.index), c.price) << c.index;
}

TEST(CharDataTest, ExperienceRangesOfTheCurvesEdges) {
    // Steps 1 and 2 need 2000 and 4600. Step 21 is the last quadratic one at 168000, and step 22
    // starts the linear part at 15000 * 22 - 147400 = 182600. The step after 4294952600 would need
    // 4294967600, which exceeds 32 bits, so its upper bound saturates.
    const struct {
        uint32_t experience;
        uint32_t low;
        uint32_t high;
    } cases[] = {
        {0, 0, 2000},           {1999, 0, 2000},          {2000, 2000, 4600},
        {182599, 168000, 182600}, {182600, 182600, 197600}, {197599, 182600, 197600},
        {0xFFFFFFFF, 4294952600u, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        uint32_t low = 0, high = 0;
        CharDataExperienceGetRange(c.experience, &low, &high);
        EXPECT_EQ(low, c.low) << c.experience;
        EXPECT_EQ(high, c.high) << c.experience;
    }
}

TEST(CharDataTest, ExperienceRangesEqualAPythonSearchUpToFiveMillion) {
    EXPECT_EQ(Ranges(0, 5000000), PythonRanges(0, 5000000));
}

TEST(CharDataTest, ExperienceRangesEqualAPythonSearchAtTheThirtyTwoBitEdges) {
    // The first span crosses 2^31, where a signed conversion would turn negative; the second ends
    // at the largest 32-bit value.
    const struct {
        uint64_t from;
        uint64_t to;
    } spans[] = {{0x7FFF0000, 0x80010000}, {0xFFFE0000, 0xFFFFFFFF}};
    for (const auto& span : spans)
        EXPECT_EQ(Ranges(span.from, span.to), PythonRanges(span.from, span.to)) << span.from;
}
