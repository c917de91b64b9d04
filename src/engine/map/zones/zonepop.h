// Ground-cover population: which props stand in one chunk of one level, where, with which model,
// facing where and at which scale. The placement is a pure function of the chunk, the zones over
// it, their definitions, the terrain and the coarser levels' props, drawn from a generator seeded
// per chunk and zone, so a chunk that leaves a window and comes back gets the same props. The zone
// map populates every chunk entering a window; in collection mode the placements are reported too.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "base/rtl/random.h"
#include "engine/map/zones/zonemap.h"
#include "engine/map/zones/zoneset.h"

struct CZones;

// Model flags of a layer's models.
const uint32_t ZONE_MODEL_NO_HEIGHT_TEST = 0x1;
const uint32_t ZONE_MODEL_NOT_COLLECTED = 0x2;
const uint32_t ZONE_MODEL_ALONG_NORMAL = 0x4;
const uint32_t ZONE_MODEL_STEEP_ONLY = 0x8;  // slopes of 60 degrees and more; faces down the slope
const uint32_t ZONE_MODEL_FLAT_ONLY = 0x10;  // slopes of 30 degrees and less
const uint32_t ZONE_MODEL_LEAN = 0x20;  // a third of the way towards the normal
const uint32_t ZONE_MODEL_AT_REFERENCE = 0x40;  // stands at the zone's reference height
const uint32_t ZONE_MODEL_ABOVE_REFERENCE = 0x80;
const uint32_t ZONE_MODEL_WELL_ABOVE_REFERENCE = 0x100;
const uint32_t ZONE_MODEL_ON_TILE_FLAG2 = 0x200;  // may stand on tiles of flag 0x2
const uint32_t ZONE_MODEL_NEEDS_TILE_FLAG40 = 0x400;
const uint32_t ZONE_MODEL_ONLY_SHRINK = 0x800;

// Bits of ZonePopTestTerrain's answer.
const uint32_t ZONE_TERRAIN_SMALL = 1;  // a small prop on the terrain
const uint32_t ZONE_TERRAIN_REJECT = 2;

// Slots of a chunk, as fractions of its edge: a chunk holds at most one prop a slot.
extern const Vec2 ZONE_SLOTS[ZONE_SLOTS_PER_CHUNK];

// Places the props of chunk (cx, cy) of `level` and files them in the zone map; in collection
// mode also reports them, unless the chunk was reported before.
void ZonePopulateChunk(CZones* zones, uint32_t level, int32_t cx, int32_t cy);

// How `zone` covers chunk (cx, cy) of `level`: ZONE_CELL_OUTSIDE, _BOUNDARY or _INSIDE.
uint8_t ZoneChunkCoverage(const CZoneSet* set, const IZones::Zone* zone, uint32_t level, int32_t cx, int32_t cy);

// Whether a prop of `radius` at `p` of chunk (cx, cy) of `level` (below 4) keeps clear of the
// props of the coarser levels over it, each by its layer's exclusion radius; true when it does not.
bool ZonePopTestCoarser(CZoneMap* map, const Vec2& p, float radius, uint32_t level, int32_t cx, int32_t cy);

// Whether the terrain lets a prop of `radius` with model flags `flags` stand at `p` of a zone of
// reference height `height`: ZONE_TERRAIN_REJECT when its tiles, heights or slope forbid it, with
// ZONE_TERRAIN_SMALL for a small prop on the terrain. A slope test leaves the terrain's normal in
// `*normal`.
uint32_t ZonePopTestTerrain(const CZoneSet* set, const Vec2& p, float radius, float height, uint32_t flags,
                            Vec3* normal);

// Fills `prop` for model `modelIndex` of `layer` at `p`: its height, orientation and scale from
// `random`, and, for levels 1 to 4 and not collecting, its model. In collection mode reports it
// unless `collected` (the chunk was reported before) or its model is never reported.
void ZonePopPlace(CZones* zones, ZoneProp* prop, bool collected, const Vec2& p, const Vec3& normal,
                  const ZoneLayer* layer, float height, uint32_t modelIndex, bool small, RandomMinStd* random);

// The prop's forward and up vectors for model flags `flags` and the angle `angle` about the
// vertical, `normal` being the terrain's normal at `p` when known (z not 0).
void ZonePopOrient(const Terrain* terrain, const Vec2& p, const Vec3& normal, uint32_t flags, float angle,
                   ZoneProp* prop);
