// The announcement dialog: a text the game server sends the player, such as a notice about the
// game, in a scrollable window. The in-game view opens it as one of its floating dialogs on the
// character client's announcement message.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The scroll view that holds the text.
const uint32_t GM_ANNOUNCEMENT_CHILD_VIEW = 0;

// The dialog's frame class; its create parameter is the coded text, which the caller has checked
// and which must not be null.
uint32_t GmAnnouncementProc(const FrameMsgHdr* hdr, void* data, void* result);
