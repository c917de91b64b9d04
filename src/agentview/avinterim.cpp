// Implements avinterim.h: the least behaviour of the modules the views call before they exist.
#include "agentview/avinterim.h"


#include "base/rtl/log.h"

void AvCharSpinMarker(float) {}
void AvShadowFinishTransitions() {}
void AvShadowUpdateProximity(AgentId) {}
void StreakUpdateAll(float, TArray<HGrModel>*) {}
void StreakCreate(uint32_t, HModel, float) {}
void StreakShutdown() {}

