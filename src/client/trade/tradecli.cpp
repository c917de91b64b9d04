// The trade client (tradecli.h): its record in the trade slot, the requests with their one
// request in flight, and the server's answers.
#include "client/trade/tradecli.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "client/trade/tradecliui.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"

namespace {

// The kind of the request in flight. The server's answer does not say which request it is for, so
// this stored kind alone decides what AnswerDone and AnswerRefused change. The numbers are not the
// message codes of TradeSend: accepting is 2 here and 7 there.
enum TradeRequest : uint32_t {
    REQUEST_NONE = 0,
    REQUEST_CLOSE = 1,
    REQUEST_ACCEPT = 2,
    REQUEST_ITEM_ADD = 3,
    REQUEST_ACCEPT_CANCEL = 4,
    REQUEST_ITEM_REMOVE = 5,
    REQUEST_OFFER_MODIFY = 6,
    REQUEST_OFFER_SUBMIT = 7,
};

// Message codes the client sends.
enum TradeSend : uint32_t {
    // Sent straight from TradeCliOnAsked, so it has no request kind and does not make the client
    // busy.
    SEND_ANSWER = 0,
    SEND_CLOSE = 1,
    SEND_ITEM_ADD = 2,
    SEND_OFFER_SUBMIT = 3,
    SEND_ACCEPT_CANCEL = 4,
    SEND_ITEM_REMOVE = 5,
    SEND_OFFER_MODIFY = 6,
    SEND_ACCEPT = 7,
};

enum TradeAnswer : uint32_t {
    ANSWER_DONE = 0,
    ANSWER_REFUSED = 1,
    ANSWER_CANCELLED = 2,
    // The one known answer that leaves the request in flight; a further answer has to settle it.
    ANSWER_WAITING = 3,
};


// Agents are 16-bit ids, 0 meaning none.
const uint32_t AGENT_ID_LAST = 0xFFFF;
// A partner offers no more than a trade window shows; a flood stops here.
const uint32_t PARTNER_ITEMS_LIMIT = 256;

// One side's offer. The own side changes only once the server confirms a request, the partner's as
// its messages arrive.
struct TradeOffer {
    uint32_t value = 0;
    TArray<TradeItem> items{32};
};

struct TradeCliContext {
    uint32_t flags = 0;
    uint32_t request = REQUEST_NONE;
    // Kept until the answer comes, since that is when they are applied: item id and quantity for
    // adding and removing, the gold for submitting, and 0 for the other kinds.
    uint32_t argument1 = 0;
    uint32_t argument2 = 0;
    TradeOffer own;
    TradeOffer partner;
    wchar_t* partnerName = nullptr;

    ~TradeCliContext() { MemFree(partnerName); }
};

// The initialiser runs during static initialisation and registers how the slot's context is made
// and destroyed; the bool exists only to make that happen. Both functions must agree on the type
// behind the void pointer, as must the cast in Context.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_TRADE,
                       [] { return static_cast<void*>(MemNewObject<TradeCliContext>(__FILE__, __LINE__)); });
    PropRegisterDestroy(PROP_SLOT_TRADE, [](void* value) { MemDeleteObject(static_cast<TradeCliContext*>(value)); });
    return true;
}();

TradeCliContext* Context() {
    TradeCliContext* context = static_cast<TradeCliContext*>(PropGet(PROP_SLOT_TRADE));
    ASSERT(context);
    return context;
}

// Without words the receivers still get a pointer to a readable zero. They must not write through
// the pointer, which may lead to constant data, nor keep it, as most callers pass a local array.
void Post(uint32_t msgId, const uint32_t* words = nullptr) {
    static const uint32_t none = 0;
    FrameBroadcast(msgId, const_cast<uint32_t*>(words ? words : &none), 0);
}

// The first word is the TradeSend code. The size is in bytes, so {SEND_OFFER_SUBMIT, 500} goes out
// as 8.
void Send(std::initializer_list<uint32_t> words) {
    if (MsgConn* conn = GcGameGetConn())
        MsgSend(conn, uint32_t(words.size() * sizeof(uint32_t)), words.begin());
}

// Starts request `kind` when none is in flight: stores it with its arguments and sends `words`.
uint32_t Request(uint32_t kind, uint32_t argument1, uint32_t argument2, std::initializer_list<uint32_t> words) {
    // Nothing here tests for a request in flight: every caller checks Busy first. Otherwise the
    // older kind and arguments would be overwritten and its answer applied to the new request.
    TradeCliContext* context = Context();
    context->request = kind;
    context->argument1 = argument1;
    context->argument2 = argument2;
    Send(words);
    return 1;
}

bool Busy() {
    return Context()->request != REQUEST_NONE;
}

// Only tells the window; the list itself stays filled until TradeCliReset.
void WithdrawOwnItems() {
    for (const TradeItem& item : Context()->own.items)
        Post(UI_MSG_TRADE_ITEM_REMOVED, &item.itemId);
}

// The end of a trade: the own items are withdrawn in the window, then everything is forgotten.
void EndTrade(uint32_t msgId) {
    // The order counts: the reset empties the list this call walks through, and receivers of the
    // final message can still read both offers and the flags.
    WithdrawOwnItems();
    Post(msgId);
    TradeCliReset();
}

void ClearArguments(TradeCliContext* context) {
    context->argument1 = 0;
    context->argument2 = 0;
}

// Carries out the pending request now that the server has agreed. Accepting has no case, because
// TradeCliAccept already set its flag when it sent.
void AnswerDone(TradeCliContext* context) {
    switch (context->request) {
    case REQUEST_CLOSE:
        // The window closes on this answer as on a cancel; a trade left open here would make the
        // next one start with this one's flags and offer.
        WithdrawOwnItems();
        TradeCliReset();
        break;
    case REQUEST_ITEM_ADD: {
        const TradeItem item = {context->argument1, context->argument2};
        context->own.items.Add(item);
        const uint32_t payload[] = {item.itemId, 0};
        Post(UI_MSG_TRADE_ITEM_ADDED, payload);
        break;
    }
    case REQUEST_ACCEPT_CANCEL:
        // Dropping the submitted flag too is what lets the player submit again, as
        // TradeCliOfferSubmit refuses while it is set.
        context->flags &= ~(TRADE_FLAG_SUBMITTED | TRADE_FLAG_ACCEPTED);
        break;
    case REQUEST_ITEM_REMOVE:
        for (uint32_t i = 0; i < context->own.items.Count(); ++i) {
            // A copy, not a reference: the deletion below shifts the list, and the payload still
            // needs the item's id.
            const TradeItem item = context->own.items[i];
            // The quantity is the one TradeCliItemRemove read from the list. Only the first match
            // is deleted, so one of two equal entries stays.
            if (item.itemId == context->argument1 && item.quantity == context->argument2) {
                context->own.items.DeleteOrdered(i);
                const uint32_t payload[] = {item.itemId, 0};
                Post(UI_MSG_TRADE_ITEM_REMOVED, payload);
                break;
            }
        }
        break;
    case REQUEST_OFFER_MODIFY:
        context->flags &= ~TRADE_FLAG_SUBMITTED;
        break;
    case REQUEST_OFFER_SUBMIT:
        context->own.value = context->argument1;
        break;
    default:
        break;
    }
    ClearArguments(context);
    // Cleared before the message goes out, so a receiver may start its next request at once.
    context->request = REQUEST_NONE;
    Post(UI_MSG_TRADE_REQUEST_DONE);
}

// Takes back what was set ahead of the answer, namely the accepted or submitted flag. The other
// kinds change flags and lists only on success, so there is nothing to undo.
void AnswerRefused(TradeCliContext* context) {
    switch (context->request) {
    case REQUEST_ACCEPT:
        context->flags &= ~TRADE_FLAG_ACCEPTED;
        break;
    case REQUEST_ITEM_ADD:
    case REQUEST_ITEM_REMOVE:
        ClearArguments(context);
        break;
    case REQUEST_OFFER_SUBMIT:
        context->argument1 = 0;
        context->flags &= ~TRADE_FLAG_SUBMITTED;
        break;
    default:
        break;
    }
    context->request = REQUEST_NONE;
    Post(UI_MSG_TRADE_REQUEST_REFUSED);
}

struct OneWord {
    uint32_t id, a;
};
struct TwoWords {
    uint32_t id, a, b;
};

// An unchecked cast: each receive entry must name the layout its message really has.
template <class T>
const T* As(const void* record) {
    return static_cast<const T*>(record);
}

// A partner's agent id, 0 (logged) when it names no agent.
uint32_t PartnerAgent(const OneWord* msg) {
    // 1 to 65535 pass; 0 and 65536 are logged and become 0, on which the callers drop the message.
    if (!msg->a || msg->a > AGENT_ID_LAST) {
        MsgWarnIgnored(msg->id, "trade partner agent", msg->a);
        return 0;
    }
    return msg->a;
}

// Hands out the live list, not a copy, so the pointer holds only until that offer next changes.
void GetOffer(const TradeOffer& offer, uint32_t* value, uint32_t* count, const TradeItem** items) {
    *value = offer.value;
    *count = offer.items.Count();
    *items = offer.items.Ptr();
}

}  // namespace

// --- Requests ---

uint32_t TradeCliClose() {
    if (Busy())
        return 0;
    // With no trade open there is nothing to close, which counts as success and sends nothing.
    if (!(Context()->flags & TRADE_FLAG_OPEN))
        return 1;
    return Request(REQUEST_CLOSE, 0, 0, {SEND_CLOSE});
}

uint32_t TradeCliAccept() {
    if (Busy())
        return 0;
    // Set before the server answers, but after the busy test, so a call turned away here leaves
    // the flags alone. AnswerRefused clears it again.
    Context()->flags |= TRADE_FLAG_ACCEPTED;
    return Request(REQUEST_ACCEPT, 0, 0, {SEND_ACCEPT});
}

uint32_t TradeCliItemAdd(uint32_t itemId, uint32_t quantity) {
    if (Busy())
        return 0;
    // The item joins the own offer only in AnswerDone, so a refused item never appears in it.
    return Request(REQUEST_ITEM_ADD, itemId, quantity, {SEND_ITEM_ADD, itemId, quantity & 0xFF});
}

uint32_t TradeCliAcceptCancel() {
    if (Busy() || !(Context()->flags & TRADE_FLAG_ACCEPTED))
        return 0;
    return Request(REQUEST_ACCEPT_CANCEL, 0, 0, {SEND_ACCEPT_CANCEL});
}

uint32_t TradeCliItemRemove(uint32_t itemId) {
    if (Busy())
        return 0;
    // Removes a whole entry, with the quantity it was added with; an item that is not in the own
    // offer gives 0 and sends nothing.
    for (const TradeItem& item : Context()->own.items) {
        if (item.itemId == itemId)
            return Request(REQUEST_ITEM_REMOVE, itemId, item.quantity,
                           {SEND_ITEM_REMOVE, itemId, item.quantity & 0xFF});
    }
    return 0;
}

uint32_t TradeCliOfferModify() {
    if (Busy() || !(Context()->flags & TRADE_FLAG_SUBMITTED))
        return 0;
    return Request(REQUEST_OFFER_MODIFY, 0, 0, {SEND_OFFER_MODIFY});
}

uint32_t TradeCliOfferSubmit(uint32_t gold) {
    if (Busy() || (Context()->flags & TRADE_FLAG_SUBMITTED))
        return 0;
    // Stays set after the server agrees and so blocks a second submission until the offer is
    // modified, the acceptance is cancelled or the trade ends.
    Context()->flags |= TRADE_FLAG_SUBMITTED;
    return Request(REQUEST_OFFER_SUBMIT, gold, 0, {SEND_OFFER_SUBMIT, gold});
}

// --- Accessors ---

void TradeCliGetOwnOffer(uint32_t* value, uint32_t* count, const TradeItem** items) {
    GetOffer(Context()->own, value, count, items);
}

void TradeCliGetPartnerOffer(uint32_t* value, uint32_t* count, const TradeItem** items) {
    GetOffer(Context()->partner, value, count, items);
}

uint32_t TradeCliGetFlags() {
    return Context()->flags;
}

uint32_t TradeCliIsRequestPending() {
    return Busy() ? 1 : 0;
}

uint32_t TradeCliIsPartner(const wchar_t* name) {
    const wchar_t* partner = Context()->partnerName;
    // StrCmp gives 0 for equal names. A missing name on either side is no match.
    return partner && name && !StrCmp(partner, name) ? 1 : 0;
}

// The context owns its copy, so the caller's string need not outlive the call; null forgets the
// partner.
void TradeCliSetPartner(const wchar_t* name) {
    TradeCliContext* context = Context();
    MemFree(context->partnerName);
    context->partnerName = name ? StrDup(name) : nullptr;
}

// Leaves the partner's name in place. With the open flag gone, a late answer to the old trade is
// dropped by TradeCliOnAnswer.
void TradeCliReset() {
    TradeCliContext* context = Context();
    context->own.items.SetCount(0);
    context->own.value = 0;
    context->partner.items.SetCount(0);
    context->partner.value = 0;
    context->flags = 0;
    context->request = REQUEST_NONE;
    ClearArguments(context);
}

// --- Receive entries ---

int TradeCliOnAsked(const void* record, void*) {
    const OneWord* msg = As<OneWord>(record);
    const uint32_t agent = PartnerAgent(msg);
    if (!agent)
        return 1;
    // Set before the window hears of the trade, so that closing it from there already works.
    Context()->flags |= TRADE_FLAG_OPEN;
    Send({SEND_ANSWER, agent});
    // The first word tells the two ways to start apart: 1 when the partner asked, 0 from
    // TradeCliOnStarted.
    const uint32_t payload[] = {1, agent};
    Post(UI_MSG_TRADE_STARTED, payload);
    return 1;
}

int TradeCliOnAnswer(const void* record, void*) {
    const OneWord* msg = As<OneWord>(record);
    TradeCliContext* context = Context();
    if (!(context->flags & TRADE_FLAG_OPEN))
        return 1;
    switch (msg->a) {
    case ANSWER_DONE:
        AnswerDone(context);
        return 1;
    case ANSWER_REFUSED:
        AnswerRefused(context);
        return 1;
    case ANSWER_CANCELLED:
        EndTrade(UI_MSG_TRADE_CANCELLED);
        return 1;
    case ANSWER_WAITING:
        Post(UI_MSG_TRADE_WAITING);
        return 1;
    default:
        return MsgWarnIgnored(msg->id, "trade answer", msg->a);
    }
}

int TradeCliOnOfferCount(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    ASSERT_MSG(msg->a == TRADE_STATUS_OFFER_COUNT, "statusCode == TRADE_STATUS_OFFER_COUNT");
    Post(UI_MSG_TRADE_OFFER_COUNT, &msg->b);
    return 1;
}

int TradeCliOnFlags(const void* record, void*) {
    // Replaces all flags, including those set ahead of an answer. A value without the open flag
    // makes later answers ignored.
    Context()->flags = As<OneWord>(record)->a;
    Post(UI_MSG_TRADE_FLAGS_SET);
    return 1;
}

int TradeCliOnPartnerItem(const void* record, void*) {
    const TwoWords* msg = As<TwoWords>(record);
    TArray<TradeItem>& items = Context()->partner.items;
    // The 256th item is still taken; the 257th is logged and dropped.
    if (items.Count() >= PARTNER_ITEMS_LIMIT)
        return MsgWarnIgnored(msg->id, "partner item past the limit", msg->a);
    items.Add({msg->a, msg->b});
    return 1;
}

int TradeCliOnStarted(const void* record, void*) {
    const uint32_t agent = PartnerAgent(As<OneWord>(record));
    if (!agent)
        return 1;
    Context()->flags |= TRADE_FLAG_OPEN;
    const uint32_t payload[] = {0, agent};
    Post(UI_MSG_TRADE_STARTED, payload);
    return 1;
}

int TradeCliOnPartnerNotice(const void*, void*) {
    Post(UI_MSG_TRADE_PARTNER_NOTICE);
    return 1;
}

int TradeCliOnPartnerChanged(const void*, void*) {
    TradeCliContext* context = Context();
    context->partner.items.SetCount(0);
    // The acceptance was for the offer just withdrawn, so the player has to accept anew.
    // TradeCliOnPartnerCleared empties the same list but keeps the flag.
    context->flags &= ~TRADE_FLAG_ACCEPTED;
    Post(UI_MSG_TRADE_PARTNER_OFFER_CLEARED);
    return 1;
}

int TradeCliOnPartnerCleared(const void*, void*) {
    Context()->partner.items.SetCount(0);
    Post(UI_MSG_TRADE_PARTNER_OFFER_CLEARED);
    return 1;
}

int TradeCliOnCompleted(const void*, void*) {
    EndTrade(UI_MSG_TRADE_COMPLETED);
    return 1;
}

