/*
 * Decodes PCM and float samples, resamples interleaved frames at a fixed-point speed, and converts
 * between float and the PCM formats. Each resampling kernel hands its interpolation formula to
 * Resample, which picks the decoder by format, then the channel count, and ends in the loop of
 * ResampleFrames; linear mono 16-bit takes an SSE2 path instead. The position is read at the start
 * and written back at the end, so consecutive calls continue one another. Nothing here checks the
 * source's length: the caller must keep the frames around the position readable, as far as the
 * chosen formula reaches.
 */
#include "External/Src/Aud/src/aud_kernels.h"

#include <cstring>

#include <emmintrin.h>

namespace {

// The float value of sample `index` of each format.
template <uint32_t FORMAT>
float Decode(const uint8_t* bytes, int64_t index);

// Full scale is 128, so -128 gives -1 and 127 gives 0.9921875; the positive end stays just short
// of 1.
template <>
inline float Decode<AUD_FORMAT_PCM8>(const uint8_t* bytes, int64_t index) {
    return float(reinterpret_cast<const int8_t*>(bytes)[index]) * 0.0078125f;
}

inline int16_t Sample16(const uint8_t* bytes, int64_t index) {
    int16_t v;
    // Copied rather than read through a cast pointer, so the source needs no alignment.
    memcpy(&v, bytes + index * 2, 2);
    return v;
}

template <>
inline float Decode<AUD_FORMAT_PCM16>(const uint8_t* bytes, int64_t index) {
    return float(Sample16(bytes, index)) * 0.000030517578125f;
}

template <>
inline float Decode<AUD_FORMAT_PCM24>(const uint8_t* bytes, int64_t index) {
    const uint8_t* p = bytes + index * 3;
    // The three bytes, lowest first, fill the top of the word so that the shift back extends the
    // sign: 00 00 80 becomes 0x80000000, then -8388608, and so -1.
    int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
    return float(v) * 1.1920928955078125e-7f;
}

template <>
inline float Decode<AUD_FORMAT_PCM32>(const uint8_t* bytes, int64_t index) {
    int32_t v;
    memcpy(&v, bytes + index * 4, 4);
    // A float holds 24 significant bits, so large values round: 2147483647 comes out as exactly 1.
    return float(v) * 4.656612873077392578125e-10f;
}

template <>
inline float Decode<AUD_FORMAT_FLOAT>(const uint8_t* bytes, int64_t index) {
    // Passed through as stored, with no scaling or clamping to -1..1.
    float v;
    memcpy(&v, bytes + index * 4, 4);
    return v;
}

// Reads the samples of a source in one format, or silence for an unknown one.
template <uint32_t FORMAT>
struct Reader {
    // Borrowed from the caller. The index counts samples, not frames, and may be negative when a
    // formula looks back before the first frame.
    const uint8_t* bytes;
    float operator()(int64_t index) const { return Decode<FORMAT>(bytes, index); }
};

// Lets an unknown format run through the same loop, so the output is filled with zeros and the
// position still advances.
struct SilentReader {
    float operator()(int64_t) const { return 0.0f; }
};

const float FRACTION_SCALE = 2.3283064365386962890625e-10f;  // 2^-32

// The high 32 bits are the frame, taken as signed: a high word of 0xFFFFFFFF is frame -1, not a
// huge index.
inline int64_t FrameOf(AudFixed position) {
    return int64_t(int32_t(uint32_t(position >> 32)));
}

// The low 32 bits as a part of one frame: 0x80000000 gives 0.5. Values near the top round up in
// float, so 0xFFFFFFFF gives exactly 1.
inline float FractionOf(AudFixed position) {
    return float(uint32_t(position)) * FRACTION_SCALE;
}

// Walks `frames` output frames from `*position` by `speed`, each channel's value given by
// `interpolate(read, index of the frame's channel sample, channels, fraction)`. CHANNELS, when not
// 0, fixes the channel count so that the inner loop unrolls.
template <int32_t CHANNELS, typename Read, typename Interpolate>
void ResampleFrames(float* out, uint32_t frames, Read read, AudFixed* position, AudFixed speed, int32_t channels,
                    Interpolate interpolate) {
    // Overwriting the argument with the constant lets the compiler see a fixed count in the inner
    // loop.
    if (CHANNELS)
        channels = CHANNELS;
    AudFixed pos = *position;
    for (uint32_t f = 0; f < frames; f++) {
        // Frames are interleaved, so stereo frame 3 starts at sample 6. The formula gets the
        // channel count as its step, which keeps its neighbours on the same channel.
        int64_t base = FrameOf(pos) * channels;
        float t = FractionOf(pos);
        for (int32_t c = 0; c < channels; c++)
            *out++ = interpolate(read, base + c, int64_t(channels), t);
        // Fixed-point addition gathers no rounding error over a long run. From 0 at a speed of
        // 1.5, the frames read are 0, 1 and 3 with fractions 0, 0.5 and 0.
        pos += speed;
    }
    *position = pos;
}

template <typename Read, typename Interpolate>
void ResampleAs(float* out, uint32_t frames, Read read, AudFixed* position, AudFixed speed, int32_t channels,
                Interpolate interpolate) {
    // Mono and stereo get loops of their own; other counts share the general one, which reads
    // `channels` at run time.
    switch (channels) {
        case 1: ResampleFrames<1>(out, frames, read, position, speed, channels, interpolate); return;
        case 2: ResampleFrames<2>(out, frames, read, position, speed, channels, interpolate); return;
        default: ResampleFrames<0>(out, frames, read, position, speed, channels, interpolate); return;
    }
}

// The format is chosen once per call, not once per sample.
template <typename Interpolate>
void Resample(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position, AudFixed speed,
              int32_t channels, Interpolate interpolate) {
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    switch (format) {
        case AUD_FORMAT_PCM8:
            return ResampleAs(out, frames, Reader<AUD_FORMAT_PCM8>{bytes}, position, speed, channels, interpolate);
        case AUD_FORMAT_PCM16:
            return ResampleAs(out, frames, Reader<AUD_FORMAT_PCM16>{bytes}, position, speed, channels, interpolate);
        case AUD_FORMAT_PCM24:
            return ResampleAs(out, frames, Reader<AUD_FORMAT_PCM24>{bytes}, position, speed, channels, interpolate);
        case AUD_FORMAT_PCM32:
            return ResampleAs(out, frames, Reader<AUD_FORMAT_PCM32>{bytes}, position, speed, channels, interpolate);
        case AUD_FORMAT_FLOAT:
            return ResampleAs(out, frames, Reader<AUD_FORMAT_FLOAT>{bytes}, position, speed, channels, interpolate);
        default:
            return ResampleAs(out, frames, SilentReader{}, position, speed, channels, interpolate);
    }
}

}  // namespace

// The index counts samples whatever their width, and an unknown format gives 0.
float AudDecodeSample(const void* source, uint32_t format, int64_t index) {
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    switch (format) {
        case AUD_FORMAT_PCM8: return Decode<AUD_FORMAT_PCM8>(bytes, index);
        case AUD_FORMAT_PCM16: return Decode<AUD_FORMAT_PCM16>(bytes, index);
        case AUD_FORMAT_PCM24: return Decode<AUD_FORMAT_PCM24>(bytes, index);
        case AUD_FORMAT_PCM32: return Decode<AUD_FORMAT_PCM32>(bytes, index);
        case AUD_FORMAT_FLOAT: return Decode<AUD_FORMAT_FLOAT>(bytes, index);
        default: return 0.0f;
    }
}

void AudResamplePoint(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                      AudFixed speed, int32_t channels) {
    // Drops the fraction instead of rounding, so position 2.9 still takes frame 2.
    Resample(out, frames, source, format, position, speed, channels,
             [](const auto& read, int64_t at, int64_t, float) { return read(at); });
}

namespace {

const auto s_linear = [](const auto& read, int64_t at, int64_t step, float t) {
    float x0 = read(at);
    // Read even when `t` is 0, so the frame after the last one used must be readable too.
    float x1 = read(at + step);
    return x0 * (1.0f - t) + x1 * t;
};

// Mono 16-bit, the common voice, four frames at a time. Each lane does the scalar form's float
// operations in the same order, so every bit of the result is the same; only the sample pairs are
// gathered one by one.
void LinearMono16(float* out, uint32_t frames, const uint8_t* source, AudFixed* position, AudFixed speed) {
    AudFixed pos = *position;
    uint32_t f = 0;
    const __m128 sampleScale = _mm_set1_ps(0.000030517578125f);
    const __m128 fractionScale = _mm_set1_ps(FRACTION_SCALE);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 highScale = _mm_set1_ps(65536.0f);
    const __m128i lowMask = _mm_set1_epi32(0xFFFF);
    // Only the low 32 bits are needed: the lanes wrap just as the position's fraction does, and
    // the carry into the frame number is picked up by `pos`.
    const __m128i fractionStep = _mm_set1_epi32(int32_t(uint32_t(4 * speed)));
    // The arguments run from the highest lane to the lowest, so lane 0 holds the first output
    // frame.
    __m128i fractions = _mm_set_epi32(int32_t(uint32_t(pos + 3 * speed)), int32_t(uint32_t(pos + 2 * speed)),
                                      int32_t(uint32_t(pos + speed)), int32_t(uint32_t(pos)));
    for (; f + 4 <= frames; f += 4) {
        // Frame numbers come from the full 64-bit position for each lane, since the fraction lanes
        // do not carry them.
        int64_t i0 = FrameOf(pos), i1 = FrameOf(pos + speed), i2 = FrameOf(pos + 2 * speed),
                i3 = FrameOf(pos + 3 * speed);
        // Each sample into the high half of its 32-bit lane; the arithmetic shift then extends its sign.
        __m128i a = _mm_setzero_si128(), b = _mm_setzero_si128();
        // Words 1, 3, 5 and 7 are the high halves of the four lanes; `a` collects the sample at
        // each position and `b` the one after it.
        a = _mm_insert_epi16(a, Sample16(source, i0), 1), b = _mm_insert_epi16(b, Sample16(source, i0 + 1), 1);
        a = _mm_insert_epi16(a, Sample16(source, i1), 3), b = _mm_insert_epi16(b, Sample16(source, i1 + 1), 3);
        a = _mm_insert_epi16(a, Sample16(source, i2), 5), b = _mm_insert_epi16(b, Sample16(source, i2 + 1), 5);
        a = _mm_insert_epi16(a, Sample16(source, i3), 7), b = _mm_insert_epi16(b, Sample16(source, i3 + 1), 7);
        __m128 x0 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(a, 16)), sampleScale);
        __m128 x1 = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srai_epi32(b, 16)), sampleScale);
        // SSE2 converts only signed words: both 16-bit halves are exact in float, and their sum is
        // rounded once, as the unsigned conversion rounds.
        __m128 high = _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(fractions, 16)), highScale);
        __m128 t = _mm_add_ps(high, _mm_cvtepi32_ps(_mm_and_si128(fractions, lowMask)));
        t = _mm_mul_ps(t, fractionScale);
        _mm_storeu_ps(out + f, _mm_add_ps(_mm_mul_ps(x0, _mm_sub_ps(one, t)), _mm_mul_ps(x1, t)));
        // Has to advance together with `pos`, or the fractions would no longer belong to the
        // frames read.
        fractions = _mm_add_epi32(fractions, fractionStep);
        pos += 4 * speed;
    }
    *position = pos;
    // Finishes the 0 to 3 frames left over, 2 of them when `frames` is 10. It starts from
    // `*position`, which is why that is stored first.
    ResampleFrames<1>(out + f, frames - f, Reader<AUD_FORMAT_PCM16>{source}, position, speed, 1, s_linear);
}

}  // namespace

void AudResampleLinear(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                       AudFixed speed, int32_t channels) {
    // The fast path must give the same samples and final position as the general one, so a change
    // to s_linear has to be made in LinearMono16 as well.
    if (format == AUD_FORMAT_PCM16 && channels == 1)
        LinearMono16(out, frames, static_cast<const uint8_t*>(source), position, speed);
    else
        Resample(out, frames, source, format, position, speed, channels, s_linear);
}

void AudResampleCubic(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                      AudFixed speed, int32_t channels) {
    Resample(out, frames, source, format, position, speed, channels,
             [](const auto& read, int64_t at, int64_t step, float t) {
                 // Reads one frame before the position and two after it, so both sides need
                 // readable frames.
                 float xm1 = read(at - step);
                 float x0 = read(at);
                 float x1 = read(at + step);
                 float x2 = read(at + 2 * step);
                 // A Catmull-Rom cubic in nested form: it gives `x0` at t = 0 and `x1` at t = 1.
                 // It can overshoot its inputs: 0, 1, 1, 0 at t = 0.5 gives 1.125, so the output
                 // may leave -1..1.
                 return x0 + t * (t * (2 * x1 + xm1 - (5 * x0 + x2) / 2 + t * (x2 + 3 * (x0 - x1) - xm1) / 2) +
                                  (x1 - xm1) / 2);
             });
}

void AudResampleSixPoint(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                         AudFixed speed, int32_t channels) {
    Resample(out, frames, source, format, position, speed, channels,
             [](const auto& read, int64_t at, int64_t step, float t) {
                 // Has the widest reach of the kernels, two frames before the position and three
                 // after.
                 float xm2 = read(at - 2 * step);
                 float xm1 = read(at - step);
                 float x0 = read(at);
                 float x1 = read(at + step);
                 float x2 = read(at + 2 * step);
                 float x3 = read(at + 3 * step);
                 float p1 = 16 * (x1 - xm1) + 2 * (xm2 - x2);
                 float p2 = 16 * (xm1 + x1) - xm2 - 30 * x0 - x2;
                 float p3 = 66 * x1 - 70 * x0 - 33 * x2 + 7 * x3 + 39 * xm1 - 9 * xm2;
                 float p4 = 126 * x0 - 124 * x1 + 61 * x2 - 64 * xm1 - 12 * x3 + 13 * xm2;
                 float p5 = 25 * (xm1 - x2) + 50 * (x1 - x0) + 5 * (x3 - xm2);
                 // The factor is 1/24, which lets the terms above use whole coefficients. At t = 1
                 // they add up to 24 * (x1 - x0), so the curve meets `x1` apart from rounding.
                 return x0 + t * (p1 + t * (p2 + t * (p3 + t * (p4 + t * p5)))) * 0.0416666679f;
             });
}

AudResampleKernel AudResampleKernelFor(int32_t method, AudFixed speed) {
    // At a speed of exactly one the fraction stays the same from frame to frame, so frames are
    // taken as they are whatever the method.
    if (speed == AUD_FIXED_ONE)
        return AudResamplePoint;
    switch (method) {
        case 0: return AudResamplePoint;
        case 2: return AudResampleCubic;
        case 3: return AudResampleSixPoint;
        // Method 1 and every number not listed above use linear.
        default: return AudResampleLinear;
    }
}

namespace {

template <typename T>
void Store(void* dest, size_t index, T value) {
    // `index` counts elements of T; the copy lets the destination be unaligned.
    memcpy(static_cast<uint8_t*>(dest) + index * sizeof(T), &value, sizeof(T));
}

// Truncation toward zero of a value already inside the clamp.
template <typename T>
T Clamp(float v, float low, float high, T lowValue, T highValue, bool highInclusive) {
    // The bounds are tested before the conversion, because converting a float outside the range of
    // T is undefined.
    if (v < low)
        return lowValue;
    // With an inclusive bound of 128, the 8-bit case lets 127.5 through to truncate to 127 and
    // turns 128 itself into 127. The other callers pass the largest value as the bound, which
    // converts exactly.
    if (highInclusive ? v >= high : v > high)
        return highValue;
    return T(v);
}

}  // namespace

AudResult AudPcmConvert(void* dest, const void* source, uint32_t destFormat, uint32_t sourceFormat, uint32_t count,
                        uint32_t destStride, uint32_t sourceStride, float scale) {
    // An unknown format on either side writes nothing and still reports success. This leans on the
    // format constants running from PCM8 to FLOAT without gaps.
    if (destFormat < AUD_FORMAT_PCM8 || destFormat > AUD_FORMAT_FLOAT || sourceFormat < AUD_FORMAT_PCM8 ||
        sourceFormat > AUD_FORMAT_FLOAT)
        return AudResOk;
    // One side must be float; PCM to PCM is refused, even between equal formats.
    if (destFormat != AUD_FORMAT_FLOAT && sourceFormat != AUD_FORMAT_FLOAT)
        return AudResDspFormat;
    for (uint32_t i = 0; i < count; i++) {
        // Strides count samples, not bytes: a destination stride of 2 fills one channel of a
        // stereo buffer and leaves the other untouched. Widened before multiplying so that large
        // products do not wrap at 32 bits.
        size_t from = size_t(i) * sourceStride;
        size_t to = size_t(i) * destStride;
        if (destFormat == AUD_FORMAT_FLOAT) {
            // Float output is scaled but not clamped, so values beyond -1..1 are kept.
            Store<float>(dest, to, AudDecodeSample(source, sourceFormat, int64_t(from)) * scale);
            continue;
        }
        // The destination is PCM from here on, so by the check above the source is float.
        float value;
        memcpy(&value, static_cast<const uint8_t*>(source) + from * 4, 4);
        value *= scale;
        switch (destFormat) {
            case AUD_FORMAT_PCM8:
                Store<int8_t>(dest, to, Clamp<int8_t>(value * 128.0f, -128.0f, 128.0f, -128, 127, true));
                break;
            case AUD_FORMAT_PCM16:
                Store<int16_t>(dest, to, Clamp<int16_t>(value * 32768.0f, -32768.0f, 32767.0f, -32768, 32767, false));
                break;
            case AUD_FORMAT_PCM24: {
                int32_t v = Clamp<int32_t>(value * 8388608.0f, -8388608.0f, 8388607.0f, -8388608, 8388607, false);
                uint8_t* p = static_cast<uint8_t*>(dest) + to * 3;
                // Stored lowest byte first, the order in which Decode reads PCM24 back.
                p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
                break;
            }
            case AUD_FORMAT_PCM32: {
                // Double represents each 32-bit integer exactly, so the upper bound can be tested
                // without rounding: 0.5 becomes 1073741824, and 1.0 reaches 2147483648 and is held
                // at 2147483647.
                double v = double(value) * 2147483648.0;
                int32_t out = v < -2147483648.0 ? -2147483647 : v >= 2147483648.0 ? 2147483647 : int32_t(v);
                Store<int32_t>(dest, to, out);
                break;
            }
            case AUD_FORMAT_FLOAT:
                break;
        }
    }
    return AudResOk;
}

void AudDspZeroFrames(float* out, uint32_t frames, int32_t channels) {
    // All-zero bytes are 0.0f. Starting the product with sizeof makes it size_t throughout.
    memset(out, 0, sizeof(float) * frames * size_t(channels));
}
