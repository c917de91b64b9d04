// The RC4 stream cipher as the crypt key objects hold it: indexes i and j and the permutation S.
// The key handle (HCryptKey) wraps one of these; the internal layer keys and runs it.
#pragma once

#include <cstdint>

// The permutation's entries are bytes held in 32-bit words: byte loads and stores into the table
// that the cipher keeps swapping cost it a good part of its speed.
struct ICryptRc4 {
    uint8_t i;
    uint8_t j;
    uint32_t s[256];
};

// Runs the key schedule over the key of `bytes` (at least 1) bytes at `data`, cycling through it;
// i and j start at 0.
void ICryptRc4Init(ICryptRc4* rc4, uint32_t bytes, const void* data);

// Writes to `out` the `bytes` bytes at `in` XORed with the next bytes of the stream, advancing the
// state; `out` may be `in`. The same call encrypts and decrypts.
void ICryptRc4Apply(ICryptRc4* rc4, void* out, const void* in, uint32_t bytes);
