// The minion roster window: the floating dialog "PartyMinions" of the in-game view, which lists the
// own party's team agents that the local player commands, minions in one group and the allied
// agents of the second group in another. It keeps itself sized to its content.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The window's notification to the view when the player closes it (value 0, out: the close
// query's result).
const uint32_t PT_MINIONS_NOTIFY_CLOSE = 6;

uint32_t PtMinionsProc(const FrameMsgHdr* hdr, void* data, void* result);

// Roster styles: no children at all (0x8000); only agents whose class carries flag 0x400 (0x1000).
const uint32_t PT_MINION_ROSTER_STYLE_EMPTY = 0x8000;
const uint32_t PT_MINION_ROSTER_STYLE_MARKED_ONLY = 0x1000;
// The roster's child that another module may place above the groups, laid out and enabled with
// them.
const uint32_t PT_MINION_ROSTER_CHILD_TOP = 6;

// Messages of the roster: the selection (data: PtSelection* out); whether the content changed
// since the last ask (data: uint32_t* out), which clears it. Notification 7: the selection
// changed (value: PtSelection*).
const uint32_t PT_MINION_ROSTER_MSG_GET_SELECTION = 70;
const uint32_t PT_MINION_ROSTER_MSG_TAKE_CHANGED = 71;
const uint32_t PT_MINION_ROSTER_NOTIFY_SELECTION = 7;

// The roster, the window's scroll view content; its create parameter is the party id (0: the own
// party) by value.
uint32_t PtMinionRosterProc(const FrameMsgHdr* hdr, void* data, void* result);
