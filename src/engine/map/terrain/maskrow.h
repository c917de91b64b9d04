// Run-length rows of bit masks (the terrain's shadow images). Each row is a byte sequence read
// against a bit value that starts at 0: 255 stands for 254 elements of the value, any other byte
// v for v elements and then the value toggles. Rows follow each other without separators.
#pragma once

#include "engine/map/terrain/bitstore.h"

#include <cstddef>
#include <cstdint>

// Codes `rowCount` rows of `bitsPerRow` bits (`stride` bytes apart, first element in bit 7) into
// at most `limit` bytes of `out`; bytes past the limit are dropped. Stores the bytes written.
// Always returns true.
bool MaskRowsEncode(const uint8_t* rows, uint32_t bitsPerRow, uint32_t stride, uint32_t rowCount, size_t limit,
                    uint8_t* out, size_t* outCount);

// Decodes `rowCount` rows from `codedSize` bytes into `rows`. False at the first row that does
// not decode to exactly its length (rows before it stay written).
bool MaskRowsDecode(size_t codedSize, const uint8_t* coded, uint8_t* rows, uint32_t bitsPerRow, uint32_t stride,
                    uint32_t rowCount);

// Decodes one row from `*cursor` (advanced) through `writer`; true when the elements counted
// equal the row length.
bool MaskRowDecode(const uint8_t** cursor, const uint8_t* end, uint32_t bitsPerRow, BitStoreWriter* writer);
