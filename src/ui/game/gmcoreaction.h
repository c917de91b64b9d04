// The core actions: what the player can do with another agent, the default action a click on it
// starts and the panel whose drop-down menu offers the others. The in-game view performs them when
// the player selects an agent; the target's status bar shows the panel and hands it the agent.
#pragma once

#include <cstdint>

#include "client/agent/agent.h"
#include "engine/frame/frame.h"

// Codes of the panel's menu: the call-out, the six world actions and the empty menu's entry.
const uint32_t CORE_ACTION_CALLOUT = 3;
const uint32_t CORE_ACTION_WORLD_FIRST = 24;
const uint32_t CORE_ACTION_WORLD_TERM = 30;
const uint32_t CORE_ACTIONS = 31;
const uint32_t CORE_ACTION_PLACEHOLDER = 31;

// World actions: attack, go to or talk to, interact, pick up, trade, use a gadget; WORLD_ACTIONS
// is also "none".
const uint32_t WORLD_ACTIONS = 6;

// The world action a click on `agent` starts, WORLD_ACTIONS for none. An agent that left the
// world is logged and has none.
uint32_t GmCoreActionGetKind(AgentId agent);
// Carries out world action `action` (below WORLD_ACTIONS) on `agent`; the call-out key adds a
// call-out unless `noCallout`. An agent that left the world is logged and skipped.
void GmCoreActionPerform(uint32_t action, AgentId agent, uint32_t noCallout);

// Messages of the panel; data points to the word, the name to its coded characters. Only an
// agent target offers actions; 0 or an empty name clears the target.
const uint32_t GM_CORE_ACTION_MSG_SET_AGENT = 70;
const uint32_t GM_CORE_ACTION_MSG_SET_NAME = 71;
const uint32_t GM_CORE_ACTION_MSG_SET_WORD_A = 72;
const uint32_t GM_CORE_ACTION_MSG_SET_WORD_B = 73;

uint32_t GmCoreActionProc(const FrameMsgHdr* hdr, void* data, void* result);
