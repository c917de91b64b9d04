// The developer's skill-use log: while a game master's developer key has the view subscribe the
// skill-use messages, each becomes a chat line naming the agent, what it did and the skill. Called
// by the view's routing.
#pragma once

#include <cstdint>

// UI messages 0x10000023..0x10000027 {agent, skill}: a skill cancelled, executed, used,
// interrupted or warming up. A skill id past the skill table is logged and ignored.
bool GmViewSkillUseLogged(uint32_t view, uint32_t msgId, void* data);
