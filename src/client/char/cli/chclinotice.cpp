// Server notices (chcliapi.h): the messages that open or fill windows of the interface, most of
// them relayed as one UI message, a few kept first (the compass point, henchmen, quests, the text
// list, two values); with the receive entries of the messages that pass their fields as they are
// (chcliint.h).
#include <cmath>
#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// The six server dialogs, 0x10000040 onwards.
const uint32_t SERVER_DIALOGS = 6;

// Preferences of a sealed deck that message 222 prepares.
const uint32_t PREF_VALUE_SEALED_SEED = 34;
const uint32_t PREF_VALUE_SEALED_COUNT = 35;
const uint32_t SEALED_DECK_COUNT = 20;
// The first and last of a run of consecutive flag numbers, both included: 73 to 77 is five flags.
const uint32_t PREF_FLAG_DECK_FIRST = 73;
const uint32_t PREF_FLAG_DECK_LAST = 77;

// A mission's reward: the head and the one entry it may point at, in one payload. The quest
// completion panel reads it as {notes, count, rewards, flags held, flags gained}, a reward being
// eight words.
struct RewardEntry {
    // PostReward writes 4 here for both of its messages.
    uint32_t four;
    uint32_t a;
    uint32_t c;
    uint32_t b;
    // Zeroed padding that brings the entry up to the eight words a reader steps over per reward.
    uint32_t unread[4];
};

// When an entry is present it points at `storage` in the same object, so a copy of this struct
// would still point into the original. The payload is good for the duration of the broadcast and
// no longer.
struct RewardMessage {
    const wchar_t* notes;  // none: the server sends the numbers only
    uint32_t count;
    const RewardEntry* entry;
    uint32_t f2;
    uint32_t f1;
    RewardEntry storage;
};

// Shared by both mission-complete messages. The order changes on the way into the payload: b and c
// trade places in the entry, and f2 goes ahead of f1. Both flag words keep their two lowest bits,
// so 6 arrives as 2. Without an entry the receiver sees count 0 and a null pointer, although
// `storage` is filled in anyway.
void PostReward(uint32_t messageId, bool hasEntry, uint32_t a, uint32_t b, uint32_t c, uint32_t f1, uint32_t f2) {
    RewardMessage message = {nullptr, 0, nullptr, f2 & 3, f1 & 3, {4, a, c, b, {}}};
    if (hasEntry) {
        message.count = 1;
        message.entry = &message.storage;
    }
    FrameBroadcast(messageId, &message, 0);
}

// The table owns its names as StrDup copies held by plain pointers, so each is freed before the
// array forgets it.
void FreeQuests(CharCliContext* context) {
    for (CharCliQuest& quest : context->idTextArray)
        MemFree(quest.name);
    context->idTextArray.Clear();
}

void FreeTextList(CharCliContext* context) {
    for (CharCliTextEntry& entry : context->textList)
        MemFree(entry.text);
    context->textList.Clear();
}

}  // namespace

// Nothing is broadcast here, so open windows are not told that the entries are gone. With
// `questsOnly` set the text list survives.
void ICharCliClearTexts(CharCliContext* context, bool questsOnly) {
    FreeQuests(context);
    if (!questsOnly)
        FreeTextList(context);
}

// --- Kept values ---

void CharCliSetServerPoint(float x, float y, uint32_t plane) {
    // A reference into the context, so the assignment below stores the point and the broadcast
    // hands out the kept copy rather than a temporary.
    CharCliPoint& point = ICharCliGetContext()->serverPoint;
    point = {x, y, plane, 0};
    FrameBroadcast(UI_MSG_MAP_POINT_SET, &point, 0);
}

void CharCliSetFormationValue(uint32_t value) {
    // Stored before the broadcast, so a receiver that asks CharCliGetFormationValue already gets
    // the new value.
    ICharCliGetContext()->formationValue = value;
    FrameBroadcast(UI_MSG_PARTY_FORMATION_VALUE, &value, 0);
}

uint32_t CharCliGetFormationValue() {
    return ICharCliGetContext()->formationValue;
}

void CharCliSetSummaryValue(uint32_t value) {
    // Unlike the formation value this one is kept silently; readers have to fetch it with
    // CharCliGetSummaryValue.
    ICharCliGetContext()->summaryValue = value;
}

uint32_t CharCliGetSummaryValue() {
    return ICharCliGetContext()->summaryValue;
}

void CharCliHenchmanAdd(uint32_t agent) {
    TArray<uint32_t>& list = ICharCliGetContext()->idList;
    uint32_t index = 0;
    // The failed search leaves in `index` the place that keeps the list sorted: adding 5 to {3, 9}
    // gives index 1 and {3, 5, 9}. An agent already listed is dropped without a second broadcast.
    if (ArraySortedFind4(list, agent, &index))
        return;
    ICharCliArrayInsert(list, index, agent);
    FrameBroadcast(UI_MSG_HENCHMAN_ADDED, &agent, 0);
}

// --- Quests and the text list ---

void CharCliQuestAdd(uint32_t quest, uint32_t value, const wchar_t* name) {
    TArray<CharCliQuest>& quests = ICharCliGetContext()->idTextArray;
    uint32_t index = 0;
    // Tested before the limit, so a quest that is already known is passed over quietly even when
    // the table is full, and its stored name and value stay as they were.
    if (ArraySortedFind(quests, quest, &index))
        return;
    if (quests.Count() >= CHAR_QUESTS_MAX) {
        LogMsg(2, "CharCliQuestAdd (quest %u): table full at %u quests", quest, CHAR_QUESTS_MAX);
        return;
    }
    // The table takes its own copy of the name, while the message below carries the caller's
    // pointer. A receiver that wants to keep the text has to copy it.
    ICharCliArrayInsert(quests, index, CharCliQuest{quest, StrDup(name), value});
    struct {
        uint32_t quest;
        const wchar_t* name;
        uint32_t value;
    } message = {quest, name, value};
    FrameBroadcast(UI_MSG_QUEST_ADDED, &message, 0);
}

void CharCliQuestSetDone(uint32_t quest) {
    uint32_t index = 0;
    CharCliQuest* entry = ArraySortedFind(ICharCliGetContext()->idTextArray, quest, &index);
    if (!entry)
        return;
    // Or-ed in, so the other flag bits survive. A repeated notice changes nothing in the table but
    // is broadcast again.
    entry->flags |= CHAR_QUEST_FLAG_DONE;
    FrameBroadcast(UI_MSG_QUEST_DONE, &quest, 0);
}

void CharCliQuestRename(uint32_t quest, const wchar_t* name) {
    uint32_t index = 0;
    CharCliQuest* entry = ArraySortedFind(ICharCliGetContext()->idTextArray, quest, &index);
    if (!entry)
        return;
    MemFree(entry->name);
    // The entry can be changed in place because the table is ordered by quest id, not by name.
    entry->name = StrDup(name);
    FrameBroadcast(UI_MSG_QUEST_RENAMED, &quest, 0);
}

// The quest must be in the table; an unknown id fails the assertion instead of returning nothing.
// The text handed out is the table's own copy, valid until that quest is renamed or the table is
// cleared. A null name comes out as an empty string.
void CharCliIdTextGet(uint32_t quest, CharCliIdText* out) {
    uint32_t index = 0;
    const CharCliQuest* entry = ArraySortedFind(ICharCliGetContext()->idTextArray, quest, &index);
    ASSERT_MSG(entry, "idTextEntry");
    out->text = entry->name ? entry->name : L"";
    out->flags = entry->flags;
}

void CharCliTextListStart() {
    const uint32_t message[3] = {0, 0, 1};
    // The cast is there because FrameBroadcast takes a non-const payload; the kept list is left
    // untouched by this notice.
    FrameBroadcast(UI_MSG_TEXT_LIST_START, const_cast<uint32_t*>(message), 0);
}

void CharCliTextListAdd(const wchar_t* text, uint32_t value) {
    CharCliContext* context = ICharCliGetContext();
    // A text beyond the limit is logged and dropped, and no window hears of it.
    if (context->textList.Count() >= CHAR_TEXT_LIST_MAX) {
        LogMsg(2, "CharCliTextListAdd: list full at %u texts", CHAR_TEXT_LIST_MAX);
        return;
    }
    // Appended in order of arrival with no search, so equal texts are kept as separate entries.
    context->textList.Add({value, StrDup(text)});
    struct {
        const wchar_t* text;
        uint32_t value;
    } message = {text, value};
    FrameBroadcast(UI_MSG_TEXT_LIST_ADDED, &message, 0);
}

void CharCliTextListClear() {
    // Emptied first, so a receiver that looks at the list during the broadcast finds nothing left.
    FreeTextList(ICharCliGetContext());
    FrameBroadcast(UI_MSG_TEXT_LIST_CLEARED, nullptr, 0);
}

// --- Relays ---

void CharCliCameraEffect(uint32_t a, uint32_t b) {
    struct {
        uint32_t b;
        // `a` counts fifths: 5 gives 1.0 and 7 gives 1.4. The conversion to float comes before the
        // division, so the fraction is kept.
        float scale;
    } message = {b, float(a) / 5.0f};
    FrameBroadcast(UI_MSG_CAMERA_EFFECT, &message, 0);
}

void CharCliQuestCompleteMission(uint32_t a, uint32_t b, uint32_t c) {
    // Three zeros mean no reward, and the message then goes out with an empty list. This variant
    // has no flags to report, hence the two zeros at the end.
    PostReward(UI_MSG_QUEST_COMPLETE_MISSION, a || b || c, a, b, c, 0, 0);
}

void CharCliQuestCompleteMissionNonMedal(uint32_t f1, uint32_t f2, uint32_t a, uint32_t b, uint32_t c) {
    // Here a and c decide whether an entry is attached; b travels inside it but does not bring one
    // about.
    PostReward(UI_MSG_QUEST_COMPLETE_MISSION_NON_MEDAL, a || c, a, b, c, f1, f2);
}

void CharCliGameNotice(uint32_t value) {
    FrameBroadcast(UI_MSG_GAME_NOTICE, &value, 0);
}

void CharCliNpcInteractNotice(uint32_t a, const wchar_t* text, uint32_t c, uint32_t d) {
    CharCliNpcButton message = {a, text, c, d};
    FrameBroadcast(UI_MSG_NPC_INTERACT, &message, 0);
}

void CharCliSkillOffer(uint32_t a, uint32_t skill) {
    // The skill moves to the front, and the third word tells the window whether the character
    // already knows it.
    uint32_t message[3] = {skill, a, CharCliSkillIsKnown(skill)};
    FrameBroadcast(UI_MSG_SKILL_OFFER, message, 0);
}

void CharCliServerNotice(const uint32_t* fields) {
    uint32_t a = fields[0];
    uint32_t kind = fields[1];
    uint32_t flags = fields[2];
    // The kind is added to a message id below, so this bound keeps the sum within the six dialogs.
    if (kind >= SERVER_DIALOGS)
        return;
    uint32_t message[3] = {a, 0, 0};
    if (kind == 0) {
        message[1] = flags & 1;
        // The bit stays in its place, so this word is 0 or 2, not 0 or 1: flags 3 gives the words
        // 1 and 2.
        message[2] = flags & 2;
    } else if (kind == 2) {
        message[1] = flags;
    }
    // The six dialog ids must stay consecutive in the order of the kinds. Kind 1 sends `a` with
    // two zeros, and kinds 3 to 5 send no payload at all.
    FrameBroadcast(UI_MSG_SERVER_DIALOG_A + kind, kind < 3 ? message : nullptr, 0);
}

void CharCliMinimapDraw(uint32_t a, uint32_t b, uint32_t count, const CharCliKnot* knots) {
    struct {
        uint32_t a;
        uint32_t b;
        uint32_t count;
        const CharCliKnot* knots;
    } message = {a, b, count, knots};
    FrameBroadcast(UI_MSG_MINIMAP_DRAW, &message, 0);
}

void CharCliMinimapPing(const CharCliKnot* point, uint32_t value) {
    struct {
        int32_t x;
        int32_t y;
        uint32_t value;
    } message = {point->x, point->y, value};
    FrameBroadcast(UI_MSG_MINIMAP_PING, &message, 0);
}

void CharCliGameDialogText(uint32_t agent, const wchar_t* name, const wchar_t* text, uint32_t first) {
    CharCliGameDialogLine message = {agent, name, text, 0, first};
    FrameBroadcast(UI_MSG_GAME_DIALOG_TEXT, &message, 0);
}

void CharCliAgentTextNotice(uint32_t agent, const wchar_t* text) {
    struct {
        uint32_t agent;
        const wchar_t* text;
        uint32_t zero[2];
    } message = {agent, text, {0, 0}};
    FrameBroadcast(UI_MSG_AGENT_TEXT_NOTICE, &message, 0);
}

void CharCliGameDialogItem(uint32_t a, const wchar_t* text1, uint32_t b, const wchar_t* text2, uint32_t c) {
    struct {
        uint32_t a;
        const wchar_t* text1;
        uint32_t b;
        const wchar_t* text2;
        uint32_t c;
    } message = {a, text1, b, text2, c};
    FrameBroadcast(UI_MSG_GAME_DIALOG_ITEM, &message, 0);
}

void CharCliVendorUnlockHeroList(uint32_t first, uint32_t count, const uint32_t* rows) {
    struct {
        uint32_t first;
        uint32_t count;
        const uint32_t* rows;
    } message = {first, count, rows};
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_HERO_LIST, &message, 0);
}

void CharCliDeckPrepare(uint32_t agent, uint32_t seed) {
    // The preferences are written before either broadcast, so a receiver that reads them back
    // finds the new deck's values.
    PrefSetValue(PREF_VALUE_SEALED_SEED, seed);
    PrefSetValue(PREF_VALUE_SEALED_COUNT, SEALED_DECK_COUNT);
    for (uint32_t flag = PREF_FLAG_DECK_FIRST; flag <= PREF_FLAG_DECK_LAST; ++flag)
        PrefSetFlag(flag, 1);
    // The seed travels in the last argument, with no payload.
    FrameBroadcast(UI_MSG_DECK_PREPARE, nullptr, seed);
    FrameBroadcast(UI_MSG_SKILLBAR_CHANGED, &agent, 0);
}

void CharCliPartySearchNotice(const wchar_t* name, uint32_t value) {
    struct {
        uint32_t value;
        const wchar_t* name;
    } message = {value, name};
    FrameBroadcast(UI_MSG_PARTY_SEARCH_NOTICE, &message, 0);
}

// --- Receive entries of the messages that pass their fields as they are ---

namespace {

// The common layout of the word-only messages. Message 149 uses all five words; the others use
// fewer, and a case should read no further than its own message's fields.
struct Words {
    uint32_t id;
    uint32_t word[5];
};

// The text lies inside the record, so a pointer to it passed on by the receive entry is good no
// longer than the record itself.
struct NpcRecord {
    uint32_t id;
    uint32_t a;
    wchar_t text[128];
    uint32_t c;
    uint32_t d;
};

struct AgentTextRecord {
    uint32_t id;
    uint32_t agent;
    wchar_t text[122];
};

struct TextValueRecord {
    uint32_t id;
    wchar_t text[128];
    uint32_t value;
};

struct QuestRecord {
    uint32_t id;
    uint32_t quest;
    uint32_t value;
    wchar_t name[128];
};

struct QuestNameRecord {
    uint32_t id;
    uint32_t quest;
    wchar_t name[128];
};

struct NameByteRecord {
    uint32_t id;
    wchar_t name[32];
    uint32_t value;
};

}  // namespace

// The notices whose fields are words, by message id.
int ICharCliOnNoticeWords(const void* record, void*) {
    const Words* msg = ICharCliAs<Words>(record);
    const uint32_t* w = msg->word;
    switch (msg->id) {
    case 102: {
        float x = ICharCliAsFloat(w[0]);
        float y = ICharCliAsFloat(w[1]);
        // An infinity or NaN in either coordinate rejects the whole point, and the kept one stays.
        // The warning shows x if x is the bad one, otherwise y.
        if (!std::isfinite(x) || !std::isfinite(y))
            return MsgWarnIgnored(msg->id, "point", std::isfinite(x) ? y : x);
        CharCliSetServerPoint(x, y, w[2]);
        break;
    }
    case 106: CharCliCameraEffect(w[0], w[1]); break;
    case 107: CharCliQuestCompleteMission(w[0], w[1], w[2]); break;
    case 111: CharCliSetFormationValue(w[0]); break;
    case 112:
        // The id is checked before it can enter the kept list. A rejected agent still ends in the
        // normal return of 1.
        if (!ICharCliBadAgent(msg->id, w[0]))
            CharCliHenchmanAdd(w[0]);
        break;
    case 122: CharCliGameNotice(w[0]); break;
    case 123: CharCliSetSummaryValue(w[0]); break;
    // Accepted with no effect; without this case the message would run into the assertion below.
    case 124: break;
    case 129: CharCliSkillOffer(w[0], w[1]); break;
    // The two flag words come first in this message, ahead of the three reward numbers.
    case 149: CharCliQuestCompleteMissionNonMedal(w[0], w[1], w[2], w[3], w[4]); break;
    case 183: CharCliTextListStart(); break;
    case 185: CharCliTextListClear(); break;
    case 187: CharCliQuestSetDone(w[0]); break;
    case 222:
        if (!ICharCliBadAgent(msg->id, w[0]))
            CharCliDeckPrepare(w[0], w[1]);
        break;
    // Each message id routed to this function needs a case above, even if there is nothing to do
    // for it.
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}

int ICharCliOnNpcInteract(const void* record, void*) {
    const NpcRecord* msg = ICharCliAs<NpcRecord>(record);
    CharCliNpcInteractNotice(msg->a, msg->text, msg->c, msg->d);
    return 1;
}

int ICharCliOnAgentTextNotice(const void* record, void*) {
    const AgentTextRecord* msg = ICharCliAs<AgentTextRecord>(record);
    if (!ICharCliBadAgent(msg->id, msg->agent))
        CharCliAgentTextNotice(msg->agent, msg->text);
    return 1;
}

int ICharCliOnTextListAdd(const void* record, void*) {
    const TextValueRecord* msg = ICharCliAs<TextValueRecord>(record);
    CharCliTextListAdd(msg->text, msg->value);
    return 1;
}

int ICharCliOnQuestAdd(const void* record, void*) {
    const QuestRecord* msg = ICharCliAs<QuestRecord>(record);
    CharCliQuestAdd(msg->quest, msg->value, msg->name);
    return 1;
}

int ICharCliOnQuestRename(const void* record, void*) {
    const QuestNameRecord* msg = ICharCliAs<QuestNameRecord>(record);
    CharCliQuestRename(msg->quest, msg->name);
    return 1;
}

int ICharCliOnPartySearchNotice(const void* record, void*) {
    const NameByteRecord* msg = ICharCliAs<NameByteRecord>(record);
    CharCliPartySearchNotice(msg->name, msg->value);
    return 1;
}
