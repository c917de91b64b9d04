// Implements zonepopinterim.h.
#include "engine/map/zones/zonepopinterim.h"

// Ignores its arguments and places nothing, leaving the zones object untouched.
void ZonePopulateChunk(CZones*, uint32_t, int32_t, int32_t) {}
