// The agent command panel: one hero (or any agent) that fights beside the controlled character,
// with its doll, skill bar, effects, health and energy, three AI-mode buttons and a target-lock
// button. The in-game view makes one per commander slot as a floating dialog and sends it the
// hero's agent; every order goes to the server through the character client.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages of the panel and of its buttons: the agent shown (data: pointer to the id); a mode
// button's AI mode (data: pointer to the mode).
const uint32_t GM_AGENT_COMMANDER_MSG_SET_AGENT = 70;
const uint32_t GM_AGENT_COMMANDER_BTN_MSG_SET_MODE = 71;

// Children of the panel.
const uint32_t GM_AGENT_COMMANDER_AI_FIRST = 0;  // .. 2, one per AI mode
const uint32_t GM_AGENT_COMMANDER_DOLL = 3;
const uint32_t GM_AGENT_COMMANDER_EFFECTS = 4;
const uint32_t GM_AGENT_COMMANDER_SKILL_BAR = 5;
const uint32_t GM_AGENT_COMMANDER_ENERGY = 6;
const uint32_t GM_AGENT_COMMANDER_HEALTH = 7;
const uint32_t GM_AGENT_COMMANDER_LOCK = 8;
const uint32_t GM_AGENT_COMMANDER_EFFECTS_TOP = 9;

// Notifications to the host: the panel was made, and asked to close.
const uint32_t GM_AGENT_COMMANDER_NOTIFY_CLOSED = 6;
const uint32_t GM_AGENT_COMMANDER_NOTIFY_CREATED = 7;

// What the panel publishes and answers: it opened, respectively closed {agent}; whether the panel
// of an agent is open (GmCommanderQuery; the open panel sets the answer to 1).
const uint32_t UI_MSG_AGENT_COMMANDER_CLOSED = 0x10000181;
const uint32_t UI_MSG_AGENT_COMMANDER_QUERY_OPEN = 0x10000182;
const uint32_t UI_MSG_AGENT_COMMANDER_OPENED = 0x10000183;

// A question to the command panels about the panel of one agent.
struct GmCommanderQuery {
    uint32_t agent;
    uint32_t* answer;
};

// The target-lock button's pictures.
enum GmCommanderLockImage : uint32_t {
    GM_COMMANDER_LOCK_NONE,
    GM_COMMANDER_LOCK_LOCKED,
    GM_COMMANDER_LOCK_DISABLED,
    GM_COMMANDER_LOCK_BUNDLE,
};

uint32_t GmAgentCommanderProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmAgentCommanderAiBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t GmAgentCommanderLockBtnProc(const FrameMsgHdr* hdr, void* data, void* result);

// The coded title of the panel of `agent`: the hero's number, profession and name for a commanded
// hero, the profession and name for any other agent. A hero without commander record is logged and
// titled as any agent.
const wchar_t* GmAgentCommanderTitle(uint32_t agent);
