// The item colour page, the other half of the body step: a dye picker per armour slot of the
// starting equipment, each showing the slot's item and the creation dye colours; the head picker
// also switches the headgear on and off. Created by the wizard with the creation context as create
// parameter.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The pickers are children 0 to 4 (creation slots 0 to 4), their labels 5 to 9.
const uint32_t CHAR_CREATE_COLOR_PICKERS = 5;

// A picker's children.
const uint32_t CHAR_CREATE_PICKER_SHOW_HEAD = 0;
const uint32_t CHAR_CREATE_PICKER_ICON = 1;
const uint32_t CHAR_CREATE_PICKER_COLORS = 2;

// A picker's messages: its colour (data: pointer to the colour id), its item (data: pointer to the
// item id, 0 none), draw the item again.
const uint32_t CHAR_CREATE_PICKER_MSG_COLOR = 70;
const uint32_t CHAR_CREATE_PICKER_MSG_ITEM = 71;
const uint32_t CHAR_CREATE_PICKER_MSG_REDRAW = 72;

uint32_t CharCreateItemColorProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t CharCreateColorPickerProc(const FrameMsgHdr* hdr, void* data, void* result);
