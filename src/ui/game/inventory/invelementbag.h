// The material storage panel: the bag of bag slot 5 shown as one slot per crafting material (item
// element) that the storage keeps, each holding the stack of its material. The panel itself is the
// drop target: an item dropped anywhere on it goes to the slot of its element. A page of the
// storage window; its create parameter is the bag slot.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t INV_BAG_SLOT_MATERIALS = 5;

// Control message: move the item of an InvSlotMove into its element's slot.
const uint32_t INV_ELEMENT_BAG_MSG_MOVE_IN = 70;

// Notification to the parent: a drag from one of its slots ended.
const uint32_t INV_ELEMENT_BAG_NOTIFY_DRAG_ENDED = 6;

// Whether the panel shows a slot for `element`: an element of the table that is not hidden and has
// a place in the grid.
bool InvElementIsShown(uint32_t element);

// The element slot of `element` is child INV_ELEMENT_BAG_SLOT_CHILD_FIRST + its grid place.
const uint32_t INV_ELEMENT_BAG_SLOT_CHILD_FIRST = 1;
uint32_t InvElementSlotCode(uint32_t element);

uint32_t InvElementBagProc(const FrameMsgHdr* hdr, void* data, void* result);
