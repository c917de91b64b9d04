// The services of gmapi.h.
#include "ui/game/gmapi.h"

#include "engine/const/constskill.h"
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/gmskhelpers.h"

namespace {

// A skill whose title byte is this belongs to no title: its values stop at level 12.
const uint8_t SKILL_TITLE_NONE = '0';
const uint32_t LEVEL_TOP = 15;
const uint32_t LEVEL_TOP_NO_TITLE = 12;

// The stored values are the servers': the skill list's sort method 3 (elite) is stored as 7 and
// the methods 4 to 7 as 3 to 6.
const PrefMapping GM_PREF_CHOICES_RARITY[] = {{2, 2}, {0, 0}, {1, 1}};
const PrefMapping GM_PREF_CHOICES_SORT[] = {{0, 0}, {1, 1}, {2, 2}, {3, 7}, {4, 3}, {5, 4}, {6, 5}, {7, 6}};
const PrefMapping GM_PREF_CHOICES_VIEW[] = {{2, 2}, {0, 0}, {1, 1}};

template <size_t N>
void GmPrefChoicesSet(const PrefMapping (&choices)[N], const PrefMapping** table, uint32_t* count) {
    *table = choices;
    *count = uint32_t(N);
}

}  // namespace

const wchar_t* GmGetSkillDescription(uint32_t skillId, uint32_t concise) {
    const uint32_t top = ConstSkillGet(skillId)->group == SKILL_TITLE_NONE ? LEVEL_TOP_NO_TITLE : LEVEL_TOP;
    return GmSkBuildDescription(skillId, 0, top, concise);
}

void GmGetPrefChoices(uint32_t kind, const PrefMapping** table, uint32_t* count) {
    *table = nullptr;
    *count = 0;
    if (kind == PREF_VALUE_AUTO_TOURN_PARTY_SORT)
        GmGetDefaultPrefChoices(table, count);
    else
        GmGetEnumPrefChoices(kind, table, count);
}

void GmGetEnumPrefChoices(uint32_t kind, const PrefMapping** table, uint32_t* count) {
    *table = nullptr;
    *count = 0;
    switch (kind) {
    case PREF_VALUE_SKILL_LIST_FILTER_RARITY: GmPrefChoicesSet(GM_PREF_CHOICES_RARITY, table, count); break;
    case PREF_VALUE_SKILL_LIST_SORT_METHOD: GmPrefChoicesSet(GM_PREF_CHOICES_SORT, table, count); break;
    case PREF_VALUE_SKILL_LIST_VIEW_MODE: GmPrefChoicesSet(GM_PREF_CHOICES_VIEW, table, count); break;
    default: break;
    }
}

// The tournament parties page owns the party sort's table.
void GmGetDefaultPrefChoices(const PrefMapping** table, uint32_t* count) {
    AtnPrefGetMapping(PREF_VALUE_AUTO_TOURN_PARTY_SORT, table, count);
}
