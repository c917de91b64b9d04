// Level of detail, box selection, triangulation and installation of chunklod.h.
#include "engine/map/terrain/chunklod.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/grtransform.h"
#include "engine/map/terrain/terrainupdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const uint32_t MAX_LOD = 3;
const uint32_t DETAIL_QUALITY = 2;   // texture quality from which level 0 is drawn at high detail
const uint32_t NEAR_THRESHOLD_BITS = 0x44BFF62C;   // 1535.69 units
const uint32_t FAR_THRESHOLD_BITS = 0x453FFB16;    // 3071.69 units
const uint32_t COARSEN_ERROR_STEP = 6;
const uint32_t SPLIT_ERROR = 40;
const uint32_t HI_DETAIL_INDICES = 4096;
const uint32_t MAX_TRIANGLES = 2048;
const uint32_t MODEL_GROUP = 5;
const int32_t MODEL_TRANSFORM_SLOT = 2;
const int32_t TEX_TRANSFORM_SLOT = 3;
const uint32_t DISPLAY_OVERLAY = 1;

// The edge code of the neighbour's edge that faces a chunk, by direction.
const uint32_t FACING_EDGE[DIRECTIONS] = {EDGE_RIGHT, EDGE_LEFT, EDGE_BOTTOM, EDGE_TOP};

struct DeferredSplit {
    uint32_t box;
    uint32_t edge;
};

TArray<DeferredSplit> s_deferred;

float FloatBits(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// The side (direction) of an edge code.
uint32_t EdgeSide(uint32_t edge) {
    switch (edge) {
        case EDGE_LEFT:
            return DIRECTION_LEFT;
        case EDGE_RIGHT:
            return DIRECTION_RIGHT;
        case EDGE_TOP:
            return DIRECTION_UP;
        case EDGE_BOTTOM:
            return DIRECTION_DOWN;
    }
    ASSERT_NO_SWITCH_CASE("Unknown edge type.");
    return DIRECTION_LEFT;
}

const uint32_t SIDE_EDGE[DIRECTIONS] = {EDGE_LEFT, EDGE_RIGHT, EDGE_TOP, EDGE_BOTTOM};

// The triangle bintree of one leaf box, inside its chunk's triangle map.
struct TriMap {
    uint8_t* bits;
    uint32_t offset;
    uint32_t parents;   // nodes below this have children

    bool Present(uint32_t n) const {
        const uint32_t bit = offset + n;
        return (bits[bit / 8] >> (bit % 8)) & 1;
    }
    void Mark(uint32_t n) {
        const uint32_t bit = offset + n;
        bits[bit / 8] |= uint8_t(1 << (bit % 8));
    }
    bool IsTriSplit(uint32_t n) const { return n < parents && Present(2 * n + 2); }
};

TriMap TriMapOf(const ChunkBox* box, uint32_t index) {
    const uint32_t size = ChunkBoxTablesGet().size[index];
    return {box->triMap, ChunkBoxTablesGet().triangleOffset[index], 2 * size * size - 2};
}

struct SplitResult {
    uint32_t first;
    uint32_t borderCount;
    uint32_t borderChild;
    bool forced;
};

SplitResult BorderChildren(const TriMap& map, uint32_t n) {
    (void)map;
    const ChunkTriTables& tri = ChunkTriTablesGet();
    SplitResult result = {2 * n + 2, 0, 0, false};
    for (uint32_t child = 2 * n + 2; child <= 2 * n + 3; ++child) {
        if (tri.border[child]) {
            ++result.borderCount;
            result.borderChild = child;
        }
    }
    return result;
}

SplitResult TriMapSplit(TriMap* map, uint32_t n) {
    ASSERT_MSG(!map->IsTriSplit(n), "!triMap.IsTriSplit(triIndex)");
    ASSERT_MSG(n < map->parents, "triIndex < parents");
    bool forced = false;
    while (!map->Present(n)) {
        uint32_t ancestor = n;
        while (!map->Present(ancestor)) {
            ASSERT_MSG(ancestor > 1, "success");
            ancestor = (ancestor - 2) / 2;
        }
        map->Mark(2 * ancestor + 2);
        map->Mark(2 * ancestor + 3);
        forced = true;
    }
    map->Mark(2 * n + 2);
    map->Mark(2 * n + 3);
    SplitResult result = BorderChildren(*map, n);
    result.forced = forced;
    return result;
}

bool BoxSplitIn(const TerrainChunk* chunk, uint32_t box) {
    return box < CHUNK_SPLITTABLE_BOXES && ChunkBoxIsSplit(&chunk->current, box);
}

bool AtGridBorder(const TerrainChunk* chunk, const uint32_t gridDims[2], uint32_t side) {
    switch (side) {
        case DIRECTION_LEFT:
            return chunk->x == 0;
        case DIRECTION_RIGHT:
            return chunk->x + 1 >= gridDims[0];
        case DIRECTION_UP:
            return chunk->y == 0;
        case DIRECTION_DOWN:
            return chunk->y + 1 >= gridDims[1];
    }
    ASSERT_NO_SWITCH_CASE("No valid case for switch variable 'edge'");
    return true;
}

struct LodContext {
    const uint32_t* gridDims;
    TArray<TerrainSplitRequest>* splits;
};

void AddEdgeVertex(TerrainChunk* chunk, uint32_t box, uint32_t node, const LodContext& lod) {
    if (box == 0)
        return;   // the root's own halves never split by force
    static const uint32_t EDGE_BY_POSITION[4][2] = {
        {EDGE_LEFT, EDGE_TOP}, {EDGE_TOP, EDGE_RIGHT}, {EDGE_BOTTOM, EDGE_LEFT}, {EDGE_RIGHT, EDGE_BOTTOM}};
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    const uint32_t edge = EDGE_BY_POSITION[(box - 1) % 4][node & 1];
    const uint32_t side = EdgeSide(edge);
    const uint32_t across = boxes.across[box][side];
    const uint32_t facing = SIDE_EDGE[side ^ 1];
    if (!(boxes.edgeMask[box] & (edge & 0xF))) {
        if (!BoxSplitIn(chunk, across))
            s_deferred.Add({across, facing});
        return;
    }
    if (AtGridBorder(chunk, lod.gridDims, side))
        return;
    EdgeListPush(&chunk->edges[side], across);
    TerrainChunk* neighbour = chunk->neighbours[side];
    if (!neighbour || !ChunkIsBuilt(neighbour))
        return;
    neighbour->edgeChange |= uint8_t(1 << (side ^ 1));
    if (!(chunk->m_splitsToBeSent & (1 << side))) {
        lod.splits->Add({chunk->x, chunk->y, side});
        chunk->m_splitsToBeSent |= uint8_t(1 << side);
    }
}

// Splits `n` of the leaf's map unless split, then its base partner, placing an edge vertex when
// that split had to split an ancestor. Returns the split's border children.
SplitResult SplitWithPartner(TerrainChunk* chunk, TriMap* map, uint32_t box, uint32_t n, const LodContext& lod) {
    if (map->IsTriSplit(n))
        return BorderChildren(*map, n);
    const SplitResult result = TriMapSplit(map, n);
    const uint32_t partner = ChunkTriTablesGet().basePartner[n];
    if (!map->IsTriSplit(partner) && TriMapSplit(map, partner).forced)
        AddEdgeVertex(chunk, box, n, lod);
    return result;
}

// The relative position of box `index` below `ancestor`: 0 for the ancestor itself, else its
// number in the ancestor's own quadtree.
uint32_t RelativeBox(uint32_t index, uint32_t ancestor) {
    uint32_t path[CHUNK_SIZE_LOG2];
    uint32_t depth = 0;
    for (; index != ancestor; index = (index - 1) / 4) {
        ASSERT_MSG(depth < CHUNK_SIZE_LOG2, "pathPtr - s_path < CHUNK_SIZE_LOG2");
        path[depth++] = (index - 1) % 4;
    }
    uint32_t relative = 0;
    while (depth)
        relative = 4 * relative + 1 + path[--depth];
    return relative;
}

void SplitToVertex(TerrainChunk* chunk, uint32_t box, uint32_t edge, const LodContext& lod) {
    const uint32_t leaf = ChunkBoxFindLeaf(&chunk->current, box);
    if (ChunkBoxIsSplit(&chunk->current, leaf) || leaf == box)
        return;
    ASSERT_MSG(leaf < box, "leafBoxIndex < boxIndex");
    const uint32_t parent = (box - 1) / 4;
    const uint32_t relative = RelativeBox(parent, leaf);
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    // A parent on the square's main diagonal has its halves split the other way round.
    const bool diagonal = relative != 0 && ((relative - 1) % 4 == 0 || (relative - 1) % 4 == 3);
    const bool firstHalf = diagonal ? (edge == EDGE_LEFT || edge == EDGE_BOTTOM) : (edge == EDGE_LEFT || edge == EDGE_TOP);
    const uint32_t triangle = boxes.covering[relative][firstHalf ? 0 : 1];
    TriMap map = TriMapOf(&chunk->current, leaf);
    if (triangle > 5) {
        const uint32_t grandparent = ((triangle - 2) / 2 - 2) / 2;
        if (!map.IsTriSplit(grandparent))
            SplitToVertex(chunk, parent, edge, lod);
    }
    SplitWithPartner(chunk, &map, parent, triangle, lod);
    const bool horizontal = (edge & EDGE_HORIZONTAL) != 0;
    const uint32_t child = 2 * triangle + ((diagonal ? !horizontal : horizontal) ? 3 : 2);
    if (!map.IsTriSplit(child) && child < map.parents)
        TriMapSplit(&map, child);
}

void ClearTriRegion(TriMap* map, uint32_t nodes) {
    uint8_t* first = map->bits + map->offset / 8;
    if (map->offset % 8) {
        ASSERT_MSG(map->offset % 8 == 4, "m_bitOffset % 8 == 4");
        ASSERT_MSG(nodes == 2, "nodeCount == 2");
        *first &= 0x0F;
        return;
    }
    // A region of two nodes shares its byte with the next unit box's.
    if (nodes < 8) {
        *first &= uint8_t(0xFF << nodes);
        return;
    }
    std::memset(first, 0, (nodes + 7) / 8);
}

struct TriItem {
    uint32_t node;
    uint32_t box;
    uint32_t edge;
};

void TriangulateBox(TerrainChunk* chunk, uint32_t leaf, const LodContext& lod) {
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    const uint32_t size = boxes.size[leaf];
    TriMap map = TriMapOf(&chunk->current, leaf);
    ClearTriRegion(&map, 4 * size * size - 2);
    map.Mark(0);
    map.Mark(1);
    if (size == 1)
        return;
    // Breadth first: each item is a node with a leg on `edge` of (sub-)box `box` of the leaf.
    static TArray<TriItem> queue;
    queue.SetCount(0);
    queue.Add({0, leaf, EDGE_LEFT});
    queue.Add({0, leaf, EDGE_TOP});
    queue.Add({1, leaf, EDGE_RIGHT});
    queue.Add({1, leaf, EDGE_BOTTOM});
    for (uint32_t head = 0; head < queue.Count(); ++head) {
        const TriItem item = queue[head];
        const uint32_t side = EdgeSide(item.edge);
        const TerrainChunk* owner = chunk;
        if (boxes.edgeMask[item.box] & (item.edge & 0xF)) {
            owner = AtGridBorder(chunk, lod.gridDims, side) ? nullptr : chunk->neighbours[side];
            if (!owner || !ChunkIsBuilt(owner))
                continue;
        }
        if (!BoxSplitIn(owner, boxes.across[item.box][side]))
            continue;
        const SplitResult split = SplitWithPartner(chunk, &map, item.box, item.node, lod);
        const uint32_t child = split.borderCount == 2 && (item.edge & EDGE_VERTICAL) ? split.first : split.borderChild;
        if (!split.borderCount || child >= map.parents)
            continue;
        const uint32_t t = map.IsTriSplit(child) ? 2 * child + 2 : TriMapSplit(&map, child).first;
        if (boxes.size[item.box] == 2)
            continue;
        const uint32_t c = 4 * item.box;
        switch (item.edge) {
            case EDGE_LEFT:
                queue.Add({t, c + 3, item.edge});
                queue.Add({t + 1, c + 1, item.edge});
                break;
            case EDGE_RIGHT:
                queue.Add({t, c + 2, item.edge});
                queue.Add({t + 1, c + 4, item.edge});
                break;
            case EDGE_TOP:
                queue.Add({t, c + 1, item.edge});
                queue.Add({t + 1, c + 2, item.edge});
                break;
            case EDGE_BOTTOM:
                queue.Add({t, c + 4, item.edge});
                queue.Add({t + 1, c + 3, item.edge});
                break;
            default:
                ASSERT_NO_SWITCH_CASE("Unknown edge type.");
        }
    }
}

void RequestTriangulation(TerrainChunk* chunk, TArray<TerrainChunkCoord>* triangulation) {
    if (chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION))
        return;
    chunk->flags |= CHUNK_FLAG_AWAITING_TRIANGULATION;
    triangulation->Add({chunk->x, chunk->y});
}

bool ListHolds(const ChunkEdgeList& list, uint32_t value) {
    for (const EdgeNode* node = list.head; node; node = node->next)
        if (node->value == value)
            return true;
    return false;
}

// The saved list names a box the new list no longer refines, or more of them.
bool EdgeListShrank(const ChunkEdgeList& saved, const ChunkEdgeList& now) {
    if (saved.count > now.count)
        return true;
    for (const EdgeNode* node = saved.head; node; node = node->next)
        if (!ListHolds(now, node->value))
            return true;
    return false;
}

// The camera's distance measure at one corner of the chunk.
float CornerDetail(float x, float y, float z, const Vec3& camera) {
    const float dx = x - camera.x, dy = y - camera.y, dz = z - camera.z;
    const float s = dx * dx + dy * dy + dz * dz;
    return (std::sqrt(s) + float(double(s) * double(s) * 9.9999998245167e-14)) *
           MathRecipFast(TerrainLodScaleRecip() * 5000.0f);
}

uint32_t ErrorOf(const TerrainChunk* chunk, uint32_t box) {
    return box < CHUNK_SPLITTABLE_BOXES ? chunk->m_errorField[box] : 0;
}

// Coarsens target size `target` of box `index` (size `size`) while its children differ from
// their parent's roughness by at most the step.
uint32_t CoarsenedSize(const TerrainChunk* chunk, uint32_t index, uint32_t size, uint32_t target) {
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    uint32_t p = index;
    while (boxes.size[p] > target)
        p = 4 * p + 1;
    while (target < size) {
        const uint32_t parentError = ErrorOf(chunk, (p - 1) / 4);
        for (uint32_t k = 0; k < 4; ++k)
            if (int32_t(parentError) - int32_t(ErrorOf(chunk, p + k)) > int32_t(COARSEN_ERROR_STEP))
                return target;
        p = (p - 1) / 4;
        target *= 2;
    }
    return target;
}

uint32_t EmitTriangles(const ChunkBox* indexBox, uint32_t box, uint16_t* out) {
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    const ChunkTriTables& tri = ChunkTriTablesGet();
    const uint32_t size = boxes.size[box];
    const TriMap map = TriMapOf(indexBox, box);
    uint32_t written = 0;
    uint32_t stack[2 * 2 * CHUNK_SIZE_LOG2 + 2];
    uint32_t depth = 0;
    stack[depth++] = 1;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t n = stack[--depth];
        if (!map.Present(n))
            continue;
        if (n < map.parents && (map.Present(2 * n + 2) || map.Present(2 * n + 3))) {
            stack[depth++] = 2 * n + 3;
            stack[depth++] = 2 * n + 2;
            continue;
        }
        for (uint32_t k = 0; k < 3; ++k) {
            const uint8_t* v = tri.vertex[tri.node[n][k]];
            const uint32_t x = v[0] * size / CHUNK_SIZE + boxes.origin[box][0];
            const uint32_t y = v[1] * size / CHUNK_SIZE + boxes.origin[box][1];
            out[written++] = tri.vertexIndex[y][x];
        }
    }
    return written;
}

bool SameKind(uint32_t flags, uint32_t a, uint32_t b) {
    return ((flags & a) != 0) == ((flags & b) != 0);
}

}  // namespace

uint32_t ChunkUpdateLod(TerrainChunk* chunk, const Terrain* terrain, const Vec3& camera) {
    const float x0 = chunk->origin[0], y1 = chunk->origin[1];
    const float dx = camera.x < x0 ? x0 - camera.x : camera.x > x0 + TERRAIN_CHUNK_DIST ? camera.x - x0 - TERRAIN_CHUNK_DIST : 0;
    const float y0 = y1 - TERRAIN_CHUNK_DIST;
    const float dy = camera.y < y0 ? y0 - camera.y : camera.y > y1 ? camera.y - y1 : 0;
    const float d = std::max(dx, dy) * TerrainLodScaleRecip();
    chunk->scaledDistance = d;
    const bool detailed = terrain->textures.texQuality >= DETAIL_QUALITY;
    const float threshold = FloatBits(detailed ? FAR_THRESHOLD_BITS : NEAR_THRESHOLD_BITS);
    // Distances beyond any terrain are simply far.
    const float steps = std::min(std::max(0.0f, d - threshold) / TERRAIN_CHUNK_DIST, float(MAX_LOD));
    const int32_t level = d == 0 ? 0 : int32_t(std::min<uint32_t>(MAX_LOD, MathCeilToUnsigned(steps)));
    const int32_t before = chunk->lodLevel;
    const uint32_t flags = chunk->flags;
    chunk->lodLevel = level;
    if (detailed) {
        if (level == 0) {
            chunk->flags |= CHUNK_FLAG_HI_DETAIL | CHUNK_FLAG_FULL_DETAIL;
            if (!(flags & CHUNK_FLAG_HI_DETAIL))
                chunk->flags |= CHUNK_FLAG_HI_PENDING;
            return (flags & CHUNK_FLAG_FULL_DETAIL) ? CHUNK_LOD_SAME : CHUNK_LOD_REBUILD;
        }
        chunk->flags &= ~(CHUNK_FLAG_HI_PENDING | CHUNK_FLAG_HI_DETAIL | CHUNK_FLAG_FULL_DETAIL);
        if (flags & CHUNK_FLAG_FULL_DETAIL)
            return CHUNK_LOD_REBUILD;
        return level != before ? CHUNK_LOD_CHANGED : CHUNK_LOD_SAME;
    }
    chunk->flags &= ~(CHUNK_FLAG_HI_PENDING | CHUNK_FLAG_HI_DETAIL | CHUNK_FLAG_FULL_DETAIL);
    if (level == 0)
        chunk->flags |= CHUNK_FLAG_FULL_DETAIL;
    return level != before ? CHUNK_LOD_CHANGED : CHUNK_LOD_SAME;
}

bool ChunkSelectBoxes(TerrainChunk* chunk, const Vec3& camera, uint32_t* changedEdges) {
    const ChunkBoxTables& boxes = ChunkBoxTablesGet();
    const float x0 = chunk->origin[0], top = chunk->origin[1];
    const float* h = chunk->cornerHeights;
    const float tl = CornerDetail(x0, top, h[0], camera);
    const float tr = CornerDetail(x0 + TERRAIN_CHUNK_DIST, top, h[1], camera);
    const float br = CornerDetail(x0 + TERRAIN_CHUNK_DIST, top - TERRAIN_CHUNK_DIST, h[3], camera);
    const float bl = CornerDetail(x0, top - TERRAIN_CHUNK_DIST, h[2], camera);

    ChunkBox* box = &chunk->current;
    box->leafCount = 1;
    box->hash = 0;
    std::memset(box->map, 0, CHUNK_BOX_MAP_BYTES);
    box->map[0] = 0xFF;
    uint32_t changed = 0;
    uint16_t stack[4 * CHUNK_SIZE_LOG2];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const uint32_t i = stack[--depth];
        const uint32_t size = boxes.size[i];
        ASSERT_MSG(size >= 2, "boxSize >= 2");
        const float fx = boxes.origin[i][0] / float(CHUNK_SIZE);
        const float fy = boxes.origin[i][1] / float(CHUNK_SIZE);
        const float upper = tl + (tr - tl) * fx;
        const float lower = bl + (br - bl) * fx;
        const float v = (2.0f / 3.0f) * (upper + (lower - upper) * fy);
        // Measures beyond the largest box all ask for the whole box.
        const uint32_t whole = v >= float(CHUNK_SIZE) ? CHUNK_SIZE : MathFloorToUnsigned(v > 0 ? v : 0);
        uint32_t target = 1u << MathHighBitPos(2 * whole + 1);
        if (target >= size)
            target = size;
        else
            target = CoarsenedSize(chunk, i, size, target);
        if (target == size && chunk->m_errorField[i] > SPLIT_ERROR)
            target = size / 2;
        const bool wasSplit = ChunkBoxIsSplit(&chunk->previous, i);
        if (target < size) {
            ChunkBoxSplit(box, i);
            if (!wasSplit)
                changed |= boxes.edgeMask[i];
            if (size > 2)
                for (uint32_t k = 4; k >= 1; --k)
                    stack[depth++] = uint16_t(4 * i + k);
        } else if (wasSplit) {
            changed |= boxes.edgeMask[i];
        }
    }
    *changedEdges = changed;
    return box->leafCount != chunk->previous.leafCount || box->hash != chunk->previous.hash;
}

void ChunkPredecimate(TerrainChunk* chunk, const Vec3& camera, TArray<TerrainChunkCoord>* triangulation) {
    ChunkBoxCopy(&chunk->previous, &chunk->current);
    bool changed;
    uint32_t edges;
    if (chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL)) {
        ChunkBoxSetFull(&chunk->current);
        changed = chunk->current.hash != chunk->previous.hash;
        edges = changed ? 15 : 0;
    } else {
        changed = ChunkSelectBoxes(chunk, camera, &edges);
    }
    ASSERT_MSG(!chunk->m_splitsToBeSent, "!m_splitsToBeSent");
    if (chunk->FlagTest(CHUNK_FLAG_NEW_GEOMETRY)) {
        changed = true;
        chunk->flags &= ~CHUNK_FLAG_NEW_GEOMETRY;
    }
    if (chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED))
        edges = 15;
    if (changed) {
        chunk->indexBox = &chunk->previous;
        RequestTriangulation(chunk, triangulation);
    } else {
        ChunkBoxTakeChain(&chunk->current, &chunk->previous);
    }
    for (uint32_t d = 0; d < DIRECTIONS; ++d) {
        TerrainChunk* neighbour = chunk->neighbours[d];
        if ((edges & (1 << d)) && neighbour && ChunkIsBuilt(neighbour))
            RequestTriangulation(neighbour, triangulation);
    }
}

void ChunkTriangulate(TerrainChunk* chunk, const uint32_t gridDims[2], TArray<TerrainChunkCoord>* triangulation,
                      TArray<TerrainSplitRequest>* splits) {
    ASSERT_MSG(chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION), "FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION)");
    ChunkBoxCollectLeaves(&chunk->current);
    ChunkEdgeList* saved = EdgeSavedLists();
    for (uint32_t d = 0; d < DIRECTIONS; ++d) {
        ASSERT_MSG(!saved[d].count, "!m_count");
        saved[d] = chunk->edges[d];
        chunk->edges[d] = {};
        if (TerrainChunk* neighbour = chunk->neighbours[d])
            neighbour->edgeChange &= uint8_t(~(1 << (d ^ 1)));
    }
    const LodContext lod = {gridDims, splits};
    if (!chunk->FlagTest(CHUNK_FLAG_FULL_DETAIL)) {
        s_deferred.SetCount(0);
        const ChunkChain& chain = chunk->current.chain;
        for (uint32_t i = 0; i < chain.count; ++i)
            TriangulateBox(chunk, ChainGet(&chain, i), lod);
        for (uint32_t i = 0; i < s_deferred.Count(); ++i)
            SplitToVertex(chunk, s_deferred[i].box, s_deferred[i].edge, lod);
    }
    for (uint32_t d = 0; d < DIRECTIONS; ++d) {
        TerrainChunk* neighbour = chunk->neighbours[d];
        if (neighbour && ChunkIsBuilt(neighbour) && !neighbour->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION) &&
            EdgeListShrank(saved[d], chunk->edges[d]))
            RequestTriangulation(neighbour, triangulation);
        EdgeListClear(&saved[d]);
    }
    chunk->flags &= ~(CHUNK_FLAG_AWAITING_TRIANGULATION | CHUNK_FLAG_UNTRIANGULATED);
    chunk->indexBox = &chunk->current;
    ChainClear(&chunk->previous.chain);
}

void ChunkSendSplits(TerrainChunk* chunk, TArray<TerrainSplitRequest>* splits) {
    for (uint32_t d = 0; d < DIRECTIONS; ++d) {
        TerrainChunk* neighbour = chunk->neighbours[d];
        if (!(chunk->edgeChange & (1 << d)) || !neighbour || !ChunkIsBuilt(neighbour) ||
            (neighbour->m_splitsToBeSent & (1 << (d ^ 1))))
            continue;
        neighbour->m_splitsToBeSent |= uint8_t(1 << (d ^ 1));
        splits->Add({neighbour->x, neighbour->y, d ^ 1});
    }
}

void ChunkApplySplits(TerrainChunk* chunk, const uint32_t gridDims[2], TerrainChunk* neighbour, uint32_t direction,
                      TArray<TerrainSplitRequest>* splits) {
    ASSERT_MSG(direction < DIRECTIONS, "direction < DIRECTIONS");
    chunk->m_splitsToBeSent &= uint8_t(~(1 << direction));
    const LodContext lod = {gridDims, splits};
    s_deferred.SetCount(0);
    for (const EdgeNode* node = chunk->edges[direction].head; node; node = node->next)
        SplitToVertex(neighbour, node->value, FACING_EDGE[direction], lod);
    for (uint32_t i = 0; i < s_deferred.Count(); ++i)
        SplitToVertex(neighbour, s_deferred[i].box, s_deferred[i].edge, lod);
}

uint32_t ChunkEmitBoxTriangles(const TerrainChunk* chunk, uint32_t box, uint16_t* out) {
    return EmitTriangles(chunk->indexBox, box, out);
}

void ChunkBuildIndices(TerrainChunk* chunk) {
    ASSERT_MSG(chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING), "FlagTest(CHUNK_FLAG_AWAITING_MODELING)");
    ASSERT_MSG(!chunk->pendingIndices, "!m_indexBuffer.indices");
    chunk->flags &= ~CHUNK_FLAG_AWAITING_MODELING;
    if (chunk->FlagTest(CHUNK_FLAG_HI_DETAIL)) {
        chunk->indexCount = HI_DETAIL_INDICES;
        return;
    }
    static uint16_t s_indices[3 * MAX_TRIANGLES];
    uint32_t count = 0;
    const ChunkChain& chain = chunk->indexBox->chain;
    for (uint32_t i = 0; i < chain.count; ++i)
        count += EmitTriangles(chunk->indexBox, ChainGet(&chain, i), s_indices + count);
    chunk->indexCount = count;
    chunk->pendingIndices =
        static_cast<uint16_t*>(MemAllocCopy(s_indices, count * sizeof(uint16_t), 0, __FILE__, __LINE__));
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i)
        highest = std::max<uint32_t>(highest, s_indices[i]);
    chunk->vertexCountUsed = highest + 1;
}

void ChunkInstall(TerrainChunk* chunk, Terrain* terrain) {
    bool rebuild = false;
    if (chunk->pendingGeoset) {
        HandleCloseSafe(chunk->debugModel);
        chunk->debugModel = nullptr;
        if (chunk->model && SameKind(chunk->flags, CHUNK_FLAG_HI_GEOSET, CHUNK_FLAG_HI_MODEL)) {
            HandleClose(chunk->geoset);
            chunk->geoset = chunk->pendingGeoset;
            chunk->pendingGeoset = nullptr;
            GrModelSetGeometry(chunk->model, 0, chunk->geoset);
        } else {
            rebuild = true;
        }
    }
    if (chunk->pendingMaterial) {
        if (chunk->model && SameKind(chunk->flags, CHUNK_FLAG_HI_MATERIAL, CHUNK_FLAG_HI_MODEL)) {
            HandleClose(chunk->material);
            chunk->material = chunk->pendingMaterial;
            chunk->pendingMaterial = nullptr;
            GrModelSetMaterial(chunk->model, 0, chunk->material);
        } else {
            rebuild = true;
        }
    }
    if (rebuild && chunk->pendingGeoset && chunk->pendingMaterial &&
        SameKind(chunk->flags, CHUNK_FLAG_HI_GEOSET, CHUNK_FLAG_HI_MATERIAL)) {
        HandleCloseSafe(chunk->geoset);
        HandleCloseSafe(chunk->material);
        HandleCloseSafe(chunk->model);
        chunk->geoset = chunk->pendingGeoset;
        chunk->material = chunk->pendingMaterial;
        chunk->pendingGeoset = chunk->pendingMaterial = nullptr;
        chunk->model = GrModelCreate(1, &chunk->geoset, &chunk->material, nullptr, nullptr);
        GrTransformIdentity(MODEL_TRANSFORM_SLOT);
        GrModelSetTransform(chunk->model, 0);
        GrModelSetGroup(chunk->model, MODEL_GROUP);
        if (chunk->FlagTest(CHUNK_FLAG_HI_GEOSET) && chunk->FlagTest(CHUNK_FLAG_HI_MATERIAL))
            chunk->flags |= CHUNK_FLAG_HI_MODEL;
        else
            chunk->flags &= ~CHUNK_FLAG_HI_MODEL;
    }
    if (chunk->pendingIndices) {
        if (chunk->FlagTest(CHUNK_FLAG_HI_DETAIL) || chunk->FlagTest(CHUNK_FLAG_HI_MODEL) || !chunk->geoset) {
            MemFree(chunk->pendingIndices);
        } else {
            GrGeosetSetIndices(chunk->geoset, chunk->indexCount, chunk->pendingIndices, chunk->vertexCountUsed,
                               GR_GEOSET_TAKE_INDICES);
            chunk->triangleCount = chunk->indexCount / 3;
        }
        chunk->pendingIndices = nullptr;
    }
    chunk->flags &= ~(CHUNK_FLAG_HI_PENDING | CHUNK_FLAG_AWAITING_INSTALL);
    if (chunk->model && terrain->textures.m_displayMode == DISPLAY_OVERLAY) {
        const float gx = float(terrain->chunkDims[0]), gy = float(terrain->chunkDims[1]);
        GrTransformIdentity(TEX_TRANSFORM_SLOT);
        GrTransformTranslate(TEX_TRANSFORM_SLOT, {float(chunk->x) / gx - 1.0f / (64.0f * gx),
                                                  float(chunk->y) / gy - 1.0f / (64.0f * gy), 0});
        GrTransformScaleXyz(TEX_TRANSFORM_SLOT, {1.0f / gx, 1.0f / gy, 0});
        GrModelSetTexTransform0(chunk->model, 0);
    }
}
