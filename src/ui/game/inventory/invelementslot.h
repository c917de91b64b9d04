// The material storage slot: one crafting material (item element) of the material storage, its
// icon and the quantity stored. It is the source of drags of the stored stack; drops go to the
// panel around it, which knows every element's slot. The create parameter is the element.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Control messages; each takes its value as the data pointer's value.
const uint32_t INV_ELEMENT_SLOT_MSG_HIGHLIGHT = 71;
const uint32_t INV_ELEMENT_SLOT_MSG_SET_ITEM = 72;

// Notifications to the panel.
const uint32_t INV_ELEMENT_SLOT_NOTIFY_CLICK = 6;  // value: const Vec2* in the panel
const uint32_t INV_ELEMENT_SLOT_NOTIFY_DRAG_ENDED = 9;

// The quantity text, made on the first draw.
const uint32_t INV_ELEMENT_SLOT_CHILD_TEXT = 1;

// The quantity's colours: highlighted, stored, none stored.
const uint32_t INV_ELEMENT_SLOT_COLOR_HIGHLIGHT = 0xFFFFFFFF;
const uint32_t INV_ELEMENT_SLOT_COLOR_STORED = 0xFFFFEAB8;
const uint32_t INV_ELEMENT_SLOT_COLOR_EMPTY = 0xFFA0A0A0;

uint32_t InvElementSlotProc(const FrameMsgHdr* hdr, void* data, void* result);
