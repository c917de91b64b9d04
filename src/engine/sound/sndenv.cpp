// Interim environments and occlusion of sndenv.h.
#include "engine/sound/sndenv.h"

#include <cstring>

void SndEnvUpdate() {}

void SndEnvResetReverb() {}

void SndEnvUpdateLevel() {}

void SndEnvFreeTable() {}

// Clears the bytes directly, so SndOcclusion must stay a plain structure.
void SndOcclusionInit(SndOcclusion* occlusion) {
    std::memset(occlusion, 0, sizeof(*occlusion));
}

// Writes to neither output, so the caller's own values stand.
void SndOcclusionUpdate(const SndVector&, int32_t, SndOcclusion*, float*, uint32_t*) {}

void SndEnvAppend(const SndEnvironment&) {}

void SndEnvListAdd(CSoundImp*) {}

void SndEnvSetLevel(float, uint32_t) {}
