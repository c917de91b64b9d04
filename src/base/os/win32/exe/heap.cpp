#include "base/rtl/mem.h"

#include <windows.h>

#include <cstring>

#include "base/os/win32/exe/heapint.h"
#include "base/rtl/assertion.h"

namespace {

HANDLE s_heap;       // null: the process heap
LONG s_outOfMemory;  // set once, by the first thread that runs out

HANDLE Heap() {
    return s_heap ? s_heap : GetProcessHeap();
}

DWORD HeapFlags(uint32_t flags) {
    return (flags & MEM_ZERO) ? HEAP_ZERO_MEMORY : 0;
}

// A guarded block cannot grow or shrink where it lies (its end is fixed at the guard page), and a
// block of the other kind changes kind when it moves: both move by copy.
void* ReallocByCopy(void* block, size_t bytes, uint32_t flags, const char* file, uint32_t line) {
    if (flags & MEM_IN_PLACE)
        return bytes == MemSize(block) ? block : nullptr;
    void* moved = MemAlloc(bytes, flags & ~MEM_ZERO, file, line);
    size_t kept = MemSize(block);
    std::memcpy(moved, block, kept < bytes ? kept : bytes);
    MemFree(block);
    return moved;
}

}  // namespace

void* MemAlloc(size_t bytes, uint32_t flags, const char* file, uint32_t line) {
    ASSERT(bytes < MAX_ALLOC);
    void* block = IHeapGuardIsOn() ? IHeapGuardAlloc(bytes, flags) : nullptr;
    // A block the guard cannot place comes from the heap, as when guarding is off.
    if (!block)
        block = HeapAlloc(Heap(), HeapFlags(flags), bytes);
    if (!block)
        MemReportOutOfMemory(file, line);
    return block;
}

void* MemRealloc(void* block, size_t bytes, uint32_t flags, const char* file, uint32_t line) {
    ASSERT(bytes < MAX_ALLOC);
    if (!block)
        return MemAlloc(bytes, flags, file, line);
    if (IHeapGuardOwns(block) || (IHeapGuardIsOn() && !(flags & MEM_IN_PLACE)))
        return ReallocByCopy(block, bytes, flags, file, line);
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
    if (!block)
        return;
    if (IHeapGuardOwns(block))
        IHeapGuardFree(block);
    else
        HeapFree(Heap(), 0, block);
}

size_t MemSize(const void* block) {
    if (IHeapGuardOwns(block))
        return IHeapGuardSize(block);
    // The heap answers all ones for a block it does not hold: a caller checking that a block it
    // takes over is big enough must see that no block is there.
    const SIZE_T size = HeapSize(Heap(), 0, block);
    return size == SIZE_T(-1) ? 0 : size;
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

void MemTestUseBoundedHeap(size_t bytes) {
    s_heap = HeapCreate(0, 0, bytes);
}

void MemTestUseGuardPages(bool on) {
    IHeapGuardSwitch(on);
}

bool MemTestGuardPagesAreOn() {
    return IHeapGuardIsOn();
}
