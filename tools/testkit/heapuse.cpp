#include "testkit/heapuse.h"

#include <windows.h>

namespace {

// A process has a handful of heaps; their handles are kept off the heaps being measured.
const DWORD MAX_HEAPS = 256;

size_t BusyBytes(HANDLE heap) {
    // Another thread allocating meanwhile would change the blocks under the walk.
    if (!HeapLock(heap))
        return 0;
    size_t bytes = 0;
    PROCESS_HEAP_ENTRY entry = {};
    while (HeapWalk(heap, &entry)) {
        if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
            bytes += entry.cbData;
    }
    HeapUnlock(heap);
    return bytes;
}

}  // namespace

size_t TestHeapBytesInUse() {
    HANDLE heaps[MAX_HEAPS];
    const DWORD count = GetProcessHeaps(MAX_HEAPS, heaps);
    size_t bytes = 0;
    for (DWORD i = 0; i < count && i < MAX_HEAPS; ++i)
        bytes += BusyBytes(heaps[i]);
    return bytes;
}
