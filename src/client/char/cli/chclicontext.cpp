// The character client's record in its property slot, its reset, and the lookups of players,
// monster classes, agents and pools (chcliint.h, chcliapi.h).
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliint.h"
#include "client/mission/missioncli.h"

namespace {

// The agent-value argument that per-agent value kind 25 stages outlives a stay.
const uint32_t AGENT_VALUE_ARG_KEPT = 2;

// Infinite coordinates mean that no position is known, for the server's point and the controlled
// character's alike.
const CharCliPoint POINT_NONE = {INFINITY, INFINITY, 0, 0};

// The character agents' creator is registered with the record, last.
void* ContextCreate() {
    CharCliContext* context = MemNewObject<CharCliContext>(__FILE__, __LINE__);
    AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
    return context;
}

void ContextDestroy(void* value) {
    MemDeleteObject(static_cast<CharCliContext*>(value));
}

// The constant exists only to run this at static initialisation, so the slot's create and destroy
// functions and the composite answers are in place without an explicit call.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_CHARACTER, ContextCreate);
    PropRegisterDestroy(PROP_SLOT_CHARACTER, ContextDestroy);
    ICharCliAnswerComposites();
    return true;
}();

void FreeAcctNameData(CharCliContext* context) {
    if (!context->acctNameData)
        return;
    // The buffer goes first, since its pointer lives in the block freed next. The pointer set to
    // null afterwards lets reset and destructor both call this.
    MemFree(context->acctNameData->buffer);
    MemFree(context->acctNameData);
    context->acctNameData = nullptr;
}

void FreePlayers(CharCliContext* context) {
    // Takes the head anew each time instead of walking the table, because each record is deleted
    // as soon as it is unlinked.
    while (CharCliPlayer* player = context->playerTable.Head()) {
        context->playerTable.Remove(player);
        MemDeleteObject(player);
    }
}

}  // namespace

// Takes over the other's string and leaves it null, so only one of the two frees it. Without the
// self check, the text would be freed and then kept.
CCharCliText& CCharCliText::operator=(CCharCliText&& other) noexcept {
    if (this != &other) {
        MemFree(m_text);
        m_text = other.m_text;
        other.m_text = nullptr;
    }
    return *this;
}

CCharCliText::~CCharCliText() {
    MemFree(m_text);
}

// Stores its own copy, or null for null. The old text is freed before the copy is made, so `text`
// must not point into the string held now.
void CCharCliText::Set(const wchar_t* text) {
    MemFree(m_text);
    m_text = text ? StrDup(text) : nullptr;
}

CharCliContext::CharCliContext() : serverPoint(POINT_NONE), controlledPos(POINT_NONE) {}

// Walking the list while deleting works because a character's destructor does not touch the list.
CharCliContext::~CharCliContext() {
    // Characters whose agents outlive the record are never told of their end.
    for (CharCliChar* character : charList)
        MemDeleteObject(character);
    ICharCliCloseSounds(this);
    FreeAcctNameData(this);
    FreePlayers(this);
    ICharCliClearTexts(this, false);
    ICharCliScoreClear(&scoreTable);
}

// Valid only once the slot has been filled; the callers rely on the assertion and do not test for
// null.
CharCliContext* ICharCliGetContext() {
    CharCliContext* context = static_cast<CharCliContext*>(PropGet(PROP_SLOT_CHARACTER));
    ASSERT(context);
    return context;
}

// Empties the record for a new stay without replacing it, so pointers to the context stay good.
// Data meant to last is simply not named here, such as the challenge completion bits. The
// character list is left alone too, because its entries go with their agents.
void CharCliContextReset() {
    CharCliContext* context = ICharCliGetContext();
    FreeAcctNameData(context);
    context->agentPools.Clear();
    context->agentDisplayArray.Clear();
    context->serverPoint = POINT_NONE;
    context->clientFlags = 0;
    for (uint32_t i = 0; i < 5; ++i) {
        if (i != AGENT_VALUE_ARG_KEPT)
            context->agentValueArgs[i] = 0;
    }
    context->attribTable.Clear();
    context->buffTable.Clear();
    ICharCliClearTexts(context, false);
    context->skillBarArray.Clear();
    context->skillAdrenalineUpdateArray.Clear();
    context->skillKnownSet.spareBits.Clear();
    context->skillKnownSet.knownBits.Clear();
    context->skillKnownSet.counts.Clear();
    context->markerArray.Clear();
    context->titleArray.Clear();
    for (CharCliStat& stat : context->stat)
        stat = {};
    context->pendingStat = 0;
    // The maximum of faction type 3 outlives the stay, as the completion sets and locations do.
    for (uint32_t type = 0; type + 1 < CHAR_FACTION_TYPES; ++type)
        context->factionMax[type] = 0;
    context->statVisFlags = 0;
    context->effectValue = 0;
    context->effectFlag = 0;
    context->accumText.Clear();
    context->accumText2.Clear();
    for (TArray<uint32_t>& list : context->accumIntList)
        list.Clear();
    context->mapInit.data.Clear();
    context->mapInit = CharCliMapInit();
    context->accumRecords.Clear();
    context->accumScoreData.Clear();
    context->downloadIdArray.Clear();
    context->formationValue = 0;
    context->summaryValue = 0;
    context->challengeSortArray.Clear();
    context->currentChallenge = 0;
    context->heroTable.active.Clear();
    context->heroTable.pool.Clear();
    context->petTable.Clear();
    context->moraleTable.Clear();
    ICharCliObserverReset(&context->observer);
    context->idList.Clear();
    context->idPairArray.Clear();
    context->agentValue10 = 0;
    context->controlledPos = POINT_NONE;
    context->playerId = 0;
    // Only the pointer is dropped. The character itself stays in the list until its agent is
    // destroyed.
    context->playerControlledChar = nullptr;
    context->playerName.Set(nullptr);
    context->agentValue64 = 0;
    context->playerTeamToken = 0;
    context->professionArray.Clear();
    ICharCliStopSounds(context);
    context->agentArray.Clear();
    context->monsterArray.Clear();
    FreePlayers(context);
}

// Returns the player's record, making a blank one if there is none, so the result needs no null
// test. Even a mere question about an unknown player therefore adds a record; code that must not
// do so uses playerTable.Find. The id must come without base bits.
CharCliPlayer* ICharCliGetPlayer(CharCliContext* context, uint32_t player) {
    ASSERT_MSG(!(player & CHAR_CLASS_BASE_MASK), "!(playerId & CHAR_CLASS_BASE_MASK)");
    CharCliPlayer* record = context->playerTable.Find(player);
    if (record)
        return record;
    record = MemNewObject<CharCliPlayer>(__FILE__, __LINE__);
    // The key has to be set by hand and match the hash passed to Add, or a later Find would miss
    // the record.
    record->m_key.m_value = player;
    context->playerTable.Add(record, THashKeyVal<uint32_t>::Hash(player));
    return record;
}

// Grows the array to reach the class: asking for 10 in an empty array gives it 11 entries. Don't
// hold the pointer across calls that may grow the array.
CharCliMonsterClass* ICharCliGetMonster(CharCliContext* context, uint32_t monsterClass) {
    ASSERT(monsterClass < CHAR_MONSTER_CLASSES_MAX);
    if (monsterClass >= context->monsterArray.Count())
        context->monsterArray.SetCount(monsterClass + 1);
    return &context->monsterArray[monsterClass];
}

// With `grow` false, an agent beyond the array gives null and the array keeps its size; with true
// the result is never null.
CharCliAgentRecord* ICharCliGetAgent(CharCliContext* context, uint32_t agent, bool grow) {
    ASSERT(agent < CHAR_AGENTS_MAX);
    if (agent >= context->agentArray.Count()) {
        if (!grow)
            return nullptr;
        context->agentArray.SetCount(agent + 1);
    }
    return &context->agentArray[agent];
}

CharCliAgentPools* ICharCliGetPools(CharCliContext* context, uint32_t agent) {
    ASSERT(agent < CHAR_AGENTS_MAX);
    // The old count is needed after the growth to tell new entries from used ones: with 3 entries
    // and agent 5, entries 3, 4 and 5 are set up and 0 to 2 keep their pools.
    uint32_t count = context->agentPools.Count();
    if (agent >= count) {
        context->agentPools.SetCount(agent + 1);
        for (uint32_t i = count; i <= agent; ++i) {
            CharCliAgentPools& pools = context->agentPools[i];
            for (CharPool& pool : pools.pool)
                CharPoolInit(&pool);
            pools.status = 0;
        }
    }
    return &context->agentPools[agent];
}

// For callers sure that the class exists: a bad base or missing class asserts, where
// CharCliClassFindInfo returns null.
const CharCliClassInfo* CharCliClassGetInfo(uint32_t classWord) {
    uint32_t base = classWord & CHAR_CLASS_BASE_MASK;
    ASSERT_MSG(base == CHAR_CLASS_MONSTER_BASE || base == CHAR_CLASS_PLAYER_BASE,
               "No valid case for switch variable 'baseClass'");
    const CharCliClassInfo* info = CharCliClassFindInfo(classWord);
    ASSERT_MSG(info, "index < m_count");
    return info;
}

const CharCliClassInfo* CharCliClassFindInfo(uint32_t classWord) {
    CharCliContext* context = ICharCliGetContext();
    uint32_t index = classWord & ~CHAR_CLASS_BASE_MASK;
    switch (classWord & CHAR_CLASS_BASE_MASK) {
    case CHAR_CLASS_MONSTER_BASE:
        // Only the bounds are checked, so a class skipped over when the array grew gives its blank
        // info, not null.
        return index < context->monsterArray.Count() ? &context->monsterArray[index].classInfo : nullptr;
    case CHAR_CLASS_PLAYER_BASE: {
        CharCliPlayer* player = context->playerTable.Find(index);
        return player ? &player->classInfo : nullptr;
    }
    default:
        return nullptr;
    }
}

// Follows the mission's player id, not the context's playerId, and returns 0 while the mission has
// none.
uint32_t CharCliAgentGetControlled() {
    uint32_t player = MissionCliGetPlayerId();
    if (!player)
        return 0;
    return ICharCliGetPlayer(ICharCliGetContext(), player)->agent;
}

uint32_t CharCliPlayerGetAgent(uint32_t playerId) {
    return ICharCliGetPlayer(ICharCliGetContext(), playerId)->agent;
}

// Points into the player's record, so it is good only until the players are freed by a reset.
const CharCliClassInfo* CharCliPlayerGetInfo(uint32_t playerId) {
    return &ICharCliGetPlayer(ICharCliGetContext(), playerId)->classInfo;
}

// Never returns null: a player without a plain name gives an empty string.
const wchar_t* CharCliPlayerGetPlainName(uint32_t playerId) {
    const wchar_t* name = ICharCliGetPlayer(ICharCliGetContext(), playerId)->plainName.Get();
    return name ? name : L"";
}

// Looks the player up without making a record, so asking for a name leaves the table unchanged.
// Null means an id with base bits, an unknown player or one without a coded name.
const wchar_t* CharCliPlayerGetName(uint32_t playerId) {
    if (playerId & CHAR_CLASS_BASE_MASK)
        return nullptr;
    CharCliContext* context = ICharCliGetContext();
    // The player's own name, when set, takes precedence over the coded name in the table.
    if (playerId && playerId == MissionCliGetPlayerId() && context->playerName.Get())
        return context->playerName.Get();
    const CharCliPlayer* player = context->playerTable.Find(playerId);
    return player ? player->codedName.Get() : nullptr;
}

void ICharCliResetControlledPos(CharCliContext* context) {
    context->controlledPos = POINT_NONE;
}
