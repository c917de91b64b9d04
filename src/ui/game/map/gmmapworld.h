// The world map frame: the full-screen map of the current world over the game, either the whole
// world or a part of it at one pixel per map unit, with an animated zoom between the two scales,
// the player's arrow, a location tag for every place the player may see, the current challenge's
// pointers, the travel dialog opened from a tag, and for a map that lies outside the world's
// picture a mission-map inset. The in-game view creates it as its child GM_VIEW_WORLD_MAP_CHILD
// with the world of the map the player entered, fades it in and out, switches its mouse input with
// GM_MAP_WORLD_MSG_INTERACTIVE and closes it on GM_MAP_WORLD_NOTIFY_CLOSE.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The frame style the in-game view creates it with: fills the view, as a popup.
const uint32_t GM_MAP_WORLD_STYLE = 0xA0;
// Message 70: data non-zero takes mouse input, 0 none.
const uint32_t GM_MAP_WORLD_MSG_INTERACTIVE = 70;
// Notification to the parent: the map asks to be closed.
const uint32_t GM_MAP_WORLD_NOTIFY_CLOSE = 6;

// The frame's class; its create parameter is the world index (below WORLDS) as a pointer-sized word.
uint32_t GmMapWorldProc(const FrameMsgHdr* hdr, void* data, void* result);
