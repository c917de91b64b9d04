// The item tooltips: an item's coded title and description as the item client builds them, in a
// tooltip panel at most 400 units wide, written again when the item's data changes. Every window
// that shows items (item images, the weapon bar, trade carts, inventories, vendors) hangs one of
// them on an item frame with FrameSetTooltip and the member's create record. All members answer
// as the tooltip panel class (UiCtlTipProc).
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Child codes: the (first) item's title and description, the compare tooltip's second item, and
// the stack tooltip's line about stacks.
const uint32_t GM_TIP_ITEM_CHILD_DESCRIPTION = 0;
const uint32_t GM_TIP_ITEM_CHILD_TITLE = 1;
const uint32_t GM_TIP_ITEM_CHILD_SECOND_DESCRIPTION = 2;
const uint32_t GM_TIP_ITEM_CHILD_SECOND_TITLE = 3;
const uint32_t GM_TIP_ITEM_CHILD_STACK_LINE = 2;

// Tooltip frame style of GmTipItemProc: describe the item for the level of the agent that owns it.
const uint32_t GM_TIP_ITEM_STYLE_FOR_OWNER = 0x1000;

// The widest an item tooltip grows.
const float GM_TIP_ITEM_WIDTH_MAX = 400;

// Create records. Display flags go to the item client unchanged.
struct GmTipItemCreate {  // GmTipItemProc (item id), GmTipItemPvpProc (PvP item index), GmTipItemUnlockProc
    uint32_t itemId;
    uint32_t displayFlags;
};
struct GmTipItemCompareCreate {
    uint32_t itemId;
    uint32_t secondItemId;
    uint32_t displayFlags;
};
struct GmTipItemQuantityCreate {
    uint32_t itemId;
    uint32_t quantity;
    uint32_t displayFlags;
};
struct GmTipItemStackCreate {
    uint32_t itemId;
    uint32_t stackSize;
    uint32_t displayFlags;
};

// What GmTipItemSetTexts writes: `item` (an item id, a PvP item index with `pvp`, an unlock index
// with `unlock`) into the two children of `frame`; quantity 0 means the item's own.
struct GmTipItemTexts {
    uint32_t frame;
    uint32_t item;
    uint32_t titleChild;
    uint32_t descriptionChild;
    uint32_t quantity;
    uint32_t displayFlags;
    bool forOwner;
    bool pvp;
    bool unlock;
};

// Writes one title (text style 7) and its description (the empty text when there is none). An item
// the item client holds no details of, and an index beyond the tables, is logged and shows empty.
void GmTipItemSetTexts(const GmTipItemTexts& texts);

// The size of a title with its description under it within `maximum`: 5 units between them unless
// the description is empty.
Vec2 GmTipItemMeasurePair(uint32_t frame, uint32_t titleChild, uint32_t descriptionChild, Vec2 maximum);

// The members; each takes its create record (null is a fatal assertion), item id 0 is one too.
uint32_t GmTipItemShortProc(const FrameMsgHdr* hdr, void* data, void* result);  // create: the element index
uint32_t GmTipItemProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmTipItemPvpProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmTipItemUnlockProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmTipItemCompareProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmTipItemQuantityProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmTipItemStackProc(const FrameMsgHdr* hdr, void* data, void* result);
