// Party member marks: over a player's agent, that player's name label or, for a player who
// stands for several members, their number with the party icon. The in-game view decides who gets
// a mark and creates it as its child 0x4000000 + agent id; marks keep clear of the other avoiding
// texts.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The in-game view's child code of the mark of agent 0 (add the agent id).
const uint32_t AT_PARTY_CHILD_BASE = 0x4000000;

// The mark's create parameter.
struct AtPartyInfo {
    uint32_t player;
    uint32_t count;  // 0 or 1: the player's name label; more: the count and the party icon
    uint32_t color;  // ARGB
};

// The mark's frame procedure; its create parameter is an AtPartyInfo.
uint32_t AtPartyProc(const FrameMsgHdr* hdr, void* data, void* result);
