// The automated tournament window, a floating dialog of the in-game view: the list of the
// tournaments the server announces with the detail of the selected one, and the parties of one
// instance of a tournament. It reads everything from the mission client and asks it only for the
// parties of the instance on screen, every five seconds.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the window: the two pages that replace each other.
const uint32_t ATN_MAIN_CHILD_PARTIES = 0;
const uint32_t ATN_MAIN_CHILD_TOURNAMENTS = 1;

// Control message of the window: open the parties page of a tournament (data: its id) without a
// way back to the list; an id the mission client does not know opens the list.
const uint32_t ATN_MAIN_MSG_OPEN_TOURN = 70;

// The window asks for the parties on screen this often.
const float ATN_MAIN_REFRESH_SECONDS = 5.0f;

// The window; its create parameter, when not null, points to the agent id whose name it takes as
// its title.
uint32_t AtnMainProc(const FrameMsgHdr* hdr, void* data, void* result);

// Children of the list page.
const uint32_t ATN_PAGE_CHILD_CLOSE = 0;
const uint32_t ATN_PAGE_CHILD_OPEN = 1;  // enabled while a tournament is selected
const uint32_t ATN_PAGE_CHILD_CAPTION = 2;
const uint32_t ATN_PAGE_CHILD_LIST = 3;

// Notifications of the list page: close; open (value: the tournament id).
const uint32_t ATN_PAGE_NOTIFY_CLOSE = 6;
const uint32_t ATN_PAGE_NOTIFY_OPEN = 7;

// The list page; messages 70 and 71 go on to its list (atnlist.h).
uint32_t AtnViewTournamentsProc(const FrameMsgHdr* hdr, void* data, void* result);
