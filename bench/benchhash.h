// The hash that benchmarks keep of an output they must reproduce exactly: a faster implementation
// has to give the recorded result, which one 64-bit FNV-1a of its bytes stands for.
#pragma once

#include <cstddef>
#include <cstdint>

// FNV-1a (64 bits) of `size` bytes at `data`.
inline uint64_t BenchHash(const void* data, size_t size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint64_t hash = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}
