// The bundle button: lets the player drop the bundle the controlled character carries in its
// hands. The in-game view makes it ("Bundle"); it shows while there is a bundle to drop.
#pragma once

#include <cstdint>

#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"

const uint32_t GM_BUNDLE_CHILD_BUTTON = 0;

uint32_t GmBundleProc(const FrameMsgHdr* hdr, void* data, void* result);
