// The bone samples of mdlbonesample.h.
#include "engine/model/mdlbonesample.h"

namespace {

alignas(16) const float NO_ROTATION[4] = {0, 0, 0, 1};

struct KeyAt {
    uint32_t index;
    float fraction;
};

// IMdlAnimKeyFind of a track of two keys or more.
inline KeyAt FindPair(const uint8_t* times, uint32_t count, MdlKeyCursor* last) {
    const int32_t t = last->t;
    if (IMdlAnimKeyTime(times, 0) >= t)
        return {0, 0.0f};
    if (t >= IMdlAnimKeyTime(times, count - 1))
        return {count - 2, 1.0f};
    uint32_t index = last->index;
    if (index + 1 >= count || IMdlAnimKeyTime(times, index) != last->t0 ||
        IMdlAnimKeyTime(times, index + 1) != last->t1) {
        index = IMdlAnimKeyBracket(times, count, t);
        last->index = index;
        last->t0 = IMdlAnimKeyTime(times, index);
        last->t1 = IMdlAnimKeyTime(times, index + 1);
        last->fraction = IMdlAnimKeyFraction(t, last->t0, last->t1);
    }
    return {index, last->fraction};
}

// Key count `track` (position, rotation, scale) of a key block, read where it is: a copy of the
// three counts on the stack was read back in halves, which waits for the copy's store to finish
// instead of taking the value from it, on the path of every bone.
inline uint32_t KeyCount(const uint8_t* keys, uint32_t track) {
    uint16_t count;
    std::memcpy(&count, keys + 2 * track, sizeof(count));
    return count;
}

// Three floats, which files give unaligned and which may end their block; lane 3 is zero.
inline __m128 Load3(const void* at) {
    __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(static_cast<const __m128i*>(at)));
    return _mm_movelh_ps(xy, _mm_load_ss(static_cast<const float*>(at) + 2));
}

inline __m128 Load4(const void* at) {
    return _mm_loadu_ps(static_cast<const float*>(at));
}

// Two Newton steps of the reciprocal square root of `n` from 1 (IMdlAnimQuatBlend near unit length).
inline __m128 NewtonScale(__m128 n) {
    __m128 a3 = _mm_sub_ps(_mm_set1_ps(3.0f), n);
    __m128 k = _mm_sub_ps(_mm_set1_ps(12.0f), _mm_mul_ps(_mm_mul_ps(n, a3), a3));
    return _mm_div_ps(_mm_mul_ps(a3, k), _mm_set1_ps(16.0f));
}

// IMdlAnimQuatBlend in each lane, on quaternions by component.
void QuatBlend(const __m128 a[4], const __m128 b[4], __m128 x, __m128 out[4]) {
    const __m128 one = _mm_set1_ps(1.0f);
    __m128 dot = _mm_add_ps(_mm_mul_ps(a[0], b[0]), _mm_mul_ps(a[1], b[1]));
    dot = _mm_add_ps(_mm_add_ps(dot, _mm_mul_ps(a[2], b[2])), _mm_mul_ps(a[3], b[3]));
    __m128 negative = _mm_cmplt_ps(dot, _mm_setzero_ps());
    __m128 s = _mm_or_ps(_mm_and_ps(negative, _mm_set1_ps(-1.0f)), _mm_andnot_ps(negative, one));
    __m128 keep = _mm_sub_ps(one, x);
    __m128 take = _mm_mul_ps(x, s);
    __m128 r[4];
#pragma GCC unroll 4
    for (uint32_t c = 0; c < 4; ++c)
        r[c] = _mm_add_ps(_mm_mul_ps(keep, a[c]), _mm_mul_ps(take, b[c]));
    __m128 n = _mm_add_ps(_mm_mul_ps(r[0], r[0]), _mm_mul_ps(r[1], r[1]));
    n = _mm_add_ps(_mm_add_ps(n, _mm_mul_ps(r[2], r[2])), _mm_mul_ps(r[3], r[3]));
    __m128 k = NewtonScale(n);
    __m128 far = _mm_or_ps(_mm_cmpgt_ps(n, _mm_set1_ps(1.1f)), _mm_cmplt_ps(n, _mm_set1_ps(0.9f)));
    if (_mm_movemask_ps(far)) {
        __m128 exact = _mm_and_ps(_mm_cmpgt_ps(n, _mm_setzero_ps()), _mm_div_ps(one, _mm_sqrt_ps(n)));
        k = _mm_or_ps(_mm_and_ps(far, exact), _mm_andnot_ps(far, k));
    }
#pragma GCC unroll 4
    for (uint32_t c = 0; c < 4; ++c)
        out[c] = _mm_mul_ps(r[c], k);
}

// IMdlAnimQuatToAxes in each lane: rows 0 to 2 of x, y, z, offset.
void QuatToAxes(const __m128 q[4], const __m128 p[3], float axes[12][MDL_BONE_LANES]) {
    const __m128 x = q[0], y = q[1], z = q[2], w = q[3];
    const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
    auto twice = [&](__m128 v) { return _mm_mul_ps(two, v); };
    auto mul = [](__m128 u, __m128 v) { return _mm_mul_ps(u, v); };
    const __m128 xx = mul(x, x), yy = mul(y, y), zz = mul(z, z);
    const __m128 xy = mul(x, y), xz = mul(x, z), yz = mul(y, z);
    const __m128 xw = mul(x, w), yw = mul(y, w), zw = mul(z, w);
    const __m128 rows[12] = {
        _mm_sub_ps(one, twice(_mm_add_ps(yy, zz))),
        twice(_mm_add_ps(xy, zw)),
        twice(_mm_sub_ps(xz, yw)),
        p[0],
        twice(_mm_sub_ps(xy, zw)),
        _mm_sub_ps(one, twice(_mm_add_ps(xx, zz))),
        twice(_mm_add_ps(yz, xw)),
        p[1],
        twice(_mm_add_ps(xz, yw)),
        twice(_mm_sub_ps(yz, xw)),
        _mm_sub_ps(one, twice(_mm_add_ps(xx, yy))),
        p[2],
    };
#pragma GCC unroll 12
    for (uint32_t e = 0; e < 12; ++e)
        _mm_store_ps(axes[e], rows[e]);
}

// Lanes the vector path leaves to IMdlBoneSample: no record, tracks of fewer than two keys, and
// scale keys, which few bones have.
void SampleOneByOne(const MdlGeoAnim* const anims[MDL_BONE_LANES], int32_t t, uint32_t lanesToDo, MdlBoneLanes* lanes) {
    for (uint32_t j = 0; j < MDL_BONE_LANES; ++j) {
        if (!((lanesToDo >> j) & 1))
            continue;
        const MdlBoneSample sample = anims[j] ? IMdlBoneSample(*anims[j], t) : MdlBoneSample();
        for (uint32_t c = 0; c < 3; ++c) {
            lanes->pos[c][j] = sample.pos[c];
            lanes->scale[c][j] = sample.scale[c];
        }
        for (uint32_t c = 0; c < 4; ++c)
            lanes->rot[c][j] = sample.rot[c];
        lanes->hasRot = (lanes->hasRot & ~(1u << j)) | uint32_t(sample.hasRot) << j;
        lanes->hasScale |= uint32_t(sample.hasScale) << j;
    }
}

}  // namespace

MdlBoneSample IMdlBoneSample(const MdlGeoAnim& anim, int32_t t) {
    uint16_t counts[3];
    std::memcpy(counts, anim.keys, sizeof(counts));
    const uint8_t* at = anim.keys + 6;
    const MdlKeyTrack<3> pos = {at, counts[0]};
    at += 16 * size_t(counts[0]);
    const MdlKeyTrack<4> rot = {at, counts[1]};
    at += 20 * size_t(counts[1]);
    const MdlKeyTrack<3> scale = {at, counts[2]};
    MdlBoneSample sample;
    pos.Eval(t, sample.pos);
    sample.hasRot = rot.Eval(t, sample.rot);
    sample.hasScale = scale.Eval(t, sample.scale);
    return sample;
}

void IMdlBoneLanesSample(const MdlGeoAnim* const anims[MDL_BONE_LANES], int32_t t, MdlBoneLanes* lanes) {
    MdlKeyCursor cursor(t);
    IMdlBoneLanesSample(anims, &cursor, lanes);
}

void IMdlBoneLanesSample(const MdlGeoAnim* const anims[MDL_BONE_LANES], MdlKeyCursor* kept, MdlBoneLanes* lanes) {
    // A copy the tracks' searches can keep in registers: through the pointer, every track read
    // the pair back from memory.
    MdlKeyCursor local = *kept;
    MdlKeyCursor* const cursor = &local;
    const int32_t t = cursor->t;
    __m128 posA[4], posB[4], rotA[4], rotB[4], rest[4];
    float posFraction[MDL_BONE_LANES], rotFraction[MDL_BONE_LANES];
    uint32_t oneByOne = 0;
    // Unrolled, the lanes' loads stay in registers for the transposes below.
#pragma GCC unroll 4
    for (uint32_t j = 0; j < MDL_BONE_LANES; ++j) {
        const MdlGeoAnim* anim = anims[j];
        const uint32_t counts[2] = {anim ? KeyCount(anim->keys, 0) : 0, anim ? KeyCount(anim->keys, 1) : 0};
        if (counts[0] < 2 || counts[1] < 2 || KeyCount(anim->keys, 2)) {
            oneByOne |= 1u << j;
            rest[j] = anim ? Load3(anim->rest) : _mm_setzero_ps();
            posA[j] = posB[j] = _mm_setzero_ps();
            rotA[j] = rotB[j] = Load4(NO_ROTATION);
            posFraction[j] = rotFraction[j] = 0.0f;
            continue;
        }
        // Four floats where three are wanted, each in one load: the rest position's fourth is the
        // record's flags, a position's fourth the next value or the first time of the rotation
        // track after them, which has keys on this path. The transposes leave those lanes unused.
        rest[j] = Load4(anim->rest);
        const uint8_t* times = anim->keys + 6;
        KeyAt key = FindPair(times, counts[0], cursor);
        const uint8_t* value = times + 4 * size_t(counts[0]) + 12 * size_t(key.index);
        posA[j] = Load4(value);
        posB[j] = Load4(value + 12);
        posFraction[j] = key.fraction;
        times += 16 * size_t(counts[0]);
        key = FindPair(times, counts[1], cursor);
        value = times + 4 * size_t(counts[1]) + 16 * size_t(key.index);
        rotA[j] = Load4(value);
        rotB[j] = Load4(value + 16);
        rotFraction[j] = key.fraction;
    }
    *kept = local;
    _MM_TRANSPOSE4_PS(posA[0], posA[1], posA[2], posA[3]);
    _MM_TRANSPOSE4_PS(posB[0], posB[1], posB[2], posB[3]);
    _MM_TRANSPOSE4_PS(rotA[0], rotA[1], rotA[2], rotA[3]);
    _MM_TRANSPOSE4_PS(rotB[0], rotB[1], rotB[2], rotB[3]);
    _MM_TRANSPOSE4_PS(rest[0], rest[1], rest[2], rest[3]);
    __m128 pos[3], rot[4];
    const __m128 posX = _mm_setr_ps(posFraction[0], posFraction[1], posFraction[2], posFraction[3]);
#pragma GCC unroll 3
    for (uint32_t c = 0; c < 3; ++c)
        pos[c] = _mm_add_ps(posA[c], _mm_mul_ps(posX, _mm_sub_ps(posB[c], posA[c])));
    QuatBlend(rotA, rotB, _mm_setr_ps(rotFraction[0], rotFraction[1], rotFraction[2], rotFraction[3]), rot);
    lanes->hasRot = ~oneByOne & 0xF;
    lanes->hasScale = 0;
#pragma GCC unroll 3
    for (uint32_t c = 0; c < 3; ++c) {
        _mm_store_ps(lanes->pos[c], pos[c]);
        _mm_store_ps(lanes->scale[c], _mm_set1_ps(1.0f));
    }
#pragma GCC unroll 4
    for (uint32_t c = 0; c < 4; ++c)
        _mm_store_ps(lanes->rot[c], rot[c]);
    if (oneByOne) {
        SampleOneByOne(anims, t, oneByOne, lanes);
#pragma GCC unroll 3
        for (uint32_t c = 0; c < 3; ++c)
            pos[c] = _mm_load_ps(lanes->pos[c]);
#pragma GCC unroll 4
        for (uint32_t c = 0; c < 4; ++c)
            rot[c] = _mm_load_ps(lanes->rot[c]);
    }
    __m128 p[3];
#pragma GCC unroll 3
    for (uint32_t c = 0; c < 3; ++c)
        p[c] = _mm_add_ps(rest[c], pos[c]);
    QuatToAxes(rot, p, lanes->axes);
}
