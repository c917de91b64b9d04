// The system's geometry manager as the channels ask it: occlusion between two points, and whether
// the geometry changed since the last update. Interim: the engine holds no geometry objects yet,
// so every path is unoccluded and nothing ever changes.
#pragma once

#include "External/Src/Aud/src/aud.h"

// Interim: writes 0 (no occlusion) to both.
inline void IAudGeometryOcclusion(AudSystem*, const AudVector&, const AudVector&, float* direct, float* reverb) {
    *direct = 0.0f;
    *reverb = 0.0f;
}

// Interim: without geometry nothing changes.
inline bool IAudGeometryChanged(AudSystem*) {
    return false;
}
