// The client heap: every block of memory in the program comes from here, each request naming the
// source file and line that made it. It adds the size limit, the in-place and zero-fill flags and
// the one out-of-memory report to the process's own allocator. Any thread may call it.
#pragma once

#include <cstddef>
#include <cstdint>

const uint32_t MEM_IN_PLACE = 1;  // a reallocation fails instead of moving the block
const uint32_t MEM_ZERO = 2;      // the new block (not the grown part of a reallocation) is zero-filled
const size_t MAX_ALLOC = 0x7FFFFFFF;  // every request must stay below this

// Returns a block of `bytes` bytes; `file` and `line` name the caller. A request of MAX_ALLOC bytes
// or more is a fatal assertion; running out of memory is the fatal assertion "Out of memory".
void* MemAlloc(size_t bytes, uint32_t flags, const char* file, uint32_t line);

// Resizes `block` (null allocates as MemAlloc does). With MEM_IN_PLACE it answers the block when it
// could be resized where it lies, else null, leaving the block valid. Otherwise the block may move.
void* MemRealloc(void* block, size_t bytes, uint32_t flags, const char* file, uint32_t line);

// Releases `block`; null is ignored.
void MemFree(void* block);

// The usable size of `block` in bytes, at least what was asked for.
size_t MemSize(const void* block);

// MemAlloc followed by a copy of `bytes` bytes from `source`.
void* MemAllocCopy(const void* source, size_t bytes, uint32_t flags, const char* file, uint32_t line);

// Ends the process through the assertion "Out of memory" at `file` and `line`. Only the first
// thread that runs out reports; any other thread that runs out meanwhile ends itself.
[[noreturn]] void MemReportOutOfMemory(const char* file, uint32_t line);
