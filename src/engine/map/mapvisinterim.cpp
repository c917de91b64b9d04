// Implements the interims of mapvisinterim.h: no visibility state exists yet.
#include "engine/map/mapvisinterim.h"

void MapVisReset() {}

void MapVisDebugDestroy() {}

void MapVisSetEyeOffset(float) {}
