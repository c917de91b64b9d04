// The party roster: one party's members grouped by kind (players with their heroes, henchmen,
// pets, other allied agents, and in an outpost the invitations), with one selection. It follows
// the party client's UI messages and tells its parent when it becomes empty or not and when the
// selection changes. It is the content of a scroll view in the party window, the observer panel,
// the outpost panels and the observed-parties display.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Roster styles (frame style bits given by its creator).
// Only the incoming invitations, one of which is always selected while there are any.
const uint32_t ROSTER_STYLE_INCOMING_INVITES_ONLY = 0x8000;
// The party's name on top, at opacity 0.7 with ROSTER_STYLE_NAME_FADED.
const uint32_t ROSTER_STYLE_NAME = 0x10000;
const uint32_t ROSTER_STYLE_NAME_FADED = 0x4000;
// Team agents only when their monster class carries flag 0x400.
const uint32_t ROSTER_STYLE_MARKED_AGENTS_ONLY = 0x1000;
// The bits the roster passes on to its player, henchman and team-agent items.
const uint32_t ROSTER_STYLE_ITEM_MASK = 0x7FFF;

// Messages: the current selection (data: PtSelection* out); whether the content changed since
// the last ask (data: uint32_t* out), which clears it.
const uint32_t PT_ROSTER_MSG_GET_SELECTION = 70;
const uint32_t PT_ROSTER_MSG_TAKE_CHANGED = 71;
// Notifications to the parent: the roster became non-empty (value 1) or empty (value 0), counting
// players, henchmen and invitations; the selection changed (value: PtSelection*).
const uint32_t PT_ROSTER_NOTIFY_EMPTY = 6;
const uint32_t PT_ROSTER_NOTIFY_SELECTION = 7;

// The roster's class; its create parameter is the party id (0: the own party) by value.
uint32_t PtRosterProc(const FrameMsgHdr* hdr, void* data, void* result);
