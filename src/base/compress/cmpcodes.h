// What the decoder and the compressor share about the compressed stream: the alphabets, the
// length, distance and delta-offset codes, the fixed code that carries the code-length bytes of
// every code table, and the canonical code assignment.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

const uint32_t CMP_LITERALS = 256;
const uint32_t CMP_LENGTH_CODES = 29;
const uint32_t CMP_SYMBOL_WINDOW = CMP_LITERALS;                        // first window-match symbol
const uint32_t CMP_SYMBOL_DELTA = CMP_SYMBOL_WINDOW + CMP_LENGTH_CODES;  // first delta-match symbol
const uint32_t CMP_ALPHABET_LITLEN = CMP_SYMBOL_DELTA;                 // method 0
const uint32_t CMP_ALPHABET_LITLEN_DELTA = CMP_SYMBOL_DELTA + CMP_LENGTH_CODES;  // method 1
const uint32_t CMP_ALPHABET_DISTANCE = 30;
const uint32_t CMP_ALPHABET_DELTA = 124;  // offset code << 1 | sign
const uint32_t CMP_ALPHABET_MAX = CMP_ALPHABET_LITLEN_DELTA;
const uint32_t CMP_ALPHABET_LENGTH_BYTE = 256;

const uint32_t CMP_BLOCK_SYMBOLS_STEP = 4096;  // a block holds (N + 1) steps of symbols, N in 4 bits
const uint32_t CMP_MAX_CODE_BITS = 31;
const uint32_t CMP_WINDOW_BYTES = 32768;
const uint32_t CMP_LENGTH_VALUES = 256;  // a match's length value, after the bias

// Length code c: base value and extra bits; the length value is base + extra value (0 to 255).
inline constexpr uint8_t s_extraBitsLength[CMP_LENGTH_CODES] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
inline constexpr uint8_t s_baseLength[CMP_LENGTH_CODES] = {0,  1,  2,  3,  4,  5,  6,   7,   8,   10,
                                                            12, 14, 16, 20, 24, 28, 32,  40,  48,  56,
                                                            64, 80, 96, 112, 128, 160, 192, 224, 255};

// Distance and offset codes share one rule: code d has base d below 4, else
// ((d & 1) + 2) << ((d >> 1) - 1) with (d >> 1) - 1 extra bits. Window distances use codes 0-29,
// delta offsets 0-61.
constexpr uint32_t ICmpDistanceBase(uint32_t code) {
    return code < 4 ? code : ((code & 1) + 2) << ((code >> 1) - 1);
}
constexpr uint32_t ICmpDistanceExtraBits(uint32_t code) {
    return code < 4 ? 0 : (code >> 1) - 1;
}

// The code of distance or offset value v: the inverse of the rule above.
inline uint32_t ICmpDistanceCode(uint32_t v) {
    if (v < 4)
        return v;
    uint32_t k = 31 - uint32_t(__builtin_clz(v));
    return 2 * k + ((v >> (k - 1)) & 1);
}

// Whether two byte ranges share a byte; empty ranges share none.
inline bool ICmpRangesOverlap(const void* a, size_t aBytes, const void* b, size_t bBytes) {
    uintptr_t aStart = uintptr_t(a);
    uintptr_t bStart = uintptr_t(b);
    return aBytes && bBytes && aStart < bStart + bBytes && bStart < aStart + aBytes;
}

// Code lengths of the fixed length-byte code, one per byte value.
extern const std::array<uint8_t, CMP_ALPHABET_LENGTH_BYTE> s_lengthByteBits;

// Assigns the canonical codes of `count` symbols from their `lengths` (0 to 31) into `codes`: per
// length from 1 up, ascending symbols take descending codes, so the shortest codes have the
// largest values. A symbol of length 0 gets code 0 (no code, or the zero-bit code of a table's only
// symbol). The lengths must not over-subscribe the code space.
void ICmpAssignCodes(const uint8_t* lengths, uint32_t count, uint32_t* codes);
