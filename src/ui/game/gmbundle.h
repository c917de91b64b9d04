// The bundle button: lets the player drop the bundle the controlled character carries in its
// hands. The in-game view makes it ("Bundle"); it shows while there is a bundle to drop.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

const uint32_t GM_BUNDLE_CHILD_BUTTON = 0;

// UI messages of the character client: a character took up a bundle {agent, item}, or dropped it
// {agent}.
const uint32_t UI_MSG_AGENT_BUNDLE_SET = 0x10000031;
const uint32_t UI_MSG_AGENT_BUNDLE_CLEARED = 0x10000032;

uint32_t GmBundleProc(const FrameMsgHdr* hdr, void* data, void* result);
