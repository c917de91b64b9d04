// The character stat line: the name and value of one stat of the local character, with a tooltip
// that explains it; the stats panel of the attribute window shows the level and the skill points
// with it. It follows the character client's stat changes.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Its child: the stat text.
const uint32_t GM_CHAR_STAT_CHILD_STAT = 0;

// The frame procedure; its create parameter is the stat index (below CHAR_STATS) itself.
uint32_t GmCharStatProc(const FrameMsgHdr* hdr, void* data, void* result);
