/*
 * Answers from fixed tables whether two territories are served together and which text languages a
 * territory offers. Matching compares group numbers once both indices are in range. The language
 * choice searches the list that the lookup returns and falls back to English, which both lists
 * contain.
 */
#include "engine/net/services/gameterritory.h"

#include "base/rtl/assertion.h"
#include "engine/lang/lang.h"

namespace {

// Indexed by territory: 0 to 4 share group 0, while 5 and 6 have a group each, so neither matches
// the other.
const uint32_t s_group[TERRITORIES] = {0, 0, 0, 0, 0, 6, 7};

const uint32_t LANGUAGES_ENGLISH[] = {LANGUAGE_ENGLISH};
const uint32_t LANGUAGES_EUROPE[] = {LANGUAGE_ENGLISH, LANGUAGE_FRENCH,  LANGUAGE_GERMAN, LANGUAGE_ITALIAN,
                                     LANGUAGE_SPANISH, LANGUAGE_POLISH, LANGUAGE_RUSSIAN};
const uint32_t EUROPE = 2;

}  // namespace

bool GameTerritoryMatch(int32_t territory, int32_t other) {
    if (territory < 0 || uint32_t(territory) >= TERRITORIES)
        return false;
    // Tested before the range check below, which would reject this negative value.
    if (other == TERRITORY_INTERNATIONAL)
        return territory != 5 && territory != 6;
    return other >= 0 && uint32_t(other) < TERRITORIES && s_group[territory] == s_group[other];
}

const uint32_t* GameTerritoryGetLanguages(uint32_t territory, uint32_t* count) {
    ASSERT(count);
    if (territory == EUROPE) {
        *count = sizeof(LANGUAGES_EUROPE) / sizeof(LANGUAGES_EUROPE[0]);
        return LANGUAGES_EUROPE;
    }
    *count = 1;
    return LANGUAGES_ENGLISH;
}

uint32_t GameTerritoryLanguage(uint32_t territory, uint32_t language) {
    uint32_t count;
    const uint32_t* languages = GameTerritoryGetLanguages(territory, &count);
    for (uint32_t i = 0; i < count; ++i) {
        if (languages[i] == language)
            return language;
    }
    return LANGUAGE_ENGLISH;
}
