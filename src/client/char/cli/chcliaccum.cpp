// Accumulated lists, records and score words, the dialogue stream of a speaking agent, vendor
// relays and content requests (chcliapi.h); with the receive entries of their messages
// (chcliint.h).
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/download/dnapi.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

// The unlock quote's kind.
const uint32_t UNLOCK_QUOTE_KIND = 15;
// Dialogue kinds with a tail of their own.
const uint32_t DIALOG_KIND_PAIRS = 10;
const uint32_t DIALOG_KIND_THREE = 12;
const uint32_t DIALOG_KIND_TWO = 13;
// How a content file the server names is asked for.
const uint32_t DOWNLOAD_FLAGS_SERVER_FILE = 0x14;

// The dialogue's speaker, and whether the next element opens its window anew.
struct DialogSpeaker {
    uint32_t agent = 0;
    uint32_t isNew = 0;
} s_speaker;

// What an element's tail holds. The service page of a kind reads its tail as that kind's shape:
// the server names the kind and, by the message it sends, the tail, so an element whose tail
// lacks what its kind's page reads would be read past its end and is dropped.
const uint32_t TAIL_WORD = 0x1;         // a first word
const uint32_t TAIL_SECOND_WORD = 0x2;  // a second word after it
const uint32_t TAIL_PRICE_LIST = 0x4;   // CharCliDialogPriceList
const uint32_t TAIL_ITEM_TEXT = 0x8;    // CharCliDialogItemText
const uint32_t TAIL_PAIRS = 0x10;       // a count and twice as many words
const uint32_t TAIL_LIST = 0x20;        // a count and as many words
const uint32_t TAIL_WORDS = TAIL_WORD | TAIL_SECOND_WORD;

// The kinds whose pages read a tail: the merchant's and the crafter's goods, the collector's
// item, the guild services, the faction contribution, the skills, the trader's buy and sell.
const uint32_t DIALOG_KIND_BUY = 1;
const uint32_t DIALOG_KIND_COLLECT = 2;
const uint32_t DIALOG_KIND_CRAFT = 3;
const uint32_t DIALOG_KIND_GUILD_SERVICES = 5;
const uint32_t DIALOG_KIND_FACTION = 6;
const struct {
    uint32_t kind;
    uint32_t reads;
} KIND_TAILS[] = {
    {DIALOG_KIND_BUY, TAIL_PRICE_LIST},   {DIALOG_KIND_COLLECT, TAIL_ITEM_TEXT},
    {DIALOG_KIND_CRAFT, TAIL_PRICE_LIST}, {DIALOG_KIND_GUILD_SERVICES, TAIL_WORDS},
    {DIALOG_KIND_FACTION, TAIL_WORD},     {DIALOG_KIND_PAIRS, TAIL_PAIRS},
    {DIALOG_KIND_THREE, TAIL_WORDS},      {DIALOG_KIND_TWO, TAIL_WORDS},
};

uint32_t KindReads(uint32_t kind) {
    for (const auto& entry : KIND_TAILS) {
        if (entry.kind == kind)
            return entry.reads;
    }
    return 0;
}

// Posts a dialogue element: the head, then `tail`, which holds `holds`, in one payload.
template <class Tail>
void PostDialog(uint32_t kind, uint32_t word, const Tail& tail, uint32_t holds) {
    const uint32_t reads = KindReads(kind);
    if ((holds & reads) != reads) {
        LogMsg(2, "CharCliDialog: a service of kind %u without the data its page reads; dropped", kind);
        return;
    }
    CharCliDialogMessage<Tail> message = {{kind, s_speaker.agent, word, s_speaker.isNew}, tail};
    FrameBroadcast(UI_MSG_AGENT_DIALOG, &message, 0);
    s_speaker.isNew = 0;
}

struct NoTail {};

// Appends `count` items to `list` within its cap; the rest are dropped with a warning.
void AppendCapped(TArray<uint32_t>* list, uint32_t count, const uint32_t* items, uint32_t cap, const char* name) {
    uint32_t room = list->Count() < cap ? cap - list->Count() : 0;
    if (count > room)
        LogMsg(2, "%s: list full at %u items", name, cap);
    list->AddRange(items, count < room ? count : room);
}

TArray<uint32_t>& List(uint32_t index) {
    return ICharCliGetContext()->accumIntList[index];
}

}  // namespace

// --- Integer lists ---

void CharCliIntListAppend(uint32_t list, uint32_t count, const uint32_t* items) {
    ASSERT(list < 2);
    AppendCapped(&List(list), count, items, CHAR_ACCUM_LIST_MAX, "CharCliIntListAppend");
}

void CharCliVendorUnlockItemList(uint32_t a) {
    struct {
        uint32_t a;
        uint32_t count;
        const uint32_t* items;
    } message = {a, List(0).Count(), List(0).Ptr()};
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_ITEM_LIST, &message, 0);
    List(0).SetCount(0);
}

void CharCliVendorTradeList(uint32_t a) {
    ASSERT_MSG(List(0).Count() == List(1).Count(),
               "context->accumIntList[0].Count() == context->accumIntList[1].Count()");
    struct {
        uint32_t a;
        uint32_t count;
        const uint32_t* list0;
        const uint32_t* list1;
    } message = {a, List(0).Count(), List(0).Ptr(), List(1).Ptr()};
    FrameBroadcast(UI_MSG_VENDOR_TRADE_LIST, &message, 0);
    List(0).SetCount(0);
    List(1).SetCount(0);
}

void CharCliIntListsDialog() {
    struct {
        uint32_t count1;
        const uint32_t* list1;
        uint32_t count0;
        const uint32_t* list0;
    } message = {List(1).Count(), List(1).Ptr(), List(0).Count(), List(0).Ptr()};
    FrameBroadcast(UI_MSG_INT_LISTS_DIALOG, &message, 0);
    List(0).SetCount(0);
    List(1).SetCount(0);
}

void CharCliVendorUnlockSkillList(uint32_t a) {
    struct {
        uint32_t a;
        uint32_t count0;
        const uint32_t* list0;
        uint32_t count1;
        const uint32_t* list1;
    } message = {a, List(0).Count(), List(0).Ptr(), List(1).Count(), List(1).Ptr()};
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_SKILL_LIST, &message, 0);
    List(0).SetCount(0);
    List(1).SetCount(0);
}

// --- Records and score words ---

void CharCliRecordAppend(const uint32_t* words) {
    TArray<CharCliAccumRecord>& records = ICharCliGetContext()->accumRecords;
    if (records.Count() >= CHAR_ACCUM_LIST_MAX) {
        LogMsg(2, "CharCliRecordAppend: list full at %u records", CHAR_ACCUM_LIST_MAX);
        return;
    }
    CharCliAccumRecord record = {};
    std::memcpy(record.word, words, 4 * sizeof(uint32_t));
    records.Add(record);
}

void CharCliQuestCompleteMissionMedal(uint32_t medal, const wchar_t* text) {
    TArray<CharCliAccumRecord>& records = ICharCliGetContext()->accumRecords;
    struct {
        const wchar_t* text;
        uint32_t count;
        const CharCliAccumRecord* records;
        uint32_t medal;
    } message = {text, records.Count(), records.Ptr(), medal};
    FrameBroadcast(UI_MSG_QUEST_COMPLETE_MISSION_MEDAL, &message, 0);
    records.Clear();
}

void CharCliScoreDataAppend(uint32_t count, const uint32_t* words) {
    AppendCapped(&ICharCliGetContext()->accumScoreData, count, words, CHAR_SCORE_WORDS_MAX, "CharCliScoreDataAppend");
}

void CharCliScoreTableReplace(uint32_t sliceCount, uint32_t mask) {
    TArray<uint32_t>& words = ICharCliGetContext()->accumScoreData;
    CharCliScoreSetAll(sliceCount, mask, words.Count(), words.Ptr());
    words.Clear();
    FrameBroadcast(UI_MSG_SCORE_TABLE_REPLACED, nullptr, 0);
}

void CharCliScoreTableUpdate(uint32_t timeSlice, uint32_t mask) {
    CharCliContext* context = ICharCliGetContext();
    CharCliScoreAddSlice(timeSlice, mask, context->accumScoreData.Count(), context->accumScoreData.Ptr());
    context->accumScoreData.SetCount(0);
    uint32_t slices = context->scoreTable.timeSliceCount;
    FrameBroadcast(UI_MSG_SCORE_TABLE_UPDATED, &slices, 0);
}

// --- The dialogue stream ---

void CharCliDialogSetSpeaker(uint32_t agent) {
    CharCliContext* context = ICharCliGetContext();
    if (context->playerControlledChar)
        CharCliCharFaceAgent(context->playerControlledChar, agent);
    s_speaker.agent = agent;
    s_speaker.isNew = 1;
}

void CharCliDialogValue(uint32_t kind, uint32_t value) {
    PostDialog(kind, value, NoTail(), 0);
}

void CharCliDialogText(uint32_t kind, const wchar_t* text) {
    TArray<uint32_t>& list = List(0);
    ASSERT_MSG(list.Count() >= 1, "context->accumIntList[0].Count() >= 1");
    CharCliDialogItemText tail = {1.0f, list.Count() - 1, list.Ptr() + 1, text, list[0]};
    PostDialog(kind, 0, tail, TAIL_ITEM_TEXT);
    list.SetCount(0);
}

void CharCliDialogList(uint32_t kind, uint32_t value, uint32_t count, const uint32_t* items) {
    struct {
        uint32_t count;
        const uint32_t* items;
    } tail = {count, items};
    PostDialog(kind, value, tail, TAIL_LIST);
}

void CharCliDialogPair(uint32_t kind, uint32_t a, uint32_t b) {
    CharCliDialogWordPair tail = {a, b};
    PostDialog(kind, 0, tail, TAIL_WORDS);
}

void CharCliDialogOne(uint32_t kind, uint32_t a) {
    PostDialog(kind, 0, a, TAIL_WORD);
}

void CharCliDialogFloat(uint32_t kind, float x) {
    TArray<uint32_t>& list = List(0);
    CharCliDialogPriceList tail = {x, list.Count(), list.Ptr()};
    PostDialog(kind, 0, tail, TAIL_PRICE_LIST);
    list.SetCount(0);
}

void CharCliDialogFlags(uint32_t kind) {
    TArray<uint32_t>& list = List(0);
    if (kind == DIALOG_KIND_PAIRS) {
        // Each item splits into its low 31 bits and its top bit.
        TArray<uint32_t> pairs;
        pairs.SetCount(2 * list.Count());
        for (uint32_t i = 0; i < list.Count(); ++i) {
            pairs[2 * i] = list[i] & 0x7FFFFFFF;
            pairs[2 * i + 1] = list[i] >> 31;
        }
        struct {
            uint32_t count;
            const uint32_t* pairs;
        } tail = {list.Count(), pairs.Ptr()};
        PostDialog(kind, 0, tail, TAIL_PAIRS);
    }
    list.SetCount(0);
}

void CharCliDialogWords(uint32_t kind, uint32_t a, uint32_t b, uint32_t c) {
    if (kind == DIALOG_KIND_THREE) {
        struct {
            uint32_t a;
            uint32_t b;
            uint32_t c;
        } words = {a, b, c};
        PostDialog(kind, 0, words, TAIL_WORDS);
    } else if (kind == DIALOG_KIND_TWO) {
        struct {
            uint32_t a;
            uint32_t b;
        } words = {a, b};
        PostDialog(kind, 0, words, TAIL_WORDS);
    }
}

// --- Vendor relays and content requests ---

void CharCliVendorTransactFailed(uint32_t code, uint32_t detail) {
    uint32_t message[2] = {code, detail};
    FrameBroadcast(UI_MSG_VENDOR_TRANSACT_FAILED, message, 0);
}

void CharCliVendorTransactDone(uint32_t code) {
    FrameBroadcast(UI_MSG_VENDOR_TRANSACT_DONE, &code, 0);
}

void CharCliVendorUnlockQuote(uint32_t a, uint32_t b) {
    uint32_t message[3] = {UNLOCK_QUOTE_KIND, a, b};
    FrameBroadcast(UI_MSG_VENDOR_UNLOCK_QUOTE, message, 0);
}

void CharCliVendorTradeQuote(uint32_t a, uint32_t b) {
    uint32_t message[2] = {a, b};
    FrameBroadcast(UI_MSG_VENDOR_TRADE_QUOTE, message, 0);
}

void CharCliRequestContent(uint32_t fileId) {
    TArray<uint32_t>& ids = ICharCliGetContext()->downloadIdArray;
    uint32_t index = 0;
    if (ArraySortedFind4(ids, fileId, &index))
        return;
    ICharCliArrayInsert(ids, index, fileId);
    DownloadRequestFiles(1, &fileId, DOWNLOAD_FLAGS_SERVER_FILE);
}

// --- Receive entries ---

namespace {

struct ListRecord {
    uint32_t id;
    uint32_t count;
    uint32_t items[64];
};

struct SelectorListRecord {
    uint32_t id;
    uint32_t selector;
    uint32_t count;
    uint32_t items[16];
};

struct WordsRecord {
    uint32_t id;
    uint32_t word[4];
};

struct MedalRecord {
    uint32_t id;
    uint32_t medal;
    wchar_t text[128];
};

struct DialogTextRecord {
    uint32_t id;
    uint32_t kind;
    wchar_t text[122];
};

struct DialogListRecord {
    uint32_t id;
    uint32_t kind;
    uint32_t value;
    uint32_t count;
    uint32_t items[16];
};

}  // namespace

// Messages 131, 214 (list 0), 215, 248 (list 1) and 190 (score words).
int ICharCliOnListAppend(const void* record, void*) {
    const ListRecord* msg = static_cast<const ListRecord*>(record);
    if (msg->id == 190)
        CharCliScoreDataAppend(msg->count, msg->items);
    else
        CharCliIntListAppend(msg->id == 131 || msg->id == 214 ? 0 : 1, msg->count, msg->items);
    return 1;
}

int ICharCliOnListAppendSelected(const void* record, void*) {
    const SelectorListRecord* msg = static_cast<const SelectorListRecord*>(record);
    CharCliIntListAppend(msg->selector ? 1 : 0, msg->count, msg->items);
    return 1;
}

// The messages of words: 105, 132, 133, 151, 192 to 195, 197, 199 to 205, 211, 224 and 246.
int ICharCliOnAccumWords(const void* record, void*) {
    const WordsRecord* msg = static_cast<const WordsRecord*>(record);
    const uint32_t* w = msg->word;
    switch (msg->id) {
    case 132: CharCliVendorUnlockItemList(w[0]); break;
    case 133:
        // Lists that do not pair up are no trade list: the sequence starts again.
        if (List(0).Count() != List(1).Count()) {
            MsgWarnIgnored(msg->id, "lists of unequal length", List(0).Count());
            List(0).SetCount(0);
            List(1).SetCount(0);
            break;
        }
        CharCliVendorTradeList(w[0]);
        break;
    case 151: CharCliRecordAppend(w); break;
    case 192:
    case 193: {
        // The table takes three words per score per slice, and slices in order; other data is
        // dropped with its sequence.
        CharCliContext* context = ICharCliGetContext();
        uint32_t slices = msg->id == 192 ? w[0] : 1;
        if (!CharCliScoreFits(slices, w[1], context->accumScoreData.Count()) ||
            (msg->id == 193 && w[0] != context->scoreTable.timeSliceCount)) {
            MsgWarnIgnored(msg->id, "score data for slice", w[0]);
            context->accumScoreData.SetCount(0);
            break;
        }
        if (msg->id == 192)
            CharCliScoreTableReplace(w[0], w[1]);
        else
            CharCliScoreTableUpdate(w[0], w[1]);
        break;
    }
    case 194: CharCliDialogValue(w[0], w[1]); break;
    case 195:
        if (!ICharCliBadAgent(msg->id, w[0]))
            CharCliDialogSetSpeaker(w[0]);
        break;
    case 197: CharCliVendorTransactFailed(w[0], w[1]); break;
    case 199: CharCliDialogPair(w[0], w[1], w[2]); break;
    case 200: CharCliDialogOne(w[0], w[1]); break;
    case 201:
        CharCliDialogFloat(w[0], ICharCliAsFloat(w[1]));
        break;
    case 202: CharCliDialogFlags(w[0]); break;
    case 203: CharCliVendorTransactDone(w[0]); break;
    case 204: CharCliDialogWords(w[0], w[1], w[2], w[3]); break;
    case 205: CharCliVendorUnlockQuote(w[0], w[1]); break;
    case 211: CharCliIntListsDialog(); break;
    case 224: CharCliVendorUnlockSkillList(w[0]); break;
    case 246: CharCliVendorTradeQuote(w[0], w[1]); break;
    case 105:
        if (!w[0] || w[0] > FILE_ID_NAME_LAST)
            return MsgWarnIgnored(msg->id, "file id", w[0]);
        CharCliRequestContent(w[0]);
        break;
    default: ASSERT_NO_SWITCH_CASE(msg->id);
    }
    return 1;
}

int ICharCliOnMedal(const void* record, void*) {
    const MedalRecord* msg = static_cast<const MedalRecord*>(record);
    CharCliQuestCompleteMissionMedal(msg->medal, msg->text);
    return 1;
}

// Message 196: the text's element carries list 0, whose first item it needs.
int ICharCliOnDialogText(const void* record, void*) {
    const DialogTextRecord* msg = static_cast<const DialogTextRecord*>(record);
    if (!List(0).Count())
        return MsgWarnIgnored(msg->id, "dialogue text without its list", 0);
    CharCliDialogText(msg->kind, msg->text);
    return 1;
}

// Message 198: the items are copied before the call, as the element's tail points at them.
int ICharCliOnDialogList(const void* record, void*) {
    const DialogListRecord* msg = static_cast<const DialogListRecord*>(record);
    uint32_t items[16];
    std::memcpy(items, msg->items, sizeof(items));
    CharCliDialogList(msg->kind, msg->value, msg->count, items);
    return 1;
}
