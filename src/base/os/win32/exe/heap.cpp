#include "base/os/win32/exe/heap.h"

#include <windows.h>

#include <cstring>

#include "base/os/win32/exe/errdump/assertion.h"
#include "base/os/win32/exe/heaptest.h"

namespace {

HANDLE s_heap;           // null: the process heap
LONG s_outOfMemory;      // set once, by the first thread that runs out

HANDLE Heap() {
    return s_heap ? s_heap : GetProcessHeap();
}

DWORD HeapFlags(uint32_t flags) {
    return (flags & MEM_ZERO) ? HEAP_ZERO_MEMORY : 0;
}

}  // namespace

void* MemAlloc(size_t bytes, uint32_t flags, const char* file, uint32_t line) {
    ASSERT(bytes < MAX_ALLOC);
    void* block = HeapAlloc(Heap(), HeapFlags(flags), bytes);
    if (!block)
        MemReportOutOfMemory(file, line);
    return block;
}

void* MemRealloc(void* block, size_t bytes, uint32_t flags, const char* file, uint32_t line) {
    ASSERT(bytes < MAX_ALLOC);
    if (!block)
        return MemAlloc(bytes, flags, file, line);
    if (flags & MEM_IN_PLACE) {
        void* resized = HeapReAlloc(Heap(), HEAP_REALLOC_IN_PLACE_ONLY, block, bytes);
        if (!resized || MemSize(resized) < bytes)
            return nullptr;
        return resized;
    }
    void* moved = HeapReAlloc(Heap(), 0, block, bytes);
    if (!moved)
        MemReportOutOfMemory(file, line);
    return moved;
}

void MemFree(void* block) {
    if (block)
        HeapFree(Heap(), 0, block);
}

size_t MemSize(const void* block) {
    return HeapSize(Heap(), 0, block);
}

void* MemAllocCopy(const void* source, size_t bytes, uint32_t flags, const char* file, uint32_t line) {
    void* block = MemAlloc(bytes, flags, file, line);
    std::memcpy(block, source, bytes);
    return block;
}

void MemReportOutOfMemory(const char* file, uint32_t line) {
    // Exactly one report: it is written by the first thread to get here.
    if (InterlockedExchange(&s_outOfMemory, 1) != 0)
        ExitThread(1);
    AssertFail("Out of memory", file, line);
}

void MemUseBoundedHeapForTest(size_t bytes) {
    s_heap = HeapCreate(0, 0, bytes);
}
