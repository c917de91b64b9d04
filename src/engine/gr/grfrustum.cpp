// View snapshots of grfrustum.h.
#include "engine/gr/grfrustum.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grtransformint.h"

namespace {

// Owns the current snapshot and the spares. A spare has a reference count of exactly 1, no id and
// no occluders; a snapshot that was dropped while others still hold it is in neither place until
// its last holder releases it.
struct FrustumCache {
    CGrFrustum* m_current = nullptr;
    TList<CGrFrustum> m_spareList{PriqLinkOffset(&CGrFrustum::m_spareLink)};
};

FrustumCache s_cache;

// Scales n to about unit length and sets d so that the distance at `through` is 0: n (0, 0, 4)
// through (0, 0, 50) gives (0, 0, 1, -50). n must not be zero.
GrPlane PlaneFromNormal(GrVec3 n, const GrVec3& through) {
    float k = MathRsqrtFast(GrVec3Dot(n, n));
    n = {n.x * k, n.y * k, n.z * k};
    return {n.x, n.y, n.z, -GrVec3Dot(n, through)};
}

GrPlane Negate(const GrPlane& p) {
    return {-p.x, -p.y, -p.z, -p.d};
}

// A projection-space point mapped to world space through the inverse projection and the view.
GrVec3 ToWorld(const GrMatrix& inverseProjection, const GrMatrix& view, const GrVec3& p) {
    return GrMatrixInvTransformPoint(view, GrMatrixTransformPoint(inverseProjection, p));
}

// Overwrites everything a reused snapshot held except its occluders, which were already emptied on
// release. The id is assigned anew because the release gave the old one back.
void Build(CGrFrustum* frustum) {
    frustum->AssignId(DDI_TYPE_FRUSTUM);
    const GrMatrix& view = *GrTransformGetCurrent(GR_TRANSFORM_VIEW);
    const GrMatrix& inverse = *IGrTransformGetInverseProjection();
    frustum->m_view = view;
    frustum->m_projection = *GrTransformGetCurrent(GR_TRANSFORM_PROJECTION);
    static const GrVec3 CORNERS[5] = {{0, 0, 0}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    GrVec3* c = frustum->m_corners;
    for (uint32_t i = 0; i < 5; ++i)
        c[i] = ToWorld(inverse, view, CORNERS[i]);
    GrPlane* planes = frustum->m_planes;
    // In perspective the side planes all meet in the eye, so c[0] serves as third point of each.
    // Orthographic sides are parallel and need points of the near rectangle: n[i] is the near end
    // of the edge whose far end is c[i + 1].
    if (!(frustum->m_projection.flags & GR_MATRIX_ORTHOGRAPHIC)) {
        planes[0] = GrPlaneFromPoints(c[1], c[4], c[0]);
        planes[1] = GrPlaneFromPoints(c[2], c[1], c[0]);
        planes[2] = GrPlaneFromPoints(c[3], c[2], c[0]);
        planes[3] = GrPlaneFromPoints(c[4], c[3], c[0]);
        planes[4] = GrPlaneFromPoints(c[1], c[2], c[3]);
    } else {
        static const GrVec3 NEAR[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        GrVec3 n[4];
        for (uint32_t i = 0; i < 4; ++i)
            n[i] = ToWorld(inverse, view, NEAR[i]);
        planes[0] = GrPlaneFromPoints(c[1], c[4], n[3]);
        planes[1] = GrPlaneFromPoints(c[2], c[1], n[0]);
        planes[2] = GrPlaneFromPoints(c[3], c[2], n[1]);
        planes[3] = GrPlaneFromPoints(c[4], c[3], n[2]);
        planes[4] = GrPlaneFromPoints(c[3], c[4], c[1]);
    }
    GrVec3 nearCentre = ToWorld(inverse, view, {0, 0, GR_NEAR_W});
    GrVec3 farCentre = {(c[1].x + c[2].x + c[3].x + c[4].x) / 4, (c[1].y + c[2].y + c[3].y + c[4].y) / 4,
                        (c[1].z + c[2].z + c[3].z + c[4].z) / 4};
    GrVec3 d = GrVec3Sub(farCentre, nearCentre);
    frustum->m_depth = std::sqrt(GrVec3Dot(d, d));
}

}  // namespace

CGrFrustum* IGrFrustumGetCurrent() {
    if (s_cache.m_current)
        return s_cache.m_current;
    ASSERT(IGrDeviceGetCount());
    CGrFrustum* frustum = s_cache.m_spareList.Head();
    if (frustum) {
        s_cache.m_spareList.Unlink(frustum);
    } else {
        frustum = MemNewObject<CGrFrustum>(__FILE__, __LINE__);
        // This reference is the cache's own; a spare taken from the list still carries it, so both
        // paths arrive at a count of 1.
        frustum->AddRef();
    }
    s_cache.m_current = frustum;
    ASSERT_MSG(s_cache.m_current->GetRefCount() == 1, "m_current->GetRefCount() == 1");
    Build(frustum);
    return frustum;
}

CGrFrustum* GrFrustumGetCurrent() {
    return IGrFrustumGetCurrent();
}

void IGrFrustumRelease(CGrFrustum* frustum) {
    if (frustum->GetRefCount() != 1) {
        frustum->Release();
        return;
    }
    // The last reference: the cache keeps it as a spare.
    frustum->FreeId();
    frustum->m_occluders.SetCount(0);
    s_cache.m_spareList.Link(frustum);
}

void GrFrustumRelease(CGrFrustum* frustum) {
    IGrFrustumRelease(frustum);
}

// Must run before the view or projection in the snapshot may be considered stale; a snapshot still
// held elsewhere only loses the cache's reference and keeps its id and matrices.
void IGrFrustumDropCurrent() {
    if (!s_cache.m_current)
        return;
    IGrFrustumRelease(s_cache.m_current);
    s_cache.m_current = nullptr;
}

// Builds for each quad its own plane and four planes through the eye and one edge, oriented so
// that points hidden behind the quad have negative distances to all five. The planes belong to
// this snapshot only: after a view change the new one starts without occluders. With a count of 0,
// quads is not read.
void GrFrustumSetOccluders(uint32_t count, const GrVec3 (*quads)[4]) {
    CGrFrustum* frustum = IGrFrustumGetCurrent();
    GrVec3 eye = GrMatrixInvTransformPoint(frustum->m_view, {0, 0, 0});
    frustum->m_occluders.SetCount(GR_OCCLUDER_PLANES * count);
    GrPlane* planes = frustum->m_occluders.Ptr();
    for (uint32_t k = 0; k < count; ++k) {
        const GrVec3* q = quads[k];
        GrPlane plane = PlaneFromNormal(GrVec3Cross(GrVec3Sub(q[2], q[1]), GrVec3Sub(q[0], q[1])), q[0]);
        // For a quad at z 50 seen from the origin with plane (0, 0, 1, -50), the eye lies at -50,
        // so the plane becomes (0, 0, -1, 50) and a point at z 80 gets -30. The edges follow the
        // same winding and flip along with it.
        bool flipped = GrVec3Dot({plane.x, plane.y, plane.z}, GrVec3Sub(eye, q[0])) < 0;
        planes[GR_OCCLUDER_PLANES * k] = flipped ? Negate(plane) : plane;
        for (uint32_t j = 0; j < 4; ++j) {
            const GrVec3& a = q[j];
            const GrVec3& b = q[(j + 1) % 4];
            GrPlane edge = PlaneFromNormal(GrVec3Cross(GrVec3Sub(b, a), GrVec3Sub(eye, a)), eye);
            planes[GR_OCCLUDER_PLANES * k + 1 + j] = flipped ? Negate(edge) : edge;
        }
    }
}

void GrFrustumGetPlanes(const CGrFrustum* frustum, const GrPlane** planes, const GrVec3** corners) {
    *planes = frustum->m_planes;
    *corners = frustum->m_corners;
}

// The count is in planes, five per quad. The pointers reach into the snapshot, so they hold only
// while it is referenced and its occluders are not replaced.
void GrFrustumGetCullData(const CGrFrustum* frustum, uint32_t* id, const GrPlane** planes, float* depth,
                          uint32_t* occluderPlaneCount, const GrPlane** occluderPlanes) {
    *id = frustum->GetId();
    *planes = frustum->m_planes;
    *depth = frustum->m_depth;
    *occluderPlaneCount = frustum->m_occluders.Count();
    *occluderPlanes = frustum->m_occluders.Ptr();
}

const GrMatrix* IGrFrustumGetView(const CGrFrustum* frustum) {
    return &frustum->m_view;
}

// The current snapshot is dropped first so that, unless someone else holds it, it joins the spares
// and is freed with them.
void IGrFrustumCacheDestroy() {
    IGrFrustumDropCurrent();
    while (CGrFrustum* curr = s_cache.m_spareList.Head()) {
        ASSERT(curr->GetId() == DDI_INVALID_ID);
        ASSERT(curr->GetType() == DDI_IDS);
        ASSERT(curr->GetRefCount() == 1);
        curr->Release();
        // The loop ends only if the destroyed object has left the list, so this catches a head
        // that did not change.
        ASSERT(curr != s_cache.m_spareList.Head());
    }
}
