// Interim: the mission client does not yet ask the login server for a creation character; the
// request is logged and its answer (UI message 0x10000093) never comes.
#pragma once

#include <cstdint>

// Asks for the character that creation dresses; `pvp` non-zero for a player-versus-player one.
void MissionCliPrepareCreationCharacter(uint32_t pvp);
