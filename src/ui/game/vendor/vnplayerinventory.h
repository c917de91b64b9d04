// The player's own items as the vendor pages that take them (sell, customize) list them: the
// equipped items and the contents of the five backpack bags, each group under a header, the groups
// shown as the bag selector chooses, one item selected, and a filter of the page that hides items
// the page cannot take. The rows are the page's own item rows (VnItem), keyed by item id.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Nonzero hides the item from the list.
typedef uint32_t (*VnPlayerInventoryFilter)(uint32_t itemId, uint32_t userWord);

// The create parameter, by pointer (required).
struct VnPlayerInventoryCreate {
    uint32_t bagSelectStyle;  // the bag selector's frame style (VN_BAG_SELECT_STYLE_*)
    VnPlayerInventoryFilter filter;  // null: every item is shown
    uint32_t filterWord;
    FrameProc rowProc;
};

enum VnPlayerInventoryChild : uint32_t {
    VN_PLAYER_INVENTORY_CHILD_BAG_SELECT = 0,
    VN_PLAYER_INVENTORY_CHILD_GOLD = 1,
    VN_PLAYER_INVENTORY_CHILD_LIST = 2,
    VN_PLAYER_INVENTORY_CHILD_GOLD_LABEL = 3,
};

// Messages (data: the record; items of the equipped group are not found): the row frame of an
// item of a bag, else 0; whether an item of a bag is listed and shown.
struct VnPlayerInventoryRow {
    uint32_t itemId;
    uint32_t* frameId;
};
struct VnPlayerInventoryShown {
    uint32_t itemId;
    bool* shown;
};
const uint32_t VN_PLAYER_INVENTORY_MSG_GET_ROW = 70;
const uint32_t VN_PLAYER_INVENTORY_MSG_IS_SHOWN = 71;

// What the list tells its parent: an item was double-clicked (value: the item id); an item was
// listed (value: the item id); the selection changed (value: a pointer to the item id, or 0 when
// nothing is selected any more).
const uint32_t VN_PLAYER_INVENTORY_NOTIFY_ACTIVATED = 6;
const uint32_t VN_PLAYER_INVENTORY_NOTIFY_ADDED = 7;
const uint32_t VN_PLAYER_INVENTORY_NOTIFY_SELECTED = 8;

uint32_t VnPlayerInventoryProc(const FrameMsgHdr* hdr, void* data, void* result);
