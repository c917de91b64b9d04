// The level progress bar: the controlled character's experience within its current level, and
// after a level-up a tip button until the player spends the attribute points or dismisses it. The
// in-game view makes it with the heads-up display.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Its children.
const uint32_t GM_LEVEL_PROGRESS_CHILD_TIP = 0;
const uint32_t GM_LEVEL_PROGRESS_CHILD_BAR = 1;

// What the bar tells its parent when the player clicks the tip.
const uint32_t GM_LEVEL_PROGRESS_NOTIFY_TIP_CLICKED = 6;

// The bar's frame procedure.
uint32_t GmLevelProgressProc(const FrameMsgHdr* hdr, void* data, void* result);
