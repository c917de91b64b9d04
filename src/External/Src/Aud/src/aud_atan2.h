// atan2f of complex values, two at a time in SSE2, for the pitch shifter's phase analysis: bit for
// bit what the C library's atan2f answers. That atan2f rounds the x87 arctangent, good to 64 bits,
// to float; here the angle is taken in double to within 2^-40 and its rounding kept wherever no
// float rounding boundary lies that close, which leaves about one value in 30,000 to atan2f.
#pragma once

#include <cstdint>

// atan2f(im, re) of each of `count` complex values (re, im pairs; `count` even) of `complex`
// into `angles`, NaNs, zeros and infinities included.
void AudVectorAtan2(const float* complex, float* angles, int32_t count);
