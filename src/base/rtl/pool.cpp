#include "base/rtl/pool.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

// The chunk header: the link to the previous chunk, 8 bytes on both targets so blocks stay aligned.
const size_t POOL_CHUNK_HEADER = 8;

uint32_t ChunkCount(uint32_t lastCount, size_t size) {
    uint64_t count = uint64_t(lastCount) * 2;
    uint64_t least = 256 / size;
    if (count < least)
        count = least;
    if (count < 1)
        count = 1;
    uint64_t most = 32768 / size > 512 ? 32768 / size : 512;
    return uint32_t(count < most ? count : most);
}

}  // namespace

void MemPoolInit(MemPool* pool) {
    pool->m_freeList = nullptr;
    pool->m_chunkList = nullptr;
    pool->m_chunkCount = 0;
}

void* MemPoolAlloc(MemPool* pool, size_t size, const char* tag) {
    ASSERT(size);
    if (!pool->m_freeList) {
        uint32_t count = ChunkCount(pool->m_chunkCount, size);
        // A free block holds the free-list link, and every block stays pointer-aligned.
        size_t stride = (size < sizeof(void*) ? sizeof(void*) : size + sizeof(void*) - 1) & ~(sizeof(void*) - 1);
        ASSERT_MSG(uint64_t(stride) * count + POOL_CHUNK_HEADER < MAX_ALLOC, "bytes < MAX_ALLOC");
        char* chunk = static_cast<char*>(MemAlloc(stride * count + POOL_CHUNK_HEADER, 0, tag, 0));
        *reinterpret_cast<void**>(chunk) = pool->m_chunkList;
        pool->m_chunkList = chunk;
        pool->m_chunkCount = count;
        // Pushed in address order, so the highest block comes out first.
        for (uint32_t i = 0; i < count; ++i) {
            void* block = chunk + POOL_CHUNK_HEADER + stride * i;
            *static_cast<void**>(block) = pool->m_freeList;
            pool->m_freeList = block;
        }
    }
    void* block = pool->m_freeList;
    pool->m_freeList = *static_cast<void**>(block);
    return block;
}

void MemPoolFree(MemPool* pool, void* block) {
    *static_cast<void**>(block) = pool->m_freeList;
    pool->m_freeList = block;
}

void MemPoolFreeAll(MemPool* pool) {
    while (void* chunk = pool->m_chunkList) {
        pool->m_chunkList = *static_cast<void**>(chunk);
        MemFree(chunk);
    }
    pool->m_freeList = nullptr;
    pool->m_chunkCount = 0;
}
