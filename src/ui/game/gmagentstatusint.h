// What the status bar's, the status dot's and the target panel's files share.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/agent/agent.h"
#include "client/agentview/avselect.h"
#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"

// The manual target's word in the record of UI_MSG_TARGET_CHANGED.
const uint32_t AGENT_STATUS_TARGET_MANUAL_WORD = 4;
// Progress units of a full bar.
const uint32_t AGENT_STATUS_PROGRESS_FULL = 2048;

// Call-outs of a click on a bars-only status bar with the call-out key held.
const uint32_t AGENT_STATUS_CALLOUT_DEAD = 0;
const uint32_t AGENT_STATUS_CALLOUT_ENERGY = 1;
const uint32_t AGENT_STATUS_CALLOUT_HEALTH = 5;

// The status bar whose stat bars are refreshed: its agent, state bits and frame style.
struct AgentStatusBarOwner {
    AgentId agent;
    uint32_t flags;
    uint32_t style;
};

// Shows `owner`'s energy, respectively health, on the stat bar `bar`, or the empty or full look
// when the bar is disabled or the agent has no status.
void IGmAgentStatusRefreshEnergy(uint32_t bar, const AgentStatusBarOwner& owner);
void IGmAgentStatusRefreshHealth(uint32_t bar, const AgentStatusBarOwner& owner);

// Gives the stat bar `bar` the look of a bar whose agent changed and is not shown yet.
void IGmAgentStatusShowUnset(uint32_t bar);

// A list of `count` images of `imageDims` in the `artDims` art of archive file `artId`.
HFrameImageList IGmAgentStatusArtImages(uint32_t artId, const Coord2u& imageDims, const Coord2u& artDims,
                                        uint32_t count);

// The party mark icon of a status bar.
uint32_t GmAgentStatusPartyMarkProc(const FrameMsgHdr* hdr, void* data, void* result);
