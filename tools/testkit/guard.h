// Memory for tests of code that reads or writes outside data: the block ends exactly where an
// inaccessible page begins, so a read or write one byte past its end faults at once.
#pragma once

#include <cstddef>
#include <cstdint>

// A block of `bytes` bytes (contents undefined) that ends at an inaccessible page.
uint8_t* TestGuardedAlloc(size_t bytes);

// Releases a block from TestGuardedAlloc; null is ignored.
void TestGuardedFree(uint8_t* block);
