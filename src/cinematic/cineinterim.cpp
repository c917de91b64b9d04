// The interim operations the cut-scene player calls (cineinterim.h).
#include "cinematic/cineinterim.h"

#include "base/rtl/log.h"

void AvBeginCinematic() {
    LogMsg(0, "AvBeginCinematic (interim)");
}

void AvEndCinematic() {
    LogMsg(0, "AvEndCinematic (interim)");
}

void AvCharLipSyncStart(AgentId agent, HSound) {
    LogMsg(0, "AvCharLipSyncStart (interim) %u", agent);
}

void AvCharLipSyncStop(AgentId agent) {
    LogMsg(0, "AvCharLipSyncStop (interim) %u", agent);
}

void AvCharSetOpacity(AgentId agent, float opacity, uint32_t ms) {
    LogMsg(0, "AvCharSetOpacity (interim) %u %g %u", agent, double(opacity), ms);
}

void AvCharHideHeldItems(AgentId agent, uint32_t hide) {
    LogMsg(0, "AvCharHideHeldItems (interim) %u %u", agent, hide);
}

void AvCharAnimate(AgentId agent, uint32_t animation, uint32_t loop, uint32_t offset) {
    LogMsg(0, "AvCharAnimate (interim) %u %u %u %u", agent, animation, loop, offset);
}

void AvCharStopLoop(AgentId agent) {
    LogMsg(0, "AvCharStopLoop (interim) %u", agent);
}

void PostProcEffectSetValue(float value) {
    LogMsg(0, "PostProcEffectSetValue (interim) %g", double(value));
}

void PostProcEffectSetLevels(float amount, float scale) {
    LogMsg(0, "PostProcEffectSetLevels (interim) %g %g", double(amount), double(scale));
}
