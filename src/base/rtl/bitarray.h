// Bit arrays: bit i lives in word i / 32 at position i % 32, least significant first. Most
// operations keep the array trimmed, so that its word count reflects the highest set bit.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

using TBitArray = TArray<uint32_t>;

// Sets bit `bit`, growing the array with zero words as needed.
void BitArraySet(TBitArray* array, uint32_t bit);

// Clears bit `bit` and trims the array.
void BitArrayClear(TBitArray* array, uint32_t bit);

// Whether bit `bit` is set; bits beyond the end are clear.
bool BitArrayTest(const TBitArray& array, uint32_t bit);

// Writes the `count` (at most 32) low bits of `value` from bit `pos` on; `value` must fit in them.
void BitArraySetBits(TBitArray* array, uint32_t pos, uint32_t count, uint32_t value);

// Copies `bytes` bytes over the start of the array, growing it as needed, then trims.
void BitArraySetFromBytes(TBitArray* array, const void* data, uint32_t bytes);

// Sets every bit that is set in `other`.
void BitArrayOr(TBitArray* array, const TBitArray& other);

// The first set bit from word `wordIndex` on, the first word masked with `firstMask`; -1 for none.
int BitArrayFindNextSet(const TBitArray& array, uint32_t wordIndex, uint32_t firstMask);

// The first clear bit within the words from `wordIndex` on, likewise; -1 for none.
int BitArrayFindNextClear(const TBitArray& array, uint32_t wordIndex, uint32_t firstMask);

// Cuts the array to its first `count` words less the zero words at their end.
void BitArrayTrim(TBitArray* array, uint32_t count);

// Sets the allocation to exactly `alloc` words and the word count to `count`.
void BitArraySetSize(TBitArray* array, uint32_t alloc, uint32_t count);
