// Rules of the current map that the mission client answers for the chat.
#pragma once

#include <cstdint>

// 1 when the current map admits chat in any script, so that chat is not held to the territory's
// scripts. Interim: 0; the mission client keeps no such map rule yet, so the territory's hold.
uint32_t MissionCliChatUnrestricted();
