// The skill card: one skill shown in full, its icon, name, an optional tag line, its cost and time
// statistics and its scrollable description, worded for the agent's attribute level. The skill
// list shows the card of its selected skill; skill windows use it alone. Dragging the card drags
// its skill.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages; the value travels as the data pointer itself.
const uint32_t GM_CTL_SK_CARD_MSG_SET_AGENT = 70;  // the agent whose levels word the text, 0 none
const uint32_t GM_CTL_SK_CARD_MSG_SET_FLAGS = 71;  // GM_CTL_SK_CARD_FLAG_...
const uint32_t GM_CTL_SK_CARD_MSG_SET_SKILL = 72;  // a skill below CONST_SKILLS, 0 none

const uint32_t GM_CTL_SK_CARD_FLAG_DESATURATED = 0x1;
const uint32_t GM_CTL_SK_CARD_FLAG_TAG_903 = 0x2;
const uint32_t GM_CTL_SK_CARD_FLAG_TAG_904 = 0x4;

// Children by child code.
enum GmCtlSkCardChild : uint32_t {
    GM_CTL_SK_CARD_CHILD_ICON,
    GM_CTL_SK_CARD_CHILD_COST,
    GM_CTL_SK_CARD_CHILD_ACTIVATION,
    GM_CTL_SK_CARD_CHILD_RECHARGE,
    GM_CTL_SK_CARD_CHILD_EXTRA,
    GM_CTL_SK_CARD_CHILD_DESCRIPTION,
    GM_CTL_SK_CARD_CHILD_TAG,
    GM_CTL_SK_CARD_CHILD_NAME,
    GM_CTL_SK_CARD_CHILDREN
};

// Notifications to the parent: may the skill be dragged (out: uint32_t, 0 no), respectively the
// drag frame's size (out: Vec2, 56 x 56 unless the parent changes it).
const uint32_t GM_CTL_SK_CARD_NOTIFY_DRAG_SIZE = 6;
const uint32_t GM_CTL_SK_CARD_NOTIFY_MAY_DRAG = 7;

// A dragged skill: drag operation GM_SK_DRAG_OPERATION carries this record.
const uint32_t GM_SK_DRAG_OPERATION = 8;
const uint32_t GM_SK_DRAG_NO_HOTKEY = 8;
struct GmSkDragData {
    uint32_t skillId;
    uint32_t agent;
    uint32_t hotKey;  // the skill bar's key it comes from, GM_SK_DRAG_NO_HOTKEY none
};

uint32_t GmCtlSkCardProc(const FrameMsgHdr* hdr, void* data, void* result);
