// Who is in a party: the own party and its leader, players, heroes, henchmen and minions, and the
// invitation lists (partycliint.h, partycli.h).
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycliint.h"
#include "client/party/partycliui.h"

using PartyClient::Party;

namespace {

// Applies membership changes to a party's arrays, then posts an interface message and, in many
// cases, refreshes how agents are shown. Changes to players, heroes, henchmen and minions set
// membersDirty, which tells the query side to rebuild its combined member list. While a party is
// being built, adding a player, hero or henchman records the entry without a message. Invitations
// are kept apart from the member arrays: a party is linked into one list at a time, and its
// inviteList field remembers which. The leader state is a bit in the shared context, not a field
// of a party.
void SetLeaderFlag(PartyCliContext* context, uint32_t leader) {
    context->partyFlags = leader ? context->partyFlags | PARTY_FLAG_LEADER : context->partyFlags & ~PARTY_FLAG_LEADER;
}

}  // namespace

// A null party keeps the present own party and changes only the leader bit. There must then be an
// own party already, which PartyCliOnOwnParty checks before it calls.
void IPartySetOwn(Party* party, uint32_t leader) {
    PartyCliContext* context = IPartyCliGetContext();
    // A new own party answers no request of the old one.
    context->partyFlags &= ~PARTY_FLAG_PENDING_MASK;
    // Naming the present own party again skips the pruning but still posts the messages below.
    if (party && party != context->own) {
        context->own = party;
        IPartyPruneTargets();
    }
    ASSERT(context->own);
    SetLeaderFlag(context, leader);
    IPartyPost(UI_MSG_PARTY_OWN_CHANGED, {context->own->partyId});
    if (leader)
        IPartyPost(UI_MSG_PARTY_LEADER_CHANGED, {});
    AvCharRefreshAllPartyMembers();
}

void IPartySetLeader(uint32_t leader) {
    SetLeaderFlag(IPartyCliGetContext(), leader);
    IPartyPost(UI_MSG_PARTY_LEADER_CHANGED, {});
}

// An agent already in the list is left as it is: a second add with another name changes nothing
// and posts nothing.
void IPartyHenchmanAdd(Party* party, uint32_t agent, const wchar_t* name, uint32_t a, uint32_t b) {
    for (const PartyCliHenchman& henchman : party->henchmen) {
        if (henchman.agent == agent)
            return;
    }
    PartyCliHenchman henchman = {agent, {}, {a, b}};
    StrCopy(henchman.name, name, PARTY_NAME_CHARS);
    party->membersDirty = true;
    // The message takes the entry from the array by this index, since the local henchman is gone
    // once the function returns.
    uint32_t index = party->henchmen.Add(henchman);
    if (IPartyIsBuilding(party))
        return;
    IPartyPostEntry(UI_MSG_PARTY_HENCHMAN_ADDED, party, &party->henchmen[index]);
    AvCharRefreshPartyMember(agent);
}

void IPartyHenchmanRemove(Party* party, uint32_t agent) {
    for (uint32_t i = 0; i < party->henchmen.Count(); ++i) {
        if (party->henchmen[i].agent != agent)
            continue;
        // The walk ends right after the deletion, so the shifted indexes are not used again.
        party->henchmen.DeleteOrdered(i);
        party->membersDirty = true;
        IPartyPost(UI_MSG_PARTY_HENCHMAN_REMOVED, {IPartyUiId(party), agent});
        AvCharRefreshPartyMember(agent);
        return;
    }
}

void IPartyHenchmenClear(Party* party) {
    party->henchmen.SetCount(0);
    party->membersDirty = true;
    IPartyPost(UI_MSG_PARTY_HENCHMEN_CLEARED, {IPartyUiId(party)});
    AvCharRefreshAllPartyMembers();
}

// The party goes into the array before the building test, so a hero added during a build is kept
// and only its message is left out.
void IPartyHeroAdd(Party* party, uint32_t owner, uint32_t agent, uint32_t heroId, uint32_t value) {
    party->membersDirty = true;
    uint32_t index = party->heroes.Add({agent, owner, heroId, {0, 0}, value});
    if (IPartyIsBuilding(party))
        return;
    IPartyPostEntry(UI_MSG_PARTY_HERO_ADDED, party, &party->heroes[index]);
    AvCharRefreshPartyMember(agent);
}

// The match is on the agent alone; the owner is merely passed on in the message.
void IPartyHeroRemove(Party* party, uint32_t owner, uint32_t agent) {
    uint32_t heroId = 0;
    for (uint32_t i = 0; i < party->heroes.Count(); ++i) {
        if (party->heroes[i].agent == agent) {
            heroId = party->heroes[i].heroId;
            party->heroes.DeleteOrdered(i);
            break;
        }
    }
    party->membersDirty = true;
    // heroId is still 0 when no entry matched, and then no removal is announced. The agent is
    // refreshed either way.
    if (heroId)
        IPartyPost(UI_MSG_PARTY_HERO_REMOVED, {IPartyUiId(party), agent, owner, heroId});
    AvCharRefreshPartyMember(agent);
}

void IPartyPlayerAdd(Party* party, uint32_t playerId, uint32_t flags) {
    party->membersDirty = true;
    // Only these two bits are taken from the incoming flags; PARTY_PLAYER_FLAG_2 is set later
    // through IPartyPlayerSetFlag.
    uint32_t index = party->players.Add({playerId, 0, flags & (PARTY_PLAYER_FLAG_0 | PARTY_PLAYER_FLAG_TOGGLE)});
    if (!IPartyIsBuilding(party))
        IPartyPostEntry(UI_MSG_PARTY_PLAYER_ADDED, party, &party->players[index]);
}

void IPartyPlayerRemove(Party* party, uint32_t index) {
    // The id is read before the deletion, because afterwards the index names the next player or
    // none. The index must be valid on entry.
    uint32_t playerId = party->players[index].playerId;
    party->players.DeleteOrdered(index);
    party->membersDirty = true;
    if (party == IPartyCliGetContext()->own)
        IPartyPruneTargets();
    IPartyPost(UI_MSG_PARTY_PLAYER_REMOVED, {IPartyUiId(party), playerId});
    // An agent of 0 means there is nothing to refresh for this player.
    if (uint32_t agent = CharCliPlayerGetAgent(playerId))
        AvCharRefreshPartyMember(agent);
}

// The member list holds ids and positions but no flags, so it stays valid and membersDirty is not
// touched.
void IPartyPlayerSetFlag(Party* party, uint32_t index, uint32_t flag, bool on, uint32_t msgId) {
    PartyCliPlayer& player = party->players[index];
    player.flags = on ? player.flags | flag : player.flags & ~flag;
    IPartyPostEntry(msgId, party, &player);
}

void IPartyInviteAdd(Party* party, uint32_t list) {
    ASSERT(list == PARTY_INVITES_IN || list == PARTY_INVITES_OUT);
    ASSERT_MSG(!party->link.IsLinked(), "!party->link.IsLinked()");
    PartyCliContext* context = IPartyCliGetContext();
    // The list constants start one above the array index: the incoming list is invites[0], the one
    // PartyCliGetInvitesIn reads.
    context->invites[list - 1].Link(party);
    ++context->inviteCounts[list - 1];
    party->inviteList = list;
    IPartyPost(list == PARTY_INVITES_IN ? UI_MSG_PARTY_INVITE_IN_ADDED : UI_MSG_PARTY_INVITE_OUT_ADDED,
               {IPartyUiId(party)});
}

void IPartyInviteRemove(Party* party, uint32_t reason) {
    ASSERT_MSG(party->link.IsLinked(), "party->link.IsLinked()");
    PartyCliContext* context = IPartyCliGetContext();
    // The list that held the party loses it, whichever list the message meant.
    --context->inviteCounts[party->inviteList - 1];
    party->link.Unlink();
    // Reset only after the counter is lowered, since inviteList selects that counter.
    party->inviteList = PARTY_INVITES_NONE;
    IPartyPost(UI_MSG_PARTY_REMOVED, {IPartyUiId(party), reason});
}

void IPartySetExtraCount(Party* party, uint32_t count) {
    party->extraCount = count;
    IPartyPost(UI_MSG_PARTY_EXTRA_COUNT_CHANGED, {IPartyUiId(party), count});
}

void PartyCliMinionAdd(uint32_t partyId, uint32_t agent) {
    // Tested before the lookup, because IPartyFindOrCreate can make a record for an id it does not
    // know.
    if (partyId >= PARTY_ID_LIMIT) {
        LogMsg(2, "PartyCliMinionAdd (party %u, agent %u): party id out of range; ignored", partyId, agent);
        return;
    }
    Party* party = IPartyFindOrCreate(partyId);
    for (uint32_t minion : party->minions) {
        if (minion == agent)
            return;
    }
    party->membersDirty = true;
    uint32_t index = party->minions.Add(agent);
    // There is no building test here, so a minion is announced even while its party is being
    // built.
    IPartyPostEntry(UI_MSG_PARTY_MINION_ADDED, party, &party->minions[index]);
    AvCharRefreshPartyMember(agent);
}

void PartyCliMinionRemove(uint32_t partyId, uint32_t agent) {
    if (Party* party = IPartyFind(partyId)) {
        for (uint32_t i = 0; i < party->minions.Count(); ++i) {
            if (party->minions[i] == agent) {
                party->minions.DeleteOrdered(i);
                party->membersDirty = true;
                IPartyPost(UI_MSG_PARTY_MINION_REMOVED, {IPartyUiId(party), agent});
                break;
            }
        }
    }
    // Runs even when the party or the minion was not found.
    AvCharRefreshPartyMember(agent);
}
