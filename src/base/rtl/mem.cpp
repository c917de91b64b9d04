/*
 * Routes the global new and delete operators into the client heap and wraps the C library's byte
 * routines. Each form of new ends in MemNew, and each form of delete in MemDelete, so blocks from
 * either side always meet the same heap.
 */
#include "base/rtl/mem.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace {

// A fixed tag shared by all allocations made through plain new; the tests expect this exact text
// and line in the out-of-memory report.
const char* const MEM_NEW_FILE = "p:\\code\\base\\rtl\\mem.cpp";
const uint32_t MEM_NEW_LINE = 25;

}  // namespace

void* MemNew(size_t bytes) {
    return MemAlloc(bytes, 0, MEM_NEW_FILE, MEM_NEW_LINE);
}

void MemDelete(void* block) {
    MemFree(block);
}

void* operator new(size_t bytes) {
    return MemNew(bytes);
}

void* operator new[](size_t bytes) {
    return MemNew(bytes);
}

void operator delete(void* block) noexcept {
    MemDelete(block);
}

void operator delete[](void* block) noexcept {
    MemDelete(block);
}

// The size is not needed, because MemFree takes only the block.
void operator delete(void* block, size_t) noexcept {
    MemDelete(block);
}

void operator delete[](void* block, size_t) noexcept {
    MemDelete(block);
}

int MemCmp(const void* a, const void* b, size_t bytes) {
    int order = std::memcmp(a, b, bytes);
    // memcmp promises only a sign, so the result is reduced to exactly -1, 0 or 1.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

void MemCopy(void* dest, const void* source, size_t bytes) {
    std::memcpy(dest, source, bytes);
}

void MemMove(void* dest, const void* source, size_t bytes) {
    std::memmove(dest, source, bytes);
}

void MemSet(void* dest, int value, size_t bytes) {
    std::memset(dest, value, bytes);
}

void MemZero(void* dest, size_t bytes) {
    std::memset(dest, 0, bytes);
}

void MemWipe(void* dest, size_t bytes) {
    std::memset(dest, 0, bytes);
    // The memory is said to be read here, so the stores above must have happened.
    __asm__ __volatile__("" : : "r"(dest) : "memory");
}
