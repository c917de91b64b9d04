// SHA-256 (FIPS 180) for the crypt module's dispatch; the digest is the standard byte string.
#pragma once

#include <cstdint>

struct ISha256Context {
    uint32_t state[8];
    uint64_t bytes;      // message length so far
    uint8_t block[64];   // the bytes of the block not yet compressed
};

// Starts a digest.
void ISha256Init(ISha256Context* context);
// Adds `bytes` bytes at `buffer` (null only when `bytes` is 0) to the digest.
void ISha256Update(ISha256Context* context, const void* buffer, uint32_t bytes);
// Pads the message and writes the 32-byte digest.
void ISha256Final(ISha256Context* context, uint8_t digest[32]);
