// The Layer III steps of mp3int.h: scale factors, Huffman decoding, requantisation, stereo and
// alias reduction, with the tables they share.
#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "sound/mp3/mp3int.h"

Mp3HuffNode* s_mp3Trees[MP3_HUFF_SLOTS];

namespace {

// Per slot and 10-bit prefix, what a code of up to 10 bits that starts the prefix gives: x in bits
// 0-3 and y in bits 4-7 (a quadruple's v w x y in bits 0-3), and its length from bit 11 on. Where
// the code's sign bits fit in the prefix too and no linbits follow it, HUFF_SIGNED marks that the
// length counts them and bits 8-9 (a quadruple's 4-7, in the order of its value bits) hold
// negative x and y. Length 0: a longer code starts there, and the tree decides.
const uint32_t HUFF_PREFIX_BITS = 10;
const uint16_t HUFF_SIGNED = 1 << 10;
const uint32_t HUFF_LENGTH_SHIFT = 11;
uint16_t s_huffPrefix[MP3_HUFF_SLOTS][1 << HUFF_PREFIX_BITS];
// The four values of a quadruple's prefix entry (its low 8 bits), as the decoder stores them.
uint16_t s_quadValues[256][4];

const int MP3_POW43_COUNT = 8208;  // every magnitude 13 linbits can give: 15 + 8191
float* s_pow43;
float s_pow2Half[256];   // 2^(-x/2): scale factors
float s_pow2Minus2[256]; // 2^(-2x): sub-block gains

// Band tables: MPEG-1 44.1, 48, 32 kHz; MPEG-2 22.05, 24, 16 kHz; MPEG-2.5 8 kHz. MPEG-2.5 at
// 11.025 and 12 kHz uses the 16 kHz bands, and at 8 kHz bands of its own, as the extension's
// encoders and decoders do.
const Mp3Bands s_bands[7] = {
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
     {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 332, 394, 464, 540, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
     {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}},
};

// Short-block reorder per band table: source line to destination line.
uint16_t s_reorder[7][576];

const uint8_t s_pretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};
const uint8_t s_slen[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};

// MPEG-2 scale-factor counts per partition: six settings of scalefac_compress, each for long,
// short and mixed blocks.
const uint8_t s_bandCounts[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

float s_aliasCs[8];
float s_aliasCa[8];

int Mp3BandRow(const Mp3Stream* mp) {
    if (mp->id)
        return int(mp->sampleRateIndex);
    if (mp->mpeg25)
        return mp->sampleRateIndex == 2 ? 6 : 5;
    return 3 + int(mp->sampleRateIndex);
}

bool Mp3IsShort(const Mp3GranuleInfo& g) {
    return g.window_switching_flag && g.block_type == 2;
}

// The main data's bits at a position, read through a 64-bit cache that is refilled eight bytes at
// a time; reads up to eight bytes past the position.
struct Mp3BitCache {
    const uint8_t* buffer;
    const uint8_t* next;  // the first byte not yet in the cache
    uint64_t bits;        // the next bits, first in bit 63
    uint32_t count;       // how many of them are valid
};

// Brings the cache to at least 56 valid bits. The bits below the valid ones are those of the
// stream that follow them, so loading them again changes nothing.
void Mp3CacheRefill(Mp3BitCache* cache) {
    uint64_t word;
    memcpy(&word, cache->next, sizeof(word));
    cache->bits |= __builtin_bswap64(word) >> cache->count;
    cache->next += (63 - cache->count) >> 3;
    cache->count |= 56;
}

Mp3BitCache Mp3CacheOpen(const uint8_t* buffer, int64_t bitPos) {
    Mp3BitCache cache = {buffer, buffer + (bitPos >> 3), 0, 0};
    Mp3CacheRefill(&cache);
    cache.bits <<= bitPos & 7;
    cache.count -= uint32_t(bitPos & 7);
    return cache;
}

int64_t Mp3CachePosition(const Mp3BitCache& cache) {
    return int64_t(cache.next - cache.buffer) * 8 - cache.count;
}

// The next `count` (1 to 32) bits, consumed; the cache must hold them.
uint32_t Mp3CacheTake(Mp3BitCache* cache, uint32_t count) {
    uint32_t value = uint32_t(cache->bits >> (64 - count));
    cache->bits <<= count;
    cache->count -= count;
    return value;
}

// Walks a code longer than the prefix down the tree of `slot` from the cache's `bits` (at least
// 20 of them valid) and answers its value as a prefix entry would hold it; `*length` gets the bits
// it took. A walk that meets a missing child (only a broken table could) stops with zeros. Kept
// apart from the prefix lookup so that the cache, which the walk does not touch, stays in
// registers.
__attribute__((noinline)) uint32_t Mp3HuffWalk(int slot, uint64_t bits, uint32_t* length) {
    const Mp3HuffNode* tree = s_mp3Trees[slot];
    uint32_t node = 0;
    *length = 0;
    while (tree[node].x < 0) {
        uint32_t child = tree[node].child[bits >> 63];
        bits <<= 1;
        ++*length;
        if (child == 0)
            return 0;
        node = child;
    }
    return uint32_t(tree[node].x | tree[node].y << 4);
}

// Decodes one code of `slot` from the cache (which holds at least 20 bits) and answers its prefix
// entry. A code longer than the prefix is walked down the tree.
inline uint32_t Mp3HuffCode(int slot, Mp3BitCache* cache) {
    uint32_t entry = s_huffPrefix[slot][cache->bits >> (64 - HUFF_PREFIX_BITS)];
    uint32_t length = entry >> HUFF_LENGTH_SHIFT;
    if (length == 0)
        entry = Mp3HuffWalk(slot, cache->bits, &length);
    cache->bits <<= length;
    cache->count -= length;
    return entry;
}

uint16_t Mp3SignedValue(uint32_t magnitude, Mp3BitCache* cache) {
    if (magnitude == 0)
        return 0;
    return uint16_t(magnitude | Mp3CacheTake(cache, 1) << 14);
}

// Fills the prefix entries of one code of `length` bits (`prefix` holds them at the top of the
// prefix) that gives `value`. `signs` sign bits follow it in the stream, the i-th read marking
// entry bit `negativeBit[i]`; they are taken into the entries when they fit and `folds`.
void Mp3FillPrefix(int slot, uint32_t prefix, uint32_t length, uint32_t value, const uint32_t* negativeBit,
                   uint32_t signs, bool folds) {
    uint16_t* entries = s_huffPrefix[slot];
    if (!folds || length + signs > HUFF_PREFIX_BITS) {
        for (uint32_t fill = 0; fill < (1u << (HUFF_PREFIX_BITS - length)); ++fill)
            entries[prefix | fill] = uint16_t(value | length << HUFF_LENGTH_SHIFT);
        return;
    }
    uint32_t total = length + signs;
    for (uint32_t negative = 0; negative < (1u << signs); ++negative) {
        uint32_t entry = value | HUFF_SIGNED | total << HUFF_LENGTH_SHIFT;
        for (uint32_t i = 0; i < signs; ++i)
            entry |= (negative >> (signs - 1 - i) & 1) << negativeBit[i];
        uint32_t start = prefix | negative << (HUFF_PREFIX_BITS - total);
        for (uint32_t fill = 0; fill < (1u << (HUFF_PREFIX_BITS - total)); ++fill)
            entries[start | fill] = uint16_t(entry);
    }
}

// The prefix entries of one record of a slot's stored table.
void Mp3FillPrefixOfRecord(int slot, const uint8_t* record, uint32_t prefix) {
    uint32_t negativeBit[4];
    uint32_t signs = 0;
    if (slot < 32) {
        uint32_t x = record[0], y = record[1];
        if (x)
            negativeBit[signs++] = 8;
        if (y)
            negativeBit[signs++] = 9;
        bool linbitsFollow = s_mp3Linbits[slot] && (x == 15 || y == 15);
        Mp3FillPrefix(slot, prefix, record[2], x | y << 4, negativeBit, signs, !linbitsFollow);
        return;
    }
    uint32_t v = record[0];
    for (int bit = 3; bit >= 0; --bit) {
        if (v >> bit & 1)
            negativeBit[signs++] = 4 + uint32_t(bit);
    }
    Mp3FillPrefix(slot, prefix, record[2], v, negativeBit, signs, true);
}

// lines[i] := ±|values[i]|^(4/3) × factor for i from `from` to `to`, four lines at a time. The
// sign goes in as a bit rather than a branch: it is as good as random, so a branch on it would be
// mispredicted for half the lines.
void Mp3ScaleValues(const uint16_t* values, uint32_t from, uint32_t to, float factor, float* lines) {
    const __m128i magnitudeMask = _mm_set1_epi16(0x3FFF);
    const __m128i largest = _mm_set1_epi16(MP3_POW43_COUNT - 1);
    const __m128i signMask = _mm_set1_epi32(0x4000);
    const __m128 scale = _mm_set1_ps(factor);
    uint32_t i = from;
    for (; i + 4 <= to; i += 4) {
        __m128i word = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(values + i));
        // Magnitudes stay below 0x4000, so the signed 16-bit minimum clamps them.
        __m128i magnitude = _mm_min_epi16(_mm_and_si128(word, magnitudeMask), largest);
        __m128 power = _mm_setr_ps(s_pow43[_mm_extract_epi16(magnitude, 0)], s_pow43[_mm_extract_epi16(magnitude, 1)],
                                   s_pow43[_mm_extract_epi16(magnitude, 2)], s_pow43[_mm_extract_epi16(magnitude, 3)]);
        __m128i sign = _mm_slli_epi32(_mm_and_si128(_mm_unpacklo_epi16(word, word), signMask), 17);
        _mm_storeu_ps(lines + i, _mm_mul_ps(_mm_or_ps(power, _mm_castsi128_ps(sign)), scale));
    }
    for (; i < to; ++i) {
        uint32_t magnitude = std::min(uint32_t(values[i] & 0x3FFF), uint32_t(MP3_POW43_COUNT - 1));
        uint32_t bits;
        memcpy(&bits, &s_pow43[magnitude], sizeof(bits));
        bits |= uint32_t(values[i] & 0x4000) << 17;
        float v;
        memcpy(&v, &bits, sizeof(v));
        lines[i] = v * factor;
    }
}

}  // namespace

const Mp3Bands& Mp3GetBands(const Mp3Stream* mp) {
    return s_bands[Mp3BandRow(mp)];
}

void Mp3StartupLayer3() {
    for (int slot = 0; slot < MP3_HUFF_SLOTS; ++slot) {
        const uint8_t* text = s_mp3HuffText[slot];
        if (!text)
            continue;
        auto* tree = static_cast<Mp3HuffNode*>(MemAlloc(MP3_TREE_NODES * sizeof(Mp3HuffNode), MEM_ZERO, __FILE__, __LINE__));
        for (int n = 0; n < MP3_TREE_NODES; ++n)
            tree[n].x = tree[n].y = -1;
        uint32_t next = 1;
        for (const uint8_t* r = text; r[0] != 'd'; r += 5) {
            uint32_t length = r[2];
            uint32_t word = uint32_t(r[3]) | uint32_t(r[4]) << 8;
            uint32_t zeros = length > 16 ? length - 16 : 0;
            uint32_t node = 0;
            uint32_t prefix = 0;
            for (uint32_t g = 0; g < length; ++g) {
                uint32_t bit = g < zeros ? 0 : word >> (g - zeros) & 1;
                if (g < HUFF_PREFIX_BITS)
                    prefix |= bit << (HUFF_PREFIX_BITS - 1 - g);
                if (tree[node].child[bit] == 0)
                    tree[node].child[bit] = uint16_t(next++);
                node = tree[node].child[bit];
            }
            tree[node].x = r[0];
            tree[node].y = r[1];
            if (length <= HUFF_PREFIX_BITS)
                Mp3FillPrefixOfRecord(slot, r, prefix);
        }
        s_mp3Trees[slot] = tree;
    }
    // The quadruple loop relies on every quadruple code, with its signs, fitting the prefix.
    for (int slot = 32; slot < MP3_HUFF_SLOTS; ++slot) {
        for (uint16_t entry : s_huffPrefix[slot])
            ASSERT(entry & HUFF_SIGNED);
    }
    for (uint32_t entry = 0; entry < 256; ++entry) {
        for (uint32_t k = 0; k < 4; ++k)
            s_quadValues[entry][k] = uint16_t((entry >> (3 - k) & 1) | (entry >> (7 - k) & 1) << 14);
    }

    s_pow43 = static_cast<float*>(MemAlloc(MP3_POW43_COUNT * sizeof(float), 0, __FILE__, __LINE__));
    for (int i = 0; i < MP3_POW43_COUNT; ++i)
        s_pow43[i] = float(std::pow(double(i), 4.0 / 3.0));
    for (int i = 0; i < 256; ++i) {
        s_pow2Half[i] = float(std::pow(2.0, -i / 2.0));
        s_pow2Minus2[i] = float(std::pow(2.0, -2.0 * i));
    }

    for (int row = 0; row < 7; ++row) {
        const uint16_t* s = s_bands[row].shortStart;
        for (int band = 0; band < 13; ++band) {
            int width = s[band + 1] - s[band];
            for (int w = 0; w < 3; ++w) {
                for (int k = 0; k < width; ++k) {
                    int source = 3 * s[band] + w * width + k;
                    int f = s[band] + k;
                    s_reorder[row][source] = uint16_t(18 * (f / 6) + 6 * w + f % 6);
                }
            }
        }
    }

    static const double c[8] = {-0.6, -0.535, -0.33, -0.185, -0.095, -0.041, -0.0142, -0.0037};
    for (int i = 0; i < 8; ++i) {
        double root = std::sqrt(1.0 + c[i] * c[i]);
        s_aliasCs[i] = float(1.0 / root);
        s_aliasCa[i] = float(c[i] / root);
    }
}

void Mp3ShutdownLayer3() {
    for (int slot = 0; slot < MP3_HUFF_SLOTS; ++slot) {
        MemFree(s_mp3Trees[slot]);
        s_mp3Trees[slot] = nullptr;
    }
    MemFree(s_pow43);
    s_pow43 = nullptr;
}

void Mp3ReadScaleFactors(Mp3Stream* mp, int gr, int ch) {
    const Mp3GranuleInfo& g = mp->granule[gr][ch];
    const uint8_t* buf = mp->reservoir;
    int64_t* pos = &mp->mainBitPos;
    uint8_t* sl = mp->scaleLong[gr][ch];
    uint8_t(*ss)[3] = mp->scaleShort[gr][ch];
    memset(sl, 0, 22);
    memset(ss, 0, 13 * 3);
    bool shortBlocks = Mp3IsShort(g);

    if (mp->id) {
        uint32_t slen1 = s_slen[0][g.scalefac_compress & 15];
        uint32_t slen2 = s_slen[1][g.scalefac_compress & 15];
        if (shortBlocks) {
            int firstShort = 0;
            if (g.mixed_block_flag) {
                for (int band = 0; band < 8; ++band)
                    sl[band] = uint8_t(Mp3GetBits(buf, pos, slen1));
                firstShort = 3;
            }
            for (int band = firstShort; band < 12; ++band)
                for (int w = 0; w < 3; ++w)
                    ss[band][w] = uint8_t(Mp3GetBits(buf, pos, band < 6 ? slen1 : slen2));
            return;
        }
        static const int groups[5] = {0, 6, 11, 16, 21};
        for (int group = 0; group < 4; ++group) {
            bool copy = gr == 1 && mp->scfsi[ch][group];
            for (int band = groups[group]; band < groups[group + 1]; ++band)
                sl[band] = copy ? mp->scaleLong[0][ch][band] : uint8_t(Mp3GetBits(buf, pos, group < 2 ? slen1 : slen2));
        }
        return;
    }

    // MPEG-2 and 2.5: scalefac_compress chooses the lengths of up to four partitions of bands.
    uint32_t sfc = g.scalefac_compress;
    uint32_t slen[4] = {0, 0, 0, 0};
    int row;
    bool intensityRight = ch == 1 && mp->mode == 1 && (mp->modeExtension & 1);
    if (intensityRight) {
        memset(mp->intensityLimitLong, 0, sizeof(mp->intensityLimitLong));
        memset(mp->intensityLimitShort, 0, sizeof(mp->intensityLimitShort));
        uint32_t isfc = sfc >> 1;
        mp->intensityScale = sfc & 1;
        if (isfc < 180) {
            slen[0] = isfc / 36, slen[1] = isfc % 36 / 6, slen[2] = isfc % 6;
            row = 3;
        } else if (isfc < 244) {
            isfc -= 180;
            slen[0] = (isfc & 63) >> 4, slen[1] = (isfc & 15) >> 2, slen[2] = isfc & 3;
            row = 4;
        } else {
            isfc -= 244;
            slen[0] = isfc / 3, slen[1] = isfc % 3;
            row = 5;
        }
        mp->granule[gr][ch].preflag = 0;
    } else if (sfc < 400) {
        slen[0] = (sfc >> 4) / 5, slen[1] = (sfc >> 4) % 5, slen[2] = (sfc & 15) >> 2, slen[3] = sfc & 3;
        row = 0;
        mp->granule[gr][ch].preflag = 0;
    } else if (sfc < 500) {
        sfc -= 400;
        slen[0] = (sfc >> 2) / 5, slen[1] = (sfc >> 2) % 5, slen[2] = sfc & 3;
        row = 1;
        mp->granule[gr][ch].preflag = 0;
    } else {
        sfc -= 500;
        slen[0] = sfc / 3, slen[1] = sfc % 3;
        row = 2;
        mp->granule[gr][ch].preflag = 1;
    }
    int kind = shortBlocks ? (g.mixed_block_flag ? 2 : 1) : 0;
    const uint8_t* counts = s_bandCounts[row][kind];
    int index = 0;  // long band, or band x window entry of the short part
    int longBands = kind == 2 ? counts[0] : (kind == 0 ? 22 : 0);
    int shortFirst = kind == 2 ? 3 : 0;
    for (int part = 0; part < 4; ++part) {
        uint8_t limit = uint8_t((1u << slen[part]) - 1);
        for (int n = 0; n < counts[part]; ++n, ++index) {
            uint8_t value = uint8_t(Mp3GetBits(buf, pos, slen[part]));
            if (index < longBands) {
                if (index < 22) {
                    sl[index] = value;
                    mp->intensityLimitLong[index] = limit;
                }
            } else {
                int entry = index - (kind == 2 ? longBands : 0);
                int band = shortFirst + entry / 3;
                if (band < 13) {
                    ss[band][entry % 3] = value;
                    mp->intensityLimitShort[band] = limit;
                }
            }
        }
    }
}

void Mp3DecodeHuffman(Mp3Stream* mp, int gr, int ch, uint16_t* values) {
    const Mp3GranuleInfo& g = mp->granule[gr][ch];
    const uint8_t* buf = mp->reservoir;
    int64_t start = mp->mainBitPos;
    int64_t end = start + g.part2_3_length;
    // A broken granule may claim more bits than were buffered; decoding stops at the buffered end
    // so that it never reads past the reservoir.
    int64_t limit = int64_t(mp->reservoirFill) * 8;
    if (start > limit) {
        // Earlier granules claimed more bits than were buffered: nothing of this one is there.
        memset(mp->scaleLong[gr][ch], 0, sizeof(mp->scaleLong[gr][ch]));
        memset(mp->scaleShort[gr][ch], 0, sizeof(mp->scaleShort[gr][ch]));
        memset(values, 0, 576 * sizeof(uint16_t));
        mp->filledLines[ch] = 0;
        mp->zeroLines[ch] = 576;
        mp->mainBitPos = end;
        return;
    }
    Mp3ReadScaleFactors(mp, gr, ch);
    const Mp3Bands& bands = Mp3GetBands(mp);

    uint32_t bigEnd = g.big_values * 2;
    if (bigEnd > 576)
        bigEnd = 576;
    uint32_t region1, region2;
    if (g.window_switching_flag) {
        region1 = (g.block_type == 2 && !g.mixed_block_flag) ? 3u * bands.shortStart[3] : bands.longStart[8];
        region2 = bigEnd;
    } else {
        uint32_t band1 = g.region0_count + 1;
        uint32_t band2 = g.region0_count + g.region1_count + 2;
        region1 = bands.longStart[band1 < 22 ? band1 : 22];
        region2 = bands.longStart[band2 < 22 ? band2 : 22];
    }
    if (region1 > bigEnd)
        region1 = bigEnd;
    if (region2 > bigEnd)
        region2 = bigEnd;
    const uint32_t regionEnd[3] = {region1, region2, bigEnd};

    // A pair takes at most 47 bits (a 19-bit code, 13 linbits and a sign for each value) and a
    // quadruple 10, so one refill before each keeps the cache ahead of them.
    Mp3BitCache cache = Mp3CacheOpen(buf, mp->mainBitPos);
    uint32_t line = 0;
    for (int region = 0; region < 3; ++region) {
        uint32_t slot = g.table_select[region];
        uint32_t linbits = s_mp3Linbits[slot];
        uint32_t stop = regionEnd[region];
        if (!s_mp3Trees[slot]) {
            for (; line < stop; line += 2)
                values[line] = values[line + 1] = 0;
            continue;
        }
        for (; line < stop; line += 2) {
            if (Mp3CachePosition(cache) > limit) {
                values[line] = values[line + 1] = 0;
                continue;
            }
            Mp3CacheRefill(&cache);
            uint32_t code = Mp3HuffCode(int(slot), &cache);
            uint32_t x = code & 15;
            uint32_t y = code >> 4 & 15;
            if (code & HUFF_SIGNED) {
                // Both values at once: magnitudes from bits 0-3 and 4-7, signs from 8 and 9.
                uint32_t pair = x | (code & 0x100) << 6 | (code & 0xF0) << 12 | (code & 0x200) << 21;
                memcpy(values + line, &pair, sizeof(pair));
                continue;
            }
            if (x == 15 && linbits)
                x += Mp3CacheTake(&cache, linbits);
            values[line] = Mp3SignedValue(x, &cache);
            if (y == 15 && linbits)
                y += Mp3CacheTake(&cache, linbits);
            values[line + 1] = Mp3SignedValue(y, &cache);
        }
    }

    // Quadruples while the granule's bits last (and were buffered) and lines remain.
    const uint16_t* quadPrefix = s_huffPrefix[32 + g.count1table_select];
    int64_t at = Mp3CachePosition(cache);
    const int64_t quadsEnd = std::min(end, limit + 1);
    while (at < quadsEnd && line < 576) {
        Mp3CacheRefill(&cache);
        uint32_t code = quadPrefix[cache.bits >> (64 - HUFF_PREFIX_BITS)];
        uint32_t length = code >> HUFF_LENGTH_SHIFT;
        at += length;
        if (at > end) {
            // A quadruple that runs past the granule's bits was made of whatever follows them
            // (stuffing or the next granule): the standard's decoder drops it, as mpg123 does.
            break;
        }
        cache.bits <<= length;
        cache.count -= length;
        memcpy(values + line, s_quadValues[code & 255], sizeof(s_quadValues[0]));
        line += 4;
    }
    mp->mainBitPos = end;
    uint32_t filled = line < 576 ? line : 576;
    for (uint32_t i = filled; i < 576; ++i)
        values[i] = 0;
    mp->filledLines[ch] = filled;
    mp->zeroLines[ch] = 576 - filled;
}

void Mp3Requantize(Mp3Stream* mp, int gr, int ch, const uint16_t* values, float* lines) {
    const Mp3GranuleInfo& g = mp->granule[gr][ch];
    const Mp3Bands& bands = Mp3GetBands(mp);
    const uint8_t* sl = mp->scaleLong[gr][ch];
    const uint8_t(*ss)[3] = mp->scaleShort[gr][ch];
    uint32_t filled = mp->filledLines[ch];
    float gain = std::pow(2.0f, (float(g.global_gain) - 210.0f) * 0.25f);
    uint32_t shift = 1 + g.scalefac_scale;

    uint32_t i = 0;
    bool shortBlocks = Mp3IsShort(g);
    uint32_t longEnd = shortBlocks ? (g.mixed_block_flag ? 36u : 0u) : 576u;
    for (int band = 0; band < 22 && i < filled && i < longEnd; ++band) {
        uint32_t exponent = shift * (sl[band] + g.preflag * s_pretab[band]);
        float factor = gain * s_pow2Half[exponent & 255];
        uint32_t stop = std::min({uint32_t(bands.longStart[band + 1]), filled, longEnd});
        Mp3ScaleValues(values, i, stop, factor, lines);
        i = stop;
    }
    if (shortBlocks) {
        for (int band = g.mixed_block_flag ? 3 : 0; band < 13 && i < filled; ++band) {
            uint32_t width = uint32_t(bands.shortStart[band + 1] - bands.shortStart[band]);
            for (int w = 0; w < 3 && i < filled; ++w) {
                float factor = gain * s_pow2Minus2[g.subblock_gain[w] & 255] * s_pow2Half[(shift * ss[band][w]) & 255];
                uint32_t stop = std::min(i + width, filled);
                Mp3ScaleValues(values, i, stop, factor, lines);
                i = stop;
            }
        }
    }
    for (; i < 576; ++i)
        lines[i] = 0;
}

void Mp3IntensityFactors(uint32_t position, float base, float* left, float* right) {
    auto power = [base](uint32_t exponent) {
        if (exponent > 8)
            return std::pow(base, float(exponent));
        float result = 1;
        for (uint32_t n = 0; n < exponent; ++n)
            result *= base;
        return result;
    };
    *left = 1;
    *right = 1;
    if (position == 0)
        return;
    if (position & 1)
        *left = power((position + 1) / 2);
    else
        *right = power(position / 2);
}

namespace {

// Marks the intensity lines of one run of bands (a long granule, or one window of a short one)
// above the right channel's last nonzero band: their position, or 255 where none applies.
void Mp3MarkIntensity(const Mp3Stream* mp, const float* right, const uint16_t* starts, int firstBand, int bandCount,
                      int lineStride, int window, const uint8_t* positions, const uint8_t* limits, uint8_t* marks) {
    int lastNonzero = firstBand - 1;
    for (int band = firstBand; band < bandCount; ++band) {
        int width = starts[band + 1] - starts[band];
        int base = lineStride == 1 ? starts[band] : 3 * starts[band] + window * width;
        for (int k = 0; k < width; ++k)
            if (right[base + k] != 0)
                lastNonzero = band;
    }
    for (int band = lastNonzero + 1; band < bandCount; ++band) {
        int width = starts[band + 1] - starts[band];
        int base = lineStride == 1 ? starts[band] : 3 * starts[band] + window * width;
        // The last band carries no scale factor of its own: it takes the band below's.
        int from = band == bandCount - 1 ? band - 1 : band;
        uint32_t position = positions[from * lineStride];
        uint32_t illegal = mp->id ? 7 : limits[from];
        if (position == illegal)
            continue;
        for (int k = 0; k < width; ++k)
            marks[base + k] = uint8_t(position);
    }
}

}  // namespace

void Mp3ProcessStereo(Mp3Stream* mp, int gr, float lines[2][576]) {
    if (mp->channels == 2 && mp->mode == 1 && mp->modeExtension != 0) {
        bool midSide = mp->modeExtension & 2;
        bool intensity = mp->modeExtension & 1;
        uint8_t marks[576];
        memset(marks, 255, sizeof(marks));
        if (intensity) {
            const Mp3GranuleInfo& g = mp->granule[gr][1];
            const Mp3Bands& bands = Mp3GetBands(mp);
            const uint8_t* sl = mp->scaleLong[gr][1];
            const uint8_t* ss = &mp->scaleShort[gr][1][0][0];
            if (Mp3IsShort(g)) {
                int firstShort = g.mixed_block_flag ? 3 : 0;
                for (int w = 0; w < 3; ++w)
                    Mp3MarkIntensity(mp, lines[1], bands.shortStart, firstShort, 13, 3, w, ss + w, mp->intensityLimitShort,
                                     marks);
            } else {
                Mp3MarkIntensity(mp, lines[1], bands.longStart, 0, 22, 1, 0, sl, mp->intensityLimitLong, marks);
            }
        }
        float base = mp->intensityScale ? 0.70710678f : 0.84089642f;
        const float invSqrt2 = 0.70710678f;
        for (int i = 0; i < 576; ++i) {
            float l = lines[0][i], r = lines[1][i];
            if (marks[i] != 255) {
                float kl, kr;
                if (mp->id) {
                    float t = std::tan(float(marks[i]) * 3.14159265f / 12.0f);
                    kl = t / (1 + t);
                    kr = 1 / (1 + t);
                } else {
                    Mp3IntensityFactors(marks[i], base, &kl, &kr);
                }
                lines[0][i] = l * kl;
                lines[1][i] = l * kr;
            } else if (midSide) {
                lines[0][i] = (l + r) * invSqrt2;
                lines[1][i] = (l - r) * invSqrt2;
            }
        }
    }

    // Short blocks go into the order the short transform reads: per subband three runs of six.
    const uint16_t* reorder = s_reorder[Mp3BandRow(mp)];
    for (uint32_t ch = 0; ch < mp->channels; ++ch) {
        const Mp3GranuleInfo& g = mp->granule[gr][ch];
        if (!Mp3IsShort(g))
            continue;
        float copy[576];
        memcpy(copy, lines[ch], sizeof(copy));
        for (int i = g.mixed_block_flag ? 36 : 0; i < 576; ++i)
            lines[ch][reorder[i]] = copy[i];
    }
}

void Mp3ReduceAliases(Mp3Stream* mp, int gr, int ch, float* lines) {
    const Mp3GranuleInfo& g = mp->granule[gr][ch];
    int boundaries = 31;
    if (Mp3IsShort(g)) {
        // Mixed blocks reduce only between their two long subbands, as the standard does.
        if (!g.mixed_block_flag)
            return;
        boundaries = 1;
    }
    for (int sb = 1; sb <= boundaries; ++sb) {
        float* x = lines + 18 * sb;
        for (int i = 0; i < 8; ++i) {
            float a = x[-1 - i];
            float b = x[i];
            x[-1 - i] = a * s_aliasCs[i] - b * s_aliasCa[i];
            x[i] = b * s_aliasCs[i] + a * s_aliasCa[i];
        }
    }
}
