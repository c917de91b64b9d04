// Implements polygon.h.
#include "engine/services/polygon.h"

#include <algorithm>
#include <cmath>

#include "base/rtl/assertion.h"

namespace {

// The sign of which side of the line a -> b the point p lies on: magnitudes below 1 count as on
// the line. The sign is taken from the float itself, so that cross products of large polygons
// (beyond 32-bit integers) keep it.
int SideOf(const Vec2& a, const Vec2& b, const Vec2& p) {
    float left = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    if (std::fabs(left) < 1.0f)
        return 0;
    return left > 0 ? 1 : -1;
}

}  // namespace

bool PolygonContainsPoint(const Vec2& point, const TArray<Vec2>& polygon) {
    ASSERT(polygon.Count());
    int winding = 0;
    uint32_t count = polygon.Count();
    for (uint32_t i = 0; i < count; ++i) {
        const Vec2& a = polygon[i];
        const Vec2& b = polygon[(i + 1) % count];
        if (a.y <= point.y) {
            if (b.y > point.y && SideOf(a, b, point) > 0)
                ++winding;
        } else if (b.y <= point.y && SideOf(a, b, point) < 0) {
            --winding;
        }
    }
    return winding != 0;
}

void PolygonGetCentre(const TArray<Vec2>& polygon, Vec2* centre, float* radiusSq) {
    Vec2 sum = {0, 0};
    for (const Vec2& p : polygon) {
        sum.x += p.x;
        sum.y += p.y;
    }
    float n = float(polygon.Count());
    *centre = {sum.x / n, sum.y / n};
    float largest = 0;
    for (const Vec2& p : polygon) {
        float dx = p.x - centre->x;
        float dy = p.y - centre->y;
        largest = std::max(largest, dx * dx + dy * dy);
    }
    *radiusSq = largest;
}
