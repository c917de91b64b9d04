/*
 * Answers lookups in the skill and attribute tables, finds skill-bar conflicts and deals sealed
 * decks from a seed. The sorted views are filled once by constructors of static objects and then
 * only read. Building a deck and testing it for one skill both go through DeckSeeds and Draw, so
 * the test replays the same deal instead of storing decks. A change to the order of random
 * numbers, pools or seeds therefore changes the decks that existing seeds give.
 */
#include "engine/const/constskill.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/random.h"
#include "engine/const/constint.h"

namespace {

const uint32_t s_energyTable[CONST_ENERGY_VALUES] = {0, 1,  2,  3,  4,  5,  6,   7,   8,         9,
                                                     10, 15, 25, 40, 60, 90, 135, 200, 4294967295u};

// The rank at which a scaled value reaches its high end; it is not a cap, so higher ranks
// extrapolate.
const uint32_t RANK_MAX = 15;

// Professions 1 to 10 deal their decks in this order; it also orders the 20 seeds of a deck.
const uint32_t s_deckOrder[CONST_DECK_PROFESSIONS] = {7, 5, 4, 6, 3, 1, 2, 10, 8, 9};
const uint32_t DECK_SEEDS = 2 * CONST_DECK_PROFESSIONS;
// Only this size uses the counts per profession below; other sizes are split by quarters.
const uint32_t DECK_FULL_SIZE = 20;

// The main and elite counts need not add up to 20: profession 1 has 17 + 3 = 20, profession 2 has
// 19 + 4 = 23.
struct DeckCounts {
    uint32_t fixed[2];  // CONST_SKILLS for none
    uint32_t main;      // cards of a 20-card deck, the fixed ones included
    uint32_t elite;
};

// By profession - 1.
const DeckCounts s_deckCounts[CONST_DECK_PROFESSIONS] = {
    {{1, CONST_SKILLS}, 17, 3},    {{446, 3068}, 19, 4},           {{CONST_SKILLS, CONST_SKILLS}, 16, 4},
    {{115, CONST_SKILLS}, 20, 5},  {{40, CONST_SKILLS}, 20, 5},    {{180, CONST_SKILLS}, 20, 5},
    {{814, CONST_SKILLS}, 17, 3},  {{CONST_SKILLS, CONST_SKILLS}, 16, 4},
    {{1584, CONST_SKILLS}, 17, 3}, {{1506, CONST_SKILLS}, 17, 3},
};

const uint32_t s_commonSkills[] = {0, 2};

const uint32_t GROUP_A = 5;
const uint32_t GROUP_B = 6;

// The attributes sorted by profession, for walking one profession's attributes.
struct AttribOrder {
    const ConstAttrib* sorted[CONST_ATTRIBUTES];
    AttribOrder() {
        for (uint32_t i = 0; i < CONST_ATTRIBUTES; ++i)
            sorted[i] = &s_attrib[i];
        // A stable sort keeps the attributes of one profession in table order, which fixes the
        // order in which a walk returns them.
        std::stable_sort(sorted, sorted + CONST_ATTRIBUTES,
                         [](const ConstAttrib* a, const ConstAttrib* b) { return a->profession < b->profession; });
    }
};

const AttribOrder s_attribOrder;

// The skills sorted by one of their keys; built before anything can list them.
template <uint8_t ConstSkill::*Key>
struct SkillOrder {
    // Points into the generated table, so nothing is copied and a record's address is the same in
    // both views.
    const ConstSkill* sorted[CONST_SKILLS];
    SkillOrder() {
        for (uint32_t i = 0; i < CONST_SKILLS; ++i)
            sorted[i] = &s_skill[i];
        std::sort(sorted, sorted + CONST_SKILLS,
                  [](const ConstSkill* a, const ConstSkill* b) { return a->*Key < b->*Key; });
    }
};

const SkillOrder<&ConstSkill::attribute> s_skillsByAttribute;
const SkillOrder<&ConstSkill::profession> s_skillsByProfession;

// The deck tables are indexed by profession - 1, so 0 would wrap around and only 1 to 10 are
// valid.
void CheckDeckProfession(uint32_t profession) {
    ASSERT_MSG(profession != CHAR_PROFESSION_NONE, "profession != CHAR_PROFESSION_NONE");
    ASSERT_MSG(profession <= CONST_DECK_PROFESSIONS, "profession < CHAR_PROFESSIONS");
}

// The 20 seeds of a deck: the main seeds of the professions in deck order, then their elite seeds.
void DeckSeeds(uint32_t seed, uint32_t* seeds) {
    RandomMinStd generator;
    RandomMinStdSeed(&generator, seed);
    // All 20 seeds are drawn even when one profession is wanted, since a seed depends on its place
    // in the sequence. This is what makes a single deck equal to its part of the full deal.
    for (uint32_t i = 0; i < DECK_SEEDS; ++i)
        seeds[i] = RandomMinStdNext(&generator);
}

// The position selects both seeds of a profession. Profession 1 stands at 5, so its main cards use
// seeds[5] and its elites seeds[15].
uint32_t DeckPosition(uint32_t profession) {
    for (uint32_t i = 0; i < CONST_DECK_PROFESSIONS; ++i) {
        if (s_deckOrder[i] == profession)
            return i;
    }
    ASSERT_FAIL("profession < CHAR_PROFESSIONS");
}

// Deals `count` skills from `main` (after one from each extra pool) under `seed`, handing each to
// `take` until it answers true; answers whether it did.
template <class Take>
bool Draw(uint32_t seed, uint32_t count, const ConstPool& main, const ConstPool* extra, uint32_t extras, Take take) {
    RandomMinStd generator;
    RandomMinStdSeed(&generator, seed);
    TArray<uint32_t> candidates;
    uint32_t dealt = 0;
    for (uint32_t e = 0; e < extras; ++e) {
        const ConstPool& pool = extra[e];
        // An empty pool uses up no random number, and the remainder below would otherwise divide
        // by zero.
        if (!pool.count)
            continue;
        uint32_t pick = RandomMinStdNext(&generator) % pool.count;
        for (uint32_t i = 0; i < pool.count; ++i) {
            // Cards of the extra pool that were not picked can still be drawn later along with the
            // main pool. A pool of 3 gives one card now and two candidates.
            if (i != pick)
                candidates.Add(pool.skills[i]);
        }
        ++dealt;
        if (take(pool.skills[pick]))
            return true;
    }
    // Appended after the leftovers of the extra pools; the order matters because draws select by
    // index.
    candidates.AddRange(main.skills, main.count);
    // The extra picks already count as dealt, so `count` 16 after one of them leaves 15 draws.
    // Dealing ends early when the candidates run out.
    for (; dealt < count && candidates.Count(); ++dealt) {
        uint32_t index = RandomMinStdNext(&generator) % candidates.Count();
        uint32_t skill = candidates[index];
        // Removing the card keeps it from being drawn again, and keeping the rest in order is
        // needed for later indexes to mean the same cards.
        candidates.DeleteOrdered(index);
        if (take(skill))
            return true;
    }
    return false;
}

uint32_t FixedCount(const DeckCounts& counts) {
    return uint32_t(std::count_if(counts.fixed, counts.fixed + 2, [](uint32_t skill) { return skill != CONST_SKILLS; }));
}

bool InPool(const ConstPool& pool, uint32_t skill) {
    return std::find(pool.skills, pool.skills + pool.count, skill) != pool.skills + pool.count;
}

}  // namespace

namespace {

const ConstSkill* s_testSkills;

}  // namespace

const ConstSkill* ConstSkillGet(uint32_t id) {
    ASSERT_MSG(id < CONST_SKILLS, "index < arrsize(s_skill)");
    return s_testSkills ? &s_testSkills[id] : &s_skill[id];
}

// Keeps the pointer without copying, so the array must stay alive until another call replaces it
// or passes null.
void ConstSkillTestSetSkills(const ConstSkill* skills) {
    s_testSkills = skills;
}

uint32_t ConstSkillGetEnergy(uint32_t index) {
    ASSERT_MSG(index < CONST_ENERGY_VALUES, "index < arrsize(s_energyTable)");
    return s_energyTable[index];
}

// With rank 12, low 10 and high 55, 45 * 12 / 15 = 36 gives 46. `high` may lie below `low`: rank 5
// from -10 to -40 gives -20, which is raised to 0.
int32_t ConstSkillCalcValue(int32_t rank, int32_t low, int32_t high) {
    int32_t value = low + MathRoundToInt(float((high - low) * rank) / float(RANK_MAX));
    return value < 0 ? 0 : value;
}

uint32_t ConstSkillGetBarConflicts(uint32_t skill, uint32_t slot, const uint32_t* bar) {
    const ConstSkill* placed = ConstSkillGet(skill);
    uint32_t mask = 0;
    uint32_t limited = 0;
    // Goes from slot 7 down to 0. Limited skills are counted on the way, so those in the highest
    // slots are kept and the lower ones are reported.
    for (uint32_t i = CONST_SKILL_BAR; i-- > 0;) {
        // CONST_SKILLS, the id for no skill, fails here too, so callers must fill empty slots with
        // an id inside the table.
        ASSERT_MSG(bar[i] < CONST_SKILLS, "hotkeySkills[hotkey] < arrsize(s_skill)");
        const ConstSkill* other = &s_skill[bar[i]];
        // The target slot is left out because its present skill is about to be replaced.
        bool bothLimited = i != slot && (placed->flags & SKILL_FLAG_LIMITED) && (other->flags & SKILL_FLAG_LIMITED);
        limited += bothLimited ? 1 : 0;
        bool conflict;
        // The target slot is not exempt here: placing a skill where it already stands reports that
        // slot as well.
        if (bar[i] == skill && !(placed->flags & SKILL_FLAG_REPEATABLE)) {
            conflict = true;
        } else {
            bool bothElite = i != slot && (placed->flags & SKILL_FLAG_ELITE) && (other->flags & SKILL_FLAG_ELITE);
            bool exclusive = (placed->group == GROUP_A && other->group == GROUP_B) ||
                             (placed->group == GROUP_B && other->group == GROUP_A);
            // Two other limited skills may stay beside the placed one. With others in slots 0, 2
            // and 4, the count reaches 3 at slot 0, and only that slot conflicts.
            conflict = bothElite || (bothLimited && limited >= 3) || exclusive;
        }
        if (conflict)
            mask |= 1u << i;
    }
    return mask;
}

uint32_t ConstSkillTypeCheck(uint32_t type) {
    return type == 3 || type == 15 || type == 16 || type == 20 ? 1 : 0;
}

const ConstSkill* const* ConstSkillGetSortedByAttribute() {
    return s_skillsByAttribute.sorted;
}

const ConstSkill* const* ConstSkillGetSortedByProfession() {
    return s_skillsByProfession.sorted;
}

// A skill may carry CONST_ATTRIBUTES for no attribute; that value fails the assertion in these
// getters, so test for it first.
uint32_t ConstAttribGetProfession(uint32_t id) {
    ASSERT_MSG(id < CONST_ATTRIBUTES, "index < arrsize(s_attrib)");
    return s_attrib[id].profession;
}

uint32_t ConstAttribGetName(uint32_t id) {
    ASSERT_MSG(id < CONST_ATTRIBUTES, "index < arrsize(s_attrib)");
    return s_attrib[id].name;
}

uint32_t ConstAttribGetDescription(uint32_t id) {
    ASSERT_MSG(id < CONST_ATTRIBUTES, "index < arrsize(s_attrib)");
    return s_attrib[id].description;
}

uint32_t ConstAttribIsPrimary(uint32_t id) {
    ASSERT_MSG(id < CONST_ATTRIBUTES, "index < arrsize(s_attrib)");
    return s_attrib[id].primary;
}

// The cursor is a position in the sorted list, not an attribute id, and belongs to the walk of one
// profession.
uint32_t ConstAttribGetNextOfProfession(uint32_t profession, uint32_t* cursor) {
    ASSERT(cursor);
    for (uint32_t i = *cursor; i < CONST_ATTRIBUTES; ++i) {
        if (s_attribOrder.sorted[i]->profession == profession) {
            *cursor = i + 1;
            return s_attribOrder.sorted[i]->id;
        }
    }
    *cursor = CONST_ATTRIBUTES;
    // The cursor now stands at the end, so calling again gives the same answer.
    return CONST_ATTRIBUTES;
}

// Rounds down, and the main count takes the remainder: size 10 splits into 2 elites and 8 main
// cards.
uint32_t ConstSealedDeckGetEliteCount(uint32_t size, uint32_t profession) {
    CheckDeckProfession(profession);
    return size == DECK_FULL_SIZE ? s_deckCounts[profession - 1].elite : size / 4;
}

uint32_t ConstSealedDeckGetMainCount(uint32_t size, uint32_t profession) {
    CheckDeckProfession(profession);
    return size == DECK_FULL_SIZE ? s_deckCounts[profession - 1].main : size - size / 4;
}

void ConstSealedDeckBuild(TArray<uint32_t>* deck, uint32_t seed, uint32_t size, uint32_t profession, bool noElites) {
    ASSERT(deck);
    ASSERT_MSG(profession <= CONST_PROFESSION_ALL, "profession < CHAR_PROFESSIONS");
    if (!seed)
        return;
    uint32_t seeds[DECK_SEEDS];
    DeckSeeds(seed, seeds);
    // Never answers true, so Draw deals the full count.
    auto add = [deck](uint32_t skill) {
        deck->Add(skill);
        return false;
    };
    for (uint32_t k = 0; k < CONST_DECK_PROFESSIONS; ++k) {
        uint32_t p = s_deckOrder[k];
        // Profession 0 matches no entry of the order, so its deck gets only the common skills at
        // the end.
        if (profession != CONST_PROFESSION_ALL && profession != p)
            continue;
        const DeckCounts& counts = s_deckCounts[p - 1];
        const ConstDeckPools& pools = s_deckPools[p - 1];
        uint32_t fixed = 0;
        for (uint32_t skill : counts.fixed) {
            if (skill != CONST_SKILLS) {
                deck->Add(skill);
                ++fixed;
            }
        }
        uint32_t main = ConstSealedDeckGetMainCount(size, p);
        // Fixed cards are part of the main count: for profession 2 at size 20, 19 - 2 = 17 are
        // drawn. In very small decks the fixed cards can outnumber the main count, and the
        // unsigned difference would wrap.
        Draw(seeds[k], main > fixed ? main - fixed : 0, pools.main, pools.extra, 2, add);
        // Elites have a seed of their own, so leaving them out does not change the main cards.
        if (!noElites)
            Draw(seeds[CONST_DECK_PROFESSIONS + k], ConstSealedDeckGetEliteCount(size, p), pools.elite, nullptr, 0, add);
    }
    if (profession == CHAR_PROFESSION_NONE || profession == CONST_PROFESSION_ALL)
        deck->AddRange(s_commonSkills, 2);
}

// Answers for decks of size 20 only, since it takes its counts straight from the table.
uint32_t ConstSealedDeckHasSkill(uint32_t skill, uint32_t seed, uint32_t profession, bool elite) {
    if (!seed)
        return 1;
    if (profession == CHAR_PROFESSION_NONE)
        return std::find(std::begin(s_commonSkills), std::end(s_commonSkills), skill) != std::end(s_commonSkills);
    if (profession > CONST_DECK_PROFESSIONS)
        return 0;
    const DeckCounts& counts = s_deckCounts[profession - 1];
    const ConstDeckPools& pools = s_deckPools[profession - 1];
    uint32_t k = DeckPosition(profession);
    auto found = [skill](uint32_t dealt) { return dealt == skill; };
    uint32_t seeds[DECK_SEEDS];
    if (elite) {
        // A skill outside the pool cannot be dealt, which settles most lookups without replaying
        // the draw.
        if (!InPool(pools.elite, skill))
            return 0;
        DeckSeeds(seed, seeds);
        return Draw(seeds[CONST_DECK_PROFESSIONS + k], counts.elite, pools.elite, nullptr, 0, found) ? 1 : 0;
    }
    bool fixed = std::find(counts.fixed, counts.fixed + 2, skill) != counts.fixed + 2;
    if (!fixed && !InPool(pools.main, skill) && !InPool(pools.extra[0], skill) && !InPool(pools.extra[1], skill))
        return 0;
    DeckSeeds(seed, seeds);
    // Count, pools and seed must match those of ConstSealedDeckBuild, or the replay would go a
    // different way. The `||` binds tighter than `?:`, so a fixed card gives 1 even when the draw
    // misses it.
    return Draw(seeds[k], counts.main - FixedCount(counts), pools.main, pools.extra, 2, found) || fixed ? 1 : 0;
}

uint32_t ConstMapIsSealedDeck(uint32_t mapId) {
    return mapId == 796 || (mapId >= 823 && mapId <= 836) ? 1 : 0;
}

uint32_t ConstMapIsSpecialSkillMap(uint32_t mapId) {
    return mapId >= 721 && mapId <= 725 ? 1 : 0;
}
