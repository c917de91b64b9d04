// The damage monitor: the heads-up panel that lists the skills whose damage the agent views
// reported recently, a row per skill with its icon popping in on every hit, its name and, from the
// second hit on, a hit count. Rows fade a few seconds after their last hit and are then reused.
// The in-game view creates it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages of a row.
const uint32_t GM_DMG_ITEM_MSG_RESET = 70;      // count back to 1, the count hidden
const uint32_t GM_DMG_ITEM_MSG_GET_AGE = 71;    // result: float seconds since the last hit
const uint32_t GM_DMG_ITEM_MSG_GET_HIT = 72;    // result: GmDmgMonitorHit {damage total, skill}
const uint32_t GM_DMG_ITEM_MSG_COUNT_HIT = 73;  // one hit more, the count shown
const uint32_t GM_DMG_ITEM_MSG_HIT = 74;        // data: GmDmgMonitorHit

// Children: the panel's frame list; a row's icon floater, name and count.
const uint32_t GM_DMG_CHILD_LIST = 0;
const uint32_t GM_DMG_ITEM_CHILD_FLOATER = 0;
const uint32_t GM_DMG_ITEM_CHILD_NAME = 1;
const uint32_t GM_DMG_ITEM_CHILD_COUNT = 2;

// The record of the agent views' UI_MSG_DAMAGE_TAKEN and of a row's hits.
struct GmDmgMonitorHit {
    uint32_t damage;
    uint32_t skill;
};

// The panel, and a row (create parameter: a pointer to the first GmDmgMonitorHit).
uint32_t GmDmgMonitorProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmDmgMonitorItemProc(const FrameMsgHdr* hdr, void* data, void* result);
