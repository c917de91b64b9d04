// The party window: the in-game view's child 89 (and, for observers, its spawned windows 134). It
// picks one content panel by where the player is (the observer panel, the own party's roster in a
// game map, the outpost party panel), tints itself with the team colour of the party it shows,
// keeps its title and size up to date and relays messages between the view and the panel.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages from the view: where the window goes (data: uint32_t* out); enter a mission the player
// chose (data: PtFormationMission*); show a party (data: the observer's request record); the
// mission selection opened or closed (data: flag by value).
const uint32_t PT_FRAME_MSG_PLACEMENT = 70;
const uint32_t PT_FRAME_MSG_ENTER_MISSION = 71;
const uint32_t PT_FRAME_MSG_SHOW_PARTY = 72;
const uint32_t PT_FRAME_MSG_SELECTION_OPEN = 73;

// Notifications to the view: close (value 0, out: the close query's result); open a window for a
// further party (value: the request record); open the mission selection (value: the mission list).
const uint32_t PT_FRAME_NOTIFY_CLOSE = 6;
const uint32_t PT_FRAME_NOTIFY_SPAWN = 7;
const uint32_t PT_FRAME_NOTIFY_SELECT_MISSION = 8;

uint32_t PtFrameProc(const FrameMsgHdr* hdr, void* data, void* result);

// Sizes the window to its content: its default size to 200 wide and its content's fixed part high,
// then its size to what its content measures at its width, at least that default.
void PtWindowFit(uint32_t frameId);
// Answers the measure message of a party window or the minion window: the size of its content,
// the first of its children 0, 1 and 2 (a window without one is a fatal error).
void PtWindowMeasureContent(uint32_t frameId, const FrameMsgMeasure& measure);
