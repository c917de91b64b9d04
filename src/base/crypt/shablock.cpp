#include "base/crypt/shablock.h"

#include <cstring>

void IShaFeed(uint32_t* state, IShaCompressProc compress, uint8_t block[64], uint32_t used, const uint8_t* data,
              uint32_t bytes) {
    if (used) {
        uint32_t take = 64 - used < bytes ? 64 - used : bytes;
        std::memcpy(block + used, data, take);
        data += take;
        bytes -= take;
        if (used + take < 64)
            return;
        compress(state, block);
    }
    for (; bytes >= 64; data += 64, bytes -= 64)
        compress(state, data);
    if (bytes)
        std::memcpy(block, data, bytes);
}

void IShaPad(uint32_t* state, IShaCompressProc compress, uint8_t block[64], uint32_t used, uint64_t bits) {
    block[used++] = 0x80;
    if (used > 56) {
        std::memset(block + used, 0, 64 - used);
        compress(state, block);
        used = 0;
    }
    std::memset(block + used, 0, 56 - used);
    for (int i = 0; i < 8; ++i)
        block[56 + i] = uint8_t(bits >> (56 - 8 * i));
    compress(state, block);
}
