// Implements the block coder of imgdxt.h.
#include "engine/gr/img/imgdxt.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/gr/img/imgfmt.h"
#include "engine/gr/img/imgprec.h"

namespace {

// Per channel blue, green, red: the step of a move inside an RGB 565 value and its bit field.
const uint32_t s_step[3] = {1, 0x20, 0x800};
// A moved channel is masked with its field, so a carry or borrow can't reach a neighbour. Blue
// 0x1F plus one step gives 0x20, which the mask turns into 0: the channel wraps, and the search
// judges the wrapped colour by its error like any other candidate.
const uint32_t s_field[3] = {0x1F, 0x7E0, 0xF800};
// An error below this per opaque pixel is good enough to end the search.
const uint32_t GOOD_ENOUGH_PER_PIXEL = 524288;

// The accessors and Pack fix the pixel layout for the whole coder: blue in the low byte, then
// green, red, and alpha on top. Pack doesn't mask its arguments, so each must already be at most
// 255.
inline uint32_t Blue(uint32_t p) { return p & 0xFF; }
inline uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t Alpha(uint32_t p) { return p >> 24; }
inline uint32_t Pack(uint32_t b, uint32_t g, uint32_t r, uint32_t a) { return b | g << 8 | r << 16 | a << 24; }

// The value must stay below 2^16, since red is taken by a bare shift. Alpha comes out as 0 and is
// left to the caller.
uint32_t Widen565(uint32_t c) {
    return Pack(ImgPrec5To8(c & 0x1F), ImgPrec6To8((c >> 5) & 0x3F), ImgPrec5To8(c >> 11), 0);
}

uint32_t Narrow565(uint32_t p) {
    return ImgPrec8To5(Blue(p)) | ImgPrec8To6(Green(p)) << 5 | ImgPrec8To5(Red(p)) << 11;
}

__m128i Load4(const uint32_t* values) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values));
}

// Per lane `pick` where `mask` is set, else `other`.
__m128i Select4(__m128i mask, __m128i pick, __m128i other) {
    // The blend is bitwise, so a mask lane must be all ones or all zeros, as the SSE2 compares
    // deliver it.
    return _mm_or_si128(_mm_and_si128(mask, pick), _mm_andnot_si128(mask, other));
}

// Per lane |a - b| of values below 2^31.
__m128i AbsDiff4(__m128i a, __m128i b) {
    __m128i d = _mm_sub_epi32(a, b);
    // The shift fills a lane with its sign: 0 or -1. Xor and subtract then negate just the
    // negative lanes: for d = -5 the xor gives 4, and 4 - (-1) is 5.
    __m128i sign = _mm_srai_epi32(d, 31);
    return _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
}

// The encoder's distance of four pixels' Y, Cb, Cr to the colour `to`: |dCr| + 2 |dY| + |dCb|.
__m128i Distance4(__m128i y, __m128i cb, __m128i cr, const uint32_t to[3]) {
    // Each component lies in 0..2^24-1, so the weighted sum is at most 4 * (2^24-1), which stays
    // positive as a signed lane.
    __m128i dy = AbsDiff4(y, _mm_set1_epi32(int32_t(to[0])));
    __m128i dcb = AbsDiff4(cb, _mm_set1_epi32(int32_t(to[1])));
    __m128i dcr = AbsDiff4(cr, _mm_set1_epi32(int32_t(to[2])));
    return _mm_add_epi32(_mm_add_epi32(dcr, _mm_add_epi32(dy, dy)), dcb);
}

// The 16 bits of `bits` spread to the even bits of the result.
uint32_t Interleave(uint32_t bits) {
    // Each step halves the group size and opens a gap as wide as the group: 0b11 ends as 0b0101.
    // Two such words, one shifted left by one, form sixteen 2-bit indices.
    bits = (bits | bits << 8) & 0x00FF00FF;
    bits = (bits | bits << 4) & 0x0F0F0F0F;
    bits = (bits | bits << 2) & 0x33333333;
    return (bits | bits << 1) & 0x55555555;
}

uint32_t Load32(const uint8_t* bytes) {
    uint32_t value;
    // The copy allows a block at any alignment. Bytes are taken in the machine's order, which is
    // little endian wherever SSE2 runs.
    std::memcpy(&value, bytes, 4);
    return value;
}

uint64_t Load48(const uint8_t* bytes) {
    uint64_t value = 0;
    // Going from the last byte to the first leaves byte 0 lowest, so the index of pixel 0 sits in
    // the low bits. Just six bytes are read, keeping the load inside an 8-byte block that is
    // entered at offset 2.
    for (int i = 5; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

uint32_t AlphaOf(uint32_t pixel) { return Alpha(pixel); }

// Fixed point with 16 fraction bits. The Y weights add up to 65793, so white gives 65793 * 255 =
// 2^24-1. The offset 8388480 is 32896 * 255, the largest negative contribution in either chroma
// row, so no result drops below 0 and unsigned storage is enough.
inline void YccOf(uint32_t pixel, uint32_t ycc[3]) {
    uint32_t r = Red(pixel), g = Green(pixel), b = Blue(pixel);
    ycc[0] = 13992 * r + 47053 * g + 4748 * b;
    ycc[1] = 32897 * b - 7540 * r - 25356 * g + 8388480;
    ycc[2] = 32897 * r - 29881 * g - 3015 * b + 8388480;
}

// The end points (RGB 565) of the two ends of a fitted line in Y, Cb, Cr: the lower one narrowed
// down and the upper one up, kept apart, ordered c0 < c1 exactly when count < 16.
void EndpointsOfLine(uint16_t endpoints[2], const double ends[2][3], uint32_t count) {
    uint32_t rgb[2];
    for (uint32_t e = 0; e < 2; ++e) {
        uint32_t v[3];
        for (uint32_t a = 0; a < 3; ++a) {
            double value = ends[e][a];
            // A fitted line can leave the representable range, and converting such a double to an
            // unsigned integer is undefined in C++, hence the clamp first.
            v[a] = value <= 0 ? 0 : value >= 4294967295.0 ? 0xFFFFFFFFu : uint32_t(value);
        }
        rgb[e] = ImgDxtYccToRgb(v[0], v[1], v[2]);
    }
    // Rounding the ends apart brackets the colour even when both ends are the same. A channel of
    // 200 gives 6200 / 255 = 24 for the lower end and 6454 / 255 = 25 for the upper one.
    uint32_t e0 = (31 * Blue(rgb[0]) / 255) | (63 * Green(rgb[0]) / 255) << 5 | (31 * Red(rgb[0]) / 255) << 11;
    uint32_t e1 = ((31 * Blue(rgb[1]) + 254) / 255) | ((63 * Green(rgb[1]) + 254) / 255) << 5 |
                  ((31 * Red(rgb[1]) + 254) / 255) << 11;
    // Equal end points would select the three colour mode and leave no line to search along. One
    // step of blue separates them; at blue 31 the lower value steps down instead, because adding
    // one would carry into green.
    if (e0 == e1) {
        if ((e1 & 0x1F) != 0x1F)
            ++e1;
        else
            --e0;
    }
    // The numeric order is the mode switch that ImgDxtColorPalette reads: c0 > c1 gives four
    // colours, otherwise the fourth entry is the transparent one. With 16 opaque pixels the larger
    // value must therefore come first.
    if ((e0 < e1) != (count < 16)) {
        uint32_t t = e0;
        e0 = e1;
        e1 = t;
    }
    endpoints[0] = uint16_t(e0);
    endpoints[1] = uint16_t(e1);
}

// The greedy search from the fitted end points `candidate`: each move of one channel of one end
// point is repeated while it improves. `assign(palette, paletteYcc, &indices, sums)` answers a
// candidate palette's error, index word and per-channel error sums.
template <class Assign>
void SearchEndpoints(uint32_t* endpoints, uint32_t* indices, uint16_t candidate[2], uint32_t count, Assign assign) {
    // The mode is fixed for the whole search: every candidate is put in the order this flag asks
    // for before its palette is built.
    bool transparent = count < 16;
    uint16_t best[2] = {candidate[0], candidate[1]};
    // A block's error stays below 16 * 2^26 = 2^30, so the first candidate is always accepted and
    // the best values are set before any move uses them.
    uint32_t bestIndices = 0, bestError = 0xFFFFFFFF;
    int32_t bestSums[3] = {0, 0, 0};
    // `v` numbers the next move: 0 and 1 are blue of end 0 and end 1, 2 and 3 green, 4 and 5 red,
    // and 6 ends the search. The first round tries the fitted end points themselves, with no move
    // made yet.
    for (uint32_t v = 0;;) {
        uint32_t palette[4], paletteYcc[4][3], indicesWord;
        int32_t sums[3];
        ImgDxtBuildPalette(candidate, palette, paletteYcc, transparent);
        uint32_t error = assign(palette, paletteYcc, &indicesWord, sums);
        if (error < bestError) {
            bestError = error;
            best[0] = candidate[0];
            best[1] = candidate[1];
            bestIndices = indicesWord;
            bestSums[0] = sums[0];
            bestSums[1] = sums[1];
            bestSums[2] = sums[2];
            if (error < count * GOOD_ENOUGH_PER_PIXEL)
                break;
            // `v` was already advanced past the move just tried, so stepping back repeats it.
            // After a failure `v` stays and the next move follows. Since a repeat needs a strictly
            // smaller error, the loop must end.
            if (v)
                --v;
        }
        if (v / 2 == 3)
            break;
        uint32_t channel = v / 2, end = v % 2;
        // Each move starts from the best pair, which discards a failed candidate.
        candidate[0] = best[0];
        candidate[1] = best[1];
        uint32_t value = candidate[end];
        // A positive sum means the pixels are brighter in that channel than their chosen entries,
        // so the end point goes up. Zero or a negative sum moves it down.
        uint32_t moved = bestSums[channel] > 0 ? value + s_step[channel] : value - s_step[channel];
        candidate[end] = uint16_t((value & ~s_field[channel]) | (moved & s_field[channel]));
        // A move can push one end point past the other, which would switch the palette mode.
        // Swapping restores the order; two equal values pass through unchanged in effect.
        if ((candidate[0] > candidate[1]) != !transparent) {
            uint16_t t = candidate[0];
            candidate[0] = candidate[1];
            candidate[1] = t;
        }
        ++v;
    }
    *endpoints = uint32_t(best[0]) | uint32_t(best[1]) << 16;
    *indices = bestIndices;
}

// The search for a block of one opaque colour, `pixel`: the fitted line is that colour's point and
// every pixel takes the same entry, so errors and sums are 16 times the one pixel's, as the
// search over 16 pixels would find them.
void EncodeSolid(uint32_t* endpoints, uint32_t* indices, uint32_t pixel) {
    uint32_t ycc[3];
    YccOf(pixel, ycc);
    // Both ends are the same point, so EndpointsOfLine yields the field values just below and
    // above the colour, or a pair one blue step apart when it is exact.
    const double ends[2][3] = {{double(ycc[0]), double(ycc[1]), double(ycc[2])},
                               {double(ycc[0]), double(ycc[1]), double(ycc[2])}};
    uint16_t candidate[2];
    EndpointsOfLine(candidate, ends, 16);
    __m128i y = _mm_set1_epi32(int32_t(ycc[0])), cb = _mm_set1_epi32(int32_t(ycc[1]));
    __m128i cr = _mm_set1_epi32(int32_t(ycc[2]));
    auto assign = [&](const uint32_t palette[4], const uint32_t paletteYcc[4][3], uint32_t* indicesWord,
                      int32_t sums[3]) {
        uint32_t best = 0, bestError = 0xFFFFFFFF;
        for (uint32_t k = 0; k < 4; ++k) {
            // All four lanes hold the same pixel, so reading the lowest is enough.
            uint32_t error = uint32_t(_mm_cvtsi128_si32(Distance4(y, cb, cr, paletteYcc[k])));
            // The strict compare keeps the first of equal entries. If a move makes both end points
            // equal, entry 3 repeats the colour of entry 2 and is therefore not picked, which
            // matters because it decodes as transparent in a one bit alpha block.
            if (error < bestError) {
                bestError = error;
                best = k;
            }
        }
        *indicesWord = best * 0x55555555u;
        for (uint32_t c = 0; c < 3; ++c) {
            // Channels are taken by byte position, blue first, which matches the channel order of
            // the moves.
            int32_t difference = int32_t((pixel >> (8 * c)) & 0xFF) - int32_t((palette[best] >> (8 * c)) & 0xFF);
            sums[c] = 16 * difference;
        }
        // The best error is below 2^26, so 16 times it still fits 32 bits.
        return 16 * bestError;
    };
    SearchEndpoints(endpoints, indices, candidate, 16, assign);
}

}  // namespace

void ImgDxtRgbToYcc(uint32_t pixel, uint32_t ycc[3]) {
    YccOf(pixel, ycc);
}

// The inverse of ImgDxtRgbToYcc, with results truncated. Multiplying by 65536 raises the 16
// fraction bits of Y to 32, so the whole part is the upper half of a 64-bit value. The large
// constants take out the chroma offsets.
uint32_t ImgDxtYccToRgb(uint32_t y, uint32_t cb, uint32_t cr) {
    auto clamp = [](int64_t value) -> uint32_t {
        int64_t v = value >> 32;
        // Points on a fitted line need not be real colours, so a channel can fall below 0 or above
        // 255 here.
        return v < 0 ? 0 : v > 255 ? 255 : uint32_t(v);
    };
    int64_t Y = int64_t(y), Cb = int64_t(cb), Cr = int64_t(cr);
    uint32_t r = clamp(65536 * Y + 103197 * Cr - 865677082624LL);
    uint32_t g = clamp(65536 * Y - 30688 * Cr - 12272 * Cb + 360378793984LL);
    uint32_t b = clamp(65536 * Y + 121613 * Cb - 1020160638976LL);
    return Pack(b, g, r, 0);
}

void ImgDxtColorPalette(uint32_t c0, uint32_t c1, uint32_t alphaEnc, uint32_t palette[4]) {
    bool oneBitAlpha = alphaEnc == DXT_ALPHA_1BIT;
    uint32_t p0 = Widen565(c0), p1 = Widen565(c1);
    uint32_t b0 = Blue(p0), g0 = Green(p0), r0 = Red(p0);
    uint32_t b1 = Blue(p1), g1 = Green(p1), r1 = Red(p1);
    // Beside an alpha block the entries carry alpha 0, and the alpha decoders fill that byte in
    // afterwards.
    uint32_t opaque = oneBitAlpha ? 255 : 0;
    palette[0] = Pack(b0, g0, r0, opaque);
    palette[1] = Pack(b1, g1, r1, opaque);
    // The end points' order chooses the mode beside an alpha block too, unlike the common reading
    // of those formats: transcodes that copy a DXT1 colour half, and the texture files' colour
    // values, then mean the same colours in every format. Beside an alpha block the fourth colour
    // is the third's, its alpha coming from the alpha block.
    if (c0 > c1) {
        // Adding 1 before dividing by 3 rounds to nearest: for 255 and 0 the two entries are 511 /
        // 3 = 170 and 256 / 3 = 85.
        palette[2] = Pack((2 * b0 + b1 + 1) / 3, (2 * g0 + g1 + 1) / 3, (2 * r0 + r1 + 1) / 3, opaque);
        palette[3] = Pack((b0 + 2 * b1 + 1) / 3, (g0 + 2 * g1 + 1) / 3, (r0 + 2 * r1 + 1) / 3, opaque);
    } else {
        // The midpoint rounds up. Equal end points also land here, and then this entry reproduces
        // their colour exactly.
        palette[2] = Pack((b0 + b1 + 1) / 2, (g0 + g1 + 1) / 2, (r0 + r1 + 1) / 2, opaque);
        // The fourth entry keeps the midpoint's colour and clears its alpha, which makes index 3
        // the transparent one in a one bit alpha block.
        palette[3] = palette[2] & 0xFFFFFF;
    }
}

void ImgDxtAlphaPalette(uint32_t a0, uint32_t a1, uint32_t values[8]) {
    values[0] = a0;
    values[1] = a1;
    // The order selects the mode. With a0 > a1 six values are interpolated in sevenths: 255 and 0
    // give 1533 / 7 = 219 for index 2 and 258 / 7 = 36 for index 7. Otherwise, equal values
    // included, four are interpolated in fifths, and indices 6 and 7 are exactly 0 and 255.
    if (a0 > a1) {
        for (uint32_t k = 2; k < 8; ++k)
            values[k] = ((8 - k) * a0 + (k - 1) * a1 + 3) / 7;
    } else {
        for (uint32_t k = 2; k < 6; ++k)
            values[k] = ((6 - k) * a0 + (k - 1) * a1 + 2) / 5;
        values[6] = 0;
        values[7] = 255;
    }
}

// Fits a line by least squares, with the widest axis as the independent variable and the other two
// regressed on it. The count must be at least 1, since it divides, and must match the bits in
// `mask`; the minima and maxima must cover just those pixels.
void ImgDxtFitEndpoints(uint16_t endpoints[2], uint32_t mask, uint32_t count, const uint32_t ycc[3][16],
                        const uint32_t minYcc[3], const uint32_t maxYcc[3]) {
    // Y counts double here as it does in Distance4, so the axis chosen is the one that weighs most
    // in the error. On a tie the earlier axis stays.
    uint32_t range[3] = {2 * (maxYcc[0] - minYcc[0]), maxYcc[1] - minYcc[1], maxYcc[2] - minYcc[2]};
    uint32_t q = 0;
    for (uint32_t axis = 1; axis < 3; ++axis)
        if (range[axis] > range[q])
            q = axis;

    // Sums of at most 16 values below 2^24 are exact in any order; the sums of squares and
    // products round, so they keep the pixel order, and with it their last bit.
    uint32_t sums[3] = {0, 0, 0};
    for (uint32_t i = 0; i < 16; ++i)
        for (uint32_t a = 0; a < 3; ++a)
            sums[a] += mask & (1u << i) ? ycc[a][i] : 0;
    double sumQ = sums[q], meanQ = sumQ / count;
    double dq[16], sqq = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        // Deviations are stored for all 16 pixels, but those outside the mask are never added to a
        // sum.
        dq[i] = ycc[q][i] - meanQ;
        if (mask & (1u << i))
            sqq += dq[i] * dq[i];
    }
    double ends[2][3];
    // On the main axis the line ends exactly at the extreme pixels; the other axes are evaluated
    // at these two positions.
    ends[0][q] = minYcc[q];
    ends[1][q] = maxYcc[q];
    for (uint32_t a = 0; a < 3; ++a) {
        if (a == q)
            continue;
        double sumA = sums[a];
        double slope = 0, intercept = sumA / count;
        // Below that spread of q the line is flat: a takes its mean.
        if (!(sqq < 1)) {
            double sqa = 0;
            // Deviations from the mean add up to about zero, so the mean of `a` needn't be
            // subtracted for this sum to act as the covariance term.
            for (uint32_t i = 0; i < 16; ++i)
                if (mask & (1u << i))
                    sqa += dq[i] * ycc[a][i];
            // A slope steeper than 100 either way is dropped, and the axis stays flat at its mean.
            if (!(sqa / sqq > 100 || sqa / sqq < -100)) {
                slope = sqa / sqq;
                intercept = (sumA - slope * sumQ) / count;
            }
        }
        ends[0][a] = slope * minYcc[q] + intercept;
        ends[1][a] = slope * maxYcc[q] + intercept;
    }

    EndpointsOfLine(endpoints, ends, count);
}

void ImgDxtBuildPalette(const uint16_t endpoints[2], uint32_t palette[4], uint32_t paletteYcc[4][3],
                        bool transparent) {
    // Equal end points are exempt because a search move can bring one onto the other. They have no
    // order to check and produce the three colour palette in either mode.
    if (endpoints[0] != endpoints[1])
        ASSERT_MSG((endpoints[0] > endpoints[1]) == (!transparent), "(endpoint[0] > endpoint[1]) == (!transparent)");
    ImgDxtColorPalette(endpoints[0], endpoints[1], transparent ? DXT_ALPHA_1BIT : DXT_ALPHA_INTERP, palette);
    for (uint32_t i = 0; i < 4; ++i) {
        // Alpha is cleared so that the entries hold colour alone.
        palette[i] &= 0xFFFFFF;
        ImgDxtRgbToYcc(palette[i], paletteYcc[i]);
    }
}

// Gives each pixel the nearest palette entry and returns the summed distance of the opaque ones.
// The signed sums in `errorSums` are pixel minus entry per channel and tell SearchEndpoints which
// way to move.
uint32_t ImgDxtAssignIndices(uint32_t mask, uint32_t count, const uint32_t* pixels, const uint32_t ycc[3][16],
                             const uint32_t palette[4], const uint32_t paletteYcc[4][3], uint32_t* indices,
                             int32_t errorSums[3]) {
    // Four pixels a step. Distances stay below 2^26, so signed compares order them.
    uint32_t candidates = count == 16 ? 4 : 3;
    const __m128i laneBits = _mm_setr_epi32(1, 2, 4, 8);
    const __m128i transparentIndex = _mm_set1_epi32(3);
    __m128i totals = _mm_setzero_si128();
    __m128i channelSums[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    uint32_t lowBits = 0, highBits = 0;
    for (uint32_t i = 0; i < 16; i += 4) {
        __m128i y = Load4(ycc[0] + i), cb = Load4(ycc[1] + i), cr = Load4(ycc[2] + i);
        __m128i best = Distance4(y, cb, cr, paletteYcc[0]);
        __m128i nearest = _mm_setzero_si128();
        for (uint32_t k = 1; k < candidates; ++k) {
            __m128i error = Distance4(y, cb, cr, paletteYcc[k]);
            // The strict compare leaves ties with the lower index, so an entry 3 that duplicates
            // entry 2 is not chosen for an opaque pixel.
            __m128i nearer = _mm_cmplt_epi32(error, best);
            best = Select4(nearer, error, best);
            nearest = Select4(nearer, _mm_set1_epi32(int32_t(k)), nearest);
        }
        // The four mask bits of this step are spread over the lanes: each lane tests its own bit,
        // and the compare widens it to a full lane mask.
        __m128i opaque = _mm_cmpeq_epi32(_mm_and_si128(_mm_set1_epi32(int32_t(mask >> i)), laneBits), laneBits);
        totals = _mm_add_epi32(totals, _mm_and_si128(opaque, best));
        // Pixels outside the mask get index 3 whatever their colour, and they add nothing to the
        // error.
        nearest = Select4(opaque, nearest, transparentIndex);
        // Shifting by 31 puts bit 0 of each index in the sign position, where movemask collects
        // it; the next line does the same for bit 1 with a shift of 30. Each gathers one bit per
        // pixel, in pixel order.
        lowBits |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(nearest, 31)))) << i;
        highBits |= uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_slli_epi32(nearest, 30)))) << i;
        __m128i opaquePixels = _mm_and_si128(opaque, Load4(pixels + i));
        for (uint32_t c = 0; c < 3; ++c) {
            __m128i channel = _mm_and_si128(opaquePixels, _mm_set1_epi32(0xFF << (8 * c)));
            // Against zero, the sum of absolute differences adds up the bytes of each 64-bit half.
            // Just one byte per pixel survives the mask, so each half gains two pixels' channel
            // values.
            channelSums[c] = _mm_add_epi64(channelSums[c], _mm_sad_epu8(channel, _mm_setzero_si128()));
        }
    }
    *indices = Interleave(lowBits) | Interleave(highBits) << 1;
    // The error sums are the pixels' sums less the chosen entries' sums, each entry counted as
    // often as it was chosen.
    int32_t chosen[4];
    // The mask keeps transparent pixels, which also carry index 3, out of the count. Entry 0 then
    // takes the remainder of the opaque count.
    chosen[3] = int32_t(MathBitCount(lowBits & highBits & mask));
    chosen[2] = int32_t(MathBitCount(~lowBits & highBits & mask));
    chosen[1] = int32_t(MathBitCount(lowBits & ~highBits & mask));
    chosen[0] = int32_t(count) - chosen[1] - chosen[2] - chosen[3];
    for (uint32_t c = 0; c < 3; ++c) {
        // The two 64-bit halves are joined here. The total is at most 16 * 255 = 4080, so the low
        // 32 bits hold it.
        int32_t sum = _mm_cvtsi128_si32(channelSums[c]) + _mm_cvtsi128_si32(_mm_srli_si128(channelSums[c], 8));
        for (uint32_t k = 0; k < 4; ++k)
            sum -= chosen[k] * int32_t((palette[k] >> (8 * c)) & 0xFF);
        errorSums[c] = sum;
    }
    // Two folds add the four lanes: the upper pair onto the lower, then lane 1 onto lane 0.
    totals = _mm_add_epi32(totals, _mm_srli_si128(totals, 8));
    totals = _mm_add_epi32(totals, _mm_srli_si128(totals, 4));
    return uint32_t(_mm_cvtsi128_si32(totals));
}

// Writes one end point word and one index word. A threshold of 0 makes every pixel opaque and
// thereby rules out the three colour mode with its transparent index.
void ImgDxtEncodeColor(uint32_t* endpoints, uint32_t* indices, const uint32_t* pixels, uint32_t alphaThreshold) {
    uint32_t mask = 0, count = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        if (AlphaOf(pixels[i]) >= alphaThreshold) {
            mask |= 1u << i;
            ++count;
        }
    }
    // The comparison covers alpha too, so pixels equal in colour but not in alpha take the general
    // path.
    if (count == 16 && std::all_of(pixels + 1, pixels + 16, [&](uint32_t p) { return p == pixels[0]; })) {
        EncodeSolid(endpoints, indices, pixels[0]);
        return;
    }
    // With nothing opaque there is no line to fit, and the fit would divide by zero. Index 3
    // everywhere is transparent only if c0 < c1, hence d - 1 and d, or 0 and 1 when d is 0.
    if (!count) {
        uint32_t d = Narrow565(pixels[0]);
        uint32_t c0 = d ? d - 1 : 0;
        uint32_t c1 = d ? d : 1;
        *endpoints = c0 | c1 << 16;
        *indices = 0xFFFFFFFF;
        return;
    }

    uint32_t ycc[3][16];
    uint32_t minYcc[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, maxYcc[3] = {0, 0, 0};
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t value[3];
        // Transparent pixels are converted as well, because the fit and the index assignment read
        // all 16 slots. They just don't widen the range.
        YccOf(pixels[i], value);
        bool opaque = mask & (1u << i);
        for (uint32_t a = 0; a < 3; ++a) {
            ycc[a][i] = value[a];
            minYcc[a] = opaque && value[a] < minYcc[a] ? value[a] : minYcc[a];
            maxYcc[a] = opaque && value[a] > maxYcc[a] ? value[a] : maxYcc[a];
        }
    }

    uint16_t candidate[2];
    ImgDxtFitEndpoints(candidate, mask, count, ycc, minYcc, maxYcc);
    SearchEndpoints(
        endpoints, indices, candidate, count,
        [&](const uint32_t palette[4], const uint32_t paletteYcc[4][3], uint32_t* indicesWord, int32_t sums[3]) {
            return ImgDxtAssignIndices(mask, count, pixels, ycc, palette, paletteYcc, indicesWord, sums);
        });
}

void ImgDxtEncodeAlphaExplicit(uint32_t block[2], const uint32_t* pixels) {
    uint64_t bits = 0;
    // Rounds to the nearest of 16 levels, four bits per pixel from the low end: alpha 128 gives
    // 2048 / 255 = 8, which decodes as 17 * 8 = 136.
    for (uint32_t i = 0; i < 16; ++i)
        bits |= uint64_t((15 * AlphaOf(pixels[i]) + 128) / 255) << (4 * i);
    block[0] = uint32_t(bits);
    block[1] = uint32_t(bits >> 32);
}

void ImgDxtEncodeAlphaInterp(uint32_t block[2], const uint32_t* pixels) {
    // Positions along the alpha range, counted from the low end, become block indices. In eight
    // value mode a0 is the high end, so position 0 is index 1, position 7 is index 0, and position
    // i between them is index 8 - i. In six value mode a0 is the low end.
    static const uint32_t remapTable[8] = {1, 7, 6, 5, 4, 3, 2, 0};
    static const uint32_t remapSix[6] = {0, 2, 3, 4, 5, 1};
    uint32_t lo = 255, hi = 0, loIn = 255, hiIn = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        uint32_t a = AlphaOf(pixels[i]);
        lo = a < lo ? a : lo;
        hi = a > hi ? a : hi;
        // `loIn` and `hiIn` span the alphas other than 0 and 255, which the six value mode can
        // store exactly without spending its range on them.
        if (a && a < loIn)
            loIn = a;
        if (a != 255 && a > hiIn)
            hiIn = a;
    }
    uint32_t a0, a1;
    uint64_t indices = 0;
    // Compares step sizes, (hi - lo) / 7 against (hiIn - loIn) / 5, without dividing; a tie goes
    // to eight values. A range of 0 to 255 with inner values 20 to 200 gives 1275 against 1260 and
    // takes six. Requiring hiIn > loIn also ensures hi > lo, so the divisor below isn't zero.
    if (hiIn > loIn && 5 * (hi - lo) <= 7 * (hiIn - loIn)) {
        a0 = hi;
        a1 = lo;
        for (uint32_t i = 0; i < 16; ++i) {
            // (hi - lo) / 14 is half a step, for rounding. With lo 10, hi 150 and alpha 50 this is
            // (10 + 40) * 7 / 140 = 2, remapped to 6, which decodes to 353 / 7 = 50. At alpha hi
            // the result is still 7.
            uint32_t index = ((hi - lo) / 14 + AlphaOf(pixels[i]) - lo) * 7 / (hi - lo);
            ASSERT_MSG(index < 8, "index < arrsize(remapTable)");
            indices |= uint64_t(remapTable[index]) << (3 * i);
        }
    } else {
        // Capping a0 at 254 leaves room for a larger a1, so the divisor is at least 1. A block of
        // nothing but 0 and 255 has no inner values and gets 254 and 255, with codes 6 and 7 doing
        // the work.
        a0 = loIn < 254 ? loIn : 254;
        a1 = hiIn > a0 + 1 ? hiIn : a0 + 1;
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t a = AlphaOf(pixels[i]);
            uint32_t code;
            if (a == 0) {
                code = 6;
            } else if (a == 255) {
                code = 7;
            } else {
                uint32_t index = ((a1 - a0) / 10 + a - a0) * 5 / (a1 - a0);
                ASSERT(index <= 5);
                code = remapSix[index];
            }
            indices |= uint64_t(code) << (3 * i);
        }
    }
    // The two end values fill the low bytes, and the 48 index bits follow from byte 2, split 16
    // and 32 across the words. ImgDxtDecodeAlphaInterp relies on this layout.
    block[0] = a0 | a1 << 8 | uint32_t(indices & 0xFFFF) << 16;
    block[1] = uint32_t(indices >> 16);
}

// Replaces just the alpha byte, so colours already in `pixels` survive. Multiplying a nibble by 17
// maps 0..15 exactly onto 0..255.
void ImgDxtDecodeAlphaExplicit(uint32_t* pixels, const void* block) {
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    uint64_t bits = uint64_t(Load32(bytes)) | uint64_t(Load32(bytes + 4)) << 32;
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & 0xFFFFFF) | uint32_t(17 * ((bits >> (4 * i)) & 0xF)) << 24;
}

void ImgDxtDecodeAlphaInterp(uint32_t* pixels, const void* block) {
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    uint32_t values[8];
    ImgDxtAlphaPalette(bytes[0], bytes[1], values);
    uint64_t bits = Load48(bytes + 2);
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = (pixels[i] & 0xFFFFFF) | values[(bits >> (3 * i)) & 7] << 24;
}

// Writes the alpha half first, if the format has one, then the colour half, and sets `count` to
// the 32-bit words written. `pixels` is also working storage: the scaled and premultiplied modes
// overwrite it.
void ImgDxtEncodeBlock(uint32_t* dest, uint32_t* count, uint32_t* pixels, uint32_t alphaEnc, uint32_t colorMode) {
    uint32_t words = 0;
    if (colorMode == DXT_COLOR_SCALED) {
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t p = pixels[i];
            // The scaled mode discards the incoming alpha and stores the largest channel there.
            // Colour is later divided by it, so dark blocks use more of the 565 range.
            uint32_t m = Blue(p) > Green(p) ? Blue(p) : Green(p);
            m = Red(p) > m ? Red(p) : m;
            pixels[i] = (p & 0xFFFFFF) | m << 24;
        }
    }
    if (alphaEnc == DXT_ALPHA_EXPLICIT || alphaEnc == DXT_ALPHA_INTERP) {
        if (alphaEnc == DXT_ALPHA_EXPLICIT)
            ImgDxtEncodeAlphaExplicit(dest, pixels);
        else
            ImgDxtEncodeAlphaInterp(dest, pixels);
        words = 2;
    }
    if (colorMode != DXT_COLOR_NONE) {
        if (colorMode == DXT_COLOR_PREMULTIPLIED || colorMode == DXT_COLOR_SCALED) {
            // Scale by the alpha a decoder will see, not the alpha asked for.
            if (alphaEnc == DXT_ALPHA_EXPLICIT)
                ImgDxtDecodeAlphaExplicit(pixels, dest);
            else if (alphaEnc == DXT_ALPHA_INTERP)
                ImgDxtDecodeAlphaInterp(pixels, dest);
            for (uint32_t i = 0; i < 16; ++i) {
                uint32_t p = pixels[i], a = Alpha(p);
                uint32_t c[3] = {Blue(p), Green(p), Red(p)};
                for (uint32_t& v : c) {
                    if (colorMode == DXT_COLOR_PREMULTIPLIED) {
                        // The product rounds to nearest and can't exceed 255: the largest case is
                        // (65025 + 128) / 255 = 255.
                        v = (v * a + 128) / 255;
                    } else {
                        // With alpha 200, channels 200, 100 and 50 become 255, 128 and 64. The
                        // decoded alpha can be smaller than the largest channel, so the quotient
                        // may pass 255 and is clamped. Alpha 0 gives black, which avoids the
                        // division.
                        v = a ? (v * 255 + a / 2) / a : 0;
                        v = v > 255 ? 255 : v;
                    }
                }
                pixels[i] = Pack(c[0], c[1], c[2], a);
            }
        }
        // One bit alpha counts a pixel as opaque from 128 up. The other encodings pass 0, because
        // their alpha has its own block and the colour half must not use the transparent index.
        ImgDxtEncodeColor(dest + words, dest + words + 1, pixels, alphaEnc == DXT_ALPHA_1BIT ? 128 : 0);
        words += 2;
    }
    *count = words;
}

void ImgDxtDecodeBlock(uint32_t* pixels, const void* block, uint32_t alphaEnc, uint32_t colorMode) {
    const uint8_t* bytes = static_cast<const uint8_t*>(block);
    if (alphaEnc != DXT_ALPHA_1BIT && alphaEnc != DXT_ALPHA_EXPLICIT && alphaEnc != DXT_ALPHA_INTERP)
        ASSERT_NO_SWITCH_CASE(alphaEnc);
    // The alpha block comes first, so the colour half starts at byte 8 unless alpha lives in the
    // colour indices.
    const uint8_t* color = alphaEnc == DXT_ALPHA_1BIT ? bytes : bytes + 8;
    // Without a colour half the palette and indices stay 0, so the colours come out black and
    // nothing past the alpha block is read.
    uint32_t palette[4] = {0, 0, 0, 0};
    uint32_t indices = 0;
    if (colorMode != DXT_COLOR_NONE) {
        uint32_t ends = Load32(color);
        ImgDxtColorPalette(ends & 0xFFFF, ends >> 16, alphaEnc, palette);
        indices = Load32(color + 4);
    }
    for (uint32_t i = 0; i < 16; ++i)
        pixels[i] = palette[(indices >> (2 * i)) & 3];
    // This must follow the palette lookup, which writes whole pixels and would erase the alpha.
    if (alphaEnc == DXT_ALPHA_EXPLICIT)
        ImgDxtDecodeAlphaExplicit(pixels, bytes);
    else if (alphaEnc == DXT_ALPHA_INTERP)
        ImgDxtDecodeAlphaInterp(pixels, bytes);

    if (colorMode == DXT_COLOR_PREMULTIPLIED) {
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t p = pixels[i], a = Alpha(p);
            // Colour can't be recovered at alpha 0, so the pixel stays as decoded.
            if (!a)
                continue;
            uint32_t c[3] = {Blue(p), Green(p), Red(p)};
            for (uint32_t& v : c) {
                v = (v * 255 + a / 2) / a;
                v = v > 255 ? 255 : v;
            }
            pixels[i] = Pack(c[0], c[1], c[2], a);
        }
    } else if (colorMode == DXT_COLOR_SCALED) {
        for (uint32_t i = 0; i < 16; ++i) {
            uint32_t p = pixels[i], a = Alpha(p);
            // Undoes the encoder's division: a channel of 255 at alpha 200 returns to 200. Alpha
            // only carried the scale, so the result is opaque.
            pixels[i] = Pack((Blue(p) * a + 128) / 255, (Green(p) * a + 128) / 255, (Red(p) * a + 128) / 255, 255);
        }
    }
}

void ImgDxtAlphaBlockSolid(uint32_t block[2], uint32_t alpha) {
    ASSERT(alpha <= 0xff);
    // Equal end values with index 0 everywhere decode to exactly `alpha`, whichever mode their
    // order selects.
    block[0] = alpha | alpha << 8;
    block[1] = 0;
}

// Builds a one colour block without a search. `u` and `t` collect the nearer and the farther field
// value of each channel, and one shared index then has to serve all three channels.
void ImgDxtColorBlockSolid(uint32_t block[2], uint32_t color, bool allowThreeColor) {
    // Per channel (blue, green, red): the two nearest field values and where the colour lies
    // between them, in twelfths.
    const uint32_t bits[3] = {5, 6, 5};
    const uint32_t shifts[3] = {0, 5, 11};
    uint32_t value[3] = {Blue(color), Green(color), Red(color)};
    uint32_t first[3], second[3], frac[3];
    uint32_t sum = 0, w = 0;
    for (uint32_t c = 0; c < 3; ++c) {
        uint32_t x = value[c];
        uint32_t floor = bits[c] == 5 ? (x - (x >> 5)) >> 3 : (x - (x >> 6)) >> 2;
        uint32_t max = (1u << bits[c]) - 1;
        auto widen = [&](uint32_t f) { return bits[c] == 5 ? ImgPrec5To8(f) : ImgPrec6To8(f); };
        // The highest field value has no upper neighbour, so its fraction is set to 0 instead of
        // widening a value outside the field.
        frac[c] = floor == max ? 0 : (x - widen(floor)) * 12 / (widen(floor + 1) - widen(floor));
        // Within two twelfths of a field value both ends take it. Otherwise `first` is the nearer
        // neighbour and `second` the other, so the distance from `first` is between 2 and 6
        // twelfths.
        if (frac[c] < 2) {
            first[c] = second[c] = floor;
        } else if (frac[c] < 6) {
            first[c] = floor;
            second[c] = floor + 1;
        } else if (frac[c] < 10) {
            first[c] = floor + 1;
            second[c] = floor;
        } else {
            first[c] = second[c] = floor + 1;
        }
        if (first[c] != second[c]) {
            ++w;
            sum += first[c] == floor ? frac[c] : 12 - frac[c];
        }
    }
    // The rounded mean distance from `u` towards `t`, over the channels whose ends differ.
    // Distances of 3 and 6 give (9 + 1) / 2 = 5.
    uint32_t v = w ? (sum + w / 2) / w : 0;
    // The midpoint entry suits a distance near 6 twelfths. It is also exact when no channel
    // differs, as the mean of two equal end points is that same colour.
    bool threeColor = allowThreeColor && (v == 5 || v == 6 || w == 0);
    uint32_t u = 0, t = 0;
    for (uint32_t c = 0; c < 3; ++c) {
        u |= first[c] << shifts[c];
        t |= second[c] << shifts[c];
    }
    // Equal end points would select the three colour mode, so one is moved by a step and `v`
    // points at the untouched one: 12 for `t`, 0 for `u`. Moving `u` down at 0xFFFF keeps `t` from
    // overflowing.
    if (!w && !threeColor) {
        if (t == 0xFFFF) {
            v = 12;
            --u;
        } else {
            v = 0;
            ++t;
        }
    }
    if (threeColor) {
        // Smaller or equal first selects the three colour mode, where index 2 is the midpoint.
        uint32_t c0 = t >= u ? u : t;
        uint32_t c1 = t >= u ? t : u;
        block[0] = c0 | c1 << 16;
        block[1] = 0xAAAAAAAA;
        return;
    }
    uint32_t c0 = u > t ? u : t;
    uint32_t c1 = u > t ? t : u;
    // `v` is measured from `u`, so it is mirrored when the ordering puts `t` first.
    uint32_t b = c0 == u ? v : 12 - v;
    // Picks the entry nearest to `b`: the four lie at 0, 4, 8 and 12 twelfths from c0 and have
    // indices 0, 2, 3 and 1. With v = 4 and `t` first, b is 8 and the index is 3.
    uint32_t index = b <= 1 ? 0 : b <= 5 ? 2 : b <= 9 ? 3 : 1;
    block[0] = c0 | c1 << 16;
    block[1] = index * 0x55555555u;
}

uint32_t ImgUnpremultiplyPixel(uint32_t pixel) {
    uint32_t a = Alpha(pixel);
    if (!a)
        return pixel;
    uint32_t c[3] = {Blue(pixel), Green(pixel), Red(pixel)};
    for (uint32_t& v : c) {
        // This truncates where ImgDxtDecodeBlock rounds: channel 50 at alpha 200 gives 63 here and
        // 64 there, so the two aren't interchangeable bit for bit. The clamp handles colours
        // larger than their alpha.
        v = v * 255 / a;
        v = v > 255 ? 255 : v;
    }
    return Pack(c[0], c[1], c[2], a);
}

uint32_t ImgDxtBlockBytes(uint32_t format) {
    // The 8-byte formats have a single half: colour with one bit alpha, or alpha alone. Any other
    // value is answered with 16, with no check that it is a DXT format.
    return (format == GR_FORMAT_DXT1 || format == GR_FORMAT_DXTA) ? 8 : 16;
}

// Maps a format to the pair that the block encoder and decoder take. An unlisted format reaches
// the assertion, and this function then assigns neither output.
void ImgDxtGetEncoding(uint32_t format, uint32_t* alphaEnc, uint32_t* colorMode) {
    switch (format) {
        case GR_FORMAT_DXT1: *alphaEnc = DXT_ALPHA_1BIT; *colorMode = DXT_COLOR_PLAIN; return;
        case GR_FORMAT_DXT2: *alphaEnc = DXT_ALPHA_EXPLICIT; *colorMode = DXT_COLOR_PREMULTIPLIED; return;
        case GR_FORMAT_DXT3: *alphaEnc = DXT_ALPHA_EXPLICIT; *colorMode = DXT_COLOR_PLAIN; return;
        case GR_FORMAT_DXT4: *alphaEnc = DXT_ALPHA_INTERP; *colorMode = DXT_COLOR_PREMULTIPLIED; return;
        case GR_FORMAT_DXT5: *alphaEnc = DXT_ALPHA_INTERP; *colorMode = DXT_COLOR_PLAIN; return;
        case GR_FORMAT_DXTA: *alphaEnc = DXT_ALPHA_INTERP; *colorMode = DXT_COLOR_NONE; return;
        case GR_FORMAT_DXTL: *alphaEnc = DXT_ALPHA_INTERP; *colorMode = DXT_COLOR_SCALED; return;
        case GR_FORMAT_DXTN: *alphaEnc = DXT_ALPHA_INTERP; *colorMode = DXT_COLOR_PLAIN; return;
        default: ASSERT_NO_SWITCH_CASE(format);
    }
}
