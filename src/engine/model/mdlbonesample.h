// The bone pass's samples of key tracks: a track at a time, one bone's tracks at a time, and the
// primary tracks of four bones at a time in SSE lanes. A lane does the arithmetic of
// mdlanimkeys.h in the same order as the one-bone sample, so that it holds the same bits.
#pragma once

#include <emmintrin.h>

#include <climits>
#include <cstdint>
#include <cstring>

#include "engine/model/mdlanimkeys.h"
#include "engine/model/mdlrecord.h"

// A key track: `count` times, then `count` values of WIDTH floats (3, or 4 for rotations).
template <uint32_t WIDTH>
struct MdlKeyTrack {
    const uint8_t* times = nullptr;
    uint32_t count = 0;

    // The value at `t` into `out`; false without keys. A track of one key is that key.
    bool Eval(int32_t t, float* out) const {
        if (!count)
            return false;
        const uint8_t* values = times + 4 * size_t(count);
        uint32_t index = 0;
        float fraction = 0.0f;
        IMdlAnimKeyFind(times, count, t, &index, &fraction);
        float a[WIDTH], b[WIDTH];
        std::memcpy(a, values + sizeof(a) * index, sizeof(a));
        if (count < 2) {
            std::memcpy(out, a, sizeof(a));
            return true;
        }
        std::memcpy(b, values + sizeof(b) * (index + 1), sizeof(b));
        if constexpr (WIDTH == 4)
            IMdlAnimQuatBlend(a, b, fraction, out);
        else
            IMdlAnimLerp3(a, b, fraction, out);
        return true;
    }
};

// A bone's tracks at a time; a track without keys leaves its value as it is here.
struct MdlBoneSample {
    float pos[3] = {0, 0, 0};
    float rot[4] = {0, 0, 0, 1};
    float scale[3] = {1, 1, 1};
    bool hasRot = false;
    bool hasScale = false;
};

// The position, rotation and scale tracks of the key block of `anim` at time `t`.
MdlBoneSample IMdlBoneSample(const MdlGeoAnim& anim, int32_t t);

const uint32_t MDL_BONE_LANES = 4;

// Four bones' samples, element [c][j] holding component c of bone j.
struct MdlBoneLanes {
    alignas(16) float pos[3][MDL_BONE_LANES];
    alignas(16) float rot[4][MDL_BONE_LANES];
    alignas(16) float scale[3][MDL_BONE_LANES];
    // The rows of IMdlAnimQuatToAxes for the rotation and the translation rest + position: element
    // (r, j) of a row at [4r + j].
    alignas(16) float axes[12][MDL_BONE_LANES];
    // Bit j: bone j has rotation keys, scale keys.
    uint32_t hasRot;
    uint32_t hasScale;
};

// A sample time and the key pair last found inside a track at it. A skeleton's tracks are mostly
// keyed at the same times: a track whose keys at the pair's index are at the pair's times, with
// the time inside the track, has its pair there, at the same fraction, without a search. A bone
// pass keeps one for all its bones, so that an instance's tracks search once, not once a bone.
struct MdlKeyCursor {
    explicit MdlKeyCursor(int32_t time) : t(time) {}

    int32_t t;
    uint32_t index = 0;
    // Times no pair inside a track has (its first time is below the last) until one is found.
    int32_t t0 = INT_MAX;
    int32_t t1 = INT_MIN;
    float fraction = 0.0f;
};

// Samples the key blocks of `anims` at the cursor's time into `lanes`, each lane as
// IMdlBoneSample; a null record leaves its lane without keys at a rest position of 0.
void IMdlBoneLanesSample(const MdlGeoAnim* const anims[MDL_BONE_LANES], MdlKeyCursor* cursor, MdlBoneLanes* lanes);
// The same at time `t`, searching afresh.
void IMdlBoneLanesSample(const MdlGeoAnim* const anims[MDL_BONE_LANES], int32_t t, MdlBoneLanes* lanes);

// Lane `LANE` of `values` in every lane.
template <uint32_t LANE>
inline __m128 IMdlBoneLaneSplat(const float (&values)[MDL_BONE_LANES]) {
    __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(values));
    return _mm_castsi128_ps(_mm_shuffle_epi32(v, _MM_SHUFFLE(LANE, LANE, LANE, LANE)));
}
