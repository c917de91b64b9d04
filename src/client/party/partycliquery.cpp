// The party client's accessors and its member list (partycli.h).
#include <algorithm>

#include "base/rtl/assertion.h"
#include "client/party/partycliint.h"

using PartyClient::Party;

namespace {

// Answers questions about parties by id, reading the arrays that the membership operations fill.
// An unknown party or an index past the end mostly gives 0 or null, so callers can ask without
// checking first. Lookups by position, agent or player go through a combined member list, which
// RebuildMembers derives on demand when membersDirty is set. Returned pointers lead into the
// party's own arrays, so a later change to the party can move or replace what they point at.
template <class T>
const T* EntryAt(const TArray<T>& array, uint32_t index) {
    return index < array.Count() ? &array[index] : nullptr;
}

// The count before the add is the new entry's index, and the lookup stores it as its value. Player
// ids and agent ids go to separate lookups, so equal numbers do not clash. Player 7 with hero
// agent 30, then henchman 41, get positions 0, 1 and 2; agentLookup holds {30, 1} and {41, 2},
// playerLookup {7, 0}.
void AddMember(Party* party, uint32_t kind, uint32_t id) {
    uint32_t position = party->members.Count();
    party->members.Add({position, kind, id});
    (kind == PARTY_MEMBER_PLAYER ? party->playerLookup : party->agentLookup).Add({id, position});
}

// The binary search in ArraySortedFind needs ascending keys, while AddMember appends in member
// order.
void SortLookup(TArray<ArraySortedEntry>* lookup) {
    std::sort(lookup->begin(), lookup->end(),
              [](const ArraySortedEntry& a, const ArraySortedEntry& b) { return a.key < b.key; });
}

// The member list and its lookups are rebuilt only when a lookup follows a change, so that the
// interface's lookups in every frame cost a binary search.
void RebuildMembers(Party* party) {
    if (!party->membersDirty)
        return;
    // All three arrays are emptied together, since the lookups hold positions in members and would
    // point at wrong entries if one were kept.
    party->members.SetCount(0);
    party->agentLookup.SetCount(0);
    party->playerLookup.SetCount(0);
    for (const PartyCliPlayer& player : party->players) {
        AddMember(party, PARTY_MEMBER_PLAYER, player.playerId);
        // Heroes follow their owner; a hero whose owner is not in the party has no entry.
        for (const PartyCliHero& hero : party->heroes) {
            if (hero.owner == player.playerId)
                AddMember(party, PARTY_MEMBER_AGENT, hero.agent);
        }
    }
    for (const PartyCliHenchman& henchman : party->henchmen)
        AddMember(party, PARTY_MEMBER_AGENT, henchman.agent);
    for (uint32_t minion : party->minions)
        AddMember(party, PARTY_MEMBER_AGENT, minion);
    // Sorting waits until the last member is in; it reorders the lookups only, so the positions
    // they store stay right.
    SortLookup(&party->agentLookup);
    SortLookup(&party->playerLookup);
    // Cleared last. Any operation that changes the players, heroes, henchmen or minions must set
    // it again, or lookups go on answering from the old list.
    party->membersDirty = false;
}

const PartyCliMember* FindMember(uint32_t partyId, uint32_t id, bool byPlayer) {
    Party* party = IPartyFind(partyId);
    if (!party)
        return nullptr;
    // Must come before the search, because the lookups may predate the latest change.
    RebuildMembers(party);
    uint32_t index = 0;
    const ArraySortedEntry* entry = ArraySortedFind(byPlayer ? party->playerLookup : party->agentLookup, id, &index);
    // The value found is a position in members, not an index into the players or heroes.
    return entry ? &party->members[entry->value] : nullptr;
}

// Here list is the plain array index, 0 for incoming and 1 for outgoing, one less than the
// constants IPartyInviteAdd takes. Ids are appended, so whatever the caller's array already holds
// stays in front.
void AppendInvites(uint32_t list, TArray<uint32_t>* ids) {
    const TList<Party>& invites = IPartyCliGetContext()->invites[list];
    for (Party* party = invites.Head(); party; party = invites.Next(party))
        ids->Add(party->partyId);
}

}  // namespace

// 0 stands for having no own party.
uint32_t PartyCliGetPlayerPartyId() {
    const Party* own = IPartyCliGetContext()->own;
    return own ? own->partyId : 0;
}

void PartyCliGetInvitesIn(TArray<uint32_t>* ids) {
    AppendInvites(0, ids);
}

void PartyCliGetInvitesOut(TArray<uint32_t>* ids) {
    AppendInvites(1, ids);
}

// Searches the players of the parties in the outgoing list only; a player in an incoming
// invitation does not count.
uint32_t PartyCliIsPlayerInvited(uint32_t playerId) {
    const TList<Party>& invites = IPartyCliGetContext()->invites[1];
    for (Party* party = invites.Head(); party; party = invites.Next(party)) {
        for (const PartyCliPlayer& player : party->players) {
            if (player.playerId == playerId)
                return 1;
        }
    }
    return 0;
}

uint32_t PartyCliIsLeader() {
    return (IPartyCliGetContext()->partyFlags & PARTY_FLAG_LEADER) != 0;
}

uint32_t PartyCliPartyGetPlayerCount(uint32_t party) {
    const Party* found = IPartyFind(party);
    return found ? found->players.Count() : 0;
}

const PartyCliPlayer* PartyCliPartyGetPlayer(uint32_t party, uint32_t index) {
    const Party* found = IPartyFind(party);
    return found ? EntryAt(found->players, index) : nullptr;
}

// The index is optional and is set to 0 on a miss too, so the caller must go by the return value:
// 0 in *index may mean the first player or none.
uint32_t PartyCliPartyFindPlayer(uint32_t party, uint32_t playerId, uint32_t* index) {
    if (index)
        *index = 0;
    const Party* found = IPartyFind(party);
    for (uint32_t i = 0; found && i < found->players.Count(); ++i) {
        if (found->players[i].playerId == playerId) {
            if (index)
                *index = i;
            return 1;
        }
    }
    return 0;
}

uint32_t PartyCliPartyGetHenchmanCount(uint32_t party) {
    const Party* found = IPartyFind(party);
    return found ? found->henchmen.Count() : 0;
}

const PartyCliHenchman* PartyCliPartyGetHenchman(uint32_t party, uint32_t index) {
    const Party* found = IPartyFind(party);
    return found ? EntryAt(found->henchmen, index) : nullptr;
}

// Same contract as PartyCliPartyFindPlayer, with the agent as the key.
uint32_t PartyCliPartyFindHenchman(uint32_t party, uint32_t agent, uint32_t* index) {
    if (index)
        *index = 0;
    const Party* found = IPartyFind(party);
    for (uint32_t i = 0; found && i < found->henchmen.Count(); ++i) {
        if (found->henchmen[i].agent == agent) {
            if (index)
                *index = i;
            return 1;
        }
    }
    return 0;
}

uint32_t PartyCliPartyGetHeroCount(uint32_t party) {
    const Party* found = IPartyFind(party);
    return found ? found->heroes.Count() : 0;
}

const PartyCliHero* PartyCliPartyGetHero(uint32_t party, uint32_t index) {
    const Party* found = IPartyFind(party);
    return found ? EntryAt(found->heroes, index) : nullptr;
}

// Hands back the owner's player id rather than an index, and 0 when the hero is not found.
uint32_t PartyCliPartyFindHero(uint32_t party, uint32_t agent, uint32_t* owner) {
    if (owner)
        *owner = 0;
    const Party* found = IPartyFind(party);
    for (uint32_t i = 0; found && i < found->heroes.Count(); ++i) {
        if (found->heroes[i].agent == agent) {
            if (owner)
                *owner = found->heroes[i].owner;
            return 1;
        }
    }
    return 0;
}

uint32_t PartyCliPartyGetMinionCount(uint32_t party) {
    const Party* found = IPartyFind(party);
    return found ? found->minions.Count() : 0;
}

// Null marks an index past the end, which keeps it distinct from any agent id stored in the list.
const uint32_t* PartyCliPartyGetMinion(uint32_t party, uint32_t index) {
    const Party* found = IPartyFind(party);
    return found ? EntryAt(found->minions, index) : nullptr;
}

uint32_t PartyCliPartyGetExtraCount(uint32_t party) {
    const Party* found = IPartyFind(party);
    return found ? found->extraCount : 0;
}

// The position counts through the combined list: each player followed by that player's heroes,
// then henchmen, then minions. The rebuild comes first because the list's length may be out of
// date as well.
const PartyCliMember* PartyCliPartyGetMember(uint32_t party, uint32_t position) {
    Party* found = IPartyFind(party);
    if (!found)
        return nullptr;
    RebuildMembers(found);
    return EntryAt(found->members, position);
}

const PartyCliMember* PartyCliPartyFindMemberByAgent(uint32_t party, uint32_t agent) {
    return FindMember(party, agent, false);
}

const PartyCliMember* PartyCliPartyFindMemberByPlayer(uint32_t party, uint32_t playerId) {
    return FindMember(party, playerId, true);
}

// An unknown party and an absent player both answer 0, the same as a player whose toggle is off.
uint32_t PartyCliPartyIsPlayerFlagged(uint32_t party, uint32_t playerId) {
    const Party* found = IPartyFind(party);
    uint32_t index = 0;
    if (!found || !PartyCliPartyFindPlayer(party, playerId, &index))
        return 0;
    return (found->players[index].flags & PARTY_PLAYER_FLAG_TOGGLE) ? 1 : 0;
}

// Differs from PartyCliPartyIsPlayerFlagged at the edges: an unknown party answers 1, and the
// player must be in a known party, which the assertion demands.
uint32_t PartyCliPartyGetPlayerToggle(uint32_t party, uint32_t playerId) {
    const Party* found = IPartyFind(party);
    if (!found)
        return 1;
    uint32_t index = 0;
    bool present = PartyCliPartyFindPlayer(party, playerId, &index);
    ASSERT_MSG(present, "player != term");
    return (found->players[index].flags & PARTY_PLAYER_FLAG_TOGGLE) ? 1 : 0;
}
