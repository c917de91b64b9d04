// The camera's settings and standard view as the rest of the interface reaches them: the UI's
// start-up and the options dialog set the field of view and the rotation speed, the Game frame asks
// for the view of a start position while its map loads.
#pragma once

#include "base/rtl/math.h"

// The field of view in degrees.
void GmCamSetFov(float degrees);
// The mouse rotation speed factor; below 0.001 counts as 0.001.
void GmCamSetRotateSpeed(float factor);
// The camera's standard view of ground point `point` looking along `yaw`.
void GmCamGetStartView(const Vec2& point, float yaw, Vec3* eye, Vec3* target);
