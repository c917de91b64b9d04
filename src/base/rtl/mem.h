// The program's one door to memory. Every block comes from the client heap, each request naming
// the source file and line that made it; objects are made and ended through MemNewObject and
// MemDeleteObject, never plain new and delete. Any thread may call it. The heap itself lives in
// the executive (base/os/win32/exe/heap.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

const uint32_t MEM_IN_PLACE = 1;  // a reallocation fails instead of moving the block
const uint32_t MEM_ZERO = 2;      // the new block (not the grown part of a reallocation) is zero-filled
const size_t MAX_ALLOC = 0x7FFFFFFF;  // every request must stay below this
// Every block is aligned at least this well, as the process heap aligns it.
const size_t MEM_ALIGNMENT = 2 * sizeof(void*);

// Returns a block of `bytes` bytes; `file` and `line` name the caller. A request of MAX_ALLOC bytes
// or more is a fatal assertion; running out of memory is the fatal assertion "Out of memory".
void* MemAlloc(size_t bytes, uint32_t flags, const char* file, uint32_t line);

// Resizes `block` (null allocates as MemAlloc does). With MEM_IN_PLACE it answers the block when it
// could be resized where it lies, else null, leaving the block valid. Otherwise the block may move.
void* MemRealloc(void* block, size_t bytes, uint32_t flags, const char* file, uint32_t line);

// Releases `block`; null is ignored.
void MemFree(void* block);

// The usable size of `block` in bytes, at least what was asked for; 0 for a block the heap does not
// hold (on the stack, say).
size_t MemSize(const void* block);

// MemAlloc followed by a copy of `bytes` bytes from `source`.
void* MemAllocCopy(const void* source, size_t bytes, uint32_t flags, const char* file, uint32_t line);

// Ends the process through the assertion "Out of memory" at `file` and `line`. Only the first
// thread that runs out reports; any other thread that runs out meanwhile ends itself.
[[noreturn]] void MemReportOutOfMemory(const char* file, uint32_t line);

// Makes a T from `args` in a block of the client heap tagged with `file` and `line`.
template <typename T, typename... Args>
T* MemNewObject(const char* file, uint32_t line, Args&&... args) {
    static_assert(alignof(T) <= MEM_ALIGNMENT, "the client heap cannot align this type");
    void* block = MemAlloc(sizeof(T), 0, file, line);
    return ::new (block) T(std::forward<Args>(args)...);
}

// MemNewObject for a record that ends in data of its own (a text, a buffer): the block holds
// `bytes` bytes, at least sizeof(T), with the T at its start. MemDeleteObject ends it.
template <typename T, typename... Args>
T* MemNewObjectSized(size_t bytes, const char* file, uint32_t line, Args&&... args) {
    static_assert(alignof(T) <= MEM_ALIGNMENT, "the client heap cannot align this type");
    void* block = MemAlloc(bytes < sizeof(T) ? sizeof(T) : bytes, 0, file, line);
    return ::new (block) T(std::forward<Args>(args)...);
}

// Ends an object made by MemNewObject or MemNewObjectSized and releases its block; null is
// ignored. An object of a class with virtual functions may be ended through a pointer to a base
// with a virtual destructor.
template <typename T>
void MemDeleteObject(T* object) {
    if (!object)
        return;
    const volatile void* block;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<const volatile void*>(object);
    else
        block = object;
    object->~T();
    MemFree(const_cast<void*>(block));
}

// The global allocation operators' way to the client heap; running out of memory is the fatal
// assertion "Out of memory" tagged with this module.
void* MemNew(size_t bytes);
void MemDelete(void* block);

// -1, 0 or 1 as the first differing byte of `a` is below, equal to or above that of `b`, the
// bytes compared unsigned.
int MemCmp(const void* a, const void* b, size_t bytes);

// Copies `bytes` bytes; the ranges must not overlap.
void MemCopy(void* dest, const void* source, size_t bytes);
// Copies `bytes` bytes; the ranges may overlap.
void MemMove(void* dest, const void* source, size_t bytes);
void MemSet(void* dest, int value, size_t bytes);
void MemZero(void* dest, size_t bytes);
// Zeroes `bytes` bytes that hold a secret, in a way the compiler cannot leave out as a store
// nobody reads: for keys and passwords before their memory goes back or goes out of scope.
void MemWipe(void* dest, size_t bytes);

// For tests only: puts the heap on a private heap that cannot grow past `bytes`, so that running
// out of memory happens for real. Blocks allocated before the call must not be used with the heap
// afterwards.
void MemTestUseBoundedHeap(size_t bytes);

// For tests of outside input only: while on, every new block ends where an inaccessible page
// begins (the few bytes its alignment leaves are checked when it is freed) and freed blocks stay
// inaccessible for a while, so an overrun or a use after free faults at once. Blocks from either
// mode may be freed or resized in the other.
void MemTestUseGuardPages(bool on);
// Whether the guard-page mode is on. Code that keeps freed blocks for reuse hands out and keeps
// none while it is, so that an overrun or a use after free still faults.
bool MemTestGuardPagesAreOn();
