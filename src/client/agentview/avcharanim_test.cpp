// Character animation lookup: stance keys against Python, the fallback order over stances and
// fallback keys, runs beyond the lookup markers, variants, idle keys, and the shared record cache
// with its idle lifetime.
#include "client/agentview/avcharanimint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "testkit/linux.h"

namespace {

// Stances by letter, as the table lists them.
const char CHAR_ANIM_TEST_LETTERS[] = "uswhbtprcdya";

// Fixture that drives the cache on a clock the cases move by hand. Every record taken through Get
// stays in m_held until Release or TearDown gives its reference back, so a case may stop at any
// point without leaking one.
class CharAnimTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Variants are drawn from the context's generator, as on the main thread.
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        // The cache remembers its last purge across cases: each case runs in a time of its own.
        s_epoch += 10000000;
        // The step of 10,000,000 ms exceeds the furthest any case moves m_now (275,001 ms in the
        // lifetime case), so the clock does not run backwards from one case to the next.
        m_now = s_epoch;
    }
    void TearDown() override {
        // References go back before the shutdown, which destroys only records without users; a
        // count other than 0 after it means a reference was lost.
        for (CharAnimData* data : m_held)
            ICharAnimDataRelease(data, m_now);
        CharAnimShutdown();
        EXPECT_EQ(0u, ICharAnimCacheCount());
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // Each call adds its own entry to m_held, even when the cache answers with a record already
    // held, so entries and references stay equal in number.
    CharAnimData* Get(const wchar_t* name, const TArray<uint32_t>& keys, bool idle = false,
                      const TArray<uint32_t>& points = TArray<uint32_t>()) {
        CharAnimData* data = ICharAnimDataGet(name, keys, points, idle, m_now);
        m_held.push_back(data);
        return data;
    }
    void Release(CharAnimData* data) {
        ICharAnimDataRelease(data, m_now);
        // Erases one entry only, matching the one reference dropped. The record must be in m_held,
        // since erasing the end iterator is undefined.
        m_held.erase(std::find(m_held.begin(), m_held.end(), data));
    }
    static uint32_t Resolved(CharAnimData* data, uint32_t stance, uint32_t animation, uint32_t* index = nullptr) {
        uint32_t key = 0, seq = 0;
        uint32_t found = CharAnimResolve(data, stance, animation, &key, &seq);
        // Holds for every lookup made through this helper: a return of 0 and the key
        // CHAR_ANIM_KEY_NONE must come together.
        EXPECT_EQ(found == 0, key == CHAR_ANIM_KEY_NONE);
        if (index)
            *index = seq;
        return key;
    }

    // Static because the test framework builds a new fixture object for each case, while the cache
    // outlives them all.
    static uint32_t s_epoch;
    PropContext* m_context = nullptr;
    uint32_t m_now = 0;
    std::vector<CharAnimData*> m_held;
};
uint32_t CharAnimTest::s_epoch = 0;

TArray<uint32_t> Keys(std::initializer_list<uint32_t> keys) {
    TArray<uint32_t> array;
    for (uint32_t key : keys)
        array.Add(key);
    return array;
}

}  // namespace

TEST_F(CharAnimTest, StanceKeysMatchTheLetterFormulaInPython) {
    // The last two bases exercise the wrap. Letter u has index 19, so base 0 gives 19 - 0x20000000
    // = 0xE0000013, and base 0xFFFFFFFF, which acts as -1, gives 0xDFFFFFFC.
    const uint32_t bases[] = {0x33E48DF5, 0x30213BC4, 0, 0xFFFFFFFF};
    std::string ours;
    for (uint32_t base : bases)
        for (uint32_t stance = 0; stance < CHAR_STANCES; ++stance)
            ours += std::to_string(CharAnimStanceKey(base, stance)) + "\n";
    std::string script =
        "def idx(c):\n"
        "    o = ord(c) - ord('a')\n"
        "    return o - (c >= 'k') - (c >= 'v') - 4 * (c == 'v') - (c >= 'z') - (c == 'z')\n"
        "for b in (0x33E48DF5, 0x30213BC4, 0, 0xFFFFFFFF):\n"
        "    for c in '" + std::string(CHAR_ANIM_TEST_LETTERS) + "':\n"
        "        print((23 * b + idx(c) - 0x20000000) % 2**32)\n";
    LinuxResult result = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script));
    ASSERT_EQ(0, result.exitCode) << result.err;
    EXPECT_EQ(result.out, ours);
}

TEST_F(CharAnimTest, EnteringAnAnimationSetsItsMasksAndClearsTheCurrentOnes) {
    // A bit may stand in both masks, and then set wins because it is applied last. Going from 17
    // to 35 with state 0x8 gives (0x8 & ~0x28) | 0x20 = 0x20. A current of 63 equals
    // CHAR_ANIMATIONS and means no animation.
    struct Case {
        uint32_t current, next, set, clear;
    } cases[] = {
        {63, 0, 0, 0x20},       {63, 3, 0, 0},          {12, 17, 0x8, 0x22},  {17, 35, 0x20, 0x28},
        {55, 41, 0x20, 0x430},  {36, 7, 0, 0x1},        {0, 62, 0x400, 0x20}, {62, 12, 0x2, 0x420},
    };
    for (const Case& c : cases) {
        uint32_t set = 0, clear = 0;
        CharAnimFlags(c.current, c.next, &set, &clear);
        EXPECT_EQ(c.set, set) << c.current << " -> " << c.next;
        EXPECT_EQ(c.clear, clear) << c.current << " -> " << c.next;
    }
}

// Lookup entries hold a position + 1, so position 255 is stored as 256, which no longer fits a
// byte, and position 0 is stored as 1. The second pass asks the same record again and must get the
// same answer.
TEST_F(CharAnimTest, AModelOf300RunsResolvesItsFirstAndItsRun255) {
    // 300 consecutive keys, so that animation 0 in stance u is the run at position 255.
    const uint32_t wanted = CharAnimStanceKey(0x33E48DF5, 0);
    TArray<uint32_t> keys;
    for (uint32_t i = 0; i < 300; ++i)
        keys.Add(wanted - 255 + i);
    CharAnimData* data = Get(L"runs300.mdl", keys);
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t index = 0;
        EXPECT_EQ(keys[255], Resolved(data, 0, 0, &index)) << pass;
        EXPECT_EQ(255u, index) << pass;
    }
    // A key at position 0: animation 1's base in stance u.
    TArray<uint32_t> low = Keys({CharAnimStanceKey(0x33E48D3C, 0), CharAnimStanceKey(0x33E48D3C, 0) + 1});
    CharAnimData* lowData = Get(L"runs2.mdl", low);
    for (int pass = 0; pass < 2; ++pass) {
        uint32_t index = 9;
        EXPECT_EQ(low[0], Resolved(lowData, 0, 1, &index)) << pass;
        EXPECT_EQ(0u, index) << pass;
    }
}

TEST_F(CharAnimTest, StancesFallBackInTheirOrderThenTheRestFromTheLowest) {
    const uint32_t base = 0x33E48DF5;  // animation 0
    struct Case {
        const wchar_t* name;
        std::initializer_list<uint32_t> modelStances;
        uint32_t asked, found;
    } cases[] = {
        {L"fb_own.mdl", {1, 2, 9}, 2, 2},       // the stance itself first
        {L"fb_order.mdl", {9, 1}, 2, 1},        // w: 2, 1, 9 ...
        {L"fb_rest.mdl", {6, 2}, 0, 2},         // u never lists 2 or 6: the lowest untried
        {L"fb_late.mdl", {10, 7}, 0, 7},        // the order's last before the rest
    };
    for (const Case& c : cases) {
        TArray<uint32_t> keys;
        // The set hands the keys over in ascending order, which is not stance order: stances 1, 2
        // and 9 are the letters s, w and d with indexes 17, 20 and 3, so their keys come as 9, 1,
        // 2.
        std::set<uint32_t> sorted;
        for (uint32_t stance : c.modelStances)
            sorted.insert(CharAnimStanceKey(base, stance));
        for (uint32_t key : sorted)
            keys.Add(key);
        CharAnimData* data = Get(c.name, keys);
        // Comparing keys is enough to tell which stance was chosen, because the twelve letters
        // have different indexes and so give one base twelve different keys.
        EXPECT_EQ(CharAnimStanceKey(base, c.found), Resolved(data, c.asked, 0)) << c.asked;
    }
}

TEST_F(CharAnimTest, OwnLetterFirstLetsAFallbackKeyWinOverOtherStances) {
    // Animation 44 (base 0x34D2901F, first fallback 0x337C96C1) asked in stance u.
    TArray<uint32_t> keys = Keys({CharAnimStanceKey(0x337C96C1, 0), CharAnimStanceKey(0x34D2901F, 1)});
    if (keys[0] > keys[1])
        std::swap(keys[0], keys[1]);
    CharAnimData* data = Get(L"ownfirst.mdl", keys);
    // The flag limits the first attempt to 0x34D2901F in u, which the model lacks. The fallback
    // base is then found in u before the main base is ever looked for in s, although the model has
    // it there.
    EXPECT_EQ(CharAnimStanceKey(0x337C96C1, 0), Resolved(data, 0, 44));
    // Without the flag (animation 43's first fallback is the same base) every stance is tried first.
    TArray<uint32_t> plain = Keys({CharAnimStanceKey(0x337C96C1, 0), CharAnimStanceKey(0x3011E7B1, 1)});
    // Here the swap does happen: 0x337C96C1 in u gives 0x80318B6A, while 0x3011E7B1 in s gives
    // 0x319BD0F8.
    if (plain[0] > plain[1])
        std::swap(plain[0], plain[1]);
    CharAnimData* plainData = Get(L"plain.mdl", plain);
    EXPECT_EQ(CharAnimStanceKey(0x3011E7B1, 1), Resolved(plainData, 0, 43));
}

TEST_F(CharAnimTest, NoSequenceStaysNoneAndMarkedKeysNeverResolve) {
    CharAnimData* data = Get(L"none.mdl", Keys({1, 2, 3}));
    // Asking twice checks that a miss is still a miss on the second lookup.
    for (uint32_t animation : {0u, 12u, 45u, 59u, 62u})
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(CHAR_ANIM_KEY_NONE, Resolved(data, 5, animation)) << animation;
}

TEST_F(CharAnimTest, ARunOfThreeYieldsEachOfItsIndexes) {
    const uint32_t key = CharAnimStanceKey(0x33E48DF5, 3);
    // The neighbours key - 1 and key + 1 frame the run at indexes 1 to 3, so a pick outside it
    // would show up as 0 or 4.
    CharAnimData* data = Get(L"variants.mdl", Keys({key - 1, key, key, key, key + 1}));
    std::set<uint32_t> seen;
    for (int i = 0; i < 200; ++i) {
        uint32_t index = 0;
        EXPECT_EQ(key, Resolved(data, 3, 0, &index));
        seen.insert(index);
    }
    EXPECT_EQ((std::set<uint32_t>{1, 2, 3}), seen);
    uint32_t first = 0;
    // Unlike CharAnimResolve, this lookup draws nothing at random and answers with the first index
    // of the run.
    EXPECT_EQ(1u, CharAnimFindFirst(data, 3, 0x33E48DF5, &first));
    EXPECT_EQ(1u, first);
}

// Asked in stance 3, the order is 3, 4, 2 and then neutral 0; stance 1 lies outside it and must
// miss. Index 0 holds key - 1, so a hit is index 1 and a miss index 0, which lets one field check
// both results. For stance 2 that filler is the neutral key itself (indexes 20 and 19), so the
// case also proves that stance 2 comes before neutral.
TEST_F(CharAnimTest, FindFirstTriesOwnTwoFallbacksThenTheNeutralLetter) {
    const uint32_t base = 0x30213BC4;
    struct Case {
        const wchar_t* name;
        uint32_t modelStance, asked;
        uint32_t found;
    } cases[] = {{L"ff_own.mdl", 3, 3, 1}, {L"ff_second.mdl", 4, 3, 1}, {L"ff_third.mdl", 2, 3, 1},
                 {L"ff_neutral.mdl", 0, 3, 1}, {L"ff_fourth.mdl", 1, 3, 0}};
    for (const Case& c : cases) {
        const uint32_t key = CharAnimStanceKey(base, c.modelStance);
        CharAnimData* data = Get(c.name, Keys({key - 1, key}));
        // Starts at a value that is no valid answer, so a miss has to write the 0 itself.
        uint32_t index = 7;
        EXPECT_EQ(c.found, CharAnimFindFirst(data, c.asked, base, &index)) << c.modelStance;
        EXPECT_EQ(c.found, index) << c.modelStance;
    }
}

TEST_F(CharAnimTest, IdleKeysAreKeptOnlyWhenAskedByTheFirstUser) {
    // 0x30000004 leaves 4 modulo 23 too but is no idle variation.
    TArray<uint32_t> keys = Keys({0x30000004, 0x3036F616, 0x3036F616, 0x48A1B171});
    CharAnimData* plain = Get(L"idle_plain.mdl", keys, false);
    EXPECT_EQ(CHAR_ANIM_KEY_NONE, CharAnimRandomIdle(plain));
    // The first reference is still held, so the name, compared without case, finds the existing
    // record and the idle request comes too late to change it.
    CharAnimData* again = Get(L"IDLE_PLAIN.MDL", keys, true);
    EXPECT_EQ(plain, again);
    EXPECT_EQ(CHAR_ANIM_KEY_NONE, CharAnimRandomIdle(again));

    CharAnimData* idle = Get(L"idle.mdl", keys, true);
    std::set<uint32_t> seen;
    for (int i = 0; i < 100; ++i)
        seen.insert(CharAnimRandomIdle(idle));
    EXPECT_EQ((std::set<uint32_t>{0x3036F616, 0x48A1B171}), seen);
}

TEST_F(CharAnimTest, ActionPointsAreFoundWhateverTheirOrder) {
    CharAnimData* data = Get(L"points.mdl", Keys({}), false, Keys({90, 7, 40, 7}));
    for (uint32_t key : {7u, 40u, 90u})
        EXPECT_EQ(1u, CharAnimHasActionPoint(data, key)) << key;
    // The absent keys lie below the smallest point, between two points and above the largest.
    for (uint32_t key : {0u, 8u, 91u})
        EXPECT_EQ(0u, CharAnimHasActionPoint(data, key)) << key;
}

TEST_F(CharAnimTest, AReleasedRecordLivesAMinuteAndPurgesRunAtMostEvery15Seconds) {
    CharAnimData* a = Get(L"Shared.mdl", Keys({1}));
    // The file name alone identifies a record: the different key list is ignored because the
    // record already exists.
    CharAnimData* b = Get(L"shared.MDL", Keys({2}));
    ASSERT_EQ(a, b);
    EXPECT_EQ(1u, ICharAnimCacheCount());
    Release(a);
    // Only this second release leaves the record without users and starts its minute.
    Release(b);
    const uint32_t idleSince = m_now;
    // At 60000 a purge runs, but the record is not yet over a minute idle. At 60001 and 74999 it
    // is, yet the last purge was only 1 and 14999 ms ago. At 75001 the gap is 15001 ms and the
    // record goes.
    struct Step {
        uint32_t after;
        uint32_t records;
    } steps[] = {{30000, 1}, {60000, 1}, {60001, 1}, {74999, 1}, {75001, 0}};
    for (const Step& step : steps) {
        m_now = idleSince + step.after;
        // A get of another file purges; its record goes again at once.
        Release(Get(L"other.mdl", Keys({3})));
        // The extra one is other.mdl, which each step releases afresh, so it never reaches a
        // minute of idleness itself.
        EXPECT_EQ(step.records + 1, ICharAnimCacheCount()) << step.after;
    }
    // A record found again leaves the idle list and survives purges while used.
    CharAnimData* other = Get(L"other.mdl", Keys({}));
    m_now += 200000;
    Release(Get(L"third.mdl", Keys({})));
    EXPECT_NE(nullptr, other);
    EXPECT_EQ(2u, ICharAnimCacheCount());
}

TEST_F(CharAnimTest, ManyRunsAreCappedNotAsserted) {
    TArray<uint32_t> keys;
    // Makes 65544 distinct keys, ten runs more than a record keeps. The loops below then ask for
    // all 756 pairs, with only the consistency check in Resolved applied to each.
    for (uint32_t i = 0; i < CHAR_ANIM_MAX_RUNS + 10; ++i)
        keys.Add(0x40000000 + i);
    CharAnimData* data = Get(L"huge.mdl", keys);
    for (uint32_t animation = 0; animation < CHAR_ANIMATIONS; ++animation)
        for (uint32_t stance = 0; stance < CHAR_STANCES; ++stance)
            Resolved(data, stance, animation);
}

TEST_F(CharAnimTest, ScaleFitsTheWantedDurationAndFallsBackToOne) {
    const float inf = std::numeric_limits<float>::infinity();
    // The scale is length / duration, and the limit itself is still allowed: 2 / 0.04f rounds to
    // exactly 50 as a float, while 2 / 0.039f is about 51.3 and falls back to 1 with limited set.
    struct Case {
        float length, duration, scale;
        bool limited;
    } cases[] = {
        {2, inf, 1, false},   {2, 1, 2, false},      {2, 4, 0.5f, false},         {2, 0.04f, 50, false},
        {2, 0.039f, 1, true}, {2, 0, 1, false},      {2, -1, 1, false},           {2, -inf, 1, false},
        {2, std::nanf(""), 1, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the function must write the flag in
        // both outcomes.
        bool limited = !c.limited;
        EXPECT_FLOAT_EQ(c.scale, CharAnimScale(c.length, c.duration, &limited)) << c.duration;
        EXPECT_EQ(c.limited, limited) << c.duration;
    }
}
