// The reward-points display of the unlock pages: either the player's balance of reward points
// (character stat 11), or the cost of the entry the player chose, which also tells whether the
// balance covers it.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The character stat that holds the reward points.
const uint32_t VN_STAT_REWARD_POINTS = 11;

// Styles: show the balance instead of a cost; colour the text by whether it can be afforded.
const uint32_t REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL = 0x2000;
const uint32_t REWARD_POINTS_STYLE_COLOR = 0x1000;

// What a cost is for: an item unlock (0, 1), a skill unlock (2, 3), or nothing to show (4).
enum VnUnlockKind : uint32_t {
    VN_UNLOCK_KIND_ITEM = 0,
    VN_UNLOCK_KIND_ITEM_UPGRADE = 1,
    VN_UNLOCK_KIND_SKILL = 2,
    VN_UNLOCK_KIND_SKILL_ELITE = 3,
    VN_UNLOCK_KIND_NONE = 4,
};

// Messages of a cost display: whether the balance covers the cost (result: uint32_t; never for
// nothing to show); the cost (data: the points); what the cost is for (data: the kind).
const uint32_t VN_REWARD_POINTS_MSG_AFFORDABLE = 70;
const uint32_t VN_REWARD_POINTS_MSG_SET_POINTS = 71;
const uint32_t VN_REWARD_POINTS_MSG_SET_KIND = 72;

// The display's child: its text.
const uint32_t VN_REWARD_POINTS_CHILD_TEXT = 0;

// Colours of a coloured display: affordable, and not.
const uint32_t VN_REWARD_POINTS_COLOR = 0xFFFFEAB8;
const uint32_t VN_REWARD_POINTS_COLOR_WARNING = 0xFFFC423B;

uint32_t VnRewardPointsProc(const FrameMsgHdr* hdr, void* data, void* result);

// The balance of reward points.
uint32_t VnRewardPointsBalance();
// A cost display's messages: sets what the cost is for and the cost; whether it is covered.
void VnRewardPointsSetCost(uint32_t display, uint32_t kind, uint32_t points);
bool VnRewardPointsAffordable(uint32_t display);
