// Agent-view and composite operations that the gadget client calls before those modules have
// them. Each is interim: it does the least the caller needs and logs its call at debug level.
#pragma once

#include <cstdint>

#include "engine/agent/agent.h"
#include "engine/gr/grtexture.h"
#include "mission/missionscore.h"

// The gadget view of `agent`: created for definition `definition`, destroyed, its launch, open
// and close animations played, its team colour, team and hidden switch set. Interim: there are no
// gadget views.
void AvGadgetCreate(AgentId agent, uint32_t definition);
void AvGadgetDestroy(AgentId agent);
void AvGadgetLaunch(AgentId agent);
void AvGadgetOpen(AgentId agent, uint32_t state);
void AvGadgetClose(AgentId agent, uint32_t state);
void AvGadgetSetColor(AgentId agent, uint32_t color);
void AvGadgetSetTeam(AgentId agent, uint32_t teamToken);
void AvGadgetSetHidden(AgentId agent, uint32_t hidden);

// Paints the seven words of guild emblem `emblem` into `texture` in team colour `color`. Interim:
// the texture is left as it is.
void CompositePaintEmblem(HGrTexture texture, uint32_t reserved, const uint32_t* emblem, uint32_t color);
