/*
 * Reserves one page more than the data needs and leaves it uncommitted, so that touching it
 * faults.
 */
#include "testkit/guard.h"

#include <windows.h>

#include <cstdlib>

uint8_t* TestGuardedAlloc(size_t bytes) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    size_t page = system.dwPageSize;
    size_t dataBytes = (bytes + page - 1) / page * page;
    uint8_t* base = static_cast<uint8_t*>(VirtualAlloc(nullptr, dataBytes + page, MEM_RESERVE, PAGE_NOACCESS));
    if (!base || (dataBytes && !VirtualAlloc(base, dataBytes, MEM_COMMIT, PAGE_READWRITE)))
        std::abort();
    // With 4096-byte pages, 10 bytes start at offset 4086, whatever their alignment.
    return base + dataBytes - bytes;
}

void TestGuardedFree(uint8_t* block) {
    if (!block)
        return;
    // MEM_RELEASE takes only the reservation's base, which the block need not be.
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(block, &info, sizeof(info)))
        VirtualFree(info.AllocationBase, 0, MEM_RELEASE);
}
