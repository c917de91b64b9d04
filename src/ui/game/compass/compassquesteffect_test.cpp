// The quest flash over a second of frames: its opacity and its two sprites' sizes, and its end.
#include "ui/game/compass/compassquesteffect.h"

#include <cmath>
#include <vector>

#include "engine/gr/grmodelint.h"
#include "ui/game/compass/compass_test.h"

namespace {

const float FRAME_SECONDS = COMPASS_TEST_FRAME_MS / 1000.0f;

class CompassQuestEffectTest : public CompassTest {
protected:
    void SetUp() override {
        CompassTest::SetUp();
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{COMPASS_QUEST_EFFECT_SIZE, COMPASS_QUEST_EFFECT_SIZE});
        m_flash = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 0, CompassQuestEffectProc, &m_size, nullptr);
        IFrameLayoutPass();
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        CompassTest::TearDown();
    }
    // Whether the flash is still there after a frame of `seconds`.
    bool Render(float seconds) {
        IFrameSend(IFrameGet(m_flash), FRAME_MSG_RENDER, &seconds, nullptr);
        return FrameIsValid(m_flash);
    }
    CIGrModel* Model() {
        IFrameContentPass(0);
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(m_flash), 4, &models);
        return models.Count() == 1 ? IGrModelGet(models[0]) : nullptr;
    }
    uint32_t Alpha() { return Model()->m_submodel[0].color >> 24; }
    // Sprite `part`'s half side, and that its centre is the flash's.
    float HalfSide(uint32_t part) {
        const GrMatrix* world = IGrModelGetWorldMatrix(Model(), part);
        EXPECT_FLOAT_EQ(COMPASS_QUEST_EFFECT_SIZE / 2, world->m[0][3]);
        EXPECT_FLOAT_EQ(COMPASS_QUEST_EFFECT_SIZE / 2, world->m[1][3]);
        return std::hypot(world->m[0][0], world->m[1][0], world->m[2][0]);
    }

    float m_size = COMPASS_QUEST_EFFECT_SIZE;
    uint32_t m_parent = 0;
    uint32_t m_flash = 0;
};

TEST_F(CompassQuestEffectTest, GrowsShrinksAndFadesWithinASecond) {
    ASSERT_TRUE(Model());
    EXPECT_EQ(0u, Alpha());
    EXPECT_EQ(0xFF8019u, Model()->m_submodel[0].color & 0xFFFFFF);
    std::vector<uint32_t> alphas;
    std::vector<float> sides;
    while (Render(FRAME_SECONDS)) {
        alphas.push_back(Alpha());
        sides.push_back(HalfSide(0));
        EXPECT_NEAR(1.65f * sides.back(), HalfSide(1), 1e-3f);
    }
    // The first render past a second ends it: 63 frames of 16 ms.
    EXPECT_EQ(62u, alphas.size());
    // In over the first tenth, out over the last, never above 85 %.
    EXPECT_EQ(216u, *std::max_element(alphas.begin(), alphas.end()));
    EXPECT_LT(alphas[2], alphas[5]);
    EXPECT_EQ(216u, alphas[31]);
    EXPECT_LT(alphas[61], alphas[57]);
    // Toward full size for half a second, then back toward nothing; the spring turns a little
    // after its target does.
    size_t largest = std::max_element(sides.begin(), sides.end()) - sides.begin();
    EXPECT_GE(largest, 31u);
    EXPECT_LE(largest, 40u);
    EXPECT_GT(sides[largest], 0.5f * COMPASS_QUEST_EFFECT_SIZE);
    EXPECT_LT(sides.back(), 0.6f * sides[largest]);
}

TEST_F(CompassQuestEffectTest, ALongFrameEndsItAtOnce) {
    EXPECT_FALSE(Render(1.5f));
}

}  // namespace
