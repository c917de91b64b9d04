// Lightning: firing, periods, the strips of a bolt, moving endpoints and the refusals.
#include "engine/gr/grlightning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/gr/grcloud_test.h"
#include "engine/gr/grlightningint.h"

namespace {

// Drives lightning effects through the public calls and checks the bolts, sources and pool they
// leave behind, as well as the vertices and indices of a fill. Most tests build an effect with the
// fixture, add a target and a source, and step it so that the source's period runs out and a bolt
// appears. Random choices are pinned down where a result depends on them, by a zero spread, a
// fixed lifetime or a source time written directly. Each test closes the effect it made.
const GrVec3 ORIGIN = {0, 0, 0};
// With no spread a bolt ends exactly on its endpoint, so positions can be compared without a
// tolerance.
const GrRange NONE = {0, 0};

// Supplies effects with plain settings and access to their internal state.
class GrLightning : public GrEffectTest {
protected:
    // No scrolling and no flags, and a texture length of 1, so u along a bolt equals the distance
    // from its start while no flicker has happened.
    HGrLightning Effect(uint32_t segments, GrRange lifetime = {10, 10}, float flickerRate = 0) {
        HGrLightning effect = GrLightningCreate(0, lifetime, flickerRate, segments, 0, 1, 0.5f, 0.2f, 0);
        EXPECT_NE(nullptr, effect);
        return effect;
    }
    static CIGrLightning* Of(HGrLightning effect) { return IGrLightningGet(effect); }
};

// Checks the smallest strip in full: 4 vertices and 6 indices, with no quad between the end
// triangles.
TEST_F(GrLightning, OneSegmentBoltIsTwoTriangles) {
    HGrLightning effect = Effect(1);
    GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, NONE, {10, 0, 0});
    GrLightningAddSource(effect, GR_LIGHTNING_END_SPHERE, 1, NONE, ORIGIN, 1);
    // The source starts at a random point of its 1 second period, so a full second takes any start
    // above zero past the period just once.
    EXPECT_TRUE(GrLightningUpdate(effect, 1, ~0u, ~0u));
    ASSERT_EQ(1u, Of(effect)->m_bolts.Count());
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    GrMatrix view = identity;
    view.m[2][3] = 5;  // the eye sits at z = -5
    GrEffectFill fill = Fill(effect, identity, 0, &view);
    EXPECT_EQ(0u, fill.transformed);
    ASSERT_EQ(4u, fill.vertices.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 1, 1, 2, 3}), fill.indices);
    // The ends at the endpoints; the middle pair straddles the bolt half a width each side, turned
    // toward the eye (across y), u running over the texture length.
    EXPECT_EQ(0.0f, fill.vertices[0].x);
    EXPECT_EQ(0.5f, fill.vertices[0].v);
    EXPECT_EQ(10.0f, fill.vertices[3].x);
    EXPECT_NEAR(10.0f, fill.vertices[3].u, 1e-5);
    // One interior point lies halfway along the 10 units, so u is 5 there.
    EXPECT_NEAR(5.0f, fill.vertices[1].u, 1e-5);
    // Half the distance between the pair's two vertices. The jag moves both alike and cancels out.
    EXPECT_NEAR(0.5f, std::fabs(fill.vertices[1].y - (fill.vertices[1].y + fill.vertices[2].y) / 2), 0.01);
    EXPECT_NEAR(fill.vertices[1].z, fill.vertices[2].z, 1e-5);
    HandleClose(effect);
}

// Counts the bolts of one second to show which minimum applied: 0.005 is raised to 0.01 when
// added, but kept when set.
TEST_F(GrLightning, AddedPeriodsAreRaisedToTenMillisecondsAndSetOnesToOne) {
    struct Case {
        float period;
        bool set;
        uint32_t bolts;  // fired in one second, give or take the random start
    } cases[] = {{0.005f, false, 100}, {0.005f, true, 200}, {0, true, 1000}, {-3, true, 1000}};
    // Each source starts its count just above zero.
    for (const Case& c : cases) {
        HGrLightning effect = Effect(1);
        GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, NONE, {10, 0, 0});
        GrLightningAddSource(effect, GR_LIGHTNING_END_SPHERE, c.period, NONE, ORIGIN, 1);
        if (c.set)
            GrLightningSetSource(effect, 0, GR_LIGHTNING_END_SPHERE, c.period, NONE, ORIGIN, 1);
        // Replaces the random start, which could otherwise add or remove a bolt. Starting just
        // above zero lets the last period of the second complete too.
        Of(effect)->m_sources[0].time = 0.0001f;
        GrLightningUpdate(effect, 1, ~0u, ~0u);
        // All these bolts are fired in the same update and have age 0, so none has expired. One
        // bolt of tolerance covers float rounding over the many subtractions.
        EXPECT_NEAR(double(c.bolts), double(Of(effect)->m_bolts.Count()), 1) << c.period << " " << c.set;
        HandleClose(effect);
    }
}

// A step of 3 has to act as a step of 1, both for the source's count and for a bolt's age.
TEST_F(GrLightning, LongFramesCountAsOneSecond) {
    HGrLightning effect = Effect(2, {5, 5});
    GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, NONE, {10, 0, 0});
    GrLightningAddSource(effect, GR_LIGHTNING_END_SPHERE, 100, NONE, ORIGIN, 1);
    // The count goes from 99.5 to 100.5, which fires once and leaves 0.5; an uncut step would
    // leave 2.5.
    Of(effect)->m_sources[0].time = 99.5f;
    GrLightningUpdate(effect, 3, ~0u, ~0u);
    ASSERT_EQ(1u, Of(effect)->m_bolts.Count());
    EXPECT_NEAR(99.5f + 1 - 100, Of(effect)->m_sources[0].time, 1e-4);
    GrLightningUpdate(effect, 3, ~0u, ~0u);
    // The first update fired the bolt after ageing the others, so only the second one counts
    // toward its age.
    EXPECT_EQ(1.0f, Of(effect)->m_bolts[0].age);
    HandleClose(effect);
}

TEST_F(GrLightning, EveryOfThirtyTwoTargetsCanBeChosenAndNoThirtyThird) {
    HGrLightning effect = Effect(1, {100, 100});
    // Each target's x is its index plus 1, so a bolt's end tells which target it really went to.
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(int32_t(i), GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, NONE, {float(i) + 1, 0, 0}));
    EXPECT_EQ(-1, GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, NONE, {0, 0, 0}));
    GrLightningAddSource(effect, GR_LIGHTNING_END_SPHERE, 0.01f, NONE, ORIGIN, ~0u);
    // About 500 bolts over 32 targets make it very unlikely that one is never chosen. The lifetime
    // of 100 keeps all of them alive for the check.
    for (uint32_t i = 0; i < 5; ++i)
        GrLightningUpdate(effect, 1, ~0u, ~0u);
    std::set<uint32_t> chosen;
    for (const LightningBolt& bolt : Of(effect)->m_bolts) {
        chosen.insert(bolt.target);
        EXPECT_EQ(float(bolt.target) + 1, bolt.end.x);
    }
    EXPECT_EQ(32u, chosen.size());
    HandleClose(effect);
}

// For a bolt along z both displacement axes in Fill() are zero, so the centre points stay on the
// line despite a jaggedness of 0.2.
TEST_F(GrLightning, VerticalBoltsHaveNoJag) {
    HGrLightning effect = Effect(5);
    GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, NONE, {0, 0, 12});
    GrLightningAddSource(effect, GR_LIGHTNING_END_SPHERE, 1, NONE, ORIGIN, 1);
    GrLightningUpdate(effect, 1, ~0u, ~0u);
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    GrMatrix view = identity;
    // Moves the eye off the bolt's own axis; from a point on it there would be no sideways
    // direction for the strip.
    view.m[0][3] = 5;
    GrEffectFill fill = Fill(effect, identity, 0, &view);
    // 2 * 5 + 2 vertices and 6 * 5 indices.
    ASSERT_EQ(12u, fill.vertices.size());
    ASSERT_EQ(30u, fill.indices.size());
    for (uint32_t k = 1; k <= 5; ++k) {
        const CloudVertex& a = fill.vertices[2 * k - 1];
        const CloudVertex& b = fill.vertices[2 * k];
        EXPECT_NEAR(0, (a.x + b.x) / 2, 1e-5);
        EXPECT_NEAR(0, (a.y + b.y) / 2, 1e-5);
        // Five interior points split the 12 units into six steps of 2.
        EXPECT_NEAR(2.0f * float(k), a.z, 1e-4);
    }
    HandleClose(effect);
}

TEST_F(GrLightning, BoltsFollowTheirMovedEndpointsAndDie) {
    HGrLightning effect = Effect(3, {0.5f, 0.5f});
    GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, NONE, {10, 0, 0});
    GrLightningAddSource(effect, GR_LIGHTNING_END_SPHERE, 1, NONE, ORIGIN, 1);
    EXPECT_TRUE(GrLightningUpdate(effect, 1, ~0u, ~0u));
    ASSERT_EQ(1u, Of(effect)->m_bolts.Count());
    GrLightningSetSource(effect, 0, GR_LIGHTNING_END_SPHERE, 100, NONE, {0, 3, 0}, 1);
    GrLightningSetTarget(effect, 0, GR_LIGHTNING_END_SPHERE, NONE, {10, 0, 4});
    // Only the coordinates that differ between old and new position shift, by 3 and by 4.
    EXPECT_EQ(3.0f, Of(effect)->m_bolts[0].start.y);
    EXPECT_EQ(4.0f, Of(effect)->m_bolts[0].end.z);
    // A source set or target set without the pair fires nothing.
    EXPECT_FALSE(GrLightningUpdate(effect, 0.6f, 0, ~0u));
    EXPECT_EQ(1u, Of(effect)->m_pool.Count());
    HandleClose(effect);
}

// Covers no segments, too many (40000 would need 80002 vertices), a lifetime whose minimum exceeds
// its maximum, an unknown shape, a reversed spread, and indices with no entry behind them.
TEST_F(GrLightning, RefusesValuesAFileCanBreak) {
    EXPECT_EQ(nullptr, GrLightningCreate(0, {1, 1}, 0, 0, 0, 1, 1, 1, 0));
    EXPECT_EQ(nullptr, GrLightningCreate(0, {1, 1}, 0, 40000, 0, 1, 1, 1, 0));
    EXPECT_EQ(nullptr, GrLightningCreate(0, {2, 1}, 0, 1, 0, 1, 1, 1, 0));
    HGrLightning effect = Effect(1);
    EXPECT_EQ(-1, GrLightningAddSource(effect, GR_LIGHTNING_ENDS, 1, NONE, ORIGIN, 1));
    EXPECT_EQ(-1, GrLightningAddTarget(effect, GR_LIGHTNING_END_CIRCLE, {1, 0}, ORIGIN));
    GrLightningSetSource(effect, 0, GR_LIGHTNING_END_CIRCLE, 1, NONE, ORIGIN, 1);
    GrLightningSetTarget(effect, 3, GR_LIGHTNING_END_CIRCLE, NONE, ORIGIN);
    // Neither the refused add nor the set on an empty list may create a source.
    EXPECT_EQ(0u, Of(effect)->m_sources.Count());
    HandleClose(effect);
}

TEST_F(GrLightning, BoltsStopAtSixtyFiveThousandVertices) {
    HGrLightning effect = Effect(1000, {100, 100});
    GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, NONE, {10, 0, 0});
    GrLightningAddSource(effect, GR_LIGHTNING_END_SPHERE, 0.01f, NONE, ORIGIN, 1);
    GrLightningUpdate(effect, 1, ~0u, ~0u);
    // The source comes due about 100 times, but a 33rd bolt would bring the total to 66066
    // vertices, over the limit of 65536.
    EXPECT_EQ(32u, Of(effect)->m_bolts.Count());  // 2002 vertices each
    GrMatrix identity;
    GrMatrixIdentity(&identity);
    GrEffectFill fill = Fill(effect, identity, 0x2000);
    EXPECT_EQ(32u * 2002, fill.vertices.size());
    // The item flag given to this fill halves the default white in every channel.
    EXPECT_EQ(0x7F7F7F7Fu, fill.vertices[0].color);
    HandleClose(effect);
}

TEST_F(GrLightning, ColourRampHoldsAtMostSixteenSamples) {
    HGrLightning effect = Effect(1, {0.1f, 2});
    const float times[2] = {0, 2};
    const uint32_t colors[2] = {0xFFFFFFFF, 0};
    GrLightningSetColorRamp(effect, 2, times, colors);
    EXPECT_EQ(16u, Of(effect)->m_colors.Count());
    // 16 samples leave 15 steps over the longest lifetime of 2 seconds, hence 7.5 a second.
    EXPECT_FLOAT_EQ(7.5f, Of(effect)->m_samplesPerSecond);
    // Going back to one key must replace the 16 samples, not add to them.
    GrLightningSetColorRamp(effect, 1, times, colors);
    EXPECT_EQ(1u, Of(effect)->m_colors.Count());
    HandleClose(effect);
}

}  // namespace
