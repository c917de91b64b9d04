// The district choice: a map runs as several copies (districts) per territory and language. The
// district control is a drop list that shows the district the player is in and offers the others
// of the map, with their number from the district populations; its more entry opens a selection
// dialog of region, language and district number. A choice goes to the parent (notification 6)
// or, in travel mode (frame style 0x2000), is confirmed by the player and asked of the Game frame.
// The in-game view and the world map create it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Where a district lies; each field has a value meaning none.
struct UiDistrictKey {
    uint32_t mission;   // map id; MISSIONS: none
    int32_t territory;  // 0..6, -2 the international territory; 7: none
    int32_t language;   // district language 0..17; 18: none
    uint32_t instance;  // district number, 0 any of the territory and language; -1: none
};

// Styles of the control's frame.
const uint32_t UI_CTL_DISTRICT_STYLE_FILL_WIDTH = 0x1000;
const uint32_t UI_CTL_DISTRICT_STYLE_TRAVEL = 0x2000;

// Message 70: data UiDistrictKey, where the player is. The key comes from the server unchecked: a
// territory, language or number out of range is logged and ignored.
const uint32_t UI_CTL_DISTRICT_MSG_SET = 70;
// Notification to the parent outside travel mode: value points at the chosen UiDistrictKey.
const uint32_t UI_CTL_DISTRICT_NOTIFY_CHOSEN = 6;

uint32_t UiCtlDistrictProc(const FrameMsgHdr* hdr, void* data, void* result);

// The selection dialog, the control's child while open. Message 70 (data UiDistrictKey) loads a
// key; it notifies the accepted key, a cancel, and every change of the key (value: the key).
uint32_t UiCtlDistrictSelectProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t UI_CTL_DISTRICT_SELECT_NOTIFY_ACCEPTED = 70;
const uint32_t UI_CTL_DISTRICT_SELECT_NOTIFY_CANCELLED = 71;
const uint32_t UI_CTL_DISTRICT_SELECT_NOTIFY_CHANGED = 72;
