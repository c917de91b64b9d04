// The compass geometry of compassgeom.h.
#include "ui/game/compass/compassgeom.h"

#include <algorithm>

namespace {

// Sizes the compass frame and converts between world positions and compass points. Projection
// scales a world offset to square units, turns it, then shifts it by half a square. Unprojection
// undoes this in reverse, which works only for a unit direction, as neither normalizes it.
const float COMPASS_ASPECT = 1.1f;  // height over width

}  // namespace

CompassLayout CompassLayoutFor(Vec2 size) {
    float side = std::min(size.x, size.y / COMPASS_ASPECT);
    CompassLayout layout;
    layout.square = {0, size.y - side, size.y / COMPASS_ASPECT, size.y};
    layout.buttonSize = {side, side};
    return layout;
}

Vec2 CompassMeasure(Vec2 offered) {
    // An offer of 100 x 100 is too wide (100 < 110) and gives about 90.9 x 100.
    if (offered.y < COMPASS_ASPECT * offered.x)
        return {offered.y / COMPASS_ASPECT, offered.y};
    if (offered.x < offered.y / COMPASS_ASPECT)
        return {offered.x, COMPASS_ASPECT * offered.x};
    return offered;
}

Vec2 CompassRotate(Vec2 offset, Vec2 direction) {
    // An offset equal to the unit direction becomes (0, 1).
    return {offset.x * direction.y - offset.y * direction.x, offset.x * direction.x + offset.y * direction.y};
}

Vec2 CompassProject(const MathRect& square, Vec2 centre, Vec2 direction, Vec2 world) {
    const float scale = COMPASS_DISC_RADIUS / COMPASS_RANGE;
    Vec2 r = CompassRotate({(world.x - centre.x) * scale, (world.y - centre.y) * scale}, direction);
    // A point 4500 units ahead has r.y = 0.40625, so it lands 0.90625 up the square.
    return {(r.x + 0.5f) * (square.x2 - square.x1), square.y1 + (r.y + 0.5f) * (square.y2 - square.y1)};
}

Vec2 CompassUnproject(const MathRect& square, Vec2 centre, Vec2 direction, Vec2 point) {
    const float scale = COMPASS_RANGE / COMPASS_DISC_RADIUS;
    float dx = point.x / (square.x2 - square.x1) - 0.5f;
    float dy = (point.y - square.y1) / (square.y2 - square.y1) - 0.5f;
    // The transposed rotation, which is the inverse for a unit direction.
    return {centre.x + scale * (dx * direction.y + dy * direction.x),
            centre.y + scale * (dy * direction.y - dx * direction.x)};
}
