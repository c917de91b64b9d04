// atan2f of four lanes at once for the pitch shifter's phase analysis, bit for bit what the C
// library's atan2f answers. That atan2f rounds the x87 arctangent, good to 64 bits, to float: the
// lanes take the angle in double to within 2^-40 and keep its rounding wherever no float rounding
// boundary lies that close, which leaves about one lane in 30,000 to atan2f itself.
#pragma once

#include <emmintrin.h>

// atan2f(y, x) of each lane, NaNs, zeros and infinities included.
__m128 AudVectorAtan2(__m128 y, __m128 x);
