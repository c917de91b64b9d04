// How the game camera's points and field of view follow their goals over time: a blend at a rate,
// capped at a speed, a jump for a goal far from the last one, and for the cut-scene camera a blend
// around a centre.
#pragma once

#include "ui/game/gmcamview.h"

// Moves `point` toward `goal` by clamp(rate dt, 0, 1) of the way, at most dt x `maxSpeed`. With
// `snap`, a goal 500 or more from the last goal (an unset point, too) is taken at once.
void GmCamSmoothPoint(GmCamPoint* point, float dt, float maxSpeed, float rate, const Vec3& goal, bool snap);

// Moves `point` toward `goal` by distance, yaw and pitch about `centre`, turning the short way; a
// goal 500 or more from the last goal is taken at once.
void GmCamSmoothOrbitPoint(GmCamPoint* point, float dt, const Vec3& goal, const Vec3& centre);

// Moves the field of view toward `value` by clamp(10 dt, 0, 1) of the way.
void GmCamSmoothFov(GmCamFov* fov, float dt, float value);
