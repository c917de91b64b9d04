#include "engine/net/services/gamerandom.h"

#include <algorithm>
#include <cstring>

#include "base/crypt/crypt.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osrandom.h"
#include "base/rtl/assertion.h"
#include "base/rtl/lock.h"

namespace {

const uint32_t POOL_BYTES = 20;
const uint32_t POOL_WORDS = POOL_BYTES / 4;

// The I/O counters that move with the machine's activity.
const uint32_t POOL_IOPERF_A = 5;
const uint32_t POOL_IOPERF_B = 4;

// The pool and its lock, ready before the first draw. The socket thread draws key seeds while the
// pumping thread draws nonces.
struct EntropyPool {
    EntropyPool() { OsCritSectInit(&lock); }
    OsCritSect lock;
    uint32_t words[POOL_WORDS] = {};
};

EntropyPool& Pool() {
    static EntropyPool s_pool;
    return s_pool;
}

uint32_t RotateLeft1(uint32_t value) {
    return (value << 1) | (value >> 31);
}

// XORs `bytes` of `source` into `dest` cycling over both for the longer of the two lengths, so
// that a buffer longer than the pool still reaches it byte by byte.
void XorCycling(uint8_t* dest, uint32_t destBytes, const uint8_t* source, uint32_t sourceBytes) {
    uint32_t steps = std::max(destBytes, sourceBytes);
    for (uint32_t k = 0; k < steps; ++k)
        dest[k % destBytes] ^= source[k % sourceBytes];
}

}  // namespace

void GameRandomBytes(uint32_t bytes, void* buffer) {
    ASSERT(bytes);
    ASSERT(buffer);
    uint8_t* out = static_cast<uint8_t*>(buffer);

    // The clocks and counters below are guessable; the system's generator is what keeps the key
    // exchange's private values secret.
    uint8_t system[POOL_BYTES];
    OsRandomBytes(system, sizeof(system));

    EntropyPool& pool = Pool();
    CScopedLock lock(&pool.lock);
    uint8_t poolBytes[POOL_BYTES];
    std::memcpy(poolBytes, pool.words, POOL_BYTES);
    XorCycling(poolBytes, POOL_BYTES, out, bytes);
    XorCycling(poolBytes, POOL_BYTES, system, POOL_BYTES);
    uint32_t* w = pool.words;
    std::memcpy(w, poolBytes, POOL_BYTES);

    w[0] ^= ExeClockMs();
    w[1] ^= RotateLeft1(w[0]);
    w[2] ^= uint32_t(ExeTimeGetFileTime());
    w[3] ^= RotateLeft1(w[0]);
    w[0] ^= ExeIoPerfGet(POOL_IOPERF_A);
    w[1] ^= RotateLeft1(w[0]);
    w[2] ^= ExeIoPerfGet(POOL_IOPERF_B);
    w[3] ^= RotateLeft1(w[0]);

    uint8_t digest[CRYPT_SHA1_DIGEST_BYTES];
    CryptHashData(CRYPT_ALGORITHM_SHA1, digest, POOL_BYTES, w);
    XorCycling(out, bytes, digest, POOL_BYTES);

    uint32_t digestWords[POOL_WORDS];
    std::memcpy(digestWords, digest, POOL_BYTES);
    for (uint32_t i = 0; i < POOL_WORDS; ++i)
        w[i] ^= digestWords[i];
}

void GameRandomU32(uint32_t* value) {
    GameRandomBytes(sizeof(*value), value);
}

