/*
 * Computes how far an array grows and resizes its block on the heap. The templates turn
 * ArrayCalcAlloc's element count into bytes for ArrayRealloc when elements are plain; object
 * elements may need a block from ArrayAllocObjects, into which the template moves them.
 */
#include "base/rtl/array.h"

namespace {

// Blocks that arrays allocate carry the tag of the array module, wherever the array lives.
const char* const ARRAY_ALLOC_FILE = "p:\\code\\base\\rtl\\array.cpp";
const uint32_t ARRAY_ALLOC_LINE = 88;

}  // namespace

uint32_t ArrayCalcAlloc(uint32_t count, uint32_t alloc, uint32_t* chunk) {
    ASSERT(count > alloc);
    if (alloc == 0)
        return count;
    uint64_t doubled = uint64_t(alloc) * 2;
    if (count >= *chunk && count >= doubled)
        return count;
    if (count < *chunk)
        return uint32_t(count > doubled ? count : doubled <= UINT32_MAX ? doubled : UINT32_MAX);
    // A zero chunk would divide by zero below.
    ASSERT(*chunk);
    if (uint64_t(count) >= uint64_t(alloc) + *chunk) {
        uint64_t rounded = (uint64_t(count) + *chunk - 1) / *chunk * *chunk;
        return rounded <= UINT32_MAX ? uint32_t(rounded) : count;
    }
    // Doubling cannot overflow, since the chunk is at most a sixteenth of count. With 1030 asked,
    // 1000 allocated and chunk 64, the chunk becomes 128 and the answer 1128.
    if (uint64_t(count) >= uint64_t(*chunk) * 16)
        *chunk *= 2;
    uint64_t grown = uint64_t(alloc) + *chunk;
    return grown <= UINT32_MAX ? uint32_t(grown) : count;
}

void* ArrayAllocObjects(size_t bytes) {
    return MemAlloc(bytes, 0, ARRAY_ALLOC_FILE, ARRAY_ALLOC_LINE);
}

void* ArrayRealloc(void* block, size_t bytes, size_t keepBytes) {
    if (bytes == 0) {
        MemFree(block);
        return nullptr;
    }
    if (block && MemRealloc(block, bytes, MEM_IN_PLACE, ARRAY_ALLOC_FILE, ARRAY_ALLOC_LINE))
        return block;
    void* moved = MemAlloc(bytes, 0, ARRAY_ALLOC_FILE, ARRAY_ALLOC_LINE);
    if (block) {
        std::memcpy(moved, block, keepBytes < bytes ? keepBytes : bytes);
        MemFree(block);
    }
    return moved;
}
