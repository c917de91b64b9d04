// The sort control of character select: a drop list of the three orders the character cards can
// take (the player's own slot order, by name, player-versus-player characters first) with a label
// on its left. It starts at the order the preference holds and tells character select the index
// the player picks.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The character list orders, which are also the drop list's indexes and the preference's values.
enum UiCharSortOrder : uint32_t {
    UI_CHAR_SORT_SLOT_ORDER = 0,
    UI_CHAR_SORT_NAME = 1,
    UI_CHAR_SORT_PVP_FIRST = 2,
    UI_CHAR_SORT_ORDERS = 3,
};

// The enumerated preference that keeps the order.
const uint32_t UI_CHAR_SORT_PREF = 0;

// Children of the control.
const uint32_t UI_CHAR_SORT_CHILD_LIST = 0;
const uint32_t UI_CHAR_SORT_CHILD_LABEL = 1;

// Notification to the parent: the player picked an order (value: its index).
const uint32_t UI_CHAR_SORT_NOTIFY_PICKED = 6;

uint32_t UiCharSortProc(const FrameMsgHdr* hdr, void* data, void* result);
