// Streaks: ring sizes, drops along the edge, ageing, fading and what the back end is given.
#include "engine/gr/grstreak.h"

#include <gtest/gtest.h>

#include "engine/gr/grcloud_test.h"
#include "engine/gr/grstreakint.h"

namespace {

const GrVec3 STILL = {0, 0, 0};

class GrStreak : public GrEffectTest {
protected:
    void SetUp() override {
        GrEffectTest::SetUp();
        m_streak = GrStreakCreate(0);
    }
    void TearDown() override {
        HandleClose(m_streak);
        GrEffectTest::TearDown();
    }
    StreakEmitter* Emitter(uint32_t i) { return IGrStreakGet(m_streak)->m_emitters[i]; }
    void Move(uint32_t emitter, float t, float x) {
        GrStreakUpdateEmitter(m_streak, emitter, t, {x, 0, 0}, STILL, {x, 1, 0}, STILL);
    }
    GrEffectFill Draw(uint32_t itemFlags = 0) {
        GrMatrix identity;
        GrMatrixIdentity(&identity);
        return Fill(m_streak, identity, itemFlags);
    }

    HGrStreak m_streak = nullptr;
};

TEST_F(GrStreak, RingsHoldTheirLifePlusThree) {
    ASSERT_EQ(0, GrStreakAddEmitter(m_streak, 1, 0.25f, 1, 0));
    EXPECT_EQ(7u, Emitter(0)->ring.Count());
    ASSERT_EQ(1, GrStreakAddEmitter(m_streak, 1, 0.3f, 1, 0));
    EXPECT_EQ(7u, Emitter(1)->ring.Count());
}

TEST_F(GrStreak, FirstShortUpdateMakesOnlyTheTip) {
    GrStreakAddEmitter(m_streak, 1, 0.25f, 1, 0);
    Move(0, 0.1f, 0);
    GrEffectFill fill = Draw();
    EXPECT_EQ(2u, fill.vertices.size());
    EXPECT_TRUE(fill.indices.empty());
    EXPECT_EQ(0u, fill.transformed);
    EXPECT_EQ(1.0f, fill.vertices[0].u);
    EXPECT_EQ(0.0f, fill.vertices[0].v);
    EXPECT_EQ(1.0f, fill.vertices[1].v);
}

TEST_F(GrStreak, DropsFollowTheEdgeAndFade) {
    GrStreakAddEmitter(m_streak, 1, 0.25f, 1, 0);
    GrStreakSetColor(m_streak, 0, 0x80FF0000);
    Move(0, 0.1f, 0);
    Move(0, 0.25f, 1);  // one drop at the new edge, then the tip
    Move(0, 0.25f, 2);
    const StreakEmitter* e = Emitter(0);
    ASSERT_EQ(4u, e->count);  // the first tip, two drops, the new tip
    GrEffectFill fill = Draw();
    ASSERT_EQ(8u, fill.vertices.size());
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5}), fill.indices);
    // Lives 1 - age: the first tip is 0.5 s old, the drops were 0.1 s old when dropped and have
    // aged 0.25 s and 0 s since, the tip is new.
    const float lives[4] = {0.5f, 0.65f, 0.9f, 1};
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(lives[i], e->Segment(i).life, 1e-5) << i;
        EXPECT_EQ(uint32_t(e->Segment(i).life * 128) << 24 | 0xFF0000, fill.vertices[2 * i].color) << i;
    }
    EXPECT_NEAR(2.0f, fill.vertices[6].x, 1e-6);
    EXPECT_NEAR(1.0f, fill.vertices[7].y, 1e-6);
    // Item flag 0x2000 halves, no fade keeps alpha whole.
    EXPECT_EQ(0x407F0000u, Draw(0x2000).vertices[6].color);
    Emitter(0)->flags = GR_STREAK_NO_FADE;
    EXPECT_EQ(0xFFFF0000u, Draw().vertices[0].color);
}

TEST_F(GrStreak, EdgesThatStayDropNothingByDistance) {
    GrStreakAddEmitter(m_streak, 1, 0.25f, 1, GR_STREAK_BY_DISTANCE);
    Move(0, 0.1f, 0);
    Move(0, 0.1f, 0.5f);  // half a unit: two drops
    const uint32_t count = Emitter(0)->count;
    const float life = Emitter(0)->Segment(0).life;
    for (uint32_t i = 0; i < 10; ++i)
        Move(0, 1, 0.5f);
    EXPECT_EQ(count, Emitter(0)->count);
    EXPECT_EQ(life, Emitter(0)->Segment(0).life);
}

TEST_F(GrStreak, LongFramesDropOnlyLivingSegments) {
    GrStreakAddEmitter(m_streak, 0.5f, 0.1f, 1, 0);
    Move(0, 0.01f, 0);
    Move(0, 2, 1);
    const StreakEmitter* e = Emitter(0);
    EXPECT_GE(e->count, 6u);
    EXPECT_LE(e->count, 7u);
    EXPECT_EQ(0.0f, e->Segment(0).life);  // the old tip, at its end
    for (uint32_t i = 1; i < e->count; ++i)
        EXPECT_GT(e->Segment(i).life, 0.0f);
    // A seventy-minute pause at a 1 ms period drops at most a ring's worth.
    GrStreakAddEmitter(m_streak, 1, 0.001f, 1, 0);
    Move(1, 0.01f, 0);
    Move(1, 4200, 1);
    EXPECT_LE(Emitter(1)->count, Emitter(1)->ring.Count());
    GrEffectFill fill = Draw();
    EXPECT_EQ(2 * (e->count + Emitter(1)->count), fill.vertices.size());
}

TEST_F(GrStreak, RefusesEmittersAFileCanBreak) {
    EXPECT_EQ(-1, GrStreakAddEmitter(m_streak, 1, 0, 1, 0));
    EXPECT_EQ(-1, GrStreakAddEmitter(m_streak, 0, 1, 1, 0));
    EXPECT_EQ(-1, GrStreakAddEmitter(m_streak, 1, NAN, 1, 0));
    // Rings beyond 32768 segments in all: the 16-bit indices could not reach them.
    EXPECT_EQ(-1, GrStreakAddEmitter(m_streak, 100, 0.001f, 1, 0));
    EXPECT_EQ(0, GrStreakAddEmitter(m_streak, 15, 0.001f, 1, 0));
    EXPECT_EQ(1, GrStreakAddEmitter(m_streak, 15, 0.001f, 1, 0));
    EXPECT_EQ(-1, GrStreakAddEmitter(m_streak, 15, 0.001f, 1, 0));
}

TEST_F(GrStreak, BoundsCoverEveryEmitter) {
    GrStreakAddEmitter(m_streak, 1, 0.25f, 1, 0);
    GrStreakAddEmitter(m_streak, 1, 0.25f, 1, 0);
    Move(0, 0.1f, -3);
    Move(1, 0.1f, 5);
    GrStreakUpdateBounds(m_streak);
    const GrBound& bound = Dynamic(m_streak)->m_bounds;
    // From (-3, 0, 0) to (5, 1, 0).
    EXPECT_FLOAT_EQ(1.0f, bound.m_center.x);
    EXPECT_FLOAT_EQ(0.5f, bound.m_center.y);
    EXPECT_FLOAT_EQ(4.0f, bound.m_boxExtent.x);
}

}  // namespace
