// The gold display: an amount shown as platinum and gold with their icons, as prices, the carried
// gold or the stored gold, in red when the player cannot afford it; its icons let the player drag
// the carried or stored gold away. The trade, inventory, storage, guild and vendor windows embed it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"

// Display styles.
const uint32_t GM_GOLD_STYLE_FROM_LEFT = 0x1000;        // laid out from the left edge, else the right
const uint32_t GM_GOLD_STYLE_ALWAYS_PLATINUM = 0x2000;  // the platinum part even below 1000
const uint32_t GM_GOLD_STYLE_NO_DRAG = 0x4000;          // the icons are no drag sources
const uint32_t GM_GOLD_STYLE_CARRIED = 0x8000;          // shows and follows the carried gold
const uint32_t GM_GOLD_STYLE_STORED = 0x10000;          // shows and follows the stored gold
const uint32_t GM_GOLD_STYLE_AFFORD_CARRIED = 0x20000;  // red above the carried gold
const uint32_t GM_GOLD_STYLE_AFFORD_ALL = 0x40000;      // red above carried and stored gold
const uint32_t GM_GOLD_STYLE_SINGLE = 0x80000;          // one number with the gold icon and a label

// Message 70 (data: the amount) shows an amount, for displays that follow no gold.
const uint32_t GM_GOLD_MSG_SET_AMOUNT = 70;
// To its parent when an icon's drag ended; value: the FrameMsgDragSource of the drag, by address.
const uint32_t GM_GOLD_NOTIFY_DRAGGED = 6;

// Children, by code.
const uint32_t GM_GOLD_CHILD_GOLD_ICON = 0;
const uint32_t GM_GOLD_CHILD_PLATINUM_ICON = 1;
const uint32_t GM_GOLD_CHILD_GOLD_TEXT = 2;
const uint32_t GM_GOLD_CHILD_PLATINUM_TEXT = 3;
const uint32_t GM_GOLD_CHILD_LABEL = 4;

// Text colours: the normal one and that of an amount the player cannot afford.
const uint32_t GM_GOLD_COLOR = 0xFFFFEAB8;
const uint32_t GM_GOLD_COLOR_UNAFFORDABLE = 0xFFFC423B;

uint32_t GmGoldProc(const FrameMsgHdr* hdr, void* data, void* result);

// A gold icon: image `index` of the display's list (0 platinum, 1 gold); icon style 0x1000 drags
// the carried gold (operation 3), 0x2000 the stored gold (4); without either it is disabled.
const uint32_t GM_GOLD_ICON_STYLE_CARRIED = 0x1000;
const uint32_t GM_GOLD_ICON_STYLE_STORED = 0x2000;
const uint32_t GM_GOLD_DRAG_CARRIED = 3;
const uint32_t GM_GOLD_DRAG_STORED = 4;
// The icon's create parameter (the icon keeps a second handle to the list).
struct GmGoldIconCreate {
    HFrameImageList imageList;
    uint32_t imageIndex;
};
uint32_t GmGoldIconProc(const FrameMsgHdr* hdr, void* data, void* result);
