// The debug seam model of chunkdebug.h.
#include "engine/map/terrain/chunkdebug.h"

#include "base/rtl/handle.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"

#include <vector>

namespace {

// Turns the terrain heights along a chunk's grid lines into coloured strips held in one model.
// ChunkUpdateDebugModel collects the strips in parts, and each part becomes a geoset and a
// material under the same index before the model is created from them. The part handles are closed
// afterwards, while the chunk keeps the model handle. A null handle there is what lets a later
// call build again.
const uint32_t EDGE_COLOR = 0x6000FF00;
const uint32_t MIDDLE_COLOR = 0x600F0FFF;
const uint32_t TEX_OP = 7;
const uint32_t MATERIAL_FLAGS = 192;
const float HALF_WIDTH = 12.0f;
const float RAISE = 50.0f;   // heights grow downward
const int32_t DEBUG_TRANSFORM_SLOT = 2;
// One part for both edges, one for a middle row and one for a middle column.
const uint32_t MAX_PARTS = 3;

// Six vertices per tile along a line of the grid; four triangles around the raised middle.
const uint16_t TILE_TRIANGLES[12] = {4, 2, 1, 4, 5, 2, 4, 3, 5, 4, 0, 3};

// Positions are three floats per vertex, so a vertex number is a float offset divided by 3.
struct Strip {
    std::vector<float> positions;
    std::vector<uint16_t> indices;
};

// A strip along grid row `row` (horizontal) or column `column` (vertical) of the chunk, from
// height-map vertex `first` on, 32 tiles long.
void AddStrip(Strip* strip, const Terrain* terrain, bool horizontal, uint32_t line, uint32_t first) {
    const MapRect& w = terrain->worldRect;
    for (uint32_t i = 0; i < CHUNK_SIZE; ++i) {
        // `line` is the fixed coordinate and `first + i` the moving one, both in vertices of the
        // whole terrain.
        const uint32_t x1 = horizontal ? first + i : line, y1 = horizontal ? line : first + i;
        const uint32_t x2 = horizontal ? x1 + 1 : x1, y2 = horizontal ? y1 : y1 + 1;
        // World y falls as the grid row rises, so rows are counted down from the rectangle's y1.
        const Vec3 p1 = {w.x0 + XY_DIST * float(x1), w.y1 - XY_DIST * float(y1),
                         TerrainMapHeight(&terrain->mapMgr, x1, y1)};
        const Vec3 p2 = {w.x0 + XY_DIST * float(x2), w.y1 - XY_DIST * float(y2),
                         TerrainMapHeight(&terrain->mapMgr, x2, y2)};
        // Across a row the offset is in y, across a column in x, where the pairs come the other way.
        const float across = horizontal ? HALF_WIDTH : -HALF_WIDTH;
        // Goes round the tile's corners: p1 at +across, p1 at -across, p2 at -across, p2 at
        // +across. These are vertices 0 to 3 in TILE_TRIANGLES.
        const float sign[4] = {1, -1, -1, 1};
        // Taken before this tile's vertices are added, so its indices also hold when a second
        // strip shares the part. Two strips make 2 * 32 * 6 = 384 vertices, well within 16 bits.
        const uint16_t base = uint16_t(strip->positions.size() / 3);
        for (uint32_t k = 0; k < 4; ++k) {
            const Vec3& p = k < 2 ? p1 : p2;
            const float offset = sign[k] * across;
            strip->positions.insert(strip->positions.end(), {horizontal ? p.x : p.x + offset,
                                                             horizontal ? p.y + offset : p.y, p.z - RAISE});
        }
        // Vertices 4 and 5 lie on the line itself at the map's height, while the corners were
        // lifted by RAISE, so the strip's cross-section is a shallow V.
        strip->positions.insert(strip->positions.end(), {p1.x, p1.y, p1.z, p2.x, p2.y, p2.z});
        for (uint16_t index : TILE_TRIANGLES)
            strip->indices.push_back(uint16_t(base + index));
    }
}

HGrMaterial SolidMaterial(uint32_t color) {
    HGrTexture texture = GrTextureCreateSolid(color);
    const uint32_t op = TEX_OP;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, MATERIAL_FLAGS, 0);
    // Only the material goes back to the caller, who has to close it.
    HandleCloseSafe(texture);
    return material;
}

HGrGeoset StripGeoset(const Strip& strip) {
    return GrGeosetCreate(uint32_t(strip.positions.size() / 3), GR_FVF_POSITION, strip.positions.data(),
                          uint32_t(strip.indices.size()), strip.indices.data(), 0);
}

}  // namespace

void ChunkUpdateDebugModel(TerrainChunk* chunk, const Terrain* terrain) {
    if (!terrain->debugDraw) {
        HandleCloseSafe(chunk->debugModel);
        // Clearing the handle makes the next call with the flag set build a new model.
        chunk->debugModel = nullptr;
        return;
    }
    // An existing model is kept as it is, so height changes show only after the flag has been
    // cleared and set again, with a call here each time.
    if (chunk->debugModel)
        return;
    const uint32_t x0 = CHUNK_SIZE * chunk->x, y0 = CHUNK_SIZE * chunk->y;
    const uint32_t gridX = terrain->chunkDims[0], gridY = terrain->chunkDims[1];
    Strip strips[MAX_PARTS];
    uint32_t colors[MAX_PARTS];
    uint32_t parts = 0;
    // Both edge strips go into the same part; `parts` advances only after the second.
    AddStrip(&strips[parts], terrain, true, y0, x0);
    AddStrip(&strips[parts], terrain, false, x0, y0);
    colors[parts++] = EDGE_COLOR;
    // Chunks on the grid's rim get no middle strip across that direction. In a 6 x 6 grid the
    // columns 1 to 4 are inner, and rows 1 and 4 get the middle row there.
    const bool innerColumn = chunk->x > 0 && chunk->x + 1 < gridX;
    const bool innerRow = chunk->y > 0 && chunk->y + 1 < gridY;
    if ((chunk->y == 1 || chunk->y + 2 == gridY) && innerColumn) {
        AddStrip(&strips[parts], terrain, true, y0 + CHUNK_SIZE / 2, x0);
        colors[parts++] = MIDDLE_COLOR;
    }
    // Independent of the test above: chunk (1, 1) passes both and ends with three parts.
    if ((chunk->x == 1 || chunk->x + 2 == gridX) && innerRow) {
        AddStrip(&strips[parts], terrain, false, x0 + CHUNK_SIZE / 2, y0);
        colors[parts++] = MIDDLE_COLOR;
    }
    HGrGeometry geosets[MAX_PARTS];
    HGrMaterial materials[MAX_PARTS];
    for (uint32_t i = 0; i < parts; ++i) {
        geosets[i] = StripGeoset(strips[i]);
        materials[i] = SolidMaterial(colors[i]);
    }
    chunk->debugModel = GrModelCreate(parts, geosets, materials, nullptr, nullptr);
    GrTransformIdentity(DEBUG_TRANSFORM_SLOT);
    GrModelSetTransform(chunk->debugModel, DEBUG_TRANSFORM_SLOT);
    for (uint32_t i = 0; i < parts; ++i) {
        // The handles made in this call are closed only once the model has been created from them.
        HandleCloseSafe(geosets[i]);
        HandleCloseSafe(materials[i]);
    }
}
