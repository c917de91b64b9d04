#include "base/crypt/rc4.h"

#include <cstring>

#include "base/rtl/assertion.h"

void ICryptRc4Init(ICryptRc4* rc4, uint32_t bytes, const void* data) {
    ASSERT(bytes);
    ASSERT(data);
    const uint8_t* key = static_cast<const uint8_t*>(data);
    for (uint32_t n = 0; n < 256; ++n)
        rc4->s[n] = n;
    uint32_t j = 0;
    uint32_t keyIndex = 0;
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t t = rc4->s[n];
        j = (j + t + key[keyIndex]) & 0xFF;
        rc4->s[n] = rc4->s[j];
        rc4->s[j] = t;
        if (++keyIndex == bytes)
            keyIndex = 0;
    }
    rc4->i = 0;
    rc4->j = 0;
}

namespace {

// One step of the generator at index `i`: the next stream byte. j is a byte so that the one value
// carried from step to step costs a single addition.
inline uint32_t Next(uint32_t* __restrict s, uint32_t i, uint8_t* j) {
    uint32_t si = s[i];
    *j = uint8_t(*j + si);
    uint32_t sj = s[*j];
    s[i] = sj;
    s[*j] = si;
    return s[(si + sj) & 0xFF];
}

}  // namespace

void ICryptRc4Apply(ICryptRc4* rc4, void* out, const void* in, uint32_t bytes) {
    ASSERT(out || !bytes);
    ASSERT(in || !bytes);
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    // The table never aliases the data (`out` may be `in`), and the indexes live in registers.
    uint32_t* __restrict s = rc4->s;
    uint32_t i = rc4->i;
    uint8_t j = rc4->j;
    uint32_t n = 0;
    // Eight stream bytes to a word, then one XOR, load and store for the eight data bytes. The
    // eight values of i are known in advance, which leaves only j to carry from step to step.
    for (; n + 8 <= bytes; n += 8, i = (i + 8) & 0xFF) {
        uint64_t stream = 0;
#pragma GCC unroll 8
        for (uint32_t k = 0; k < 8; ++k)
            stream |= uint64_t(Next(s, (i + 1 + k) & 0xFF, &j)) << (8 * k);
        uint64_t word;
        std::memcpy(&word, src + n, sizeof(word));
        word ^= stream;  // both targets are little-endian: byte k of the word is data byte n + k
        std::memcpy(dst + n, &word, sizeof(word));
    }
    for (; n < bytes; ++n) {
        i = (i + 1) & 0xFF;
        dst[n] = uint8_t(src[n] ^ Next(s, i, &j));
    }
    rc4->i = uint8_t(i);
    rc4->j = j;
}
