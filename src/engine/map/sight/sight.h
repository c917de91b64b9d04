// The map's sight data: the solids of sight-blocking props and ground cover, filed in a binary
// tree over the map, answering whether a segment passes through one (the map's line of sight).
// Imported from the bloated Sight chunk; placements' states switch some of their solids.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "base/rtl/array.h"
#include "base/rtl/math.h"

// A placed solid model: its offset in the model bytes, the world-to-model rows (a, b, c, d) and
// its id (SIGHT_NO_ID for none). 56 bytes, in the chunk as in memory.
struct StPlacement {
    uint32_t model;
    float rows[3][4];
    uint32_t id;
};
static_assert(sizeof(StPlacement) == 56, "placements are read in place");

const uint32_t SIGHT_NO_ID = 0xFFFFFFFF;

// Solid flags.
const uint32_t SIGHT_SOLID_STATE1 = 0x01;  // active only while the placement's state is 1
const uint32_t SIGHT_SOLID_STATE2 = 0x02;  // active only while it is 2
const uint32_t SIGHT_CATEGORIES = 0x0C;    // matched against the query mask

struct SightData {
    uint32_t keys[4];
    float rect[4];
    TArray<uint8_t> nodes;  // the tree, root at offset 0
    TArray<StPlacement> placements;
    TArray<uint8_t> models;
    std::unordered_map<uint32_t, uint32_t> ids;  // placement id -> index
    TArray<uint32_t> visitStamps;
    TArray<uint32_t> states;
    uint32_t queryCount;
};

// Sight data without solids, keeping the keys and the map rectangle x0, y0, x1, y1.
SightData* SightCreate(const uint32_t keys[4], const float rect[4]);

// The sight data of a bloated Sight chunk, or null when the chunk is refused: a bad header, a short
// or missing record, placements that are not whole, or a tree or model offset that points outside
// its bytes (a child must lie after its parent).
SightData* SightImport(const uint32_t keys[4], const float rect[4], uint32_t bytes, const void* data);

// The serialized tree, placements and solid models of a map, as the map's bloat builds them.
struct SightBuilt {
    TArray<uint8_t> nodes;
    TArray<uint8_t> placements;
    TArray<uint8_t> models;
};

// Converts the stripped Sight chunk (its header and end) into the bloated one holding `built`,
// appended to `buffer`. False when the stripped chunk is refused.
bool SightBloat(uint32_t bytes, const void* data, const SightBuilt& built, TArray<uint8_t>* buffer);

// Null does nothing.
void SightDestroy(SightData* sight);

// Whether the segment from `start` to `end` enters an active solid of the categories in `mask` (0
// stands for 8); `*fraction` then holds the first entry along it. A positive `radius` widens the
// solids (a segment starting inside one then hits at 0).
bool SightQueryLine(SightData* sight, const Vec3& start, const Vec3& end, uint32_t mask, float* fraction, float radius);

// Sets the state of the placement with `id`; an unknown id does nothing.
void SightSetPlacementState(SightData* sight, uint32_t id, uint32_t state);
