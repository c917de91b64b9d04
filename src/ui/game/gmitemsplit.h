// The item split dialog: asks how many of a stack to take (a trade cart's offer, a move to a bag)
// with an edit, a spinner and a Max button, and tells its parent the count chosen. It closes when
// its stack leaves the inventory.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create parameter: the stack, the OK button's caption and the prompt (coded texts).
struct GmItemSplitCreate {
    uint32_t itemId;
    const wchar_t* okCaption;
    const wchar_t* prompt;
};
// Where the stack was asked from, kept for its owner.
struct GmItemSplitSlot {
    uint32_t bag;
    uint32_t slot;
};
// The record of the OK notification.
struct GmItemSplitChosen {
    uint32_t itemId;
    uint32_t count;
};

const uint32_t GM_ITEM_SPLIT_MSG_GET_SLOT = 70;  // result: GmItemSplitSlot
const uint32_t GM_ITEM_SPLIT_MSG_SET_SLOT = 71;  // data: GmItemSplitSlot
// To its parent on OK, with the GmItemSplitChosen record (by address) as value.
const uint32_t GM_ITEM_SPLIT_NOTIFY_CHOSEN = 6;

// Children, by code.
const uint32_t GM_ITEM_SPLIT_CHILD_PROMPT = 0;
const uint32_t GM_ITEM_SPLIT_CHILD_EDIT = 1;
const uint32_t GM_ITEM_SPLIT_CHILD_SPINNER = 2;
const uint32_t GM_ITEM_SPLIT_CHILD_OK = 3;
const uint32_t GM_ITEM_SPLIT_CHILD_MAX = 4;
const uint32_t GM_ITEM_SPLIT_CHILD_CANCEL = 5;

// The dialog (the engine dialog as base); the stack must hold more than one.
uint32_t GmItemSplitProc(const FrameMsgHdr* hdr, void* data, void* result);

// The count typed into the edit, decimal (leading zeros too: players type "010" for ten). False for
// an empty text, anything but digits and a number beyond 32 bits.
bool GmItemSplitParseCount(const wchar_t* text, uint32_t* count);
