// Implements the cluster building, fading and gathering of zoneclusters.h.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grtransform.h"
#include "engine/map/terrain/terraintexlight.h"
#include "engine/map/zones/zoneclusters.h"
#include "engine/map/zones/zones.h"

namespace {

const uint32_t CLUSTER_GROUP = 8;
const uint32_t OPAQUE_WHITE = 0xFFFFFFFF;
// Texture coordinate sets of swaying models: set 1 zeros, set 2 the placement's x and y, which
// the swaying offsets the phase by.
const uint32_t WIND_TEXCOORD_CODES = 0x120;
const float FADE_BAND = 768.0f;

// Every cluster build shares this list of the block's props.
TArray<const ZoneProp*> s_scratch;

// The remainder in 0..size-1, for negative values too: -1 by 5 gives -1, then 4. The 64-bit
// operands keep a negative value from being converted to unsigned.
int32_t Mod(int32_t value, uint32_t size) {
    int64_t r = int64_t(value) % int64_t(size);
    return int32_t(r < 0 ? r + size : r);
}

// Clearing the low bits rounds down for negative chunks as well, which division would not: with
// blocks of 4 chunks, 5 gives 4 and -1 gives -4. It needs ZONE_CLUSTER_CHUNKS to be a power of
// two.
int32_t BlockOf(int32_t chunk) {
    return chunk & ~int32_t(ZONE_CLUSTER_CHUNKS - 1);
}

// The upper bounds are exclusive, so rectangles that only share an edge do not meet.
bool Meets(const ZoneChunkRect& a, const ZoneChunkRect& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Calls `visit` for every block meeting `rect`, with the block's first chunk.
template <typename F>
void ForBlocks(const ZoneChunkRect& rect, F visit) {
    for (int32_t by = BlockOf(rect.y0); by < rect.y1; by += int32_t(ZONE_CLUSTER_CHUNKS))
        for (int32_t bx = BlockOf(rect.x0); bx < rect.x1; bx += int32_t(ZONE_CLUSTER_CHUNKS))
            visit(bx, by);
}

// A new reference to the terrain's light map of the block whose first chunk is (bx, by): the
// light map of the tile column and row (counted down from the top) of its top-left corner.
HGrTexture BlockLightMap(const CZones* zones, int32_t bx, int32_t by) {
    const Terrain* terrain = zones->set.terrain;
    const ZoneChunkRect& bounds = zones->map.levels[0].bounds;
    // The block's top edge is by + ZONE_CLUSTER_CHUNKS: with the map's top at 64, block 60 is row
    // 0 and block 32 is row 28. A block reaching past the left or top edge comes out negative and
    // gets no light map.
    const int64_t column = int64_t(bx) - bounds.x0, row = int64_t(bounds.y1) - (int64_t(by) + ZONE_CLUSTER_CHUNKS);
    if (!terrain || column < 0 || row < 0 || column >= terrain->dims[0] || row >= terrain->dims[1])
        return nullptr;
    const uint32_t coord[2] = {uint32_t(column), uint32_t(row)};
    return TerrainGetLightTexture(terrain, coord, nullptr);
}

// The distance at which clusters have faded out, and the band over which they fade.
float FadeEnd(uint32_t detail) {
    // Detail 1 gives 1920 / 96 + 3 = 23 tiles, or 2208; detail 2 gives 7680 / 96 + 3 = 83 tiles,
    // or 7968.
    const uint32_t reach = detail < 2 ? 1920 * detail : 3840 * detail;
    return 96.0f * float(reach / 96 + 3);
}

}  // namespace

// The cluster grid wraps around, so blocks a whole grid width or height apart share a slot. With 5
// columns of 4-chunk blocks, chunks -4 and 16 both land in column 4. The caller must know which
// block the slot holds now.
ZoneCluster* ZoneClusterOf(CZoneMap* map, int32_t cx, int32_t cy) {
    const int32_t column = Mod(BlockOf(cx) / int32_t(ZONE_CLUSTER_CHUNKS), map->clusterColumns);
    const int32_t row = Mod(BlockOf(cy) / int32_t(ZONE_CLUSTER_CHUNKS), map->clusterRows);
    return &map->clusters[uint32_t(column) + map->clusterColumns * uint32_t(row)];
}

// Does not check whose cluster a slot holds, so it must run before another block is built into the
// same slot.
void ZoneClustersReleaseRect(CZoneMap* map, const ZoneChunkRect& rect) {
    ForBlocks(rect, [map](int32_t bx, int32_t by) {
        ZoneCluster* cluster = ZoneClusterOf(map, bx, by);
        HandleCloseSafe(cluster->model);
        *cluster = {};
    });
}

void ZoneClustersBuildRect(CZones* zones, const ZoneChunkRect& rect) {
    CZoneMap* map = &zones->map;
    const ZoneChunkRect& window = map->levels[0].window;
    ForBlocks(rect, [&](int32_t bx, int32_t by) {
        // A block outside the window was closed as it left; its cluster may be another's now.
        const int32_t side = int32_t(ZONE_CLUSTER_CHUNKS);
        if (!Meets({bx, by, bx + side, by + side}, window))
            return;
        ZoneCluster* cluster = ZoneClusterOf(map, bx, by);
        // The old model is closed before the reset drops its handle. The build needs the empty
        // cluster, as it returns without touching it when the block has no props.
        HandleCloseSafe(cluster->model);
        *cluster = {};
        ZoneClusterBuild(zones, bx, by, cluster);
    });
    map->propsInvalid = 1;
}

void ZoneClusterBuild(CZones* zones, int32_t bx, int32_t by, ZoneCluster* cluster) {
    CZoneMap* map = &zones->map;
    const uint32_t tableCount = map->clusterModels.Count();
    // The list holds pointers into the map's chunks, good only for this build, and being shared it
    // allows one build at a time.
    s_scratch.SetCount(0);
    float sumZ = 0.0f;
    for (int32_t cy = by; cy < by + int32_t(ZONE_CLUSTER_CHUNKS); ++cy) {
        for (int32_t cx = bx; cx < bx + int32_t(ZONE_CLUSTER_CHUNKS); ++cx) {
            ZoneProp* first;
            uint32_t slots;
            const uint32_t count = ZoneMapGetChunk(map, 0, cx, cy, &first, &slots);
            for (uint32_t i = 0; i < count; ++i) {
                const ZoneProp& prop = first[i];
                // Model 0 stands for no cluster model. The range check must come before the table
                // is indexed.
                if (!prop.clusterModel || prop.clusterModel >= tableCount ||
                    !map->clusterModels[prop.clusterModel].geoset)
                    continue;
                s_scratch.Add(&prop);
                sumZ += prop.position.z;
            }
        }
    }
    const uint32_t n = s_scratch.Count();
    // Also keeps the mean height below from dividing by zero.
    if (!n)
        return;
    const ZoneChunkRect& bounds = map->levels[0].bounds;
    cluster->centreX = ZONE_CHUNK_EDGE * float(bx) + 2.0f * ZONE_CHUNK_EDGE;
    cluster->centreY = ZONE_CHUNK_EDGE * float(by) + 2.0f * ZONE_CHUNK_EDGE;
    cluster->meanZ = sumZ / float(n);
    // The corner of the 32 x 32-tile terrain chunk that holds the block.
    const int32_t tiles = 32;
    // Rounds down to 32-tile steps from the map's left edge, and in the next line from its top.
    // With bounds of -64..64, block (-4, -4) has its corner at (-32, -32) and so light origins of
    // 3072.
    const int32_t cornerX = bounds.x0 + (bx - bounds.x0) / tiles * tiles;
    const int32_t cornerY = bounds.y1 - (bounds.y1 - (by + int32_t(ZONE_CLUSTER_CHUNKS))) / tiles * tiles - tiles;
    cluster->lightOriginX = -ZONE_CHUNK_EDGE * float(cornerX);
    cluster->lightOriginY = -ZONE_CHUNK_EDGE * float(cornerY);
    // Per part: three rows of the placement, then the atlas's u and v axes.
    std::vector<HGrGeometry> geosets(n);
    // Part i starts at 4 * i in the rows and 3 * i in the axes; this tight packing is what lets
    // the arrays be passed as rows of 4 and 3 floats.
    std::vector<float> x(size_t(n) * 4), y(size_t(n) * 4), z(size_t(n) * 4), uAxes(size_t(n) * 3), vAxes(size_t(n) * 3);
    bool wind = false;
    for (uint32_t i = 0; i < n; ++i) {
        const ZoneProp& prop = *s_scratch[i];
        const ZoneClusterModel& model = map->clusterModels[prop.clusterModel];
        geosets[i] = model.geoset;
        const Vec3& f = prop.forward;
        const Vec3& u = prop.up;
        // The third axis is forward x up. The rows take the axes a, forward and up with their
        // first and third components negated, and end in the position.
        const Vec3 a = {f.y * u.z - f.z * u.y, f.z * u.x - f.x * u.z, f.x * u.y - f.y * u.x};
        const float rowX[4] = {-a.x, a.y, -a.z, prop.position.x};
        const float rowY[4] = {-f.x, f.y, -f.z, prop.position.y};
        const float rowZ[4] = {-u.x, u.y, -u.z, prop.position.z};
        std::copy(rowX, rowX + 4, &x[4 * size_t(i)]);
        std::copy(rowY, rowY + 4, &y[4 * size_t(i)]);
        std::copy(rowZ, rowZ + 4, &z[4 * size_t(i)]);
        std::copy(model.uAxis, model.uAxis + 3, &uAxes[3 * size_t(i)]);
        std::copy(model.vAxis, model.vAxis + 3, &vAxes[3 * size_t(i)]);
        // The block has one material, so a single swaying prop selects the swaying one for all of
        // it.
        wind = wind || (model.flags & 1);
    }
    HGrTexture light = BlockLightMap(zones, bx, by);
    // Must come before the model is made: it sets the cluster's flags, which choose the texture
    // coordinate codes below.
    HGrMaterial material = ZoneClusterCreateMaterial(map, map->atlas, light, cluster, wind);
    HandleCloseSafe(light);
    // Has to match the opaque white set on the model below, because ZoneClusterUpdateOpacity skips
    // the colour when the value is unchanged.
    cluster->opacity = 255;
    cluster->model = GrModelCreateWithTransforms(
        n, geosets.data(), material, reinterpret_cast<const float(*)[4]>(x.data()),
        reinterpret_cast<const float(*)[4]>(y.data()), reinterpret_cast<const float(*)[4]>(z.data()),
        reinterpret_cast<const float(*)[3]>(uAxes.data()), reinterpret_cast<const float(*)[3]>(vAxes.data()),
        (cluster->flags & ZONE_CLUSTER_WIND) ? WIND_TEXCOORD_CODES : 0);
    HandleCloseSafe(material);
    if (!cluster->model)
        return;
    GrModelSetPartColor(cluster->model, 0, &OPAQUE_WHITE);
    // The part rows already hold world positions, so the model itself gets the identity.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(cluster->model, 0);
    GrModelSetGroup(cluster->model, CLUSTER_GROUP);
}

// Height is ignored, and the root is taken only inside the fade band. At detail 1 the band runs
// from 1440 to 2208, so a distance of 1824 gives 0.5, and 127.5 rounds to 128.
void ZoneClusterUpdateOpacity(const CZoneMap* map, ZoneCluster* cluster) {
    const float end = FadeEnd(map->detail), start = end - FADE_BAND;
    const float dx = cluster->centreX - map->camera.x, dy = cluster->centreY - map->camera.y;
    const float g = dx * dx + dy * dy;
    float opacity = 0.0f;
    if (!(g > end * end))
        opacity = g <= start * start ? 1.0f : std::fmax(0.0f, 1.0f - (std::sqrt(g) - start) / (end - start));
    const auto alpha = uint8_t(std::lround(255.0f * opacity));
    if (alpha == cluster->opacity)
        return;
    cluster->opacity = alpha;
    const uint32_t colour = uint32_t(alpha) << 24 | 0xFFFFFF;
    GrModelSetPartColor(cluster->model, 0, &colour);
}

// Opacity is refreshed first, since it decides whether the model is listed. Each call also moves
// the wind phase on by elapsed * wind, whichever view is gathered.
void ZoneClustersGather(CZoneMap* map, uint32_t view, float elapsed, float wind, TArray<HGrModel>* models) {
    for (ZoneCluster* cluster : map->visibleClusters[view]) {
        ZoneClusterUpdateOpacity(map, cluster);
        // The light-map transform asserts this flag, so clusters with the plain material must skip
        // it.
        if (cluster->flags & CLUSTER_FLAG_MULTITEXTURED)
            ZoneClusterSetLightMapTransform(cluster);
        if (cluster->opacity)
            models->Add(cluster->model);
    }
    ZoneClustersUpdateWind(map, elapsed, wind);
}

// The cluster slots stay in place but emptied, while the model table is cleared once its geosets
// are closed. The scratch list goes too, as it may still point at props.
void ZoneClustersRelease(CZoneMap* map) {
    for (ZoneCluster& cluster : map->clusters) {
        HandleCloseSafe(cluster.model);
        cluster = {};
    }
    for (ZoneClusterModel& model : map->clusterModels)
        HandleCloseSafe(model.geoset);
    map->clusterModels.Clear();
    HandleCloseSafe(map->atlas);
    map->atlas = nullptr;
    map->propsInvalid = 1;
    s_scratch.Clear();
}
