#include "testkit/heapuse.h"

#include <windows.h>

#include <psapi.h>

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

size_t TestPrivateBytes() {
    // The page-file use is the process's private commit, which the system names private bytes; Wine
    // fills it where it leaves the extended counters' copy of it empty.
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters)))
        return 0;
    return counters.PagefileUsage;
}
