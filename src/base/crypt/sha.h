// The SHA-1 steps that CryptHashBuffers runs, for callers that feed a digest piece by piece.
// The digest argument is the five state words h0 to h4; stored little-endian they are this
// program's SHA-1 digest (see crypt.h). The context lives on the caller's stack.
#pragma once

#include <cstdint>

struct ShsInfo {
    uint32_t countLow;   // message length in bits, low word
    uint32_t countHigh;  // and high word
    uint8_t block[64];   // the bytes of the block not yet compressed
};

// Starts a digest: sets the state words to the initial values and the length to zero.
void ShaInit(ShsInfo* shsInfo, uint32_t digest[5]);

// Adds `bytes` bytes at `buffer` (null only when `bytes` is 0) to the digest.
void ShaUpdate(ShsInfo* shsInfo, uint32_t digest[5], const void* buffer, uint32_t bytes);

// Pads the message, compresses the last blocks and leaves the final state words in `digest`.
void ShaFinal(ShsInfo* shsInfo, uint32_t digest[5]);

// --- Internal layer of the crypt module ---

const uint32_t ISHA_INITIAL_STATE[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};

// The first five rounds of the SHA-1 compression with `words` as the message words W0 to W4,
// starting from the initial state; each word then gains the matching register a to e.
void IShaMixFiveRounds(uint32_t words[5]);
