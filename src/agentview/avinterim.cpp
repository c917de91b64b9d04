// Implements avinterim.h: the least behaviour of the modules the views call before they exist.
#include "agentview/avinterim.h"


#include "base/rtl/log.h"

void AvCharRetryPendingGhosts() {}
void AvCharSpinMarker(float) {}
void AvMusicStartup() {}
void AvMusicShutdown() {}
void AvMusicUpdate(float) {}
void AvShadowStartup() {}
void AvPrefSet(uint32_t pref, uint32_t value) {
    LogMsg(0, "AvPrefSet (interim) %u = %u", pref, value);
}
void AvShadowShutdown() {}
void AvShadowFinishTransitions() {}
void AvShadowUpdateProximity(AgentId) {}
void FootprintStartup() {}
void FootprintShutdown() {}
void FootprintCollect(TArray<HGrModel>*) {}
void GhostUpdateAll(float, TArray<HGrModel>*) {}
void GhostShutdown() {}
void ProjectileUpdateAll(float, TArray<HGrModel>*) {}
void ProjectileShutdown() {}
void StreakUpdateAll(float, TArray<HGrModel>*) {}
void StreakShutdown() {}
void MannequinCollect(TArray<HGrModel>*) {}
void MannequinShutdown() {}
void FlagShutdown() {}
void AvItemViewsUpdateUnavailable() {}
void AvGadgetReleaseListFree() {}
void AvItemHeldBackFree() {}

