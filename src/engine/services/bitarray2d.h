// Chained word arrays: level 0 is the array itself, each level owns the next. Word w of level k
// holds row w's bits for the k-th block of 32 columns; the agents keep a table of 2-bit values
// between pairs of agents in one (agents a and b: word a of level b / 16, bits 2 (b mod 16) and
// 2 (b mod 16) + 1). Grow with BitArray2dResize first, then BitArray2dCreateLevels, so that new
// levels take the new length.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

struct CBitArray2d {
    TArray<uint32_t> words{64};
    CBitArray2d* next = nullptr;

    CBitArray2d() = default;
    ~CBitArray2d();
    CBitArray2d(const CBitArray2d&) = delete;
    CBitArray2d& operator=(const CBitArray2d&) = delete;
};

// The words of level `n`; a missing level is a fatal assertion.
uint32_t* BitArray2dGetLevel(CBitArray2d* array, uint32_t n);
// Makes sure levels 1 to `n` exist, each new one as long as level 0 and zero-filled.
void BitArray2dCreateLevels(CBitArray2d* array, uint32_t n);
// Makes every level hold at least `index` + 1 words, new words zero.
void BitArray2dResize(CBitArray2d* array, uint32_t index);
