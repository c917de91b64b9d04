// Implements avinterim.h: the least behaviour of the modules the views call before they exist.
#include "agentview/avinterim.h"

#include <cstring>

void AvCharSpinMarker(float) {}
void AvShadowStartup() {}
void AvShadowShutdown() {}
void AvShadowFinishTransitions() {}
void AvShadowUpdateProximity(AgentId) {}
void StreakUpdateAll(float, TArray<HGrModel>*) {}
void StreakCreate(uint32_t, HModel, float) {}
void StreakShutdown() {}
void MannequinCollect(TArray<HGrModel>*) {}
void MannequinShutdown() {}
void FlagShutdown() {}
void AvItemViewsUpdateUnavailable() {}
void AvGadgetReleaseListFree() {}
void AvItemHeldBackFree() {}

uint32_t CharCliMarkerGetData(uint32_t, uint32_t record[9]) {
    std::memset(record, 0, 9 * sizeof(uint32_t));
    return 0;
}
