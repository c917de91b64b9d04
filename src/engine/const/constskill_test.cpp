/*
 * Tests the skill lookups, the bar rules, the sorted views and the sealed decks against the
 * generated tables. Sample skills for the bar rules are searched by flags and group instead of
 * being named by id, so they follow the table when it changes. Results are mostly checked by a
 * second route: a full scan for the attribute walk, and a built deck for the single-skill test.
 */
#include "engine/const/constskill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "engine/const/constint.h"
#include "testkit/death.h"

namespace {

// The first skill from `from` on with `flags` and none of the other bar-rule flags.
uint32_t FindSkill(uint32_t flags, uint32_t from = 0) {
    // Repeatable skills are always left out, elite and limited ones only when not asked for: a
    // search for SKILL_FLAG_ELITE rejects limited skills. Groups 5 and 6 are kept out by the group
    // test, so one rule at a time can cause a conflict.
    uint32_t excluded = SKILL_FLAG_REPEATABLE | ((SKILL_FLAG_ELITE | SKILL_FLAG_LIMITED) & ~flags);
    for (uint32_t id = from; id < CONST_SKILLS; ++id) {
        const ConstSkill* skill = ConstSkillGet(id);
        if ((skill->flags & flags) == flags && !(skill->flags & excluded) && skill->group < 5)
            return id;
    }
    // A search started beyond the table ends here too, so in a chain of searches a failure carries
    // through to the last result.
    return CONST_SKILLS;
}

// Copies the deck into a vector, which can be compared and searched with the standard algorithms.
std::vector<uint32_t> Deck(uint32_t seed, uint32_t size, uint32_t profession, bool noElites) {
    TArray<uint32_t> deck;
    ConstSealedDeckBuild(&deck, seed, size, profession, noElites);
    return std::vector<uint32_t>(deck.begin(), deck.end());
}

}  // namespace

TEST(ConstSkillTest, ValuesScaleWithTheRank) {
    // The first case gives 10 + 45 * 12 / 15 = 46. The case 1, 0, 22 rounds 1.47 down to 1, and
    // -10 to -40 at rank 5 comes to -20 and is raised to 0.
    const struct {
        int32_t rank, low, high, value;
    } cases[] = {
        {12, 10, 55, 46}, {0, 5, 20, 5}, {15, 5, 20, 20}, {1, 0, 15, 1}, {5, -10, -40, 0}, {3, 0, 5, 1}, {9, 0, 5, 3},
        {1, 0, 22, 1}, {15, -5, 5, 5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConstSkillCalcValue(c.rank, c.low, c.high), c.value) << c.rank << " " << c.low << " " << c.high;
}

TEST(ConstSkillTest, BarConflictsFollowEliteLimitedGroupAndRepeats) {
    uint32_t elite1 = FindSkill(SKILL_FLAG_ELITE);
    uint32_t elite2 = FindSkill(SKILL_FLAG_ELITE, elite1 + 1);
    uint32_t elite3 = FindSkill(SKILL_FLAG_ELITE, elite2 + 1);
    // Checking the last one is enough, because a failed earlier search would make this one fail as
    // well.
    ASSERT_LT(elite3, CONST_SKILLS);
    uint32_t plain = 0;
    while (ConstSkillGet(plain)->flags & (SKILL_FLAG_ELITE | SKILL_FLAG_LIMITED | SKILL_FLAG_REPEATABLE) ||
           ConstSkillGet(plain)->group >= 5)
        ++plain;
    uint32_t bar[CONST_SKILL_BAR];
    // Repeating one skill across the bar does no harm: only copies of the skill being placed count
    // as repeats.
    std::fill(bar, bar + CONST_SKILL_BAR, plain);
    bar[1] = elite1;
    bar[6] = elite2;
    // Both elites conflict, since a bar holds one elite and neither of them stands in the target
    // slot 3.
    EXPECT_EQ(ConstSkillGetBarConflicts(elite3, 3, bar), (1u << 1) | (1u << 6));
    // The same skill stands once unless its flags allow more.
    EXPECT_EQ(ConstSkillGetBarConflicts(elite1, 1, bar), (1u << 1) | (1u << 6));

    uint32_t limited[3];
    limited[0] = FindSkill(SKILL_FLAG_LIMITED);
    limited[1] = FindSkill(SKILL_FLAG_LIMITED, limited[0] + 1);
    limited[2] = FindSkill(SKILL_FLAG_LIMITED, limited[1] + 1);
    uint32_t fourth = FindSkill(SKILL_FLAG_LIMITED, limited[2] + 1);
    std::vector<uint32_t> others;
    // Collects five different fillers without the elite or limited flag and outside the exclusive
    // groups, so they add nothing to the count of limited skills.
    for (uint32_t id = 0; others.size() < 5; ++id) {
        const ConstSkill* skill = ConstSkillGet(id);
        if (!(skill->flags & (SKILL_FLAG_ELITE | SKILL_FLAG_LIMITED)) && skill->group < 5)
            others.push_back(id);
    }
    // Limited skills stand in slots 0, 2 and 4, which the mask 0x15 selects. The target slot 7
    // holds a filler, so all three are counted.
    uint32_t limitedBar[CONST_SKILL_BAR] = {limited[0], others[0], limited[1], others[1], limited[2], others[2],
                                           others[3], others[4]};
    // Walking down from slot 7, the third limited skill met is in slot 0.
    EXPECT_EQ(ConstSkillGetBarConflicts(fourth, 7, limitedBar) & 0x15u, 0x1u);

    // Zero means not found yet, so the loop keeps the first match above id 0.
    uint32_t groupA = 0;
    uint32_t groupB = 0;
    for (uint32_t id = 0; id < CONST_SKILLS; ++id) {
        if (ConstSkillGet(id)->group == 5 && !groupA)
            groupA = id;
        if (ConstSkillGet(id)->group == 6 && !groupB)
            groupB = id;
    }
    std::fill(bar, bar + CONST_SKILL_BAR, plain);
    bar[4] = groupB;
    EXPECT_EQ(ConstSkillGetBarConflicts(groupA, 0, bar) & (1u << 4), 1u << 4);
    // The id for no skill is not accepted in a bar slot, even when the skill being placed is
    // valid.
    bar[2] = CONST_SKILLS;
    EXPECT_ASSERTION(ConstSkillGetBarConflicts(plain, 0, bar), "hotkeySkills[hotkey] < arrsize(s_skill)");
}

TEST(ConstSkillTest, TablesHaveTheirShapes) {
    for (uint32_t id = 0; id < CONST_SKILLS; ++id) {
        const ConstSkill* skill = ConstSkillGet(id);
        // Lookups index the table by id, so each record has to sit at its own id. A mismatch ends
        // the test.
        ASSERT_EQ(skill->id, id);
        // Equality is allowed because CONST_ATTRIBUTES stands for no attribute; the energy index
        // below has no such extra value and must stay inside its table.
        EXPECT_LE(skill->attribute, CONST_ATTRIBUTES);
        EXPECT_LT(skill->energy, CONST_ENERGY_VALUES);
        // A skill costs energy or adrenaline, not both; the next check keeps health sacrifice and
        // upkeep apart in the same way.
        EXPECT_FALSE(skill->energy && skill->adrenaline) << id;
        EXPECT_FALSE(skill->healthSacrifice && skill->upkeep) << id;
    }
    EXPECT_EQ(ConstSkillGetEnergy(18), 4294967295u);
    EXPECT_EQ(ConstSkillGetEnergy(12), 25u);
    const uint32_t types[] = {3, 15, 16, 20};
    for (uint32_t type = 0; type < 30; ++type)
        EXPECT_EQ(ConstSkillTypeCheck(type), std::count(std::begin(types), std::end(types), type) ? 1u : 0u);
    EXPECT_ASSERTION(ConstSkillGet(CONST_SKILLS), "index < arrsize(s_skill)");
    EXPECT_ASSERTION(ConstSkillGetEnergy(CONST_ENERGY_VALUES), "index < arrsize(s_energyTable)");
}

TEST(ConstSkillTest, SortedViewsHoldEverySkillOnceInTheOrderOfTheirKey) {
    const struct {
        const char* name;
        const ConstSkill* const* view;
        uint8_t ConstSkill::*key;
    } views[] = {
        {"attribute", ConstSkillGetSortedByAttribute(), &ConstSkill::attribute},
        {"profession", ConstSkillGetSortedByProfession(), &ConstSkill::profession},
    };
    for (const auto& view : views) {
        // The view has CONST_SKILLS entries, so finding no id twice also proves that none is
        // missing.
        std::vector<bool> seen(CONST_SKILLS);
        for (uint32_t i = 0; i < CONST_SKILLS; ++i) {
            const ConstSkill* skill = view.view[i];
            // Compares addresses, not contents: the view must hold the very records that
            // ConstSkillGet returns. This needs the generated records in place, not those of a
            // test.
            ASSERT_EQ(skill, ConstSkillGet(skill->id)) << view.name << " " << i;
            EXPECT_FALSE(seen[skill->id]) << view.name << " lists skill " << skill->id << " twice";
            seen[skill->id] = true;
            if (i) {
                // Equal neighbours pass, since many skills share a key and their order among
                // themselves is not fixed.
                EXPECT_LE(view.view[i - 1]->*view.key, skill->*view.key) << view.name << " " << i;
            }
        }
    }
}

TEST(ConstSkillTest, AttributesOfAProfessionAreWalkedInTurn) {
    // Includes 11, under which attributes of several professions are filed.
    for (uint32_t profession = 1; profession <= 11; ++profession) {
        std::set<uint32_t> walked;
        uint32_t cursor = 0;
        // The cursor starts at 0 for each profession, and the insert fails if the walk returns an
        // attribute twice.
        for (uint32_t id; (id = ConstAttribGetNextOfProfession(profession, &cursor)) != CONST_ATTRIBUTES;)
            EXPECT_TRUE(walked.insert(id).second);
        // Built by scanning the whole table, without the sorted order that the walk relies on.
        std::set<uint32_t> expected;
        for (uint32_t id = 0; id < CONST_ATTRIBUTES; ++id) {
            if (ConstAttribGetProfession(id) == profession)
                expected.insert(id);
        }
        EXPECT_EQ(walked, expected) << profession;
    }
    EXPECT_ASSERTION(ConstAttribGetName(CONST_ATTRIBUTES), "index < arrsize(s_attrib)");
}

TEST(ConstSkillTest, SealedDecksAreDealtFromTheirSeed) {
    const uint32_t seeds[] = {1, 77, 123459876, 0xFFFFFFFF};
    for (uint32_t seed : seeds) {
        std::vector<uint32_t> all = Deck(seed, 20, CONST_PROFESSION_ALL, false);
        // Dealing again from the same seed must give the same cards in the same order.
        EXPECT_EQ(all, Deck(seed, 20, CONST_PROFESSION_ALL, false));
        uint32_t total = 0;
        for (uint32_t p = 1; p <= 10; ++p)
            total += ConstSealedDeckGetMainCount(20, p) + ConstSealedDeckGetEliteCount(20, p);
        // The two extra cards are the common skills 0 and 2, added once at the end. By the tables
        // the sum is 179 main and 39 elite cards, so the full deal has 220.
        EXPECT_EQ(all.size(), total + 2);
        EXPECT_EQ(all[all.size() - 2], 0u);
        EXPECT_EQ(all.back(), 2u);
        for (uint32_t p = 1; p <= 10; ++p) {
            std::vector<uint32_t> deck = Deck(seed, 20, p, false);
            std::vector<uint32_t> mainOnly = Deck(seed, 20, p, true);
            EXPECT_EQ(deck.size(), ConstSealedDeckGetMainCount(20, p) + ConstSealedDeckGetEliteCount(20, p)) << p;
            EXPECT_EQ(mainOnly.size(), ConstSealedDeckGetMainCount(20, p)) << p;
            // A deck dealt alone must appear as one unbroken run in the full deal, which holds
            // only while a profession gets the same seeds in both cases.
            EXPECT_TRUE(std::search(all.begin(), all.end(), deck.begin(), deck.end()) != all.end()) << p;
            std::set<uint32_t> main(mainOnly.begin(), mainOnly.end());
            // Elites follow the main cards, so the size of the deck without elites marks where
            // they begin.
            std::set<uint32_t> elites(deck.begin() + mainOnly.size(), deck.end());
            EXPECT_EQ(main.size() + elites.size(), deck.size()) << "no skill twice";
            // Testing one skill without dealing agrees with the deck, for every skill.
            for (uint32_t skill = 0; skill < CONST_SKILLS; ++skill) {
                // A set counts 0 or 1, the same values that the function returns.
                ASSERT_EQ(ConstSealedDeckHasSkill(skill, seed, p, false), main.count(skill)) << p << " " << skill;
                ASSERT_EQ(ConstSealedDeckHasSkill(skill, seed, p, true), elites.count(skill)) << p << " " << skill;
            }
        }
    }
    // Seed 0 deals nothing, not even the common skills, while the single-skill test below answers
    // 1 for it.
    EXPECT_EQ(Deck(0, 20, CONST_PROFESSION_ALL, false).size(), 0u);
    EXPECT_EQ(Deck(5, 20, 0, false), (std::vector<uint32_t>{0, 2}));
    // Size 8 gives 8 / 4 = 2 elites and 6 main cards; profession 4 has one fixed card, so 5 of the
    // 6 are drawn.
    EXPECT_EQ(Deck(5, 8, 4, false).size(), 8u);
    EXPECT_EQ(ConstSealedDeckHasSkill(1234, 0, 3, false), 1u);
    EXPECT_EQ(ConstSealedDeckHasSkill(2, 9, 0, false), 1u);
    EXPECT_EQ(ConstSealedDeckHasSkill(3, 9, 0, false), 0u);
    // Profession 11 means all decks when building but holds nothing when asked about a single
    // skill.
    EXPECT_EQ(ConstSealedDeckHasSkill(1, 9, 11, false), 0u);
    EXPECT_EQ(ConstSealedDeckGetEliteCount(12, 3), 3u);
    EXPECT_EQ(ConstSealedDeckGetMainCount(12, 3), 9u);
    EXPECT_ASSERTION(ConstSealedDeckGetMainCount(20, CHAR_PROFESSION_NONE), "profession != CHAR_PROFESSION_NONE");
}

TEST(ConstSkillTest, SealedAndSpecialMapsAreListed) {
    // Running to 899 covers ids on both sides of the two ranges, so a bound that is off by one
    // would show.
    for (uint32_t map = 0; map < 900; ++map) {
        EXPECT_EQ(ConstMapIsSealedDeck(map), map == 796 || (map >= 823 && map <= 836) ? 1u : 0u) << map;
        EXPECT_EQ(ConstMapIsSpecialSkillMap(map), map >= 721 && map <= 725 ? 1u : 0u) << map;
    }
}
