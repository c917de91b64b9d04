// The height field of the compact terrain data: per chunk of 32 x 32 heights a header and a
// Huffman table, then 64 blocks of 4 x 4 heights, each a fixed-width DC value and fifteen
// Huffman-coded differences of an integer Haar-style transform. Only decoding exists.
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

const uint32_t HEIGHT_ALPHABET = 1024;
const uint32_t HEIGHT_ESCAPE = 1023;
const uint32_t HEIGHT_MAX_CODE_LENGTH = 18;
const uint32_t HEIGHT_COUNT_WIDTH_BITS = 8;

// Appends dims[0] x dims[1] floats, chunk by chunk (each chunk's 32 rows of 32 from the top), to
// `output` and advances `*cursor` by the bytes the stream took. Fails when the stream ends early
// or carries a table that is not a code; `output` then holds whatever was decoded.
bool HeightDecode(const uint32_t dims[2], const uint8_t** cursor, const uint8_t* end, TArray<uint8_t>* output);
