// Implements the interims of propsinterim.h.
#include "engine/map/props/propsinterim.h"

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
