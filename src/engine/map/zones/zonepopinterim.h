// Interim: ground-cover population is not built; every chunk that enters a window stays empty.
#pragma once

#include <cstdint>

struct CZones;

// Interim: places nothing.
void ZonePopulateChunk(CZones* zones, uint32_t level, int32_t cx, int32_t cy);
