/*
 * Computes SHA-1 over a message fed in pieces. ShaInit sets the state, ShaUpdate advances the bit
 * count and passes the bytes to IShaFeed, and ShaFinal pads through IShaPad. Both helpers are
 * given Sha1Compress, which offers a portable routine and one on processor instructions that must
 * yield the same state. The state words live in `digest`, the count and partial block in ShsInfo,
 * so a message needs the same pair in every call.
 */
#include "base/crypt/sha.h"

#include <immintrin.h>

#include <cstring>

#include "base/crypt/shablock.h"
#include "base/rtl/assertion.h"

namespace {

const uint32_t K0 = 0x5A827999;
const uint32_t K1 = 0x6ED9EBA1;
const uint32_t K2 = 0x8F1BBCDC;
const uint32_t K3 = 0xCA62C1D6;

inline uint32_t Rotl(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// The casts precede the shifts because a byte promotes to int, where 0x80 << 24 would not fit.
// Bytes 01 02 03 04 give 0x01020304.
inline uint32_t LoadBig(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline uint32_t Choose(uint32_t b, uint32_t c, uint32_t d) {
    return (b & c) | (~b & d);
}
inline uint32_t Parity(uint32_t b, uint32_t c, uint32_t d) {
    return b ^ c ^ d;
}
inline uint32_t Majority(uint32_t b, uint32_t c, uint32_t d) {
    return (b & c) | (b & d) | (c & d);
}

// One round; the caller rotates the roles of the registers instead of moving them, which lets the
// compiler keep all five in registers.
#define SHA_ROUND(f, k, a, b, c, d, e, m)              \
    do {                                               \
        e += Rotl(a, 5) + f(b, c, d) + (k) + (m);      \
        b = Rotl(b, 30);                               \
    } while (0)

// Message word t of the schedule from t = 16 on, kept in a ring of sixteen.
#define SHA_SCHEDULE(w, t) \
    (w[(t) & 15] = Rotl(w[((t) + 13) & 15] ^ w[((t) + 8) & 15] ^ w[((t) + 2) & 15] ^ w[(t) & 15], 1))

// Five rounds bring each register back to its own role, so these groups can follow one another
// without moves. The macro uses the a to e of the scope around it and is several statements, so it
// cannot be the lone body of an if.
#define SHA_FIVE(f, k, t, word)                         \
    SHA_ROUND(f, k, a, b, c, d, e, word(t));            \
    SHA_ROUND(f, k, e, a, b, c, d, word((t) + 1));      \
    SHA_ROUND(f, k, d, e, a, b, c, word((t) + 2));      \
    SHA_ROUND(f, k, c, d, e, a, b, word((t) + 3));      \
    SHA_ROUND(f, k, b, c, d, e, a, word((t) + 4))

inline void AddRegisters(uint32_t* words, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e) {
    words[0] += a;
    words[1] += b;
    words[2] += c;
    words[3] += d;
    words[4] += e;
}

void Sha1CompressPortable(uint32_t* state, const uint8_t* block) {
    uint32_t w[16];
    for (int t = 0; t < 16; ++t)
        w[t] = LoadBig(block + 4 * t);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];

#define WORD_LOADED(t) w[t]
// Each use overwrites a ring entry, so the words must be taken once each and in ascending t;
// SHA_ROUND may therefore name its m only once.
#define WORD_SCHEDULED(t) SHA_SCHEDULE(w, t)
    SHA_FIVE(Choose, K0, 0, WORD_LOADED);
    SHA_FIVE(Choose, K0, 5, WORD_LOADED);
    SHA_FIVE(Choose, K0, 10, WORD_LOADED);
    SHA_ROUND(Choose, K0, a, b, c, d, e, w[15]);
    // Here w[0] becomes Rotl(w[13] ^ w[8] ^ w[2] ^ w[0], 1), the words t - 3, t - 8, t - 14 and t
    // - 16.
    SHA_ROUND(Choose, K0, e, a, b, c, d, SHA_SCHEDULE(w, 16));
    SHA_ROUND(Choose, K0, d, e, a, b, c, SHA_SCHEDULE(w, 17));
    SHA_ROUND(Choose, K0, c, d, e, a, b, SHA_SCHEDULE(w, 18));
    SHA_ROUND(Choose, K0, b, c, d, e, a, SHA_SCHEDULE(w, 19));
    SHA_FIVE(Parity, K1, 20, WORD_SCHEDULED);
    SHA_FIVE(Parity, K1, 25, WORD_SCHEDULED);
    SHA_FIVE(Parity, K1, 30, WORD_SCHEDULED);
    SHA_FIVE(Parity, K1, 35, WORD_SCHEDULED);
    SHA_FIVE(Majority, K2, 40, WORD_SCHEDULED);
    SHA_FIVE(Majority, K2, 45, WORD_SCHEDULED);
    SHA_FIVE(Majority, K2, 50, WORD_SCHEDULED);
    SHA_FIVE(Majority, K2, 55, WORD_SCHEDULED);
    SHA_FIVE(Parity, K3, 60, WORD_SCHEDULED);
    SHA_FIVE(Parity, K3, 65, WORD_SCHEDULED);
    SHA_FIVE(Parity, K3, 70, WORD_SCHEDULED);
    SHA_FIVE(Parity, K3, 75, WORD_SCHEDULED);
#undef WORD_LOADED
#undef WORD_SCHEDULED
    AddRegisters(state, a, b, c, d, e);
}

// The processor's SHA-1 instructions, four rounds at a time. Their registers hold a, b, c and d
// with a in the top lane, and the message words with the earliest on top, so each 16-byte piece
// of a block is loaded byte-reversed. e travels in the top lane of the word that enters a round
// group, added by sha1nexte from the a of two groups back.
__attribute__((target("sha,sse4.1"))) void Sha1CompressExtension(uint32_t* state, const uint8_t* blocks,
                                                                 uint32_t count) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    // The lower lanes are zero so that adding e leaves the other three message words unchanged.
    __m128i e = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; count; --count, blocks += 64) {
        const __m128i startAbcd = abcd;
        const __m128i startE = e;
        __m128i words[4];
        for (int n = 0; n < 4; ++n)
            words[n] =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * n)), reverse);
        __m128i groupStart = abcd;  // a, b, c, d before the group that just ran
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e, words[0]), 0);
#pragma GCC unroll 19
        for (int group = 1; group < 20; ++group) {
            if (group >= 4) {
                // Group 4 builds W16 to W19 over W0 to W3 in words[0]: msg1 and the XOR bring in t
                // - 16, t - 14 and t - 8, and msg2 adds t - 3 and the rotation by 1.
                __m128i mixed = _mm_xor_si128(_mm_sha1msg1_epu32(words[group & 3], words[(group + 1) & 3]),
                                              words[(group + 2) & 3]);
                words[group & 3] = _mm_sha1msg2_epu32(mixed, words[(group + 3) & 3]);
            }
            // After four rounds the old a, rotated left by 30, has become e; sha1nexte does that
            // rotation and adds the result to the top word. It needs the a from before the
            // previous group, so groupStart moves on only afterwards.
            __m128i withE = _mm_sha1nexte_epu32(groupStart, words[group & 3]);
            groupStart = abcd;
            // The round function and constant change every 20 rounds; the immediate must be a constant.
            switch (group / 5) {
                // Group 4 ends at round 19 and group 5 starts at round 20, so group / 5 equals the
                // immediate.
                case 0: abcd = _mm_sha1rnds4_epu32(abcd, withE, 0); break;
                case 1: abcd = _mm_sha1rnds4_epu32(abcd, withE, 1); break;
                case 2: abcd = _mm_sha1rnds4_epu32(abcd, withE, 2); break;
                default: abcd = _mm_sha1rnds4_epu32(abcd, withE, 3); break;
            }
        }
        // The same step yields the final e and adds the block's starting e to it; a to d get their
        // starting values in the next addition.
        e = _mm_sha1nexte_epu32(groupStart, startE);
        abcd = _mm_add_epi32(abcd, startAbcd);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = uint32_t(_mm_extract_epi32(e, 3));
}

void Sha1Compress(uint32_t* state, const uint8_t* blocks, uint32_t count) {
    IShaCompressBlocks(state, blocks, count, Sha1CompressExtension, Sha1CompressPortable);
}

}  // namespace

void ShaInit(ShsInfo* shsInfo, uint32_t digest[5]) {
    ASSERT(shsInfo);
    ASSERT(digest);
    std::memcpy(digest, ISHA_INITIAL_STATE, sizeof(ISHA_INITIAL_STATE));
    shsInfo->countLow = 0;
    shsInfo->countHigh = 0;
}

void ShaUpdate(ShsInfo* shsInfo, uint32_t digest[5], const void* buffer, uint32_t bytes) {
    ASSERT(shsInfo);
    ASSERT(digest);
    ASSERT(buffer || !bytes);
    uint64_t bits = uint64_t(shsInfo->countHigh) << 32 | shsInfo->countLow;
    // Widened before multiplying, since 2^29 bytes times 8 would already wrap 32 bits.
    uint64_t total = bits + uint64_t(bytes) * 8;
    shsInfo->countLow = uint32_t(total);
    shsInfo->countHigh = uint32_t(total >> 32);
    // The offset comes from the count before this call: after 70 bytes, 560 >> 3 is 70, and & 63
    // leaves 6 bytes waiting in the block.
    IShaFeed(digest, Sha1Compress, shsInfo->block, uint32_t(bits >> 3) & 63, static_cast<const uint8_t*>(buffer),
             bytes);
}

void ShaFinal(ShsInfo* shsInfo, uint32_t digest[5]) {
    ASSERT(shsInfo);
    ASSERT(digest);
    uint64_t bits = uint64_t(shsInfo->countHigh) << 32 | shsInfo->countLow;
    // The counts stay as they are, so a new message needs ShaInit first.
    IShaPad(digest, Sha1Compress, shsInfo->block, uint32_t(bits >> 3) & 63, bits);
}

void IShaMixFiveRounds(uint32_t words[5]) {
    uint32_t a = ISHA_INITIAL_STATE[0], b = ISHA_INITIAL_STATE[1], c = ISHA_INITIAL_STATE[2],
             d = ISHA_INITIAL_STATE[3], e = ISHA_INITIAL_STATE[4];
#define WORD_GIVEN(t) words[t]
    SHA_FIVE(Choose, K0, 0, WORD_GIVEN);
#undef WORD_GIVEN
    // `words` is both message and result, so the sums go in only after the rounds have read all
    // five words.
    AddRegisters(words, a, b, c, d, e);
}

#undef SHA_FIVE
#undef SHA_SCHEDULE
#undef SHA_ROUND
