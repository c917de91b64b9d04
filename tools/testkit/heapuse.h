// What the process's heaps hold, for tests that a thing opened and ended again gives its memory
// back: the figure after many rounds is compared with the figure after one.
#pragma once

#include <cstddef>

// The bytes of all busy blocks in all of the process's heaps at the moment of the call. Blocks of
// the client heap's guard-page mode live outside the heaps and are not counted.
size_t TestHeapBytesInUse();
