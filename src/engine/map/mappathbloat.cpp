// Implements mappathbloat.h.
#include "engine/map/mappathbloat.h"

#include "engine/map/collision/collision.h"
#include "engine/map/path/pathbuild.h"
#include "engine/map/props/props.h"
#include "engine/map/terrain/terraingrid.h"

bool MapPathStepBloat(MapStage stage, MapType, uint32_t bytes, const void* data, const wchar_t*,
                      MapBloatState* state, MsProgress* progress, TArray<uint8_t>* buffer) {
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
    return PathBloat(input, bytes, data, progress, buffer);
}
