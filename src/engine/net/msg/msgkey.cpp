// The key exchange and the connection's cipher keys (msg.h, msgint.h).
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/net/msg/msgint.h"
#include "engine/net/services/gamerandom.h"

namespace {

const uint32_t MSG_DH_VERSION = 1;
const uint32_t MSG_DH_EXPONENT_BITS = 512;

// The deployment's parameter block, as start-up configured it; none until then.
uint8_t s_dhParams[MSG_DH_PARAMS_BYTES] = {};
bool s_dhParamsSet = false;

const uint32_t SHA1_H[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
const uint32_t SHA1_K1 = 0x5A827999;  // of steps 0 to 19
const uint32_t SHA1_K2 = 0x6ED9EBA1;  // of steps 20 to 39

// `bits` must lie between 1 and 31: with 0 the right shift would be by 32, which is undefined for
// a 32-bit value. The callers here pass 5 and 30.
uint32_t Rotl(uint32_t value, uint32_t bits) {
    return (value << bits) | (value >> (32 - bits));
}

// Each bit of x chooses between the other two: where x has a 1 the result takes the bit of y,
// elsewhere that of z.
uint32_t Ch(uint32_t x, uint32_t y, uint32_t z) {
    return (x & y) | (~x & z);
}

uint32_t Parity(uint32_t x, uint32_t y, uint32_t z) {
    return x ^ y ^ z;
}

// Built byte by byte, so `at` needs no alignment and the result does not depend on the host's byte
// order: 01 00 00 00 reads as 1.
uint32_t ReadLe(const uint8_t* at) {
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

}  // namespace

// The pointer leads to the static block itself, not to a copy, so a later MsgSetDhParams changes
// the bytes a caller still holds.
const uint8_t* MsgGetDhParams(uint32_t* bytes) {
    ASSERT(bytes);
    *bytes = s_dhParamsSet ? MSG_DH_PARAMS_BYTES : 0;
    return s_dhParamsSet ? s_dhParams : nullptr;
}

void MsgSetDhParams(const uint8_t params[MSG_DH_PARAMS_BYTES]) {
    s_dhParamsSet = params != nullptr;
    if (params)
        std::memcpy(s_dhParams, params, MSG_DH_PARAMS_BYTES);
    else
        std::memset(s_dhParams, 0, MSG_DH_PARAMS_BYTES);
}

// The seed is turned into a number first because BignumSetRandom takes its seed as a Bignum.
void IMsgDhExponent(const uint8_t seed[MSG_KEY_BYTES], Bignum* exponent) {
    ASSERT(seed);
    ASSERT(exponent);
    Bignum seedNumber;
    BignumInitBytes(&seedNumber, MSG_KEY_BYTES, seed);
    BignumSetRandom(exponent, MSG_DH_EXPONENT_BITS, &seedNumber);
    uint32_t seedBytes = 0;
    // These bytes repeat the seed, so they are wiped before the number is destructed.
    MemWipe(const_cast<uint8_t*>(BignumGetBytes(&seedNumber, &seedBytes)), seedBytes);
    BignumDestruct(&seedNumber);
}

// The block is read at fixed offsets: version word at 0, generator word at 4, prime at 8 to 71,
// server value at 72 to 135, together 136 bytes.
void IMsgDhValues(uint32_t paramBytes, const void* params, const Bignum* exponent,
                  uint8_t publicValue[MSG_DH_VALUE_BYTES], uint32_t* publicBytes, uint8_t key[MSG_KEY_BYTES]) {
    ASSERT(exponent);
    ASSERT(publicValue);
    ASSERT(publicBytes);
    ASSERT(key);
    *publicBytes = 0;
    // Cleared before any return, so a refused block gives a zero key and a short shared value is
    // already padded.
    std::memset(key, 0, MSG_KEY_BYTES);
    const uint8_t* block = static_cast<const uint8_t*>(params);
    // The length is compared first, so the block is not read when MsgGetDhParams has answered null
    // with 0 bytes.
    if (paramBytes != MSG_DH_PARAMS_BYTES || ReadLe(block) != MSG_DH_VERSION)
        return;

    Bignum generator, prime, serverValue, clientValue, shared;
    BignumInitValue(&generator, ReadLe(block + 4));
    BignumInitBytes(&prime, MSG_DH_VALUE_BYTES, block + 8);
    BignumInitBytes(&serverValue, MSG_DH_VALUE_BYTES, block + 8 + MSG_DH_VALUE_BYTES);
    BignumConstruct(&clientValue);
    BignumConstruct(&shared);
    // A block without a prime is a broken configuration: no key can come of it.
    if (prime.count) {
        // Diffie-Hellman: the client value is generator^exponent mod prime and the shared one
        // serverValue^exponent mod prime. The server reaches the same shared value from the client
        // value and its own exponent.
        BignumPowMod(&clientValue, &generator, exponent, &prime);
        BignumPowMod(&shared, &serverValue, exponent, &prime);
        uint32_t bytes = 0;
        const uint8_t* value = BignumGetBytes(&clientValue, &bytes);
        // A remainder is smaller than its 64-byte prime, so it fits; the copy into `publicValue`
        // relies on this.
        ASSERT(bytes <= MSG_DH_VALUE_BYTES);
        std::memcpy(publicValue, value, bytes);
        *publicBytes = bytes;
        value = BignumGetBytes(&shared, &bytes);
        // A shared value of 18 bytes fills key[0] to key[17] and leaves the last two bytes zero; a
        // longer one gives only its first 20.
        std::memcpy(key, value, bytes < MSG_KEY_BYTES ? bytes : MSG_KEY_BYTES);
        MemWipe(const_cast<uint8_t*>(value), bytes);
    }
    BignumDestruct(&generator);
    BignumDestruct(&prime);
    BignumDestruct(&serverValue);
    BignumDestruct(&clientValue);
    BignumDestruct(&shared);
}

void IMsgKeyMix(uint32_t bytes, const void* data, uint8_t mixed[MSG_KEY_BYTES]) {
    ASSERT_MSG(bytes <= MSG_KEY_BYTES, "init");
    ASSERT(data || !bytes);
    uint8_t m[MSG_KEY_BYTES] = {};
    const uint8_t* from = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < bytes; ++i)
        m[i] ^= from[i];
    uint32_t w[5];
    // Input shorter than 20 bytes leaves the later words zero: 4 bytes fill w[0] alone.
    for (uint32_t i = 0; i < 5; ++i)
        w[i] = ReadLe(m + 4 * i);

    // Five steps of the SHA-1 compression; the servers reuse the register roles of the first two
    // steps in the fourth and fifth instead of rotating them on.
    uint32_t a = SHA1_H[0], b = SHA1_H[1], c = SHA1_H[2], d = SHA1_H[3], e = SHA1_H[4];
    // Rather than shifting all five registers along, a step adds into the one that leaves and
    // rotates another in place; the next line then names the registers in their new roles.
    e += Rotl(a, 5) + Ch(b, c, d) + w[0] + SHA1_K1;
    b = Rotl(b, 30);
    d += Rotl(e, 5) + Ch(a, b, c) + w[1] + SHA1_K1;
    a = Rotl(a, 30);
    c += Rotl(d, 5) + Ch(e, a, b) + w[2] + SHA1_K1;
    e = Rotl(e, 30);
    e += Rotl(a, 5) + Parity(b, c, d) + w[3] + SHA1_K2;
    b = Rotl(b, 30);
    d += Rotl(e, 5) + Parity(a, b, c) + w[4] + SHA1_K2;
    a = Rotl(a, 30);
    // The registers are added to the message words, not to the starting values as in SHA-1, so the
    // output is no SHA-1 digest and depends directly on the input.
    w[0] += a;
    w[1] += b;
    w[2] += c;
    w[3] += d;
    w[4] += e;
    for (uint32_t i = 0; i < 5; ++i) {
        // Words go out low byte first, the reverse of ReadLe: 0x11223344 becomes 44 33 22 11.
        for (uint32_t k = 0; k < 4; ++k)
            mixed[4 * i + k] = uint8_t(w[i] >> (8 * k));
    }
    MemWipe(m, sizeof(m));
    MemWipe(w, sizeof(w));
}

void IMsgKeyInit(ICryptRc4* cipher, uint32_t bytes, const void* data) {
    ASSERT(cipher);
    uint8_t mixed[MSG_KEY_BYTES];
    IMsgKeyMix(bytes, data, mixed);
    // The cipher is keyed with all 20 mixed bytes, however few bytes the caller gave.
    ICryptRc4Init(cipher, MSG_KEY_BYTES, mixed);
    MemWipe(mixed, sizeof(mixed));
}
