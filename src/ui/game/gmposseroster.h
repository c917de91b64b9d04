// The hero roster: the controlled character and the heroes it brought into its party as a row of
// small dolls, one of them selected. Every roster on screen shares the selection; the equipment,
// attribute and skill windows embed one to choose whose data they show.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Message 70 answers the selected agent into the result word; 71 selects the agent of its data.
const uint32_t POSSE_ROSTER_MSG_GET_SELECTED = 70;
const uint32_t POSSE_ROSTER_MSG_SELECT = 71;
// Notification to the parent when the selection changes, with the new agent as its value.
const uint32_t POSSE_ROSTER_NOTIFY_SELECTED = 6;
// Broadcast when one roster changes the shared selection; the others follow it.
const uint32_t UI_MSG_ROSTER_SELECTION_CHANGED = 0x100001B0;

// Rows hold this many entries: dolls first, then empty placeholders.
const uint32_t POSSE_ROSTER_ENTRIES = 8;
// The doll of agent `a` is child POSSE_ROSTER_CHILD_DOLL + a; placeholders are children 0 to 7.
const uint32_t POSSE_ROSTER_CHILD_DOLL = 0x1000000;

// The roster's frame procedure; it needs a controlled character when the first roster is made.
uint32_t GmPosseRosterProc(const FrameMsgHdr* hdr, void* data, void* result);
