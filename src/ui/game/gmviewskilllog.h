// The developer's skill-use log: while a game master's developer key has the view subscribe the
// skill-use messages, each becomes a chat line naming the agent, what it did and the skill. Called
// by the view's routing.
#pragma once

#include <cstdint>

// The skill-use UI messages the log prints.
const uint32_t GM_SKILL_USE_MSG_FIRST = 0x10000023;
const uint32_t GM_SKILL_USE_MSG_LAST = 0x10000027;

// A skill-use message {agent, skill}: a skill cancelled, executed, used,
// interrupted or warming up. A skill id past the skill table is logged and ignored.
bool GmViewSkillUseLogged(uint32_t view, uint32_t msgId, void* data);
