#include "base/crypt/rc4.h"

#include "base/rtl/assertion.h"

void ICryptRc4Init(ICryptRc4* rc4, uint32_t bytes, const void* data) {
    ASSERT(bytes);
    ASSERT(data);
    const uint8_t* key = static_cast<const uint8_t*>(data);
    for (uint32_t n = 0; n < 256; ++n)
        rc4->s[n] = uint8_t(n);
    uint8_t j = 0;
    uint32_t keyIndex = 0;
    for (uint32_t n = 0; n < 256; ++n) {
        uint8_t t = rc4->s[n];
        j = uint8_t(j + t + key[keyIndex]);
        rc4->s[n] = rc4->s[j];
        rc4->s[j] = t;
        if (++keyIndex == bytes)
            keyIndex = 0;
    }
    rc4->i = 0;
    rc4->j = 0;
}

void ICryptRc4Apply(ICryptRc4* rc4, void* out, const void* in, uint32_t bytes) {
    ASSERT(out || !bytes);
    ASSERT(in || !bytes);
    const uint8_t* src = static_cast<const uint8_t*>(in);
    uint8_t* dst = static_cast<uint8_t*>(out);
    uint8_t* s = rc4->s;
    // Local copies of the indexes: stores through `dst` could otherwise alias them.
    uint8_t i = rc4->i;
    uint8_t j = rc4->j;
    for (uint32_t n = 0; n < bytes; ++n) {
        i = uint8_t(i + 1);
        uint8_t si = s[i];
        j = uint8_t(j + si);
        uint8_t sj = s[j];
        s[i] = sj;
        s[j] = si;
        dst[n] = src[n] ^ s[uint8_t(si + sj)];
    }
    rc4->i = i;
    rc4->j = j;
}
