// Inside model decompression and loading: a bounded reader over chunk bytes and the appending of
// little-endian values to an output array.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/rtl/array.h"

// Reads forward through [at, end); every read that would pass the end fails and moves nothing.
struct MdlReader {
    const uint8_t* at;
    const uint8_t* end;

    uint64_t Left() const { return uint64_t(end - at); }
    // The next `bytes` bytes (advancing past them), or null when fewer remain.
    const uint8_t* Take(uint64_t bytes) {
        if (bytes > Left())
            return nullptr;
        const uint8_t* block = at;
        at += bytes;
        return block;
    }
    template <class T>
    bool Read(T* value) {
        const uint8_t* block = Take(sizeof(T));
        if (!block)
            return false;
        std::memcpy(value, block, sizeof(T));
        return true;
    }
};

template <class T>
inline T MdlGet(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

// Word `word` of a record of 32-bit words.
inline uint32_t MdlRecordWord(const uint8_t* record, uint32_t word) {
    return MdlGet<uint32_t>(record + 4 * word);
}

// Logs why a model's packed data could not be expanded; false, for the caller to return.
bool MdlExpandFail(const char* what);

template <class T>
inline void MdlPut(uint8_t* at, T value) {
    std::memcpy(at, &value, sizeof(T));
}

inline void MdlAppend(TArray<uint8_t>* out, const void* data, uint64_t bytes) {
    if (bytes)
        out->AddRange(static_cast<const uint8_t*>(data), uint32_t(bytes));
}

template <class T>
inline void MdlAppendValue(TArray<uint8_t>* out, T value) {
    MdlAppend(out, &value, sizeof(T));
}

// The largest output a chunk may grow to; keeps 32-bit array counts and chunk sizes safe.
const uint64_t MDL_MAX_CHUNK_BYTES = 0x40000000;
