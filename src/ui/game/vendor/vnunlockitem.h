// The item unlock page: upgrade components the player unlocks for the account with reward points
// (vnrewardpoints.h), filtered by the item type they upgrade and grouped by profession, with the
// chosen component in a detail row. Checking a type asks the server for its list; an unlocked
// component arrives as its replacement and takes the locked one's place.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum VnUnlockItemChild : uint32_t {
    VN_UNLOCK_ITEM_CHILD_UNLOCK = 1,
    VN_UNLOCK_ITEM_CHILD_CANCEL = 2,
    VN_UNLOCK_ITEM_CHILD_ERROR = 3,
    VN_UNLOCK_ITEM_CHILD_DETAIL = 4,
    VN_UNLOCK_ITEM_CHILD_GROUPS = 5,
    VN_UNLOCK_ITEM_CHILD_BALANCE = 6,
    VN_UNLOCK_ITEM_CHILD_COST = 7,
    VN_UNLOCK_ITEM_CHILD_HELP = 8,
    VN_UNLOCK_ITEM_CHILD_TYPE_FIRST = 9,  // to 20
};

// The item types of the filter's buttons, child by child, and each button's image.
const uint32_t VN_UNLOCK_ITEM_TYPES[] = {0, 27, 2, 15, 5, 26, 32, 35, 36, 12, 22, 40};
const uint32_t VN_UNLOCK_ITEM_TYPE_IMAGES[] = {0, 2, 4, 6, 8, 10, 12, 14, 16, 20, 22, 18};
const uint32_t VN_UNLOCK_ITEM_TYPE_COUNT = sizeof(VN_UNLOCK_ITEM_TYPES) / sizeof(VN_UNLOCK_ITEM_TYPES[0]);

// The server's components of a type (UI_MSG_VENDOR_UNLOCK_ITEM_LIST), and the replacement of a
// component by another, or by none (UI_MSG_VENDOR_UNLOCK_QUOTE).
struct VnUnlockItemList {
    uint32_t kind;
    uint32_t count;
    const uint32_t* items;
};
struct VnUnlockItemReplaced {
    uint32_t kind;
    uint32_t oldItem;
    uint32_t newItem;
};

// The dialogue answer that asks for the components of a type: this plus the type.
const uint32_t VN_ANSWER_ITEM_TYPE = 0xF000000;

// The group a listed item belongs to (a profession, 0 for components that upgrade an item type
// and for items of no profession); the unlock kind its cost is shown for (VnUnlockKind), and
// whether it is locked. The item must be known with its details.
uint32_t VnUnlockItemGroupOf(uint32_t itemId);
uint32_t VnUnlockItemKindOf(uint32_t itemId);
bool VnUnlockItemIsLocked(uint32_t itemId);

uint32_t VnUnlockItemProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- The parts of the page ---

// A profession's group (create parameter: pointer to the profession; 11 has no header).
// Children: the header and the list of rows keyed by item id. Messages: clears the list's choice;
// adds an item's row (data: pointer to the item id); the chosen item (result: uint32_t, 0 none).
// Notifications: an item was double-clicked; choose me (value 0); the choice was cleared; an
// item was chosen (value: the item id).
const uint32_t VN_UNLOCK_ITEM_GROUP_CHILD_HEADER = 0;
const uint32_t VN_UNLOCK_ITEM_GROUP_CHILD_LIST = 1;
const uint32_t VN_UNLOCK_ITEM_GROUP_MSG_CLEAR_CHOICE = 70;
const uint32_t VN_UNLOCK_ITEM_GROUP_MSG_ADD = 72;
const uint32_t VN_UNLOCK_ITEM_GROUP_MSG_GET_CHOICE = 74;
const uint32_t VN_UNLOCK_ITEM_GROUP_NOTIFY_ACTIVATED = 8;
const uint32_t VN_UNLOCK_ITEM_GROUP_NOTIFY_SELECT_ME = 7;
const uint32_t VN_UNLOCK_ITEM_GROUP_NOTIFY_CLEARED = 9;
const uint32_t VN_UNLOCK_ITEM_GROUP_NOTIFY_CHOSEN = 10;
uint32_t VnUnlockItemGroupProc(const FrameMsgHdr* hdr, void* data, void* result);

// A component's row (a vnitem.h row) with a tag that marks an unlocked one.
const uint32_t VN_UNLOCK_ITEM_ROW_CHILD_TAG = 4;
uint32_t VnUnlockItemItemProc(const FrameMsgHdr* hdr, void* data, void* result);

// The item-type button: a filter button (vnprofbutton.h) of an item type, ITEM_TYPES until told.
uint32_t VnUnlockItemTypeButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
// The button's tooltip for `itemType`: null for a type without texts.
const wchar_t* VnUnlockItemTypeTip(uint32_t itemType);
