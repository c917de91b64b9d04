// The item image: an item's icon in its frame art, with overlays, a key label and the stack count,
// as inventories, trade carts, vendors and the creation pages show items. It draws an item of the
// item client, a PvP item of the constant table or an account unlock; the icon itself comes from
// the interface's icon caches. While the item's art file is still downloading, a pending child
// covers the icon and tells the image when the file has arrived.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// What the image shows: an item of the item client, a PvP item (its index) or an account unlock.
const uint32_t GM_CTL_ITEM_TYPE_ITEM = 0;
const uint32_t GM_CTL_ITEM_TYPE_PVP = 1;
const uint32_t GM_CTL_ITEM_TYPE_UNLOCK = 2;
const uint32_t GM_CTL_ITEM_TYPES = 3;

// The largest stack the item client holds, and so the largest count an image may be told to show.
const uint32_t ITEM_STACK_SIZE_MAX = 250;
const uint32_t GM_ITEM_IMAGE_NO_OVERRIDE = 0xFFFFFFFF;

// Style bits (the image's own word, from the create record or message 73).
const uint32_t GM_ITEM_IMAGE_STYLE_NO_FRAME = 0x0003;
const uint32_t GM_ITEM_IMAGE_STYLE_FRAME_3 = 0x0004;
const uint32_t GM_ITEM_IMAGE_STYLE_FADED = 0x0008;  // overlay 2, icon at alpha 192, no tooltip
const uint32_t GM_ITEM_IMAGE_STYLE_COUNT = 0x0020;
const uint32_t GM_ITEM_IMAGE_STYLE_MARK_A = 0x0040;
const uint32_t GM_ITEM_IMAGE_STYLE_MARK_B = 0x0080;
const uint32_t GM_ITEM_IMAGE_STYLE_TIP_BELOW = 0x0100;
const uint32_t GM_ITEM_IMAGE_STYLE_PLACEHOLDER = 0x0200;
const uint32_t GM_ITEM_IMAGE_STYLE_NO_TIP = 0x0400;
const uint32_t GM_ITEM_IMAGE_STYLE_OVERLAY_1 = 0x0800;
// Frame art 2 alone, without the item's icon, marks and count: an inventory slot whose item is dragged,
// applied or marked.
const uint32_t GM_ITEM_IMAGE_STYLE_HIDDEN = 0x1000;

// Messages. 70 and 71 answer through the result (uint32_t*); 72 to 74 take their value as data;
// 75 and 76 take a record.
const uint32_t GM_ITEM_IMAGE_MSG_GET_ITEM = 70;
const uint32_t GM_ITEM_IMAGE_MSG_GET_QUANTITY = 71;  // the override, else the item's stack, 0 without item
const uint32_t GM_ITEM_IMAGE_MSG_SET_COUNT = 72;     // at most ITEM_STACK_SIZE_MAX, or GM_ITEM_IMAGE_NO_OVERRIDE
const uint32_t GM_ITEM_IMAGE_MSG_SET_STYLE = 73;
const uint32_t GM_ITEM_IMAGE_MSG_SET_KEY = 74;   // a key code of the frame toolkit, 0 for none
const uint32_t GM_ITEM_IMAGE_MSG_SET_ITEM = 75;  // GmItemImageItem
const uint32_t GM_ITEM_IMAGE_MSG_SET_SIZE = 76;  // GmItemImageSize

// The item shown: `reference` goes to the icon cache for PvP items (their tint).
struct GmItemImageItem {
    uint32_t reference;
    uint32_t itemId;
    uint32_t type;
};
// The create parameter (or null: no item, style 0).
struct GmItemImageCreate {
    uint32_t style;
    uint32_t reference;
    uint32_t itemId;
    uint32_t type;
};
// The size the image answers to FRAME_MSG_MEASURE.
struct GmItemImageSize {
    float width;
    float height;
};

uint32_t GmItemImageProc(const FrameMsgHdr* hdr, void* data, void* result);
