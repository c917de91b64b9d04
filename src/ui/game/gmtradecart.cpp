// The trade cart of gmtradecart.h.
#include "ui/game/gmtradecart.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtext.h"
#include "engine/gr/grsolid.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmitemsplit.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uiicon.h"

namespace {

const uint32_t CART_FLAG_PLAYER_ADDED = 0x1;
// While set, CartTakeOut refuses to empty a slot, whoever asks. Adding stacks and CartEmpty don't
// look at it.
const uint32_t CART_FLAG_LOCKED = 0x2;
const uint32_t CART_SUMMARY_STYLE = 0x300;
const int32_t CART_SUMMARY_DEPTH = 21;
const uint32_t CART_TEXT_EMPTY = 1;
const uint32_t CART_TEXT_LITERAL = 8;
const uint32_t CART_TEXT_SINGLE = 75295;
const uint32_t CART_TEXT_SPLIT_OK = 1097;
const uint32_t CART_TEXT_SPLIT_PROMPT = 1098;
const uint32_t CART_NAME_FLAGS = 255;
const uint32_t CART_DISABLED_COLOR = 0x80FFFFFF;
const uint32_t CART_DISABLED_LAYER = 8;
// Placements: the summary at the top taking its height, the slot list below at full width.
const uint32_t CART_PLACE_SUMMARY = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TOP;
const uint32_t CART_PLACE_SLOTS = FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TOP;

// One cart's state, kept as a panel record from create to destroy. The stacks aren't in it: the
// slot frames hold them and CartSlotStack reads them back. usedSlots must agree with those frames.
// It counts the filled slots and, because these are kept the first ones, is also the index where
// the next stack goes.
struct TradeCart {
    uint32_t frameId;
    uint32_t flags;
    uint32_t isDisabled;
    uint32_t usedSlots;
    HGrMaterial darkener;
};

struct CartSlotRemoved {
    uint32_t inventory;
    uint32_t itemId;
    uint32_t bag;
    uint32_t slot;
};

uint32_t CartSlots(const TradeCart* cart) {
    return FrameGetChild(cart->frameId, GM_TRADE_CART_CHILD_SLOTS);
}

uint32_t CartSlotFrame(const TradeCart* cart, uint32_t index) {
    uint32_t slot = FrameGetChild(CartSlots(cart), index);
    ASSERT_MSG(slot, "slot");
    return slot;
}

GmTradeCartStack CartSlotStack(const TradeCart* cart, uint32_t index) {
    uint32_t slot = CartSlotFrame(cart, index);
    GmTradeCartStack stack = {0, 0};
    FrameSendMessage(slot, GM_ITEM_IMAGE_MSG_GET_ITEM, nullptr, &stack.itemId);
    if (stack.itemId)
        FrameSendMessage(slot, GM_ITEM_IMAGE_MSG_GET_QUANTITY, nullptr, &stack.quantity);
    return stack;
}

void CartSlotSet(const TradeCart* cart, uint32_t index, const GmTradeCartStack& stack) {
    uint32_t slot = CartSlotFrame(cart, index);
    GmItemImageItem item = {0, stack.itemId, GM_CTL_ITEM_TYPE_ITEM};
    FrameSendMessage(slot, GM_ITEM_IMAGE_MSG_SET_ITEM, &item, nullptr);
    // An emptied slot gets the no-override value, so no count outlives its item. The count travels
    // in the data pointer itself, not behind it.
    uint32_t count = stack.itemId ? stack.quantity : GM_ITEM_IMAGE_NO_OVERRIDE;
    FrameSendMessage(slot, GM_ITEM_IMAGE_MSG_SET_COUNT, reinterpret_cast<void*>(uintptr_t(count)), nullptr);
}

// The slot holding `itemId`, GM_TRADE_CART_SLOTS when none does.
uint32_t CartFind(const TradeCart* cart, uint32_t itemId) {
    // Item 0 is ruled out up front: empty slots report 0, so a search for it would otherwise hit
    // the first empty one.
    for (uint32_t index = 0; itemId && index < GM_TRADE_CART_SLOTS; ++index) {
        if (CartSlotStack(cart, index).itemId == itemId)
            return index;
    }
    return GM_TRADE_CART_SLOTS;
}

void CartRebuildSummary(const TradeCart* cart) {
    TArray<wchar_t> text;
    for (uint32_t index = 0; index < GM_TRADE_CART_SLOTS; ++index) {
        GmTradeCartStack stack = CartSlotStack(cart, index);
        // An item whose details were withdrawn has no name until they come back.
        if (!stack.itemId || !ItemCliHasDetails(stack.itemId))
            continue;
        const wchar_t* name = nullptr;
        ItemCliBuildName(stack.itemId, CART_NAME_FLAGS, stack.quantity, 0, &name, nullptr);
        // The separator goes before each name but the first one written. Testing the text and not
        // the index keeps this right when slots are skipped: if slot 0 lacks details, slot 1's
        // name starts the text without a separator.
        if (text.Count())
            TextAppendArgsTo(&text, CART_TEXT_LITERAL, TEXT_PARAM_STR1, L". ", TEXT_PARAM_END);
        if (stack.quantity == 1)
            TextAppendArgsTo(&text, CART_TEXT_SINGLE, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
        else
            TextAppendCodedTo(&text, name);
    }
    if (!text.Count())
        TextEncodeTo(&text, CART_TEXT_EMPTY);
    CtlTextMlSetCodedText(FrameGetChild(cart->frameId, GM_TRADE_CART_CHILD_SUMMARY), text.Ptr());
}

// The receiver gets the address of a local copy that is gone once this returns, so it must copy
// what it wants to keep.
void CartNotify(const TradeCart* cart, uint32_t notifyId, const GmTradeCartStack& stack) {
    GmTradeCartStack copy = stack;
    FrameNotify(cart->frameId, notifyId, reinterpret_cast<uintptr_t>(&copy), nullptr);
}

// A new request destroys the open dialog first, because both use the same child code. The answer
// comes back through CartOnNotify.
void CartOpenQuantity(const TradeCart* cart, uint32_t itemId) {
    if (uint32_t open = FrameGetChild(cart->frameId, GM_TRADE_CART_CHILD_QUANTITY))
        FrameDestroy(open);
    const GmItemSplitCreate create = {itemId, TextEncode(CART_TEXT_SPLIT_OK), TextEncode(CART_TEXT_SPLIT_PROMPT)};
    FrameCreate(cart->frameId, 0, GM_TRADE_CART_CHILD_QUANTITY, GmItemSplitProc,
                const_cast<GmItemSplitCreate*>(&create), nullptr);
}

// Puts a stack into the first free slot. Quantity 0 means the count isn't settled: a stack of 3
// opens the dialog and returns, and the answer calls this again with the chosen count, while a
// single item becomes quantity 1 and goes straight in. The parent hears only of the player's
// stacks.
void CartAdd(TradeCart* cart, uint32_t itemId, uint32_t quantity, bool playerAdded) {
    ASSERT_MSG(!playerAdded || !cart->isDisabled, "!playerAdded || !m_isDisabled");
    // Checked before the quantity, so that a full cart doesn't ask for a count it couldn't place.
    if (cart->usedSlots >= GM_TRADE_CART_SLOTS)
        return;
    if (!quantity) {
        quantity = ItemCliGetQuantity(itemId);
        if (quantity > 1) {
            CartOpenQuantity(cart, itemId);
            return;
        }
    }
    // An item image shows no larger stack; the server's stacks may be.
    if (quantity > ITEM_STACK_SIZE_MAX) {
        LogMsg(1, "GmTradeCart: a stack of %u of item %u is more than a cart holds; refused", quantity, itemId);
        return;
    }
    GmTradeCartStack stack = {itemId, quantity};
    CartSlotSet(cart, cart->usedSlots++, stack);
    if (playerAdded) {
        cart->flags |= CART_FLAG_PLAYER_ADDED;
        CartNotify(cart, GM_TRADE_CART_NOTIFY_ADDED, stack);
    }
    CartRebuildSummary(cart);
}

// The partner's offer, as the game server describes it.
void CartAddOffered(TradeCart* cart, const GmTradeCartStack& stack) {
    if (!stack.itemId || !ItemCliValidate(stack.itemId) || !ItemCliHasDetails(stack.itemId)) {
        LogMsg(1, "GmTradeCart: offered item %u is not known; refused", stack.itemId);
        return;
    }
    // No quantity would open the player's quantity dialog on the partner's cart.
    if (!stack.quantity) {
        LogMsg(1, "GmTradeCart: item %u offered without a quantity; refused", stack.itemId);
        return;
    }
    CartAdd(cart, stack.itemId, stack.quantity, false);
}

// Answers whether the slot was emptied.
bool CartTakeOut(TradeCart* cart, uint32_t index, bool notify) {
    GmTradeCartStack stack = CartSlotStack(cart, index);
    // Both refusals come before anything changes, so a false result means that slots, count and
    // summary are as they were.
    if ((cart->flags & CART_FLAG_LOCKED) || !stack.itemId)
        return false;
    CartSlotSet(cart, index, GmTradeCartStack{0, 0});
    --cart->usedSlots;
    // The count has already dropped here, but a hole before the last stack is still open. The
    // parent hears of the removal before CartRemove closes it.
    if (notify)
        CartNotify(cart, GM_TRADE_CART_NOTIFY_TAKEN_OUT, stack);
    CartRebuildSummary(cart);
    return true;
}

// Takes the stack out and closes the gap, so that the filled slots stay the first ones.
void CartRemove(TradeCart* cart, uint32_t index) {
    if (!CartTakeOut(cart, index, true))
        return;
    uint32_t gap = index;
    // Each later stack moves down by one: with stacks in slots 0 to 2 and slot 0 emptied, the one
    // in 1 goes to 0, then the one in 2 goes to 1, and slot 2 ends empty. The first empty slot
    // ends the walk, as no stack lies behind it.
    for (uint32_t next = index + 1; next < GM_TRADE_CART_SLOTS; ++next) {
        GmTradeCartStack stack = CartSlotStack(cart, next);
        if (!stack.itemId)
            break;
        ASSERT_MSG(stack.quantity, "stackCount");
        CartSlotSet(cart, gap, stack);
        CartSlotSet(cart, next, GmTradeCartStack{0, 0});
        gap = next;
    }
    CartRebuildSummary(cart);
}

// Writes the slots directly, not through CartTakeOut, so it works on a locked cart too and
// notifies nobody.
void CartEmpty(TradeCart* cart) {
    for (uint32_t index = GM_TRADE_CART_SLOTS; index-- > 0;)
        CartSlotSet(cart, index, GmTradeCartStack{0, 0});
    cart->usedSlots = 0;
    CartRebuildSummary(cart);
}

void CartSetDisabled(TradeCart* cart, uint32_t disabled) {
    cart->isDisabled = disabled ? 1 : 0;
    // The player's quantity dialog must not answer into a cart that no longer takes their items.
    if (uint32_t open = FrameGetChild(cart->frameId, GM_TRADE_CART_CHILD_QUANTITY); open && disabled)
        FrameDestroy(open);
    FrameInvalidate(cart->frameId);
}

void CartCreate(const FrameMsgHdr* hdr) {
    TradeCart* cart = GmPanelRecordCreate<TradeCart>(hdr);
    cart->flags = 0;
    cart->usedSlots = 0;
    cart->isDisabled = FrameTestStyles(cart->frameId, GM_TRADE_CART_STYLE_DISABLED) ? 1 : 0;
    cart->darkener = GrMaterialCreateSolidDefault(CART_DISABLED_COLOR);
    uint32_t summary =
        FrameCreate(cart->frameId, CART_SUMMARY_STYLE, GM_TRADE_CART_CHILD_SUMMARY, CtlTextMlProc, nullptr, nullptr);
    FrameSetDepth(summary, CART_SUMMARY_DEPTH);
    uint32_t slots = FrameCreate(cart->frameId, 0, GM_TRADE_CART_CHILD_SLOTS, CtlFrameListProc, nullptr, nullptr);
    // The index doubles as the child code: CartSlotFrame finds a slot by it, and CartOnSlotNote
    // gets it back as childCode.
    for (uint32_t index = 0; index < GM_TRADE_CART_SLOTS; ++index) {
        CtlFrameListAdd add = {0, index, GmTradeCartSlotProc, nullptr};
        uint32_t slot = 0;
        FrameSendMessage(slots, CTL_FRAMELIST_MSG_ADD_ITEM, &add, &slot);
    }
    FrameSubscribe(cart->frameId, UI_MSG_ITEM_ICON_REFRESHED);
    FrameSubscribe(cart->frameId, UI_MSG_ITEM_CHANGED);
    FrameSubscribe(cart->frameId, UI_MSG_ITEM_SLOT_REMOVED);
    // Has to come last, since it writes to the seven slots and the summary, which must exist by
    // now.
    CartEmpty(cart);
}

void CartDestroy(const FrameMsgHdr* hdr, TradeCart* cart) {
    HandleCloseSafe(cart->darkener);
    GmPanelRecordDestroy<TradeCart>(hdr);
}

void CartOnItemChanged(TradeCart* cart, uint32_t itemId) {
    uint32_t index = CartFind(cart, itemId);
    if (index == GM_TRADE_CART_SLOTS)
        return;
    // An item that no longer validates leaves the cart, unless the cart is locked. Otherwise its
    // image and the summary are refreshed.
    if (!ItemCliValidate(itemId)) {
        CartRemove(cart, index);
        return;
    }
    FrameInvalidate(CartSlotFrame(cart, index));
    CartRebuildSummary(cart);
}

void CartOnSlotRemoved(TradeCart* cart, uint32_t itemId) {
    uint32_t index = CartFind(cart, itemId);
    if (index != GM_TRADE_CART_SLOTS)
        CartRemove(cart, index);
}

// A slot's question or request, relayed by the slot list.
void CartOnSlotNote(TradeCart* cart, const FrameNotifyRecord& note) {
    switch (note.notifyId) {
    case GM_TRADE_CART_SLOT_NOTIFY_IS_DISABLED:
        *reinterpret_cast<uint32_t*>(note.value) = cart->isDisabled;
        break;
    case GM_TRADE_CART_SLOT_NOTIFY_HOLDS: {
        auto* holds = reinterpret_cast<GmTradeCartSlotHolds*>(note.value);
        holds->held = CartFind(cart, holds->itemId) != GM_TRADE_CART_SLOTS;
        break;
    }
    // A nonzero value is an item to add. It is passed with quantity 0 so that CartAdd settles the
    // count, and it lands in the first free slot, not in the sender. Zero takes out the sender's
    // own stack. CartAdd asserts that the cart is enabled, so a slot must not send an item to a
    // disabled one.
    case GM_TRADE_CART_SLOT_NOTIFY_PUT:
        if (note.value)
            CartAdd(cart, uint32_t(note.value), 0, true);
        else if (note.childCode < GM_TRADE_CART_SLOTS)
            CartRemove(cart, note.childCode);
        break;
    default:
        break;
    }
}

void CartOnNotify(TradeCart* cart, const FrameNotifyRecord& note) {
    // The list wraps its slot's notification in its own, so value points to a second record, whose
    // childCode is the slot index.
    if (note.childCode == GM_TRADE_CART_CHILD_SLOTS && note.notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        CartOnSlotNote(cart, *reinterpret_cast<const FrameNotifyRecord*>(note.value));
        return;
    }
    if (note.childCode == GM_TRADE_CART_CHILD_QUANTITY && note.notifyId == GM_ITEM_SPLIT_NOTIFY_CHOSEN) {
        const auto& chosen = *reinterpret_cast<const GmItemSplitChosen*>(note.value);
        // A count of 0 would make CartAdd open the dialog again, and a disabled cart would trip
        // its assertion.
        if (!cart->isDisabled && chosen.count)
            CartAdd(cart, chosen.itemId, chosen.count, true);
    }
}

float CartGap(const TradeCart* cart) {
    return FrameGetFontHeight(cart->frameId) * 0.5f;
}

// The height has three gaps (above, between and below), the width two. With a font height of 16
// the gap is 8, so slots of 280 by 40 and a summary 20 high give 296 by 84. The summary's width
// doesn't count.
void CartMeasure(const TradeCart* cart, const FrameMsgMeasure& measure) {
    float gap = CartGap(cart);
    Vec2 offered = {measure.availWidth - 2 * gap, measure.availHeight};
    Vec2 slots = {0, 0};
    Vec2 summary = {0, 0};
    FrameMeasure(&slots, CartSlots(cart), offered);
    FrameMeasure(&summary, FrameGetChild(cart->frameId, GM_TRADE_CART_CHILD_SUMMARY), offered);
    *measure.result = Vec2{slots.x + 2 * gap, slots.y + summary.y + 3 * gap};
}

void CartLayout(const TradeCart* cart, const FrameMsgLayout& layout) {
    float gap = CartGap(cart);
    MathRect margins = {gap, gap, layout.clientWidth - gap, layout.clientHeight - gap};
    FrameMarginsPlace(FrameGetChild(cart->frameId, GM_TRADE_CART_CHILD_SUMMARY), CART_PLACE_SUMMARY, &margins, nullptr);
    margins.y2 -= gap;
    Vec2 slots = {0, 0};
    FrameMeasure(&slots, CartSlots(cart), Vec2{margins.x2 - margins.x1, margins.y2 - margins.y1});
    FrameMarginsParams params = {FRAME_MARGINS_HEIGHT, 0, slots.y, 0, 0, 0, 0};
    FrameMarginsPlace(CartSlots(cart), CART_PLACE_SLOTS, &margins, &params);
}

void CartDraw(const TradeCart* cart, const FrameMsgDraw& draw) {
    // The darkening has a layer of its own and is added only when that layer is being rebuilt:
    // layer 8 is bit 0x100 of invalidLayers.
    if (!cart->isDisabled || !cart->darkener || !(draw.invalidLayers & (1u << CART_DISABLED_LAYER)))
        return;
    Vec2 position, size;
    FrameGetRects(CartSlots(cart), &position, &size, nullptr, nullptr);
    // Position and size become two corners. Only the slot list is covered, so the summary keeps
    // its normal look.
    MathRect rect = {position.x, position.y, position.x + size.x, position.y + size.y};
    FrameContentAddMaterial(cart->frameId, rect, cart->darkener, Vec2{1, 1}, Vec2{0, 0}, CART_DISABLED_LAYER, nullptr);
}

uint32_t CartFlag(const void* data) {
    return uint32_t(reinterpret_cast<uintptr_t>(data));
}

}  // namespace

// Create comes first because there is no record to fetch yet. Destroy, draw and layout go on to
// FrameDefProc after the cart's own work; the other messages handled here return 0 at once.
uint32_t GmTradeCartProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        if (hdr->frameId)
            CartCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    auto* cart = GmPanelRecordGet<TradeCart>(hdr);
    if (!hdr->frameId || !cart)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The record is gone after this call, so nothing on the way out may touch cart.
    case FRAME_MSG_DESTROY:
        CartDestroy(hdr, cart);
        break;
    case FRAME_MSG_DRAWN:
        CartDraw(cart, *static_cast<const FrameMsgDraw*>(data));
        break;
    case FRAME_MSG_MEASURE:
        CartMeasure(cart, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    case FRAME_MSG_LAYOUT:
        CartLayout(cart, *static_cast<const FrameMsgLayout*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        CartOnNotify(cart, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case GM_TRADE_CART_MSG_ADD:
        CartAddOffered(cart, *static_cast<const GmTradeCartStack*>(data));
        return 0;
    case GM_TRADE_CART_MSG_CLEAR_ADDED:
        if (cart->usedSlots)
            cart->flags &= ~CART_FLAG_PLAYER_ADDED;
        return 0;
    case GM_TRADE_CART_MSG_EMPTY:
        CartEmpty(cart);
        return 0;
    case GM_TRADE_CART_MSG_TAKE_OUT_LAST:
        // With an empty cart, usedSlots - 1 would wrap round to 0xFFFFFFFF. Taking the last stack
        // leaves no gap, so CartRemove isn't needed.
        if (cart->usedSlots)
            CartTakeOut(cart, cart->usedSlots - 1, false);
        return 0;
    case GM_TRADE_CART_MSG_SET_DISABLED:
        CartSetDisabled(cart, CartFlag(data));
        return 0;
    case GM_TRADE_CART_MSG_SET_LOCKED:
        cart->flags = CartFlag(data) ? (cart->flags | CART_FLAG_LOCKED) : (cart->flags & ~CART_FLAG_LOCKED);
        return 0;
    case UI_MSG_ITEM_CHANGED:
    case UI_MSG_ITEM_ICON_REFRESHED:
        CartOnItemChanged(cart, *static_cast<const uint32_t*>(data));
        return 0;
    case UI_MSG_ITEM_SLOT_REMOVED:
        CartOnSlotRemoved(cart, static_cast<const CartSlotRemoved*>(data)->itemId);
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
