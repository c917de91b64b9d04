// The party's membership requests to the game server (partycli.h): each checks its guard and
// sends its record, one 32-bit slot per field; the client changes nothing until the server answers.
#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/party/partycliint.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"

using PartyClient::Party;

namespace {

enum PartyRequest : uint32_t {
    REQ_INVITE_ACCEPT = 154,
    REQ_INVITE_CANCEL = 155,
    REQ_INVITE_DECLINE = 156,
    REQ_INVITE_HENCHMAN = 157,
    REQ_INVITE_PLAYER = 158,
    REQ_INVITE_PLAYER_BY_NAME = 159,
    REQ_LEAVE = 160,
    REQ_KICK_HENCHMAN = 166,
    REQ_KICK_PLAYER = 167,
    REQ_PLAYER_TOGGLE = 173,
};

// The own party, which every membership request needs.
PartyCliContext* OwnPartyContext() {
    PartyCliContext* context = IPartyCliGetContext();
    ASSERT_MSG(context->own, "m_partyClient");
    return context;
}

bool Leads() {
    return (OwnPartyContext()->partyFlags & PARTY_FLAG_LEADER) != 0;
}

bool InList(uint32_t list, uint32_t partyId) {
    Party* party = IPartyFind(partyId);
    return party && party->inviteList == list;
}

// A request about an invitation of `party`, which the interface only offers for a party in `list`.
void SendInviteAnswer(uint32_t code, uint32_t list, uint32_t party) {
    if (!Leads())
        return;
    ASSERT_MSG(InList(list, party), "found");
    IPartySend({code, party});
}

}  // namespace

void IPartySendRecord(const void* record, uint32_t bytes) {
    if (MsgConn* conn = GcGameGetConn())
        MsgSend(conn, bytes, record);
}

void IPartySend(std::initializer_list<uint32_t> words) {
    IPartySendRecord(words.begin(), uint32_t(words.size() * sizeof(uint32_t)));
}

void PartyCliInviteAccept(uint32_t party) {
    SendInviteAnswer(REQ_INVITE_ACCEPT, PARTY_INVITES_IN, party);
}

void PartyCliInviteDecline(uint32_t party) {
    SendInviteAnswer(REQ_INVITE_DECLINE, PARTY_INVITES_IN, party);
}

void PartyCliInviteCancel(uint32_t party) {
    SendInviteAnswer(REQ_INVITE_CANCEL, PARTY_INVITES_OUT, party);
}

void PartyCliInviteHenchman(uint32_t agent) {
    if (Leads())
        IPartySend({REQ_INVITE_HENCHMAN, agent});
}

void PartyCliInvitePlayer(uint32_t playerId) {
    if (Leads())
        IPartySend({REQ_INVITE_PLAYER, playerId});
}

void PartyCliInvitePlayerByName(const wchar_t* name) {
    if (!Leads())
        return;
    struct {
        uint32_t code;
        wchar_t name[PARTY_NAME_CHARS];
    } record = {REQ_INVITE_PLAYER_BY_NAME, {}};
    StrCopy(record.name, name, PARTY_NAME_CHARS);
    IPartySendRecord(&record, sizeof(record));
}

void PartyCliKickHenchman(uint32_t agent) {
    if (Leads())
        IPartySend({REQ_KICK_HENCHMAN, agent});
}

void PartyCliKickPlayer(uint32_t playerId) {
    if (Leads())
        IPartySend({REQ_KICK_PLAYER, playerId});
}

void PartyCliLeave() {
    const Party* own = OwnPartyContext()->own;
    if (own->players.Count() + own->henchmen.Count() + own->heroes.Count() > 1)
        IPartySend({REQ_LEAVE});
}

void PartyCliSetPlayerToggle(uint32_t flag) {
    OwnPartyContext();
    IPartySend({REQ_PLAYER_TOGGLE, flag});
}
