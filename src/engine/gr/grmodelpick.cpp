// Picking models with a ray or a cone around it, and the cylinder around a set of models that
// character views fit their camera to.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/gr/grmodelint.h"

namespace {

// How far from 1 a direction's squared length may be.
const float GR_PICK_UNIT_TOLERANCE = 0.02f;

}  // namespace

// `distance` is read as well as passed on: on entry it must hold the farthest distance that still
// counts, since the ray test compares each part's sphere with it.
bool GrModelPick(HGrModel model, const GrVec3& origin, const GrVec3& direction, float radius, float* distance,
                 uint32_t flags) {
    CIGrModel* ptr = IGrModelGet(model);
    ASSERT(ptr);
    if (!ptr)
        return false;
    float squared = direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
    // The tolerance is on the squared length, so lengths from about 0.990 to 1.010 pass; a length
    // of 1.02 squares to 1.0404 and is refused.
    if (std::fabs(squared - 1.0f) > GR_PICK_UNIT_TOLERANCE) {
        LogMsg(2, "(%g, %g, %g) magnitude %g", double(direction.x), double(direction.y), double(direction.z),
               double(std::sqrt(squared)));
        ASSERT_FAIL("Invalid unit vector");
        return false;
    }
    // The loop reads bounds and matrices that the combiner writes and fetches the matrices without
    // combining, so they must be brought up to date here.
    IGrModelCombine(ptr, false);
    bool hit = false;
    for (uint32_t i = ptr->m_submodel.Count(); i-- > 0;) {
        const GrSubmodel& part = ptr->m_submodel[i];
        if (!part.visible || !part.pickGeoset)
            continue;
        if ((part.shaderFlags & GR_SHADER_FLAG_NO_PICK) && (flags & GR_PICK_SKIP_FLAGGED))
            continue;
        const GrSphere sphere = {part.bound.m_center.x, part.bound.m_center.y, part.bound.m_center.z,
                                 part.bound.m_sphereRadius};
        if (radius == 0) {
            // With 10 in `*distance`, a sphere first met at 12 is skipped before its geometry is
            // tested. The negated comparison also skips a NaN distance.
            if (!(GrSphereRayDistance(sphere, origin, direction) < *distance))
                continue;
        } else if (!GrSphereIntersectsCone(sphere, origin, direction, radius)) {
            continue;
        }
        uint32_t count = 0;
        const GrMatrix* matrices = IGrCombinerGetPartTransforms(&ptr->m_combiner, i, &count);
        // `|=` on a bool does not short-circuit, so later parts are still picked after a hit.
        hit |= IGrGeosetPick(part.pickGeoset, matrices, origin, direction, radius, distance);
    }
    return hit;
}

void GrModelsGetCylinder(uint32_t count, const HGrModel* models, const float centre[2], float* radius,
                         float range[2]) {
    *radius = 0;
    // An inverted range lets the first sphere set both ends. If no sphere counts, the caller gets
    // it back as it is, with radius 0.
    range[0] = std::numeric_limits<float>::infinity();
    range[1] = -std::numeric_limits<float>::infinity();
    for (uint32_t i = 0; i < count; ++i) {
        CIGrModel* ptr = IGrModelGet(models[i]);
        ASSERT(ptr);
        if (!ptr)
            continue;
        uint32_t sphereCount = 0;
        const GrSphere* spheres = IGrModelGetCombinedBounds(ptr, &sphereCount);
        for (uint32_t s = 0; s < sphereCount; ++s) {
            const GrSphere& sphere = spheres[s];
            if (sphere.radius == 0)
                continue;
            // The cylinder stands along z, so only x and y count towards its radius: a sphere of
            // radius 2 at offset (3, 4) needs 5 + 2 = 7.
            float dx = sphere.x - centre[0];
            float dy = sphere.y - centre[1];
            *radius = std::max(*radius, std::sqrt(dx * dx + dy * dy) + sphere.radius);
            range[0] = std::min(range[0], sphere.z - sphere.radius);
            range[1] = std::max(range[1], sphere.z + sphere.radius);
        }
    }
}
