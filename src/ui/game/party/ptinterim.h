// The party windows, called before they are built. Interim: they do the least their caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The battle guide and the minion roster, floating dialogs of the in-game view. Interim: empty frames.
uint32_t PtBattleGuideProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t PtMinionRosterProc(const FrameMsgHdr* hdr, void* data, void* result);
