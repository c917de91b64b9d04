// The agent sounds: started with the agent views of a map and ended with them.
#pragma once

#include <cstdint>

// Builds the impact sound table; frees it.
void AvSoundStartup();
void AvSoundShutdown();
// The impact sound file of sound group `group` (1..7) and target bit `bit`, or null.
const wchar_t* AvSoundFindImpactFile(uint32_t group, uint32_t bit);
