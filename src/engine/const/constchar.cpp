/*
 * Answers lookups on character data from constant tables: text ids, appearance catalogues, colours
 * and composite-texture rectangles. Most getters assert their arguments and index a table. The
 * appearance functions do more: a stored value is one number per slot that runs through the core
 * catalogue first and then the new entries of the two later ones, and the FromStored and ToStored
 * functions translate between it and (catalogue, index). Entries that two catalogues share have
 * one stored value, so the count tables, the totals and both directions of each mapping must be
 * changed together.
 */
#include "engine/const/constchar.h"

#include <initializer_list>

#include "base/rtl/assertion.h"
#include "engine/const/constint.h"

namespace {

const uint32_t s_charProfession[CHAR_PROFESSIONS] = {2040, 2041, 2042, 2043, 2044, 2045, 2046, 2047, 2048, 31548, 31549};
const uint32_t s_charProfessionAbbrev[CHAR_PROFESSIONS] = {2049, 2050, 2051, 2052, 2053, 2054,
                                                           2055, 2056, 2057, 31553, 31554};
const uint32_t s_charProfessionText3[CHAR_PROFESSIONS] = {2058, 2059, 2060, 2061, 2062, 2063,
                                                          2064, 2065, 2066, 31556, 34524};
// These numbers are not catalogue indexes: professions 7 and 8 have 2 here but their entries in
// catalogue 1, and 9 and 10 have 3 here but theirs in catalogue 2.
const uint32_t s_profChapter[CHAR_PROFESSIONS] = {0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3};
const uint32_t s_charCondition[CHAR_CONDITIONS] = {24968, 24970, 24972, 24974, 24976, 24978, 24980, 24982, 24984};
// Row 0 holds the value texts and row 1 the name texts, both indexed by damage type. Types 7 and
// 13 share their texts in both rows.
const uint32_t s_charDamage[2][CHAR_DAMAGE_TYPES] = {
    {2001, 2002, 2003, 2004, 2006, 2007, 2008, 2009, 2010, 2012, 2013, 2005, 2011, 2009},
    {2014, 2015, 2016, 2017, 2019, 2020, 2021, 2022, 2023, 2025, 2026, 2018, 2024, 2022},
};
const uint32_t s_charFaction[CHAR_FACTIONS] = {27709, 27710, 27711, 95122};
const uint32_t s_charKind[CHAR_KINDS] = {2039, 2028, 2038, 2035, 2036, 2033, 2031, 2037, 2029, 2030, 2032, 2034};
const uint32_t s_charKindSlaying[CHAR_KINDS] = {2408, 2397, 2407, 2404, 2405, 2402, 2400, 2406, 2398, 2399, 2401, 2403};
const uint32_t s_charMissionMedal[CHAR_MISSION_MEDALS] = {LANG_TEXT_NONE, 33633, 33635, 33634};

const uint32_t CHAR_DECK_PROFESSIONS = 10;  // catalogues exist for professions 1 to 10

// Catalogue sizes by catalogue, sex and profession - 1, of the slots that have catalogues.
using Catalogues = uint32_t[CHAR_CATALOGUES][CHAR_SEXES][CHAR_DECK_PROFESSIONS];
// A 0 marks a profession that the catalogue does not offer: 7 and 8 appear in catalogue 1 alone, 9
// and 10 in catalogue 2 alone.
const Catalogues s_faces = {
    {{9, 11, 10, 11, 12, 11, 0, 0, 0, 0}, {16, 13, 11, 15, 13, 12, 0, 0, 0, 0}},
    {{7, 7, 7, 7, 7, 7, 7, 7, 0, 0}, {7, 7, 7, 7, 7, 8, 7, 7, 0, 0}},
    {{8, 8, 8, 8, 8, 8, 0, 0, 10, 8}, {8, 8, 8, 8, 8, 8, 0, 0, 9, 9}},
};
// The rows of both sexes are equal here and in s_slot7. The mappings of slots 1 and 7 rely on
// that: they take no sex and read the row of sex 0.
const Catalogues s_slot1 = {
    {{8, 7, 5, 11, 8, 10, 0, 0, 0, 0}, {8, 7, 5, 11, 8, 10, 0, 0, 0, 0}},
    {{8, 8, 5, 11, 8, 10, 7, 7, 0, 0}, {8, 8, 5, 11, 8, 10, 7, 7, 0, 0}},
    {{16, 16, 16, 16, 16, 16, 0, 0, 16, 16}, {16, 16, 16, 16, 16, 16, 0, 0, 16, 16}},
};
const Catalogues s_slot2 = {
    {{9, 10, 12, 9, 8, 9, 0, 0, 0, 0}, {10, 10, 10, 11, 10, 9, 0, 0, 0, 0}},
    {{9, 8, 8, 8, 8, 9, 8, 9, 0, 0}, {10, 10, 10, 10, 10, 10, 10, 10, 0, 0}},
    {{9, 9, 10, 10, 9, 9, 0, 0, 11, 12}, {9, 9, 8, 11, 9, 9, 0, 0, 13, 11}},
};
const Catalogues s_slot7 = {
    {{8, 7, 7, 7, 6, 9, 0, 0, 0, 0}, {8, 7, 7, 7, 6, 9, 0, 0, 0, 0}},
    {{7, 7, 6, 6, 6, 6, 6, 7, 0, 0}, {7, 7, 6, 6, 6, 6, 6, 7, 0, 0}},
    {{8, 8, 8, 8, 8, 8, 0, 0, 8, 8}, {8, 8, 8, 8, 8, 8, 0, 0, 8, 8}},
};

// Distinct values, so shared entries count once. Profession 2 has 7 core entries, 4 of catalogue 1
// that the core lacks and 16 of catalogue 2, which makes 27 rather than the 31 of the catalogue
// sizes.
const uint32_t s_slot1Total[CHAR_DECK_PROFESSIONS] = {24, 27, 24, 28, 30, 30, 7, 7, 16, 16};
const uint32_t s_slot7Total[CHAR_DECK_PROFESSIONS] = {22, 21, 20, 20, 18, 22, 6, 7, 8, 8};
const uint32_t s_slot2Total[CHAR_SEXES][CHAR_DECK_PROFESSIONS] = {{26, 27, 28, 27, 25, 27, 8, 9, 11, 12},
                                                                  {29, 29, 26, 32, 29, 28, 10, 10, 13, 11}};

// Where the entries of the second campaign's slot-1 catalogue are stored, by profession 1 to 6.
struct StoredList {
    const uint32_t* stored;
    uint32_t count;
};
// The position is the index in catalogue 1 and the value is where it is stored. All eight values
// here lie below the core count of 8, so profession 1 gains no new stored values from this
// catalogue.
const uint32_t s_slot1Chapter1P1[] = {5, 2, 0, 6, 3, 1, 4, 7};
const uint32_t s_slot1Chapter1P2[] = {7, 8, 4, 0, 2, 3, 9, 10};
const uint32_t s_slot1Chapter1P3[] = {5, 6, 3, 7, 1};
const uint32_t s_slot1Chapter1P4[] = {3, 2, 4, 8, 6, 1, 7, 0, 11, 10, 9};
const uint32_t s_slot1Chapter1P5[] = {8, 7, 9, 10, 5, 11, 12, 13};
const uint32_t s_slot1Chapter1P6[] = {10, 0, 4, 2, 11, 12, 1, 13, 6, 5};
#define LIST(array) {array, sizeof(array) / sizeof(array[0])}
// The element counts must equal the catalogue 1 row of s_slot1, since ConstCharAppearance1ToStored
// checks its index against them.
const StoredList s_slot1Chapter1[6] = {LIST(s_slot1Chapter1P1), LIST(s_slot1Chapter1P2), LIST(s_slot1Chapter1P3),
                                       LIST(s_slot1Chapter1P4), LIST(s_slot1Chapter1P5), LIST(s_slot1Chapter1P6)};
#undef LIST

// Stored values above this count as 0; later catalogues of slot 1 have at most this many entries.
const uint32_t STORED_MAX = 31;
const uint32_t CATALOGUE_ENTRIES_MAX = 16;

// An 8 equals COMPOSITE_COMPONENTS and means no component. ConstCompositeGetBlitInfo asserts on
// it, so a caller has to test for it first.
const uint32_t s_components[COMPOSITE_TYPES] = {8, 8, 8, 3, 6, 4, 5, 7, 7, 7, 0, 0, 2, 2, 6, 3, 4, 2, 5, 1};
const ConstCompositeDims s_dims[COMPOSITE_BLIT_IDS] = {{512, 256}, {512, 512}, {256, 128}, {0, 0}, {0, 0}, {0, 0}};
const uint32_t s_format[COMPOSITE_BLIT_IDS] = {5, 1, 15, 19, 19, 23};

// Stricter than the text getters, which accept profession 0: the catalogue tables are indexed by
// profession - 1, and 0 would wrap to a huge index.
void CheckProfession(uint32_t profession) {
    ASSERT_MSG(profession != CHAR_PROFESSION_NONE, "profession != CHAR_PROFESSION_NONE");
    ASSERT_MSG(profession <= CHAR_DECK_PROFESSIONS, "profession < CHAR_PROFESSIONS");
}

uint32_t Count(const Catalogues& table, uint32_t chapter, uint32_t profession, uint32_t sex) {
    return table[chapter][sex][profession - 1];
}

// Values no rule covers keep their value as index and name no catalogue.
ConstAppearance Uncovered(uint32_t stored) {
    return {stored, CHAR_CATALOGUES};
}

// Limits the index to the 16 entries that catalogue 2 of slot 1 has. For profession 1, stored 23
// is index 15, while 24 would be 16 and comes back uncovered.
ConstAppearance Covered(uint32_t stored, uint32_t index, uint32_t catalogue) {
    return index < CATALOGUE_ENTRIES_MAX ? ConstAppearance{index, catalogue} : Uncovered(stored);
}

// The position of `stored` in a list of stored values, as an index of `catalogue`.
ConstAppearance FromList(uint32_t stored, uint32_t first, std::initializer_list<uint32_t> indexes, uint32_t catalogue) {
    uint32_t position = stored - first;
    if (stored < first || position >= indexes.size())
        return Uncovered(stored);
    return {indexes.begin()[position], catalogue};
}

}  // namespace

uint32_t ConstCharGetProfessionName(uint32_t profession) {
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    return s_charProfession[profession];
}

uint32_t ConstCharGetProfessionAbbrev(uint32_t profession) {
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    return s_charProfessionAbbrev[profession];
}

uint32_t ConstCharGetProfessionText3(uint32_t profession) {
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    return s_charProfessionText3[profession];
}

uint32_t ConstCharGetProfessionChapter(uint32_t profession) {
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    return s_profChapter[profession];
}

uint32_t ConstCharGetCondition(uint32_t condition) {
    ASSERT_MSG(condition < CHAR_CONDITIONS, "condition < arrsize(s_charCondition)");
    return s_charCondition[condition];
}

uint32_t ConstCharGetDamageValue(uint32_t damage) {
    ASSERT_MSG(damage < CHAR_DAMAGE_TYPES, "damage < arrsize(s_charDamage)");
    return s_charDamage[0][damage];
}

uint32_t ConstCharGetDamageName(uint32_t damage) {
    ASSERT_MSG(damage < CHAR_DAMAGE_TYPES, "damage < arrsize(s_charDamage)");
    return s_charDamage[1][damage];
}

uint32_t ConstCharGetFaction(uint32_t faction) {
    ASSERT_MSG(faction < CHAR_FACTIONS, "faction < arrsize(s_charFaction)");
    return s_charFaction[faction];
}

uint32_t ConstCharGetKind(uint32_t kind) {
    ASSERT_MSG(kind < CHAR_KINDS, "kind < arrsize(s_charKind)");
    return s_charKind[kind];
}

uint32_t ConstCharGetKindSlaying(uint32_t kind) {
    ASSERT_MSG(kind < CHAR_KINDS, "kind < arrsize(s_charKindSlaying)");
    return s_charKindSlaying[kind];
}

uint32_t ConstCharGetMissionMedal(uint32_t missionMedal) {
    // Medal 0 has a table entry, LANG_TEXT_NONE, but asking for it asserts, so callers handle "no
    // medal" themselves.
    ASSERT_MSG(missionMedal != CHAR_MISSION_MEDAL_NONE, "missionMedal != CHAR_MISSION_MEDAL_NONE");
    ASSERT_MSG(missionMedal < CHAR_MISSION_MEDALS, "missionMedal < arrsize(s_charMissionMedal)");
    return s_charMissionMedal[missionMedal];
}

uint32_t ConstCharGetAppearanceCount(uint32_t slot, uint32_t chapter, uint32_t profession, uint32_t sex) {
    ASSERT_MSG(slot < CHAR_APPEARANCES, "appearance < CHAR_APPEARANCES");
    ASSERT_MSG(chapter < CHAR_CATALOGUES, "chapter < 3");
    CheckProfession(profession);
    ASSERT_MSG(sex < CHAR_SEXES, "sex <= 1");
    // Slots 3 to 6 have no catalogues and give 0. The other slots can give 0 too, for a profession
    // that the catalogue does not offer.
    switch (slot) {
    case 0: return Count(s_faces, chapter, profession, sex);
    case 1: return Count(s_slot1, chapter, profession, sex);
    case 2: return Count(s_slot2, chapter, profession, sex);
    case 7: return Count(s_slot7, chapter, profession, sex);
    default: return 0;
    }
}

uint32_t ConstCharGetAppearance1Total(uint32_t profession) {
    CheckProfession(profession);
    return s_slot1Total[profession - 1];
}

uint32_t ConstCharGetAppearance7Total(uint32_t profession) {
    CheckProfession(profession);
    return s_slot7Total[profession - 1];
}

uint32_t ConstCharGetAppearance2Total(uint32_t profession, uint32_t sex) {
    CheckProfession(profession);
    ASSERT_MSG(sex < CHAR_SEXES, "sex <= 1");
    return s_slot2Total[sex][profession - 1];
}

// Tries the core catalogue first, so a value shared with catalogue 1 decodes to the core. For
// profession 1, entry 0 of catalogue 1 is stored as 5, and 5 comes back as entry 5 of catalogue 0.
// Translating there and back therefore need not return the same pair, though it names the same
// stored value.
ConstAppearance ConstCharAppearance1FromStored(uint32_t stored, uint32_t profession) {
    CheckProfession(profession);
    uint32_t v = stored > STORED_MAX ? 0 : stored;
    if (v < Count(s_slot1, 0, profession, 0))
        return {v, 0};
    switch (profession) {
    case 1: return Covered(v, v - 8, 2);
    // Stored 7 to 10 are the entries of catalogue 1 that the core lacks, the inverse of
    // s_slot1Chapter1P2; catalogue 2 starts at 11. The cases below follow the same pattern with
    // their own bounds.
    case 2: return v >= 11 ? Covered(v, v - 11, 2) : FromList(v, 7, {0, 1, 6, 7}, 1);
    case 3: return v >= 8 ? Covered(v, v - 8, 2) : FromList(v, 5, {0, 1, 3}, 1);
    case 4: return v >= 12 ? Covered(v, v - 12, 2) : FromList(v, 11, {8}, 1);
    case 5: return v >= 14 ? Covered(v, v - 14, 2) : FromList(v, 8, {0, 2, 3, 5, 6, 7}, 1);
    case 6: return v >= 14 ? Covered(v, v - 14, 2) : FromList(v, 10, {0, 4, 5, 7}, 1);
    case 7:
    case 8: return {v, 1};
    default: return Covered(v, v, 2);
    }
}

uint32_t ConstCharAppearance1ToStored(uint32_t index, uint32_t chapter, uint32_t profession) {
    CheckProfession(profession);
    ASSERT_MSG(chapter < CHAR_CATALOGUES, "chapter < 3");
    // Core entries are stored as their own index. Professions 7 to 10 each have a single
    // catalogue, so there the index is the stored value as well.
    if (chapter == 0 || profession > 6)
        return index;
    if (chapter == 2) {
        // The first stored value of catalogue 2 is the core count plus the new entries of
        // catalogue 1: 7 + 4 = 11 for profession 2. The same numbers stand as bounds in
        // ConstCharAppearance1FromStored.
        static const uint32_t CHAPTER2_FIRST[6] = {8, 11, 8, 12, 14, 14};
        return index + CHAPTER2_FIRST[profession - 1];
    }
    const StoredList& list = s_slot1Chapter1[profession - 1];
    ASSERT_MSG(index < list.count, "index < count");
    return list.stored[index];
}

// After the core entries come those of catalogue 1 without index 5, which shares stored value 0
// with the core, and then catalogue 2. For profession 1, stored 8 to 12 are indexes 0 to 4, 13 is
// index 6, and 14 to 21 are catalogue 2.
ConstAppearance ConstCharAppearance7FromStored(uint32_t stored, uint32_t profession) {
    CheckProfession(profession);
    uint32_t v = stored > STORED_MAX ? 0 : stored;
    if (v < Count(s_slot7, 0, profession, 0))
        return {v, 0};
    switch (profession) {
    case 1:
        if (v == 13)
            return {6, 1};
        return v <= 12 ? ConstAppearance{v - 8, 1} : v <= 21 ? ConstAppearance{v - 14, 2} : Uncovered(v);
    case 2:
        if (v == 12)
            return {6, 1};
        return v <= 11 ? ConstAppearance{v - 7, 1} : v <= 20 ? ConstAppearance{v - 13, 2} : Uncovered(v);
    case 3:
    case 4: return v <= 11 ? ConstAppearance{v - 7, 1} : v <= 19 ? ConstAppearance{v - 12, 2} : Uncovered(v);
    // Catalogue 2 ends at 17, index 6, for this profession: its index 7 is stored as 6, which
    // decodes to entry 0 of catalogue 1.
    case 5: return v <= 10 ? ConstAppearance{v - 6, 1} : v <= 17 ? ConstAppearance{v - 11, 2} : Uncovered(v);
    case 6: return v <= 13 ? ConstAppearance{v - 9, 1} : v <= 21 ? ConstAppearance{v - 14, 2} : Uncovered(v);
    case 7:
    case 8: return {v, 1};
    default: return {v, 2};
    }
}

uint32_t ConstCharAppearance7ToStored(uint32_t index, uint32_t chapter, uint32_t profession) {
    CheckProfession(profession);
    ASSERT_MSG(chapter < CHAR_CATALOGUES, "chapter < 3");
    if (chapter == 0 || profession > 6)
        return index;
    if (chapter == 1) {
        // Index 5 of the second campaign's catalogue is the core entry 0 again.
        static const uint32_t BELOW_FIVE[6] = {8, 7, 7, 7, 6, 9};
        // Index 5 takes no new value, so later entries move down by one: for profession 1, index 4
        // is 4 + 8 = 12 and index 6 is 6 + 7 = 13. Professions 3 to 6 have just six entries in
        // this catalogue and do not get past index 5.
        static const uint32_t ABOVE_FIVE[6] = {7, 6, 7, 7, 6, 9};
        if (index == 5)
            return 0;
        return index + (index < 5 ? BELOW_FIVE : ABOVE_FIVE)[profession - 1];
    }
    static const uint32_t CHAPTER2_FIRST[6] = {14, 13, 12, 12, 11, 14};
    // Entry 7 shares the stored value of entry 0 of catalogue 1, which is why the total for
    // profession 5 is 18 and not 19.
    if (profession == 5 && index == 7)
        return 6;
    return index + CHAPTER2_FIRST[profession - 1];
}

// Most professions store the three catalogues one after another, so subtracting the sizes gives
// the index. For profession 2 and sex 0 the sizes are 10, 8 and 9, and stored 20 is 20 - 10 - 8,
// index 2 of catalogue 2. Profession 1 with sex 0 and profession 3 have shared entries and need
// lists that leave those indexes out.
ConstAppearance ConstCharAppearance2FromStored(uint32_t stored, uint32_t profession, uint32_t sex) {
    CheckProfession(profession);
    ASSERT_MSG(sex < CHAR_SEXES, "sex <= 1");
    uint32_t v = stored > STORED_MAX ? 0 : stored;
    uint32_t c0 = Count(s_slot2, 0, profession, sex);
    uint32_t c1 = Count(s_slot2, 1, profession, sex);
    uint32_t c2 = Count(s_slot2, 2, profession, sex);
    if (v < c0)
        return {v, 0};
    if (profession == 1 && sex == 0) {
        if (v < c0 + c1)
            return {v - c0, 1};
        // Index 1 is missing because it shares stored value 0 with the core; stored 19 is
        // therefore index 2.
        return FromList(v, 18, {0, 2, 3, 4, 5, 6, 7, 8}, 2);
    }
    if (profession == 3 && sex == 0)
        return v <= 18 ? FromList(v, 12, {1, 2, 3, 4, 5, 6, 7}, 1) : FromList(v, 19, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2);
    // Index 6 of catalogue 1 and index 3 of catalogue 2 are both stored as core value 4 and so are
    // missing from the lists.
    if (profession == 3)
        return v <= 18 ? FromList(v, 10, {0, 1, 2, 3, 4, 5, 7, 8, 9}, 1) : FromList(v, 19, {0, 1, 2, 4, 5, 6, 7}, 2);
    if (v < c0 + c1)
        return {v - c0, 1};
    if (v < c0 + c1 + c2)
        return {v - c0 - c1, 2};
    return Uncovered(v);
}

uint32_t ConstCharAppearance2ToStored(uint32_t index, uint32_t chapter, uint32_t profession, uint32_t sex) {
    CheckProfession(profession);
    ASSERT_MSG(chapter < CHAR_CATALOGUES, "chapter < 3");
    ASSERT_MSG(sex < CHAR_SEXES, "sex <= 1");
    uint32_t t = index;
    if (chapter == 0)
        return t;
    // The inverse of the list in ConstCharAppearance2FromStored: index 1 goes to the shared value
    // 0, and the later ones close the gap, so index 2 is 19 and index 8 is 25.
    if (profession == 1 && sex == 0 && chapter == 2)
        return t == 0 ? 18 : t == 1 ? 0 : t + 17;
    // Shared entries again: index 6 is core value 4 for sex 1, and index 0 is core value 0 for sex
    // 0. The entries after them are stored one lower than a plain offset would give.
    if (profession == 3 && chapter == 1)
        return sex ? (t < 6 ? t + 10 : t == 6 ? 4 : t + 9) : (t == 0 ? 0 : t + 11);
    if (profession == 3 && chapter == 2)
        return sex ? (t < 3 ? t + 19 : t == 3 ? 4 : t + 18) : (t == 0 ? 0 : t + 18);
    uint32_t c0 = Count(s_slot2, 0, profession, sex);
    uint32_t c1 = Count(s_slot2, 1, profession, sex);
    return chapter == 1 ? t + c0 : t + c0 + c1;
}

const ConstColorEntry* ConstColorHairGet(uint32_t race, uint32_t sex, uint32_t profession, uint32_t* count) {
    ASSERT_MSG(race < CHAR_RACES, "race < 4");
    ASSERT_MSG(sex < CHAR_SEXES, "sex < 2");
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    ASSERT(count);
    // `sex` must choose the run table and the colour list alike, because `first` is a position in
    // the list of that same sex. The returned pointer leads into the shared table, and just
    // `*count` entries from it belong to the caller's combination.
    const ConstColorRun& run = (sex ? s_colorHairRun1 : s_colorHairRun0)[race][profession];
    *count = run.count;
    return (sex ? s_colorHair1 : s_colorHair0) + run.first;
}

const ConstColorEntry* ConstColorSkinGet(uint32_t race, uint32_t sex, uint32_t profession, uint32_t* count) {
    ASSERT_MSG(race < CHAR_RACES, "race < 4");
    ASSERT_MSG(sex < CHAR_SEXES, "sex < 2");
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    ASSERT(count);
    const ConstColorRun& run = (sex ? s_colorSkinRun1 : s_colorSkinRun0)[race][profession];
    *count = run.count;
    return (sex ? s_colorSkin1 : s_colorSkin0) + run.first;
}

uint32_t ConstColorHairGetFlags(uint32_t index) {
    ASSERT_MSG(index < CONST_COLORS_HAIR, "index < arrsize(s_colorHairFlags)");
    return s_colorHairFlags[index];
}

uint32_t ConstColorSkinGetFlags(uint32_t index) {
    ASSERT_MSG(index < CONST_COLORS_SKIN, "index < arrsize(s_colorSkinFlags)");
    return s_colorSkinFlags[index];
}

const ConstCompositeRect* ConstCompositeGetBlitInfo(uint32_t profession, uint32_t sex, uint32_t blitId,
                                                    uint32_t component, uint32_t* count) {
    ASSERT_MSG(profession < CHAR_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    ASSERT_MSG(sex < CHAR_SEXES, "sex < 2");
    ASSERT_MSG(blitId < COMPOSITE_BLIT_IDS, "blitId < MODEL_NUM_TEX_BLITIDS");
    ASSERT_MSG(component < COMPOSITE_COMPONENTS, "component < COMPOSITE_COMPONENTS");
    ASSERT(count);
    // Lists are ordered by profession, then sex, then blit id, with 12 being 2 sexes times 6 blit
    // ids: profession 3, sex 1, blit id 2 is list 36 + 6 + 2 = 44.
    const ConstCompositeList& list = s_composite[profession * 12 + sex * 6 + blitId];
    *count = list.offset[component + 1] - list.offset[component];
    // A component's rectangles end where the next one's begin, so the last component, 7, reads
    // offset[8] and a list needs nine offsets. Equal neighbours mean a count of 0, and then the
    // pointer must not be read.
    return list.rects + list.offset[component];
}

uint32_t ConstCompositeGetComponent(uint32_t type) {
    ASSERT_MSG(type < COMPOSITE_TYPES, "type < arrsize(s_components)");
    return s_components[type];
}

// Blit ids 3 to 5 come back as 0 by 0 although s_format has a value for them, so a caller that
// divides by the size or allocates from it must check for zero.
ConstCompositeDims ConstCompositeGetDims(uint32_t blitId) {
    ASSERT_MSG(blitId < COMPOSITE_BLIT_IDS, "blitId < arrsize(s_dims)");
    return s_dims[blitId];
}

uint32_t ConstCompositeGetFormat(uint32_t blitId) {
    ASSERT_MSG(blitId < COMPOSITE_BLIT_IDS, "blitId < arrsize(s_format)");
    return s_format[blitId];
}
