// The countdown clock of gmclock.h.
#include "ui/game/gmclock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"

namespace {

const uint32_t CLOCK_FVF = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORDS(1);
const uint32_t CLOCK_SHADE = 0xA0000000;
const uint32_t CLOCK_MATERIAL_FLAGS = 992;
const uint32_t CLOCK_MODEL_GROUP = 6;
const uint32_t CLOCK_VERTEX_COLOR = 0xFFFFFFFF;
const float CLOCK_TWO_PI = 2 * std::numbers::pi_v<float>;

struct ClockVertex {
    float x, y, z;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(ClockVertex) == 24, "a clock vertex is 24 bytes");

// The sweep starts at the centre of the bottom side (side 3) and runs toward the right, around the
// rectangle and back: segment i meets side CLOCK_SIDES[i] and ends at a corner, the last at the
// start. The corners lie where the hand's tangent is +-(half width / half height), which for a
// square is at the odd eighths of a turn.
const uint32_t CLOCK_SEGMENTS = 5;
const uint32_t CLOCK_SIDES[CLOCK_SEGMENTS] = {3, 2, 1, 0, 3};

struct ClockSegment {
    float endAngle;
    float corner;  // the side's parameter at the segment's end
    uint32_t side;
};

ClockSegment ClockGetSegment(const MathRect& rect, uint32_t segment) {
    float aspect = (rect.x2 - rect.x1) / (rect.y2 - rect.y1);
    float cornerAngle = std::atan(aspect);
    const float ends[CLOCK_SEGMENTS] = {cornerAngle, CLOCK_TWO_PI / 2 - cornerAngle, CLOCK_TWO_PI / 2 + cornerAngle,
                                        CLOCK_TWO_PI - cornerAngle, CLOCK_TWO_PI};
    const float corners[CLOCK_SEGMENTS] = {aspect, -aspect, aspect, -aspect, 0};
    return {ends[segment], corners[segment], CLOCK_SIDES[segment]};
}

HGrMaterial s_material;
uint32_t s_count;

// The point on `side` of `rect` where the hand at parameter `t` (the tangent of its angle) meets it.
Vec2 GmClockSidePoint(const MathRect& rect, uint32_t side, float t) {
    float cx = (rect.x1 + rect.x2) / 2;
    float cy = (rect.y1 + rect.y2) / 2;
    float hw = (rect.x2 - rect.x1) / 2;
    float hh = (rect.y2 - rect.y1) / 2;
    switch (side) {
    case 0: return {rect.x1, cy - hw / t};
    case 1: return {cx - hh * t, rect.y1};
    case 2: return {rect.x2, cy + hw / t};
    case 3: return {cx + hh * t, rect.y2};
    default: ASSERT_NO_SWITCH_CASE(side);
    }
}

ClockVertex ClockPoint(Vec2 point) {
    return {point.x, point.y, 0, CLOCK_VERTEX_COLOR, 0.5f, 0.5f};
}

// The triangles from the hand on to the start point: the time left.
void GmClockRebuild(GmClock* clock) {
    const MathRect& rect = clock->rect;
    // Nothing to shade before the clock is placed, nor for a countdown of no time.
    if (!clock->vertices || !(rect.y2 > rect.y1) || !(clock->total > 0))
        return;
    float angle = clock->elapsed / clock->total * CLOCK_TWO_PI;
    uint32_t first = 0;
    while (first < CLOCK_SEGMENTS && !(ClockGetSegment(rect, first).endAngle > angle))
        ++first;
    // A full sweep has nothing left to shade; the last triangles stay until the owner lets go.
    if (first == CLOCK_SEGMENTS)
        return;
    auto* vertex = static_cast<ClockVertex*>(GrDynasetLockVertices(clock->vertices, 3 * (CLOCK_SEGMENTS - first)));
    const Vec2 centre = {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
    Vec2 hand = GmClockSidePoint(rect, CLOCK_SIDES[first], std::sin(angle) / std::cos(angle));
    for (uint32_t segment = first; segment < CLOCK_SEGMENTS; ++segment) {
        ClockSegment end = ClockGetSegment(rect, segment);
        Vec2 corner = GmClockSidePoint(rect, end.side, end.corner);
        *vertex++ = ClockPoint(centre);
        *vertex++ = ClockPoint(hand);
        *vertex++ = ClockPoint(corner);
        hand = corner;
    }
    GrDynasetUnlockVertices(clock->vertices, GrVec3{rect.x1, rect.y1, 0}, GrVec3{rect.x2, rect.y2, 0});
}

}  // namespace

void GmClockInit(GmClock* clock, float total) {
    *clock = {GrDynasetCreate(CLOCK_FVF, 0), 0, MathRect{0, 0, 0, 0}, total};
    if (!s_count++)
        s_material = GrMaterialCreateSolid(CLOCK_SHADE, CLOCK_MATERIAL_FLAGS, 0);
}

void GmClockRelease(GmClock* clock) {
    ASSERT(s_count);
    HandleCloseSafe(clock->vertices);
    clock->vertices = nullptr;
    if (!--s_count) {
        HandleCloseSafe(s_material);
        s_material = nullptr;
    }
}

void GmClockSet(GmClock* clock, float elapsed, float total) {
    // A countdown already past its end, or a negative total, shows as ended rather than beyond.
    clock->total = std::max(total, 0.0f);
    clock->elapsed = std::clamp(elapsed, 0.0f, clock->total);
    GmClockRebuild(clock);
}

uint32_t GmClockUpdate(GmClock* clock, float elapsed) {
    clock->elapsed = std::min(clock->elapsed + elapsed, clock->total);
    GmClockRebuild(clock);
    return clock->elapsed < clock->total ? 1 : 0;
}

HGrModel GmClockBuildModel(GmClock* clock, const MathRect& rect) {
    ASSERT(MathRectIsValid(rect));
    clock->rect = rect;
    GmClockRebuild(clock);
    if (!clock->vertices || !s_material)
        return nullptr;
    HGrModel model = GrModelCreate(1, &clock->vertices, &s_material, nullptr, nullptr);
    if (!model)
        return nullptr;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    GrModelSetGroup(model, CLOCK_MODEL_GROUP);
    return model;
}
