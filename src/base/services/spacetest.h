// For tests of the scratch-buffer pool only: what it holds, and a way back to an empty pool.
#pragma once

#include <cstdint>

// The number of buffers the pool knows, released or not.
uint32_t SpaceTestRecordCount();

// Fills `sizes` with the sizes of at most `maxSizes` released buffers; answers how many there are.
uint32_t SpaceTestFreeSizes(uint32_t* sizes, uint32_t maxSizes);

// The size the pool records for `buffer`, or 0 when it does not know it.
uint32_t SpaceTestSizeOf(const void* buffer);

// Frees every released buffer.
void SpaceTestDropFree();
