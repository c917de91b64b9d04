// A chunk's selection of boxes and triangles (ChunkBox) and the leaf lists it keeps in small
// buffers from a terrain-wide pool (ChunkChain, ChunkBufferPool).
#pragma once

#include "base/rtl/array.h"
#include "engine/map/terrain/chunktables.h"

#include <cstdint>

const uint32_t CHUNK_CHAIN_INLINE = 4;
const uint32_t CHUNK_CHAIN_BUFFER_VALUES = 16;
const uint32_t CHUNK_BOX_MAP_BYTES = 172;
const uint32_t CHUNK_TRI_MAP_BYTES = 512;
const uint32_t CHUNK_MAX_LEAVES = 1024;

struct ChunkBuffer {
    uint16_t next;
    uint16_t values[CHUNK_CHAIN_BUFFER_VALUES];
};

// Entry 0 is reserved: a buffer number of 0 means none.
struct ChunkBufferPool {
    TArray<ChunkBuffer> m_chunkBuffer;
    uint16_t freeHead;
};

struct ChunkChain {
    ChunkBufferPool* m_allocator;
    uint16_t inlineValues[CHUNK_CHAIN_INLINE];
    uint16_t first;
    uint16_t cursor;
    uint16_t count;
    uint16_t filled;
};

struct ChunkBox {
    uint32_t leafCount;
    ChunkChain chain;
    uint8_t* map;       // box map (172 bytes) then triangle map (512 bytes)
    uint32_t hash;
    uint8_t* triMap;
};

void ChunkBufferPoolInit(ChunkBufferPool* pool);

// Buffers for n values (one per started 16), linked; returns the first.
uint16_t ChainAlloc(ChunkBufferPool* pool, uint32_t n);
// Returns the buffers from `first` on to the pool.
void ChainFree(ChunkBufferPool* pool, uint16_t first);
void ChainClear(ChunkChain* chain);
// Takes `other`'s values without copying buffers; both must use one pool.
void ChainMove(ChunkChain* chain, ChunkChain* other);
// Value `index` of the chain: the inline four, then 16 per buffer.
uint16_t ChainGet(const ChunkChain* chain, uint32_t index);

// An empty selection (the root alone); the chain's pool is set by the owner.
void ChunkBoxInit(ChunkBox* box);
void ChunkBoxFree(ChunkBox* box);
// Splits a present box below 341 into its four children.
void ChunkBoxSplit(ChunkBox* box, uint32_t index);
// Every box and every triangle present.
void ChunkBoxSetFull(ChunkBox* box);
bool ChunkBoxIsPresent(const ChunkBox* box, uint32_t index);
bool ChunkBoxIsSplit(const ChunkBox* box, uint32_t index);
// The first present box from `index` up to the root, 0 for the root or when none below it is.
uint32_t ChunkBoxFindLeaf(const ChunkBox* box, uint32_t index);
// Lists the leaf boxes in the chain, in the order of the chunk's curve.
void ChunkBoxCollectLeaves(ChunkBox* box);
// Copies `other`'s selection and takes its chain.
void ChunkBoxCopy(ChunkBox* box, ChunkBox* other);
void ChunkBoxTakeChain(ChunkBox* box, ChunkBox* other);
