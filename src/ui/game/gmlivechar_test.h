// For tests of requests that the character client sends only for a living character the player
// controls: the agent table's messages that make the player's character and give it the player's
// control, as the game server sends them.
#pragma once

#include "client/agent/agent_test.h"
#include "client/char/cli/chcliapi.h"

namespace gmlivechar {

// The agent table's messages: the creation and the control notice.
struct AgentMessages : AgentTest {
    using AgentTest::Create;
    using AgentTest::Send;
};

}  // namespace gmlivechar

// Makes agent `agent` the living character of player `player`, under the player's control,
// standing at `at`.
inline void GmTestMakeLiveCharacter(uint32_t player, AgentId agent, Vec2 at = {1000, 1000}) {
    AgentRegisterDef(KV_AGENTDEF_CHAR, CharCliAgentDefCreate);
    const float bounds[4] = {0, 0, 8192, 8192};
    AgentSetWorldBounds(bounds);
    CreateArgs args;
    args.agent = agent;
    args.ownerKey = CHAR_CLASS_PLAYER_BASE + player;
    args.x = at.x;
    args.y = at.y;
    gmlivechar::AgentMessages::Create(args);
    const uint32_t BECOME_CONTROLLED = 1;
    gmlivechar::AgentMessages::Send({34, agent, BECOME_CONTROLLED});
    AgentAdvance(0);
}
