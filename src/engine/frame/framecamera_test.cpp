#include "engine/frame/frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/frame/frame_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grtransform.h"

namespace {

const float RIGHT_ANGLE = 1.5707964f;
const float CAMERA_FAR = 1000.0f;

class FrameModelCameraTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        GrTransformPush(GR_TRANSFORM_PROJECTION);
        GrTransformPush(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_VIEW);
    }
    void TearDown() override {
        GrTransformPop(GR_TRANSFORM_VIEW, 1);
        GrTransformPop(GR_TRANSFORM_PROJECTION, 1);
        FrameTest::TearDown();
    }

    // A view of its own, 300 x 200 on the screen.
    uint32_t View() {
        uint32_t view = Create(0, FRAME_STYLE_UNIT_COORDS);
        FrameSetRect(view, Vec2{100, 100}, Vec2{300, 200});
        IFrameLayoutPass();
        return view;
    }
};

// The far-plane point seen at the view's upper right corner, per unit of depth: the tangents of
// half the horizontal and half the vertical field of view.
GrVec3 CornerSlopes() {
    GrVec3 corner = GrTransformScreenToWorld(1, 1, 1);
    return {corner.x / corner.z, corner.y / corner.z, corner.z};
}

TEST_F(FrameModelCameraTest, TheFieldOfViewFitsTheClipRectangle) {
    // A right angle across the diagonal of a 3:2 view; measured vertically, it is given for 4:3
    // (half-tangents 4/5 and 3/5 across) and widens with the view.
    struct Case {
        int32_t type;
        float horizontal;
        float vertical;
    } cases[] = {
        {GR_PERSPECTIVE_DIAGONAL, 1.5f / std::sqrt(3.25f), 1.0f / std::sqrt(3.25f)},
        {GR_PERSPECTIVE_VERTICAL, 0.9f, 0.6f},
        {GR_PERSPECTIVE_HORIZONTAL, 0.8f, 0.8f / 1.5f},
    };
    uint32_t view = View();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        FrameSetModelCamera(view, RIGHT_ANGLE, CAMERA_FAR, c.type);
        GrVec3 slopes = CornerSlopes();
        EXPECT_NEAR(c.horizontal, slopes.x, 1e-4f);
        EXPECT_NEAR(c.vertical, slopes.y, 1e-4f);
        EXPECT_NEAR(CAMERA_FAR, slopes.z, 0.1f);
    }
}

TEST_F(FrameModelCameraTest, AnEmptyClipRectangleLeavesTheIdentity) {
    uint32_t view = View();
    FrameSetRect(view, Vec2{100, 100}, Vec2{0, 200});
    IFrameLayoutPass();
    GrTransformTranslate(GR_TRANSFORM_PROJECTION, GrVec3{1, 2, 3});
    FrameSetModelCamera(view, RIGHT_ANGLE, CAMERA_FAR, GR_PERSPECTIVE_VERTICAL);
    const GrMatrix* projection = GrTransformGetCurrent(GR_TRANSFORM_PROJECTION);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(row == column ? 1.0f : 0.0f, projection->m[row][column]) << row << "," << column;
}

}  // namespace
