// The client heap's guard-page mode, used by the heap itself (heap.cpp): blocks that end at an
// inaccessible page, for tests of code that reads outside input.
#pragma once

#include <cstddef>
#include <cstdint>

// True while new blocks are guarded.
bool IHeapGuardIsOn();

// Switches guarding of new blocks; blocks already made keep their kind.
void IHeapGuardSwitch(bool on);

// A guarded block of `bytes` bytes (zero-filled with MEM_ZERO), or null when no memory is left or
// the guard's ranges are at their budget (a process's memory mappings are few): the heap then
// serves the block unguarded.
void* IHeapGuardAlloc(size_t bytes, uint32_t flags);

// True when `block` came from IHeapGuardAlloc and is not freed; asserts on a block it freed before.
// Cheap while guarding was never switched on.
bool IHeapGuardOwns(const void* block);

// The size asked for when `block` was made.
size_t IHeapGuardSize(const void* block);

// Checks the bytes between the block's end and its guard page, then makes its pages inaccessible;
// the address range is reused only after many later blocks have been freed.
void IHeapGuardFree(void* block);

// The guard's record of one address range it reserved: a read-only header page, the data pages,
// then the guard page. Changed only under the guard's lock.
struct HeapGuardRange {
    uint8_t* base;
    size_t reserved;   // all of it, guard page included
    size_t committed;  // header page and data pages
    uint8_t* block;    // the block made in it last
    size_t bytes;      // the size that block was asked with
    bool freed;
    bool keepable;  // freed and its pages still committed: it can serve a later block of its size
};

// The guard's table of its ranges, so that telling its blocks from others needs no question to the
// system. Not thread safe: the guard calls it under its lock.

// Records the range reserved at `base` with `committed` bytes of it committed; null when no memory
// is left for the record.
HeapGuardRange* IHeapGuardRangeAdd(uint8_t* base, size_t reserved, size_t committed);

// The recorded range whose reservation holds `address`, or null.
HeapGuardRange* IHeapGuardRangeFind(const void* address);

// Forgets `range`, before its reservation is released.
void IHeapGuardRangeRemove(HeapGuardRange* range);
