// Implements aud_atan2.h: the angle in double precision from a polynomial, its float rounding
// kept only where the polynomial's error bound cannot reach a rounding boundary of float.
#include "External/Src/Aud/src/aud_atan2.h"

#include <emmintrin.h>

#include <cmath>

namespace {

const double ATAN_PI = 3.14159265358979323846;
const double TAN_PI_8 = 0.41421356237309503;
// An upper bound of the relative error of AngleOf, far above the polynomial's 3.9e-15 on
// |u| <= 0.4143 and the few roundings around it, and far below a float step (2^-24).
const double ANGLE_ERROR = 0x1p-40;

// atan(u) for |u| <= tan(pi / 8): u + u^3 P(u^2), P a Chebyshev fit of degree 8 in s = u^2,
// taken in Estrin's order (pairs, then pairs of pairs) so its chain of dependent steps is short.
inline __m128d ArctanNear0(__m128d u) {
    // P's coefficients from the constant term up.
    static const double s_poly[] = {
        -0.33333333333330917, 0.19999999997717877,  -0.14285713929431623, 0.11111089600911846,   -0.09090254751821406,
        0.076810290906001,    -0.06550788193593254, 0.05168378546795219,  -0.027225809177163426,
    };
    auto pair = [&](int i, __m128d x) {
        return _mm_add_pd(_mm_set1_pd(s_poly[i]), _mm_mul_pd(_mm_set1_pd(s_poly[i + 1]), x));
    };
    __m128d s = _mm_mul_pd(u, u);
    __m128d s2 = _mm_mul_pd(s, s);
    __m128d s4 = _mm_mul_pd(s2, s2);
    __m128d low = _mm_add_pd(pair(0, s), _mm_mul_pd(pair(2, s), s2));
    __m128d high = _mm_add_pd(pair(4, s), _mm_mul_pd(pair(6, s), s2));
    __m128d p =
        _mm_add_pd(_mm_add_pd(low, _mm_mul_pd(high, s4)), _mm_mul_pd(_mm_set1_pd(s_poly[8]), _mm_mul_pd(s4, s4)));
    return _mm_add_pd(u, _mm_mul_pd(u, _mm_mul_pd(s, p)));
}

inline __m128d Select(__m128d mask, __m128d yes, __m128d no) {
    return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no));
}

// atan2(y, x) of two lanes: the octant's reduction to |u| <= tan(pi / 8), then its way back.
// Two zeros count as the angle 0 of the quadrant their signs name, as atan2 has it; NaN lanes
// give anything.
__m128d AngleOf(__m128d y, __m128d x) {
    const __m128d sign = _mm_set1_pd(-0.0);
    __m128d a = _mm_andnot_pd(sign, x);
    __m128d b = _mm_andnot_pd(sign, y);
    __m128d steep = _mm_cmpgt_pd(b, a);
    __m128d low = _mm_min_pd(a, b);
    __m128d high = _mm_max_pd(a, b);
    high = Select(_mm_cmpeq_pd(high, _mm_setzero_pd()), _mm_set1_pd(1.0), high);
    // Past tan(pi / 8), atan(t) = pi / 4 + atan((t - 1) / (t + 1)); the difference and sum of two
    // floats are exact in double.
    __m128d far = _mm_cmpgt_pd(low, _mm_mul_pd(_mm_set1_pd(TAN_PI_8), high));
    __m128d numerator = Select(far, _mm_sub_pd(low, high), low);
    __m128d denominator = Select(far, _mm_add_pd(low, high), high);
    __m128d angle = ArctanNear0(_mm_div_pd(numerator, denominator));
    angle = _mm_add_pd(angle, _mm_and_pd(far, _mm_set1_pd(ATAN_PI / 4)));
    angle = Select(steep, _mm_sub_pd(_mm_set1_pd(ATAN_PI / 2), angle), angle);
    // A negative x, -0 included, turns the angle towards pi; the sign of y is the result's.
    __m128d left =
        _mm_castsi128_pd(_mm_srai_epi32(_mm_shuffle_epi32(_mm_castpd_si128(x), _MM_SHUFFLE(3, 3, 1, 1)), 31));
    angle = Select(left, _mm_sub_pd(_mm_set1_pd(ATAN_PI), angle), angle);
    return _mm_or_pd(angle, _mm_and_pd(sign, y));
}

// Bit 0 and 1 set where lane 0 and 1 of `angle` round certainly: the whole error interval
// around it rounds to one float.
inline int CertainLanes(__m128d angle) {
    __m128d error = _mm_mul_pd(_mm_andnot_pd(_mm_set1_pd(-0.0), angle), _mm_set1_pd(ANGLE_ERROR));
    __m128 below = _mm_cvtpd_ps(_mm_sub_pd(angle, error));
    __m128 above = _mm_cvtpd_ps(_mm_add_pd(angle, error));
    return _mm_movemask_ps(_mm_cmpeq_ps(below, above)) & 3;
}

}  // namespace

void AudVectorAtan2(const float* complex, float* angles, int32_t count) {
    for (int32_t k = 0; k < count; k += 2) {
        __m128 pairs = _mm_loadu_ps(complex + 2 * k);
        __m128d first = _mm_cvtps_pd(pairs);
        __m128d second = _mm_cvtps_pd(_mm_movehl_ps(pairs, pairs));
        __m128d x = _mm_unpacklo_pd(first, second);
        __m128d y = _mm_unpackhi_pd(first, second);
        __m128d angle = AngleOf(y, x);
        _mm_storel_pi(reinterpret_cast<__m64*>(angles + k), _mm_cvtpd_ps(angle));
        // NaN lanes go to atan2f too, which knows their answer.
        int certain = CertainLanes(angle) & _mm_movemask_pd(_mm_cmpord_pd(y, x));
        for (int32_t lane = 0; certain != 3 && lane < 2; lane++) {
            if (!(certain & (1 << lane)))
                angles[k + lane] = atan2f(complex[2 * (k + lane) + 1], complex[2 * (k + lane)]);
        }
    }
}
