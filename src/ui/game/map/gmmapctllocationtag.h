// The location tags of the world map: one per map the player can see, an icon of stacked images
// (what kind of place it is, up to three completion marks in the normal or the alternative track,
// a pulsing highlight while a mission there is still to be done, in the faction world the holding
// side's fill and the controlling guild's emblem) and beside it the map's name. The world map
// frame creates, places and switches the tags between their normal and zoomed-out look and opens
// the travel dialog (notification 6) or travels at once (7) when an icon is clicked.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

// One image of an icon's image set.
struct GmMapImageToken {
    uint32_t imageTokenType;
    uint32_t imageListIndex;
    uint32_t imageIndex;
    uint32_t pulse;  // 1: the image pulses
};

// Token types: the faction world's fill behind the icon and the controlling guild's emblem on it,
// the stand-in of a location without a known icon, and an image of one of the image lists.
const uint32_t IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND = 0;
const uint32_t IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM = 1;
const uint32_t IMAGE_TOKEN_TYPE_PLACEHOLDER = 2;
const uint32_t IMAGE_TOKEN_TYPE_IMAGE_LIST = 3;

const uint32_t LOCATION_IMAGE_LISTS = 58;

// Looks of a tag and its icon.
const uint32_t GM_MAP_LOCATION_LOOK_NORMAL = 0;
const uint32_t GM_MAP_LOCATION_LOOK_ZOOMED_OUT = 1;

// Children of a tag, and the image children of an icon from CHILD_IMAGE_FIRST on.
const uint32_t GM_MAP_LOCATION_TAG_CHILD_ICON = 0;
const uint32_t GM_MAP_LOCATION_TAG_CHILD_NAME = 1;
const uint32_t CHILD_IMAGE_FIRST = 0x1000000;
const uint32_t CHILD_IMAGE_TERM = CHILD_IMAGE_FIRST + 16;

// Messages of a tag and of its icon: 70 writes the map id to the result (a uint32_t); 71 sets the
// look (data: the look as a uintptr_t).
const uint32_t GM_MAP_LOCATION_MSG_GET_MISSION = 70;
const uint32_t GM_MAP_LOCATION_MSG_SET_LOOK = 71;

// Notifications of an icon and, passed on, of its tag: a click, and a click with travel at once.
const uint32_t GM_MAP_LOCATION_NOTIFY_OPEN = 6;
const uint32_t GM_MAP_LOCATION_NOTIFY_TRAVEL = 7;

// The tag's class; its create parameter points to the map id (below MISSIONS).
uint32_t GmMapLocationTagProc(const FrameMsgHdr* hdr, void* data, void* result);

// The icon's class, a tag's child 0; its create parameter points to the map id.
uint32_t GmMapLocationIconProc(const FrameMsgHdr* hdr, void* data, void* result);

// The image set of map `mission`'s icon in `look`, with the mouse over it or not.
void GmMapLocationIconBuildSet(uint32_t mission, uint32_t look, bool hover, TArray<GmMapImageToken>* imageSet);

// Whether a mission at map `mission` of icon type `iconType` is still to be done in the track
// the party plays.
bool GmMapTagIsIncomplete(uint32_t mission, uint32_t iconType);
