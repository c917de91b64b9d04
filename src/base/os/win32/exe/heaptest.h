// For tests of the client heap only: puts it on a private heap that cannot grow past `bytes`, so
// that running out of memory happens for real. Blocks allocated before the call must not be used
// with the heap afterwards.
#pragma once

#include <cstddef>

void MemUseBoundedHeapForTest(size_t bytes);
