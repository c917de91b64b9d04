// The interim operations the gadget client calls (gadgetinterim.h).
#include "gadget/gadgetinterim.h"

#include "base/rtl/log.h"

void AvGadgetCreate(AgentId agent, uint32_t definition) {
    LogMsg(0, "AvGadgetCreate (interim) %u %u", agent, definition);
}

void AvGadgetDestroy(AgentId agent) {
    LogMsg(0, "AvGadgetDestroy (interim) %u", agent);
}

void AvGadgetLaunch(AgentId agent) {
    LogMsg(0, "AvGadgetLaunch (interim) %u", agent);
}

void AvGadgetOpen(AgentId agent, uint32_t state) {
    LogMsg(0, "AvGadgetOpen (interim) %u %u", agent, state);
}

void AvGadgetClose(AgentId agent, uint32_t state) {
    LogMsg(0, "AvGadgetClose (interim) %u %u", agent, state);
}

void AvGadgetSetColor(AgentId agent, uint32_t color) {
    LogMsg(0, "AvGadgetSetColor (interim) %u %u", agent, color);
}

void AvGadgetSetTeam(AgentId agent, uint32_t teamToken) {
    LogMsg(0, "AvGadgetSetTeam (interim) %u %u", agent, teamToken);
}

void AvGadgetSetHidden(AgentId agent, uint32_t hidden) {
    LogMsg(0, "AvGadgetSetHidden (interim) %u %u", agent, hidden);
}

void CompositePaintEmblem(HGrTexture, uint32_t, const uint32_t*, uint32_t color) {
    LogMsg(0, "CompositePaintEmblem (interim) %u", color);
}
