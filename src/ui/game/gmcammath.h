// Angle and interpolation helpers the game camera's controllers and solver share. Blends never
// count frames: the factor is rate times elapsed seconds, clamped to 0..1.
#pragma once

#include "base/rtl/math.h"

// `angle` brought into -pi..pi: an angle outside -3 pi..3 pi is first reduced by the remainder of
// a division by 2 pi, then one 2 pi is added or subtracted.
float MathWrapAngle(float angle);

// from + t (to - from) with t = clamp(rate dt, 0, 1).
float MathLerpClamped(float from, float to, float rate, float dt);

// The same between two angles, both wrapped first and the smaller raised by 2 pi when they lie more
// than pi apart, so that the blend turns the short way; the result is not wrapped again. `step`
// (optional) receives the change.
float MathLerpAngleClamped(float from, float to, float rate, float dt, float* step = nullptr);

// `v` with every component that is not a number replaced by `value`.
Vec3 MathReplaceNan3(const Vec3& v, float value);
