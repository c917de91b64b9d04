// The scratch-buffer pool: temporary byte buffers for code that needs a work buffer for every file
// it decodes or every mesh it builds, handed out and taken back without going to the heap each
// time. Released buffers of up to SPACE_KEEP_BYTES stay for reuse, the largest handed out first;
// larger ones go back to the heap. One pool serves the process; any thread may use it. Every
// buffer must be released before the process exits.
#pragma once

#include <cstdint>

// Released buffers up to this size are kept.
const uint32_t SPACE_KEEP_BYTES = 0x10000;

// A buffer of at least `bytes` (> 0) bytes; with `zero` its first `bytes` bytes are zeroed,
// otherwise its contents are undefined.
void* SpaceAlloc(uint32_t bytes, bool zero);

// Gives back `buffer`, which SpaceAlloc handed out and which is not released yet.
void SpaceFree(void* buffer);

// --- For tests only: what the pool holds, and a way back to an empty pool ---

// The number of buffers the pool knows, released or not.
uint32_t SpaceTestRecordCount();

// Fills `sizes` with the sizes of at most `maxSizes` released buffers; answers how many there are.
uint32_t SpaceTestFreeSizes(uint32_t* sizes, uint32_t maxSizes);

// The size the pool records for `buffer`, or 0 when it does not know it.
uint32_t SpaceTestSizeOf(const void* buffer);

// Frees every released buffer.
void SpaceTestDropFree();
