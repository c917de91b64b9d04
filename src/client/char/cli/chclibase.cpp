// Account name data, monster classes, players, forgotten agents and the client flags: the
// operations of the first block of character messages (chcliapi.h).
#include <cstring>
#include <utility>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionscore.h"
#include "client/party/partycli.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

namespace {

// The text that wraps a player's name as its literal parameter.
const uint32_t TEXT_PLAYER_NAME = 2729;
// Class word 4: the player's record was filled by the server's player message.
const uint32_t CLASS_FLAG_PLAYER_SET = 0x8;

// The old buffer is freed before the new name is copied, so `name` must not point into this
// record's own buffer. `name` and `buffer` change together; a name pointer kept from before the
// call is stale.
void SetAcctName(CharCliAcctNameData* data, const wchar_t* name) {
    MemFree(data->buffer);
    data->buffer = StrDup(name);
    data->name = data->buffer;
}

void SetPlayerNames(CharCliPlayer* player, const wchar_t* name) {
    player->plainName.Set(name);
    player->codedName.Set(TextEncodeArgs(TEXT_PLAYER_NAME, TEXT_PARAM_STR1, name, TEXT_PARAM_END));
}

}  // namespace

void CharCliAcctNameDataCreate(const wchar_t* name, const uint32_t* words) {
    CharCliContext* context = ICharCliGetContext();
    ASSERT_MSG(!context->acctNameData, "!context->acctNameData");
    // Zeroed memory matters here: SetAcctName frees `buffer` before filling it, and on a new
    // record that must be null rather than garbage.
    CharCliAcctNameData* data =
        static_cast<CharCliAcctNameData*>(MemAlloc(sizeof(CharCliAcctNameData), MEM_ZERO, __FILE__, __LINE__));
    SetAcctName(data, name);
    std::memcpy(data->words, words, sizeof(data->words));
    // Stored only once name and words are filled, and before the broadcast, so a listener that
    // calls CharCliGetAccountInfo gets the complete record.
    context->acctNameData = data;
    FrameBroadcast(UI_MSG_ACCOUNT_NAME_DATA_SET, data, 0);
}

// Null until CharCliAcctNameDataCreate has run.
const CharCliAcctNameData* CharCliGetAccountInfo() {
    return ICharCliGetContext()->acctNameData;
}

void CharCliAcctNameSet(const wchar_t* name) {
    CharCliContext* context = ICharCliGetContext();
    ASSERT_MSG(context->acctNameData, "context->acctNameData");
    SetAcctName(context->acctNameData, name);
    FrameBroadcast(UI_MSG_ACCOUNT_NAME_CHANGED, context->acctNameData, 0);
}

// The caller must supply as many words as the record's array holds, since the copy takes its size
// from the destination.
void CharCliAcctWordsSet(const uint32_t* words) {
    CharCliContext* context = ICharCliGetContext();
    ASSERT_MSG(context->acctNameData, "context->acctNameData");
    std::memcpy(context->acctNameData->words, words, sizeof(context->acctNameData->words));
    FrameBroadcast(UI_MSG_ACCOUNT_WORDS_CHANGED, context->acctNameData, 0);
}

void CharCliAgentForget(uint32_t agent) {
    CharCliContext* context = ICharCliGetContext();
    uint32_t index = 0;
    if (CharCliDisplayEntry* entry = ArraySortedFind(context->agentDisplayArray, agent, &index)) {
        if (MissionCliGetMap() == MISSION_MAP_GAME) {
            // The party ids are read by index until the first 0: ids 3, 7, 0 remove the agent from
            // parties 3 and 7.
            for (uint32_t i = 0; uint32_t party = MissionCliTeamGetPartyId(entry->a, i); ++i)
                PartyCliMinionRemove(party, agent);
        }
        // `entry` points into this array, so the deletion waits until the party loop is done with
        // it. Deleting in order keeps the array sorted for ArraySortedFind.
        context->agentDisplayArray.DeleteOrdered(index);
    }
    AvCharResetData(agent);
    // The record is reset in place to its defaults, so a later lookup reads an agent without data.
    if (CharCliAgentRecord* record = ICharCliGetAgent(context, agent, false))
        *record = CharCliAgentRecord();
    if (ArraySortedFind4(context->idList, agent, &index)) {
        context->idList.DeleteOrdered(index);
        // Sent only when the agent was in the list, and after the deletion, so listeners that read
        // the list again no longer find it.
        FrameBroadcast(UI_MSG_HENCHMAN_REMOVED, nullptr, agent);
    }
}

// Also empties the composite, so CharCliMonsterClassSetComposite has to come after this call for
// the same class.
void CharCliMonsterClassSet(uint32_t monsterClass, const CharCliClassInfo* info, const wchar_t* name) {
    CharCliMonsterClass* record = ICharCliGetMonster(ICharCliGetContext(), monsterClass);
    record->classInfo = *info;
    record->name.Set(name);
    record->composite.SetCount(0);
}

void CharCliMonsterClassSetComposite(uint32_t monsterClass, uint32_t count, const uint32_t* ids) {
    ASSERT_MSG(count <= CHAR_MONSTER_COMPOSITE_MAX, "message.compositeCount <= MONSTER_COMPOSITE_MAX_DWORDS");
    CharCliMonsterClass* record = ICharCliGetMonster(ICharCliGetContext(), monsterClass);
    record->composite.Set(ids, count);
}

// Leaves a player with names only: the agent link and the class words, CLASS_FLAG_PLAYER_SET among
// them, are cleared.
void CharCliPlayerSetNames(uint32_t player, const wchar_t* name) {
    CharCliPlayer* record = ICharCliGetPlayer(ICharCliGetContext(), player);
    record->agent = 0;
    record->classInfo = {};
    SetPlayerNames(record, name);
}

void CharCliPlayerSet(uint32_t player, uint32_t agent, const CharCliClassInfo* info, const wchar_t* name) {
    CharCliPlayer* record = ICharCliGetPlayer(ICharCliGetContext(), player);
    record->agent = agent;
    record->classInfo = *info;
    // Set after the copy, which would overwrite it; a word of 0x1 becomes 0x9.
    record->classInfo.word[4] |= CLASS_FLAG_PLAYER_SET;
    SetPlayerNames(record, name);
    // Agent 0 means the player has no agent to update. The name notice comes last, when the record
    // already holds the new names.
    if (agent) {
        AvCharSetProfessions(agent, record->classInfo.word[5], record->classInfo.word[6]);
        AvCharNameChanged(agent);
    }
}

void CharCliPlayerRemove(uint32_t player) {
    CharCliContext* context = ICharCliGetContext();
    CharCliPlayer* record = ICharCliGetPlayer(context, player);
    if (record->agent)
        CharCliAgentForget(record->agent);
    // A removed player keeps its names, which chat and friend lists still show.
    CCharCliText codedName = std::move(record->codedName);
    CCharCliText plainName = std::move(record->plainName);
    // With the agent at 0, removing the same player again skips CharCliAgentForget.
    record->agent = 0;
    record->classInfo = {};
    record->groupLeader = 0;
    record->title = 0;
    record->groupLeaderId = 0;
    record->groupValue = 0;
    record->groupMembers.Clear();
    record->codedName = std::move(codedName);
    record->plainName = std::move(plainName);
}

void CharCliSetClientFlags(uint32_t flags) {
    ICharCliGetContext()->clientFlags = flags;
}

// Any nonzero value counts as set: passing 5 makes CharCliHideOwnGuildTag return 1.
void CharCliSetHideOwnGuildTag(uint32_t hide) {
    ICharCliGetContext()->hideOwnGuildTag = hide != 0;
}

uint32_t CharCliHideOwnGuildTag() {
    return ICharCliGetContext()->hideOwnGuildTag;
}
