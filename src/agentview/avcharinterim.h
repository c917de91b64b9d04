// Interim: what the character view asks of modules not built yet (the item client's
// attributes, the mission client's team queries).
// Each has the least behaviour the view needs and goes when its module lands.
#pragma once

#include <cstdint>

#include "agentview/avtrigger.h"
#include "engine/agent/agent.h"

class CCharView;

// Item attribute `attribute` of `itemId`: the item client keeps no attributes yet, so 0.
uint32_t AvCharItemAttribute(uint32_t itemId, uint32_t attribute);
// The mission client's number of teams: none known yet.
uint32_t MissionCliGetTeamCount();
