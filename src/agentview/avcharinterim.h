// Interim: what the character view asks of modules not built yet (the mission client's team
// queries).
// Each has the least behaviour the view needs and goes when its module lands.
#pragma once

#include <cstdint>

// The mission client's number of teams: none known yet.
uint32_t MissionCliGetTeamCount();
