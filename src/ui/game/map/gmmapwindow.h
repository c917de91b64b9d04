// The map window: a pannable, zoomable picture of where the player stands, either the world map
// around the current map (with the player's arrow, map markers, hero command flags and the current
// challenge) or, in some maps and for observers, the current map's own mission map with every agent
// as a dot. One procedure serves the in-game view's floating "MapWindow" dialog (zoom 1 to 3.5,
// following the player) and the world map frame's inset (frames with GM_MAP_WINDOW_STYLE_INSET:
// zoom 1, fixed on the current map, a shadow wedge pointing at the map's place).
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The frame style of the inset.
const uint32_t GM_MAP_WINDOW_STYLE_INSET = 0x1000;
// Message 70 to the inset: the point (two floats, in the parent's coordinates) the wedge points at.
const uint32_t GM_MAP_WINDOW_MSG_ANCHOR = 70;
// Notification to the parent: a drop on the current map, the value pointing at the world point
// (two floats).
const uint32_t GM_MAP_WINDOW_NOTIFY_DROP = 6;

uint32_t GmMapWindowProc(const FrameMsgHdr* hdr, void* data, void* result);
