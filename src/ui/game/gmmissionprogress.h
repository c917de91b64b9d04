// The mission progress panel: one labelled bar per progress bar of the current mission, faded in
// when the game server adds it and out when it removes it, lying horizontally or upright as the
// panel's shape asks. The in-game view creates it as its heads-up child "MissionProgress".
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The item's and the bar's message 70 sets the orientation (data: 0 horizontal, 1 upright).
const uint32_t MISSION_PROGRESS_MSG_ORIENTATION = 70;
const uint32_t MISSION_PROGRESS_HORIZONTAL = 0;
const uint32_t MISSION_PROGRESS_VERTICAL = 1;
const uint32_t MISSION_PROGRESS_ORIENTATIONS = 2;

// The map whose bars ease toward their fractions instead of jumping.
const uint32_t MISSION_PROGRESS_SMOOTH_MAP = 467;
// The progress control's range, a fraction of 1 being the whole bar.
const uint32_t MISSION_PROGRESS_RANGE = 2048;

// Children of an item and of a bar, by code.
const uint32_t MISSION_PROGRESS_ITEM_BAR = 0;
const uint32_t MISSION_PROGRESS_ITEM_TEXT = 1;
const uint32_t MISSION_PROGRESS_BAR_CONTROL = 0;

uint32_t GmMissionProgressProc(const FrameMsgHdr* hdr, void* data, void* result);
// An item (child code and create parameter: the progress bar's id, as a pointer-sized value) and
// its bar (the same create parameter).
uint32_t GmMissionProgressItemProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmMissionProgressBarProc(const FrameMsgHdr* hdr, void* data, void* result);
