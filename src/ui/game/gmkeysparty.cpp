// GmViewSelectPartySlot and GmViewCyclePartyMember of gmviewinput.h: selecting the own party's
// members by key.
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmviewinput.h"

namespace {

// The member list never holds more entries than this.
const uint32_t MEMBERS_MAX = 64;
// Positions run from 0 to 63 at most, so 64 can't be mistaken for a real one.
const uint32_t NO_MEMBER = MEMBERS_MAX;

uint32_t MemberAgent(const PartyCliMember& member) {
    if (member.kind == PARTY_MEMBER_AGENT)
        return member.id;
    if (member.kind == PARTY_MEMBER_PLAYER)
        return CharCliPlayerGetAgent(member.id);
    // Other kinds of member have no agent here, and the 0 makes cycling pass over them.
    return 0;
}

uint32_t MemberCount(uint32_t party) {
    uint32_t count = 0;
    while (count < MEMBERS_MAX && PartyCliPartyGetMember(party, count))
        ++count;
    return count;
}

void SelectMember(const PartyCliMember& member) {
    // The message carries the member's own id, not its agent, so the kind must pick the matching
    // message.
    GmSelectMsg select = {GM_SELECT_NO_INTERACT, member.id};
    if (member.kind == PARTY_MEMBER_PLAYER)
        FrameBroadcast(UI_MSG_SELECT_PLAYER, &select, 0);
    else if (member.kind == PARTY_MEMBER_AGENT)
        FrameBroadcast(UI_MSG_SELECT_AGENT, &select, 0);
}

// The position of the member whose agent is targeted now; NO_MEMBER when none is.
uint32_t TargetedPosition(uint32_t party, uint32_t count) {
    // Without a target the search uses the player's own agent, so cycling starts from the player's
    // place in the party.
    const AgentId target = AvSelectGetTarget() ? AvSelectGetTarget() : AvGetControlledAgent();
    for (uint32_t position = 0; target && position < count; ++position) {
        if (MemberAgent(*PartyCliPartyGetMember(party, position)) == target)
            return position;
    }
    return NO_MEMBER;
}

}  // namespace

void GmViewSelectPartySlot(uint32_t slot) {
    if (const PartyCliMember* member = PartyCliPartyGetMember(PartyCliGetPlayerPartyId(), slot))
        SelectMember(*member);
}

void GmViewCyclePartyMember(bool forward) {
    const uint32_t party = PartyCliGetPlayerPartyId();
    const uint32_t count = MemberCount(party);
    if (!count)
        return;
    const uint32_t from = TargetedPosition(party, count);
    // With no starting member, the start is chosen so that the first step lands on position 0
    // going forward, or on the last one going back.
    uint32_t position = from == NO_MEMBER ? (forward ? count - 1 : 0) : from;
    // Taking `count` steps brings the last one back to the starting member, which is selected
    // again if no other has a valid agent.
    for (uint32_t step = 0; step < count; ++step) {
        // Adding `count` before subtracting keeps the unsigned value from wrapping: back from 0 in
        // a party of 4 gives (0 + 4 - 1) % 4 = 3.
        position = forward ? (position + 1) % count : (position + count - 1) % count;
        const PartyCliMember& member = *PartyCliPartyGetMember(party, position);
        const uint32_t agent = MemberAgent(member);
        if (agent && AvValidate(agent)) {
            SelectMember(member);
            return;
        }
    }
}
