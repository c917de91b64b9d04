// The read side over one character agent and the small list enumerators (chcliapi.h): what the
// agent views and the interface draw and label a character with.
#include "base/rtl/log.h"
#include "client/char/cli/chcliint.h"
#include "engine/const/constmisc.h"
#include "engine/text/text.h"

namespace {

// The text an agent the agent module does not know is named with.
const TextId TEXT_UNKNOWN_AGENT = 3;

// Item words of equip slots 0 to 8, in the order the equipment messages deliver them.
const uint32_t s_equipSlotWord[CHAR_ITEM_SLOTS] = {0, 1, 2, 4, 6, 3, 5, 7, 8};

// The character of `agent`. The interface and the views ask with agent ids they were told of,
// which the server may have removed meanwhile: such a query is logged and answers its default.
const CharCliChar* QueryChar(AgentId agent, const char* query) {
    const CharCliChar* character = ICharCliFindChar(agent);
    if (!character)
        LogMsg(2, "%s: agent %u is no character", query, agent);
    return character;
}

// A display class of 0 means none is set, and the character's own class word counts.
uint32_t DisplayClass(const CharCliChar* character) {
    return character->m_displayClass ? character->m_displayClass : character->m_classWord;
}

// A class word holds its kind in the bits of the base mask and an index in the rest; only the kind
// is compared here.
bool IsMonsterClass(uint32_t classWord) {
    return (classWord & CHAR_CLASS_BASE_MASK) == CHAR_CLASS_MONSTER_BASE;
}

// The class information of `classWord`; null, logged, for a class the server has not described
// (an agent can be made before its class arrives).
const CharCliClassInfo* ClassInfo(uint32_t classWord, const char* query) {
    const CharCliClassInfo* info = CharCliClassFindInfo(classWord);
    if (!info)
        LogMsg(2, "%s: class word 0x%08x is not described", query, classWord);
    return info;
}

}  // namespace

// The caller keeps the iterator and passes it back unchanged. Each call gives one id and returns
// 1, or returns 0 when nothing is left or the agent does not show a monster class.
uint32_t CharCliCharacterEnumCompositeData(AgentId agent, uint32_t* iterator, uint32_t* id) {
    const CharCliChar* character = QueryChar(agent, "CharCliCharacterEnumCompositeData");
    if (!character || !IsMonsterClass(DisplayClass(character)))
        return 0;
    uint32_t monsterClass = DisplayClass(character) & ~CHAR_CLASS_BASE_MASK;
    if (monsterClass >= ICharCliGetContext()->monsterArray.Count())
        return 0;
    const TArray<uint32_t>& composite = ICharCliGetContext()->monsterArray[monsterClass].composite;
    // A set bit hides the part at that position. The mask has 32 bits and repeats: bit 1 hides
    // position 1 and also position 33.
    uint32_t skipMask = character->m_value13;
    for (uint32_t position = *iterator; position < composite.Count(); ++position) {
        if (skipMask & (1u << (position % 32)))
            continue;
        *id = composite[position];
        *iterator = position + 1;
        return 1;
    }
    *iterator = composite.Count();
    return 0;
}

uint32_t CharCliAgentGetAppearanceWord(AgentId agent) {
    const CharCliChar* character = QueryChar(agent, "CharCliAgentGetAppearanceWord");
    if (!character)
        return 0;
    uint32_t displayClass = DisplayClass(character);
    if (IsMonsterClass(displayClass)) {
        const CharCliAgentRecord* record = ICharCliGetAgent(ICharCliGetContext(), agent, false);
        // The override counts only when its top byte is set: 0x01000000 is taken, while 0x00FFFFFF
        // falls through to the class's own word.
        if (record && (record->appearanceOverride >> 24))
            return record->appearanceOverride;
    }
    const CharCliClassInfo* info = ClassInfo(displayClass, "CharCliAgentGetAppearanceWord");
    return info ? info->word[2] : 0;
}

uint32_t CharCliAgentGetModelParams(AgentId agent) {
    return CharCliAgentGetAppearanceWord(agent);
}

uint32_t CharCliAgentGetBundle(AgentId agent) {
    // Looked up without the log of QueryChar, so asking for an agent that is no character is
    // silent and answers 0.
    const CharCliChar* character = ICharCliFindChar(agent);
    return character && character->m_firstItemType == CHAR_ITEM_TYPE_BUNDLE ? character->m_items[0] : 0;
}

const CharCliClassInfo* CharCliAgentGetClassInfo(AgentId agent) {
    const CharCliChar* character = QueryChar(agent, "CharCliAgentGetClassInfo");
    return character ? ClassInfo(DisplayClass(character), "CharCliAgentGetClassInfo") : nullptr;
}

// Ignores the display class, so it describes what the character is, while CharCliAgentGetClassInfo
// describes what it is shown as.
const CharCliClassInfo* CharCliAgentGetBaseClassInfo(AgentId agent) {
    const CharCliChar* character = QueryChar(agent, "CharCliAgentGetBaseClassInfo");
    return character ? ClassInfo(character->m_classWord, "CharCliAgentGetBaseClassInfo") : nullptr;
}

const wchar_t* CharCliAgentGetName(AgentId agent) {
    CharCliContext* context = ICharCliGetContext();
    // Names are tried from the most specific to the most general, and the first one found wins.
    // Agent 0 is ruled out first, so that it can't match when no agent is controlled.
    if (agent && agent == CharCliAgentGetControlled() && context->playerName.Get())
        return context->playerName.Get();
    if (const CharCliAgentRecord* record = ICharCliGetAgent(context, agent, false)) {
        if (record->nameOverride.Get())
            return record->nameOverride.Get();
    }
    if (const CharCliHeroActive* hero = CharCliHeroFindAgent(agent)) {
        ASSERT_MSG(hero->hero, "hero->hero");
        return TextEncode(ConstHeroGetClientData(hero->hero)->text[0]);
    }
    const CharCliChar* character = ICharCliFindChar(agent);
    if (!character) {
        // Only an agent id that passes AgentValidate is worth a log line; both cases get the same
        // unknown-agent name.
        if (AgentValidate(agent))
            LogMsg(2, "CharCliAgentGetName: agent %u is no character", agent);
        return TextEncode(TEXT_UNKNOWN_AGENT);
    }
    uint32_t index = character->m_classWord & ~CHAR_CLASS_BASE_MASK;
    const wchar_t* name = nullptr;
    // The name follows the real class word, not the display class, so a player shown as a monster
    // still has the player's name. The index picks a player here and a monster class below.
    if (!IsMonsterClass(character->m_classWord))
        name = ICharCliGetPlayer(context, index)->codedName.Get();
    else if (index < context->monsterArray.Count())
        name = context->monsterArray[index].name.Get();
    // A monster index past the array or a name not yet stored ends here, so the caller gets an
    // empty text and never null.
    return name ? name : L"";
}

uint32_t CharCliAgentGetEquippedItem(AgentId agent, uint32_t slot) {
    ASSERT_MSG(slot < CHAR_ITEM_SLOTS, "No valid case for switch variable 'prop'");
    const CharCliChar* character = QueryChar(agent, "CharCliAgentGetEquippedItem");
    // The slots are not stored in the caller's order: slot 3 reads word 4, slot 4 reads word 6 and
    // slot 5 reads word 3.
    return character ? character->m_items[s_equipSlotWord[slot]] : 0;
}

uint32_t CharCliAgentGetLevel(AgentId agent) {
    const CharCliChar* character = QueryChar(agent, "CharCliAgentGetLevel");
    if (!character)
        return 0;
    const CharCliAgentRecord* record = ICharCliGetAgent(ICharCliGetContext(), agent, false);
    // A level override of 0 means none, and the level then comes from the class being displayed.
    if (record && record->levelOverride)
        return record->levelOverride;
    const CharCliClassInfo* info = ClassInfo(DisplayClass(character), "CharCliAgentGetLevel");
    return info ? info->word[7] : 0;
}

void CharCliGetServerPoint(CharCliPoint* out) {
    *out = ICharCliGetContext()->serverPoint;
}

uint32_t CharCliTextListEnum(uint32_t* index, CharCliTextListEntry* out) {
    const TArray<CharCliTextEntry>& list = ICharCliGetContext()->textList;
    // At the end the output is cleared and the index stays put, so calling again is harmless and
    // answers 0 again.
    if (*index >= list.Count()) {
        *out = {};
        return 0;
    }
    // The index is advanced as the entry is taken, so the caller only has to start it at 0.
    const CharCliTextEntry& entry = list[(*index)++];
    *out = {entry.text, entry.value};
    return 1;
}

uint32_t CharCliIdTextEnum(uint32_t* index) {
    const TArray<CharCliQuest>& quests = ICharCliGetContext()->idTextArray;
    // The end has its own marker instead of 0, unlike CharCliIdListEnum below.
    return *index < quests.Count() ? quests[(*index)++].id : CHAR_ID_TEXT_END;
}

uint32_t CharCliIdListEnum(uint32_t* index) {
    const TArray<uint32_t>& ids = ICharCliGetContext()->idList;
    return *index < ids.Count() ? ids[(*index)++] : 0;
}
