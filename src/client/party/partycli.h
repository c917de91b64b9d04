// The party client: the player's own party and the other parties that matter to it (parties that
// invited it, parties it invited, parties of a mission), each with its players, heroes, henchmen
// and minions, kept in property slot 19 from the game server's party messages (partymsg.h). The
// interface reads them through the accessors and sends the player's requests; the character
// client reports minions and party targets; the mission client resets it on a map change.
//
// A party is named by its id; 0 in an argument means the own party. In every UI message a party
// id that equals the own party's is passed as 0.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "client/party/partycliui.h"

struct PartyCliPlayer {
    uint32_t playerId;
    uint32_t target;  // 0 = none
    uint32_t flags;   // PARTY_PLAYER_FLAG_...
};

// Bits of a player's flags; bit 1 is the player's own toggle.
const uint32_t PARTY_PLAYER_FLAG_0 = 1;
const uint32_t PARTY_PLAYER_FLAG_TOGGLE = 2;
const uint32_t PARTY_PLAYER_FLAG_2 = 4;

const uint32_t PARTY_NAME_CHARS = 20;

struct PartyCliHenchman {
    uint32_t agent;
    wchar_t name[PARTY_NAME_CHARS];  // terminated within
    uint32_t values[2];              // as the server sent them
};

struct PartyCliHero {
    uint32_t agent;
    uint32_t owner;  // player id
    uint32_t heroId;
    uint32_t reserved[2];
    uint32_t value;
};

// An entry of the member list, which merges every kind of member: each player followed by the
// heroes it owns, then the henchmen, then the minions.
const uint32_t PARTY_MEMBER_PLAYER = 0;
const uint32_t PARTY_MEMBER_AGENT = 1;
struct PartyCliMember {
    uint32_t position;
    uint32_t kind;  // PARTY_MEMBER_...
    uint32_t id;    // player id or agent id
};

// The payload of the UI messages that name a party and one of its entries: valid only while the
// message is broadcast.
struct PartyCliUiEntry {
    uint32_t party;
    const void* entry;
};

const uint32_t PARTY_BATTLE_NAME_CHARS = 32;

// A battle the server offers while the battle list is open, in its battle slot.
struct PartyCliBattle {
    uint32_t battleId;  // the slot
    uint32_t type;
    wchar_t name[PARTY_BATTLE_NAME_CHARS];  // terminated within
    uint32_t value;
    uint32_t byteValue;
    uint32_t tournament;  // 0 = none
};

// A record that arrives with the mission list; kept as the server sent it.
struct PartyCliMissionTriple {
    uint32_t words[3];
};

// The missions the party may choose from and the records that came with them, as the last
// mission list left them: what UI_MSG_PARTY_MISSION_LIST points at.
struct PartyCliMissionList {
    TArray<uint32_t> missions{64};
    TArray<PartyCliMissionTriple> triples{21};
};

// Payloads of the UI messages that carry a text code and its coded text, an answer to a request
// (kind 8 for a code or a literal text, else the index of a party notice) and a waiting text.
struct PartyCliUiText {
    uint32_t code;
    const wchar_t* text;
};
struct PartyCliUiAnswer {
    uint32_t code;
    uint32_t kind;
    const wchar_t* text;
};
struct PartyCliUiWait {
    const wchar_t* text;
    uint32_t flag;
    uint32_t value;
};

// --- The own party and the invitation lists ---

// The own party's id, 0 when there is none.
uint32_t PartyCliGetPlayerPartyId();
// Appends the ids of the parties that invited the own party, respectively that it invited, in
// the order they arrived.
void PartyCliGetInvitesIn(TArray<uint32_t>* ids);
void PartyCliGetInvitesOut(TArray<uint32_t>* ids);
// 1 when a party the own party invited holds the player, else 0.
uint32_t PartyCliIsPlayerInvited(uint32_t playerId);
// The own party's player whose target was set `i`-th most recently (0 = latest), null when fewer
// players have a target.
const PartyCliPlayer* PartyCliGetTargetPlayer(uint32_t i);
// 1 when the local player leads the own party.
uint32_t PartyCliIsLeader();

// --- A party's members (null or 0 for an unknown party or an index past the end) ---

uint32_t PartyCliPartyGetPlayerCount(uint32_t party);
const PartyCliPlayer* PartyCliPartyGetPlayer(uint32_t party, uint32_t index);
// 1 and the player's index in `*index` (may be null) when the party holds the player, else 0.
uint32_t PartyCliPartyFindPlayer(uint32_t party, uint32_t playerId, uint32_t* index);
uint32_t PartyCliPartyGetHenchmanCount(uint32_t party);
const PartyCliHenchman* PartyCliPartyGetHenchman(uint32_t party, uint32_t index);
uint32_t PartyCliPartyFindHenchman(uint32_t party, uint32_t agent, uint32_t* index);
uint32_t PartyCliPartyGetHeroCount(uint32_t party);
const PartyCliHero* PartyCliPartyGetHero(uint32_t party, uint32_t index);
// 1 and the hero's owner in `*owner` (may be null; 0 when not found) when the agent is a hero of
// the party, else 0.
uint32_t PartyCliPartyFindHero(uint32_t party, uint32_t agent, uint32_t* owner);
uint32_t PartyCliPartyGetMinionCount(uint32_t party);
const uint32_t* PartyCliPartyGetMinion(uint32_t party, uint32_t index);
// The member count the server sets beside the member arrays.
uint32_t PartyCliPartyGetExtraCount(uint32_t party);
// The member list's entry at `position`, or the entry of a hero, henchman or minion agent, or of
// a player; null when there is none.
const PartyCliMember* PartyCliPartyGetMember(uint32_t party, uint32_t position);
const PartyCliMember* PartyCliPartyFindMemberByAgent(uint32_t party, uint32_t agent);
const PartyCliMember* PartyCliPartyFindMemberByPlayer(uint32_t party, uint32_t playerId);
// The player's own toggle (0 or 1); 1 for an unknown party. The player must be in the party.
uint32_t PartyCliPartyGetPlayerToggle(uint32_t party, uint32_t playerId);
// Whether the player's entry in the party has PARTY_PLAYER_FLAG_TOGGLE; 0 for an unknown party or
// a player not in it.
uint32_t PartyCliPartyIsPlayerFlagged(uint32_t party, uint32_t playerId);

// --- Membership requests (an own party must be known; a request whose guard fails sends nothing) ---

// Accept or decline the invitation of `party` (in the incoming list), cancel the own party's
// invitation of `party` (in the outgoing list): the leader only.
void PartyCliInviteAccept(uint32_t party);
void PartyCliInviteDecline(uint32_t party);
void PartyCliInviteCancel(uint32_t party);
// Invite a henchman, a player, a player by name (cut to 19 characters); kick a henchman or a
// player: the leader only.
void PartyCliInviteHenchman(uint32_t agent);
void PartyCliInvitePlayer(uint32_t playerId);
void PartyCliInvitePlayerByName(const wchar_t* name);
void PartyCliKickHenchman(uint32_t agent);
void PartyCliKickPlayer(uint32_t playerId);
// Leave the own party, unless the local player is its only member.
void PartyCliLeave();
// Set the local player's own toggle.
void PartyCliSetPlayerToggle(uint32_t flag);

// --- Party state: flags, battles and the membership lock ---

uint32_t PartyCliGetModeFlag();
uint32_t PartyCliIsBattleListOpen();
uint32_t PartyCliIsObserverPartyShown();
// 1 while the battle list is open or the party is engaged: membership is frozen.
uint32_t PartyCliIsMembershipLocked();
// 1 while the party is committed to entering a match or mission.
uint32_t PartyCliIsEngaged();
// 1 when the party's start is pending: engagement state 3, or a battle-list request waiting.
uint32_t PartyCliIsStartPending();
// The battle in `slot`, null when the slot is out of range or empty.
const PartyCliBattle* PartyCliBattleGet(uint32_t slot);
// The next battle the player may see from `*cursor` (start at 0) on, the cursor moved past it;
// null at the end.
const PartyCliBattle* PartyCliBattleNextVisible(uint32_t* cursor);

// --- Party requests: a refused one shows its party text and sends nothing ---

// Open or close the battle list (the leader, with no request waiting).
void PartyCliBattleListOpen();
void PartyCliBattleListClose();
// Posts the mission list when it has arrived, else asks the server for it.
void PartyCliRequestMissionList();
// Sets the mode flag and tells the server. An own party must be known.
void PartyCliSetModeFlag(uint32_t flag);
// Abort the pending start, unless an abort or another request is waiting.
void PartyCliAbort();
// Join the battle of `slot` with `text` (cut to 63 characters); join the first visible battle of a
// tournament. The leader, with the battle list open, not engaged, no request waiting.
void PartyCliBattleJoin(uint32_t slot, const wchar_t* text);
void PartyCliBattleJoinByTournament(uint32_t tournamentId);
// Enter the mission of the current map, or of map `map` (MISSIONS: the current one), as the leader
// of a party that is not engaged and waits for no answer.
void PartyCliEnterMission(uint32_t flag);
void PartyCliEnterMissionAt(uint32_t map, uint32_t value, uint32_t flag);
// Accept the server's redirect offer: only as leader, with nothing pending and not engaged.
void PartyCliAcceptRedirect();
// The party search window's leader action: the leader only.
void PartyCliSearchLeaderAction();
// Travel requests of the interface's stored travel record (kinds 0, 1 and 2).
void PartyCliTravelByKey(const uint8_t key[16], uint32_t flag);
void PartyCliTravelToDistrict(uint32_t map, uint32_t region, uint32_t district, uint32_t language, uint32_t flag);
void PartyCliTravelOther(uint32_t flag);

// --- Party search ---

const uint32_t PARTY_SEARCH_TEXT_CHARS = 32;

// A party's advertisement in the party search of the current district.
struct PartyCliSearchEntry {
    uint32_t searchId;
    uint32_t type;
    uint32_t flags;
    uint32_t district;
    uint32_t districtLanguage;
    uint32_t partySize;
    uint32_t secondCount;
    wchar_t description[PARTY_SEARCH_TEXT_CHARS];
    wchar_t leaderName[PARTY_NAME_CHARS];
    uint32_t primaryProfession;
    uint32_t secondaryProfession;
    uint32_t level;
    uint32_t sortKey;
};

// The entry of `searchId`, null when there is none.
const PartyCliSearchEntry* PartyCliSearchGetEntry(uint32_t searchId);
// The next entry from `*cursor` (start at 0) on, the cursor moved past it; null at the end.
const PartyCliSearchEntry* PartyCliSearchNext(uint32_t* cursor);
// The own party's entry, 0 when none.
uint32_t PartyCliSearchGetOwnId();
// Whether the entry of `searchId` has a request out to the own entry, respectively the own entry
// one to it.
uint32_t PartyCliSearchHasIncoming(uint32_t searchId);
uint32_t PartyCliSearchHasOutgoing(uint32_t searchId);
// Advertises the own party with `type` and `description` (cut to 31 characters), naming its entry
// `searchId` when there is one: the leader only.
void PartyCliSearchSetOwn(uint32_t type, const wchar_t* description, uint32_t searchId);
// The window's actions on another entry, which must exist.
void PartyCliSearchPrimaryAction(uint32_t searchId);
void PartyCliSearchSecondaryAction(uint32_t searchId);
// Changes the own entry's type; nothing before the server named the own entry.
void PartyCliSearchSetOwnType(uint32_t type);

// --- Operations of the character client ---

// The agent becomes a minion of `party`, whose record is made when it is unknown; a second call
// for the same agent changes nothing.
void PartyCliMinionAdd(uint32_t party, uint32_t agent);
// The agent stops being a minion of `party`.
void PartyCliMinionRemove(uint32_t party, uint32_t agent);
// A player of the own party targets `value` (0 = nothing): the target order follows.
void PartyCliSetPlayerTarget(uint32_t playerId, uint32_t value);

// --- Lifecycle ---

// The map changes: every party, battle, invitation, flag and the mission list are forgotten.
// Posts nothing.
void PartyCliReset();
