// The countdown clock's sector: the area it shades as time passes, the triangles it keeps once
// the countdown has ended, and a countdown set past its end.
#include "ui/game/gmclock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/gr/grfrustum.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtestddi_test.h"

namespace {

struct Point {
    float x, y, z;
    uint32_t color;
    float u, v;
};

class GmClockTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GmClockInit(&m_clock, 8);
        m_model = GmClockBuildModel(&m_clock, MathRect{0, 0, 1, 1});
        ASSERT_TRUE(m_model);
    }
    void TearDown() override {
        HandleCloseSafe(m_model);
        GmClockRelease(&m_clock);
        HandleClose(m_device);
        IGrFrustumCacheDestroy();
    }
    // The vertices the back end would draw.
    std::vector<Point> Drawn() const {
        auto* dynamic = static_cast<CIGrDynamic*>(IGrIdFromHandle(m_clock.vertices, GR_GEOMETRY_KEY, DDI_TYPE_DYNAMIC));
        uint32_t id = dynamic->GetId();
        std::vector<Point> points(DdiDynasetGetVertexCount(id));
        uint32_t transformed = 0;
        DdiDynasetFill(uint32_t(points.size()), points.data(), DdiDynasetGetFormat(id), 0, nullptr, id,
                       GrFrustumGetCurrent()->GetId(), nullptr, &transformed, 0);
        return points;
    }
    // The area the triangles cover, each by the shoelace formula (they do not overlap).
    double ShadedArea() const {
        std::vector<Point> p = Drawn();
        double area = 0;
        for (size_t i = 0; i + 2 < p.size(); i += 3)
            area += std::fabs((p[i + 1].x - p[i].x) * (p[i + 2].y - p[i].y) -
                              (p[i + 2].x - p[i].x) * (p[i + 1].y - p[i].y)) / 2;
        return area;
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
    GmClock m_clock = {};
    HGrModel m_model = nullptr;
};

TEST_F(GmClockTest, TheShadedAreaIsTheTimeLeft) {
    const struct {
        float elapsed;
        double area;
        size_t triangles;
    } cases[] = {
        {0, 1, 5}, {0.5f, 0.948223, 5}, {1, 0.875, 4}, {2, 0.75, 4}, {4, 0.5, 3}, {7.5f, 0.051777, 1},
    };
    for (const auto& c : cases) {
        GmClockSet(&m_clock, c.elapsed, 8);
        EXPECT_NEAR(c.area, ShadedArea(), 1e-4) << c.elapsed;
        EXPECT_EQ(3 * c.triangles, Drawn().size()) << c.elapsed;
    }
}

TEST_F(GmClockTest, AWideRectangleIsSweptToItsCorners) {
    HGrModel wide = GmClockBuildModel(&m_clock, MathRect{0, 0, 2, 1});
    GmClockSet(&m_clock, 0, 8);
    EXPECT_NEAR(2, ShadedArea(), 1e-5);
    // Half the time: the hand points straight up, at the top side's centre.
    GmClockSet(&m_clock, 4, 8);
    EXPECT_NEAR(1, ShadedArea(), 1e-5);
    for (const Point& p : Drawn()) {
        EXPECT_TRUE(p.x >= 0 && p.x <= 2 && p.y >= 0 && p.y <= 1) << p.x << ", " << p.y;
    }
    HandleClose(wide);
}

TEST_F(GmClockTest, AnEndedCountdownKeepsItsLastTriangles) {
    GmClockSet(&m_clock, 7, 8);
    EXPECT_EQ(1u, GmClockUpdate(&m_clock, 0.5f));
    const double left = ShadedArea();
    EXPECT_EQ(0u, GmClockUpdate(&m_clock, 0.75f));
    EXPECT_EQ(8.0f, m_clock.elapsed);
    EXPECT_DOUBLE_EQ(left, ShadedArea());
}

TEST_F(GmClockTest, ACountdownSetOutsideItsTotalIsClamped) {
    // The skill widgets pass total - remaining: past the total for a negative remaining.
    GmClockSet(&m_clock, 9, 8);
    EXPECT_EQ(8.0f, m_clock.elapsed);
    EXPECT_EQ(0u, GmClockUpdate(&m_clock, 0));
    GmClockSet(&m_clock, -1, 8);
    EXPECT_NEAR(1, ShadedArea(), 1e-6);
    // No total leaves nothing to count down.
    GmClockSet(&m_clock, 0, 0);
    EXPECT_EQ(0u, GmClockUpdate(&m_clock, 1));
}

}  // namespace
