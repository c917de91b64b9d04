// Implements the interims of propsinterim.h.
#include "engine/map/props/propsinterim.h"

uint32_t PropsGetCount(const Props*) {
    return 0;
}

int32_t PropsFindById(const Props*, uint32_t) {
    return -1;
}

void PropsBlitTexture(Props*, uint32_t, uint32_t) {}

void PropsStartAnimation(Props*, uint32_t, uint32_t, uint32_t) {}

void PropsSetColor(Props*, uint32_t, const float*) {}

void PropsSetTextureHandler(Props*, uint32_t, uint32_t, PropsTextureCallback) {}

const char* PropsGetModelName(const Props*, uint32_t) {
    return nullptr;
}

void PropsCycleVisMode(Props*) {}

// The altitude is written even on this failing path, so a caller that reads it without testing the
// result gets 0 and not an uninitialised float.
bool PropsQueryAltitude(const Props*, uint32_t, uint32_t, const Vec3&, float, float* altitude) {
    *altitude = 0.0f;
    return false;
}

HModel PropsGetModel(const Props*, uint32_t) {
    return nullptr;
}

// A miss clears the index and layer but leaves `*distance` as the caller set it. Index 0 is
// therefore no sign of a hit; the return value alone decides.
bool PropsIntersectLine(Props*, const Vec3&, const Vec3&, float*, uint32_t* propIndex, uint32_t* propLayer) {
    *propIndex = 0;
    *propLayer = 0;
    return false;
}

bool PropsTestCylinder(const Props*, uint32_t, const Vec3&, const Vec3&, float) {
    return false;
}

// `*distance` is left untouched, unlike the altitude above.
bool PropsPickModels(Props*, uint32_t, const Vec3&, const Vec3&, float*) {
    return false;
}
