// The party battles the server offers while the battle list is open, and joining one
// (partycliint.h, partycli.h).
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/mission/missiontourn.h"
#include "client/party/partycliint.h"

namespace {

// The battle table takes no new battle once it is this long.
const uint32_t BATTLE_TABLE_FULL = 20;
const uint32_t BATTLE_TYPE_ENTERED = 6;  // visible while the player's entry has no value
const uint32_t BATTLE_TYPE_ADVANCED_FIRST = 7;
const uint32_t BATTLE_TYPE_ADVANCED_LAST = 8;  // 7 and 8: visible once the entry has a value

// An empty slot is never visible. Types 6, 7 and 8 need a known tournament entry, and its value
// decides between them: with value 0 only type 6 shows, with value 3 only 7 and 8. A battle of
// another type shows when it names no tournament or a known one.
bool IsVisible(const PartyCliBattle* battle) {
    if (!battle)
        return false;
    bool known = MissionCliTournGetEntry(battle->tournament) != nullptr;
    if (battle->type == BATTLE_TYPE_ENTERED)
        return known && MissionCliTournGetEntryValue(battle->tournament) == 0;
    if (battle->type >= BATTLE_TYPE_ADVANCED_FIRST && battle->type <= BATTLE_TYPE_ADVANCED_LAST)
        return known && MissionCliTournGetEntryValue(battle->tournament) != 0;
    return !battle->tournament || known;
}

}  // namespace

void IPartyBattleAdd(const PartyCliBattle& battle) {
    TArray<PartyCliBattle*>& battles = IPartyCliGetContext()->battles;
    if (battles.Count() >= BATTLE_TABLE_FULL)
        return;
    // A battle's id is its index, so the table grows to reach it: with 2 slots and id 5 it becomes
    // 6 long and slots 2 to 5 are zeroed. Slots 2 to 4 then read as empty, and the delete below
    // finds null in slot 5.
    if (battle.battleId >= battles.Count()) {
        uint32_t old = battles.Count();
        battles.SetCount(battle.battleId + 1);
        battles.ZeroRange(old, battle.battleId + 1 - old);
    }
    // A battle that arrives for an occupied slot replaces the old one, so pointers handed out for
    // that slot end here.
    MemDeleteObject(battles[battle.battleId]);
    battles[battle.battleId] = MemNewObject<PartyCliBattle>(__FILE__, __LINE__, battle);
}

void IPartyBattleRemove(uint32_t slot) {
    TArray<PartyCliBattle*>& battles = IPartyCliGetContext()->battles;
    MemDeleteObject(battles[slot]);
    // The slot is emptied, not closed up, because moving later battles would break the match
    // between id and index.
    battles[slot] = nullptr;
}

void IPartyBattlesClear() {
    TArray<PartyCliBattle*>& battles = IPartyCliGetContext()->battles;
    for (PartyCliBattle* battle : battles)
        MemDeleteObject(battle);
    battles.Clear();
}

const PartyCliBattle* PartyCliBattleGet(uint32_t slot) {
    const TArray<PartyCliBattle*>& battles = IPartyCliGetContext()->battles;
    return slot < battles.Count() ? battles[slot] : nullptr;
}

const PartyCliBattle* PartyCliBattleNextVisible(uint32_t* cursor) {
    const TArray<PartyCliBattle*>& battles = IPartyCliGetContext()->battles;
    while (*cursor < battles.Count()) {
        // The cursor moves before the test, so hidden and empty slots are passed for good. With
        // visible battles in slots 1 and 4 it stands at 2, then 5.
        const PartyCliBattle* battle = battles[(*cursor)++];
        if (IsVisible(battle))
            return battle;
    }
    return nullptr;
}

void PartyCliBattleJoin(uint32_t slot, const wchar_t* text) {
    PartyCliContext* context = IPartyCliGetContext();
    // Each later check overrides the code before it, so a waiting request outranks everything: a
    // non-leader with the list closed gets PARTY_CODE_NOT_NOW, not PARTY_CODE_NOT_LEADER. Slot 0
    // is never joinable.
    uint32_t code = slot && PartyCliBattleGet(slot) ? PARTY_CODE_ALLOWED : PARTY_CODE_NOT_NOW;
    if (!(context->partyFlags & PARTY_FLAG_LEADER))
        code = PARTY_CODE_NOT_LEADER;
    if (!(context->partyFlags & PARTY_FLAG_BATTLE_LIST_OPEN) || context->engagement)
        code = PARTY_CODE_NOT_NOW;
    if (context->partyFlags & PARTY_FLAG_PENDING_MASK)
        code = PARTY_CODE_PENDING;
    if (code != PARTY_CODE_ALLOWED) {
        IPartyRefuseRequest(code);
        return;
    }
    struct {
        uint32_t code;
        uint32_t slot;
        wchar_t text[PARTY_BATTLE_TEXT_CHARS];
    } record = {PARTY_REQ_BATTLE_JOIN, slot, {}};
    StrCopy(record.text, text, PARTY_BATTLE_TEXT_CHARS);
    IPartySendRequest(&record, sizeof(record), PARTY_FLAG_REQUEST_PENDING);
}

void PartyCliBattleJoinByTournament(uint32_t tournamentId) {
    // Stays 0 when no visible battle matches, which PartyCliBattleJoin refuses.
    uint32_t slot = 0;
    for (uint32_t cursor = 0; const PartyCliBattle* battle = PartyCliBattleNextVisible(&cursor);) {
        if (battle->tournament == tournamentId) {
            slot = battle->battleId;
            break;
        }
    }
    PartyCliBattleJoin(slot, L"");
}
