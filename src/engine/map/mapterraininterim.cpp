// Implements the interim of mapterraininterim.h.
#include "engine/map/mapterraininterim.h"

uint32_t TerrainGetTile(const Terrain*, const int32_t*) {
    return 0;
}
