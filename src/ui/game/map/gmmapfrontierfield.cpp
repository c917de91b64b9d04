// The frontier field of gmmapfrontierint.h: control points, falloff, sampling and the raster.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "ui/game/map/gmmapfrontierint.h"

namespace {

// Settings compare within these, so that a repeated set does not rebuild the frontiers.
const float FRONTIER_FALLOFF_EPSILON = 0.01f;
// Finer than the distance tolerance, because the offset is subtracted from a value between -1 and
// 1, where a step of 0.01 already moves the line.
const float FRONTIER_OFFSET_EPSILON = 0.0001f;
const float FRONTIER_POSITION_EPSILON = 0.001f;
const float FRONTIER_DEFAULT_END = 1000.0f;

// The share of influence `sum` gives: 0 for none, towards 1 for much.
float Saturate(float sum) {
    // The same as sum / (sum + 1): a sum of 1 gives 0.5 and a sum of 3 gives 0.75. Sums are not
    // expected below 0; at -1 this would divide by zero.
    return 1.0f - 1.0f / (sum + 1.0f);
}

}  // namespace

// The default falloff also fills in the derived values. With endSquared left at 0, sampling would
// skip every control point. The new field's k of 0 differs from 1, so the setter does not return
// early.
GmMapFrontierField* GmMapFrontierFieldCreate() {
    GmMapFrontierField* field = MemNewObject<GmMapFrontierField>(__FILE__, __LINE__);
    GmMapFrontierSetFalloff(field, 1.0f, 0.0f, 1000.0f, 0.0f);
    return field;
}

void GmMapFrontierFieldDestroy(GmMapFrontierField* field) {
    // The table's links lie inside the objects, so each one is taken out of the table before it is
    // deleted.
    while (GmMapFrontier* frontier = field->frontiers.Head()) {
        field->frontiers.Remove(frontier);
        HandleCloseSafe(frontier->material);
        HandleCloseSafe(frontier->model);
        MemDeleteObject(frontier);
    }
    while (GmMapControlPoint* point = field->points.Head()) {
        field->points.Remove(point);
        MemDeleteObject(point);
    }
    MemDeleteObject(field);
}

// Only sets flags; the cached models stay as they are until a side's model is next asked for.
void GmMapFrontierMarkDirty(GmMapFrontierField* field) {
    for (GmMapFrontier* frontier = field->frontiers.Head(); frontier; frontier = field->frontiers.Next(frontier))
        frontier->dirty = 1;
}

void GmMapFrontierSetFalloff(GmMapFrontierField* field, float scale, float start, float end, float offset) {
    ASSERT_MSG(start < end, "falloffStartDistance < falloffEndDistance");
    // This comes to 1 / scale: a scale of 20 gives k = 0.05, so influence halves at distance 20.
    const float k = 0.5f / (scale * 0.5f);
    if (std::fabs(k - field->k) < FRONTIER_FALLOFF_EPSILON &&
        std::fabs(start - field->falloffStartDistance) < FRONTIER_FALLOFF_EPSILON &&
        std::fabs(end - field->falloffEndDistance) < FRONTIER_FALLOFF_EPSILON &&
        std::fabs(offset - field->offset) < FRONTIER_OFFSET_EPSILON)
        return;
    field->k = k;
    field->falloffStartDistance = start;
    field->falloffEndDistance = end;
    field->offset = offset;
    // The far formula starts where the near one ends (m at the start distance) and reaches 0 at
    // the end distance.
    field->m = 1.0f / (start * k + 1.0f);
    // Lets sampling reject far points without taking a square root.
    field->endSquared = end * end;
    // The far formula is slopeIntercept - d * slope. For start 500, end 1000 and m = 1/26 the
    // slope is 1/13000 and the intercept 1/13, so d = 750 gives 1/52, half of m.
    field->slope = field->m / (end - start);
    field->slopeIntercept = end * field->slope;
    GmMapFrontierMarkDirty(field);
}

void GmMapFrontierSetControlPoint(GmMapFrontierField* field, uint32_t mapId, uint32_t faction, float x, float y) {
    GmMapControlPoint* point = field->points.Find(mapId);
    if (!point) {
        point = MemNewObject<GmMapControlPoint>(__FILE__, __LINE__);
        // The key must be set before the point is added, and the hash must come from the same id,
        // or Find would not meet it again.
        point->mapId.m_value = mapId;
        field->points.Add(point, HashDword(mapId));
    } else if (point->faction == faction && std::fabs(point->position.x - x) < FRONTIER_POSITION_EPSILON &&
               std::fabs(point->position.y + y) < FRONTIER_POSITION_EPSILON) {
        // The stored y is negated, which is why the test above adds y: a stored -300 and a given
        // 300 sum to 0.
        return;
    }
    point->faction = faction;
    point->position = {x, -y};
    // All sides are marked and not just this one, since a place counts as opposing influence in
    // every other side's field.
    GmMapFrontierMarkDirty(field);
}

void GmMapFrontierRemoveControlPoint(GmMapFrontierField* field, uint32_t mapId) {
    GmMapControlPoint* point = field->points.Find(mapId);
    if (!point)
        return;
    field->points.Remove(point);
    MemDeleteObject(point);
    GmMapFrontierMarkDirty(field);
}

GmMapFrontier* GmMapFrontierGet(GmMapFrontierField* field, uint32_t faction) {
    GmMapFrontier* frontier = field->frontiers.Find(faction);
    if (frontier)
        return frontier;
    // A new frontier starts out dirty, so its first request builds a model.
    frontier = MemNewObject<GmMapFrontier>(__FILE__, __LINE__);
    frontier->faction.m_value = faction;
    field->frontiers.Add(frontier, HashDword(faction));
    return frontier;
}

// Sums the influence of the side's own places and of all others separately, then takes the
// difference of their shares. The result is positive where `faction` prevails, and its zero line
// is the frontier.
GmMapFrontierSample GmMapFrontierSampleField(const GmMapFrontierField* field, uint32_t faction, Vec2 point) {
    float sumSame = 0, sumOther = 0;
    Vec2 gradSame = {}, gradOther = {};
    for (const GmMapControlPoint* c = field->points.Head(); c; c = field->points.Next(c)) {
        const Vec2 delta = {c->position.x - point.x, c->position.y - point.y};
        const float squared = delta.x * delta.x + delta.y * delta.y;
        // A point exactly at the end distance is skipped, and so is one whose distance is NaN,
        // which a plain >= test would let through.
        if (!(squared < field->endSquared))
            continue;
        // A sample on the point itself has no direction: it adds influence but no gradient.
        const float d = squared > 0 ? MathSqrt(squared) : 0.0f;
        // `g` is the steepness of the falloff divided by the distance, so that multiplying it by
        // `delta` needs no separate unit vector.
        float w, g = 0;
        if (d < field->falloffStartDistance) {
            w = 1.0f / (d * field->k + 1.0f);
            if (d > 0)
                g = field->k * w * w / d;
        } else {
            w = field->slopeIntercept - d * field->slope;
            g = field->slope / d;
        }
        // Any side other than `faction` counts as opposing, however many there are.
        float& sum = c->faction == faction ? sumSame : sumOther;
        Vec2& grad = c->faction == faction ? gradSame : gradOther;
        sum += w;
        // `delta` runs from the sample to the control point, so subtracting it makes the sum point
        // away from the place, the way its influence falls.
        grad.x -= delta.x * g;
        grad.y -= delta.y * g;
    }
    GmMapFrontierSample sample;
    // Equal sums cancel to 0 before the offset; sums of 3 and 1 give 0.75 - 0.5 = 0.25.
    sample.value = Saturate(sumSame) - Saturate(sumOther) - field->offset;
    sample.gradient = {};
    // A side out of reach adds nothing (its share over its sum would be 0 / 0).
    if (sumSame > 0) {
        // The factor comes to 1 / (sum + 1), for example 0.75 / 3 = 0.25 for a sum of 3, so a side
        // with much influence does not swamp the direction.
        const float f = Saturate(sumSame) / sumSame;
        sample.gradient.x += gradSame.x * f;
        sample.gradient.y += gradSame.y * f;
    }
    if (sumOther > 0) {
        const float f = Saturate(sumOther) / sumOther;
        sample.gradient.x -= gradOther.x * f;
        sample.gradient.y -= gradOther.y * f;
    }
    // The raw sum and not its share; the strips compare it with the alpha thresholds.
    sample.opposing = sumOther;
    return sample;
}

GmMapFrontierRaster GmMapFrontierCalcRaster(GmMapFrontierField* field) {
    GmMapFrontierRaster raster = {};
    const GmMapControlPoint* first = field->points.Head();
    if (!first)
        return raster;
    if (std::isnan(field->falloffEndDistance))
        field->falloffEndDistance = FRONTIER_DEFAULT_END;
    const float end = field->falloffEndDistance;
    raster.x0 = raster.x1 = first->position.x;
    raster.y0 = raster.y1 = first->position.y;
    // The first point is visited again on purpose, because the bounds start at its bare position
    // without its reach.
    for (const GmMapControlPoint* c = first; c; c = field->points.Next(c)) {
        // fmin and fmax ignore a NaN operand, so a bad position would drop out of the bounds
        // unnoticed without these checks.
        ASSERT_MSG(!std::isnan(c->position.x), "!isnan(controlPoint->position.x)");
        ASSERT_MSG(!std::isnan(c->position.y), "!isnan(controlPoint->position.y)");
        raster.x0 = std::fmin(raster.x0, c->position.x - end);
        raster.x1 = std::fmax(raster.x1, c->position.x + end);
        raster.y0 = std::fmin(raster.y0, c->position.y - end);
        raster.y1 = std::fmax(raster.y1, c->position.y + end);
    }
    const float width = raster.x1 - raster.x0, height = raster.y1 - raster.y0;
    // Converting a NaN or infinite quotient to an unsigned integer below would be undefined.
    if (!std::isfinite(width) || !std::isfinite(height)) {
        LogMsg(0, "NaN from CalculateRasterBounds: %g, %g, %g, %g, %g, %g", raster.x0, raster.x1, raster.y0, raster.y1,
               width, height);
        // No raster can be marched over such bounds.
        raster.columns = raster.rows = 0;
        return raster;
    }
    // Rounded up so that the last sample lies on or just past the far edge: with cell 25 a width
    // of 2000 gives 80 columns, and 2010 gives 81.
    raster.columns = uint32_t(std::ceil(width / field->cellSize));
    raster.rows = uint32_t(std::ceil(height / field->cellSize));
    return raster;
}
