// The bag panel: the slots of one bag of the player inventory as a grid of inventory slots, for the
// open bag of the inventory window, the storage pages and the all-bags view. It follows the item
// client through its UI messages and turns drops, double-clicks and uses into item requests and
// UI requests. The create parameter is the bag slot it shows (0..20).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Frame styles.
const uint32_t INV_BAG_NO_BORDER = 0x1000;
const uint32_t INV_BAG_WIDE = 0x2000;        // the columns follow the width
const uint32_t INV_BAG_CONTINUOUS = 0x4000;  // the grid continues the rows of the bags before it

// The slot of bag index i is child INV_BAG_SLOT_CHILD_FIRST + i.
const uint32_t INV_BAG_SLOT_CHILD_FIRST = 2;

// Control message: move the item of an InvSlotMove into this bag, at any free slot.
const uint32_t INV_BAG_MSG_MOVE_IN = 70;

// Notifications to the parent.
const uint32_t INV_BAG_NOTIFY_DRAG_ENDED = 6;  // a drag from one of its slots ended
const uint32_t INV_BAG_NOTIFY_RESIZED = 7;     // the bag was resized and its slots made again

uint32_t InvBagProc(const FrameMsgHdr* hdr, void* data, void* result);
