// What the process's heaps hold, and its private bytes, for tests that a thing opened and ended
// again gives its memory back: the figure after many rounds is compared with the figure after one.
#pragma once

#include <cstddef>

// The bytes of all busy blocks in all of the process's heaps at the moment of the call. Blocks of
// the client heap's guard-page mode live outside the heaps and are not counted.
size_t TestHeapBytesInUse();

// The process's private bytes (committed memory no other process shares), for tests that a flood
// of work leaves the process as large as it found it, whatever heap or mapping holds the memory.
size_t TestPrivateBytes();
