// Surface walks of terrainmesh.h.
#include "engine/map/terrain/terrainmesh.h"

#include "base/rtl/assertion.h"
#include "engine/map/terrain/chunktables.h"

#include <algorithm>

namespace {

// The quadrants are walked when the root is split, else the root alone.
const uint32_t BOX_STACK = 4 * CHUNK_SIZE_LOG2 + 4;
// Popping one triangle and pushing its two children adds one entry per level. A box has 2 *
// log2(size) levels below its two root triangles, so a chunk-sized box needs at most 2 *
// CHUNK_SIZE_LOG2 + 2 entries.
const uint32_t NODE_STACK = 4 * CHUNK_SIZE_LOG2 + 4;

struct ChunkFrame {
    const Terrain* terrain;
    uint32_t cx, cy;
    float x0, y1;   // world position of the chunk's top-left corner
};

// Rows count down from the top edge of the world, so y falls as cy grows, while x rises with cx.
ChunkFrame FrameOf(const Terrain* terrain, uint32_t cx, uint32_t cy) {
    return {terrain, cx, cy, terrain->worldRect.x0 + TERRAIN_CHUNK_DIST * float(cx),
            terrain->worldRect.y1 - TERRAIN_CHUNK_DIST * float(cy)};
}

Vec3 WorldPoint(const ChunkFrame& f, uint32_t gx, uint32_t gy) {
    return {f.x0 + XY_DIST * float(gx), f.y1 - XY_DIST * float(gy),
            TerrainMapHeight(&f.terrain->mapMgr, CHUNK_SIZE * f.cx + gx, CHUNK_SIZE * f.cy + gy)};
}

MapRect BoxRect(const ChunkFrame& f, uint32_t box) {
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    const float size = XY_DIST * float(boxes.size[box]);
    const float left = f.x0 + XY_DIST * float(boxes.origin[box][0]);
    const float top = f.y1 - XY_DIST * float(boxes.origin[box][1]);
    return {left, top - size, left + size, top};
}

// A box's bits lie together in triMap from triangleOffset[box] on, so node numbers start at 0 in
// each box.
bool NodePresent(const ChunkBox* selection, uint32_t box, uint32_t node) {
    const uint32_t bit = ChunkBoxTablesGet().triangleOffset[box] + node;
    return (selection->triMap[bit / 8] >> (bit % 8)) & 1;
}

// Depth-first walk of one unsplit box's triangle tree. Nodes 0 and 1 are the two halves of the
// box, and node n has the children 2n + 2 and 2n + 3.
void WalkLeaf(const ChunkFrame& f, const ChunkBox* selection, uint32_t box, TerrainMeshVisitor* visitor) {
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    const ChunkTriTables& tri = ChunkTriTablesGet();
    const uint32_t size = boxes.size[box];
    // Nodes from here on are the finest, two per tile, and have no children to look up. A box of
    // size 2 has parents 0 to 5 and finest nodes 6 to 13; a box of size 1 has no parents at all.
    const uint32_t parents = 2 * size * size - 2;
    uint32_t stack[NODE_STACK];
    uint32_t depth = 0;
    stack[depth++] = 1;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t n = stack[--depth];
        Vec3 triangle[3];
        for (uint32_t k = 0; k < 3; ++k) {
            const uint8_t* v = tri.vertex[tri.node[n][k]];
            // The table's vertices are on the scale of a whole chunk. Multiplying before dividing
            // keeps the integer result exact: 16 * 8 / 32 is 4, where 16 / 32 first would give 0.
            triangle[k] = WorldPoint(f, boxes.origin[box][0] + v[0] * size / CHUNK_SIZE,
                                     boxes.origin[box][1] + v[1] * size / CHUNK_SIZE);
        }
        // The bit of the first child stands for both, so a node is split when that child is
        // present.
        const bool split = n < parents && NodePresent(selection, box, 2 * n + 2);
        if (!visitor->KeepTriangle(triangle, split))
            continue;
        if (!split) {
            visitor->AddTriangle(triangle);
            continue;
        }
        stack[depth++] = 2 * n + 3;
        stack[depth++] = 2 * n + 2;
    }
}

}  // namespace

void TerrainMeshWalkChunk(const Terrain* terrain, const TerrainChunk* chunk, TerrainMeshVisitor* visitor) {
    const ChunkFrame f = FrameOf(terrain, chunk->x, chunk->y);
    const ChunkBox* selection = &chunk->current;
    uint32_t stack[BOX_STACK];
    uint32_t depth = 0;
    // A split root is never shown to the visitor; box 0 reaches VisitBox only when it is drawn
    // whole.
    if (ChunkBoxIsSplit(selection, 0)) {
        // Pushed in reverse so that the boxes are popped in the order 1 to 4.
        for (uint32_t k = 4; k >= 1; --k)
            stack[depth++] = k;
    } else {
        stack[depth++] = 0;
    }
    while (depth) {
        const uint32_t box = stack[--depth];
        if (visitor->VisitBox(BoxRect(f, box), box) != MESH_BOX_KEEP)
            continue;
        if (box && ChunkBoxIsSplit(selection, box)) {
            for (uint32_t k = 4; k >= 1; --k)
                stack[depth++] = 4 * box + k;
            continue;
        }
        WalkLeaf(f, selection, box, visitor);
    }
}

// Ignores any selection and descends by box size alone, so it needs only the height map and no
// chunk record.
void TerrainGridWalkChunk(const Terrain* terrain, uint32_t cx, uint32_t cy, TerrainMeshVisitor* visitor) {
    const ChunkFrame f = FrameOf(terrain, cx, cy);
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    uint32_t stack[BOX_STACK];
    uint32_t depth = 0;
    for (uint32_t k = 4; k >= 1; --k)
        stack[depth++] = k;
    while (depth) {
        const uint32_t box = stack[--depth];
        if (visitor->VisitBox(BoxRect(f, box), box) != MESH_BOX_KEEP)
            continue;
        if (boxes.size[box] > 1) {
            for (uint32_t k = 4; k >= 1; --k)
                stack[depth++] = 4 * box + k;
            continue;
        }
        const uint32_t c = boxes.origin[box][0], r = boxes.origin[box][1];
        const Vec3 v00 = WorldPoint(f, c, r), v10 = WorldPoint(f, c + 1, r);
        const Vec3 v01 = WorldPoint(f, c, r + 1), v11 = WorldPoint(f, c + 1, r + 1);
        // Both halves wound alike, as the drawn mesh's triangles are.
        const Vec3 t1[3] = {v00, v10, v01};
        // The shared diagonal runs from the top right to the bottom left vertex, the same split
        // that TerrainQueryNormal uses.
        const Vec3 t2[3] = {v10, v11, v01};
        visitor->AddTriangle(t1);
        visitor->AddTriangle(t2);
    }
}

bool TerrainLiveChunkRect(const Terrain* terrain, const MapRect& area, uint32_t rect[4]) {
    const MapRect& w = terrain->worldRect;
    MapRect bounds;
    RectIntersect(&bounds, area, w);
    // An area that only touches the world's edge, or has no width or height, counts as empty; rect
    // is then left unwritten.
    if (!(bounds.x0 < bounds.x1 && bounds.y0 < bounds.y1))
        return false;
    const uint32_t* range = terrain->update.range;
    // The result is half open, first chunk to one past the last. With chunks of 3072, an area from
    // 3000 to 3100 gives floor 0 and ceiling 2, so columns 0 and 1. Rows are measured from the
    // top, so the area's upper edge gives the first row.
    rect[0] = std::max(range[0], MathFloorToUnsigned((bounds.x0 - w.x0) / TERRAIN_CHUNK_DIST));
    rect[1] = std::max(range[1], MathFloorToUnsigned((w.y1 - bounds.y1) / TERRAIN_CHUNK_DIST));
    rect[2] = std::min(range[2], MathCeilToUnsigned((bounds.x1 - w.x0) / TERRAIN_CHUNK_DIST));
    rect[3] = std::min(range[3], MathCeilToUnsigned((w.y1 - bounds.y0) / TERRAIN_CHUNK_DIST));
    return rect[0] < rect[2] && rect[1] < rect[3];
}
