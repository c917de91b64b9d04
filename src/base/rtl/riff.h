// The chunked container: the envelope of the game's binary content files (maps, models, terrain
// textures, the mission cache, sound scripts). The bytes "ffvt", a type byte from 1 to 8, then
// chunks {u32 id, u32 size, data} one after another without padding, little-endian; what the type
// and the ids mean is the users' business. A container works in memory: a file's bytes are opened
// as one, and one built in memory is saved into a byte array its user writes out. A container is
// used by one thread at a time; handles are closed with HandleClose.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"

typedef HHandle HRiff;

const uint32_t RIFF_SIGNATURE = 0x74766666;  // the bytes 'f', 'f', 'v', 't'
const uint32_t RIFF_HEADER_BYTES = 5;
const uint32_t RIFF_CHUNK_HEADER_BYTES = 8;
const uint32_t RIFF_TYPE_INVALID = 0;
const uint32_t RIFF_TYPES = 9;

// Flags of RiffOpen.
const uint32_t RIFF_OPEN_IN_PLACE = 1;   // read the caller's bytes, which must outlive the container
const uint32_t RIFF_CREATE_WRITE = 2;    // chunks may be written and rewritten
const uint32_t RIFF_CREATE_APPEND = 4;   // new chunks may be written, existing ones not

// The type of the container in `bytes` bytes at `data`: 1 to 8, or 0 when they are no container.
uint32_t RiffGetType(uint32_t bytes, const void* data);

// A container over `bytes` bytes at `data` (copied unless RIFF_OPEN_IN_PLACE), every chunk indexed;
// a later chunk of an id replaces an earlier one and empty chunks are dropped (logged). A last chunk
// cut short, and trailing bytes too few for a chunk header, are ignored. Null, logged, when the
// bytes are no container.
HRiff RiffOpen(uint32_t flags, uint32_t bytes, const void* data);

// An empty container of `type` (1 to 8) whose chunks may be written.
HRiff RiffCreate(uint32_t type);

// The data of chunk `id` and its size, under a read lock that RiffChunkUnlock ends; null with
// `*bytes` 0 when the chunk is missing or empty. A chunk being written cannot be read.
const void* RiffChunkLock(HRiff riff, uint32_t id, uint32_t* bytes);
void RiffChunkUnlock(HRiff riff, uint32_t id);

// The emptied write buffer of chunk `id` (created when missing) for the caller to fill; the chunk
// may not be read-locked. RiffChunkWriteUnlock makes the buffer's contents the chunk's data; a
// chunk left empty is neither read nor saved.
TArray<uint8_t>* RiffChunkWriteLock(HRiff riff, uint32_t id);
void RiffChunkWriteUnlock(HRiff riff, uint32_t id);

// Appends the serialised container, chunks in order of creation, to `buffer`.
void RiffSave(HRiff riff, TArray<uint8_t>* buffer);

// The next zero-terminated string of a block of strings placed one after another (as chunk data
// often holds them) at `*cursor`, which moves past its terminator; null when no terminator lies
// before `end`.
const wchar_t* StrMultiNext(const wchar_t** cursor, const wchar_t* end);
const char* StrMultiNextA(const char** cursor, const char* end);
