// The zone map: the ground cover kept around the camera. For each of the five detail levels a
// square window of placement chunks follows the camera as a ring over a fixed slot array; a chunk
// entering a window is populated, one leaving it is released. Placed props live in five pools by
// the number of props of a chunk, with free lists, so that chunk churn does not allocate. The
// zones object owns one; the update and gathering of zones.h drive it.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/map/zones/zonedefs.h"
#include "engine/model/model.h"

struct CZones;

const uint32_t ZONE_SLOTS_PER_CHUNK = 5;
// The chunk edge of level 0, a terrain tile; level L doubles it L times.
const float ZONE_CHUNK_EDGE = 96.0f;

// Slot word: the first prop's index in its pool, the placement slots held and the prop count.
const uint32_t ZONE_SLOT_INDEX_MASK = 0xFFFFFF;
const uint32_t ZONE_SLOT_FLAGS_SHIFT = 24;
const uint32_t ZONE_SLOT_COUNT_SHIFT = 29;

struct ZoneProp {
    HModel model;           // none at level 0, whose props are drawn through cluster models
    uint32_t clusterModel;  // level 0: the cluster model id
    uint8_t mipLevel;
    uint8_t modelIndex;  // in the layer's model list
    Vec3 position;
    Vec3 forward;
    Vec3 up;
    float fadeTimer;  // seconds
    float opacity;    // 0..1
    const ZoneLayer* layer;
    uint32_t stamp;    // the frame stamp of the last gather that animated it
    int32_t nextFree;  // in a freed group's first record: the next free group, -1 none
};

// One 4 x 4 block of level-0 chunks drawn as one model, a part per prop.
struct ZoneCluster {
    float centreX;
    float centreY;
    float meanZ;
    float lightOriginX;  // minus the world corner of the terrain chunk holding the block
    float lightOriginY;
    HGrModel model;  // none while the block is empty
    uint8_t opacity;
    uint8_t flags;
};

// ZoneCluster flags.
const uint8_t ZONE_CLUSTER_WIND = 1;           // its models sway
const uint8_t CLUSTER_FLAG_MULTITEXTURED = 2;  // its material samples the terrain's light map

// A cluster model file: its geoset and where its texture lies in the atlas.
struct ZoneClusterModel {
    HGrGeoset geoset;
    float uAxis[3];
    float vAxis[3];
    uint32_t flags;  // bit 0: it sways
};

const uint32_t ZONE_CLUSTER_CHUNKS = 4;  // a cluster's block, in level-0 chunks a side

// The program material's state: not tried on the device yet; taken by it. Neither: refused.
const uint32_t ZONE_PROGRAM_UNTRIED = 1;
const uint32_t ZONE_PROGRAM_VALIDATED = 2;
const uint32_t ZONE_NO_CONSTANT = 0xFFFFFFFF;

// Chunk rectangles are half-open.
struct ZoneChunkRect {
    int32_t x0;
    int32_t y0;
    int32_t x1;
    int32_t y1;
};

struct ZoneLevel {
    ZoneChunkRect window = {};  // populated now; all 0 when empty
    ZoneChunkRect bounds = {};  // the map rectangle in chunks of the level
    TFArray<uint32_t> slots;    // slot words, width x height
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t originX = 0;  // the window's corner chunk...
    int32_t originY = 0;
    uint32_t ringX = 0;  // ...and the slot column and row that hold it
    uint32_t ringY = 0;
};

struct CZoneMap {
    CZoneMap(const float rect[4], uint32_t mapFlags, bool runtime);
    ~CZoneMap();
    CZoneMap(const CZoneMap&) = delete;
    CZoneMap& operator=(const CZoneMap&) = delete;

    float rect[4];  // the map rectangle x0, y0, x1, y1
    uint32_t mapFlags;
    ZoneLevel levels[ZONE_LEVEL_COUNT];
    Vec3 camera;
    Vec3 focus;    // what the camera looks at
    Vec3 viewDir;  // unit, camera to focus; zero when they meet
    float viewDistance;
    TArray<ZoneProp> pools[ZONE_SLOTS_PER_CHUNK];  // by prop count - 1
    int32_t freeHeads[ZONE_SLOTS_PER_CHUNK];
    uint32_t propsInvalid;  // the visibility lists are stale
    uint32_t detail;
    // Level 0's cluster models: the model table by cluster model id (entry 0 empty), the
    // atlas of their textures, and one cluster per block the level-0 window can touch.
    TArray<ZoneClusterModel> clusterModels{8};
    HGrTexture atlas = nullptr;
    TFArray<ZoneCluster> clusters;
    uint32_t clusterColumns = 0;
    uint32_t clusterRows = 0;
    TArray<ZoneProp*> visibleProps[2];  // normal view, reflection view
    TArray<ZoneCluster*> visibleClusters[2];
    // The sway's phase (radians), the program material's state and the wind constant's id.
    float windPhase = 0.0f;
    uint32_t programState = ZONE_PROGRAM_UNTRIED;
    uint32_t windConstant = ZONE_NO_CONSTANT;
};

// Half the window edge of `level` in chunks at detail `detail`.
int32_t ZoneLevelHalfWindow(uint32_t level, uint32_t detail);
// The radius within which props of `level` (1..4) are visible.
float ZoneLevelVisibleRadius(uint32_t level, uint32_t detail);

// The first record of a free group of `count` (1..5) records of its pool.
uint32_t ZoneMapAllocGroup(CZoneMap* map, uint32_t count);
// Files the `count` (1..5) props of chunk (cx, cy) of `level`, which lies in the level's window;
// `used` marks the placement slots they hold.
void ZoneMapStoreChunk(CZoneMap* map, uint32_t level, int32_t cx, int32_t cy, uint32_t count,
                       const bool used[ZONE_SLOTS_PER_CHUNK], const ZoneProp* props);
// The props of chunk (cx, cy) of `level`: their count (0 for an empty chunk or one outside the
// window), the first of them (null when none) and the slot bits (bit s for slot s).
uint32_t ZoneMapGetChunk(CZoneMap* map, uint32_t level, int32_t cx, int32_t cy, ZoneProp** first, uint32_t* slotFlags);
// The distance fade of a prop of level 1..4 seen from the map's camera.
float ZoneMapComputeOpacity(const CZoneMap* map, const ZoneProp& prop);

// Moves the window of `level` to the chunks within its half window of chunk (cx, cy): releases
// the chunks that leave, populates those that enter.
void ZoneMapRecentre(CZones* zones, uint32_t level, int32_t cx, int32_t cy);
// Releases and populates again the current window of every level, coarse to fine.
void ZoneMapRefresh(CZones* zones);
// Releases every chunk of the window of `level` and empties it.
void ZoneMapReleaseWindow(CZoneMap* map, uint32_t level);
// Populates the chunks of `rect`, which lies within the level's window.
void ZoneMapPopulateRect(CZones* zones, uint32_t level, const ZoneChunkRect& rect);
// Makes `rect` the window of `level`, its corner in the ring's first slot, and populates it; the
// window must be empty.
void ZoneMapSetWindow(CZones* zones, uint32_t level, const ZoneChunkRect& rect);

// Test hook: populates chunks with `proc` instead of the zones' placement; null restores it.
typedef void (*ZonePopulateProc)(CZones* zones, uint32_t level, int32_t cx, int32_t cy);
void ZoneMapTestSetPopulate(ZonePopulateProc proc);
