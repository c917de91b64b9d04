// Rules of the current map that the mission client answers for the character summary and the chat.
#pragma once

#include <cstdint>

// The value word of the current map that the character summary stores. Interim: 0; the mission
// client does not keep it yet.
uint32_t MissionCliGetMapValue();

// 1 when the current map admits chat in any script, so that chat is not held to the territory's
// scripts. Interim: 0; the mission client keeps no such map rule yet, so the territory's hold.
uint32_t MissionCliChatUnrestricted();
