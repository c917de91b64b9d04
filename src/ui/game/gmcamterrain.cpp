// Implements gmcamterrain.h.
#include "ui/game/gmcamterrain.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/assertion.h"
#include "engine/map/mapquery.h"
#include "engine/map/mapterrain.h"
#include "engine/map/terrain/mapgrid.h"
#include "ui/game/gmcamsweep.h"

namespace {

// The terrain is raised by a margin growing from 0 at the target to this at the eye.
const float CLEARANCE_MARGIN = 40.0f;
// Terrain this close to the target never lowers the slope.
const float CLEARANCE_NEAR = 25.0f;
const float CELL = 96.0f;
// The sphere falls from this far above the point onto it.
const float DROP_HEIGHT = 10000.0f;
// Vertices per side of the heights read about a point: enough for a radius of 2.5 cells.
const uint32_t LIFT_SIDE = 8;

// A profile point as distance from the target and height relative to the target's, the margin
// taken off.
struct ProfilePoint {
    float r;
    float h;
};

ProfilePoint ProfileOf(const Vec3& point, float distance, const Vec3& target) {
    const float r = std::sqrt((point.x - target.x) * (point.x - target.x) + (point.y - target.y) * (point.y - target.y));
    return {r, point.z - CLEARANCE_MARGIN * r / distance - target.z};
}

// The slope of the line from the target to where the terrain segment prev..curr leaves the circle of
// `distance`, when the camera's line at `slope` dips below the segment inside the circle.
float SlopeAtCircle(const ProfilePoint& prev, const ProfilePoint& curr, float slope, float distance) {
    if (slope * curr.r <= curr.h)
        return slope;
    const float c = (curr.h - prev.h) / (curr.r - prev.r);
    const float b = curr.h - c * curr.r;
    const float crossing = c == slope ? curr.r : b / (slope - c);
    if (crossing * crossing + slope * crossing * slope * crossing >= distance * distance)
        return slope;
    const float a = 1 + c * c, bc2 = 2 * b * c;
    const float x = (std::sqrt(bc2 * bc2 - 4 * a * (b * b - distance * distance)) - bc2) / (2 * a);
    return (c * x + b) / x;
}

}  // namespace

float GmCamProfileSlope(const Vec3* points, uint32_t count, float slope, float distance, const Vec3& target) {
    for (uint32_t i = 1; i < count; ++i) {
        const ProfilePoint point = ProfileOf(points[i], distance, target);
        const float o = std::min(slope * point.r, point.h);
        if (point.r * point.r + o * o < distance * distance) {
            if (point.r >= CLEARANCE_NEAR)
                slope = std::min(slope, point.h / point.r);
            continue;
        }
        const ProfilePoint prev = ProfileOf(points[i - 1], distance, target);
        uint32_t next = i;
        while (ProfileOf(points[next], distance, target).r == prev.r) {
            if (++next == count)
                return slope;
        }
        const ProfilePoint curr = ProfileOf(points[next], distance, target);
        // Cell crossings rounded out of order, or a target that is no number, give no segment.
        if (!(curr.r > prev.r))
            return slope;
        return SlopeAtCircle(prev, curr, slope, distance);
    }
    return slope;
}

float GmCamClearanceSlope(GmCamView* view, const Vec2& direction, float slope, float distance, const Vec3& target) {
    if (distance == 0)
        return slope;
    view->m_lineList.SetCount(0);
    MapQueryTerrainLine({target.x, target.y},
                        {target.x - distance * direction.x, target.y - distance * direction.y}, &view->m_lineList);
    ASSERT_MSG(view->m_lineList.Count() >= 2, "m_lineList.Count() >= 2");
    return GmCamProfileSlope(view->m_lineList.Ptr(), view->m_lineList.Count(), slope, distance, target);
}

float GmCamClearancePitch(GmCamView* view, const Vec2& direction, float pitch, float distance, const Vec3& target) {
    if ((direction.x == 0 && direction.y == 0) || (view->m_flags & GM_CAM_VIEW_NO_CLEARANCE))
        return pitch;
    const float slope = -std::tan(pitch);
    const float cleared = GmCamClearanceSlope(view, direction, slope, distance, target);
    return cleared == slope ? pitch : -std::atan(cleared);
}

Vec3 GmCamLiftAboveTerrain(const Vec3& point, float radius) {
    MapRect rect;
    MapGetRect(&rect);
    if (!(point.x >= rect.x0 && point.x < rect.x1 && point.y >= rect.y0 && point.y < rect.y1))
        return point;
    // Cells count from the map's left edge and from its top (largest y) downward.
    const TerrainVertexRect bounds = MapGetTerrainVertexRect();
    const float lastColumn = float(bounds.x1 - 1), lastRow = float(bounds.y1 - 1);
    const float left = point.x - rect.x0, down = rect.y1 - point.y;
    const uint32_t c0 = uint32_t(std::max(std::min(std::floor(std::max(0.0f, left - radius) / CELL), lastColumn),
                                          float(bounds.x0)));
    const uint32_t c1 = uint32_t(std::min(std::ceil(std::max(0.0f, left + radius) / CELL), lastColumn));
    const uint32_t r0 = uint32_t(std::max(std::min(std::floor(std::max(0.0f, down - radius) / CELL), lastRow),
                                          float(bounds.y0)));
    const uint32_t r1 = uint32_t(std::min(std::ceil(std::max(0.0f, down + radius) / CELL), lastRow));
    if (c0 >= c1 || r0 >= r1)
        return point;
    const uint32_t columns = c1 - c0 + 1, rows = r1 - r0 + 1;
    ASSERT_MSG(columns <= LIFT_SIDE && rows <= LIFT_SIDE, "radius within the lift's reach");
    float heights[LIFT_SIDE * LIFT_SIDE];
    MapGridIter iter;
    MapGetTerrainRect(&iter, {c0, r0, c1 + 1, r1 + 1});
    for (uint32_t i = 0; i < rows * columns; ++i) {
        std::memcpy(&heights[i], iter.cur, sizeof(float));
        MapIterNext(&iter);
    }
    const MathSphere sphere = {{point.x, point.y, point.z - DROP_HEIGHT}, radius};
    float first = DROP_HEIGHT;
    bool touched = false;
    auto sweep = [&](const Vec3& a, const Vec3& b, const Vec3& c) {
        touched = MathSweepSphereTriangle(sphere, {0, 0, 1}, first, a, b, c, &first) || touched;
    };
    for (uint32_t j = 0; j + 1 < rows; ++j) {
        for (uint32_t i = 0; i + 1 < columns; ++i) {
            const float x = rect.x0 + CELL * float(c0 + i), y = rect.y1 - CELL * float(r0 + j);
            const Vec3 a = {x, y, heights[j * columns + i]};
            const Vec3 b = {x + CELL, y, heights[j * columns + i + 1]};
            const Vec3 c = {x, y - CELL, heights[(j + 1) * columns + i]};
            const Vec3 d = {x + CELL, y - CELL, heights[(j + 1) * columns + i + 1]};
            sweep(a, b, c);
            sweep(c, b, d);
        }
    }
    return touched ? Vec3{point.x, point.y, point.z - DROP_HEIGHT + first} : point;
}
