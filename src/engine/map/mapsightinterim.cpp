// Implements the interim of mapsightinterim.h: nothing blocks.
#include "engine/map/mapsightinterim.h"

bool SightQueryLine(SightData*, const Vec3&, const Vec3&, uint32_t, float*, float) {
    return false;
}
