// The block framing that SHA-1 and SHA-256 share (FIPS 180): 64-byte blocks, a partial block
// kept between calls, and the padding of 0x80, zeros and the 64-bit big-endian bit count.
#pragma once

#include <cstdint>

// Compresses `count` consecutive 64-byte blocks at `blocks` into `state`.
using IShaCompressProc = void (*)(uint32_t* state, const uint8_t* blocks, uint32_t count);

// Compresses `count` blocks with `extension` where the processor has the SHA instructions and
// the shuffles and blends around them, else one block at a time with `portable`.
void IShaCompressBlocks(uint32_t* state, const uint8_t* blocks, uint32_t count, IShaCompressProc extension,
                        void (*portable)(uint32_t* state, const uint8_t* block));

// Feeds `bytes` bytes at `data` to a hash whose partial `block` holds `used` bytes: completes
// and compresses that block, compresses whole blocks straight from `data` and keeps the rest.
void IShaFeed(uint32_t* state, IShaCompressProc compress, uint8_t block[64], uint32_t used, const uint8_t* data,
              uint32_t bytes);

// Pads the message of `bits` bits whose partial `block` holds `used` bytes and compresses the
// last one or two blocks.
void IShaPad(uint32_t* state, IShaCompressProc compress, uint8_t block[64], uint32_t used, uint64_t bits);
