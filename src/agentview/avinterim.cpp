// Implements avinterim.h: the least behaviour of the modules the views call before they exist.
#include "agentview/avinterim.h"


#include "base/rtl/log.h"

void AvCharSpinMarker(float) {}
void AvShadowStartup() {}
void AvPrefSet(uint32_t pref, uint32_t value) {
    LogMsg(0, "AvPrefSet (interim) %u = %u", pref, value);
}
void AvShadowShutdown() {}
void AvShadowFinishTransitions() {}
void AvShadowUpdateProximity(AgentId) {}
void StreakUpdateAll(float, TArray<HGrModel>*) {}
void StreakCreate(uint32_t, HModel, float) {}
void StreakShutdown() {}

