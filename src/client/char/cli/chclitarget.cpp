// The skill target check (chcliapi.h): whether an agent may be the target of a skill of a target
// type, by the target's life, side, class flags and relation to the controlled character.
#include "base/rtl/log.h"
#include "client/char/cli/chcliint.h"
#include "client/party/partycli.h"

namespace {

// Team tokens of the sides that are nobody's foe.
const uint32_t TEAM_ANIMALS = 0x616e696d;      // 'anim'
const uint32_t TEAM_NEUTRAL_NPC = 0x6e6f6e63;  // 'nonc'
const uint32_t TEAM_NEUTRAL = 0x6e6f6e6e;      // 'nonn'

// Class flags the check tests (class word 4 of monsters and players alike).
const uint32_t CLASS_FLAG_RESURRECTABLE = 0x8;
const uint32_t CLASS_FLAG_ALLY = 0x30;
const uint32_t CLASS_FLAG_CIVILIAN = 0x100;
const uint32_t CLASS_FLAG_SPIRIT = 0x200;
const uint32_t CLASS_FLAG_MINION = 0x4000;
// A status bit of the character that only target type 11 tests.
const uint32_t STATUS_TYPE11 = 0x4;

const uint32_t RELATION_FOE = 3;
const uint8_t RELATION_NONE = 7;

// The class flags of a character's class word; 0 for a class the client has no record of.
uint32_t ClassFlags(CharCliContext* context, uint32_t classWord) {
    uint32_t index = classWord & ~CHAR_CLASS_BASE_MASK;
    switch (classWord & CHAR_CLASS_BASE_MASK) {
    case CHAR_CLASS_MONSTER_BASE:
        return index < context->monsterArray.Count() ? context->monsterArray[index].classInfo.word[4] : 0;
    case CHAR_CLASS_PLAYER_BASE: {
        const CharCliPlayer* player = context->playerTable.Find(index);
        return player ? player->classInfo.word[4] : 0;
    }
    default:
        return 0;
    }
}

uint32_t Relation(CharCliContext* context, const CharCliChar* target, uint32_t flags) {
    uint32_t token = AgentGetTeamToken(target->m_agent);
    if (token == context->playerTeamToken) {
        if (target->IsPlayer() || (flags & CLASS_FLAG_ALLY))
            return 1;
        return flags & CLASS_FLAG_SPIRIT ? 6 : flags & CLASS_FLAG_CIVILIAN ? 5 : 4;
    }
    if (token == TEAM_ANIMALS)
        return 2;
    return token == TEAM_NEUTRAL_NPC || token == TEAM_NEUTRAL ? 6 : RELATION_FOE;
}

bool InOwnParty(const CharCliChar* target) {
    if (target->IsPlayer())
        return PartyCliPartyFindMemberByPlayer(0, target->m_classWord & ~CHAR_CLASS_BASE_MASK) != nullptr;
    return PartyCliPartyFindMemberByAgent(0, target->m_agent) != nullptr;
}

bool IsOwnDeadPet(const CharCliChar* target, const CharCliChar* controlled) {
    CharCliPetData pet = {};
    return CharCliPetGetData(target->m_agent, &pet) && pet.owner == controlled->m_agent && !target->IsAlive();
}

// The character of `agent`, null when the agent is unknown or no character.
CharCliChar* CharacterOf(AgentId agent, bool* isChar) {
    uint32_t def = 0;
    void* data = nullptr;
    *isChar = AgentGetDef(agent, &def, &data) && def == KV_AGENTDEF_CHAR;
    return *isChar ? static_cast<CharCliChar*>(data) : nullptr;
}

}  // namespace

uint8_t CharCliAgentGetRelation(AgentId agent) {
    bool isChar = false;
    CharCliChar* character = CharacterOf(agent, &isChar);
    if (!character) {
        LogMsg(2, "CharCliAgentGetRelation: agent %u is no character", agent);
        return RELATION_NONE;
    }
    CharCliContext* context = ICharCliGetContext();
    ICharCliGetAgent(context, agent, true);
    return uint8_t(Relation(context, character, ClassFlags(context, character->m_classWord)));
}

uint32_t CharCliSkillIsValidTarget(uint32_t targetType, AgentId targetAgent) {
    ASSERT_MSG(targetAgent, "targetAgent");
    bool isChar = false;
    CharCliChar* target = CharacterOf(targetAgent, &isChar);
    if (!isChar)
        return 0;
    // Without a controlled character nothing is anyone's target.
    AgentId controlledAgent = CharCliAgentGetControlled();
    if (!controlledAgent)
        return 0;
    CharCliChar* controlled = CharacterOf(controlledAgent, &isChar);
    if (!controlled)
        return 0;
    CharCliContext* context = ICharCliGetContext();
    ICharCliGetAgent(context, targetAgent, true);
    if (!target || targetType == 8 || targetType == 10)
        return 0;
    uint32_t flags = ClassFlags(context, target->m_classWord);
    bool friendly = Relation(context, target, flags) != RELATION_FOE;
    bool alive = target->IsAlive();
    bool self = target == controlled;
    switch (targetType) {
    case 0: return alive && self;
    case 1: return alive;
    case 2: return alive && !self;
    case 3: return friendly && alive;
    case 4: return friendly && alive && !self;
    case 5:
    case 16: return !friendly && alive;
    case 6: return !alive && !self && InOwnParty(target);
    case 7: return IsOwnDeadPet(target, controlled);
    case 9: return alive && (flags & CLASS_FLAG_SPIRIT);
    case 11: return !alive && !(target->m_status & STATUS_TYPE11) && (flags & CLASS_FLAG_RESURRECTABLE);
    case 12: return alive && target->IsPlayer();
    case 13: return alive && target->IsPlayer() && !self;
    case 14: return friendly && alive && (flags & CLASS_FLAG_CIVILIAN);
    case 15: return friendly && !alive && !self;
    case 18: return friendly && alive && (flags & CLASS_FLAG_MINION);
    case 19: return alive && (flags & CLASS_FLAG_MINION);
    default:
        // Types 17 and above 19 name no target rule: no target qualifies.
        return 0;
    }
}
