// Copying runs of 32-bit words.
#pragma once

#include <cstdint>
#include <cstring>

// Copies `count` 32-bit words from `source` to `dest`; the runs must not overlap.
inline void WordCopy(uint32_t* dest, const uint32_t* source, uint32_t count) {
    std::memcpy(dest, source, size_t(count) * sizeof(uint32_t));
}
