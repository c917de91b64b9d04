// One agent's state on the heads-up display: the agent status bar (label, status dot, health and
// energy bars), the status dot (a row of condition icons and the combo icon) and the target panel,
// which shows the manual target through a status bar with a button that clears it. The in-game
// view creates the energy and health bars of the controlled character and the target panel; the
// command panels and the party window's rows make status bars of their own.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "ui/game/gmview.h"

// Styles of a status bar frame.
const uint32_t AGENT_STATUS_STYLE_NO_DOT = 0x1000;
const uint32_t AGENT_STATUS_STYLE_PROPORTIONAL = 0x2000;  // thickness follows the longer side
const uint32_t AGENT_STATUS_STYLE_CORE_ACTIONS = 0x4000;  // child 0: the agent's core action panel
const uint32_t AGENT_STATUS_STYLE_HIGHLIGHT = 0x8000;     // hover and target highlights
const uint32_t AGENT_STATUS_STYLE_SHOW_ENERGY = 0x10000;
const uint32_t AGENT_STATUS_STYLE_SHOW_HEALTH = 0x20000;
const uint32_t AGENT_STATUS_STYLE_TRACK_PRESENCE = 0x40000;  // the absent bit follows the agent's view
const uint32_t AGENT_STATUS_STYLE_BARS_ONLY = 0x80000;       // no label or dot; numbers and pips
const uint32_t AGENT_STATUS_STYLE_TEAM_COLOR = 0x100000;
const uint32_t AGENT_STATUS_STYLE_COMPACT = 0x200000;
const uint32_t AGENT_STATUS_STYLE_FULL_WHEN_UNKNOWN = 0x400000;

// State bits of a status bar.
const uint32_t AGENT_STATUS_FLAG_DEAD = 0x01;
const uint32_t AGENT_STATUS_FLAG_DISABLED = 0x02;
const uint32_t AGENT_STATUS_FLAG_HOVER = 0x04;
const uint32_t AGENT_STATUS_FLAG_ABSENT = 0x08;
const uint32_t AGENT_STATUS_FLAG_TARGETED = 0x10;

// Messages of a status bar; the data points to the word named.
const uint32_t AGENT_STATUS_MSG_SET_AGENT = 70;        // agent id
const uint32_t AGENT_STATUS_MSG_SET_ENABLED = 71;      // flag
const uint32_t AGENT_STATUS_MSG_SET_PLAYER = 72;       // player id
const uint32_t AGENT_STATUS_MSG_SET_TARGETED = 73;     // flag
const uint32_t AGENT_STATUS_MSG_SET_NAME = 74;         // the coded text itself
const uint32_t AGENT_STATUS_MSG_SET_PROFESSIONS = 75;  // {primary, secondary, level}
// Message of the status dot; data: the agent id.
const uint32_t AGENT_STATUS_DOT_MSG_SET_AGENT = 70;

// Children of a status bar by code.
const uint32_t AGENT_STATUS_CHILD_CORE_ACTIONS = 0;
const uint32_t AGENT_STATUS_CHILD_PARTY_MARK = 1;
const uint32_t AGENT_STATUS_CHILD_LABEL = 2;
const uint32_t AGENT_STATUS_CHILD_HEALTH = 3;
const uint32_t AGENT_STATUS_CHILD_ENERGY = 4;
const uint32_t AGENT_STATUS_CHILD_DOT = 5;

// Children of the target panel by code.
const uint32_t AGENT_SELECTION_CHILD_STATUS = 0;
const uint32_t AGENT_SELECTION_CHILD_BACKGROUND = 1;
const uint32_t AGENT_SELECTION_CHILD_CLEAR = 2;

struct UiMsgGameSelect {
    uint32_t flags;
    uint32_t id;
};

// The status bar: its create parameter is the agent (0 for none).
uint32_t GmAgentStatusProc(const FrameMsgHdr* hdr, void* data, void* result);
// The status dot: its create parameter is the agent (0 for none).
uint32_t GmAgentStatusDotProc(const FrameMsgHdr* hdr, void* data, void* result);
// The target panel.
uint32_t GmAgentSelectionProc(const FrameMsgHdr* hdr, void* data, void* result);
