// Post-processing values: the pass mask from base values, the effect's blend in and out, the
// springs' starting points and the pass constants.
#include "engine/services/postproc/postproc.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const float FRAME = 1.0f / 60;

// The values under test are one state for the whole program, so each test resets it before and
// after. The update in SetUp is needed because a reset alone leaves the old outputs and pass mask
// standing.
class PostProc : public ::testing::Test {
protected:
    void SetUp() override {
        PostProcResetBase();
        PostProcEffectUpdate(FRAME);
    }
    void TearDown() override { PostProcResetBase(); }
    static const PostProcOutputs& Out() { return PostProcGetOutputs(); }
};

TEST_F(PostProc, BaseBloomAloneAsksForTheBloomPass) {
    PostProcSetBloom(0.3f, 0);
    PostProcEffectUpdate(FRAME);
    EXPECT_EQ(POSTPROC_PASS_BLOOM, Out().passMask);
    // 0.3 × 0.98 + 0.008 = 0.302.
    EXPECT_FLOAT_EQ(0.302f, PostProcPassConstant(Out().bloom));
    EXPECT_FLOAT_EQ(0.008f, PostProcPassConstant(0));
    EXPECT_FLOAT_EQ(0.988f, PostProcPassConstant(1));
}

TEST_F(PostProc, SaturationBelowNinetyEightPercentAsksForTheColourPass) {
    struct Case {
        float tint;
        float saturation;
        uint32_t mask;
    } cases[] = {{0, 0.99f, 0}, {0, 0.97f, POSTPROC_PASS_COLOR}, {0.01f, 1, POSTPROC_PASS_COLOR}, {0, 1, 0}};
    for (const Case& c : cases) {
        PostProcSetColorBase(c.tint, 0xFF808080, c.saturation);
        PostProcEffectUpdate(FRAME);
        EXPECT_EQ(c.mask, Out().passMask) << c.tint << " " << c.saturation;
    }
    // A tint amount of 0 asks for no pass, yet the colour still reaches the outputs: 0x33 is 51,
    // and 51 / 255 = 0.2. The alpha byte is ignored.
    PostProcSetColorBase(0, 0xFF336699, 1);
    PostProcEffectUpdate(FRAME);
    EXPECT_FLOAT_EQ(0x33 / 255.0f, Out().tint[0]);
    EXPECT_FLOAT_EQ(0x99 / 255.0f, Out().tint[2]);
}

TEST_F(PostProc, EffectsBlendInAndEndAtOnceOnBlendOutZero) {
    PostProcSetBloom(0.25f, 0);
    PostProcEffectSetBloom(1);
    PostProcEffectSetMotionBlur(0.5f, 1.2f);
    PostProcEffectBlendIn(0.5f);
    float last = 0;
    for (uint32_t i = 0; i < 120; ++i) {
        PostProcEffectUpdate(FRAME);
        // The blend must never fall back while it rises towards 1.
        EXPECT_GE(Out().blend, last);
        last = Out().blend;
    }
    EXPECT_GT(Out().blend, 0.99f);
    // The bloom limit is looser because its spring starts at the base of 0.25 and takes its own
    // time: after 2 s it stands near 1 - 0.75 × 5e^-4, about 0.93. The motion spring starts at its
    // target and lags only by the blend.
    EXPECT_GT(Out().bloom, 0.9f);
    EXPECT_NEAR(0.5f, Out().motion[0], 1e-3);
    EXPECT_EQ(POSTPROC_PASS_BLOOM | POSTPROC_PASS_MOTION_BLUR, Out().passMask);
    EXPECT_EQ(0x5u, Out().latched);
    PostProcEffectBlendOut(0);
    PostProcEffectUpdate(FRAME);
    // Exact comparisons hold because, once the effect is off, the outputs are copies of the base
    // values.
    EXPECT_EQ(0.25f, Out().bloom);
    EXPECT_EQ(0.0f, Out().motion[0]);
    EXPECT_EQ(1.0f, Out().motion[1]);
    EXPECT_EQ(0u, Out().latched);
    EXPECT_EQ(POSTPROC_PASS_BLOOM, Out().passMask);
}

TEST_F(PostProc, BloomSpringStartsAtTheBase) {
    PostProcSetBloom(0.4f, 0);
    // A spring started at 0 instead would pull the bloom below 0.4 as the blend rises.
    PostProcEffectSetBloom(0.4f);
    PostProcEffectBlendIn(1);
    PostProcEffectUpdate(FRAME);
    // Spring and base agree: the output stays at the base however far the blend has come.
    EXPECT_FLOAT_EQ(0.4f, Out().bloom);
}

TEST_F(PostProc, WaveStrengthRisesFromZeroWhileThePhaseAdvances) {
    PostProcEffectSetWave(2, 3, 0.5f);
    // So short a blend is practically complete after the first update, which lets the outputs show
    // the springs themselves.
    PostProcEffectBlendIn(0.001f);
    PostProcEffectUpdate(FRAME);
    // The speed starts at its target, so one frame adds 0.5 / 60, about 0.0083, to the phase.
    EXPECT_NEAR(0.5f * FRAME, Out().wave[2], 1e-6);
    for (uint32_t i = 1; i < 60; ++i)
        PostProcEffectUpdate(FRAME);
    // A critically damped spring of a 1 s smoothing time (omega 2) from 0 towards 2 with no
    // starting speed stands at 2 (1 - (1 + 2t) e^-2t) after t = 1 s.
    const float expected = 2 * (1 - 3 * std::exp(-2.0f));
    // The expected strength is about 1.19, well short of the target of 2.
    EXPECT_NEAR(expected, Out().wave[0], 0.01);
    EXPECT_EQ(3.0f, Out().wave[1]);
    EXPECT_NEAR(0.5f, Out().wave[2], 1e-4);
    EXPECT_EQ(0x2u, Out().latched);
}

TEST_F(PostProc, ColourEffectsStartAtTheirTargets) {
    PostProcEffectSetColor(0.5f, 0xFFFF0000, 0.2f);
    PostProcEffectBlendIn(0.001f);
    for (uint32_t i = 0; i < 10; ++i)
        PostProcEffectUpdate(FRAME);
    EXPECT_NEAR(0.5f, Out().color[0], 1e-4);
    EXPECT_NEAR(0.2f, Out().color[1], 1e-4);
    EXPECT_NEAR(1.0f, Out().tint[0], 1e-4);
    EXPECT_NEAR(0.0f, Out().tint[1], 1e-4);
    EXPECT_EQ(POSTPROC_PASS_COLOR, Out().passMask);
}

}  // namespace

namespace {

TEST_F(PostProc, BlendsOfNoTimeJumpInsteadOfDividingByZero) {
    PostProcEffectSetBloom(1);
    // A smoothing time of 0 takes the jump in StepMaster, so the blend is exactly 1 after one
    // update. The bloom is checked as well because a NaN blend would spread into each latched
    // output.
    PostProcEffectBlendIn(0);
    PostProcEffectUpdate(FRAME);
    EXPECT_EQ(1.0f, Out().blend);
    EXPECT_FALSE(std::isnan(Out().bloom));
}

}  // namespace
