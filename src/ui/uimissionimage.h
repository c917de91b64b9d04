// The mission image control: the picture of a map in a square, with an optional border and an
// optional caption. Windows that list missions or describe the current one create it with a map
// id and change the map later with UiMissionImageSetMap.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Styles of the control's frame.
const uint32_t UI_MISSION_IMAGE_STYLE_NO_BORDER = 0x1000;
const uint32_t UI_MISSION_IMAGE_STYLE_NO_CAPTION = 0x2000;

// Children of the control.
enum UiMissionImageChild : uint32_t {
    UI_MISSION_IMAGE_PICTURE,
    UI_MISSION_IMAGE_CAPTION,
};

// Message 70: data is the map id (a uintptr_t), whose picture the control shows.
const uint32_t UI_MISSION_IMAGE_MSG_SET_MAP = 70;

// The control's class. Its create parameter points to a map id; MISSIONS there, or no parameter,
// shows no picture until a map is set.
uint32_t UiMissionImageProc(const FrameMsgHdr* hdr, void* data, void* result);

// Shows the picture of map `mapId`; MISSIONS or above clears the picture.
void UiMissionImageSetMap(uint32_t frameId, uint32_t mapId);
