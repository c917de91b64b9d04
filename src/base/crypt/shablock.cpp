/*
 * Carries a message through 64-byte block compression: feeding fills the caller's partial block
 * and compresses whole blocks, and padding ends the message. Nothing is kept here between calls,
 * so the caller must track how many bytes the block holds.
 */
#include "base/crypt/shablock.h"

#include <cstring>

#include "base/rtl/cpu.h"

void IShaCompressBlocks(uint32_t* state, const uint8_t* blocks, uint32_t count, IShaCompressProc extension,
                        void (*portable)(uint32_t* state, const uint8_t* block)) {
    if (CpuHas(CPU_FEATURE_SHA | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE41)) {
        extension(state, blocks, count);
        return;
    }
    for (; count; --count, blocks += 64)
        portable(state, blocks);
}

void IShaFeed(uint32_t* state, IShaCompressProc compress, uint8_t block[64], uint32_t used, const uint8_t* data,
              uint32_t bytes) {
    if (used) {
        uint32_t take = 64 - used < bytes ? 64 - used : bytes;
        std::memcpy(block + used, data, take);
        data += take;
        bytes -= take;
        if (used + take < 64)
            return;
        compress(state, block, 1);
    }
    // Whole blocks go in one call, so that a processor path loads its state once.
    if (bytes >= 64) {
        compress(state, data, bytes / 64);
        // With 200 bytes, three blocks are compressed, `data` moves on by 192 and 8 bytes are left
        // to keep.
        data += bytes & ~63u;
        bytes &= 63;
    }
    if (bytes)
        std::memcpy(block, data, bytes);
}

void IShaPad(uint32_t* state, IShaCompressProc compress, uint8_t block[64], uint32_t used, uint64_t bits) {
    block[used++] = 0x80;
    // The bit count needs offsets 56 to 63: 55 used bytes become 56 and still fit, while 56 become
    // 57 and take a second block.
    if (used > 56) {
        std::memset(block + used, 0, 64 - used);
        compress(state, block, 1);
        used = 0;
    }
    std::memset(block + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i)
        block[56 + i] = uint8_t(bits >> (56 - 8 * i));
    compress(state, block, 1);
}
