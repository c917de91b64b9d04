// The projection of a frame's 3D view, of frame.h: the frame's clip rectangle is the viewport the
// render cache sets before it asks the frame to render (message 49).
#include "base/rtl/assertion.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grtransform.h"

namespace {

// The shape the field of view of a non-diagonal camera is given for.
const float MODEL_CAMERA_REFERENCE_ASPECT = 1.3333334f;

}  // namespace

void FrameSetModelCamera(uint32_t frameId, float fov, float zFar, int32_t type) {
    ASSERT_MSG(fov > 0.0f, "fov > 0.0f");
    ASSERT_MSG(zFar > 0.0f, "zFar > 0.0f");
    ASSERT(frameId);
    const MathRect& clip = IFrameGet(frameId)->rect.clip;
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    float width = clip.x2 - clip.x1;
    float height = clip.y2 - clip.y1;
    if (width <= 0.0f || height <= 0.0f)
        return;
    if (type != GR_PERSPECTIVE_DIAGONAL)
        fov = GrPerspectiveConvertFov(fov, MODEL_CAMERA_REFERENCE_ASPECT, GR_PERSPECTIVE_DIAGONAL, type);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, fov, zFar, width / height, type);
}
