// The skill list's contents of deckint.h.
#include "base/rtl/array.h"
#include "base/rtl/bitarray.h"
#include "base/rtl/log.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/deck/deckint.h"
#include "ui/game/gmcontext.h"
#include "ui/game/gmskhelpers.h"

namespace {

// Chooses which skills the deck builder's list offers one agent and sends them to the list control
// entry by entry. IDeckFillList picks a single source from the map kind, the controlled character
// and the sealed seed; the filler it calls walks that source and hands ids to IDeckAddSkill, which
// checks the range and applies the map's substitution. Entries are only appended, so the list must
// be empty beforehand. IDeckRememberedWord stands apart and finds an agent's word in the shared
// game context.
const int FILL_WARNING = 2;

// A sealed-deck skill of the secondary profession with this flag (an elite) is not offered.
const uint32_t SKILL_FLAG_ELITE_SEALED = 0x4;
// Heroes take unlocked skills of no title that are neither barred nor limited.
const uint8_t SKILL_TITLE_NONE = 48;
const uint32_t SKILL_FLAGS_NOT_FOR_HEROES = 0x80000 | 0x2000000;

// Skills without a profession pass for everyone, so a secondary of CHAR_PROFESSION_NONE lets
// nothing further through.
bool OfProfessions(const ConstSkill& skill, uint32_t primary, uint32_t secondary) {
    return skill.profession == CHAR_PROFESSION_NONE || skill.profession == primary || skill.profession == secondary;
}

void FillRegion5(uint32_t list, uint32_t agent) {
    // The test reads the slot before the decrement, so the body runs from the last slot down to 0
    // and the unsigned counter never wraps inside it.
    for (uint32_t slot = CHAR_SKILL_HOTKEYS; slot-- > 0;) {
        uint32_t skill = 0, copy = 0;
        CharCliSkillbarGetSlot(agent, slot, &skill, &copy);
        // A slot that reads 0 is passed over here, because IDeckAddSkill would log it as a bad id.
        if (skill)
            IDeckAddSkill(list, skill, false);
    }
}

void FillSealed(uint32_t list, uint32_t agent, const GmDeckSealedSettings& settings) {
    uint32_t size = settings.size;
    if (size > GM_DECK_SEALED_SIZE_MAX) {
        LogMsg(FILL_WARNING, "GmDeckEditor: a sealed deck of size %u is dealt as size %u", size,
               GM_DECK_SEALED_SIZE_MAX);
        size = GM_DECK_SEALED_SIZE_MAX;
    }
    // The deal has no place for the option flags: they stay with the settings.
    TArray<uint32_t> deck;
    ConstSealedDeckBuild(&deck, settings.seed, size, CONST_PROFESSION_ALL, false);
    // Judged by the number of skills dealt, not the size asked for; a larger deal falls back to
    // the profession filter below.
    const bool allProfessions = settings.allProfessions && deck.Count() <= GM_DECK_ALL_PROFESSIONS_MAX;
    const uint32_t primary = CharCliAgentGetPrimaryProfession(agent);
    const uint32_t secondary = CharCliAgentGetSecondaryProfession(agent);
    for (uint32_t i = 0; i < deck.Count(); ++i) {
        const uint32_t skillId = deck[i];
        if (!skillId || skillId >= CONST_SKILLS)
            continue;
        const ConstSkill& skill = *ConstSkillGet(skillId);
        if (!allProfessions) {
            if (!OfProfessions(skill, primary, secondary))
                continue;
            // With primary 1 and secondary 3, a flagged skill of 3 is dropped and a flagged skill
            // of 1 stays. The test against NONE keeps flagged skills of no profession for a
            // character without a secondary.
            if (secondary != CHAR_PROFESSION_NONE && skill.profession == secondary &&
                (skill.flags & SKILL_FLAG_ELITE_SEALED))
                continue;
        }
        IDeckAddSkill(list, skillId, true);
    }
}

void FillPool(uint32_t list) {
    uint32_t cursor = 0, skill = 0, copies = 0;
    while (CharCliSkillEnumKnown(&cursor, &skill, &copies)) {
        if (copies > GM_DECK_COPIES_MAX) {
            LogMsg(FILL_WARNING, "GmDeckEditor: skill %u has %u copies; %u are listed", skill, copies,
                   GM_DECK_COPIES_MAX);
            copies = GM_DECK_COPIES_MAX;
        }
        // Each copy is an entry of its own: 3 copies give three entries, 12 give eight, 0 gives
        // none.
        for (uint32_t copy = 0; copy < copies; ++copy)
            IDeckAddSkill(list, skill, true);
    }
}

void FillHero(uint32_t list, uint32_t agent) {
    const TBitArray& unlocked = AccountCliUnlockGetSkillBits();
    const uint32_t primary = CharCliAgentGetPrimaryProfession(agent);
    const uint32_t secondary = CharCliAgentGetSecondaryProfession(agent);
    for (uint32_t skillId = 0; skillId < CONST_SKILLS; ++skillId) {
        if (!BitArrayTest(unlocked, skillId))
            continue;
        const ConstSkill& skill = *ConstSkillGet(skillId);
        if (OfProfessions(skill, primary, secondary) && skill.group == SKILL_TITLE_NONE &&
            !(skill.flags & SKILL_FLAGS_NOT_FOR_HEROES))
            IDeckAddSkill(list, skillId, true);
    }
}

}  // namespace

bool IDeckInOutpost() {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

void IDeckAddSkill(uint32_t list, uint32_t skillId, bool substitute) {
    // Comes before the substitution, so GmSkGetMapLinkedSkill is asked only about ids from 1 to
    // CONST_SKILLS - 1.
    if (skillId == 0 || skillId >= CONST_SKILLS) {
        LogMsg(FILL_WARNING, "GmDeckEditor: skill %u is not in the skill table and is not listed", skillId);
        return;
    }
    GmCtlSkListEntry entry = {substitute ? GmSkGetMapLinkedSkill(skillId) : skillId, 0};
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_ADD, &entry, nullptr);
}

void IDeckFillList(uint32_t list, uint32_t agent, const GmDeckSealedSettings& settings) {
    // The order of the tests decides: a region-5 map shows the bar of whichever agent is asked
    // for, even with a seed set, and a seed of 0 means the pool is used.
    const bool controlled = agent == CharCliAgentGetControlled();
    if (MissionCliIsRegion5Map())
        FillRegion5(list, agent);
    else if (controlled && settings.seed)
        FillSealed(list, agent, settings);
    else if (controlled)
        FillPool(list);
    else if (CharCliHeroFindAgent(agent))
        FillHero(list, agent);
    else
        LogMsg(FILL_WARNING, "GmDeckEditor: agent %u is neither the controlled character nor a hero", agent);
}

uint32_t* IDeckRememberedWord(uint32_t agent) {
    GmContext* context = GmContextGet();
    if (agent && agent == CharCliAgentGetControlled())
        return &context->deckBuilderPages[0];
    // Word 0 is the controlled character's, so heroes start at 1 and are matched by their place in
    // the enumeration: the third hero enumerated gets deckBuilderPages[3].
    uint32_t index = 0;
    for (uint32_t word = 1; word < GM_DECK_BUILDER_PAGES; ++word) {
        const CharCliHeroActive* hero = CharCliHeroEnum(&index);
        if (!hero)
            return nullptr;
        if (hero->agent == agent)
            return &context->deckBuilderPages[word];
    }
    return nullptr;
}
