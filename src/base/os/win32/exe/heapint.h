// The client heap's guard-page mode, used by the heap itself (heap.cpp): blocks that end at an
// inaccessible page, for tests of code that reads outside input.
#pragma once

#include <cstddef>
#include <cstdint>

// True while new blocks are guarded.
bool IHeapGuardIsOn();

// Switches guarding of new blocks; blocks already made keep their kind.
void IHeapGuardSwitch(bool on);

// A guarded block of `bytes` bytes (zero-filled with MEM_ZERO), or null when no memory is left.
void* IHeapGuardAlloc(size_t bytes, uint32_t flags);

// True when `block` came from IHeapGuardAlloc. Cheap while guarding was never switched on.
bool IHeapGuardOwns(const void* block);

// The size asked for when `block` was made.
size_t IHeapGuardSize(const void* block);

// Checks the bytes between the block's end and its guard page, then makes its pages inaccessible;
// the address range is reused only after many later blocks have been freed.
void IHeapGuardFree(void* block);
