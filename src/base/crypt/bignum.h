// Unsigned integers of any size with just what the network layer's key exchange needs: little-
// endian byte conversion, comparison, multiplication, division, shifts, modular exponentiation
// and a seeded pseudo-random fill. Operands are small (a 512-bit modulus is 16 words), so the
// algorithms are the schoolbook ones, with their temporaries on the stack.
//
// A number is a growable array of 32-bit words, least significant first, always normalised: its
// top word is not zero and zero has no words. Every number is made by BignumConstruct or one of
// the BignumInit operations and ended by BignumDestruct. Numbers lock nothing.
#pragma once

#include <cstdint>

struct Bignum {
    uint32_t* words;  // least significant first
    uint32_t alloc;   // words allocated
    uint32_t count;   // words in use
    uint32_t chunk;   // growth chunk of the array rule
    bool notOwned;    // the words lie in a caller's stack frame and are never freed here
};

// --- Life and conversion ---

// Makes `number` zero, with no words allocated.
void BignumConstruct(Bignum* number);

// Frees the words unless they are not the number's own; the number is zero afterwards.
void BignumDestruct(Bignum* number);

// Makes `number` hold `value` (no words for 0).
void BignumInitValue(Bignum* number, uint32_t value);

// Makes `number` hold the little-endian value of `bytes` bytes at `data`.
void BignumInitBytes(Bignum* number, uint32_t bytes, const void* data);

// Sets `number` to the little-endian value of `bytes` bytes at `data` (null only for 0 bytes).
void BignumSetBytes(Bignum* number, uint32_t bytes, const void* data);

// The value as little-endian bytes: answers the words and stores 4 × the word count in `*bytes`,
// zero bytes of the top word included. The pointer is valid until the number changes.
const uint8_t* BignumGetBytes(const Bignum* number, uint32_t* bytes);

// Copies `source` into `dest`; nothing happens when they are the same number.
void BignumCopy(Bignum* dest, const Bignum* source);

// Sets `dest` to `value`.
void BignumSetValue(Bignum* dest, uint32_t value);

// 1 when a > b, -1 when a < b, 0 when they are equal.
int BignumCompare(const Bignum* a, const Bignum* b);

// --- Arithmetic: a result may be one of the operands unless said otherwise ---

// product = a × b.
void BignumMultiply(Bignum* product, const Bignum* a, const Bignum* b);

// square = a × a.
void BignumSquare(Bignum* square, const Bignum* a);

// dest = source shifted left, respectively right, by `bits` (below 32).
void BignumShiftLeft(Bignum* dest, const Bignum* source, uint32_t bits);
void BignumShiftRight(Bignum* dest, const Bignum* source, uint32_t bits);

// Integer division by a non-zero `divisor`: stores dividend mod divisor in `remainder` and the
// quotient in `quotient`, either of which may be null; they must not be the same number.
void BignumDivide(const Bignum* dividend, const Bignum* divisor, Bignum* remainder, Bignum* quotient);

// result = dividend mod divisor, for a divisor whose top word has its top bit set.
void BignumMod(Bignum* result, const Bignum* dividend, const Bignum* divisor);

// result = base ^ exponent mod modulus (a non-zero modulus); a zero exponent gives 1 mod modulus.
void BignumPowMod(Bignum* result, const Bignum* base, const Bignum* exponent, const Bignum* modulus);

// --- Bits ---

// Sets `number` to the value whose bits first .. first + count - 1 are one and all others zero.
void BignumSetBitRange(Bignum* number, uint32_t first, uint32_t count);

// Fills `number` with `bits` pseudo-random bits drawn from `seed`, which must be another number
// and advances, so that the next fill differs. The same seed gives the same bits: the seed is the
// caller's secret.
void BignumSetRandom(Bignum* number, uint32_t bits, Bignum* seed);
