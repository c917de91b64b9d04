// Chunk geometry of chunkgeom.h.
#include "engine/map/terrain/chunkgeom.h"

#include "base/rtl/mem.h"
#include "engine/gr/grmatrix.h"
#include "engine/map/terrain/mapgrid.h"
#include "engine/map/terrain/terrainblend.h"
#include "engine/map/terrain/terraintexlight.h"

#include <algorithm>
#include <limits>

namespace {

// Derives vertices, normals and per-box detail values from the terrain's height map. The base
// vertices are cached in the update state by chunk, while the high-detail buffer is made anew on
// each call. Error and peak values are indexed by box number, where the children of box b are 4b +
// 1 to 4b + 4. Heights grow downward, so the smallest number is the highest ground. Vertices are
// looked up in terrain-wide coordinates, so chunks that share an edge get the same heights and
// normals there.
const uint32_t SIZE_TWO_FIRST = 85;   // boxes 85 .. 340 are 2 tiles wide

float Height(const Terrain* terrain, uint32_t x, uint32_t y) {
    return TerrainMapHeight(&terrain->mapMgr, x, y);
}

}  // namespace

float ChunkTexCoord(uint32_t i) {
    const float first = 0.00048828125f, last = 0.99951171875f;
    if (i == 0)
        return first;
    if (i == CHUNK_SIZE)
        return last;
    return first + (last - first) * float(i) * 0.03125f;
}

Vec3 HeightNormal(const Terrain* terrain, uint32_t x, uint32_t y) {
    const float h = Height(terrain, x, y);
    // Vertices run from 0 to dims inclusive, so x + 1 may be read only while x is below dims.
    const float hR = x < terrain->dims[0] ? Height(terrain, x + 1, y) : h;
    const float hL = x > 0 ? Height(terrain, x - 1, y) : h;
    const float hU = y > 0 ? Height(terrain, x, y - 1) : h;
    const float hD = y < terrain->dims[1] ? Height(terrain, x, y + 1) : h;
    // Slopes span two tiles but are divided by one, which the z of -2 balances: a difference of 48
    // gives 0.5 against 2, the true slope 48 / 192. Callers that need unit length must normalise.
    return {(hR - hL) / XY_DIST, (hU - hD) / XY_DIST, -2.0f};
}

void ChunkBuildBaseVertices(TerrainUpdateState* update, const Terrain* terrain, uint32_t cx, uint32_t cy) {
    // The key is the chunk's position alone. A changed height in the same chunk goes unnoticed
    // until another chunk is built or the key is reset.
    if (update->cachedVertexChunk[0] == int32_t(cx) && update->cachedVertexChunk[1] == int32_t(cy))
        return;
    const ChunkTriTables& tables = ChunkTriTablesGet();
    const float ox = terrain->worldRect.x0 + TERRAIN_CHUNK_DIST * float(cx);
    const float oy = terrain->worldRect.y1 - TERRAIN_CHUNK_DIST * float(cy);
    // 33 lines, both ends included: the last row and column repeat the next chunk's first.
    for (uint32_t r = 0; r <= CHUNK_SIZE; ++r) {
        for (uint32_t i = 0; i <= CHUNK_SIZE; ++i) {
            const uint32_t x = CHUNK_SIZE * cx + i, y = CHUNK_SIZE * cy + r;
            // The table turns row and column into the vertex numbering, so the array is not filled
            // in row order.
            TerrainBaseVertex& v = update->baseVertices[tables.vertexIndex[r][i]];
            const Vec3 n = HeightNormal(terrain, x, y);
            v = {{ox + XY_DIST * float(i), oy - XY_DIST * float(r), Height(terrain, x, y)},
                 {n.x, n.y, n.z},
                 {ChunkTexCoord(i), ChunkTexCoord(r)}};
        }
    }
    update->cachedVertexChunk[0] = int32_t(cx);
    update->cachedVertexChunk[1] = int32_t(cy);
}

void ChunkBuildHiVertices(TerrainUpdateState* update, Terrain* terrain, const TerrainChunk* chunk) {
    const uint32_t cx = chunk->x, cy = chunk->y;
    TerrainTexContext* textures = &terrain->textures;
    // Has to come before the tile loop, which reads this chunk's codes from `blendCodes`.
    TerrainTexComputeBlendCodes(textures, terrain, chunk);
    TerrainTexSeedChunk(textures, cx, cy);
    // The update state owns the buffer; pointers into the previous one are invalid from here on.
    MemFree(update->hiVertices);
    TerrainHiVertex* vertices = static_cast<TerrainHiVertex*>(
        MemAlloc(CHUNK_HI_VERTICES * sizeof(TerrainHiVertex), MEM_ZERO, __FILE__, __LINE__));
    update->hiVertices = vertices;
    const float ox = terrain->worldRect.x0 + TERRAIN_CHUNK_DIST * float(cx);
    const float oy = terrain->worldRect.y1 - TERRAIN_CHUNK_DIST * float(cy);
    // Corners top-left, top-right, bottom-left, bottom-right.
    const uint32_t corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (uint32_t r = 0; r < CHUNK_SIZE; ++r) {
        for (uint32_t i = 0; i < CHUNK_SIZE; ++i) {
            // Tiles are stored row by row with four vertices each, matching HiDetailIndicesFill:
            // row 1, column 2 is tile 34 and starts at vertex 136.
            TerrainHiVertex* quad = vertices + 4 * (CHUNK_SIZE * r + i);
            const uint32_t x0 = CHUNK_SIZE * cx + i, y0 = CHUNK_SIZE * cy + r;
            const MapGrid* ids = &terrain->mapMgr.tileIds;
            // Same corner order as `corner`, so that layers[k] belongs to quad[k].
            const uint8_t cornerIds[4] = {*MapGridElement(ids, x0, y0), *MapGridElement(ids, x0 + 1, y0),
                                          *MapGridElement(ids, x0, y0 + 1), *MapGridElement(ids, x0 + 1, y0 + 1)};
            float layers[4][TILE_LAYERS][2];
            TerrainTexTileLayers(textures, terrain, cornerIds, textures->blendCodes[CHUNK_SIZE * r + i],
                                 TerrainTexTileVariation(textures, terrain, x0, y0), layers);
            for (uint32_t k = 0; k < 4; ++k) {
                // Neighbouring tiles repeat their shared corners, because the layer coordinates
                // are worked out per tile.
                const uint32_t ci = i + corner[k][0], cr = r + corner[k][1];
                const uint32_t x = CHUNK_SIZE * cx + ci, y = CHUNK_SIZE * cy + cr;
                const Vec3 n = HeightNormal(terrain, x, y);
                TerrainHiVertex& v = quad[k];
                v.position[0] = ox + XY_DIST * float(ci);
                v.position[1] = oy - XY_DIST * float(cr);
                v.position[2] = Height(terrain, x, y);
                v.normal[0] = n.x;
                v.normal[1] = n.y;
                v.normal[2] = n.z;
                for (uint32_t l = 0; l < TILE_LAYERS; ++l) {
                    v.uv[l][0] = layers[k][l][0];
                    v.uv[l][1] = layers[k][l][1];
                }
                // Runs over the full 0 to 1, without the inset that ChunkTexCoord applies.
                v.uv[3][0] = float(ci) / float(CHUNK_SIZE);
                v.uv[3][1] = float(cr) / float(CHUNK_SIZE);
            }
        }
    }
}

// The highest index is 4 * 1023 + 3 = 4095, so 16 bits are enough.
void HiDetailIndicesFill(uint16_t out[CHUNK_HI_INDICES]) {
    for (uint32_t k = 0; k < CHUNK_SIZE * CHUNK_SIZE; ++k) {
        const uint16_t q = uint16_t(4 * k);
        const uint16_t quad[6] = {q, uint16_t(q + 1), uint16_t(q + 2), uint16_t(q + 2), uint16_t(q + 1), uint16_t(q + 3)};
        std::copy(quad, quad + 6, out + 6 * k);
    }
}

uint32_t BoxRoughness(const Terrain* terrain, uint32_t bx, uint32_t by, uint32_t e) {
    const float g = XY_DIST * float(e);
    // Points are relative to the box's top-left corner in x and y. Heights are read up to bx + e
    // and by + e inclusive, so the box must lie within the map.
    const Vec3 p0{0, 0, Height(terrain, bx, by)}, p1{g, 0, Height(terrain, bx + e, by)};
    const Vec3 p2{0, -g, Height(terrain, bx, by + e)}, p3{g, -g, Height(terrain, bx + e, by + e)};
    // The two halves on either side of the diagonal P1-P2, as the bintree splits the box.
    const GrPlane a = GrPlaneFromPoints(p0, p1, p2), b = GrPlaneFromPoints(p2, p1, p3);
    // Gathers squared distances; the result is 4 * sqrt(sum) / (e + 1)^2. A box of 4 tiles with
    // one vertex 50 off its plane gives 4 * 50 / 25 = 8.
    float sum = 0;
    for (uint32_t j = 0; j <= e; ++j) {
        for (uint32_t i = 0; i <= e; ++i) {
            const Vec3 p{XY_DIST * float(i), -XY_DIST * float(j), Height(terrain, bx + i, by + j)};
            // Vertices with i + j equal to e lie on the diagonal and count towards the upper left
            // half.
            const float d = GrPlaneDistance(i + j > e ? b : a, p);
            sum += d * d;
        }
    }
    if (sum == 0)
        return 0;
    // Capped before the conversion: rough ground of tall heights would overflow it.
    const float roughness = 4 * MathSqrt(sum) * MathRecipFast(float((e + 1) * (e + 1)));
    return roughness >= 255.0f ? 255 : std::min(255u, MathRoundToUnsigned(roughness));
}

void ChunkErrorField(const Terrain* terrain, uint32_t cx, uint32_t cy, uint8_t error[CHUNK_SPLITTABLE_BOXES]) {
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    // The table's origins are tiles within the chunk, hence the chunk offset. BoxRoughness stays
    // within 0 to 255, so the cast loses nothing.
    for (uint32_t box = 0; box < CHUNK_SPLITTABLE_BOXES; ++box)
        error[box] = uint8_t(BoxRoughness(terrain, CHUNK_SIZE * cx + boxes.origin[box][0],
                                          CHUNK_SIZE * cy + boxes.origin[box][1], boxes.size[box]));
}

// Works from the bottom up: the 2-tile boxes scan their nine vertices, and each larger box takes
// the best of its four children. `greatest` is the largest number and so the deepest ground, the
// opposite end from the peaks.
void ChunkPeakField(const Terrain* terrain, uint32_t cx, uint32_t cy, uint16_t peak[CHUNK_SPLITTABLE_BOXES],
                    float* greatest) {
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    const ChunkTriTables& tris = ChunkTriTablesGet();
    float lowest[CHUNK_SPLITTABLE_BOXES];
    *greatest = -std::numeric_limits<float>::infinity();
    for (uint32_t box = SIZE_TWO_FIRST; box < CHUNK_SPLITTABLE_BOXES; ++box) {
        lowest[box] = std::numeric_limits<float>::infinity();
        for (uint32_t r = 0; r <= 2; ++r) {
            for (uint32_t i = 0; i <= 2; ++i) {
                const uint32_t gx = boxes.origin[box][0] + i, gy = boxes.origin[box][1] + r;
                const float h = Height(terrain, CHUNK_SIZE * cx + gx, CHUNK_SIZE * cy + gy);
                *greatest = std::max(*greatest, h);
                // Strictly less, so on equal heights the first vertex in row order stays: a flat
                // box reports its top-left corner.
                if (h < lowest[box]) {
                    lowest[box] = h;
                    peak[box] = tris.vertexIndex[gy][gx];
                }
            }
        }
    }
    // Counts down from 84 to 0, so the children, which have higher numbers, are finished first.
    // Box 20 reads 81 to 84, and box 84 reads 337 to 340.
    for (uint32_t box = SIZE_TWO_FIRST; box-- > 0;) {
        lowest[box] = std::numeric_limits<float>::infinity();
        for (uint32_t k = 1; k <= 4; ++k) {
            const uint32_t child = 4 * box + k;
            if (lowest[child] < lowest[box]) {
                lowest[box] = lowest[child];
                peak[box] = peak[child];
            }
        }
    }
}
