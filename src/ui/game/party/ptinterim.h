// The party windows, called before they are built. Interim: they do the least their caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The battle guide, a floating dialog of the in-game view. Interim: an empty frame.
uint32_t PtBattleGuideProc(const FrameMsgHdr* hdr, void* data, void* result);
