// Box selections and leaf chains of chunkbox.h.
#include "engine/map/terrain/chunkbox.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

#include <algorithm>
#include <cstring>

namespace {

// Keeps a selection of boxes in a quadtree as one presence bit for each box, and lists its leaves
// in a chain. The children of box i are 4i + 1 to 4i + 4, and its parent is (i - 1) / 4. Splitting
// changes only the bits, the leaf count and the hash; ChunkBoxCollectLeaves must run afterwards to
// bring the chain up to date. A chain holds its first values inline and the rest in buffers linked
// by index in a shared pool, which takes them back through a free list.
const uint32_t MAX_BUFFERS = (1 << 16) - 1;

// Follows the links from the start, so the cost grows with position. The position must lie inside
// the chain; beyond it the walk ends at buffer 0, which holds no values.
uint16_t BufferAt(const ChunkChain* chain, uint32_t position) {
    uint16_t buffer = chain->first;
    for (uint32_t i = 0; i < position; ++i)
        buffer = chain->m_allocator->m_chunkBuffer[buffer].next;
    return buffer;
}

void MarkPresent(ChunkBox* box, uint32_t index) {
    // The root has no bit here, so box 1 uses bit 0 of byte 1, and box 10 uses bit 1 of byte 2.
    box->map[1 + (index - 1) / 8] |= uint8_t(1 << ((index - 1) % 8));
}

}  // namespace

void ChunkBufferPoolInit(ChunkBufferPool* pool) {
    pool->m_chunkBuffer.SetChunk(65536);
    // Entry 0 is reserved, because index 0 marks the end of a chain and an empty free list.
    pool->m_chunkBuffer.SetCount(1);
    pool->freeHead = 0;
}

// Takes enough buffers for n values, rounded up, and returns the first index, or 0 when n is 0.
// The chain is built from its end: each buffer links to the one taken before it. Reused buffers
// keep their old values.
uint16_t ChainAlloc(ChunkBufferPool* pool, uint32_t n) {
    uint16_t previous = 0;
    for (uint32_t taken = 0; taken < (n + CHUNK_CHAIN_BUFFER_VALUES - 1) / CHUNK_CHAIN_BUFFER_VALUES; ++taken) {
        uint16_t index = pool->freeHead;
        if (index) {
            ASSERT_MSG(index < pool->m_chunkBuffer.Count(), "index < m_chunkBuffer.Count()");
            pool->freeHead = pool->m_chunkBuffer[index].next;
        } else {
            // Links are 16-bit indices, so the pool must not outgrow them.
            ASSERT_MSG(pool->m_chunkBuffer.Count() < MAX_BUFFERS, "m_chunkBuffer.Count() < (1 << 16) - 1");
            index = uint16_t(pool->m_chunkBuffer.Count());
            pool->m_chunkBuffer.SetCount(index + 1u);
        }
        pool->m_chunkBuffer[index].next = previous;
        previous = index;
    }
    return previous;
}

void ChainFree(ChunkBufferPool* pool, uint16_t first) {
    while (first) {
        ASSERT_MSG(first < pool->m_chunkBuffer.Count(), "index < m_chunkBuffer.Count()");
        // The link has to be read before the next line reuses the field for the free list.
        const uint16_t next = pool->m_chunkBuffer[first].next;
        pool->m_chunkBuffer[first].next = pool->freeHead;
        pool->freeHead = first;
        first = next;
    }
}

// Can be called repeatedly: once first is 0 nothing is freed, and the allocator is not touched.
void ChainClear(ChunkChain* chain) {
    if (chain->first)
        ChainFree(chain->m_allocator, chain->first);
    chain->first = 0;
    chain->count = 0;
}

void ChainMove(ChunkChain* chain, ChunkChain* other) {
    // Returns the destination's own buffers to the pool before their index is overwritten;
    // otherwise they would be lost to it.
    ChainClear(chain);
    // A buffer index has meaning only within its own pool.
    ASSERT_MSG(other->m_allocator == chain->m_allocator, "rhs->m_allocator == m_allocator");
    std::memcpy(chain->inlineValues, other->inlineValues, sizeof(chain->inlineValues));
    chain->first = other->first;
    chain->cursor = other->cursor;
    chain->count = other->count;
    chain->filled = other->filled;
    // Leaves the source empty, so that the buffers have one owner and are not freed twice.
    other->first = 0;
    other->count = 0;
}

uint16_t ChainGet(const ChunkChain* chain, uint32_t index) {
    ASSERT(index < chain->count);
    if (index < CHUNK_CHAIN_INLINE)
        return chain->inlineValues[index];
    // Inline values come first; the remaining index is split into a buffer number and a place
    // within that buffer.
    const uint32_t rest = index - CHUNK_CHAIN_INLINE;
    const uint16_t buffer = BufferAt(chain, rest / CHUNK_CHAIN_BUFFER_VALUES);
    return chain->m_allocator->m_chunkBuffer[buffer].values[rest % CHUNK_CHAIN_BUFFER_VALUES];
}

void ChunkBoxInit(ChunkBox* box) {
    // Resets the chain without freeing anything, so a box that still holds buffers must go through
    // ChunkBoxFree first.
    box->chain = {};
    box->map = static_cast<uint8_t*>(MemAlloc(CHUNK_BOX_MAP_BYTES + CHUNK_TRI_MAP_BYTES, 0, __FILE__, __LINE__));
    // Both maps share one allocation. Freeing map releases the two together, and the whole-range
    // fill and copy below depend on their being adjacent.
    box->triMap = box->map + CHUNK_BOX_MAP_BYTES;
    // A new selection is the root alone, which is itself a leaf.
    box->leafCount = 1;
    box->hash = 0;
    MemZero(box->map, CHUNK_BOX_MAP_BYTES);
    box->map[0] = 0xFF;
}

void ChunkBoxFree(ChunkBox* box) {
    ChainClear(&box->chain);
    MemFree(box->map);
    box->map = box->triMap = nullptr;
    box->leafCount = 0;
}

bool ChunkBoxIsPresent(const ChunkBox* box, uint32_t index) {
    return index == 0 || (box->map[1 + (index - 1) / 8] & (1 << ((index - 1) % 8)));
}

bool ChunkBoxIsSplit(const ChunkBox* box, uint32_t index) {
    // Testing the first child is enough because ChunkBoxSplit marks the four together. The bound
    // comes first so that boxes of the finest level do not read past the map.
    return index < CHUNK_SPLITTABLE_BOXES && ChunkBoxIsPresent(box, 4 * index + 1);
}

void ChunkBoxSplit(ChunkBox* box, uint32_t index) {
    if (index) {
        ASSERT_MSG(ChunkBoxIsPresent(box, index), "m_boxMap[offset] & mask");
        ASSERT_MSG(index < CHUNK_SPLITTABLE_BOXES, "index < (MathRaise4(CHUNK_SIZE_LOG2) - 1) / 3");
    }
    for (uint32_t k = 1; k <= 4; ++k)
        MarkPresent(box, 4 * index + k);
    // One leaf gives way to four. The box must not be split already, since a second call would add
    // 3 again.
    box->leafCount += 3;
    // Uses the leaf count just updated, so the order of splits affects the hash. Splitting the
    // root adds 4; splitting box 1 next, with 7 leaves, adds (7 ^ 1) | 65536 = 65542.
    box->hash += (box->leafCount ^ index) | (index << 16);
}

void ChunkBoxSetFull(ChunkBox* box) {
    std::memset(box->map, 0xFF, CHUNK_BOX_MAP_BYTES + CHUNK_TRI_MAP_BYTES);
    box->leafCount = CHUNK_MAX_LEAVES;
    // A fixed value, independent of any splits made before.
    box->hash = 0xFFFFFFFF;
}

uint32_t ChunkBoxFindLeaf(const ChunkBox* box, uint32_t index) {
    // Climbs to the nearest box that is present, the given one included. From 22 the path is 5, 1
    // and then the root, which is present in any selection.
    for (; index; index = (index - 1) / 4)
        if (ChunkBoxIsPresent(box, index))
            return index;
    return 0;
}

void ChunkBoxCollectLeaves(ChunkBox* box) {
    const ChunkBoxTables& tables = ChunkBoxTablesGet();
    uint16_t leaves[CHUNK_MAX_LEAVES];
    uint32_t count = 0;
    // Visiting a split box pops one entry and pushes four, so L levels of splits need at most 1 +
    // 3L entries; 24 are enough for seven levels.
    uint16_t stack[4 * 6];
    uint32_t depth = 0;
    stack[depth++] = 0;
    while (depth) {
        const uint16_t index = stack[--depth];
        if (!ChunkBoxIsSplit(box, index)) {
            leaves[count++] = index;
            continue;
        }
        // Pushed in reverse so that the first child of the curve is visited first.
        uint16_t children[4];
        // The table names the child where the curve enters this box, and hilbertNext then leads
        // from sibling to sibling. The chain thus lists the leaves in curve order, not index
        // order.
        children[0] = uint16_t(4 * index + 1 + tables.hilbertStart[index]);
        for (uint32_t k = 1; k < 4; ++k)
            children[k] = tables.hilbertNext[children[k - 1]];
        for (uint32_t k = 4; k-- > 0;)
            stack[depth++] = children[k];
    }
    // The old buffers go back first, so the allocation below can reuse them.
    ChainClear(&box->chain);
    if (count > CHUNK_CHAIN_INLINE)
        box->chain.first = ChainAlloc(box->chain.m_allocator, count - CHUNK_CHAIN_INLINE);
    box->chain.count = uint16_t(count);
    for (uint32_t i = 0; i < count && i < CHUNK_CHAIN_INLINE; ++i)
        box->chain.inlineValues[i] = leaves[i];
    uint16_t buffer = box->chain.first;
    for (uint32_t i = CHUNK_CHAIN_INLINE; i < count; i += CHUNK_CHAIN_BUFFER_VALUES) {
        ChunkBuffer& b = box->chain.m_allocator->m_chunkBuffer[buffer];
        // The last buffer may be only partly filled. ChainAlloc rounded up by the same buffer
        // size, so the links last exactly as long as this loop.
        const uint32_t n = std::min<uint32_t>(CHUNK_CHAIN_BUFFER_VALUES, count - i);
        std::memcpy(b.values, leaves + i, n * sizeof(uint16_t));
        buffer = b.next;
    }
}

void ChunkBoxCopy(ChunkBox* box, ChunkBox* other) {
    ASSERT_MSG(other != box, "rhs != this");
    box->leafCount = other->leafCount;
    std::memcpy(box->map, other->map, CHUNK_BOX_MAP_BYTES + CHUNK_TRI_MAP_BYTES);
    box->hash = other->hash;
    // The maps are copied but the chain is moved: other keeps its selection and loses its list of
    // leaves until they are collected again.
    ChainMove(&box->chain, &other->chain);
}

void ChunkBoxTakeChain(ChunkBox* box, ChunkBox* other) {
    ASSERT_MSG(other != box, "rhs != this");
    // Moves only the leaf list; the maps, leaf count and hash of both boxes stay as they were.
    ChainMove(&box->chain, &other->chain);
}
