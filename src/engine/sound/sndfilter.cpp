// Interim level filters of sndfilter.h.
#include "engine/sound/sndfilter.h"

// Stands in for the level filters: creation yields null, and every level reads 0.
SndFilterChain* SndFilterCreate() {
    return nullptr;
}

void SndFilterRelease(SndFilterChain*) {}

float SndFilterAdvance(SndFilterChain*, uint32_t) {
    return 0.0f;
}

void SndFilterReset(SndFilterChain*) {}
