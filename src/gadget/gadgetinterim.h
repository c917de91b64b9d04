// Agent-view and composite operations that the gadget client calls before those modules have
// them. Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"
#include "engine/gr/grtexture.h"

// The gadget view's banner recoloured with team colour `color`, respectively from a party of team
// `team`. Interim: the views keep their colours.
void AvGadgetSetTeamColor(AgentId agent, uint32_t color);
void AvGadgetSetParty(AgentId agent, uint32_t team);

// Paints the seven words of guild emblem `emblem` into `texture` in team colour `color`. Interim:
// the texture is left as it is.
void CompositePaintEmblem(HGrTexture texture, uint32_t reserved, const uint32_t* emblem, uint32_t color);
