// Block pools: fixed-size blocks carved from chunks that grow by doubling, with a free list
// threaded through the free blocks themselves, so allocating and freeing a record costs a few
// instructions. The typed pools of agents, items, path nodes and the like are built on them.
// Pools lock nothing. Every allocation from one pool must ask for the same size.
#pragma once

#include <cstddef>
#include <cstdint>

struct MemPool {
    void* m_freeList;       // each free block's first word points at the next free block
    void* m_chunkList;      // each chunk's first word points at the previously allocated chunk
    uint32_t m_chunkCount;  // element count of the last chunk
};

// Makes `pool` empty.
void MemPoolInit(MemPool* pool);

// A block of `size` bytes (contents undefined). A new chunk, when one is needed, holds twice the
// last chunk's blocks, at least 256 bytes' worth and at most max(512, 32768 / size) blocks; it is
// tagged with the caller's source file `tag`.
void* MemPoolAlloc(MemPool* pool, size_t size, const char* tag);

// Returns `block`, from this pool, to it.
void MemPoolFree(MemPool* pool, void* block);

// Frees every chunk; every block of the pool becomes invalid.
void MemPoolFreeAll(MemPool* pool);
