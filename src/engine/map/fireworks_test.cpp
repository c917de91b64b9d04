// The fireworks: fades, bursts, the cap on fireworks in flight, the emitters and the view axes.
#include "engine/map/fireworks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/gr/grtestddi_test.h"
#include "engine/map/fireworksint.h"

namespace {

const wchar_t* const FIREWORKS_TEST_TEXTURES[FIREWORKS_BUCKETS] = {L"a.dds", L"b.dds", L"c.dds", L"d.dds"};

float FireworksTestDot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

class FireworksTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_device = m_ddi.CreateDevice();
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        // Fixes the std::rand sequence, which picks the spark directions and the burst colours, so
        // the bursts do not vary with what ran before.
        std::srand(7);
        m_show = FireworksCreate(FIREWORKS_TEST_TEXTURES, nullptr, 0);
    }
    void TearDown() override {
        FireworksDestroy(m_show);
        HandleClose(m_device);
    }
    // Keeps the emitters quiet for a while.
    void Hush() {
        // The timers run down and fire at zero. The hushed tests step 1.2 s at most, so 1000 keeps
        // an emitter silent unless the test resets its timer.
        for (float& timer : m_show->emitterTimers)
            timer = 1000;
    }

    CGrTestDdi m_ddi;
    CGrTestClock m_clock;  // a property context: the show draws from its random generator
    HGrDevice m_device = nullptr;
    FireworksShow* m_show = nullptr;
};

}  // namespace

TEST(FireworksFade, RisesHoldsAndFallsOverTheLife) {
    FireworksParticle p = {};
    const struct {
        float fadeIn, hold, j, fade;
    } cases[] = {{0.1f, 0.3f, 0.05f, 0.5f}, {0.1f, 0.3f, 0.3f, 1}, {0.1f, 0.3f, 0.7f, 0.5f},
                 {0, 0.4f, 0, 1},          {0, 0.4f, 0.39f, 1},  {0, 0.4f, 0.7f, 0.5f},
                 {0.5f, 0.5f, 1, 1},       {0, 0, 1, 0}};
    // With a rise of 0.1 and a hold of 0.3 the fall runs from 0.4 to 1, so j = 0.7 is halfway and
    // gives 0.5. The rows with no rise, or with rise and hold filling the life, cover phases of
    // zero length, where a plain ratio would divide by zero.
    for (const auto& c : cases) {
        p.fadeIn = c.fadeIn;
        p.hold = c.hold;
        EXPECT_NEAR(FireworksFade(p, c.j), c.fade, 1e-5f) << c.fadeIn << " " << c.hold << " " << c.j;
    }
}

TEST_F(FireworksTest, ARingBurstsPerpendicularToItsAxisAndItsLastSparkLights) {
    Hush();
    m_show->fireworks.Add(FireworkCreate(m_show, FIREWORK_RING));
    // Half a second leaves the rocket in flight; the next step takes its age to 1.1 s, past the
    // one-second flight, so it bursts and is removed. Each of the two steps exceeds the trail
    // interval and leaves one puff.
    FireworksUpdate(m_show, 0.5f, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(m_show->fireworks.Count(), 1u);
    FireworksUpdate(m_show, 0.6f, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(m_show->fireworks.Count(), 0u);
    const TArray<FireworksParticle>& bucket = m_show->buckets[0];
    ASSERT_EQ(bucket.Count(), 61u);  // the burst flash, 59 sparks, the last spark
    EXPECT_EQ(m_show->buckets[2].Count(), 2u);  // trail puffs
    const Vec3 a = bucket[1].velocity, b = bucket[2].velocity;
    // The burst keeps its axis to itself, so the test recovers it as the cross product of two
    // spark velocities. Every other spark must then be perpendicular to it.
    Vec3 axis = {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    const float length = std::sqrt(FireworksTestDot(axis, axis));
    axis = {axis.x / length, axis.y / length, axis.z / length};
    for (uint32_t i = 1; i < 60; ++i) {
        const Vec3& v = bucket[i].velocity;
        const float speed = std::sqrt(FireworksTestDot(v, v));
        // The slowest ring has a speed of 1200; one unit of slack absorbs rounding.
        EXPECT_GE(speed, 1199.0f);
        EXPECT_NEAR(FireworksTestDot(v, axis) / speed, 0, 1e-3f) << i;
    }
    const FireworksParticle& last = bucket[60];
    EXPECT_EQ(last.velocity.x, 0);
    EXPECT_EQ(last.startSize, 0);
    EXPECT_EQ(last.endSize, 0);
    // The burst flash and the 59 sparks are added without asking for the light, so it is still
    // free when this one asks.
    EXPECT_EQ(last.light, 1);
    EXPECT_EQ(m_show->lightInUse, 1);
    // It does not move.
    const Vec3 before = last.position;
    FireworksUpdate(m_show, 0.1f, {0, 0, 0}, {0, 1, 0});
    EXPECT_EQ(m_show->buckets[0][60].position.z, before.z);
}

TEST_F(FireworksTest, ALongFrameStartsOneFireworkPerEmitter) {
    // Each emitter fires once however far the 100 s overshoot its timer, and both rockets finish
    // their flight within the same step. The new particles are not aged by that step, or their
    // lives of 0.6 s and 2 s would be over before the counts.
    FireworksUpdate(m_show, 100, {0, 0, 0}, {1, 0, 0});
    // The flash, the ring rocket's flash, sparks and last spark; the sphere's sparks and last one.
    EXPECT_EQ(m_show->buckets[0].Count(), 1u + 61u);
    EXPECT_EQ(m_show->buckets[1].Count(), 100u);
    EXPECT_EQ(FireworksCount(), 0u);
}

TEST_F(FireworksTest, WithNineteenInFlightANewOneIsDestroyedAtOnce) {
    Hush();
    for (int i = 0; i < 19; ++i)
        m_show->fireworks.Add(FireworkCreate(m_show, FIREWORK_SPHERE));
    m_show->emitterTimers[1] = 0;
    // The short step keeps the 19 rockets well inside their flight, so none leaves by bursting.
    // The process-wide count shows that the twentieth was destroyed, not merely left out of the
    // array.
    FireworksUpdate(m_show, 0.01f, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(m_show->fireworks.Count(), 19u);
    EXPECT_EQ(FireworksCount(), 19u);
}

TEST_F(FireworksTest, AViewStraightDownKeepsTheLastAxes) {
    Hush();
    FireworksUpdate(m_show, 0.01f, {0, 0, 0}, {0.6f, 0.8f, 0});
    const Vec3 right = m_show->right, up = m_show->up;
    EXPECT_NEAR(FireworksTestDot(right, right), 0.25f, 5e-3f);  // the fast reciprocal square root
    EXPECT_NEAR(FireworksTestDot(right, {0.6f, 0.8f, 0}), 0, 1e-4f);
    // This direction has no horizontal part to derive a right axis from, so the stored axes must
    // survive unchanged.
    FireworksUpdate(m_show, 0.01f, {0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(m_show->right.x, right.x);
    EXPECT_EQ(m_show->up.z, up.z);
}
