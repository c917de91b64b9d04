// Name plates: an agent's name and, optionally, a description line under it, hung over the agent
// and kept clear of the other avoiding texts. The in-game view creates one per named agent as its
// child 0x3000000 + agent id and forwards the plate's updates to it.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "engine/frame/frame.h"

// The in-game view's child code of the plate of agent 0 (add the agent id).
const uint32_t AT_NAME_CHILD_BASE = 0x3000000;

// A new description of the plate (AtNameInfo), which the view forwards to it; the view also
// forwards the agent's UI_MSG_AGENT_EFFECTS_CHANGED.
const uint32_t AT_NAME_MSG_UPDATE = 0x1000001C;

// The plate's create parameter and the record of AT_NAME_MSG_UPDATE.
struct AtNameInfo {
    AgentId agent;
    uint32_t background;  // non-zero: a background behind the plate
    uint32_t clickable;   // non-zero: clicks and hovering select or highlight the agent
    const wchar_t* name;  // coded text; required
    int32_t depth;        // the frame's depth; -2 or more also darkens the background
    uint32_t nameColor;   // ARGB; alpha 0 keeps the control's own
    uint32_t nameStyle;   // text style
    uint32_t nameFormat;  // format flags
    const wchar_t* desc;  // coded text; null or empty: no description
    uint32_t descColor;
    uint32_t descStyle;
};

// The plate's frame procedure; its create parameter is an AtNameInfo.
uint32_t AtNameProc(const FrameMsgHdr* hdr, void* data, void* result);
