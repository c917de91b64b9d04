// The axes of a placed prop from the three angles its chunk stores.
#pragma once

#include "base/rtl/math.h"

// Forward and up for angles (a, b, c) in radians; all 0 give forward (0, 1, 0) and up (0, 0, -1),
// and c alone turns forward within the ground plane.
void PropAnglesToAxes(float a, float b, float c, Vec3* forward, Vec3* up);
