// The game camera applied to the view: its 3D view, the frustum's check and what is logged of a
// broken one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/rtl/prop.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grtransform.h"
#include "testkit/logcapture.h"
#include "ui/game/gmviewint.h"

namespace {

const float FOV = 1.3f;

class GmViewCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_view = FrameCreate(0, FRAME_STYLE_UNIT_COORDS, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_view, Vec2{0, 0}, Vec2{1024, 768});
        IFrameLayoutPass();
        // A valid camera first, so that nothing reported before counts.
        GmViewApplyCamera(m_view, {0, 0, -500}, {100, 0, 0}, FOV);
    }
    void TearDown() override {
        FrameDestroy(m_view);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    static size_t Reports(const CTestLogCapture& log) { return log.Count(L"Invalid frustum:"); }

    static bool ViewIsIdentity() {
        GrVec3 point = {3, -7, 11};
        GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &point);
        return point.x == 3 && point.y == -7 && point.z == 11;
    }

    PropContext* m_context = nullptr;
    uint32_t m_view = 0;
};

}  // namespace

// A corner past a million logs the thirteen lines, the field of view twice, and leaves the view
// neutral; the same camera again logs nothing until a valid one came between.
TEST_F(GmViewCameraTest, AFrustumPastTheWorldIsReportedOnceUntilValidAgain) {
    CTestLogCapture log;
    const Vec3 eye = {1000001, 0, -500};
    const Vec3 target = {1000001, 100, -500};
    GmViewApplyCamera(m_view, eye, target, FOV);
    const std::vector<std::wstring> lines = log.Lines();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0], L"Invalid frustum:");
    EXPECT_EQ(lines[1], L"Fov = 1.300000");
    EXPECT_EQ(lines[2], L"Position = 1000001.000000, 0.000000, -500.000000");
    EXPECT_EQ(lines[3], L"Target = 1000001.000000, 100.000000, -500.000000");
    EXPECT_EQ(lines[4], L"Fov = 1.300000");
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(lines[5 + i].rfind(L"Point " + std::to_wstring(i) + L": ", 0), 0u) << i;
    EXPECT_TRUE(ViewIsIdentity());
    for (int i = 0; i < 3; ++i)
        GmViewApplyCamera(m_view, eye, target, FOV);
    EXPECT_EQ(log.Lines().size(), 13u);
    GmViewApplyCamera(m_view, {0, 0, -500}, {100, 0, 0}, FOV);
    EXPECT_FALSE(ViewIsIdentity());
    GmViewApplyCamera(m_view, eye, target, FOV);
    EXPECT_EQ(Reports(log), 2u);
}

// A camera whose eye is its target has corners that are not numbers: broken too, not in bounds.
TEST_F(GmViewCameraTest, ACornerThatIsNoNumberIsInvalid) {
    CTestLogCapture log;
    GmViewApplyCamera(m_view, {10, 20, -30}, {10, 20, -30}, FOV);
    EXPECT_EQ(Reports(log), 1u);
    EXPECT_TRUE(ViewIsIdentity());
}

// A cut-scene may hand out a field of view of 0, below it or not a number: the last one stays.
TEST_F(GmViewCameraTest, AFieldOfViewACameraCannotTakeKeepsTheLastOne) {
    const GrMatrix before = *GrTransformGetCurrent(GR_TRANSFORM_PROJECTION);
    for (float fov : {0.0f, -1.0f, NAN, INFINITY}) {
        GmViewApplyCamera(m_view, {0, 0, -500}, {100, 0, 0}, fov);
        const GrMatrix& after = *GrTransformGetCurrent(GR_TRANSFORM_PROJECTION);
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 4; ++column)
                EXPECT_EQ(after.m[row][column], before.m[row][column]) << fov;
        }
    }
    GmViewApplyCamera(m_view, {0, 0, -500}, {100, 0, 0}, 0.9f);
    EXPECT_NE(GrTransformGetCurrent(GR_TRANSFORM_PROJECTION)->m[0][0], before.m[0][0]);
}
