// Chunk records, their store and neighbour links, and the edge-list node pool of terrainchunk.h.
#include "engine/map/terrain/terrainchunk.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"

#include <cstddef>
#include <cstring>

namespace {

// Keeps a map's chunks in a grid of pointers and recycles released ones through a free list, so
// their field blocks are allocated once and used again. A chunk's edge lists draw nodes from one
// pool shared by the whole process, whose memory goes back when the last chunk is freed.
// ChunkStoreGetOrCreate prepares a chunk and ChunkLinkNeighbours ties it to its built neighbours;
// on the way out ChunkUnlinkNeighbours must come before ChunkStoreRelease, which leaves links
// alone.
const uint32_t EDGE_NODES_PER_BLOCK = 32;

// Nodes are allocated 32 at a time and never freed singly; the chain of blocks exists so that
// EdgeNodeFreeAll can find them.
struct EdgeNodeBlock {
    EdgeNodeBlock* next;
    EdgeNode nodes[EDGE_NODES_PER_BLOCK];
};

// The four saved lists of triangulation count as live for as long as the process runs.
struct EdgeNodePool {
    EdgeNodeBlock* blocks = nullptr;
    EdgeNode* free = nullptr;
    // Starts at the four saved lists, and each chunk adds four more: two chunks make 12. Back at
    // four, no chunk is left.
    uint32_t liveLists = DIRECTIONS;
    // Counts all nodes of all blocks, in use or free.
    uint32_t capacity = 0;
    ChunkEdgeList saved[DIRECTIONS] = {};
};

EdgeNodePool s_edgeNodes;

// No list may still hold a node here, as this frees the memory under it.
void EdgeNodeFreeAll() {
    while (EdgeNodeBlock* block = s_edgeNodes.blocks) {
        s_edgeNodes.blocks = block->next;
        MemFree(block);
    }
    s_edgeNodes.free = nullptr;
    s_edgeNodes.capacity = 0;
}

// The node comes back with old contents; EdgeListPush sets both value and next.
EdgeNode* EdgeNodeAlloc() {
    if (!s_edgeNodes.free) {
        EdgeNodeBlock* block = static_cast<EdgeNodeBlock*>(MemAlloc(sizeof(EdgeNodeBlock), 0, __FILE__, __LINE__));
        block->next = s_edgeNodes.blocks;
        s_edgeNodes.blocks = block;
        // Threads the new nodes onto the empty free list, so the last one of the block is handed
        // out first.
        for (uint32_t i = 0; i < EDGE_NODES_PER_BLOCK; ++i) {
            block->nodes[i].next = s_edgeNodes.free;
            s_edgeNodes.free = &block->nodes[i];
        }
        s_edgeNodes.capacity += EDGE_NODES_PER_BLOCK;
    }
    EdgeNode* node = s_edgeNodes.free;
    s_edgeNodes.free = node->next;
    return node;
}

// A list that will never be used again: its nodes go back, and the pool's memory with the last
// chunk's lists.
void EdgeListRelease(ChunkEdgeList* list) {
    EdgeListClear(list);
    // The saved lists are never released this way, so the count must be above their four.
    ASSERT_MSG(s_edgeNodes.liveLists > DIRECTIONS, "s_liveEdgeLists");
    // Freeing the last chunk takes the count from 8 through 7, 6 and 5 to 4, and only the fourth
    // list triggers the release.
    if (--s_edgeNodes.liveLists == DIRECTIONS)
        EdgeNodesRelease();
}

void CloseHandle(HHandle* handle) {
    HandleCloseSafe(*handle);
    *handle = nullptr;
}

// The chunk takes its own duplicate, so the caller keeps its handle and must still close it. A
// null handle just empties the slot.
void ReplaceHandle(HHandle* pending, HHandle handle) {
    HandleCloseSafe(*pending);
    *pending = handle ? HandleDuplicate(handle) : nullptr;
}

void ChunkBoxReset(ChunkBox* box, ChunkBufferPool* pool) {
    // The chain must be cleared while it still knows its allocator; overwriting it first would
    // lose its entries.
    ChainClear(&box->chain);
    box->chain = {};
    box->chain.m_allocator = pool;
    box->leafCount = 1;
    box->hash = 0;
    // One call clears two maps that lie back to back, the box map and the triangle map behind it.
    // The first byte is set afterwards, or this would wipe it.
    std::memset(box->map, 0, CHUNK_BOX_MAP_BYTES + CHUNK_TRI_MAP_BYTES);
    box->map[0] = 0xFF;
}

// Serves new and recycled chunks alike. The pending index array and the handles are overwritten
// without being freed, so a recycled chunk must have passed through ChunkDestroyResources.
void ChunkInit(TerrainChunk* chunk, TerrainChunkStore* store) {
    chunk->x = chunk->y = 0;
    chunk->origin[0] = chunk->origin[1] = 0;
    std::memset(chunk->neighbours, 0, sizeof(chunk->neighbours));
    chunk->scaledDistance = 0;
    std::memset(chunk->cornerHeights, 0, sizeof(chunk->cornerHeights));
    chunk->greatestHeight = 0;
    chunk->indexCount = 0;
    chunk->vertexCountUsed = 0;
    chunk->pendingIndices = nullptr;
    // Both fields share one block, the error field behind the peak field. A recycled chunk keeps
    // its block, and ChunkFree releases it through m_peakField alone.
    if (!chunk->m_peakField) {
        ASSERT_MSG(!chunk->m_errorField, "!m_errorField");
        uint8_t* block = static_cast<uint8_t*>(MemAlloc(CHUNK_FIELD_BLOCK_BYTES, 0, __FILE__, __LINE__));
        chunk->m_peakField = reinterpret_cast<uint16_t*>(block);
        chunk->m_errorField = block + CHUNK_PEAK_FIELD_BYTES;
    }
    ChunkBoxReset(&chunk->current, &store->m_chunkBuffer);
    ChunkBoxReset(&chunk->previous, &store->m_chunkBuffer);
    chunk->indexBox = &chunk->current;
    // Assigning rather than adding also removes CHUNK_FLAG_DESTROYED from a recycled chunk.
    chunk->flags = CHUNK_FLAG_NEEDS_FIELDS | CHUNK_FLAG_UNTRIANGULATED;
    chunk->lodLevel = -1;
    chunk->texLevel = -1;
    chunk->triangleCount = 0;
    for (ChunkEdgeList& list : chunk->edges)
        EdgeListClear(&list);
    chunk->edgeChange = 0;
    chunk->m_splitsToBeSent = 0;
    chunk->geoset = chunk->pendingGeoset = nullptr;
    chunk->material = chunk->pendingMaterial = nullptr;
    chunk->model = chunk->debugModel = nullptr;
    chunk->texture = nullptr;
}

// The field pointers, boxes and lists need valid empty values first, because ChunkInit tests and
// clears them.
TerrainChunk* ChunkNew(TerrainChunkStore* store) {
    TerrainChunk* chunk = MemNewObject<TerrainChunk>(__FILE__, __LINE__);
    chunk->m_peakField = nullptr;
    chunk->m_errorField = nullptr;
    ChunkBoxInit(&chunk->current);
    ChunkBoxInit(&chunk->previous);
    for (ChunkEdgeList& list : chunk->edges)
        list = {};
    // Counted before use and matched by the four EdgeListRelease calls in ChunkFree.
    s_edgeNodes.liveLists += DIRECTIONS;
    ChunkInit(chunk, store);
    return chunk;
}

// Closes no handles, so ChunkDestroyResources must have run. Freeing the last chunk also gives
// back the edge node pool.
void ChunkFree(TerrainChunk* chunk) {
    ASSERT_MSG(chunk->m_peakField, "m_peakField");
    MemFree(chunk->m_peakField);
    for (ChunkEdgeList& list : chunk->edges)
        EdgeListRelease(&list);
    ChunkBoxFree(&chunk->current);
    ChunkBoxFree(&chunk->previous);
    MemDeleteObject(chunk);
}

uint32_t GridSlot(const TerrainChunkStore* store, uint32_t x, uint32_t y) {
    ASSERT_MSG(x < store->m_gridDims[0], "coord.x < m_gridDims.x");
    ASSERT_MSG(y < store->m_gridDims[1], "coord.y < m_gridDims.y");
    // Row by row: in a grid 3 wide, (2, 1) is slot 5.
    const uint32_t slot = y * store->m_gridDims[0] + x;
    ASSERT_MSG(slot < store->grid.Count(), "index < m_count");
    return slot;
}

// Links P with its built neighbour S in `direction`: each notes the other's edge vertices toward it.
void LinkPair(TerrainChunk* chunk, TerrainChunk* other, uint32_t direction) {
    // Directions come in opposite pairs, 0 with 1 and 2 with 3, so flipping the low bit gives the
    // way back.
    const uint32_t back = direction ^ 1;
    chunk->neighbours[direction] = other;
    other->neighbours[back] = chunk;
    // A bit is set only when the list on the shared edge has entries. For direction 1 the other
    // chunk gets bit 0 and this one bit 1.
    if (chunk->edges[direction].count)
        other->edgeChange |= uint8_t(1 << back);
    if (other->edges[back].count)
        chunk->edgeChange |= uint8_t(1 << direction);
}

}  // namespace

// Pushes at the front, so walking the list yields the values in reverse order of insertion.
void EdgeListPush(ChunkEdgeList* list, uint32_t value) {
    EdgeNode* node = EdgeNodeAlloc();
    node->value = value;
    node->next = list->head;
    list->head = node;
    ++list->count;
}

void EdgeListClear(ChunkEdgeList* list) {
    while (EdgeNode* node = list->head) {
        list->head = node->next;
        // The link is reused for the free list, so the head has to move on first.
        node->next = s_edgeNodes.free;
        s_edgeNodes.free = node;
    }
    list->count = 0;
}

// These four lists belong to the process, not to a terrain, and keep their contents until cleared
// or until EdgeNodesRelease.
ChunkEdgeList* EdgeSavedLists() {
    return s_edgeNodes.saved;
}

// The saved lists are emptied in any case. While chunks exist, their nodes only return to the free
// list and the blocks stay.
void EdgeNodesRelease() {
    for (ChunkEdgeList& list : s_edgeNodes.saved)
        EdgeListClear(&list);
    if (s_edgeNodes.liveLists == DIRECTIONS)
        EdgeNodeFreeAll();
}

uint32_t EdgeNodePoolCapacity() {
    return s_edgeNodes.capacity;
}

void ChunkStoreInit(TerrainChunkStore* store, const uint32_t chunkDims[2]) {
    ChunkBufferPoolInit(&store->m_chunkBuffer);
    store->m_gridDims[0] = chunkDims[0];
    store->m_gridDims[1] = chunkDims[1];
    store->grid.SetCount(chunkDims[0] * chunkDims[1]);
    // A null entry marks a place without a chunk.
    store->grid.ZeroRange(0, store->grid.Count());
    // The list is threaded through each chunk's own link member, so linking allocates nothing.
    store->freeList.SetLinkOffset(int32_t(offsetof(TerrainChunk, link)));
}

// Chunks in the grid still hold resources; those in the free list gave theirs up on release. The
// buffer pool is cleared last because the chunks' chains draw from it.
void ChunkStoreDestroy(TerrainChunkStore* store) {
    for (uint32_t i = 0; i < store->grid.Count(); ++i) {
        if (TerrainChunk* chunk = store->grid[i]) {
            ChunkDestroyResources(chunk);
            ChunkFree(chunk);
        }
    }
    // The loop relies on deleting a chunk also taking it off the list.
    while (TerrainChunk* chunk = store->freeList.Head())
        ChunkFree(chunk);
    store->grid.Clear();
    store->m_chunkBuffer.m_chunkBuffer.Clear();
    store->m_chunkBuffer.freeHead = 0;
}

// Returns null for a place without a chunk; coordinates outside the grid assert.
TerrainChunk* ChunkStoreGet(const TerrainChunkStore* store, uint32_t x, uint32_t y) {
    return store->grid[GridSlot(store, x, y)];
}

// A chunk already in place is returned as it is, without being reset.
TerrainChunk* ChunkStoreGetOrCreate(TerrainChunkStore* store, uint32_t x, uint32_t y, const MapRect& worldRect) {
    const uint32_t slot = GridSlot(store, x, y);
    if (TerrainChunk* chunk = store->grid[slot])
        return chunk;
    TerrainChunk* chunk = store->freeList.Head();
    if (chunk) {
        ASSERT_MSG(chunk->FlagTest(CHUNK_FLAG_DESTROYED), "chunk->FlagTest(CHUNK_FLAG_DESTROYED)");
        store->freeList.Unlink(chunk);
        ChunkInit(chunk, store);
    } else {
        chunk = ChunkNew(store);
    }
    // Must follow ChunkInit, since it asserts that the destroyed flag is gone.
    ChunkSetCoord(chunk, x, y, worldRect);
    store->grid[slot] = chunk;
    return chunk;
}

// The chunk object survives for reuse. A neighbour still linked to it would later point at a chunk
// set up for another place.
void ChunkStoreRelease(TerrainChunkStore* store, uint32_t x, uint32_t y) {
    const uint32_t slot = GridSlot(store, x, y);
    TerrainChunk* chunk = store->grid[slot];
    ASSERT_MSG(chunk, "chunk");
    ChunkDestroyResources(chunk);
    store->freeList.Link(chunk);
    store->grid[slot] = nullptr;
}

// The rectangle excludes its far edges. On true the iterator already stands on the first chunk, so
// the body runs before ChunkStoreIterNext; on false there is nothing to visit.
bool ChunkStoreIterRect(TerrainChunkStore* store, const uint32_t rect[4], ChunkStoreIter* iter) {
    ASSERT_MSG(rect[2] <= store->m_gridDims[0] && rect[3] <= store->m_gridDims[1],
               "rect.x1 <= m_mgr->m_gridDims.x && rect.y1 <= m_mgr->m_gridDims.y");
    ASSERT_MSG(rect[2] >= rect[0] && rect[3] >= rect[1], "rect.x1 >= rect.x0 && rect.y1 >= rect.y0");
    iter->m_mgr = store;
    std::memcpy(iter->rect, rect, sizeof(iter->rect));
    iter->x = rect[0];
    iter->y = rect[1];
    return rect[2] > rect[0] && rect[3] > rect[1];
}

bool ChunkStoreIterNext(ChunkStoreIter* iter) {
    ASSERT_MSG(iter->m_mgr, "m_mgr");
    // Tests for equality, so a rectangle without width would run past its edge; do not step an
    // iterator whose start returned false.
    if (++iter->x == iter->rect[2]) {
        iter->x = iter->rect[0];
        ++iter->y;
    }
    return iter->y < iter->rect[3];
}

TerrainChunk* ChunkStoreIterChunk(const ChunkStoreIter* iter) {
    return ChunkStoreGet(iter->m_mgr, iter->x, iter->y);
}

// Edge lists and the field block stay with the chunk: ChunkInit empties the lists on reuse, and
// ChunkFree releases both.
void ChunkDestroyResources(TerrainChunk* chunk) {
    CloseHandle(&chunk->geoset);
    CloseHandle(&chunk->pendingGeoset);
    CloseHandle(&chunk->material);
    CloseHandle(&chunk->pendingMaterial);
    CloseHandle(&chunk->model);
    CloseHandle(&chunk->debugModel);
    CloseHandle(&chunk->texture);
    MemFree(chunk->pendingIndices);
    chunk->pendingIndices = nullptr;
    chunk->indexCount = 0;
    ChainClear(&chunk->current.chain);
    ChainClear(&chunk->previous.chain);
    chunk->flags |= CHUNK_FLAG_DESTROYED;
}

void ChunkSetCoord(TerrainChunk* chunk, uint32_t x, uint32_t y, const MapRect& worldRect) {
    ASSERT_MSG(!chunk->FlagTest(CHUNK_FLAG_DESTROYED), "!FlagTest(CHUNK_FLAG_DESTROYED)");
    chunk->x = x;
    chunk->y = y;
    chunk->origin[0] = worldRect.x0 + float(CHUNK_SIZE * x) * XY_DIST;
    // Rows run downward from the top of the map: with x0 and y1 at 0, chunk (2, 1) starts at
    // (6144, -3072).
    chunk->origin[1] = worldRect.y1 - float(CHUNK_SIZE * y) * XY_DIST;
}

void ChunkSetCorners(TerrainChunk* chunk, const float heights[4]) {
    std::memcpy(chunk->cornerHeights, heights, sizeof(chunk->cornerHeights));
}

// Only the pending handle changes; the current geoset stays. The flag notes whether the pending
// one was set in high detail.
void ChunkSetGeoset(TerrainChunk* chunk, HGrGeoset geoset) {
    ASSERT_MSG(!chunk->FlagTest(CHUNK_FLAG_DESTROYED), "!FlagTest(CHUNK_FLAG_DESTROYED)");
    ReplaceHandle(&chunk->pendingGeoset, geoset);
    if (chunk->FlagTest(CHUNK_FLAG_HI_DETAIL))
        chunk->flags |= CHUNK_FLAG_HI_GEOSET;
    else
        chunk->flags &= ~CHUNK_FLAG_HI_GEOSET;
}

void ChunkSetMaterial(TerrainChunk* chunk, HGrMaterial material) {
    ASSERT_MSG(!chunk->FlagTest(CHUNK_FLAG_DESTROYED), "!FlagTest(CHUNK_FLAG_DESTROYED)");
    ReplaceHandle(&chunk->pendingMaterial, material);
    if (chunk->FlagTest(CHUNK_FLAG_HI_DETAIL))
        chunk->flags |= CHUNK_FLAG_HI_MATERIAL;
    else
        chunk->flags &= ~CHUNK_FLAG_HI_MATERIAL;
}

// Unlike geoset and material, the texture is replaced at once. The returned handle is the chunk's
// own duplicate, which the chunk closes.
HGrTexture ChunkSetTexture(TerrainChunk* chunk, HGrTexture texture) {
    ASSERT_MSG(!chunk->FlagTest(CHUNK_FLAG_DESTROYED), "!FlagTest(CHUNK_FLAG_DESTROYED)");
    ReplaceHandle(&chunk->texture, texture);
    return chunk->texture;
}

// A chunk must exist at (x, y). Neighbours that are absent or not yet built leave a null link, and
// are joined when they link themselves later.
void ChunkLinkNeighbours(TerrainChunkStore* store, uint32_t x, uint32_t y) {
    TerrainChunk* chunk = ChunkStoreGet(store, x, y);
    const bool inside[DIRECTIONS] = {x > 0, x + 1 < store->m_gridDims[0], y > 0, y + 1 < store->m_gridDims[1]};
    const int32_t step[DIRECTIONS][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (uint32_t d = 0; d < DIRECTIONS; ++d) {
        // Adding the unsigned form of -1 wraps round to x - 1. The inside test comes first because
        // ChunkStoreGet asserts on coordinates off the grid.
        TerrainChunk* other = inside[d] ? ChunkStoreGet(store, x + uint32_t(step[d][0]), y + uint32_t(step[d][1]))
                                        : nullptr;
        if (other && ChunkIsBuilt(other))
            LinkPair(chunk, other, d);
        else
            chunk->neighbours[d] = nullptr;
    }
}

void ChunkUnlinkNeighbours(TerrainChunk* chunk) {
    for (uint32_t d = 0; d < DIRECTIONS; ++d) {
        TerrainChunk* other = chunk->neighbours[d];
        if (!other)
            continue;
        other->neighbours[d ^ 1] = nullptr;
        // The neighbour drops its note about the shared edge, as the chunk behind it is going. The
        // leaving chunk's own bits are not touched.
        other->edgeChange &= uint8_t(~(1 << (d ^ 1)));
        chunk->neighbours[d] = nullptr;
    }
}
