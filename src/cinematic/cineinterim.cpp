// The interim operations the cut-scene player calls (cineinterim.h).
#include "cinematic/cineinterim.h"

#include "base/rtl/log.h"

void AvCharLipSyncStart(AgentId agent, HSound) {
    LogMsg(0, "AvCharLipSyncStart (interim) %u", agent);
}

void AvCharLipSyncStop(AgentId agent) {
    LogMsg(0, "AvCharLipSyncStop (interim) %u", agent);
}

void PostProcEffectSetValue(float value) {
    LogMsg(0, "PostProcEffectSetValue (interim) %g", double(value));
}

void PostProcEffectSetLevels(float amount, float scale) {
    LogMsg(0, "PostProcEffectSetLevels (interim) %g %g", double(amount), double(scale));
}
