// Implements propaxes.h.
#include "engine/map/props/propaxes.h"

#include <cmath>

// With all angles 0, forward is (0, 1, 0) and up is (0, 0, -1), since smaller z is higher.
void PropAnglesToAxes(float a, float b, float c, Vec3* forward, Vec3* up) {
    float sa = std::sin(a), ca = std::cos(a);
    float sb = std::sin(b), cb = std::cos(b);
    float sc = std::sin(c), cc = std::cos(c);
    *forward = {sc * cb - cc * sa * sb, cc * ca, -sc * sb - cc * sa * cb};
    *up = {-sb * ca, -sa, -cb * ca};
}
