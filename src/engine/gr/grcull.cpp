// The ground footprint of grcull.h.
#include "engine/gr/grcull.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "engine/gr/grfrustum.h"

namespace {

// Projects the view volume straight down and finds, for each grid row, the columns it can touch.
// GrCullGridRows takes the planes and five corners of the current frustum, boxes the corners, and
// has AddEdgeLine turn the silhouette edges among EDGES into ground lines. Each row starts with
// the box's full width, and the lines then cut it from the left or the right. A dropped line
// leaves too many cells, while a wrong one would hide visible ones.
const uint32_t MAX_LINE_COUNT = 5;
// How far a row's left end may pass its right end before the footprint counts as broken.
const float CULL_TOLERANCE = 0.1f;
// The float-to-cell conversions hold within this.
const float GR_CELL_LIMIT = float(0x1FFFFF);

// a·x + b·y + c = 0, (a, b) of unit length, the positive side outside the footprint.
struct GroundLine {
    float a;
    float b;
    float c;
};

// The edge from corner1 to corner2, where planeA and planeB meet. The checks are the other corners
// of each plane's face. A side face is a triangle with one corner left, so its number stands
// twice: the left plane's edge 0-1 leaves {4, 4}.
struct EdgeEntry {
    uint32_t planeA;
    uint32_t planeB;
    uint32_t corner1;
    uint32_t corner2;
    uint32_t checksA[2];
    uint32_t checksB[2];
};

// Planes 0 left, 1 bottom, 2 right, 3 top, 4 far; corners 0 eye, 1 to 4 far corners.
const EdgeEntry EDGES[8] = {
    {0, 1, 0, 1, {4, 4}, {2, 2}}, {1, 2, 0, 2, {1, 1}, {3, 3}}, {2, 3, 0, 3, {2, 2}, {4, 4}},
    {3, 0, 0, 4, {3, 3}, {1, 1}}, {0, 4, 1, 4, {0, 0}, {3, 2}}, {1, 4, 2, 1, {0, 0}, {4, 4}},
    {2, 4, 3, 2, {0, 0}, {1, 4}}, {3, 4, 4, 3, {0, 0}, {2, 1}},
};

struct LineList {
    GroundLine lines[MAX_LINE_COUNT];
    uint32_t lineCount;
};

float DistSq(const GrVec3& a, const GrVec3& b) {
    float dx = a.x - b.x;
    float dy = a.y - b.y;
    float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

// A vertical face projects to a segment: only its longest edge bounds the footprint.
bool IsLongestOfFace(const GrVec3* corners, const GrVec3& p, const GrVec3& q, const uint32_t checks[2]) {
    float edge = DistSq(p, q);
    for (uint32_t i = 0; i < 2; ++i) {
        const GrVec3& check = corners[checks[i]];
        if (DistSq(p, check) > edge || DistSq(q, check) > edge)
            return false;
    }
    return true;
}

void AddEdgeLine(LineList* list, const EdgeEntry& edge, const GrPlane* planes, const GrVec3* corners) {
    const GrVec3& p = corners[edge.corner1];
    const GrVec3& q = corners[edge.corner2];
    const GrPlane& a = planes[edge.planeA];
    const GrPlane& b = planes[edge.planeB];
    // An edge seen end-on from above is a point: it gives no line, and its zero length would go
    // into the reciprocal square root.
    if (p.x == q.x && p.y == q.y)
        return;
    // Two faces that both look up or both look down meet inside the projection, so their edge is
    // not part of the outline.
    if ((a.z < 0 && b.z < 0) || (a.z > 0 && b.z > 0))
        return;
    if (a.z == 0 && !IsLongestOfFace(corners, p, q, edge.checksA))
        return;
    if (b.z == 0 && !IsLongestOfFace(corners, p, q, edge.checksB))
        return;
    float la = p.y - q.y;
    float lb = q.x - p.x;
    float k = MathRsqrtFast(la * la + lb * lb);
    GroundLine line = {la * k, lb * k, 0};
    line.c = -(line.a * p.x + line.b * p.y);
    // A line parallel to the rows limits y alone, which the box already does, and the row loop
    // would divide by its zero a.
    if (line.a == 0)
        return;
    // The line must have its normal on the same side of the edge as the summed plane normals.
    // Comparing the signs of the two cross products shows when to flip it, which keeps the outside
    // positive.
    float sx = a.x + b.x;
    float sy = a.y + b.y;
    float ex = q.x - p.x;
    float ey = q.y - p.y;
    if ((sx * ey - sy * ex < 0) != (line.a * ey - line.b * ex < 0))
        line = {-line.a, -line.b, -line.c};
    for (uint32_t i = 0; i < list->lineCount; ++i) {
        const GroundLine& other = list->lines[i];
        if (other.a == line.a && other.b == line.b && other.c == line.c)
            return;
    }
    // A camera near a degenerate pose can give more lines than a view volume has silhouette
    // edges; leaving one out only widens the footprint.
    if (list->lineCount >= MAX_LINE_COUNT) {
        LogMsgOnceA(2, __FILE__, __LINE__, "GrCullGridRows: more than %u ground lines\n", unsigned(MAX_LINE_COUNT));
        return;
    }
    list->lines[list->lineCount++] = line;
}

float ClampCell(float value) {
    if (value >= -GR_CELL_LIMIT && value <= GR_CELL_LIMIT)
        return value;
    LogMsgOnceA(2, __FILE__, __LINE__, "GrCullGridRows: cell %g clamped\n", double(value));
    return value > 0 ? GR_CELL_LIMIT : -GR_CELL_LIMIT;  // NaN lands low
}

int32_t FloorCell(float value) {
    return MathFloorToInt(ClampCell(value));
}

int32_t CeilCell(float value) {
    return MathCeilToInt(ClampCell(value));
}

}  // namespace

void GrCullGridRows(const GrVec2& gridStep, const GrIntRange& horzLineRange, GrIntRange* horzLineData,
                    GrIntRect* overallBounds) {
    ASSERT(gridStep.x > 0);
    ASSERT(gridStep.y > 0);
    ASSERT(horzLineData || (horzLineRange.min == horzLineRange.max));
    ASSERT(horzLineData || overallBounds);

    const GrPlane* planes;
    const GrVec3* corners;
    GrFrustumGetPlanes(GrFrustumGetCurrent(), &planes, &corners);
    float minX = corners[0].x;
    float maxX = minX;
    float minY = corners[0].y;
    float maxY = minY;
    for (uint32_t i = 1; i < 5; ++i) {
        minX = std::fmin(minX, corners[i].x);
        maxX = std::fmax(maxX, corners[i].x);
        minY = std::fmin(minY, corners[i].y);
        maxY = std::fmax(maxY, corners[i].y);
    }
    // Starts round down and ends round up, so partly covered cells count: x from 12 to 31 at step
    // 10 gives {1, 4}, columns 1 to 3.
    GrIntRect box = {FloorCell(minX / gridStep.x), FloorCell(minY / gridStep.y), CeilCell(maxX / gridStep.x),
                     CeilCell(maxY / gridStep.y)};

    LineList list = {};
    for (const EdgeEntry& edge : EDGES)
        AddEdgeLine(&list, edge, planes, corners);

    if (horzLineData) {
        for (int32_t row = horzLineRange.min; row < horzLineRange.max; ++row) {
            GrIntRange& entry = horzLineData[row - horzLineRange.min];
            if (row < box.y0 || row >= box.y1) {
                entry = {0, 0};
                continue;
            }
            float y0 = float(row) * gridStep.y;
            float y1 = y0 + gridStep.y;
            float x0 = minX;
            float x1 = maxX;
            for (uint32_t i = 0; i < list.lineCount; ++i) {
                const GroundLine& line = list.lines[i];
                // Picks the side of the row where the line lets the most through, since the range
                // must hold for the whole strip. With a = 0.6, b = 0.8, c = -60 and y from 0 to
                // 10, x is 100 at y0 but about 86.7 at y1, so y0 is right.
                float y = line.b > 0 ? y0 : y1;
                float x = (-line.b * y - line.c) / line.a;
                if (line.a < 0)
                    x0 = std::fmax(x0, x);
                else
                    x1 = std::fmin(x1, x);
            }
            // Where the footprint narrows to a point, rounding can cross the ends slightly. A
            // larger crossing is logged and the row collapsed onto x1.
            if (!(x1 + CULL_TOLERANCE >= x0)) {
                LogMsgOnceA(2, __FILE__, __LINE__, "GrCullGridRows: row %d crosses itself (%g > %g)\n", int(row),
                            double(x0), double(x1));
                x0 = x1;
            }
            entry = {FloorCell(x0 / gridStep.x), CeilCell(x1 / gridStep.x)};
        }
    }
    if (overallBounds)
        *overallBounds = box;
}
