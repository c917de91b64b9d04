// The inventory slot: the one control behind every item slot of the inventory windows (bag panels,
// bag tabs, equipment and cape slots). It shows one item through the item image, is the source of
// item drags and of the apply modes (upgrade, dye, tools), decides what a drag over it may do and
// reports clicks and drops to its parent, which sends the moves. Only the apply modes end in
// requests sent from here.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grtexture.h"

// Drag codes of the inventory windows; the data of codes 5 and up is the dragged item's id.
const uint32_t INV_DRAG_BOOK_PAGE = 1;       // InvBookPageDrag
const uint32_t INV_DRAG_GOLD = 3;            // carried gold
const uint32_t INV_DRAG_STORAGE_GOLD = 4;    // stored gold
const uint32_t INV_DRAG_ITEM = 5;
const uint32_t INV_DRAG_BAG_ITEM = 6;        // an item of the bag type
const uint32_t INV_DRAG_APPLY_UPGRADE = 11;  // the apply modes: the data is the applied item
const uint32_t INV_DRAG_APPLY_DYE = 12;
const uint32_t INV_DRAG_APPLY_TOOL = 13;
const uint32_t INV_DRAG_APPLY_SALVAGE = 14;
const uint32_t INV_DRAG_APPLY_OTHER = 15;

struct InvBookPageDrag {
    uint32_t bookItem;
    uint32_t page;
};

// Starts dragging `item` from `frameId` with the item image of display style `imageStyle` as the
// drag frame: a bag item as drag code 6, any other as 5.
void InvBeginItemDrag(uint32_t frameId, uint32_t item, uint32_t imageStyle);
// The cursor by which the source of an item drag shows whether the frame under it takes the item.
void InvSetItemDragCursor(uint32_t frameId, bool accepted);

// Drop effects a slot answers to a drag over it; 0 refuses.
const int32_t INV_EFFECT_NONE = 0;
const int32_t INV_EFFECT_UPGRADE = 2;
const int32_t INV_EFFECT_MOVE = 3;
const int32_t INV_EFFECT_EQUIP = 6;
const int32_t INV_EFFECT_DYE = 7;
const int32_t INV_EFFECT_HOVER_ONLY = 8;  // a bag tab in use: it may open its bag, the drop does nothing
const int32_t INV_EFFECT_SALVAGE = 11;
const int32_t INV_EFFECT_SALVAGE_KIT = 12;
const int32_t INV_EFFECT_TOOL = 13;

// Slot flags (control message INV_SLOT_MSG_SET_FLAGS).
const uint32_t INV_SLOT_ACCEPT_EMPTY_BAG = 0x1;
const uint32_t INV_SLOT_ACCEPT_FULL_BAG = 0x2;
const uint32_t INV_SLOT_ACCEPT_ITEM = 0x4;
const uint32_t INV_SLOT_DIMMED = 0x8;
const uint32_t INV_SLOT_MARK = 0x20;
const uint32_t INV_SLOT_SECOND_OVERLAY = 0x40;
const uint32_t INV_SLOT_WEAPON = 0x80;
const uint32_t INV_SLOT_LOCKED = 0x100;  // no drag out, no equip drop
const uint32_t INV_SLOT_REFUSE_EQUIPPED = 0x200;
const uint32_t INV_SLOT_HIGHLIGHTED = 0x400;
const uint32_t INV_SLOT_QUANTITY = 0x800;
const uint32_t INV_SLOT_HIDDEN = 0x1000;  // kept by the slot: its item is being dragged or applied

// Background kinds: images of the shared slot art.
const uint32_t INV_SLOT_BACK_BAG_TAB_OPEN = 13;
const uint32_t INV_SLOT_BACK_NONE = 15;
const uint32_t INV_SLOT_BACK_EQUIPPED = 16;
const uint32_t INV_SLOT_BACK_CAPE_LOCKED = 17;
const uint32_t INV_SLOT_BACK_CAPE = 18;

// Control messages; each takes its value as the data pointer's value, 77 an InvSlotApply.
const uint32_t INV_SLOT_MSG_APPLY = 77;
const uint32_t INV_SLOT_MSG_SET_BACKGROUND = 78;
const uint32_t INV_SLOT_MSG_SET_EQUIP_MASK = 79;
const uint32_t INV_SLOT_MSG_SET_FLAGS = 80;
const uint32_t INV_SLOT_MSG_SET_KEY = 81;
const uint32_t INV_SLOT_MSG_SET_ITEM = 82;
const uint32_t INV_SLOT_MSG_SET_MARKED = 83;

// Starts an apply mode: a drag of `mode` (INV_DRAG_APPLY_*) carrying the slot's item, dropped by
// the next click. The slot takes its own reference to `texture` (may be null).
struct InvSlotApply {
    uint32_t mode;
    HGrTexture texture;
};

// Notifications to the parent.
const uint32_t INV_SLOT_NOTIFY_BOOK_PAGE = 6;  // value: const InvBookPageDrag*
const uint32_t INV_SLOT_NOTIFY_CLICK = 7;      // value: const Vec2* in the parent
const uint32_t INV_SLOT_NOTIFY_DOUBLE_CLICK = 8;
const uint32_t INV_SLOT_NOTIFY_HOVER = 9;      // value: the slot's item
const uint32_t INV_SLOT_NOTIFY_MOVE = 10;      // value: const InvSlotMove*
const uint32_t INV_SLOT_NOTIFY_EQUIP = 11;     // value: the dropped item
const uint32_t INV_SLOT_NOTIFY_DRAG_ENDED = 12;

// The key-state bit of a drop that asks to split the stack.
const uint32_t INV_SPLIT_MODIFIER = 4;

// An item or bag item dropped for moving; `split` when the player held the split key.
struct InvSlotMove {
    uint32_t item;
    uint32_t split;
};

uint32_t InvSlotProc(const FrameMsgHdr* hdr, void* data, void* result);
