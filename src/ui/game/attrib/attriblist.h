// The attribute list: one row per attribute of an agent, with its name, its level and the buttons
// through which the player refunds and spends attribute points. The deck builder makes it and
// names the agent; the list keeps itself current from the character client's attribute messages.
// The character client carries out the requests; the list only decides when each button is
// offered and enabled.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// A list frame of this style shows no border around its view.
const uint32_t ATTRIB_LIST_STYLE_NO_BORDER = 0x1000;
// Control message: show the attributes of the agent in data (0: none).
const uint32_t ATTRIB_LIST_MSG_SHOW_AGENT = 70;

// Children: the scroll view, whose page is the frame list of rows (item code = attribute).
const uint32_t ATTRIB_LIST_CHILD_VIEW = 0;
// Children of a row, and the form laid over them.
const uint32_t ATTRIB_ROW_CHILD_DECREASE = 0;
const uint32_t ATTRIB_ROW_CHILD_INCREASE = 1;
const uint32_t ATTRIB_ROW_CHILD_LEVEL = 2;
const uint32_t ATTRIB_ROW_CHILD_NAME = 3;
// The engine button inside each attribute button, and the text inside the level.
const uint32_t ATTRIB_BTN_CHILD_BUTTON = 0;
const uint32_t ATTRIB_LEVEL_CHILD_TEXT = 0;

// The create parameter of a row, a button and a level text.
struct AttribRowParam {
    uint32_t agent;
    uint32_t attribute;
};

uint32_t AttribListProc(const FrameMsgHdr* hdr, void* data, void* result);
// A row, and its parts: the buttons, their art class and the level text.
uint32_t AttribListRowProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AttribBtnDecProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AttribBtnIncProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AttribBtnArtProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t AttribLevelProc(const FrameMsgHdr* hdr, void* data, void* result);

// The colours of the level text: below, above and at the base level.
const uint32_t ATTRIB_LEVEL_COLOR_LOWER = 0xFFE65046;
const uint32_t ATTRIB_LEVEL_COLOR_HIGHER = 0xFF4BB3F6;
const uint32_t ATTRIB_LEVEL_COLOR_BASE = 0xFFF0F0F0;
