// One frame of the map's own view drawn on a device the way the game frame draws it, for the
// tests that look at the picture.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/math.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtransform.h"
#include "engine/map/mapupdate.h"

// Sets the camera, updates and collects the map, and clears and draws what it renders. The frame
// is left open so that the caller can read its pixels back before `GrDeviceEndFrame`. Returns the
// number of models drawn.
inline uint32_t MapTestDrawFrame(HGrDevice device, const Vec3& eye, const Vec3& target, float fov,
                                 int32_t fovType) {
    const Vec3 up = {0, 0, -1};
    const float seconds = 1.0f / 60;
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspectiveDevice(GR_TRANSFORM_PROJECTION, fov, 40000, fovType);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    Vec3 dir;
    MapUpdate(seconds, eye, target, up, &dir);
    MapCollectRenderModels(seconds, 0, nullptr);
    TArray<HGrModel> models;
    bool clear = false;
    uint32_t clearColor = 0;
    MapRenderView(seconds, &models, nullptr, &clear, &clearColor);
    const uint32_t black = 0xFF000000;
    GrDeviceClear(device, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, clear ? &clearColor : &black);
    GrDeviceDraw(device, models.Count(), models.Ptr(), 0);
    return models.Count();
}
