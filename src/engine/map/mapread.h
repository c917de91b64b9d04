// Reading the fields of the map's chunks, which sit at any alignment in the chunk's bytes.
#pragma once

#include <cstdint>
#include <cstring>

// The value of type `T` whose bytes start at `at`.
template <class T>
T MapRead(const uint8_t* at) {
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
