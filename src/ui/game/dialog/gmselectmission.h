// The mission selection dialog: the party leader picks one mission of the list the server offers,
// or a random one, and one foe option, or a random one. The in-game view opens it as one of its
// floating dialogs when the party window asks, and hands the choice on to the party window.
#pragma once

#include <cstdint>

#include "client/party/partycli.h"
#include "engine/frame/frame.h"

// Children of the dialog by code.
const uint32_t GM_SELECT_MISSION_CHILD_SELECT = 0;
const uint32_t GM_SELECT_MISSION_CHILD_CANCEL = 1;
const uint32_t GM_SELECT_MISSION_CHILD_LIST = 2;  // a view whose page lists the entries
const uint32_t GM_SELECT_MISSION_CHILD_FOE = 3;

// Notification to the parent when the player confirms; the value points at a PtFormationMission
// whose mission is one of the listed ones and whose option one of the listed option values.
const uint32_t GM_SELECT_MISSION_NOTIFY_CHOSEN = 6;

// The list entry that stands for a random mission; the others have their mission id as code.
const uint32_t GM_SELECT_MISSION_RANDOM = 0;

// Whether `list` offers something to choose: a mission below MISSIONS and a foe option. Logs and
// answers false otherwise; the dialog must not be opened then.
bool GmSelectMissionIsOffered(const PartyCliMissionList& list);

// The dialog's frame class; its create parameter is a PartyCliMissionList that
// GmSelectMissionIsOffered accepted. Missions from MISSIONS up are logged and left out.
uint32_t GmSelectMissionProc(const FrameMsgHdr* hdr, void* data, void* result);

// One entry of the list; its create parameter points at the mission id, GM_SELECT_MISSION_RANDOM for
// the random entry. Children by code; the list's item messages switch its highlight off and on.
const uint32_t GM_SELECT_MISSION_ENTRY_CHILD_SELECTION = 0;
const uint32_t GM_SELECT_MISSION_ENTRY_CHILD_DESCRIPTION = 1;
const uint32_t GM_SELECT_MISSION_ENTRY_CHILD_NAME = 2;
const uint32_t GM_SELECT_MISSION_ENTRY_CHILD_IMAGE = 3;
uint32_t GmSelectMissionEntryProc(const FrameMsgHdr* hdr, void* data, void* result);

// The foe panel: a drop list of the options after a random one, the chosen option's description
// and the selected mission's name. Its create parameter is the option list, at least one long.
const uint32_t GM_SELECT_FOE_CHILD_OPTIONS = 0;
const uint32_t GM_SELECT_FOE_CHILD_DESCRIPTION = 1;
const uint32_t GM_SELECT_FOE_CHILD_HEADING = 2;
const uint32_t GM_SELECT_FOE_CHILD_MISSION = 3;
// Messages: the chosen option value, a random one for the random item (data: uint32_t* out); show
// the name of a mission below MISSIONS (data: the mission id by value).
const uint32_t GM_SELECT_FOE_MSG_GET_OPTION = 70;
const uint32_t GM_SELECT_FOE_MSG_SHOW_MISSION = 71;
uint32_t GmSelectFoeProc(const FrameMsgHdr* hdr, void* data, void* result);
