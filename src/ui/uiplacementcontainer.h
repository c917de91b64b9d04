// The placement container: an invisible frame whose item frames line up against the sides of the
// screen the container lies nearest to (a corner, a side, or centred). The in-game view keeps its
// floating panels in one; the frame queue is built on it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Control messages.
const uint32_t UI_PLACEMENT_MSG_ADD_ITEM = 70;     // data: UiPlacementItem; result: the item's frame id
const uint32_t UI_PLACEMENT_MSG_REMOVE_ITEM = 71;  // data: the item's child code
const uint32_t UI_PLACEMENT_MSG_GET_ITEM = 72;     // data: the item's child code; result: its frame id

// An item to create in the container.
struct UiPlacementItem {
    uint32_t style;
    uint32_t childCode;
    FrameProc proc;
    void* createParam;
};

uint32_t UiPlacementContainerProc(const FrameMsgHdr* hdr, void* data, void* result);

// Creates `item` in `container` (anything derived from the container class); answers its frame id.
uint32_t UiPlacementContainerAddItem(uint32_t container, const UiPlacementItem& item);

// The frame id of the item with `childCode`; 0 when there is none.
uint32_t UiPlacementContainerGetItem(uint32_t container, uint32_t childCode);
