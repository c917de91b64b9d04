// The upkeep tooltip: the tooltip of an effect the character maintains on another agent, shown by
// the effect monitor's upkeep icons. Three lines: the skill, the agent it lies on and a hint.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The create record (12 bytes); `skill` lies within the skill table.
struct GmUpkeepInfoCreate {
    uint32_t buffId;
    uint32_t skill;
    uint32_t targetAgent;
};

// The lines by child code.
const uint32_t GM_UPKEEP_INFO_CHILD_SKILL = 0;
const uint32_t GM_UPKEEP_INFO_CHILD_TARGET = 1;
const uint32_t GM_UPKEEP_INFO_CHILD_HINT = 2;

// The tooltip's frame procedure, over the product tooltip panel; its create parameter is a
// GmUpkeepInfoCreate.
uint32_t GmUpkeepInfoProc(const FrameMsgHdr* hdr, void* data, void* result);
