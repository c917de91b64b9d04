// The transforms and the synthesis filter bank of mp3int.h: each granule's 576 lines per channel
// become 18 slots of 32 subband samples (inverse MDCT, windows, overlap-add) and then 576 PCM
// samples per channel.
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "sound/mp3/mp3int.h"

namespace {

// The first 257 coefficients of the standard's synthesis window, in units of 2^-16; the rest
// follow by its symmetry (window[512 - i] is -window[i], or +window[i] at multiples of 64).
const int32_t s_windowHalf[257] = {
    0, -1, -1, -1, -1, -1, -1, -2, -2, -2, -2, -3, -3, -4, -4, -5,
    -5, -6, -7, -7, -8, -9, -10, -11, -13, -14, -16, -17, -19, -21, -24, -26,
    -29, -31, -35, -38, -41, -45, -49, -53, -58, -63, -68, -73, -79, -85, -91, -97,
    -104, -111, -117, -125, -132, -139, -147, -154, -161, -169, -176, -183, -190, -196, -202, -208,
    213, 218, 222, 225, 227, 228, 228, 227, 224, 221, 215, 208, 200, 189, 177, 163,
    146, 127, 106, 83, 57, 29, -2, -36, -72, -111, -153, -197, -244, -294, -347, -401,
    -459, -519, -581, -645, -711, -779, -848, -919, -991, -1064, -1137, -1210, -1283, -1356, -1428, -1498,
    -1567, -1634, -1698, -1759, -1817, -1870, -1919, -1962, -2001, -2032, -2057, -2075, -2085, -2087, -2080, -2063,
    2037, 2000, 1952, 1893, 1822, 1739, 1644, 1535, 1414, 1280, 1131, 970, 794, 605, 402, 185,
    -45, -288, -545, -814, -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351, -3705, -4063, -4425, -4788,
    -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910, -8209, -8491, -8755, -8998, -9219, -9416, -9585,
    -9727, -9838, -9916, -9959, -9966, -9935, -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134,
    6574, 5959, 5288, 4561, 3776, 2935, 2037, 1082, 70, -998, -2122, -3300, -4533, -5818, -7154, -8540,
    -9975, -11455, -12980, -14548, -16155, -17799, -19478, -21189, -22929, -24694, -26482, -28289, -30112, -31947, -33791, -35640,
    -37489, -39336, -41176, -43006, -44821, -46617, -48390, -50137, -51853, -53534, -55178, -56778, -58333, -59838, -61289, -62684,
    -64019, -65290, -66494, -67629, -68692, -69679, -70590, -71420, -72169, -72835, -73415, -73908, -74313, -74630, -74856, -74992,
    75038,
};

// Tables the SSE loops read with aligned loads: the synthesis window, the long blocks' windows
// (with the sign of the mirrored outputs), the transforms' distinct cosines, and the 32-point
// cosine transform's by input subband.
alignas(32) float s_window[512];
alignas(32) float s_blockWindow[4][36];  // block types 0, 1 and 3; the slot of type 2 is unused
alignas(32) Mp3LongCosines s_longCosines;
alignas(32) float s_shortWindow[12];
alignas(32) Mp3ShortCosines s_shortCosines;
alignas(32) float s_dct32[32][32];

const double MP3_PI = 3.14159265358979323846;

}  // namespace

// The kernels' loops over their sums carry an unroll pragma: left as loops, the sums live in
// memory and every addition waits on a store.

// Outputs 3 to 5 of the 12-point transform are 2 down to 0 negated, and 9 to 11 equal 8 down to
// 6. The windows' results are added where they overlap in window order, onto zero.
void Mp3ImdctShortSse2(const float (*lines)[MP3_LANES], const Mp3ShortCosines& cosines, const float* window,
                       float (*result)[MP3_LANES]) {
    for (int lane = 0; lane < MP3_LANES; lane += 4) {
        for (int i = 0; i < 36; ++i)
            _mm_store_ps(result[i] + lane, _mm_setzero_ps());
        for (int w = 0; w < 3; ++w) {
            __m128 x[6];
#pragma GCC unroll 9
            for (int k = 0; k < 6; ++k)
                x[k] = _mm_load_ps(lines[6 * w + k] + lane);
#pragma GCC unroll 9
            for (int d = 0; d < 6; ++d) {
                __m128 sum = _mm_mul_ps(x[0], _mm_load_ps(cosines[d][0]));
                for (int k = 1; k < 6; ++k)
                    sum = _mm_add_ps(sum, _mm_mul_ps(x[k], _mm_load_ps(cosines[d][k])));
                int output = d < 3 ? d : d + 3;
                int mirror = d < 3 ? 5 - d : 17 - output;
                float* at = result[6 + 6 * w + output] + lane;
                _mm_store_ps(at, _mm_add_ps(_mm_load_ps(at), _mm_mul_ps(sum, _mm_set1_ps(window[output]))));
                at = result[6 + 6 * w + mirror] + lane;
                _mm_store_ps(at, _mm_add_ps(_mm_load_ps(at), _mm_mul_ps(sum, _mm_set1_ps(window[mirror]))));
            }
        }
    }
}

namespace {

// The outputs of the 36-point transform mirror each other: output 17 - i is output i negated and
// output 53 - i equals output i, so only outputs 0 to 8 and 18 to 26 are summed, nine at a time.
// Each lane sums its products in the order of the lines, as one subband's transform alone would.
void Mp3ImdctLongSse2(const float (*lines)[MP3_LANES], const Mp3LongCosines& cosines, const float* window,
                      float (*result)[MP3_LANES]) {
    for (int lane = 0; lane < MP3_LANES; lane += 4) {
        for (int half = 0; half < 2; ++half) {
            const int first = 9 * half;
            __m128 sum[9];
            __m128 x = _mm_load_ps(lines[0] + lane);
#pragma GCC unroll 9
            for (int d = 0; d < 9; ++d)
                sum[d] = _mm_mul_ps(x, _mm_load_ps(cosines[0][first + d]));
            for (int k = 1; k < 18; ++k) {
                x = _mm_load_ps(lines[k] + lane);
#pragma GCC unroll 9
                for (int d = 0; d < 9; ++d)
                    sum[d] = _mm_add_ps(sum[d], _mm_mul_ps(x, _mm_load_ps(cosines[k][first + d])));
            }
#pragma GCC unroll 9
            for (int d = 0; d < 9; ++d) {
                int output = 18 * half + d;
                int mirror = 18 * half + 17 - d;
                _mm_store_ps(result[output] + lane, _mm_mul_ps(sum[d], _mm_set1_ps(window[output])));
                _mm_store_ps(result[mirror] + lane, _mm_mul_ps(sum[d], _mm_set1_ps(window[mirror])));
            }
        }
    }
}

// Two slots at a time, so that their sums interleave rather than wait on each other.
void Mp3Dct32Sse2(const float (*slots)[32], uint32_t bands, const float (*dct32)[32], float (*x)[32]) {
    for (int t = 0; t < 18; t += 2) {
        for (int m = 0; m < 32; m += 16) {
            __m128 a[4], b[4];
            __m128 sampleA = _mm_set1_ps(slots[t][0]);
            __m128 sampleB = _mm_set1_ps(slots[t + 1][0]);
#pragma GCC unroll 9
            for (int v = 0; v < 4; ++v) {
                __m128 c = _mm_load_ps(dct32[0] + m + 4 * v);
                a[v] = _mm_mul_ps(sampleA, c);
                b[v] = _mm_mul_ps(sampleB, c);
            }
            for (uint32_t k = 1; k < bands; ++k) {
                sampleA = _mm_set1_ps(slots[t][k]);
                sampleB = _mm_set1_ps(slots[t + 1][k]);
#pragma GCC unroll 9
                for (int v = 0; v < 4; ++v) {
                    __m128 c = _mm_load_ps(dct32[k] + m + 4 * v);
                    a[v] = _mm_add_ps(a[v], _mm_mul_ps(sampleA, c));
                    b[v] = _mm_add_ps(b[v], _mm_mul_ps(sampleB, c));
                }
            }
#pragma GCC unroll 9
            for (int v = 0; v < 4; ++v) {
                _mm_store_ps(x[t] + m + 4 * v, a[v]);
                _mm_store_ps(x[t + 1] + m + 4 * v, b[v]);
            }
        }
    }
}

// All 32 sums at once, so that their chains of additions interleave.
void Mp3WindowSse2(const float* ring, uint32_t slot, const float* window, float* sums) {
    __m128 sum[8];
#pragma GCC unroll 8
    for (int v = 0; v < 8; ++v)
        sum[v] = _mm_setzero_ps();
    for (int p = 0; p < 8; ++p) {
        const float* even = ring + ((slot + 2 * p) & 15) * 64;
        const float* odd = ring + ((slot + 2 * p + 1) & 15) * 64 + 32;
        const float* w = window + 64 * p;
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v)
            sum[v] = _mm_add_ps(sum[v], _mm_mul_ps(_mm_load_ps(even + 4 * v), _mm_load_ps(w + 4 * v)));
#pragma GCC unroll 8
        for (int v = 0; v < 8; ++v)
            sum[v] = _mm_add_ps(sum[v], _mm_mul_ps(_mm_load_ps(odd + 4 * v), _mm_load_ps(w + 32 + 4 * v)));
    }
#pragma GCC unroll 8
    for (int v = 0; v < 8; ++v)
        _mm_storeu_ps(sums + 4 * v, sum[v]);
}

const Mp3SynthKernels MP3_KERNELS_SSE2 = {Mp3ImdctLongSse2, Mp3ImdctShortSse2, Mp3Dct32Sse2, Mp3WindowSse2};
const Mp3SynthKernels* s_kernels = &MP3_KERNELS_SSE2;

// The transforms of the eight subbands from `sb0` into `result`. A mixed block's first two
// subbands are long blocks of type 0, the rest short.
void Mp3TransformGroup(const float* lines, uint32_t sb0, bool shortBlocks, bool mixed, int longType,
                       float (*result)[MP3_LANES]) {
    // Four lines of four subbands at a time, turned by a 4 x 4 transpose; the last four lines
    // start at 14, so lines 14 and 15 are written twice.
    alignas(32) float in[18][MP3_LANES];
    for (uint32_t lane = 0; lane < MP3_LANES; lane += 4) {
        const float* subband = lines + 18 * (sb0 + lane);
        for (uint32_t k : {0u, 4u, 8u, 12u, 14u}) {
            __m128 a = _mm_loadu_ps(subband + k);
            __m128 b = _mm_loadu_ps(subband + 18 + k);
            __m128 c = _mm_loadu_ps(subband + 36 + k);
            __m128 d = _mm_loadu_ps(subband + 54 + k);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_store_ps(in[k] + lane, a);
            _mm_store_ps(in[k + 1] + lane, b);
            _mm_store_ps(in[k + 2] + lane, c);
            _mm_store_ps(in[k + 3] + lane, d);
        }
    }
    if (!shortBlocks) {
        s_kernels->imdctLong(in, s_longCosines, s_blockWindow[longType & 3], result);
        return;
    }
    s_kernels->imdctShort(in, s_shortCosines, s_shortWindow, result);
    if (mixed && sb0 == 0) {
        alignas(32) float longResult[36][MP3_LANES];
        s_kernels->imdctLong(in, s_longCosines, s_blockWindow[0], longResult);
        for (int i = 0; i < 36; ++i) {
            result[i][0] = longResult[i][0];
            result[i][1] = longResult[i][1];
        }
    }
}

// Outputs 0 to 17 of the group's transforms plus the overlap go to the slots, the odd ones of
// odd subbands negated (the frequency inversion); outputs 18 to 35 become the overlap.
void Mp3OverlapAdd(const float (*result)[MP3_LANES], uint32_t sb0, float (*overlap)[32], float (*slots)[32]) {
    const __m128 oddLanes = _mm_castsi128_ps(_mm_set_epi32(int32_t(0x80000000), 0, int32_t(0x80000000), 0));
    for (int i = 0; i < 18; ++i) {
        __m128 inversion = (i & 1) ? oddLanes : _mm_setzero_ps();
        for (int lane = 0; lane < MP3_LANES; lane += 4) {
            // The stream record, and so the overlap, is only as aligned as the heap makes it.
            float* held = overlap[i] + sb0 + lane;
            __m128 sum = _mm_add_ps(_mm_load_ps(result[i] + lane), _mm_loadu_ps(held));
            _mm_store_ps(slots[i] + sb0 + lane, _mm_xor_ps(sum, inversion));
            _mm_storeu_ps(held, _mm_load_ps(result[18 + i] + lane));
        }
    }
}

// One subband through the group transforms, in its own lane, for the test hooks.
void Mp3TransformSubband(const float* in, int subband, float* out, float* overlap, bool shortBlocks, int blockType) {
    float lines[576] = {};
    memcpy(lines + 18 * subband, in, 18 * sizeof(float));
    alignas(16) float overlaps[18][32] = {};
    alignas(16) float slots[18][32];
    for (int i = 0; i < 18; ++i)
        overlaps[i][subband] = overlap[i];
    uint32_t sb0 = uint32_t(subband) & ~uint32_t(MP3_LANES - 1);
    alignas(32) float result[36][MP3_LANES];
    Mp3TransformGroup(lines, sb0, shortBlocks, false, blockType, result);
    Mp3OverlapAdd(result, sb0, overlaps, slots);
    for (int i = 0; i < 18; ++i) {
        out[i] = slots[i][subband];
        overlap[i] = overlaps[i][subband];
    }
}

// How many subbands, from the lowest, hold a nonzero sample in some slot; at least 1. The
// encoder's low-pass leaves the top ones silent, and the matrixing need not sum them.
uint32_t Mp3CountBands(const float (*slots)[32]) {
    const __m128i magnitude = _mm_set1_epi32(0x7FFFFFFF);
    uint32_t nonzero = 0;
    for (int v = 0; v < 8; ++v) {
        __m128i any = _mm_setzero_si128();
        for (int t = 0; t < 18; ++t)
            any = _mm_or_si128(any, _mm_load_si128(reinterpret_cast<const __m128i*>(slots[t] + 4 * v)));
        __m128i zero = _mm_cmpeq_epi32(_mm_and_si128(any, magnitude), _mm_setzero_si128());
        nonzero |= (uint32_t(_mm_movemask_ps(_mm_castsi128_ps(zero))) ^ 15u) << (4 * v);
    }
    return nonzero ? 32 - uint32_t(__builtin_clz(nonzero)) : 1;
}

// The 64 matrixing values of one slot from its 32 cosine sums, as the standard's matrixing
// gives them: v[i] = x[16 + i] for i below 16, v[16] = 0, v[i] = -x[48 - i] up to 47 and
// v[i] = -x[i - 48] from 48 on.
void Mp3StoreMatrixing(const float* x, float* v) {
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int q = 0; q < 4; ++q) {
        _mm_store_ps(v + 4 * q, _mm_load_ps(x + 16 + 4 * q));
        _mm_store_ps(v + 48 + 4 * q, _mm_xor_ps(_mm_load_ps(x + 4 * q), sign));
    }
    // v[16..19] = 0, -x[31], -x[30], -x[29]; then each four v[16 + 4q..] = -x[32 - 4q] down to -x[29 - 4q].
    __m128 top = _mm_shuffle_ps(_mm_load_ps(x + 28), _mm_load_ps(x + 28), _MM_SHUFFLE(0, 1, 2, 3));
    __m128 first = _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(top), 4));
    _mm_store_ps(v + 16, _mm_xor_ps(first, sign));
    for (int q = 1; q < 8; ++q) {
        __m128 four = _mm_loadu_ps(x + 29 - 4 * q);
        _mm_store_ps(v + 16 + 4 * q, _mm_xor_ps(_mm_shuffle_ps(four, four, _MM_SHUFFLE(0, 1, 2, 3)), sign));
    }
}

// Converts 32 sums to 16-bit samples at `out`: scaled to full range, clipped, rounded to nearest
// (the processor's default mode).
void Mp3ToSamples(const float* sums, int16_t* out) {
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    for (int v = 0; v < 32; v += 8) {
        __m128 a = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(sums + v), scale), high), low);
        __m128 b = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(sums + v + 4), scale), high), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + v), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
}

// Interleaves the two channels' 576 samples into stereo PCM.
void Mp3Interleave(const int16_t (*channelPcm)[576], int16_t* pcm) {
    for (int i = 0; i < 576; i += 8) {
        __m128i left = _mm_load_si128(reinterpret_cast<const __m128i*>(channelPcm[0] + i));
        __m128i right = _mm_load_si128(reinterpret_cast<const __m128i*>(channelPcm[1] + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * i), _mm_unpacklo_epi16(left, right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pcm + 2 * i + 8), _mm_unpackhi_epi16(left, right));
    }
}

}  // namespace

void Mp3StartupSynth() {
    Mp3TestUseBaseKernels(false);
    for (int i = 0; i < 512; ++i) {
        int32_t v;
        if (i <= 256)
            v = s_windowHalf[i];
        else
            v = (i % 64 == 0) ? s_windowHalf[512 - i] : -s_windowHalf[512 - i];
        s_window[i] = float(v / 65536.0);
    }
    for (int i = 0; i < 36; ++i) {
        double full = std::sin((i + 0.5) * MP3_PI / 36);
        double start = i < 18 ? full : i < 24 ? 1.0 : i < 30 ? std::sin((i - 18 + 0.5) * MP3_PI / 12) : 0.0;
        double stop = i < 6 ? 0.0 : i < 12 ? std::sin((i - 6 + 0.5) * MP3_PI / 12) : i < 18 ? 1.0 : full;
        // Outputs 9 to 17 are kept as the negated mirror of 8 down to 0: their window entries
        // take the sign.
        double sign = (i >= 9 && i < 18) ? -1.0 : 1.0;
        s_blockWindow[0][i] = float(sign * full);
        s_blockWindow[1][i] = float(sign * start);
        s_blockWindow[3][i] = float(sign * stop);
        s_blockWindow[2][i] = s_blockWindow[0][i];
    }
    for (int d = 0; d < 18; ++d) {
        int output = d < 9 ? d : d + 9;
        for (int k = 0; k < 18; ++k)
            for (float& lane : s_longCosines[k][d])
                lane = float(std::cos(MP3_PI / 72 * (2 * output + 1 + 18) * (2 * k + 1)));
    }
    for (int i = 0; i < 12; ++i)
        s_shortWindow[i] = float((i >= 3 && i < 6 ? -1.0 : 1.0) * std::sin((i + 0.5) * MP3_PI / 12));
    for (int d = 0; d < 6; ++d) {
        int output = d < 3 ? d : d + 3;
        for (int k = 0; k < 6; ++k)
            for (float& lane : s_shortCosines[d][k])
                lane = float(std::cos(MP3_PI / 24 * (2 * output + 1 + 6) * (2 * k + 1)));
    }
    for (int m = 0; m < 32; ++m)
        for (int k = 0; k < 32; ++k)
            s_dct32[k][m] = float(std::cos(m * (2 * k + 1) * MP3_PI / 64));
}

void Mp3TestUseBaseKernels(bool on) {
    const Mp3SynthKernels* avx = on ? nullptr : Mp3GetSynthKernelsAvx();
    s_kernels = avx ? avx : &MP3_KERNELS_SSE2;
}

void Mp3LongTransform(const float* in, int subband, float* out, float* overlap, int blockType) {
    Mp3TransformSubband(in, subband, out, overlap, false, blockType);
}

void Mp3ShortTransform(const float* in, int subband, float* out, float* overlap) {
    Mp3TransformSubband(in, subband, out, overlap, true, 0);
}

void Mp3SynthGranule(Mp3Stream* mp, int gr, float lines[2][576], int16_t* pcm) {
    uint32_t channels = mp->channels;

    // Subbands above the last nonzero line of both channels need no transform: their output is
    // the overlap alone.
    uint32_t limit = 1;
    for (uint32_t ch = 0; ch < channels; ++ch) {
        const Mp3GranuleInfo& g = mp->granule[gr][ch];
        if (g.window_switching_flag && g.block_type == 2) {
            limit = 32;
            break;
        }
        // Alias reduction carries the last eight lines of a subband into the first eight of the
        // next, so the subband after the last filled line may hold values too.
        uint32_t filled = mp->filledLines[ch];
        uint32_t bands = filled == 0 ? 1 : (filled - 1 + 8) / 18 + 1;
        if (bands > limit)
            limit = bands;
    }
    if (limit > 32)
        limit = 32;

    // Stereo is made channel by channel and interleaved at the end; mono goes straight out.
    alignas(16) int16_t channelPcm[2][576];
    for (uint32_t ch = 0; ch < channels; ++ch) {
        const Mp3GranuleInfo& g = mp->granule[gr][ch];
        bool shortBlocks = g.window_switching_flag && g.block_type == 2;
        int longType = g.window_switching_flag && !shortBlocks ? int(g.block_type) : 0;
        // Groups above the limit transform nothing: their output is the overlap alone. Below it,
        // a group's subbands past the limit have zero lines and so add nothing to the overlap.
        alignas(16) float slots[18][32];
        for (uint32_t sb0 = 0; sb0 < 32; sb0 += MP3_LANES) {
            alignas(32) float result[36][MP3_LANES];
            if (sb0 < limit)
                Mp3TransformGroup(lines[ch], sb0, shortBlocks, g.mixed_block_flag, longType, result);
            else
                memset(result, 0, sizeof(result));
            Mp3OverlapAdd(result, sb0, mp->overlap[ch], slots);
        }

        // Polyphase synthesis: per slot, the 32-point cosine transform gives the 64 matrixing
        // values (folded by their symmetry), kept in a ring of the 16 most recent; the window
        // sums them into 32 samples.
        // x[t][m] = sum over k of slots[t][k] cos(m (2k + 1) pi / 64).
        alignas(16) float x[18][32];
        s_kernels->dct32(slots, Mp3CountBands(slots), s_dct32, x);
        float* ring = mp->synth + ch * 16 * 64;
        int16_t* out = channels == 1 ? pcm : channelPcm[ch];
        for (int t = 0; t < 18; ++t) {
            uint32_t slot = mp->synthSlot[ch] = (mp->synthSlot[ch] + 15) & 15;
            Mp3StoreMatrixing(x[t], ring + slot * 64);
            // out[j] = sum over the 8 pairs of recent vectors of their window products.
            float sums[32];
            s_kernels->window(ring, slot, s_window, sums);
            Mp3ToSamples(sums, out + 32 * t);
        }
    }
    if (channels == 2)
        Mp3Interleave(channelPcm, pcm);
}
