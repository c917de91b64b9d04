// The receive entries of the party's battle, request, engagement and text messages
// (partyclirecv.h).
#include "client/party/partyclirecv.h"

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/mission/missioncliui.h"
#include "client/mission/missiontourn.h"
#include "client/party/partycliint.h"
#include "client/party/partycliui.h"
#include "client/party/partymsg.h"

namespace {

// Turns battle list, request, engagement and text messages into flags and values in the party
// context, then tells the interface. Answers clear their pending flag first, so the interface
// hears the result with the request already closed. Opening the battle list and entering an
// engagement each lock the membership, and closing or leaving unlocks it. The tests against the
// current state keep those locks paired when a message is repeated.
const uint32_t SERVER_TEXT_CHARS = 122;
// Bounds both arrays of the mission list record, whatever counts the message states.
const uint32_t MISSION_LIST_MAX = 16;

struct IdRecord {
    uint32_t id;
};
struct ValueRecord {
    uint32_t id, value;
};
struct BattleRecord {
    uint32_t id, slot, type;
    wchar_t name[PARTY_BATTLE_NAME_CHARS];
    uint32_t value, byteValue, tournament;
};
struct WaitRecord {
    uint32_t id, value, flag;
    wchar_t text[SERVER_TEXT_CHARS];
};
struct EngagementRecord {
    uint32_t id, state, flag;
    wchar_t text[SERVER_TEXT_CHARS];
};
struct TextRecord {
    uint32_t id;
    wchar_t text[SERVER_TEXT_CHARS];
};
// count belongs to missions and repeats to triples; the two lists may differ in length.
struct MissionListRecord {
    uint32_t id, count;
    uint16_t missions[MISSION_LIST_MAX];
    uint32_t repeats;
    PartyCliMissionTriple triples[MISSION_LIST_MAX];
};

void Post(uint32_t msgId, uint32_t word) {
    IPartyPost(msgId, {word});
}

void AddBattle(const BattleRecord* msg) {
    // The name starts out empty in the initializer and is filled by the bounded copy below, as an
    // array cannot be initialized from another array.
    PartyCliBattle battle = {msg->slot, msg->type, {}, msg->value, msg->byteValue, msg->tournament};
    StrCopy(battle.name, msg->name, PARTY_BATTLE_NAME_CHARS);
    IPartyBattleAdd(battle);
}

// The payload is a local that exists only during the broadcast, so a receiver must not keep its
// address.
void PostWaitText(const wchar_t* text, uint32_t flag, uint32_t value) {
    const PartyCliUiWait payload = {text, flag, value};
    IPartyBroadcast(UI_MSG_PARTY_WAIT_TEXT, &payload);
}

}  // namespace

int PartyCliOnBattleAdd(const void* record, void*) {
    const BattleRecord* msg = IPartyAs<BattleRecord>(record);
    AddBattle(msg);
    // A batch (436) and battles of entered tournaments are announced by the batch's end (437).
    if (msg->id == PARTY_MSG_BATTLE_ADD && msg->type != PARTY_BATTLE_TYPE_ENTERED)
        IPartyPost(UI_MSG_PARTY_BATTLES_CHANGED, {});
    return 1;
}

int PartyCliOnBattlesCleared(const void*, void*) {
    // The table is emptied before the message goes out, so an interface that reads it in response
    // finds no old battles.
    IPartyBattlesClear();
    IPartyPost(UI_MSG_PARTY_BATTLES_CHANGED, {});
    return 1;
}

int PartyCliOnBattlesChanged(const void*, void*) {
    IPartyPost(UI_MSG_PARTY_BATTLES_CHANGED, {});
    return 1;
}

int PartyCliOnBattleRemove(const void* record, void*) {
    const ValueRecord* msg = IPartyAs<ValueRecord>(record);
    // Slots count from 0: with three battles, 0 to 2 are accepted and 3 is dropped.
    if (msg->value >= IPartyCliGetContext()->battles.Count())
        return IPartyDropped(msg->id, "battle slot outside the table", msg->value);
    IPartyBattleRemove(msg->value);
    IPartyPost(UI_MSG_PARTY_BATTLES_CHANGED, {});
    return 1;
}

int PartyCliOnBattleListAnswer(const void* record, void*) {
    IPartySetFlag(PARTY_FLAG_BATTLE_LIST_PENDING, false);
    IPartyRefuse(UI_MSG_PARTY_BATTLE_LIST_ANSWER, IPartyAs<ValueRecord>(record)->value);
    return 1;
}

int PartyCliOnBattleListOpened(const void* record, void*) {
    // A second opening is dropped before the lock, so one closing is enough to undo one opening.
    if (PartyCliIsBattleListOpen())
        return IPartyDropped(IPartyAs<IdRecord>(record)->id, "battle list open already; flags",
                             IPartyCliGetContext()->partyFlags);
    IPartyLockMembership();
    IPartySetFlag(PARTY_FLAG_BATTLE_LIST_PENDING, false);
    IPartySetFlag(PARTY_FLAG_BATTLE_LIST_OPEN, true);
    Post(UI_MSG_PARTY_BATTLE_LIST_STATE, 1);
    return 1;
}

int PartyCliOnBattleListClosed(const void* record, void*) {
    // Without an open list there is no lock of this kind to release, so the message must not reach
    // the unlock below.
    if (!PartyCliIsBattleListOpen())
        return IPartyDropped(IPartyAs<IdRecord>(record)->id, "battle list not open; flags",
                             IPartyCliGetContext()->partyFlags);
    IPartyBattlesClear();
    IPartyPost(UI_MSG_PARTY_BATTLES_CHANGED, {});
    // Clears the pending bit along with the open bit, so no list request outlives the closing.
    IPartySetFlag(PARTY_FLAG_BATTLE_LIST_PENDING | PARTY_FLAG_BATTLE_LIST_OPEN, false);
    Post(UI_MSG_PARTY_BATTLE_LIST_STATE, 0);
    // The unlock comes last, when the battles are gone and the interface knows that the list is
    // closed.
    IPartyUnlockMembership();
    return 1;
}

int PartyCliOnWaitText(const void* record, void*) {
    const WaitRecord* msg = IPartyAs<WaitRecord>(record);
    // The waiting state follows the message's flag, while the text is posted in either case.
    IPartySetFlag(PARTY_FLAG_WAITING, msg->flag != 0);
    PostWaitText(msg->text, msg->flag, msg->value);
    return 1;
}

int PartyCliOnRefused(const void* record, void*) {
    IPartyRefuse(UI_MSG_PARTY_REFUSED, IPartyAs<ValueRecord>(record)->value);
    return 1;
}

int PartyCliOnStatus(const void* record, void*) {
    // Stored before the reminder check so that the check runs with the new status in place.
    IPartyCliGetContext()->statusWord = IPartyAs<ValueRecord>(record)->value;
    MissionCliTournCheckReminder();
    return 1;
}

int PartyCliOnModeFlag(const void* record, void*) {
    uint32_t flag = IPartyAs<ValueRecord>(record)->value;
    IPartySetFlag(PARTY_FLAG_MODE, flag != 0);
    Post(UI_MSG_PARTY_MODE_CHANGED, flag);
    return 1;
}

int PartyCliOnServerDialogText(const void* record, void*) {
    // The payload is the text itself, not a struct around it as in PostWaitText.
    IPartyBroadcast(UI_MSG_SERVER_DIALOG_TEXT, IPartyAs<TextRecord>(record)->text);
    return 1;
}

int PartyCliOnObserverShown(const void*, void*) {
    IPartySetFlag(PARTY_FLAG_OBSERVER_SHOWN, true);
    IPartyPost(UI_MSG_PARTY_OBSERVER_SHOWN, {});
    return 1;
}

int PartyCliOnAbortAnswer(const void* record, void*) {
    IPartySetFlag(PARTY_FLAG_ABORT_PENDING, false);
    IPartyRefuse(UI_MSG_PARTY_ABORT_ANSWER, IPartyAs<ValueRecord>(record)->value);
    return 1;
}

int PartyCliOnMissionList(const void* record, void*) {
    const MissionListRecord* msg = IPartyAs<MissionListRecord>(record);
    PartyCliContext* context = IPartyCliGetContext();
    // Set for an empty list too, so the flag tells that a list has arrived, not that it has
    // entries.
    context->contextFlags |= PARTY_CONTEXT_MISSION_LIST;
    PartyCliMissionList& list = context->missionList;
    list.missions.SetCount(0);
    // The limit keeps the read inside the record: a count of 20 still adds only 16 missions.
    for (uint32_t i = 0; i < msg->count && i < MISSION_LIST_MAX; ++i)
        list.missions.Add(msg->missions[i]);
    // Set gets the same limit for the triples, so a repeats value of 20 passes 16.
    list.triples.Set(msg->triples, msg->repeats < MISSION_LIST_MAX ? msg->repeats : MISSION_LIST_MAX);
    IPartyPostMissionList();
    return 1;
}

int PartyCliOnRedirectOffered(const void*, void*) {
    IPartySetFlag(PARTY_FLAG_REDIRECT, true);
    IPartyPost(UI_MSG_PARTY_REDIRECT_OFFERED, {});
    return 1;
}

int PartyCliOnEngagement(const void* record, void*) {
    const EngagementRecord* msg = IPartyAs<EngagementRecord>(record);
    uint32_t state = msg->state;
    PartyCliContext* context = IPartyCliGetContext();
    // Done before the comparison below, so even a message that repeats the current state ends a
    // pending abort or request.
    IPartySetFlag(PARTY_FLAG_ABORT_PENDING | PARTY_FLAG_REQUEST_PENDING, false);
    // Waiting needs both a nonzero state and the flag, so leaving an engagement always clears it.
    IPartySetFlag(PARTY_FLAG_WAITING, state && msg->flag);
    // A repeated state must stop here, or the lock could be taken twice for one engagement.
    if (state == context->engagement)
        return 1;
    // Only the steps from and to 0 touch the lock. Going 0, 2, 3, 0 locks at the first step,
    // merely stores the 3, and unlocks at the last.
    if (!context->engagement) {
        IPartyLockMembership();
        Post(UI_MSG_PARTY_ENGAGED_CHANGED, 1);
        // An empty text is not posted, so entering an engagement without one leaves the wait text
        // alone.
        if (msg->text[0])
            PostWaitText(msg->text, msg->flag, 0);
    } else if (!state) {
        Post(UI_MSG_PARTY_ENGAGED_CHANGED, 0);
        IPartyUnlockMembership();
    }
    // Stored after the posts, so code that runs during them still sees the previous state here;
    // the reminder check sees the new one.
    context->engagement = state;
    MissionCliTournCheckReminder();
    return 1;
}

int PartyCliOnRequestAnswer(const void* record, void*) {
    uint32_t code = IPartyAs<ValueRecord>(record)->value;
    IPartySetFlag(PARTY_FLAG_REQUEST_PENDING, false);
    IPartyAnswer(code, PARTY_ANSWER_KIND_CODE, IPartyCodeText(code));
    return 1;
}

int PartyCliOnRequestAnswerText(const void* record, void*) {
    IPartySetFlag(PARTY_FLAG_REQUEST_PENDING, false);
    // A ready text replaces the lookup by code, and PARTY_CODE_ALLOWED fills the code's place.
    IPartyAnswer(PARTY_CODE_ALLOWED, PARTY_ANSWER_KIND_CODE, IPartyAs<TextRecord>(record)->text);
    return 1;
}

int PartyCliOnRequestAnswerNotice(const void* record, void*) {
    const ValueRecord* msg = IPartyAs<ValueRecord>(record);
    // Cleared before the text is looked up, so an unknown notice number still ends the request.
    IPartySetFlag(PARTY_FLAG_REQUEST_PENDING, false);
    const wchar_t* text = IPartyNoticeText(msg->value);
    if (!text)
        return IPartyDropped(msg->id, "party notice", msg->value);
    // The notice number takes the place of PARTY_ANSWER_KIND_CODE, which marks the answers of the
    // two handlers above.
    IPartyAnswer(PARTY_CODE_ALLOWED, msg->value, text);
    return 1;
}

// Shows the same notice texts as the answer above, but as plain information: no pending flag
// changes and IPartyAnswer is not called.
int PartyCliOnNotice(const void* record, void*) {
    const ValueRecord* msg = IPartyAs<ValueRecord>(record);
    const wchar_t* text = IPartyNoticeText(msg->value);
    if (!text)
        return IPartyDropped(msg->id, "party notice", msg->value);
    const PartyCliUiText payload = {msg->value, text};
    IPartyBroadcast(UI_MSG_PARTY_TEXT, &payload);
    return 1;
}
