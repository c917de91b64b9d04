// The item tooltips of gmtipitem.h.
#include "ui/game/gmtipitem.h"

#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/account/accountcli.h"
#include "client/agentview/avapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmitemhelpers.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictltip.h"

namespace {

// Runs the item tooltip panels in their seven kinds through one shared procedure. Each exported
// procedure hands its kind to TipItemProc, which on creation copies the create record into a
// TipItem kept with the panel, makes the text children that kind needs and writes them. From then
// on the stored record is the only source: a message that an item changed writes the affected
// texts again from it, and measuring and layout go through the same children from top to bottom.
// GmTipItemSetTexts and GmTipItemMeasurePair know nothing of TipItem and work from a frame and
// child codes, so they can serve other panels too.
const uint32_t TIP_ITEM_CHILD_STYLE = 0x300;
const uint32_t TIP_ITEM_STACK_LINE_STYLE = 0;
const int32_t TIP_ITEM_TITLE_TEXT_STYLE = 7;
const uint32_t TIP_ITEM_TEXT_EMPTY = 1;
const uint32_t TIP_ITEM_TEXT_STACKS = 1060;       // {10: name, 1: whole stacks, 2: stack size}
const uint32_t TIP_ITEM_TEXT_BELOW_STACK = 1061;  // {10: name, 1: stack size}
const uint32_t TIP_ITEM_TEXT_ELEMENT = 2457;
const uint32_t TIP_ITEM_TEXT_ELEMENT_FLAGGED = 2458;
const float TIP_ITEM_TITLE_GAP = 5;
// The title at the top, taking its height off the margins.
const uint32_t TIP_ITEM_PLACE = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_LEFT;

// The kind decides which create record is read, which children exist and what the stored id stands
// for. TipItemCreate, TipItemWrite, TipItemMeasure and TipItemLayout each branch on it, so a new
// kind has to be considered in all four.
enum TipItemKind : uint32_t {
    TIP_ITEM_PLAIN,
    TIP_ITEM_PVP,
    TIP_ITEM_UNLOCK,
    TIP_ITEM_SHORT,
    TIP_ITEM_COMPARE,
    TIP_ITEM_QUANTITY,
    TIP_ITEM_STACK,
};

// What a panel keeps between messages. Fields that its kind does not use stay 0.
struct TipItem {
    uint32_t frameId;
    TipItemKind kind;
    // An item id, a PvP index, an unlock index or, for TIP_ITEM_SHORT, an element index. The
    // numbers overlap, so it must be read together with the kind.
    uint32_t itemId;
    uint32_t secondItemId;
    uint32_t quantity;
    // Never 0 in a stack tooltip, because the stack line divides by it; creation asserts this.
    uint32_t stackSize;
    uint32_t displayFlags;
};

// Whether the item client can describe `item` of the kind; a window may show an id before the
// server has sent the item's details, and PvP and unlock indexes come from the server too.
bool TipItemDescribable(uint32_t item, bool pvp, bool unlock) {
    if (pvp)
        return item < ITEM_PVP_ITEM_COUNT;
    if (unlock)
        return item < ITEM_PVP_UNLOCK_COUNT;
    return ItemCliHasDetails(item) != 0;
}

// Gives 0 whenever no level can be found: the item lies in no inventory, the inventory has no
// existing agent, or the agent's level is unknown. 0 is also what tooltips not meant for the owner
// pass, so both cases are described alike.
uint32_t TipItemOwnerLevel(uint32_t item) {
    uint32_t inventory = ItemCliItemGetInventoryId(item);
    if (!inventory)
        return 0;
    uint32_t agent = GmItemGetInventoryAgent(inventory);
    if (!agent || !AvCharExists(agent))
        return 0;
    uint8_t level = AvCharGetLevel(agent);
    return level == AV_CHAR_LEVEL_UNKNOWN ? 0 : level;
}

// Makes an empty text child; the text follows later through its code. FrameCreate takes the style
// before the code, the reverse of the order here, and since both are plain integers the compiler
// would not notice a swap.
void TipItemCreateText(uint32_t frameId, uint32_t code, uint32_t style) {
    uint32_t child = FrameCreate(frameId, style, code, CtlTextMlProc, nullptr, nullptr);
    FrameSetMouseFlags(child, 0, ~0u);
}

// A null title is written as the coded empty text instead of being skipped, so a title from an
// earlier write does not stay on screen.
void TipItemSetTitle(uint32_t frame, uint32_t child, const wchar_t* title) {
    uint32_t titleFrame = FrameGetChild(frame, child);
    FrameSetTextStyle(titleFrame, TIP_ITEM_TITLE_TEXT_STYLE);
    CtlTextMlSetCodedText(titleFrame, title ? title : TextEncode(TIP_ITEM_TEXT_EMPTY));
}

void TipItemWriteStackLine(const TipItem* tip) {
    const wchar_t* line = TextEncode(TIP_ITEM_TEXT_EMPTY);
    // Without details the line stays the empty text, and neither the quantity nor the name is
    // asked for.
    if (TipItemDescribable(tip->itemId, false, false)) {
        uint32_t quantity = ItemCliGetQuantity(tip->itemId);
        const wchar_t* name = ItemCliGetName(tip->itemId, tip->displayFlags, 0);
        // Whole stacks only: 250 items in stacks of 100 give 2, and the 50 left over are not
        // mentioned. 30 items give 0, which selects the other text, where the stack size takes the
        // first number's place.
        uint32_t stacks = quantity / tip->stackSize;
        line = stacks ? TextEncodeArgs(TIP_ITEM_TEXT_STACKS, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1, stacks,
                                       TEXT_PARAM_NUM2, tip->stackSize, TEXT_PARAM_END)
                      : TextEncodeArgs(TIP_ITEM_TEXT_BELOW_STACK, TEXT_PARAM_SEG1, name, TEXT_PARAM_NUM1,
                                       tip->stackSize, TEXT_PARAM_END);
    }
    CtlTextMlSetCodedText(FrameGetChild(tip->frameId, GM_TIP_ITEM_CHILD_STACK_LINE), line);
}

void TipItemWriteShort(const TipItem* tip) {
    uint32_t element = tip->itemId;
    TipItemSetTitle(tip->frameId, GM_TIP_ITEM_CHILD_TITLE, ItemCliGetElementName(element));
    // The range test has to come first, as it keeps an index beyond the table from reaching
    // ConstItemGetElement. Such an index gets the unflagged text.
    bool flagged = element < ITEM_ELEMENTS && (ConstItemGetElement(element)->kind & 1);
    CtlTextMlSetCodedText(FrameGetChild(tip->frameId, GM_TIP_ITEM_CHILD_DESCRIPTION),
                          TextEncode(flagged ? TIP_ITEM_TEXT_ELEMENT_FLAGGED : TIP_ITEM_TEXT_ELEMENT));
}

// Writes the texts of `item` (the first or the second) as the member shows them.
void TipItemWrite(const TipItem* tip, uint32_t item) {
    // Elements must leave here: index 0 is valid for them, but GmTipItemSetTexts asserts that its
    // item is not 0.
    if (tip->kind == TIP_ITEM_SHORT) {
        TipItemWriteShort(tip);
        return;
    }
    bool second = tip->kind == TIP_ITEM_COMPARE && item == tip->secondItemId && item != tip->itemId;
    GmTipItemTexts texts = {};
    texts.frame = tip->frameId;
    texts.item = item;
    texts.titleChild = second ? GM_TIP_ITEM_CHILD_SECOND_TITLE : GM_TIP_ITEM_CHILD_TITLE;
    texts.descriptionChild = second ? GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION : GM_TIP_ITEM_CHILD_DESCRIPTION;
    // 0 asks for the item's own quantity. A quantity tooltip passes its fixed number on every
    // write, so one opened for 7 still describes 7 after the item's stack has shrunk to 4.
    texts.quantity = tip->kind == TIP_ITEM_QUANTITY ? tip->quantity : 0;
    texts.displayFlags = tip->displayFlags;
    // The style is read from the frame at each write and counts for the plain kind alone; the same
    // bit on another kind's frame has no effect here.
    texts.forOwner = tip->kind == TIP_ITEM_PLAIN && FrameTestStyles(tip->frameId, GM_TIP_ITEM_STYLE_FOR_OWNER);
    texts.pvp = tip->kind == TIP_ITEM_PVP;
    texts.unlock = tip->kind == TIP_ITEM_UNLOCK;
    GmTipItemSetTexts(texts);
    // The line depends on the item's quantity, so it is written along with the title whenever the
    // item changes.
    if (tip->kind == TIP_ITEM_STACK)
        TipItemWriteStackLine(tip);
}

void TipItemWriteAll(const TipItem* tip) {
    TipItemWrite(tip, tip->itemId);
    if (tip->kind == TIP_ITEM_COMPARE)
        TipItemWrite(tip, tip->secondItemId);
}

// Reads `param` as the record type belonging to the kind, with nothing to check it against: a
// caller that pairs a procedure with another member's record gets wrong fields. The frame id is
// left 0 for the caller to fill in.
TipItem TipItemFromRecord(TipItemKind kind, const void* param) {
    TipItem tip = {};
    tip.kind = kind;
    switch (kind) {
    // Here `param` points to the bare element index, not to a record.
    case TIP_ITEM_SHORT: tip.itemId = *static_cast<const uint32_t*>(param); break;
    case TIP_ITEM_COMPARE: {
        const auto* record = static_cast<const GmTipItemCompareCreate*>(param);
        tip.itemId = record->itemId;
        tip.secondItemId = record->secondItemId;
        tip.displayFlags = record->displayFlags;
        // The second item goes through GmTipItemSetTexts as well, which does not accept 0.
        ASSERT_MSG(tip.secondItemId, "itemId");
        break;
    }
    case TIP_ITEM_QUANTITY: {
        const auto* record = static_cast<const GmTipItemQuantityCreate*>(param);
        tip.itemId = record->itemId;
        tip.quantity = record->quantity;
        tip.displayFlags = record->displayFlags;
        break;
    }
    case TIP_ITEM_STACK: {
        const auto* record = static_cast<const GmTipItemStackCreate*>(param);
        tip.itemId = record->itemId;
        tip.stackSize = record->stackSize;
        tip.displayFlags = record->displayFlags;
        ASSERT_MSG(tip.stackSize, "m_stackSize");
        break;
    }
    // The plain, PvP and unlock kinds share one record type, and only the meaning of its id
    // differs.
    default: {
        const auto* record = static_cast<const GmTipItemCreate*>(param);
        tip.itemId = record->itemId;
        tip.displayFlags = record->displayFlags;
        break;
    }
    }
    return tip;
}

void TipItemCreate(const FrameMsgHdr* hdr, TipItemKind kind, const void* param) {
    ASSERT_MSG(param, "msg.createParam");
    // The frame's object slot must still be empty, or a second record would replace the one
    // already there.
    ASSERT_MSG(!*hdr->param, "!obj");
    TipItem record = TipItemFromRecord(kind, param);
    // Element 0 is an element like any other; only items need an id.
    ASSERT_MSG(kind == TIP_ITEM_SHORT || record.itemId, "itemId");
    auto* tip = GmPanelRecordCreate<TipItem>(hdr);
    // The record built from the create parameter has frame id 0. The real id has to be saved into
    // it before the whole struct is copied over `*tip`, or every later child lookup would use
    // frame 0.
    record.frameId = tip->frameId;
    *tip = record;
    TipItemCreateText(tip->frameId, GM_TIP_ITEM_CHILD_TITLE, TIP_ITEM_CHILD_STYLE);
    TipItemCreateText(tip->frameId, GM_TIP_ITEM_CHILD_DESCRIPTION, TIP_ITEM_CHILD_STYLE);
    // The second description and the stack line have the same child code, 2, which works because a
    // panel makes one or the other and never both.
    if (kind == TIP_ITEM_COMPARE) {
        TipItemCreateText(tip->frameId, GM_TIP_ITEM_CHILD_SECOND_TITLE, TIP_ITEM_CHILD_STYLE);
        TipItemCreateText(tip->frameId, GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION, TIP_ITEM_CHILD_STYLE);
    } else if (kind == TIP_ITEM_STACK) {
        TipItemCreateText(tip->frameId, GM_TIP_ITEM_CHILD_STACK_LINE, TIP_ITEM_STACK_LINE_STYLE);
    }
    // Writing finds the children by code, so it has to come after all of them are created.
    TipItemWriteAll(tip);
    // An element tooltip stays out because its stored id is an element index: element 12 would
    // otherwise answer to a change of item 12. PvP and unlock panels do subscribe, but
    // TipItemOnItemChanged turns the message away.
    if (kind != TIP_ITEM_SHORT)
        FrameSubscribe(tip->frameId, UI_MSG_ITEM_CHANGED);
}

void TipItemOnItemChanged(const TipItem* tip, uint32_t item) {
    // PvP items and unlocks are indexes of the constant tables, never item ids.
    if (tip->kind == TIP_ITEM_PVP || tip->kind == TIP_ITEM_UNLOCK)
        return;
    if (item == tip->itemId)
        TipItemWrite(tip, tip->itemId);
    if (tip->kind == TIP_ITEM_COMPARE && item == tip->secondItemId && item != tip->itemId)
        TipItemWrite(tip, tip->secondItemId);
}

// A child of 0 measures as nothing, so callers can pass the result of FrameGetChild straight in.
Vec2 TipItemMeasureChild(uint32_t child, Vec2 maximum) {
    Vec2 size = {0, 0};
    if (child)
        FrameMeasure(&size, child, maximum);
    return size;
}

void TipItemMeasure(const TipItem* tip, const FrameMsgMeasure& measure) {
    // The width is capped at 400 before anything is measured, so long descriptions wrap at that
    // width instead of being cut afterwards.
    Vec2 maximum = {std::min(measure.availWidth, GM_TIP_ITEM_WIDTH_MAX), measure.availHeight};
    Vec2 size =
        GmTipItemMeasurePair(tip->frameId, GM_TIP_ITEM_CHILD_TITLE, GM_TIP_ITEM_CHILD_DESCRIPTION, maximum);
    if (tip->kind == TIP_ITEM_COMPARE) {
        // Half a line separates the two items. TipItemLayout skips the same distance, so change
        // both together.
        float gap = FrameGetFontHeight(tip->frameId) / 2;
        Vec2 second = GmTipItemMeasurePair(tip->frameId, GM_TIP_ITEM_CHILD_SECOND_TITLE,
                                           GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION,
                                           Vec2{maximum.x, std::max(0.0f, maximum.y - size.y)});
        size = Vec2{std::max(size.x, second.x), size.y + gap + second.y};
    } else if (tip->kind == TIP_ITEM_STACK) {
        // One blank line stands above the stack line. Capping here keeps the height left for the
        // line from going negative: a pair 55 high and a font of 12 give 67, leaving 933 of 1000;
        // with only 60 available the result is 60 and the line is offered 0.
        float height = std::min(size.y + FrameGetFontHeight(tip->frameId), measure.availHeight);
        Vec2 line = TipItemMeasureChild(FrameGetChild(tip->frameId, GM_TIP_ITEM_CHILD_STACK_LINE),
                                        Vec2{maximum.x, measure.availHeight - height});
        size = Vec2{std::min(std::max(size.x, line.x), maximum.x), std::min(height + line.y, measure.availHeight)};
    }
    *measure.result = size;
}

void TipItemPlace(uint32_t frame, uint32_t child, MathRect* margins) {
    FrameMarginsPlace(FrameGetChild(frame, child), TIP_ITEM_PLACE, margins, nullptr);
}

// The order matters: placing the title takes its height off the shared margins, and the gap and
// the description then start from what is left.
void TipItemPlacePair(uint32_t frame, uint32_t titleChild, uint32_t descriptionChild, MathRect* margins) {
    TipItemPlace(frame, titleChild, margins);
    FrameMarginsAdjust(TIP_ITEM_TITLE_GAP, FRAME_EDGE_TOP, margins);
    TipItemPlace(frame, descriptionChild, margins);
}

void TipItemLayout(const TipItem* tip, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    TipItemPlacePair(tip->frameId, GM_TIP_ITEM_CHILD_TITLE, GM_TIP_ITEM_CHILD_DESCRIPTION, &margins);
    if (tip->kind == TIP_ITEM_COMPARE) {
        FrameMarginsAdjust(FrameGetFontHeight(tip->frameId) / 2, FRAME_EDGE_TOP, &margins);
        TipItemPlacePair(tip->frameId, GM_TIP_ITEM_CHILD_SECOND_TITLE, GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION, &margins);
    } else if (tip->kind == TIP_ITEM_STACK) {
        // A full line, matching what TipItemMeasure adds above the stack line.
        FrameMarginsAdjust(FrameGetFontHeight(tip->frameId), FRAME_EDGE_TOP, &margins);
        TipItemPlace(tip->frameId, GM_TIP_ITEM_CHILD_STACK_LINE, &margins);
    }
}

uint32_t TipItemProc(TipItemKind kind, const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // These two messages are handled before the record is looked up, since neither can count on
    // one existing yet.
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlTipProc;
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_CREATE:
        // The message data is a pointer to the create parameter pointer, hence the extra
        // dereference.
        TipItemCreate(hdr, kind, *static_cast<void**>(data));
        return FrameDefProc(hdr, data, result);
    default: break;
    }
    auto* tip = GmPanelRecordGet<TipItem>(hdr);
    // Messages arriving while the frame has no record get the default handling.
    if (!tip)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // `tip` is dead after this; the default handling below works from the header alone.
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<TipItem>(hdr); break;
    case FRAME_MSG_MEASURE: TipItemMeasure(tip, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case FRAME_MSG_LAYOUT: TipItemLayout(tip, *static_cast<const FrameMsgLayout*>(data)); break;
    case UI_MSG_ITEM_CHANGED: TipItemOnItemChanged(tip, *static_cast<const uint32_t*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

}  // namespace

void GmTipItemSetTexts(const GmTipItemTexts& texts) {
    // The check comes before the flags are looked at, so index 0 is refused for PvP items and
    // unlocks too.
    ASSERT_MSG(texts.item, "itemId");
    const wchar_t* title = nullptr;
    const wchar_t* description = nullptr;
    // An id that cannot be described leaves both pointers null. The two children are still written
    // below, so they turn empty rather than keep old text.
    if (!TipItemDescribable(texts.item, texts.pvp, texts.unlock)) {
        LogMsg(2, "GmTipItemSetTexts: item %u is not known", texts.item);
    } else if (texts.pvp) {
        ItemCliGetPvpItemName(texts.item, texts.displayFlags, &title, &description);
    } else if (texts.unlock) {
        AccountCliUnlockGetItemText(texts.item, texts.displayFlags, &title, &description);
    } else {
        uint32_t level = texts.forOwner ? TipItemOwnerLevel(texts.item) : 0;
        ItemCliBuildName(texts.item, texts.displayFlags, texts.quantity, level, &title, &description);
    }
    TipItemSetTitle(texts.frame, texts.titleChild, title);
    CtlTextMlSetCodedText(FrameGetChild(texts.frame, texts.descriptionChild),
                          description ? description : TextEncode(TIP_ITEM_TEXT_EMPTY));
}

Vec2 GmTipItemMeasurePair(uint32_t frame, uint32_t titleChild, uint32_t descriptionChild, Vec2 maximum) {
    Vec2 title = TipItemMeasureChild(FrameGetChild(frame, titleChild), maximum);
    // The description is offered the height the title left, never less than 0. The gap is not
    // taken off here; the cap on the result accounts for it.
    Vec2 description = TipItemMeasureChild(FrameGetChild(frame, descriptionChild),
                                           Vec2{maximum.x, std::max(0.0f, maximum.y - title.y)});
    // A title of 120 by 20 over a description that wraps to 400 by 60 gives 400 by 85, that is 20
    // + 5 + 60. With an empty description it is just 120 by 20, and 20 + 5 + 30 within a height of
    // 40 is cut to 40.
    float gap = description.y != 0 ? TIP_ITEM_TITLE_GAP : 0;
    return Vec2{std::min(std::max(title.x, description.x), maximum.x),
                std::min(title.y + gap + description.y, maximum.y)};
}

// A frame procedure has no argument for the kind, so each kind needs a procedure of its own; these
// wrappers differ in nothing else.
uint32_t GmTipItemShortProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TipItemProc(TIP_ITEM_SHORT, hdr, data, result);
}

uint32_t GmTipItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TipItemProc(TIP_ITEM_PLAIN, hdr, data, result);
}

uint32_t GmTipItemPvpProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TipItemProc(TIP_ITEM_PVP, hdr, data, result);
}

uint32_t GmTipItemUnlockProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TipItemProc(TIP_ITEM_UNLOCK, hdr, data, result);
}

uint32_t GmTipItemCompareProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TipItemProc(TIP_ITEM_COMPARE, hdr, data, result);
}

uint32_t GmTipItemQuantityProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TipItemProc(TIP_ITEM_QUANTITY, hdr, data, result);
}

uint32_t GmTipItemStackProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return TipItemProc(TIP_ITEM_STACK, hdr, data, result);
}
