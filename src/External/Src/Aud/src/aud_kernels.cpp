#include "External/Src/Aud/src/aud_kernels.h"

#include <cstring>

float AudDecodeSample(const void* source, uint32_t format, int64_t index) {
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    switch (format) {
        case AUD_FORMAT_PCM8:
            return float(reinterpret_cast<const int8_t*>(bytes)[index]) * 0.0078125f;
        case AUD_FORMAT_PCM16: {
            int16_t v;
            memcpy(&v, bytes + index * 2, 2);
            return float(v) * 0.000030517578125f;
        }
        case AUD_FORMAT_PCM24: {
            const uint8_t* p = bytes + index * 3;
            int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
            return float(v) * 1.1920928955078125e-7f;
        }
        case AUD_FORMAT_PCM32: {
            int32_t v;
            memcpy(&v, bytes + index * 4, 4);
            return float(v) * 4.656612873077392578125e-10f;
        }
        case AUD_FORMAT_FLOAT: {
            float v;
            memcpy(&v, bytes + index * 4, 4);
            return v;
        }
        default:
            return 0.0f;
    }
}

namespace {

const float FRACTION_SCALE = 2.3283064365386962890625e-10f;  // 2^-32

inline int64_t FrameOf(AudFixed position) {
    return int64_t(int32_t(uint32_t(position >> 32)));
}

inline float FractionOf(AudFixed position) {
    return float(uint32_t(position)) * FRACTION_SCALE;
}

}  // namespace

namespace {

// Walks `frames` output frames from `*position` by `speed`, each channel's value given by
// `interpolate(source, format, index of the frame's channel sample, channels, fraction)`.
template <typename Interpolate>
void Resample(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position, AudFixed speed,
              int32_t channels, Interpolate interpolate) {
    AudFixed pos = *position;
    for (uint32_t f = 0; f < frames; f++) {
        int64_t base = FrameOf(pos) * channels;
        float t = FractionOf(pos);
        for (int32_t c = 0; c < channels; c++)
            *out++ = interpolate(source, format, base + c, int64_t(channels), t);
        pos += speed;
    }
    *position = pos;
}

}  // namespace

void AudResamplePoint(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                      AudFixed speed, int32_t channels) {
    Resample(out, frames, source, format, position, speed, channels,
             [](const void* src, uint32_t fmt, int64_t at, int64_t, float) { return AudDecodeSample(src, fmt, at); });
}

void AudResampleLinear(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                       AudFixed speed, int32_t channels) {
    Resample(out, frames, source, format, position, speed, channels,
             [](const void* src, uint32_t fmt, int64_t at, int64_t step, float t) {
                 float x0 = AudDecodeSample(src, fmt, at);
                 float x1 = AudDecodeSample(src, fmt, at + step);
                 return x0 * (1.0f - t) + x1 * t;
             });
}

void AudResampleCubic(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                      AudFixed speed, int32_t channels) {
    Resample(out, frames, source, format, position, speed, channels,
             [](const void* src, uint32_t fmt, int64_t at, int64_t step, float t) {
                 float xm1 = AudDecodeSample(src, fmt, at - step);
                 float x0 = AudDecodeSample(src, fmt, at);
                 float x1 = AudDecodeSample(src, fmt, at + step);
                 float x2 = AudDecodeSample(src, fmt, at + 2 * step);
                 return x0 + t * (t * (2 * x1 + xm1 - (5 * x0 + x2) / 2 + t * (x2 + 3 * (x0 - x1) - xm1) / 2) +
                                  (x1 - xm1) / 2);
             });
}

void AudResampleSixPoint(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                         AudFixed speed, int32_t channels) {
    Resample(out, frames, source, format, position, speed, channels,
             [](const void* src, uint32_t fmt, int64_t at, int64_t step, float t) {
                 float xm2 = AudDecodeSample(src, fmt, at - 2 * step);
                 float xm1 = AudDecodeSample(src, fmt, at - step);
                 float x0 = AudDecodeSample(src, fmt, at);
                 float x1 = AudDecodeSample(src, fmt, at + step);
                 float x2 = AudDecodeSample(src, fmt, at + 2 * step);
                 float x3 = AudDecodeSample(src, fmt, at + 3 * step);
                 float p1 = 16 * (x1 - xm1) + 2 * (xm2 - x2);
                 float p2 = 16 * (xm1 + x1) - xm2 - 30 * x0 - x2;
                 float p3 = 66 * x1 - 70 * x0 - 33 * x2 + 7 * x3 + 39 * xm1 - 9 * xm2;
                 float p4 = 126 * x0 - 124 * x1 + 61 * x2 - 64 * xm1 - 12 * x3 + 13 * xm2;
                 float p5 = 25 * (xm1 - x2) + 50 * (x1 - x0) + 5 * (x3 - xm2);
                 return x0 + t * (p1 + t * (p2 + t * (p3 + t * (p4 + t * p5)))) * 0.0416666679f;
             });
}

AudResampleKernel AudResampleKernelFor(int32_t method, AudFixed speed) {
    if (speed == AUD_FIXED_ONE)
        return AudResamplePoint;
    switch (method) {
        case 0: return AudResamplePoint;
        case 2: return AudResampleCubic;
        case 3: return AudResampleSixPoint;
        default: return AudResampleLinear;
    }
}

namespace {

template <typename T>
void Store(void* dest, size_t index, T value) {
    memcpy(static_cast<uint8_t*>(dest) + index * sizeof(T), &value, sizeof(T));
}

// Truncation toward zero of a value already inside the clamp.
template <typename T>
T Clamp(float v, float low, float high, T lowValue, T highValue, bool highInclusive) {
    if (v < low)
        return lowValue;
    if (highInclusive ? v >= high : v > high)
        return highValue;
    return T(v);
}

}  // namespace

AudResult AudPcmConvert(void* dest, const void* source, uint32_t destFormat, uint32_t sourceFormat, uint32_t count,
                        uint32_t destStride, uint32_t sourceStride, float scale) {
    if (destFormat < AUD_FORMAT_PCM8 || destFormat > AUD_FORMAT_FLOAT || sourceFormat < AUD_FORMAT_PCM8 ||
        sourceFormat > AUD_FORMAT_FLOAT)
        return AudResOk;
    if (destFormat != AUD_FORMAT_FLOAT && sourceFormat != AUD_FORMAT_FLOAT)
        return AudResDspFormat;
    for (uint32_t i = 0; i < count; i++) {
        size_t from = size_t(i) * sourceStride;
        size_t to = size_t(i) * destStride;
        if (destFormat == AUD_FORMAT_FLOAT) {
            Store<float>(dest, to, AudDecodeSample(source, sourceFormat, int64_t(from)) * scale);
            continue;
        }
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
                p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16);
                break;
            }
            case AUD_FORMAT_PCM32: {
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
