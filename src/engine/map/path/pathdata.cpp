// Implements the path data's own entry points of path.h: creation, destruction, prop lookups,
// path map switches and the sync flag.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathint.h"

namespace {

const uint32_t NODE_CACHE_IDS = 512;

}  // namespace

// Makes a path with its static data and an initialized node cache, but no maps. The four key words
// are copied, so the caller's array need not outlive the call.
PathData* IPathAlloc(const uint32_t keys[4]) {
    PathData* path = MemNewObject<PathData>(__FILE__, __LINE__);
    path->staticData = MemNewObject<PathStaticData>(__FILE__, __LINE__);
    std::memcpy(path->staticData->keys, keys, sizeof(path->staticData->keys));
    IdCacheInit(&path->nodeCache, NODE_CACHE_IDS);
    return path;
}

PathData* PathCreate(const uint32_t keys[4], uint32_t startCount, const Vec2* startPoints) {
    // A null array is allowed as long as the count is 0.
    ASSERT_MSG(!startCount || startPoints, "!startCount || startPoints");
    PathData* path = IPathAlloc(keys);
    path->staticData->startPoints.AddRange(startPoints, startCount);
    return path;
}

void PathDestroy(PathData* path) {
    ASSERT(path);
    HandleCloseSafe(path->debugModel);
    // The map blocks and pooled nodes are found through the two objects deleted last, so they have
    // to be released first.
    for (PathMap& map : path->staticData->map)
        MemFree(map.block);
    for (PathNode* node : path->nodePool)
        MemDeleteObject(node);
    MemDeleteObject(path->staticData);
    MemDeleteObject(path);
}

void PathGetProp(const PathData* path, uint32_t map, uint32_t* propIndex, uint32_t* propLayer) {
    ASSERT_MSG(propIndex && propLayer, "propIndex && propLayer");
    const PathStaticData* data = path->staticData;
    // Both outputs are set on this path too, so callers need no separate check for a bad map.
    if (map >= data->map.Count()) {
        // Positions come from the server too: a map out of range stands on the ground.
        LogMsg(1, "PathGetProp: Map=%d (guid=%08x-%08x-%08x-%08x)", map, data->keys[0], data->keys[1], data->keys[2],
               data->keys[3]);
        *propIndex = PATH_NO_PROP;
        *propLayer = PATH_NO_PROP;
        return;
    }
    *propIndex = data->map[map].propIndex;
    *propLayer = data->map[map].propLayer;
}

uint32_t PathGetMapIndex(const PathData* path, uint32_t propIndex, uint32_t propLayer) {
    // The layer fills the low 16 bits and must fit there: prop 3, layer 2 gives 0x30002. An
    // unknown pair falls through to 0, the ground map.
    uint32_t key = propIndex << 16 | propLayer;
    for (const PathPropKey& entry : path->staticData->propKeys) {
        if (entry.key == key)
            return entry.map;
    }
    return 0;
}

// Changes only the flag bit and leaves the map's data alone, so PathEnableMap can undo it. The
// index is not checked; it must lie within `mapFlags`.
void PathDisableMap(PathData* path, uint32_t map) {
    path->mapFlags[map] |= PATH_MAP_DISABLED;
}

void PathEnableMap(PathData* path, uint32_t map) {
    path->mapFlags[map] &= ~PATH_MAP_DISABLED;
}

bool PathIsInSync(const PathData* path) {
    return path->staticData->outOfSync == 0;
}
