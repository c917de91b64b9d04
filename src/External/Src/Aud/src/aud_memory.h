// The engine's one memory manager: every allocation of the audio engine passes through it. It puts
// a 16-byte header before each block and keeps byte counts in total, at the peak and per thread
// (31 registered threads, a 32nd slot for every further one), so that sound creation can charge a
// sound with what its creation used. The blocks come from the default memory functions of the
// engine's OS layer. Any thread may call it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "External/Src/Aud/src/aud.h"

// The type word of secondary memory (memory kept apart for sample data).
const uint32_t AUD_MEMORY_SECONDARY = 0x400000;
const uint32_t AUD_MEMORY_THREAD_SLOTS = 32;

// A block of `bytes` bytes (zero-filled with `clear`), or null when memory ran out. `file` and
// `line` name the calling place and have no further effect.
void* AudMemAllocate(size_t bytes, const char* file, uint32_t line, uint32_t type, bool clear);
inline void* AudMemAlloc(size_t bytes, const char* file, uint32_t line, uint32_t type) {
    return AudMemAllocate(bytes, file, line, type, false);
}
inline void* AudMemCalloc(size_t bytes, const char* file, uint32_t line, uint32_t type) {
    return AudMemAllocate(bytes, file, line, type, true);
}
// Resizes `block` (null allocates, not cleared); null when memory ran out (the block stays valid).
void* AudMemRealloc(void* block, size_t bytes, const char* file, uint32_t line, uint32_t type);
// Frees `block`; null is ignored.
AudResult AudMemFree(void* block, const char* file, uint32_t line, uint32_t type);

// Makes a T in engine memory; null when memory ran out.
template <typename T, typename... Args>
T* AudMemNew(const char* file, uint32_t line, Args&&... args) {
    void* block = AudMemAlloc(sizeof(T), file, line, 0);
    return block ? ::new (block) T(static_cast<Args&&>(args)...) : nullptr;
}
// Ends an object made by AudMemNew; null is ignored.
template <typename T>
void AudMemDelete(T* object, const char* file, uint32_t line) {
    if (!object)
        return;
    object->~T();
    AudMemFree(object, file, line, 0);
}
// Makes `count` T in one block of engine memory; null when memory ran out.
template <typename T>
T* AudMemNewArray(size_t count, const char* file, uint32_t line) {
    T* block = static_cast<T*>(AudMemAlloc(sizeof(T) * (count ? count : 1), file, line, 0));
    if (block) {
        for (size_t i = 0; i < count; i++)
            ::new (static_cast<void*>(block + i)) T();
    }
    return block;
}
// Ends the `count` objects made by AudMemNewArray; null is ignored.
template <typename T>
void AudMemDeleteArray(T* objects, size_t count, const char* file, uint32_t line) {
    if (!objects)
        return;
    for (size_t i = 0; i < count; i++)
        objects[i].~T();
    AudMemFree(objects, file, line, 0);
}

// The slot (1..32) of thread `threadId` (0: the calling thread), claiming a free slot for a new
// thread; 32 when the 31 others are taken.
uint32_t AudMemRegisterThread(uint32_t threadId);
// Frees the slot of `threadId` (0: the calling thread) and clears its counter.
void AudMemUnregisterThread(uint32_t threadId);

// Remembers the calling thread's byte counter; AudMemBytesSinceMark answers its growth since.
void AudMemMark(int32_t* mark);
int32_t AudMemBytesSinceMark(int32_t mark);

// The bytes in use now, respectively at the most.
int32_t AudMemCurrent();
int32_t AudMemPeak();
// The bytes counted for thread slot `slot` (1..32).
int32_t AudMemSlotBytes(uint32_t slot);
// The size recorded in the header of `block`.
uint32_t AudMemBlockSize(const void* block);
// The slot recorded in the header of `block`.
uint32_t AudMemBlockSlot(const void* block);

// A system's shared work buffer: acquire allocates it on the first reference (null when memory
// ran out) and counts every reference; release frees it with the last.
struct AudSharedBuffer {
    void* data;
    int32_t references;
};
void* AudSharedBufferAcquire(AudSharedBuffer* buffer, size_t bytes);
void AudSharedBufferRelease(AudSharedBuffer* buffer);
