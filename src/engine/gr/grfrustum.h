// View snapshots: the camera of the moment frozen for models that are drawn later, with the five
// planes and the corners of the view volume in world space, the occluder planes of the map, and
// a DDI id through which the back end fetches the matrices. Snapshots are shared and
// reference-counted; released ones are kept for reuse. Graphics thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/list.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmatrix.h"

const uint32_t GR_FRUSTUM_PLANES = 5;  // left, bottom, right, top, far; normals point outward
const uint32_t GR_OCCLUDER_PLANES = 5;  // per occluder quad

class CGrFrustum : public CIGrIdObject {
public:
    CGrFrustum() = default;
    ~CGrFrustum() override = default;

    float m_depth = 0;  // from the centre of the near plane to the centre of the far rectangle
    GrMatrix m_view = {};
    GrMatrix m_projection = {};
    GrPlane m_planes[GR_FRUSTUM_PLANES] = {};
    // 0: the eye (the centre of the near plane when orthographic); 1 to 4: the far corners at
    // projection-space (-1,-1), (1,-1), (1,1), (-1,1).
    GrVec3 m_corners[5] = {};
    TArray<GrPlane> m_occluders{16};
    TLink<CGrFrustum> m_spareLink;
};

// The current snapshot, built from the current view and projection on the first request after
// they changed. The cache keeps its reference; a caller that keeps the pointer adds its own
// (AddRef) and gives it back with GrFrustumRelease. Without any device it is a fatal assertion.
CGrFrustum* GrFrustumGetCurrent();
CGrFrustum* IGrFrustumGetCurrent();
// Gives one reference back; the last one makes the snapshot spare, without id or occluders.
void GrFrustumRelease(CGrFrustum* frustum);
void IGrFrustumRelease(CGrFrustum* frustum);
// Replaces the occluder planes of the current snapshot with five planes for each of `count`
// quads of four world points.
void GrFrustumSetOccluders(uint32_t count, const GrVec3 (*quads)[4]);
// Pointers to the snapshot's five planes and five corners.
void GrFrustumGetPlanes(const CGrFrustum* frustum, const GrPlane** planes, const GrVec3** corners);
// What the frustum test takes of a snapshot.
void GrFrustumGetCullData(const CGrFrustum* frustum, uint32_t* id, const GrPlane** planes, float* depth,
                          uint32_t* occluderPlaneCount, const GrPlane** occluderPlanes);
const GrMatrix* IGrFrustumGetView(const CGrFrustum* frustum);
// Gives the cache's reference to the current snapshot back, so the next request builds anew.
void IGrFrustumDropCurrent();
// Frees every snapshot of the cache (the last device is gone).
void IGrFrustumCacheDestroy();
