// The interim operations the gadget client calls (gadgetinterim.h).
#include "gadget/gadgetinterim.h"

#include "base/rtl/log.h"

void AvGadgetSetTeamColor(AgentId agent, uint32_t color) {
    LogMsg(0, "AvGadgetSetTeamColor (interim) %u %u", agent, color);
}

void AvGadgetSetParty(AgentId agent, uint32_t team) {
    LogMsg(0, "AvGadgetSetParty (interim) %u %u", agent, team);
}

void CompositePaintEmblem(HGrTexture, uint32_t, const uint32_t*, uint32_t color) {
    LogMsg(0, "CompositePaintEmblem (interim) %u", color);
}
