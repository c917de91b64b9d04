// Collision queries of an instance against its geometry's collision layers, in world space.
#include <cstring>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtransform.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlinst.h"

namespace {

// Height queries start this far above the point and run downward (+z is down in the world).
const float DROP_HEIGHT = 12000.0f;
// Unit length, so a distance along it can be added straight to the z of the start.
const GrVec3 DOWN = {0, 0, 1};

// Reused by every geoset query, which makes it non-reentrant.
TArray<GrVec3> s_collidePoints;
// Filled so that index i names point i of s_collidePoints.
TArray<uint16_t> s_collideIndices;

// Up is toward smaller z, so the start is found by subtracting: a point at z 0 is queried from z
// -12000.
GrVec3 DropStart(const float point[3]) {
    return {point[0], point[1], point[2] - DROP_HEIGHT};
}

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The count seeds the sum, and the shift before each point makes the result depend on the order of
// the points as well as on their values.
uint32_t PointsChecksum(const TArray<GrVec3>& points) {
    uint32_t checksum = points.Count();
    for (const GrVec3& p : points)
        checksum = (checksum << 4) ^ FloatBits(p.z) ^ FloatBits(p.x) ^ FloatBits(p.y);
    return checksum;
}

void CloseGeoset(HGrGeoset* geoset) {
    if (*geoset)
        HandleClose(*geoset);
    *geoset = nullptr;
}

// The instance's collision layer `layer` (1-based) with its world transform in slot 2; null
// when the geometry has no such layer.
HGrGeoset LoadLayer(CMdlInstance* instance, uint32_t layer) {
    // Layer 0 wraps to the largest uint32_t in the subtraction and so fails the same test as a
    // layer past the end.
    if (!instance->m_geom || layer - 1 >= instance->m_geom->m_collisionCount)
        return nullptr;
    // The transform has to be loaded before the caller uses the geoset, because the queries work
    // with the one currently set.
    IMdlAnimLoadTransform(instance, false);
    return instance->m_geom->m_collisionGeosets[layer - 1];
}

}  // namespace

// Collects the layer's triangles under `point` and rebuilds the caller's geoset when their
// checksum differs from the caller's. `geoset` and `checksum` are state the caller keeps between
// calls; the geoset must be null or a handle that may be closed here.
uint32_t ModelQueryCollisionGeoset(HModel model, const float point[3], uint32_t layer, float radius,
                                   HGrGeoset* geoset, uint32_t* checksum, uint32_t* changed) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(layer, "layer");
    ASSERT_MSG(geoset, "geoset");
    ASSERT_MSG(checksum, "checksum");
    ASSERT_MSG(changed, "geosetChanged");
    *changed = 0;
    if (!instance)
        return 0;
    ASSERT_MSG(instance->m_geom && layer - 1 < instance->m_geom->m_collisionCount, "layer < m_collisionCount");
    HGrGeoset source = LoadLayer(instance, layer);
    s_collidePoints.SetCount(0);
    s_collideIndices.SetCount(0);
    GrGeosetCollectTriangles(source, DropStart(point), DOWN, radius, &s_collidePoints);
    uint32_t count = s_collidePoints.Count();
    // With nothing under the point the result counts as a change, even if the caller had no geoset
    // before.
    if (!count) {
        *checksum = 0;
        CloseGeoset(geoset);
        *changed = 1;
        return 1;
    }
    // The points go to world space before they are summed, so moving the instance changes the
    // checksum even when the same triangles are found.
    GrTransformPoints(GR_TRANSFORM_WORLD, 0, count, s_collidePoints.Ptr());
    uint32_t sum = PointsChecksum(s_collidePoints);
    if (sum == *checksum)
        return 0;
    s_collideIndices.SetCount(count);
    for (uint32_t i = 0; i < count; ++i)
        s_collideIndices[i] = uint16_t(i);
    CloseGeoset(geoset);
    *geoset = GrGeosetCreate(count, GR_FVF_POSITION, s_collidePoints.Ptr(), count, s_collideIndices.Ptr(), 0);
    *checksum = sum;
    *changed = 1;
    return 1;
}

// `b` gives the direction and not the end: the reach is the value in `dist` on entry. Layers are
// tried in order and the first one hit answers, even if a later layer would be hit nearer. Without
// a hit `dist` keeps its value and `layer` is 0.
bool ModelQueryLine(HModel model, const float a[3], const float b[3], float radius, float* dist, uint32_t* layer) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(dist, "dist");
    ASSERT_MSG(layer, "layer");
    *layer = 0;
    if (!instance || !instance->m_geom)
        return false;
    GrVec3 origin = {a[0], a[1], a[2]};
    GrVec3 direction;
    MathSub3(&direction, GrVec3{b[0], b[1], b[2]}, origin);
    // Normalized so that hit distances come out in world units rather than in multiples of the
    // distance from a to b.
    MathNormalize3(&direction);
    float limit = *dist;
    for (uint32_t i = 1; i <= instance->m_geom->m_collisionCount; ++i) {
        float hit = limit;
        if (GrGeosetPickCylinder(LoadLayer(instance, i), origin, direction, radius, &hit)) {
            *dist = hit;
            *layer = i;
            return true;
        }
    }
    return false;
}

// Unlike the geoset query, a layer the geometry lacks is an ordinary miss here, and `height` is
// left alone on a miss. For a point at z 0 over a surface at z 8 the hit is 12008, and 0 - 12000 +
// 12008 gives 8.
bool ModelQueryHeight(HModel model, const float point[3], uint32_t layer, float radius, float* height) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(height, "height");
    ASSERT_MSG(layer, "layer");
    if (!instance)
        return false;
    HGrGeoset source = LoadLayer(instance, layer);
    if (!source)
        return false;
    float hit = std::numeric_limits<float>::infinity();
    if (!GrGeosetPickCylinder(source, DropStart(point), DOWN, radius, &hit))
        return false;
    *height = point[2] - DROP_HEIGHT + hit;
    return true;
}
