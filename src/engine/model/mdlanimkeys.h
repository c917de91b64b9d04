// Key search, interpolation and the quaternion arithmetic of the bone pass, inline: the bone pass
// runs them for every track of every bone of every animated instance each frame.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/gr/grmatrix.h"

// Key `index` of a track's times, which files give unaligned.
inline int32_t IMdlAnimKeyTime(const void* times, uint32_t index) {
    int32_t t;
    std::memcpy(&t, static_cast<const uint8_t*>(times) + 4 * size_t(index), sizeof(t));
    return t;
}

// The key pair around `t` strictly inside a track (times[0] < t < times[count - 1]): the index lo
// with times[lo] <= t < times[lo + 1], found by halving.
inline uint32_t IMdlAnimKeyBracket(const void* times, uint32_t count, int32_t t) {
    uint32_t lo = 0, hi = count - 1;  // times[lo] < t < times[hi]
    while (hi - lo > 1) {
        uint32_t mid = lo + (hi - lo) / 2;
        if (IMdlAnimKeyTime(times, mid) <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The fraction of `t` between the times of a key pair. Keys of equal (or, in a bad file, falling)
// times take the later key.
inline float IMdlAnimKeyFraction(int32_t t, int32_t t0, int32_t t1) {
    return t1 > t0 ? float(int64_t(t) - t0) / float(int64_t(t1) - t0) : 1.0f;
}

// The key pair around time `t` and the fraction between them. Tracks of one key, and keys of
// equal times, come from files: one key is constant and equal times take the later key.
inline void IMdlAnimKeyFind(const void* times, uint32_t count, int32_t t, uint32_t* index, float* fraction) {
    // One key (tracks come from files) is constant.
    if (count < 2 || IMdlAnimKeyTime(times, 0) >= t) {
        *index = 0;
        *fraction = 0.0f;
        return;
    }
    if (t >= IMdlAnimKeyTime(times, count - 1)) {
        *index = count - 2;
        *fraction = 1.0f;
        return;
    }
    uint32_t lo = IMdlAnimKeyBracket(times, count, t);
    *index = lo;
    *fraction = IMdlAnimKeyFraction(t, IMdlAnimKeyTime(times, lo), IMdlAnimKeyTime(times, lo + 1));
}

// The last key whose time is not after `t` (0 before the first key).
uint32_t IMdlAnimKeyIndex(const void* times, uint32_t count, int32_t t);

inline void IMdlAnimLerp3(const float* a, const float* b, float fraction, float out[3]) {
    for (int c = 0; c < 3; ++c)
        out[c] = a[c] + fraction * (b[c] - a[c]);
}

// The normalised interpolation of two quaternions (x, y, z, w) along the shorter arc.
inline void IMdlAnimQuatBlend(const float a[4], const float b[4], float x, float out[4]) {
    float dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    float s = dot < 0.0f ? -1.0f : 1.0f;
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = (1.0f - x) * a[c] + (x * s) * b[c];
    float n = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3];
    float k;
    if (n > 1.1f || n < 0.9f) {
        k = n > 0.0f ? 1.0f / std::sqrt(n) : 0.0f;
    } else {
        // Two Newton steps of the reciprocal square root, starting from 1.
        float a3 = 3.0f - n;
        k = a3 * (12.0f - n * a3 * a3) / 16.0f;
    }
    for (int c = 0; c < 4; ++c)
        out[c] = r[c] * k;
}

// The rotation rows of quaternion `q` with translation `p`.
inline void IMdlAnimQuatToAxes(const float q[4], const float p[3], GrAxis rows[3]) {
    float x = q[0], y = q[1], z = q[2], w = q[3];
    rows[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), p[0]};
    rows[1] = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), p[1]};
    rows[2] = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), p[2]};
}
