// The software mixer's inner loops: four resampling kernels that turn frames of any sample format
// into float frames at another rate, and the converter between sample formats. Positions and
// speeds are 32.32 fixed point (low word the fraction of a frame, high word the frame). They
// allocate nothing and take no locks; the mixer thread calls them once per block.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

// 32.32 fixed point: the value x 2^32.
typedef uint64_t AudFixed;
const AudFixed AUD_FIXED_ONE = AudFixed(1) << 32;

typedef void (*AudResampleKernel)(float* out, uint32_t frames, const void* source, uint32_t format,
                                  AudFixed* position, AudFixed speed, int32_t channels);

// Each writes `frames` frames of `channels` floats read around `*position` in `source` (format 1..5),
// and advances the position by frames x speed. Sources guarantee two frames before and three after.
void AudResamplePoint(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                      AudFixed speed, int32_t channels);
void AudResampleLinear(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                       AudFixed speed, int32_t channels);
void AudResampleCubic(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                      AudFixed speed, int32_t channels);
void AudResampleSixPoint(float* out, uint32_t frames, const void* source, uint32_t format, AudFixed* position,
                         AudFixed speed, int32_t channels);

// The kernel of resampling method `method` (0 point, 1 linear, 2 cubic, 3 six-point, any other
// linear); a speed of exactly 1.0 always takes the point kernel.
AudResampleKernel AudResampleKernelFor(int32_t method, AudFixed speed);

// Converts `count` values between formats (one side must be float, 5), reading every `sourceStride`
// value and writing every `destStride`, times `scale`. AudResDspFormat for two integer formats; a
// format outside 1..5 does nothing.
AudResult AudPcmConvert(void* dest, const void* source, uint32_t destFormat, uint32_t sourceFormat, uint32_t count,
                        uint32_t destStride, uint32_t sourceStride, float scale);

// The float value of sample `index` of `source` in `format` (1..5).
float AudDecodeSample(const void* source, uint32_t format, int64_t index);

// Silences `frames` frames of `channels` floats.
void AudDspZeroFrames(float* out, uint32_t frames, int32_t channels);
