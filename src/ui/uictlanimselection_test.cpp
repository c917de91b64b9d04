/*
 * Runs the selection ring in a real frame and inspects the model it leaves in its content layer.
 * The fixture creates the frame, sizes it and runs the layout and content passes by hand, after
 * which the tests read the world matrix, the texture transform and the raw geometry. Time passes
 * only through Run, so the phases reached can be computed in advance.
 */
#include "ui/uictlanimselection.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/frame/frameint.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grgeoset.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grmodelint.h"

namespace {

class UiAnimSelectionTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_ring)
            FrameDestroy(m_ring);
    }

    void Open(uint32_t style, Vec2 size) {
        m_ring = FrameCreate(0, style, 0, UiCtlAnimSelectionProc, nullptr, nullptr);
        Resize(size);
    }
    // The layout pass must come first: it settles the size by which the content pass then has the
    // ring scaled.
    void Resize(Vec2 size) {
        FrameSetRect(m_ring, Vec2{10, 10}, size);
        IFrameLayoutPass();
        IFrameContentPass(0);
    }
    CIGrModel* Model() {
        // Null unless the layer holds exactly one model, so the tests' check on Model() catches a
        // doubled ring as well as a missing one.
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(m_ring), UI_ANIM_SELECTION_LAYER, &models);
        return models.Count() == 1 ? IGrModelGet(models[0]) : nullptr;
    }
    // How far the outer half's texture has run, in turns.
    float Phase() {
        // m[0][3] is the translation along u; the ring sets it to minus the phase, hence the sign.
        uint32_t count = 0;
        const GrMatrix* transforms = IGrModelGetTexTransforms0(Model(), &count);
        return count ? -transforms[0].m[0][3] : 0;
    }
    // Must have the same five floats as the format asked for in Ring, since the geometry is
    // written straight into an array of these.
    struct RingVertexRead {
        float x, y, z, u, v;
    };
    // Part `part`'s vertices and indices as the back end receives them.
    void Ring(uint32_t part, std::vector<RingVertexRead>* vertices, std::vector<uint16_t>* indices) {
        const CIGrGeoset* ring = static_cast<const CIGrGeoset*>(IGrModelGetPartGeometry(Model(), part));
        vertices->resize(IGrGeosetGetVertexCount(ring));
        indices->resize(IGrGeosetGetIndexCount(ring));
        // With both offsets at zero the indices count from this ring's own first vertex, and can
        // be used directly on `vertices`.
        uint32_t base = 0, position = 0;
        IGrGeosetAppend(ring, vertices->data(), (1u << 8) | GR_FVF_POSITION, indices->data(), &base, &position,
                        nullptr, nullptr);
    }
    // The point is inside when it lies on the same side of all three edges. Either winding is
    // accepted, and a point exactly on an edge counts as outside.
    static int Inside(const RingVertexRead& a, const RingVertexRead& b, const RingVertexRead& c, float x, float y) {
        auto side = [x, y](const RingVertexRead& p, const RingVertexRead& q) {
            return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x);
        };
        float ab = side(a, b), bc = side(b, c), ca = side(c, a);
        return (ab > 0 && bc > 0 && ca > 0) || (ab < 0 && bc < 0 && ca < 0) ? 1 : 0;
    }
    void Run(uint32_t ticks) {
        for (uint32_t i = 0; i < ticks; ++i)
            IFrameTimersTick(0.01666f);
    }

    uint32_t m_ring = 0;
};

}  // namespace

TEST_F(UiAnimSelectionTest, TheRingIsScaledToTheFrameAndFollowsItsSize) {
    Open(0, Vec2{64, 32});
    ASSERT_TRUE(Model());
    EXPECT_EQ(Model()->m_submodel.Count(), 2u);
    // The matrix holds the frame's size in pixels on its diagonal, because the ring's geometry
    // spans the unit square.
    const GrMatrix* world = IGrModelGetWorldMatrix(Model(), 0);
    EXPECT_FLOAT_EQ(world->m[0][0], 64);
    EXPECT_FLOAT_EQ(world->m[1][1], 32);
    EXPECT_FLOAT_EQ(world->m[2][2], 1);
    Resize(Vec2{100, 50});
    world = IGrModelGetWorldMatrix(Model(), 0);
    EXPECT_FLOAT_EQ(world->m[0][0], 100);
    EXPECT_FLOAT_EQ(world->m[1][1], 50);
}

TEST_F(UiAnimSelectionTest, TheOuterHalfRunsHalfATurnASecond) {
    Open(0, Vec2{64, 64});
    ASSERT_TRUE(Model());
    // 30 ticks of 0.01666 are about half a second, a quarter turn at speed 0.5; 60 more make 1.5
    // seconds and 0.75. The tolerance of 0.01 is a little more than one tick's turn of 0.0083.
    Run(30);
    EXPECT_NEAR(Phase(), 0.25f, 0.01f);
    Run(60);
    EXPECT_NEAR(Phase(), 0.75f, 0.01f);
    // A full turn and an eighth wrap to an eighth.
    Run(45);
    EXPECT_NEAR(Phase(), 0.125f, 0.01f);
}

TEST_F(UiAnimSelectionTest, TheThinRingTurnsTwoAndAHalfTimesSlower) {
    Open(UI_ANIM_SELECTION_STYLE_THIN, Vec2{64, 64});
    ASSERT_TRUE(Model());
    // About one second at speed 0.2.
    Run(60);
    EXPECT_NEAR(Phase(), 0.2f, 0.01f);
}

TEST_F(UiAnimSelectionTest, TheRingCoversTheBorderOfTheUnitSquareOnce) {
    const struct {
        uint32_t style;
        float width;
    } cases[] = {{0, 0.12987f}, {UI_ANIM_SELECTION_STYLE_THIN, 0.051948f}};
    for (const auto& c : cases) {
        Open(c.style, Vec2{64, 64});
        ASSERT_TRUE(Model());
        for (uint32_t part = 0; part < 2; ++part) {
            std::vector<RingVertexRead> vertices;
            std::vector<uint16_t> indices;
            Ring(part, &vertices, &indices);
            ASSERT_EQ(vertices.size(), 10u);
            ASSERT_EQ(indices.size(), 24u);
            // Every point of the border lies in exactly one triangle, no point inside it in any.
            for (int gx = 0; gx < 50; ++gx) {
                for (int gy = 0; gy < 50; ++gy) {
                    // The different offsets keep the samples off the square's diagonals, where
                    // neighbouring sides meet: px - py is a whole number of fiftieths plus 0.13 of
                    // one, so never 0. A sample on such a seam would count in no triangle.
                    float px = (float(gx) + 0.5f) / 50, py = (float(gy) + 0.37f) / 50;
                    bool inBorder = px < c.width || px > 1 - c.width || py < c.width || py > 1 - c.width;
                    int covered = 0;
                    // Adds up the hits over all eight triangles, so 0 in the border would reveal a
                    // gap and 2 an overlap.
                    for (size_t i = 0; i < indices.size(); i += 3)
                        covered += Inside(vertices[indices[i]], vertices[indices[i + 1]], vertices[indices[i + 2]],
                                          px, py);
                    ASSERT_EQ(covered, inBorder ? 1 : 0) << c.style << " part " << part << " at " << px << ", " << py;
                }
            }
            // The texture runs once around; each part shows one half of the art.
            EXPECT_EQ(vertices[0].u, 0.0f);
            // Vertex 4 is the repeated first corner, and vertex 5 the first of the inner corners.
            EXPECT_EQ(vertices[4].u, 1.0f);
            EXPECT_EQ(vertices[0].v, part == 0 ? 0.5f : 0.0f);
            EXPECT_EQ(vertices[5].v, part == 0 ? 1.0f : 0.5f);
            EXPECT_NEAR(vertices[5].x, c.width, 1e-6f);
        }
        // Each case opens its own frame. Clearing m_ring keeps TearDown from destroying the last
        // one a second time.
        FrameDestroy(m_ring);
        m_ring = 0;
    }
}
