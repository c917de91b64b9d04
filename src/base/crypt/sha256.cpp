/*
 * Computes SHA-256 over a message fed in pieces, with the state, partial block and byte count all
 * held in one ISha256Context. ISha256Init must come first; ISha256Update then feeds bytes through
 * IShaFeed, and ISha256Final pads through IShaPad and writes the digest out as bytes. Both helpers
 * are given Sha256Compress, which offers a portable routine and one on processor instructions that
 * must yield the same state.
 */
#include "base/crypt/sha256.h"

#include <immintrin.h>

#include <cstring>

#include "base/crypt/shablock.h"
#include "base/rtl/assertion.h"

namespace {

// One constant per round, in round order; the extension routine loads them four at a time, so the
// order matters there too.
const uint32_t ROUND_CONSTANTS[64] = {
    0x428A2F98, 0x71374491, 0xB5C0FBCF, 0xE9B5DBA5, 0x3956C25B, 0x59F111F1, 0x923F82A4, 0xAB1C5ED5,
    0xD807AA98, 0x12835B01, 0x243185BE, 0x550C7DC3, 0x72BE5D74, 0x80DEB1FE, 0x9BDC06A7, 0xC19BF174,
    0xE49B69C1, 0xEFBE4786, 0x0FC19DC6, 0x240CA1CC, 0x2DE92C6F, 0x4A7484AA, 0x5CB0A9DC, 0x76F988DA,
    0x983E5152, 0xA831C66D, 0xB00327C8, 0xBF597FC7, 0xC6E00BF3, 0xD5A79147, 0x06CA6351, 0x14292967,
    0x27B70A85, 0x2E1B2138, 0x4D2C6DFC, 0x53380D13, 0x650A7354, 0x766A0ABB, 0x81C2C92E, 0x92722C85,
    0xA2BFE8A1, 0xA81A664B, 0xC24B8B70, 0xC76C51A3, 0xD192E819, 0xD6990624, 0xF40E3585, 0x106AA070,
    0x19A4C116, 0x1E376C08, 0x2748774C, 0x34B0BCB5, 0x391C0CB3, 0x4ED8AA4A, 0x5B9CCA4F, 0x682E6FF3,
    0x748F82EE, 0x78A5636F, 0x84C87814, 0x8CC70208, 0x90BEFFFA, 0xA4506CEB, 0xBEF9A3F7, 0xC67178F2,
};

const uint32_t INITIAL_STATE[8] = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                   0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};

inline uint32_t Rotr(uint32_t value, int bits) {
    return (value >> bits) | (value << (32 - bits));
}

void Sha256CompressPortable(uint32_t* state, const uint8_t* block) {
    uint32_t w[64];
    for (int t = 0; t < 16; ++t) {
        const uint8_t* p = block + 4 * t;
        w[t] = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    for (int t = 16; t < 64; ++t) {
        uint32_t s0 = Rotr(w[t - 15], 7) ^ Rotr(w[t - 15], 18) ^ (w[t - 15] >> 3);
        uint32_t s1 = Rotr(w[t - 2], 17) ^ Rotr(w[t - 2], 19) ^ (w[t - 2] >> 10);
        // For t = 16 this is w[0] + s0(w[1]) + w[9] + s1(w[14]).
        w[t] = w[t - 16] + s0 + w[t - 7] + s1;
    }

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int t = 0; t < 64; ++t) {
        uint32_t sum1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
        uint32_t choose = (e & f) ^ (~e & g);
        uint32_t t1 = h + sum1 + choose + ROUND_CONSTANTS[t] + w[t];
        uint32_t sum0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
        uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
        // The registers shift from h upwards so that each is read before it is overwritten; e
        // needs the old d, and t1 and the two sums were taken from the old values above.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + sum0 + majority;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
}

// The processor's SHA-256 instructions, two rounds at a time. They keep the eight registers as
// two words of lanes, (a, b, e, f) and (c, d, g, h) from the top lane down; each round pair
// turns the first into the next first and hands the old one on as the next second.
__attribute__((target("sha,sse4.1"))) void Sha256CompressExtension(uint32_t* state, const uint8_t* blocks,
                                                                   uint32_t count) {
    // Reverses the bytes inside each 32-bit lane but keeps the lane order, so the earliest message
    // word stays in the lowest lane.
    const __m128i byteSwap = _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // The names list lanes from the top down. Swapping within pairs gives c, d, a, b and reversing
    // gives e, f, g, h; the halves are then joined into the two layouts the round instruction
    // takes.
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; count; --count, blocks += 64) {
        const __m128i startAbef = abef;
        const __m128i startCdgh = cdgh;
        __m128i words[4];
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            if (group < 4) {
                words[group] = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * group)), byteSwap);
            } else {
                // w[t-16] + s0(w[t-15]), then w[t-7], then s1 of the two words before.
                __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(words[group & 3], words[(group + 1) & 3]),
                                                _mm_alignr_epi8(words[(group + 3) & 3], words[(group + 2) & 3], 4));
                // Group 4 puts w[16] to w[19] over w[0] to w[3] in words[0]. The upper two words
                // depend on the lower two just made, which msg2 handles itself.
                words[group & 3] = _mm_sha256msg2_epu32(partial, words[(group + 3) & 3]);
            }
            __m128i roundWords = _mm_add_epi32(
                words[group & 3], _mm_loadu_si128(reinterpret_cast<const __m128i*>(ROUND_CONSTANTS + 4 * group)));
            // Two rounds leave the new a, b, e, f in `cdgh`, while `abef` now holds the next c, d,
            // g, h. The second pair swaps the roles back, so the names are right again after each
            // group.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, roundWords);
            // The instruction reads only the two low lanes of the round words, so the shuffle
            // brings the upper two down.
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(roundWords, 0x0E));
        }
        abef = _mm_add_epi32(abef, startAbef);
        cdgh = _mm_add_epi32(cdgh, startCdgh);
    }
    // Undoes the layout from the start: the results, from the top lane down, are d, c, b, a and h,
    // g, f, e, which puts a and e at the lower addresses.
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

void Sha256Compress(uint32_t* state, const uint8_t* blocks, uint32_t count) {
    IShaCompressBlocks(state, blocks, count, Sha256CompressExtension, Sha256CompressPortable);
}

}  // namespace

void ISha256Init(ISha256Context* context) {
    std::memcpy(context->state, INITIAL_STATE, sizeof(INITIAL_STATE));
    // With a count of zero nothing in the block counts as filled, so it needs no clearing.
    context->bytes = 0;
}

void ISha256Update(ISha256Context* context, const void* buffer, uint32_t bytes) {
    ASSERT(buffer || !bytes);
    // Taken before the count grows, as it says where the new bytes go: after 130 bytes, 2 are
    // waiting in the block.
    uint32_t used = uint32_t(context->bytes & 63);
    context->bytes += bytes;
    IShaFeed(context->state, Sha256Compress, context->block, used, static_cast<const uint8_t*>(buffer), bytes);
}

void ISha256Final(ISha256Context* context, uint8_t digest[32]) {
    IShaPad(context->state, Sha256Compress, context->block, uint32_t(context->bytes & 63), context->bytes * 8);
    // Writes each state word high byte first, whatever the host's byte order: byte 5 is state[1]
    // >> 16.
    for (int i = 0; i < 32; ++i)
        digest[i] = uint8_t(context->state[i / 4] >> (24 - 8 * (i % 4)));
}
