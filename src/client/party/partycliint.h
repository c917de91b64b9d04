// The party client's internal layer: its record in property slot 19, the party records and the
// operations that the receive entries, the requests and the accessors share.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/bitarray.h"
#include "base/rtl/list.h"
#include "base/rtl/pool.h"
#include "client/party/partycli.h"

// Party ids are the parties table's indexes; the wire carries them in 16 bits.
const uint32_t PARTY_ID_LIMIT = 0x10000;

// Party flag bits.
const uint32_t PARTY_FLAG_BATTLE_LIST_PENDING = 1;
const uint32_t PARTY_FLAG_ABORT_PENDING = 2;
const uint32_t PARTY_FLAG_REQUEST_PENDING = 4;  // a battle, mission or redirect request
const uint32_t PARTY_FLAG_PENDING_MASK = 7;     // requests waiting for their answer
const uint32_t PARTY_FLAG_WAITING = 8;
const uint32_t PARTY_FLAG_MODE = 0x10;
const uint32_t PARTY_FLAG_REDIRECT = 0x20;
const uint32_t PARTY_FLAG_BATTLE_LIST_OPEN = 0x40;
const uint32_t PARTY_FLAG_LEADER = 0x80;
const uint32_t PARTY_FLAG_OBSERVER_SHOWN = 0x100;

// Context flag bit: the mission list has arrived.
const uint32_t PARTY_CONTEXT_MISSION_LIST = 1;

// Party text codes: 0 to 79 name a refusal or answer; the checks answer 80 for "allowed".
const uint32_t PARTY_CODES = 80;
const uint32_t PARTY_CODE_PENDING = 2;
const uint32_t PARTY_CODE_NOT_NOW = 42;
const uint32_t PARTY_CODE_NOT_LEADER = 55;
const uint32_t PARTY_CODE_ALLOWED = 80;
// The party notices of the second text table.
const uint32_t PARTY_NOTICES = 8;
// The kind of a request answer that carries a text code or a literal text.
const uint32_t PARTY_ANSWER_KIND_CODE = 8;

const uint32_t PARTY_ENGAGEMENT_STARTING = 3;
const uint32_t PARTY_BATTLE_TYPE_ENTERED = 6;
const uint32_t PARTY_BATTLE_TEXT_CHARS = 64;
const uint32_t PARTY_REQ_BATTLE_JOIN = 162;

// The invitation list that holds a party.
enum PartyInviteList : uint32_t {
    PARTY_INVITES_NONE,
    PARTY_INVITES_IN,
    PARTY_INVITES_OUT,
};

namespace PartyClient {

struct Party {
    uint32_t partyId = 0;
    TArray<PartyCliPlayer> players{21};
    TArray<PartyCliHenchman> henchmen{4};
    TArray<PartyCliHero> heroes{10};
    TArray<uint32_t> minions{64};
    TArray<PartyCliMember> members{21};
    TArray<ArraySortedEntry> agentLookup{32};
    TArray<ArraySortedEntry> playerLookup{32};
    uint32_t extraCount = 0;
    bool membersDirty = false;
    uint32_t inviteList = PARTY_INVITES_NONE;
    TLink<Party> link;
};

}  // namespace PartyClient

struct PartyCliContext {
    PartyCliContext();
    ~PartyCliContext();

    uint32_t contextFlags = 0;
    TArray<PartyCliBattle*> battles{64};  // by battle slot; null = empty
    uint32_t partyFlags = 0;
    uint32_t statusWord = 0;
    TList<PartyClient::Party> invites[2];  // incoming, outgoing
    uint32_t inviteCounts[2] = {};
    TArray<PartyClient::Party*> parties{64};
    PartyClient::Party* building = nullptr;
    PartyClient::Party* own = nullptr;
    uint32_t lockCount = 0;
    uint32_t engagement = 0;  // 0 = not engaged
    MemPool pool = {};
    // Player ids of the own party's players with a target, oldest first: ids stay valid when
    // players leave or move, where positions in the player array would not.
    TArray<uint32_t> targetOrder{64};
    PartyCliMissionList missionList;
    // Party search: the own entry, the requests between it and others, the entries by id.
    uint32_t ownSearchId = 0;
    TBitArray searchOutgoing{64};
    TBitArray searchIncoming{64};
    TArray<PartyCliSearchEntry*> searchEntries{64};
};

PartyCliContext* IPartyCliGetContext();

// The party `party` names (0 = the own party), null when there is none.
PartyClient::Party* IPartyFind(uint32_t party);
// The party a building message names: the record being built when its id matches, else IPartyFind.
PartyClient::Party* IPartyFindBuilding(uint32_t party);
// The party of id `party`, made (and stored in the table) when there is none.
PartyClient::Party* IPartyFindOrCreate(uint32_t party);
bool IPartyIsBuilding(const PartyClient::Party* party);

// Begins building the party `party`; none may be building.
void IPartyBuildBegin(uint32_t party);
// Ends building: stores the record, or merges its players, heroes and henchmen into the record
// the table already holds. The building record must have id `party`.
void IPartyBuildEnd(uint32_t party);

// The id a UI message carries for the party: 0 for the own party.
uint32_t IPartyUiId(const PartyClient::Party* party);
void IPartyBroadcast(uint32_t msgId, const void* payload);
void IPartyPost(uint32_t msgId, std::initializer_list<uint32_t> words);
void IPartyPostEntry(uint32_t msgId, const PartyClient::Party* party, const void* entry);

// A received record as the message's own record type.
template <class T>
const T* IPartyAs(const void* record) {
    return static_cast<const T*>(record);
}
// Logs a received message that names `what` of `value` the client cannot apply; answers 1, as a
// receive entry does, so that the connection goes on.
int IPartyDropped(uint32_t id, const char* what, uint32_t value);

// Sends a request record, or a request of the words listed, on the game connection if there is one.
void IPartySendRecord(const void* record, uint32_t bytes);
void IPartySend(std::initializer_list<uint32_t> words);

// Drops target order entries whose player left the own party or has no target any more.
void IPartyPruneTargets();

// --- Membership operations of the party messages; their arguments are checked ---

// The own party becomes `party` (null keeps the current one) and the leader flag follows.
void IPartySetOwn(PartyClient::Party* party, uint32_t leader);
void IPartySetLeader(uint32_t leader);
void IPartyHenchmanAdd(PartyClient::Party* party, uint32_t agent, const wchar_t* name, uint32_t a, uint32_t b);
void IPartyHenchmanRemove(PartyClient::Party* party, uint32_t agent);
void IPartyHenchmenClear(PartyClient::Party* party);
void IPartyHeroAdd(PartyClient::Party* party, uint32_t owner, uint32_t agent, uint32_t heroId, uint32_t value);
void IPartyHeroRemove(PartyClient::Party* party, uint32_t owner, uint32_t agent);
void IPartyPlayerAdd(PartyClient::Party* party, uint32_t playerId, uint32_t flags);
void IPartyPlayerRemove(PartyClient::Party* party, uint32_t index);
// Sets or clears `flag` of the party's player at `index`, posting `msgId`.
void IPartyPlayerSetFlag(PartyClient::Party* party, uint32_t index, uint32_t flag, bool on, uint32_t msgId);
// Links the party, in no list, into list PARTY_INVITES_IN or PARTY_INVITES_OUT.
void IPartyInviteAdd(PartyClient::Party* party, uint32_t list);
// Unlinks the party from the list that holds it, posting `reason`.
void IPartyInviteRemove(PartyClient::Party* party, uint32_t reason);
void IPartySetExtraCount(PartyClient::Party* party, uint32_t count);

// --- Flags, requests, battles and texts ---

void IPartySetFlag(uint32_t flag, bool on);
void IPartyLockMembership();
void IPartyUnlockMembership();
// Posts `msgId` with `code` and its text, which the chat shows too.
void IPartyRefuse(uint32_t msgId, uint32_t code);
// Posts the answer to a battle, mission or redirect request.
void IPartyAnswer(uint32_t code, uint32_t kind, const wchar_t* text);
// A battle or mission request refused here: no longer pending, answered with `code`.
void IPartyRefuseRequest(uint32_t code);
// Sends a request that needs the own party and marks `pendingFlag`.
void IPartySendRequest(const void* record, uint32_t bytes, uint32_t pendingFlag);
void IPartyPostMissionList();
// The coded text of a text code (the generic text for codes without one or beyond the table); of
// a party notice, null for an index beyond the table.
const wchar_t* IPartyCodeText(uint32_t code);
const wchar_t* IPartyNoticeText(uint32_t index);
// Frees every search entry; the own entry's id and the request bits stay.
void IPartySearchClear();
// Stores a battle in its slot, unless the table is full; frees a battle; frees every battle.
void IPartyBattleAdd(const PartyCliBattle& battle);
void IPartyBattleRemove(uint32_t slot);
void IPartyBattlesClear();
