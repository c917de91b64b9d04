// The outpost party panel, the party window's content in an outpost: the button that enters the
// mission, the invitation panel (the own party's roster, a name field and the invite button), the
// buttons that remove a member and leave the party, the join panel that accepts or declines the
// invitations the party received, and the party mode selector. Its requests go to the party
// client; it follows the party client's UI messages.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages from the party window: where the window goes (data: uint32_t* out: 2 with the join
// panel hidden, 4 shown, 3 outside a forming map); the invitation panel's height (data: float*
// out, 0 without one); enter a mission the player chose (data: PtFormationMission); the mission
// selection opened or closed (data: flag by value).
const uint32_t PT_FORMATION_MSG_PLACEMENT = 70;
const uint32_t PT_FORMATION_MSG_INVITE_HEIGHT = 71;
const uint32_t PT_FORMATION_MSG_ENTER_MISSION = 72;
const uint32_t PT_FORMATION_MSG_SELECTION_OPEN = 73;

struct PtFormationMission {
    uint32_t mission;
    uint32_t option;
};

// Notifications to the party window: open the mission selection (value: the mission list); the
// join panel showed or hid (value: float* of its height with the divider); the size may have
// changed.
const uint32_t PT_FORMATION_NOTIFY_SELECT_MISSION = 6;
const uint32_t PT_FORMATION_NOTIFY_JOIN_SHOWN = 7;
const uint32_t PT_FORMATION_NOTIFY_RESIZED = 8;

uint32_t PtFormationProc(const FrameMsgHdr* hdr, void* data, void* result);

// The invitation panel: the own party's roster with the name field and invite button. It tells
// its parent the roster's selection (notification 6, value: PtSelection*) and that its size may
// have changed (notification 7).
const uint32_t PT_INVITE_NOTIFY_SELECTION = 6;
const uint32_t PT_INVITE_NOTIFY_RESIZED = 7;
uint32_t PtFormationInviteProc(const FrameMsgHdr* hdr, void* data, void* result);

// The join panel: the incoming invitations with accept and decline buttons. It passes on the
// roster's emptiness (notification 6, value 1 non-empty).
const uint32_t PT_JOIN_NOTIFY_NOT_EMPTY = 6;
uint32_t PtJoinProc(const FrameMsgHdr* hdr, void* data, void* result);
