// The transforms and the synthesis filter bank of mp3int.h: each granule's 576 lines per channel
// become 18 slots of 32 subband samples (inverse MDCT, windows, overlap-add) and then 576 PCM
// samples per channel.
#include <cmath>
#include <cstring>
#include <emmintrin.h>

#include "engine/sound/mp3/mp3int.h"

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

// Tables the SSE loops read with aligned loads: the synthesis window, the inverse MDCT's cosines
// by input line (36 outputs each), and the 32-point cosine transform's by input subband.
alignas(32) float s_window[512];
alignas(32) float s_blockWindow[4][36];  // block types 0, 1 and 3; the slot of type 2 is unused
alignas(32) float s_cos36[18][36];
alignas(32) float s_dct32[32][32];
float s_shortWindow[12];
float s_cos12[12][6];

const double MP3_PI = 3.14159265358979323846;

void Mp3Imdct36Sse2(const float* in, const float (*cos36)[36], const float* window, float* result) {
    __m128 sum[9];
    for (int v = 0; v < 9; ++v)
        sum[v] = _mm_setzero_ps();
    for (int k = 0; k < 18; ++k) {
        if (in[k] == 0)
            continue;
        __m128 line = _mm_set1_ps(in[k]);
        const float* c = cos36[k];
        for (int v = 0; v < 9; ++v)
            sum[v] = _mm_add_ps(sum[v], _mm_mul_ps(line, _mm_load_ps(c + 4 * v)));
    }
    for (int v = 0; v < 9; ++v)
        _mm_storeu_ps(result + 4 * v, _mm_mul_ps(sum[v], _mm_load_ps(window + 4 * v)));
}

void Mp3Dct32Sse2(const float* samples, uint32_t stride, const float (*dct32)[32], float* x) {
    __m128 x4[8];
    for (int v = 0; v < 8; ++v)
        x4[v] = _mm_setzero_ps();
    for (int k = 0; k < 32; ++k) {
        float sample = samples[k * stride];
        if (sample == 0)
            continue;
        __m128 broadcast = _mm_set1_ps(sample);
        const float* c = dct32[k];
        for (int v = 0; v < 8; ++v)
            x4[v] = _mm_add_ps(x4[v], _mm_mul_ps(broadcast, _mm_load_ps(c + 4 * v)));
    }
    for (int v = 0; v < 8; ++v)
        _mm_storeu_ps(x + 4 * v, x4[v]);
}

void Mp3WindowSse2(const float* ring, uint32_t slot, const float* window, float* sums) {
    for (int j = 0; j < 32; j += 4) {
        __m128 sum = _mm_setzero_ps();
        for (int p = 0; p < 8; ++p) {
            const float* even = ring + ((slot + 2 * p) & 15) * 64;
            const float* odd = ring + ((slot + 2 * p + 1) & 15) * 64;
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(even + j), _mm_load_ps(window + 64 * p + j)));
            sum = _mm_add_ps(sum, _mm_mul_ps(_mm_load_ps(odd + 32 + j), _mm_load_ps(window + 64 * p + 32 + j)));
        }
        _mm_storeu_ps(sums + j, sum);
    }
}

const Mp3SynthKernels MP3_KERNELS_SSE2 = {Mp3Imdct36Sse2, Mp3Dct32Sse2, Mp3WindowSse2};
const Mp3SynthKernels* s_kernels = &MP3_KERNELS_SSE2;

void Mp3OverlapAdd(const float* result, int subband, float* out, float* overlap) {
    for (int i = 0; i < 18; ++i) {
        out[i] = result[i] + overlap[i];
        overlap[i] = result[18 + i];
    }
    if (subband & 1)
        for (int i = 1; i < 18; i += 2)
            out[i] = -out[i];
}

// Converts 32 sums to 16-bit samples at `out`, `stride` samples apart: scaled to full range,
// clipped, rounded to nearest (the processor's default mode).
void Mp3ToSamples(const float* sums, int16_t* out, uint32_t stride) {
    const __m128 scale = _mm_set1_ps(32768.0f);
    const __m128 high = _mm_set1_ps(32767.0f);
    const __m128 low = _mm_set1_ps(-32768.0f);
    alignas(16) int16_t samples[32];
    for (int v = 0; v < 32; v += 8) {
        __m128 a = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(sums + v), scale), high), low);
        __m128 b = _mm_max_ps(_mm_min_ps(_mm_mul_ps(_mm_loadu_ps(sums + v + 4), scale), high), low);
        _mm_store_si128(reinterpret_cast<__m128i*>(samples + v), _mm_packs_epi32(_mm_cvtps_epi32(a), _mm_cvtps_epi32(b)));
    }
    for (int j = 0; j < 32; ++j)
        out[j * stride] = samples[j];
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
        s_blockWindow[0][i] = float(full);
        s_blockWindow[1][i] = float(i < 18 ? full : i < 24 ? 1.0 : i < 30 ? std::sin((i - 18 + 0.5) * MP3_PI / 12) : 0.0);
        s_blockWindow[3][i] = float(i < 6 ? 0.0 : i < 12 ? std::sin((i - 6 + 0.5) * MP3_PI / 12) : i < 18 ? 1.0 : full);
        s_blockWindow[2][i] = s_blockWindow[0][i];
        for (int k = 0; k < 18; ++k)
            s_cos36[k][i] = float(std::cos(MP3_PI / 72 * (2 * i + 1 + 18) * (2 * k + 1)));
    }
    for (int i = 0; i < 12; ++i) {
        s_shortWindow[i] = float(std::sin((i + 0.5) * MP3_PI / 12));
        for (int k = 0; k < 6; ++k)
            s_cos12[i][k] = float(std::cos(MP3_PI / 24 * (2 * i + 1 + 6) * (2 * k + 1)));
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
    float result[36];
    s_kernels->imdct36(in, s_cos36, s_blockWindow[blockType & 3], result);
    Mp3OverlapAdd(result, subband, out, overlap);
}

void Mp3ShortTransform(const float* in, int subband, float* out, float* overlap) {
    float result[36] = {};
    for (int w = 0; w < 3; ++w) {
        const float* lines = in + 6 * w;
        for (int i = 0; i < 12; ++i) {
            float sum = 0;
            for (int k = 0; k < 6; ++k)
                sum += lines[k] * s_cos12[i][k];
            result[6 + 6 * w + i] += sum * s_shortWindow[i];
        }
    }
    Mp3OverlapAdd(result, subband, out, overlap);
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

    for (uint32_t ch = 0; ch < channels; ++ch) {
        const Mp3GranuleInfo& g = mp->granule[gr][ch];
        bool shortBlocks = g.window_switching_flag && g.block_type == 2;
        int longType = g.window_switching_flag && !shortBlocks ? int(g.block_type) : 0;
        float samples[32][18];
        for (uint32_t sb = 0; sb < 32; ++sb) {
            float* overlap = mp->overlap[ch][sb];
            if (sb >= limit && sb >= 2) {
                for (int i = 0; i < 18; ++i)
                    samples[sb][i] = (sb & 1) && (i & 1) ? -overlap[i] : overlap[i];
                memset(overlap, 0, 18 * sizeof(float));
            } else if (shortBlocks && (sb >= 2 || !g.mixed_block_flag)) {
                Mp3ShortTransform(lines[ch] + 18 * sb, int(sb), samples[sb], overlap);
            } else {
                Mp3LongTransform(lines[ch] + 18 * sb, int(sb), samples[sb], overlap, longType);
            }
        }

        // Polyphase synthesis: per slot, the 32-point cosine transform gives the 64 matrixing
        // values (folded by their symmetry), kept in a ring of the 16 most recent; the window
        // sums them into 32 samples.
        float* ring = mp->synth + ch * 16 * 64;
        int16_t* out = pcm + ch;
        for (int t = 0; t < 18; ++t) {
            // x[m] = sum over k of sample[k] cos(m (2k + 1) pi / 64).
            alignas(16) float x[32];
            s_kernels->dct32(&samples[0][t], 18, s_dct32, x);
            uint32_t slot = mp->synthSlot[ch] = (mp->synthSlot[ch] + 15) & 15;
            float* v = ring + slot * 64;
            for (int i = 0; i < 16; ++i)
                v[i] = x[16 + i];
            v[16] = 0;
            for (int i = 17; i < 48; ++i)
                v[i] = -x[48 - i];
            for (int i = 48; i < 64; ++i)
                v[i] = -x[i - 48];

            // out[j] = sum over the 8 pairs of recent vectors of their window products.
            float sums[32];
            s_kernels->window(ring, slot, s_window, sums);
            Mp3ToSamples(sums, out, channels);
            out += 32 * channels;
        }
    }
}
