// Implements mappathbloat.h.
#include "engine/map/mappathbloat.h"

#include <cmath>

#include "engine/map/collision/collision.h"
#include "engine/map/path/pathbuild.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terraingrid.h"
#include "engine/map/zones/zones.h"

namespace {

// The ground cover of level 2 and coarser blocks the way: a circle of its size around each
// placement. Sizes come from the downloaded model files; one that is not a positive number is
// left out rather than reach the obstacle grid, which takes it for our own error.
void AddGroundCoverObstacles(CZones* zones, TArray<PathObstacleCircle>* obstacles) {
    const uint32_t OBSTACLE_LEVEL = 2;
    TArray<ZonePlacement> placements;
    ZonesGetPlacements(zones, OBSTACLE_LEVEL, true, &placements);
    for (const ZonePlacement& placement : placements) {
        if (placement.size > 0.0f && std::isfinite(placement.size) && std::isfinite(placement.position.x) &&
            std::isfinite(placement.position.y))
            obstacles->Add({placement.position.x, placement.position.y, placement.size});
    }
}

}  // namespace

bool MapPathStepBloat(MapStage stage, MapType, uint32_t bytes, const void* data, const wchar_t*, MapBloatState* state,
                      MsProgress* progress, TArray<uint8_t>* buffer) {
    if (stage != MAP_STAGE_BLOAT)
        return true;
    // The path maps are built around the props: a map whose props did not bloat cannot have them.
    if (!state->props)
        return false;
    PathBuildInput input;
    input.level = MapParamsGetLevel(state->params);
    input.rect[0] = state->params.rect.x0;
    input.rect[1] = state->params.rect.y0;
    input.rect[2] = state->params.rect.x1;
    input.rect[3] = state->params.rect.y1;
    input.flags = state->params.flags;
    input.heightDims[0] = input.heightDims[1] = 0;
    // A file without a Terrain chunk has no ground to walk on; the build then refuses the chunk.
    if (state->terrain)
        TerrainGetHeightMap(state->terrain, input.heightDims, &input.heights);
    if (state->collision)
        CollisionAppendPathPoints(state->collision, &input.points, &input.portalPoints);
    PropsGetPathPoints(state->props, &input.points, &input.portalPoints);
    uint32_t layers;
    const uint16_t* layerProps = PropsGetLayerProps(state->props, &layers);
    input.layerProps.AddRange(layerProps, layers);
    if (state->zones)
        AddGroundCoverObstacles(state->zones, &input.obstacles);
    return PathBloat(input, bytes, data, progress, buffer);
}
