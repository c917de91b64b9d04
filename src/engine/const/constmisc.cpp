/*
 * Answers lookups from constant tables and keeps no state that changes, so its functions can be
 * called in any order; the one moving position, the credit cursor, belongs to the caller. A bad
 * index is met in three ways: the record getters assert, the emblem and tabard getters fall back
 * to entry 0, and observer types and countries give a value that means none. Costume sets count
 * from 1, which leaves 0 free to mean not found. The weekly values turn a minute count into a week
 * number and step round two short lists with it.
 */
#include "engine/const/constmisc.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/time.h"
#include "engine/const/constint.h"
#include "engine/text/text.h"

namespace {

const uint32_t s_categoryName[CONST_OBSERVE_CATEGORIES] = {2663, 2664, 2665, 2666, 2667, 2668, 2669, 65454, 69103, 69104};

// Entry 0 belongs to type OBSERVE_TYPE_FIRST, so the 24 entries serve types 1 to 24. OBSERVE_TYPES
// follows the array's size, so a name added at the end extends the range by itself.
const uint32_t s_observeTypeName[] = {2684,  2685,  2686,  2687,  2688,  2689,  2690,  2691,
                                      2692,  2693,  2694,  2695,  2696,  34457, 59961, 59960,
                                      59959, 59958, 59957, 59966, 59965, 59964, 59963, 59962};
const uint32_t OBSERVE_TYPE_FIRST = 1;
const uint32_t OBSERVE_TYPES = sizeof(s_observeTypeName) / sizeof(s_observeTypeName[0]);
const uint32_t OBSERVE_SPECIAL_FIRST = 100;
const uint32_t s_observeSpecialName[] = {2697, 2698, 31743};

// Indexed by a tournament's kind, 0 to 4, so the order matters; other kinds take
// TOURNAMENT_FORMAT_OTHER.
const uint32_t s_tournamentFormat[] = {73504, 73499, 73500, 73501, 73497};
const uint32_t TOURNAMENT_FORMAT_OTHER = 73496;

const uint32_t s_guildServicePrice[GUILD_SERVICES] = {1000,   10000, 100000, 50000, 100000, 100000, 25000, 50000,
                                                      100000, 10000, 25000,  10000, 10000,  10000,  10000};

// Mercenaries take a run of consecutive hero records: ids 0 to 7 are heroes 28 to 35, inside the
// 38 records of the hero table.
const uint32_t MERCENARY_FIRST = 28;
const uint32_t SPLASH_FILE = 381396;
const uint32_t PROGRAM_FILE_ID = 4102;
const uint32_t COUNTRY_NAME_FIRST = 203;

// The licence agreements' files, named as archive file-id names.
#define ID_NAME(id) {wchar_t(((id) - 1) % 65280 + 256), wchar_t(((id) - 1) / 65280 + 256), 0}
// The id is split in base 65280 and 256 is added to both digits, so neither unit can be 0 and end
// the name early, and the largest is 65535. For 144741: 144740 % 65280 + 256 = 14436 and 144740 /
// 65280 + 256 = 258.
const wchar_t FILE_144741[] = ID_NAME(144741);
const wchar_t FILE_144742[] = ID_NAME(144742);
const wchar_t FILE_144743[] = ID_NAME(144743);
const wchar_t FILE_144744[] = ID_NAME(144744);
const wchar_t FILE_144745[] = ID_NAME(144745);
const wchar_t FILE_144746[] = ID_NAME(144746);
const wchar_t FILE_151419[] = ID_NAME(151419);
const wchar_t FILE_156332[] = ID_NAME(156332);
const wchar_t FILE_156337[] = ID_NAME(156337);
const wchar_t FILE_276452[] = ID_NAME(276452);
const wchar_t FILE_331960[] = ID_NAME(331960);
const wchar_t FILE_350944[] = ID_NAME(350944);
#undef ID_NAME

// Repeats one file 11 times, once per language, for territories whose agreement does not vary by
// language. It has to keep step with CONST_EULA_LANGUAGES: with a larger count the entries left
// over would be null.
#define ALL(file) {file, file, file, file, file, file, file, file, file, file, file}
// The row number must equal the territory in the row's first field; ConstEulaGet indexes by
// territory and asserts that the two agree.
const ConstEula s_eula[] = {
    {0, 17, {FILE_144741, FILE_144741, FILE_151419, FILE_144741, FILE_144741, FILE_156337, FILE_144741, FILE_144741,
             FILE_144741, FILE_144741, FILE_144741}},
    {1, 1, ALL(FILE_350944)},
    {2, 23, {FILE_144742, FILE_144742, FILE_144743, FILE_144744, FILE_144745, FILE_144746, FILE_144742, FILE_144742,
             FILE_144742, FILE_276452, FILE_331960}},
    {3, 10, ALL(FILE_156332)},
    {4, 0, ALL(FILE_144741)},
    {5, 0, ALL(FILE_144741)},
    {6, 0, ALL(FILE_144741)},
};
#undef ALL
const uint32_t EULAS = sizeof(s_eula) / sizeof(s_eula[0]);

// The four-character team codes of agents of no team.
const uint32_t CODE_NONC = 0x6E6F6E63;
// The characters are packed with the first in the highest byte: 6E 6F 6E 6E reads n, o, n, n.
const uint32_t CODE_NONN = 0x6E6F6E6E;

// Weeks of the rotation start 154 days and 15 hours after 2001-01-01.
const uint32_t WEEK_FIRST_MINUTE = 222660;
const uint32_t WEEK_MINUTES = 10080;
// The two lists have 9 and 6 entries and are stepped by the same week number, so a pair of values
// comes round again after 18 weeks. Reordering a list or changing its length changes which value a
// given week gets.
const uint32_t s_weeklyA[] = {12, 130, 25, 24, 131, 129, 23, 132, 128};
const uint32_t s_weeklyB[] = {28, 9, 14, 92, 6, 30};

// Whole weeks since the rotation's start. Earlier minutes count as week 0, because the unsigned
// subtraction would otherwise wrap to a huge week number. Minute 273060 gives (273060 - 222660) /
// 10080 = 5, and one minute earlier gives 4.
uint32_t Week(uint32_t minutes) {
    return minutes < WEEK_FIRST_MINUTE ? 0 : (minutes - WEEK_FIRST_MINUTE) / WEEK_MINUTES;
}

// Guards lookups that index by profession - 1: 0 has to fail as well as 11 and above, since 0 - 1
// would wrap far outside the table. The two Find functions do not use it because they give
// profession 0 a meaning.
void CheckCostumeProfession(uint32_t profession) {
    ASSERT_MSG(profession != 0 && profession <= CONST_COSTUME_PROFESSIONS, "profession < CHAR_PROFESSIONS");
}

}  // namespace

#if defined(__i386__)
// Two words and 11 pointers make 13 words, which is 52 bytes only where pointers are 4 bytes wide,
// hence the check for 32-bit x86 alone.
static_assert(sizeof(ConstEula) == 52, "a licence agreement record is 13 words");
#endif
// These records hold no pointers, so their sizes can be checked on other targets too.
static_assert(sizeof(ConstEffect) == 16 && sizeof(ConstAura) == 12 && sizeof(ConstGlow) == 8 &&
                  sizeof(ConstNpcBang) == 16 && sizeof(ConstStreakClass) == 16 && sizeof(ConstFeat) == 16 &&
                  sizeof(ConstTitle) == 8 && sizeof(ConstHero) == 24 && sizeof(ConstCredit) == 20,
              "the records have their stated sizes");

// CONST_EFFECTS itself, the id for no effect, fails the assertion, so callers have to test for it
// first.
const ConstEffect* ConstEffectGet(uint32_t index) {
    ASSERT_MSG(index < CONST_EFFECTS, "index < arrsize(s_effect)");
    return &s_effect[index];
}

// A costume without an aura carries CONST_AURA_NONE, which equals the count and fails here; test
// for it before the lookup.
const ConstAura* ConstAuraGet(uint32_t index) {
    ASSERT_MSG(index < CONST_AURAS, "index < arrsize(s_aura)");
    return &s_aura[index];
}

const ConstGlow* ConstEffectGlowGet(uint32_t index) {
    ASSERT_MSG(index < CONST_GLOWS, "index < arrsize(s_glow)");
    return &s_glow[index];
}

const ConstNpcBang* ConstNpcBangGet(uint32_t index) {
    ASSERT_MSG(index < CONST_NPC_BANGS, "index < arrsize(s_npcBang)");
    return &s_npcBang[index];
}

const ConstStreakClass* ConstStreakGetClass(uint32_t index) {
    ASSERT_MSG(index < CONST_STREAK_CLASSES, "index < arrsize(s_streakClass)");
    return &s_streakClass[index];
}

const ConstFeat* ConstFeatGet(uint32_t index) {
    ASSERT_MSG(index < CONST_FEATS, "index < arrsize(s_featData)");
    return &s_featData[index];
}

const ConstTitle* ConstTitleGetClientData(uint32_t index) {
    ASSERT_MSG(index < CONST_TITLES, "index < arrsize(s_titleClientData)");
    return &s_titleClientData[index];
}

const ConstHero* ConstHeroGetClientData(uint32_t index) {
    ASSERT_MSG(index < CONST_HEROES, "index < arrsize(s_heroClientData)");
    return &s_heroClientData[index];
}

// Checks the id against the mercenary count first, because ConstHeroGetClientData alone would
// accept ids 8 and 9, which lead to heroes 36 and 37.
const ConstHero* ConstHeroGetMercenary(uint32_t id) {
    ASSERT_MSG(id < CONST_MERCENARIES, "id < 8");
    return ConstHeroGetClientData(MERCENARY_FIRST + id);
}

uint32_t ConstCharMercenaryHeroId(uint32_t slot) {
    ASSERT_MSG(slot < CONST_MERCENARIES, "slot < 8");
    return MERCENARY_FIRST + slot;
}

const ConstAgentValuePair* ConstAgentValuePairGet(uint32_t index) {
    ASSERT_MSG(index < CONST_AGENT_VALUE_PAIRS, "index < arrsize(s_agentValuePair)");
    return &s_agentValuePair[index];
}

void ConstMusicGetPreset(uint32_t index, int32_t* first, int32_t* second) {
    ASSERT_MSG(index < CONST_MUSIC_PRESETS, "index < arrsize(s_musicPreset)");
    *first = s_musicPreset[index].first;
    *second = s_musicPreset[index].second;
}

// Both numbers are passed whatever the kind is. Kind 4 picks 73497, while kind 9 lies past the
// five formats and picks 73496.
const wchar_t* ConstTournamentGetFormatText(const ConstTournament* entry) {
    ASSERT(entry);
    uint32_t kinds = sizeof(s_tournamentFormat) / sizeof(s_tournamentFormat[0]);
    TextId text = entry->kind < kinds ? s_tournamentFormat[entry->kind] : TOURNAMENT_FORMAT_OTHER;
    return TextEncodeArgs(text, TEXT_PARAM_NUM1, entry->number1, TEXT_PARAM_NUM2, entry->number2, TEXT_PARAM_END);
}

uint32_t ConstTournamentGetTicketName(uint32_t ticketType) {
    ASSERT_MSG(ticketType < CONST_TICKETS, "ticketType < arrsize(s_ticketName)");
    return s_ticketName[ticketType];
}

uint32_t ConstObserveGetCategoryName(uint32_t category) {
    ASSERT_MSG(category < CONST_OBSERVE_CATEGORIES, "category < arrsize(s_categoryName)");
    return s_categoryName[category];
}

// Two separate ranges are served, 1 to 24 and 100 to 102. Type 14 reads entry 13, 34457, and type
// 102 reads entry 2 of the special names, 31743. Type 0 and types 25 to 99 fall through to
// LANG_TEXT_NONE without an assertion.
uint32_t ConstObserveGetTypeName(uint32_t type) {
    if (type >= OBSERVE_TYPE_FIRST && type < OBSERVE_TYPE_FIRST + OBSERVE_TYPES)
        return s_observeTypeName[type - OBSERVE_TYPE_FIRST];
    uint32_t specials = sizeof(s_observeSpecialName) / sizeof(s_observeSpecialName[0]);
    if (type >= OBSERVE_SPECIAL_FIRST && type < OBSERVE_SPECIAL_FIRST + specials)
        return s_observeSpecialName[type - OBSERVE_SPECIAL_FIRST];
    return LANG_TEXT_NONE;
}

// The table holds prices alone, so the second field is 0 for all services.
ConstGuildService ConstGuildGetService(uint32_t service) {
    ASSERT_MSG(service < GUILD_SERVICES, "service < GUILD_SERVICES");
    return {s_guildServicePrice[service], 0};
}

// The bound is the full 174 entries, not the 172 that ConstGuildGetValidEmblemCount reports, so
// 172 and 173 still give their own entries and 174 gives entry 0.
uint32_t ConstGuildGetEmblem(uint32_t index) {
    return s_guildEmblem[index < CONST_GUILD_EMBLEMS ? index : 0];
}

uint32_t ConstGuildGetEmblemCount() {
    return CONST_GUILD_EMBLEMS;
}

uint32_t ConstGuildGetValidEmblemCount() {
    return CONST_GUILD_VALID_EMBLEMS;
}

ConstTabardColor ConstGuildGetTabardColor(uint32_t index) {
    return s_tabardColor[index < CONST_TABARD_COLORS ? index : 0];
}

uint32_t ConstGuildGetTabardColorCount() {
    return CONST_TABARD_COLORS;
}

uint32_t ConstGuildGetTabardPattern(uint32_t index) {
    return s_tabardPattern[index < CONST_TABARD_PATTERNS ? index : 0];
}

uint32_t ConstGuildGetTabardPatternCount() {
    return CONST_TABARD_PATTERNS;
}

// One comparison rejects both ends: set 0 wraps to 4294967295 in unsigned arithmetic and fails
// just as set 24 does.
const ConstCostumeBody* ConstCostumeGetBodySet(uint32_t set) {
    ASSERT_MSG(set - 1 < COSTUME_BODY_COUNT, "set - 1 < COSTUME_BODY_COUNT");
    return &s_costumeBody[set - 1];
}

// The set number is checked last, by ConstCostumeGetBodySet, so with several bad arguments the
// slot or profession assertion comes first.
uint32_t ConstCostumeGetBodyItem(uint32_t set, uint32_t slot, uint32_t profession) {
    ASSERT_MSG(slot < COSTUME_BODY_SLOTS, "slot < 4");
    CheckCostumeProfession(profession);
    return ConstCostumeGetBodySet(set)->slot[profession - 1][slot];
}

const ConstCostumeHat* ConstCostumeGetHatSet(uint32_t set) {
    ASSERT_MSG(set - 1 < COSTUME_HAT_COUNT, "set - 1 < COSTUME_HAT_COUNT");
    return &s_costumeHat[set - 1];
}

uint32_t ConstCostumeGetHatItem(uint32_t set, uint32_t profession) {
    CheckCostumeProfession(profession);
    return ConstCostumeGetHatSet(set)->profession[profession - 1];
}

// Profession 0 matches the set's own item.
uint32_t ConstCostumeFindBodySet(uint32_t key, uint32_t profession) {
    ASSERT_MSG(profession <= CONST_COSTUME_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    for (uint32_t set = 1; set <= COSTUME_BODY_COUNT; ++set) {
        const ConstCostumeBody& body = s_costumeBody[set - 1];
        // The test on profession also keeps profession - 1 from wrapping when it is 0. With a
        // profession given, slot 0 alone is compared, so an item from slots 1 to 3 is not matched
        // through those slots.
        if ((profession ? body.slot[profession - 1][0] : body.item) == key)
            return set;
    }
    return 0;
}

// Works as the body search does, but a hat has one item per profession, so no slot is involved. If
// two sets shared an item, the lower set number would win.
uint32_t ConstCostumeFindHatSet(uint32_t key, uint32_t profession) {
    ASSERT_MSG(profession <= CONST_COSTUME_PROFESSIONS, "profession < CHAR_PROFESSIONS");
    for (uint32_t set = 1; set <= COSTUME_HAT_COUNT; ++set) {
        const ConstCostumeHat& hat = s_costumeHat[set - 1];
        if ((profession ? hat.profession[profession - 1] : hat.item) == key)
            return set;
    }
    return 0;
}

// The result points at the static table itself, so the caller must not free it. The count is taken
// from the array chosen, which keeps the two in step.
const uint32_t* ConstManifestGet(uint32_t manifest, uint32_t* count) {
    ASSERT(count);
    switch (manifest) {
    case 0: *count = sizeof(s_manifestStart) / sizeof(s_manifestStart[0]); return s_manifestStart;
    case 1: *count = sizeof(s_manifestMain) / sizeof(s_manifestMain[0]); return s_manifestMain;
    case 2: *count = sizeof(s_manifestExtra) / sizeof(s_manifestExtra[0]); return s_manifestExtra;
    default: ASSERT_NO_SWITCH_CASE(manifest);
    }
}

uint32_t ConstManifestGetSplashFile() {
    return SPLASH_FILE;
}

uint32_t ConstGetProgramFileId() {
    return PROGRAM_FILE_ID;
}

const ConstCredit* ConstTextGroupFindNext(uint32_t group, uint32_t* cursor) {
    ASSERT(cursor);
    if (!*cursor) {
        // The binary search needs s_credit sorted by ascending group. For a group with no records
        // it lands on the next larger group or on the table's end, and the test below turns that
        // into null.
        const ConstCredit* first = std::lower_bound(s_credit, s_credit + CONST_CREDITS, group,
                                                    [](const ConstCredit& credit, uint32_t g) { return credit.group < g; });
        *cursor = uint32_t(first - s_credit);
    }
    // The bound is tested first so that the record past the end is not read. The cursor stays put
    // on null, so asking again for the same group gives null again; set it back to 0 before
    // walking another group.
    if (*cursor >= CONST_CREDITS || s_credit[*cursor].group != group)
        return nullptr;
    // Moving on after the read leaves the cursor at 1 or more, so even a group that starts at
    // record 0 is not searched for again on the next call.
    return &s_credit[(*cursor)++];
}

const ConstEula* ConstEulaGet(uint32_t territory) {
    ASSERT_MSG(territory < EULAS, "index < arrsize(s_eula)");
    ASSERT_MSG(s_eula[territory].territory == territory, "s_eula[index].territory == index");
    return &s_eula[territory];
}

const char* ConstCountryGetCode(uint32_t index) {
    return index < CONST_COUNTRIES ? s_countryCode[index] : nullptr;
}

// The name texts are numbered in the order of the country table: index 0 is text 203 and index 195
// is text 398. Moving a country in one without the other would pair codes with wrong names.
uint32_t ConstCountryGetName(uint32_t index) {
    return index < CONST_COUNTRIES ? COUNTRY_NAME_FIRST + index : 0;
}

uint32_t ConstCharTestNonCode(uint32_t code) {
    return code == CODE_NONC || code == CODE_NONN ? 1 : 0;
}

// Takes the time as an argument, so a given week can be checked without the clock. Week 5 gives
// entry 5, 129, and week 9 is back at entry 0, 12.
uint32_t ConstTestWeeklyValueA(uint32_t minutes) {
    return s_weeklyA[Week(minutes) % (sizeof(s_weeklyA) / sizeof(s_weeklyA[0]))];
}

uint32_t ConstTestWeeklyValueB(uint32_t minutes) {
    return s_weeklyB[Week(minutes) % (sizeof(s_weeklyB) / sizeof(s_weeklyB[0]))];
}

uint32_t ConstWeeklyValueA() {
    return ConstTestWeeklyValueA(TimeGetMinutes());
}

uint32_t ConstWeeklyValueB() {
    return ConstTestWeeklyValueB(TimeGetMinutes());
}
