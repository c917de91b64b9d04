// Memory helpers of the base library. Blocks come from the client heap (MemAlloc and the rest,
// base/os/win32/exe/heap.h), each request naming its source file and line; the program's global
// new and delete go there too, through MemNew and MemDelete.
#pragma once

#include <cstddef>

#include "base/os/win32/exe/heap.h"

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
