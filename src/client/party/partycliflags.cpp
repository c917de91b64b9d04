// The party flags, the membership lock and the requests that drive the party window's main
// controls, with the local checks that refuse them (partycliint.h, partycli.h).
#include "base/rtl/assertion.h"
#include "client/comm/commcli.h"
#include "client/party/partycliint.h"
#include "client/party/partycliui.h"
#include "engine/const/constmission.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"

namespace {

// Refusals and answers that the chat also shows go to this channel.
const uint32_t PARTY_CHAT_CHANNEL = 10;
// The flags of a redirect that may be accepted: leader and offered, nothing pending.
const uint32_t REDIRECT_MASK = PARTY_FLAG_LEADER | PARTY_FLAG_REDIRECT | PARTY_FLAG_PENDING_MASK;
// Compared with the flags under REDIRECT_MASK, 0xA7. Flags 0xE0, with the battle list open as
// well, mask to 0xA0 and pass, while 0xA4 keeps its pending bit and fails.
const uint32_t REDIRECT_READY = PARTY_FLAG_LEADER | PARTY_FLAG_REDIRECT;

enum PartyFlagRequest : uint32_t {
    REQ_BATTLE_LIST_OPEN = 150,
    REQ_BATTLE_LIST_CLOSE = 151,
    REQ_MISSION_LIST = 152,
    REQ_MODE_FLAG = 153,
    REQ_ABORT = 161,
    REQ_ENTER_MISSION = 163,
    REQ_ENTER_MISSION_AT = 164,
    REQ_ACCEPT_REDIRECT = 165,
    REQ_SEARCH_LEADER_ACTION = 169,
    REQ_TRAVEL_BY_KEY = 174,
    REQ_TRAVEL_TO_DISTRICT = 175,
    REQ_TRAVEL_OTHER = 176,
};

// The code of a battle-list request: the leader may ask, unless `refused` or a request is waiting.
uint32_t BattleListCode(bool refused) {
    uint32_t flags = IPartyCliGetContext()->partyFlags;
    uint32_t code = flags & PARTY_FLAG_LEADER ? PARTY_CODE_ALLOWED : PARTY_CODE_NOT_LEADER;
    if (refused)
        code = PARTY_CODE_NOT_NOW;
    // Tested last so that it wins: while a request waits, a member who is not the leader gets
    // PARTY_CODE_PENDING, not PARTY_CODE_NOT_LEADER.
    if (flags & PARTY_FLAG_PENDING_MASK)
        code = PARTY_CODE_PENDING;
    return code;
}

// A refusal leaves the flags alone. A sent request marks the battle list as pending, so the next
// open or close is refused until that bit is cleared.
void SendBattleListRequest(uint32_t request, bool refused) {
    uint32_t code = BattleListCode(refused);
    if (code != PARTY_CODE_ALLOWED) {
        IPartyRefuse(UI_MSG_PARTY_REFUSED, code);
        return;
    }
    uint32_t record = request;
    IPartySendRequest(&record, sizeof(record), PARTY_FLAG_BATTLE_LIST_PENDING);
}

}  // namespace

// --- Shared by the requests and the messages ---

void IPartySetFlag(uint32_t flag, bool on) {
    PartyCliContext* context = IPartyCliGetContext();
    // A `flag` of 0 changes nothing, which PartyCliSetModeFlag relies on through
    // IPartySendRequest.
    context->partyFlags = on ? context->partyFlags | flag : context->partyFlags & ~flag;
}

// Locks nest: only the step from 0 to 1 is posted, and short of a reset each lock needs its own
// unlock before the release is posted.
void IPartyLockMembership() {
    if (IPartyCliGetContext()->lockCount++ == 0)
        IPartyPost(UI_MSG_PARTY_MEMBERSHIP_LOCK, {1});
}

void IPartyUnlockMembership() {
    PartyCliContext* context = IPartyCliGetContext();
    // The count is unsigned, so an unmatched unlock would wrap it and leave the membership locked.
    ASSERT_MSG(context->lockCount > 0, "m_membershipLockRefCount > 0");
    if (--context->lockCount == 0)
        IPartyPost(UI_MSG_PARTY_MEMBERSHIP_LOCK, {0});
}

void IPartyRefuse(uint32_t msgId, uint32_t code) {
    const PartyCliUiText payload = {code, IPartyCodeText(code)};
    CommCliPrint(PARTY_CHAT_CHANNEL, payload.text);
    IPartyBroadcast(msgId, &payload);
}

void IPartyAnswer(uint32_t code, uint32_t kind, const wchar_t* text) {
    const PartyCliUiAnswer payload = {code, kind, text};
    IPartyBroadcast(UI_MSG_PARTY_REQUEST_ANSWER, &payload);
}

void IPartyRefuseRequest(uint32_t code) {
    // Cleared before the broadcast, so a handler that reads the flags finds no request pending.
    IPartySetFlag(PARTY_FLAG_REQUEST_PENDING, false);
    IPartyAnswer(code, PARTY_ANSWER_KIND_CODE, IPartyCodeText(code));
}

// The pending bit stays set until something clears it, so pass 0 when no answer is awaited.
void IPartySendRequest(const void* record, uint32_t bytes, uint32_t pendingFlag) {
    ASSERT_MSG(IPartyCliGetContext()->own, "m_partyClient");
    IPartySendRecord(record, bytes);
    IPartySetFlag(pendingFlag, true);
}

void IPartyPostMissionList() {
    IPartyBroadcast(UI_MSG_PARTY_MISSION_LIST, &IPartyCliGetContext()->missionList);
}

// --- Accessors ---

uint32_t PartyCliGetModeFlag() {
    return (IPartyCliGetContext()->partyFlags & PARTY_FLAG_MODE) != 0;
}

uint32_t PartyCliIsBattleListOpen() {
    return (IPartyCliGetContext()->partyFlags & PARTY_FLAG_BATTLE_LIST_OPEN) != 0;
}

uint32_t PartyCliIsObserverPartyShown() {
    return (IPartyCliGetContext()->partyFlags & PARTY_FLAG_OBSERVER_SHOWN) != 0;
}

uint32_t PartyCliIsMembershipLocked() {
    return IPartyCliGetContext()->lockCount != 0;
}

uint32_t PartyCliIsEngaged() {
    return IPartyCliGetContext()->engagement != 0;
}

uint32_t PartyCliIsStartPending() {
    const PartyCliContext* context = IPartyCliGetContext();
    return context->engagement == PARTY_ENGAGEMENT_STARTING || (context->partyFlags & PARTY_FLAG_BATTLE_LIST_PENDING);
}

// --- Requests ---

void PartyCliBattleListOpen() {
    // The second argument is the reason to refuse: opening is refused when the list is open
    // already, closing when it is not.
    SendBattleListRequest(REQ_BATTLE_LIST_OPEN, PartyCliIsBattleListOpen());
}

void PartyCliBattleListClose() {
    SendBattleListRequest(REQ_BATTLE_LIST_CLOSE, !PartyCliIsBattleListOpen());
}

void PartyCliRequestMissionList() {
    // Once the list has arrived, the stored copy is posted without asking the server. Before that
    // each call sends a request, as no pending bit is set.
    if (IPartyCliGetContext()->contextFlags & PARTY_CONTEXT_MISSION_LIST)
        IPartyPostMissionList();
    else
        IPartySend({REQ_MISSION_LIST});
}

void PartyCliSetModeFlag(uint32_t flag) {
    // The bit changes at once, without waiting for the server. It keeps only zero or not zero,
    // while the record carries the value as given: 5 sets the bit and sends 5.
    IPartySetFlag(PARTY_FLAG_MODE, flag != 0);
    const uint32_t record[] = {REQ_MODE_FLAG, flag};
    IPartySendRequest(record, sizeof(record), 0);
}

void PartyCliAbort() {
    // A pending battle list request does not stop an abort: a flag value of 1 passes, 2 or 4 is
    // refused.
    if (IPartyCliGetContext()->partyFlags & (PARTY_FLAG_ABORT_PENDING | PARTY_FLAG_REQUEST_PENDING)) {
        IPartyRefuse(UI_MSG_PARTY_REFUSED, PARTY_CODE_NOT_NOW);
        return;
    }
    uint32_t record = REQ_ABORT;
    IPartySendRequest(&record, sizeof(record), PARTY_FLAG_ABORT_PENDING);
}

void PartyCliEnterMission(uint32_t flag) {
    // MISSIONS marks "no map" here: the call then sends the short record, without map and value.
    PartyCliEnterMissionAt(MISSIONS, 0, flag);
}

void PartyCliEnterMissionAt(uint32_t map, uint32_t value, uint32_t flag) {
    const PartyCliContext* context = IPartyCliGetContext();
    // Engagement comes before leadership, and the pending test below overrides both. An engaged
    // member without the lead gets PARTY_CODE_NOT_NOW, or PARTY_CODE_PENDING if a request also
    // waits.
    uint32_t code = context->engagement                       ? PARTY_CODE_NOT_NOW
                    : context->partyFlags & PARTY_FLAG_LEADER ? PARTY_CODE_ALLOWED
                                                              : PARTY_CODE_NOT_LEADER;
    if (context->partyFlags & PARTY_FLAG_PENDING_MASK)
        code = PARTY_CODE_PENDING;
    if (code != PARTY_CODE_ALLOWED) {
        IPartyRefuseRequest(code);
        return;
    }
    if (map == MISSIONS) {
        const uint32_t record[] = {REQ_ENTER_MISSION, flag};
        IPartySendRequest(record, sizeof(record), PARTY_FLAG_REQUEST_PENDING);
    } else {
        const uint32_t record[] = {REQ_ENTER_MISSION_AT, map, value, flag};
        IPartySendRequest(record, sizeof(record), PARTY_FLAG_REQUEST_PENDING);
    }
}

void PartyCliAcceptRedirect() {
    const PartyCliContext* context = IPartyCliGetContext();
    // This returns without posting a refusal, unlike the mission requests.
    if ((context->partyFlags & REDIRECT_MASK) != REDIRECT_READY || context->engagement)
        return;
    IPartySend({REQ_ACCEPT_REDIRECT});
    IPartySetFlag(PARTY_FLAG_REQUEST_PENDING, true);
}

void PartyCliSearchLeaderAction() {
    if (PartyCliIsLeader())
        IPartySend({REQ_SEARCH_LEADER_ACTION});
}

void PartyCliTravelByKey(const uint8_t key[16], uint32_t flag) {
    // The struct is sent byte for byte, so its layout is the message: code at byte 0, key at 4,
    // flag at 20, 24 bytes with no padding.
    struct {
        uint32_t code;
        uint8_t key[16];
        uint32_t flag;
    } record = {REQ_TRAVEL_BY_KEY, {}, flag};
    // The parameter is a pointer despite its [16], so the caller must supply 16 readable bytes.
    for (uint32_t i = 0; i < 16; ++i)
        record.key[i] = key[i];
    IPartySendRecord(&record, sizeof(record));
}

void PartyCliTravelToDistrict(uint32_t map, uint32_t region, uint32_t district, uint32_t language, uint32_t flag) {
    IPartySend({REQ_TRAVEL_TO_DISTRICT, map, region, district, language, flag});
}

void PartyCliTravelOther(uint32_t flag) {
    IPartySend({REQ_TRAVEL_OTHER, flag});
}
