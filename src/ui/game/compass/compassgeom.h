// The compass's geometry: where the disc lies in the compass frame, the frame's 1 : 1.1 aspect,
// and the projection between world points and compass points that every compass part draws with.
// Pure functions, called by the compass frame and its parts.
#pragma once

#include "base/rtl/math.h"

// The disc's radius in units of the compass square, and the world distance it stands for.
const float COMPASS_DISC_RADIUS = 0.40625f;
const float COMPASS_RANGE = 4500.0f;

// Where the compass parts lie in a frame: the square of the disc (x1, y1, x2, y2 in the frame's
// own coordinates) and the size the command buttons may use.
struct CompassLayout {
    MathRect square;
    Vec2 buttonSize;
};

// The layout of a compass frame of `size`.
CompassLayout CompassLayoutFor(Vec2 size);

// The largest size of aspect 1 : 1.1 (width : height) inside `offered`; `offered` itself when it
// already has that aspect or neither side limits the other.
Vec2 CompassMeasure(Vec2 offered);

// The compass point of world point `world`, with the disc centred on world point `centre` and the
// unit direction `direction` pointing up; no clamping to the disc.
Vec2 CompassProject(const MathRect& square, Vec2 centre, Vec2 direction, Vec2 world);

// The world point under compass point `point`; the inverse of CompassProject.
Vec2 CompassUnproject(const MathRect& square, Vec2 centre, Vec2 direction, Vec2 point);

// `offset` (a world offset scaled to the square) turned so that `direction` points up.
Vec2 CompassRotate(Vec2 offset, Vec2 direction);
