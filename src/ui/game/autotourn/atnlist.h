// The tournament list of the automated tournament window: one item per tournament the mission
// client knows, earliest start first, with a detail panel of the selected tournament below it. The
// detail panel also heads the parties page.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the list.
const uint32_t ATN_LIST_CHILD_VIEW = 0;  // a scroll view whose page is the selectable item list
const uint32_t ATN_LIST_CHILD_DETAIL = 1;

// Messages to the list: rebuild it from the mission client; mark the tournaments the local
// player's party is registered in.
const uint32_t ATN_LIST_MSG_REFRESH = 70;
const uint32_t ATN_LIST_MSG_MARK_REGISTERED = 71;

// Notifications of the list: an item was double-clicked; the selection changed (value: the
// tournament id, 0 for none).
const uint32_t ATN_LIST_NOTIFY_ACTIVATED = 6;
const uint32_t ATN_LIST_NOTIFY_SELECTED = 7;

// Children of an item: its highlight, its name and start, and (while registered) the marker.
const uint32_t ATN_ITEM_CHILD_SELECTION = 0;
const uint32_t ATN_ITEM_CHILD_TITLE = 1;
const uint32_t ATN_ITEM_CHILD_REGISTERED = 2;

// Messages to an item: show the tournament (data: its MissionCliTournament); show the registered
// marker (value: nonzero to show it).
const uint32_t ATN_ITEM_MSG_SET_TOURN = 89;
const uint32_t ATN_ITEM_MSG_SET_REGISTERED = 90;

// Notifications of an item: pressed, double-clicked.
const uint32_t ATN_ITEM_NOTIFY_SELECT = 7;
const uint32_t ATN_ITEM_NOTIFY_DOUBLE_CLICK = 9;

// Children of the detail panel.
const uint32_t ATN_DETAIL_CHILD_DESCRIPTION = 0;
const uint32_t ATN_DETAIL_CHILD_EXTRA = 1;
const uint32_t ATN_DETAIL_CHILD_FEE = 2;
const uint32_t ATN_DETAIL_CHILD_TITLE = 3;
const uint32_t ATN_DETAIL_CHILD_TYPE = 4;
const uint32_t ATN_DETAIL_CHILD_PERIOD = 5;

// Messages to the detail panel: show the tournament set, read anew; set the tournament (value: its
// id) without showing it.
const uint32_t ATN_DETAIL_MSG_REFRESH = 70;
const uint32_t ATN_DETAIL_MSG_SET_TOURNAMENT = 71;

// The list; it reads no create parameter.
uint32_t AtnTournamentListProc(const FrameMsgHdr* hdr, void* data, void* result);
// An item; its child code in the list is its tournament id.
uint32_t AtnTournamentItemProc(const FrameMsgHdr* hdr, void* data, void* result);
// The detail panel; it shows nothing until it is given a tournament.
uint32_t AtnTournamentDetailProc(const FrameMsgHdr* hdr, void* data, void* result);
