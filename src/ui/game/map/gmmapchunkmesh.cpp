// The chunk mesh of gmmapchunkcache.h.
#include "ui/game/map/gmmapchunkcache.h"

#include "base/rtl/mem.h"
#include "ui/game/map/gmmapexplored.h"

namespace {

// Position and two texture-coordinate sets.
const uint32_t CHUNK_VERTEX_FORMAT = 0x301;
const uint32_t CHUNK_GEOSET_FLAGS = GR_GEOSET_TAKE_VERTICES | GR_GEOSET_TAKE_INDICES;
// The integer division is exact: 512 / 16 gives 32 map units per cell.
const float CELL_UNITS = float(GM_MAP_CHUNK_UNITS / GM_MAP_CHUNK_CELLS);

// The field order has to match CHUNK_VERTEX_FORMAT: position, picture coordinates, then the
// explored share filling both coordinates of the second set.
struct ChunkVertex {
    float x, y, z;
    float u, v;
    float explored, exploredAgain;
};

}  // namespace

// Each cell gets four vertices of its own, even where neighbours meet, and positions are absolute
// map units, so chunks line up without a transform of their own. The explored state is read once,
// here; a later change shows only after a new mesh is made.
HGrGeoset GmMapChunkMeshCreate(uint32_t x, uint32_t y) {
    // 256 cells make 1024 vertices and 1536 indices, so each vertex number fits the 16-bit
    // indices.
    const uint32_t cells = GM_MAP_CHUNK_CELLS * GM_MAP_CHUNK_CELLS;
    // Heap blocks, since the geoset takes them over.
    ChunkVertex* vertices = static_cast<ChunkVertex*>(MemAlloc(sizeof(ChunkVertex) * cells * 4, 0, __FILE__, __LINE__));
    uint16_t* indices = static_cast<uint16_t*>(MemAlloc(sizeof(uint16_t) * cells * 6, 0, __FILE__, __LINE__));
    // Two triangles that share the diagonal from top left (0) to bottom right (3).
    static const uint16_t CELL_INDICES[6] = {0, 3, 2, 0, 1, 3};
    const float x0 = float(x) * GM_MAP_CHUNK_UNITS, y0 = float(y) * GM_MAP_CHUNK_UNITS;
    const float step = 1.0f / GM_MAP_CHUNK_CELLS;
    for (uint32_t i = 0; i < GM_MAP_CHUNK_CELLS; ++i) {
        for (uint32_t j = 0; j < GM_MAP_CHUNK_CELLS; ++j) {
            const uint32_t cell = i * GM_MAP_CHUNK_CELLS + j;
            // Turns the chunk's column j and row i into map-wide cell numbers, widened first so
            // that the product cannot wrap. In chunk (2, 1), j = 3 and i = 5 give cell (35, 21).
            const GmMapExploredCorners c = GmMapExploredCornersOf(
                GmMapExploredMask(int64_t(x) * GM_MAP_CHUNK_CELLS + j, int64_t(y) * GM_MAP_CHUNK_CELLS + i));
            // For that same cell, left is 1024 + 96 = 1120 and top is 512 + 160 = 672, so its
            // upper corners lie at model y -672.
            const float left = x0 + CELL_UNITS * float(j), top = y0 + CELL_UNITS * float(i);
            const float u = float(j) * step, v = float(i) * step;
            // Map y grows downward, model y upward.
            ChunkVertex* quad = vertices + cell * 4;
            quad[0] = {left, -top, 0, u, v, c.topLeft, c.topLeft};
            quad[1] = {left + CELL_UNITS, -top, 0, u + step, v, c.topRight, c.topRight};
            quad[2] = {left, -(top + CELL_UNITS), 0, u, v + step, c.bottomLeft, c.bottomLeft};
            quad[3] = {left + CELL_UNITS, -(top + CELL_UNITS), 0, u + step, v + step, c.bottomRight, c.bottomRight};
            for (uint32_t k = 0; k < 6; ++k)
                indices[cell * 6 + k] = uint16_t(cell * 4 + CELL_INDICES[k]);
        }
    }
    return GrGeosetCreate(cells * 4, CHUNK_VERTEX_FORMAT, vertices, cells * 6, indices, CHUNK_GEOSET_FLAGS);
}
