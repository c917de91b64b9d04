// The receive entries of the party membership messages (partyclirecv.h).
#include "client/party/partyclirecv.h"

#include "base/rtl/log.h"
#include "client/party/partycliint.h"
#include "client/party/partycliui.h"
#include "client/party/partymsg.h"

using PartyClient::Party;

namespace {

// Applies the party membership messages: each handler reads the record as a struct, finds the
// party it names, checks that the change fits and calls the matching operation. Every handler
// returns 1, also when it drops the message. Adding a player, hero or henchman looks the party up
// with IPartyFindBuilding, the other changes with IPartyFind. Some drops are logged through
// IPartyDropped, while others pass in silence. The checks come first because several operations
// assert or index an array without testing.
struct PartyRecord {
    uint32_t id, party;
};
// The meaning of value depends on the message: the leader state for the own party, an agent for a
// henchman's removal, the count for the extra count.
struct PartyValueRecord {
    uint32_t id, party, value;
};
// For an added player, flag is a set of bits; for the toggle message it is just on or off. The
// removal does not read it.
struct PartyPlayerFlagRecord {
    uint32_t id, party, player, flag;
};
struct HenchmanRecord {
    uint32_t id, party, agent;
    wchar_t name[PARTY_NAME_CHARS];
    uint32_t a, b;
};
// Shared by adding and removing; the removal reads only party, owner and agent.
struct HeroRecord {
    uint32_t id, party, owner, agent, heroId, value;
};

// The party a message names; logs and answers null when there is none.
Party* FindParty(uint32_t id, uint32_t party) {
    Party* found = IPartyFind(party);
    if (!found)
        IPartyDropped(id, "unknown party", party);
    return found;
}

// The index of a player the party must hold; false (logged) when it does not.
bool FindPlayer(uint32_t id, uint32_t party, uint32_t playerId, uint32_t* index) {
    if (PartyCliPartyFindPlayer(party, playerId, index))
        return true;
    // IPartyDropped returns 1, so the negation yields false once the line is logged.
    return !IPartyDropped(id, "player not in the party", playerId);
}

}  // namespace

// The constant 1 lets a handler log and finish in a single return statement.
int IPartyDropped(uint32_t id, const char* what, uint32_t value) {
    LogMsg(2, "Game message %u: %s %u; ignored", id, what, value);
    return 1;
}

int PartyCliOnOwnParty(const void* record, void*) {
    const PartyValueRecord* msg = IPartyAs<PartyValueRecord>(record);
    // Party 0 means keeping the present own party, so it is not looked up and not logged as
    // unknown.
    Party* party = msg->party ? FindParty(msg->id, msg->party) : nullptr;
    if (msg->party && !party)
        return 1;
    // Stops the case that would fail the assertion in IPartySetOwn: no party named and none to
    // keep.
    if (!party && !IPartyCliGetContext()->own)
        return IPartyDropped(msg->id, "no own party to keep; party", 0);
    IPartySetOwn(party, msg->value);
    return 1;
}

int PartyCliOnHenchmanAdd(const void* record, void*) {
    const HenchmanRecord* msg = IPartyAs<HenchmanRecord>(record);
    // When no party comes back the henchman is passed over, with no log line from here.
    if (Party* party = IPartyFindBuilding(msg->party))
        IPartyHenchmanAdd(party, msg->agent, msg->name, msg->a, msg->b);
    return 1;
}

int PartyCliOnHenchmanRemove(const void* record, void*) {
    const PartyValueRecord* msg = IPartyAs<PartyValueRecord>(record);
    // For this message value is the henchman's agent.
    if (Party* party = IPartyFind(msg->party))
        IPartyHenchmanRemove(party, msg->value);
    return 1;
}

int PartyCliOnHenchmenClear(const void* record, void*) {
    if (Party* party = IPartyFind(IPartyAs<PartyRecord>(record)->party))
        IPartyHenchmenClear(party);
    return 1;
}

int PartyCliOnHeroAdd(const void* record, void*) {
    const HeroRecord* msg = IPartyAs<HeroRecord>(record);
    if (Party* party = IPartyFindBuilding(msg->party))
        IPartyHeroAdd(party, msg->owner, msg->agent, msg->heroId, msg->value);
    return 1;
}

int PartyCliOnHeroRemove(const void* record, void*) {
    const HeroRecord* msg = IPartyAs<HeroRecord>(record);
    if (Party* party = IPartyFind(msg->party))
        IPartyHeroRemove(party, msg->owner, msg->agent);
    return 1;
}

int PartyCliOnInviteAdd(const void* record, void*) {
    const PartyRecord* msg = IPartyAs<PartyRecord>(record);
    Party* party = FindParty(msg->id, msg->party);
    if (!party)
        return 1;
    // IPartyInviteAdd asserts that the party is unlinked, so a second invitation has to be dropped
    // here.
    if (party->link.IsLinked())
        return IPartyDropped(msg->id, "party already in an invitation list", msg->party);
    // Any id other than the outgoing one is taken as incoming, so a new message given to this
    // handler would land in the incoming list.
    IPartyInviteAdd(party, msg->id == PARTY_MSG_INVITE_OUT_ADDED ? PARTY_INVITES_OUT : PARTY_INVITES_IN);
    return 1;
}

int PartyCliOnInviteRemove(const void* record, void*) {
    const PartyRecord* msg = IPartyAs<PartyRecord>(record);
    Party* party = FindParty(msg->id, msg->party);
    if (!party)
        return 1;
    // Guards the assertion in IPartyInviteRemove and its counter, which is chosen by the list the
    // party is in.
    if (!party->link.IsLinked())
        return IPartyDropped(msg->id, "party in no invitation list", msg->party);
    // The reason tells the interface which list the message meant: 0 and 2 incoming, 1 and 3 outgoing.
    static const uint32_t REASONS[] = {1, 0, 2, 3};
    // The distance from the first removal id picks the reason: the first id gives index 0 and
    // reason 1, the next gives index 1 and reason 0. The table has four entries, so this handler
    // may serve only those four consecutive ids.
    IPartyInviteRemove(party, REASONS[msg->id - PARTY_MSG_INVITE_OUT_REMOVED]);
    return 1;
}

int PartyCliOnLeader(const void* record, void*) {
    // The second word of this message is the leader state, read through the party field: nonzero
    // sets the bit, 0 clears it.
    IPartySetLeader(IPartyAs<PartyRecord>(record)->party);
    return 1;
}

int PartyCliOnPlayerAdd(const void* record, void*) {
    const PartyPlayerFlagRecord* msg = IPartyAs<PartyPlayerFlagRecord>(record);
    Party* party = IPartyFindBuilding(msg->party);
    if (!party)
        return IPartyDropped(msg->id, "unknown party", msg->party);
    IPartyPlayerAdd(party, msg->player, msg->flag);
    return 1;
}

int PartyCliOnPlayerFlag(const void* record, void*) {
    const PartyPlayerFlagRecord* msg = IPartyAs<PartyPlayerFlagRecord>(record);
    // One row ties a message id to the player flag it changes, the new state and the interface
    // message to post.
    struct Change {
        uint32_t msgId, flag;
        bool on;
        uint32_t uiMsgId;
    };
    static const Change CHANGES[] = {
        {PARTY_MSG_PLAYER_FLAG2_CLEARED, PARTY_PLAYER_FLAG_2, false, UI_MSG_PARTY_PLAYER_FLAG2_CLEARED},
        {PARTY_MSG_PLAYER_FLAG2_SET, PARTY_PLAYER_FLAG_2, true, UI_MSG_PARTY_PLAYER_FLAG2_SET},
        {PARTY_MSG_PLAYER_FLAG0_SET, PARTY_PLAYER_FLAG_0, true, UI_MSG_PARTY_PLAYER_FLAG0_SET},
        {PARTY_MSG_PLAYER_FLAG0_CLEARED, PARTY_PLAYER_FLAG_0, false, UI_MSG_PARTY_PLAYER_FLAG0_CLEARED},
        {PARTY_MSG_PLAYER_TOGGLE, PARTY_PLAYER_FLAG_TOGGLE, true, UI_MSG_PARTY_PLAYER_TOGGLE_CHANGED},
    };
    Party* party = FindParty(msg->id, msg->party);
    uint32_t index = 0;
    // The order matters: the player is searched only in a party that exists. Each of the two
    // helpers logs its own failure.
    if (!party || !FindPlayer(msg->id, msg->party, msg->player, &index))
        return 1;
    for (const Change& change : CHANGES) {
        if (change.msgId == msg->id) {
            // The toggle message carries its state in the record, so its row's on value is not
            // used; the other four rows have a fixed state. A toggle with flag 0 clears the bit
            // although the row says true.
            bool on = msg->id == PARTY_MSG_PLAYER_TOGGLE ? msg->flag != 0 : change.on;
            IPartyPlayerSetFlag(party, index, change.flag, on, change.uiMsgId);
        }
    }
    return 1;
}

int PartyCliOnPlayerRemove(const void* record, void*) {
    const PartyPlayerFlagRecord* msg = IPartyAs<PartyPlayerFlagRecord>(record);
    Party* party = IPartyFind(msg->party);
    uint32_t index = 0;
    // An unknown party is passed over quietly, but a player missing from a known party is logged.
    // The index found here is what makes the removal's array access valid.
    if (party && FindPlayer(msg->id, msg->party, msg->player, &index))
        IPartyPlayerRemove(party, index);
    return 1;
}

int PartyCliOnBuildBegin(const void* record, void*) {
    const PartyRecord* msg = IPartyAs<PartyRecord>(record);
    // One party is built at a time. A second begin is dropped, the log names the party under way,
    // and that build continues.
    if (const Party* building = IPartyCliGetContext()->building)
        return IPartyDropped(msg->id, "party begun while building party", building->partyId);
    IPartyBuildBegin(msg->party);
    return 1;
}

int PartyCliOnBuildEnd(const void* record, void*) {
    const PartyRecord* msg = IPartyAs<PartyRecord>(record);
    const Party* building = IPartyCliGetContext()->building;
    // An end for another party leaves the current build open, still waiting for its own end.
    if (!building || building->partyId != msg->party)
        return IPartyDropped(msg->id, "end of a party not being built", msg->party);
    IPartyBuildEnd(msg->party);
    return 1;
}

int PartyCliOnExtraCount(const void* record, void*) {
    const PartyValueRecord* msg = IPartyAs<PartyValueRecord>(record);
    if (Party* party = IPartyFind(msg->party))
        IPartySetExtraCount(party, msg->value);
    return 1;
}
