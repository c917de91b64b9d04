// Interim current map of map.h: there is none.
#include "engine/map/map.h"

int MapIsCreated() {
    return 0;
}

int MapHasLineOfSight(const float*, const float*, uint32_t, float* fraction, float) {
    *fraction = 1.0f;
    return 0;
}
