// Interim: what the character view asks of modules not built yet (the item client's
// attributes, the team colours, the character client's names, the mission client's team queries).
// Each has the least behaviour the view needs and goes when its module lands.
#pragma once

#include <cstdint>

#include "agentview/avtrigger.h"
#include "engine/agent/agent.h"

class CCharView;

// Item attribute `attribute` of `itemId`: the item client keeps no attributes yet, so 0.
uint32_t AvCharItemAttribute(uint32_t itemId, uint32_t attribute);
// The colour of team colour `id`: white until the colour table lands.
uint32_t AvCharTeamColor(uint8_t id);
// The character client's name of `agent`: none yet, so no name tag.
const wchar_t* AvCharNameText(AgentId agent);
// The item client's extra tag line of `itemId`: the item client keeps none yet, so null.
const wchar_t* AvItemExtraLine(uint32_t itemId);
// The mission client's number of teams: none known yet.
uint32_t MissionCliGetTeamCount();
