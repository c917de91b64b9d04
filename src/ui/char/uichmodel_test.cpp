/*
 * Checks the character model as far as it goes without an appearance: the choice of sequence keys,
 * an update that draws nothing, the fade step and the restart time. The tests that create a model
 * take a reference at once and release it last, since a new model has none. Random draws are
 * passed in as fixed numbers, so the results are exact.
 */
#include "ui/char/uichmodel.h"

#include <gtest/gtest.h>

#include "testkit/death.h"

namespace {

TEST(UiChModel, AnEmptyListFallsBackToTheIdleKey) {
    UiCharModel* model = UiCharModelCreate();
    UiCharModelAddRef(model);
    EXPECT_EQ(UiCharModelPickKey(model, 0, 5), 0x8985FC38u);
    EXPECT_EQ(UiCharModelPickKey(model, 2, 5), 0x8985FC38u);
    EXPECT_EQ(UiCharModelPickKey(model, 6, 5), 0x372E7A83u);
    // Draw 4 over three keys lands on index 4 % 3 = 1, hence 22 below.
    const uint32_t keys[] = {11, 22, 33};
    UiCharModelSetSequenceKeys(model, 2, 3, keys);
    EXPECT_EQ(UiCharModelPickKey(model, 2, 4), 22u);
    // List 1 is itself the fallback of empty lists, so once it is emptied too the key is 0.
    UiCharModelSetSequenceKeys(model, 1, 0, nullptr);
    EXPECT_EQ(UiCharModelPickKey(model, 0, 4), 0u);
    // Seven lists make 6 the last index; 7 is the first one refused.
    EXPECT_ASSERTION(UiCharModelSetSequenceKeys(model, 7, 3, keys), "sequence < arrsize(m_sequence)");
    UiCharModelRelease(model);
}

// Without an appearance there is nothing to draw, measure or place.
TEST(UiChModel, AModelWithoutAppearanceDrawsNothing) {
    UiCharModel* model = UiCharModelCreate();
    UiCharModelAddRef(model);
    TArray<HGrModel> drawn;
    UiCharModelUpdate(model, 0.5f, &drawn);
    EXPECT_EQ(drawn.Count(), 0u);
    // The values start at 1 to prove that the call writes the zeros.
    float pair[2] = {1, 1}, height = 1;
    UiCharModelGetHeights(model, pair, &height);
    EXPECT_EQ(pair[0], 0);
    EXPECT_EQ(pair[1], 0);
    EXPECT_EQ(height, 0);
    EXPECT_EQ(UiCharModelGetScale(model), 1);
    EXPECT_ASSERTION(UiCharModelClearItems(model), "m_composite");
    UiCharModelRelease(model);
}

TEST(UiChModel, FadesAtFourPerSecondWithoutPassingTheTarget) {
    const struct {
        float opacity, target, seconds, expected;
    } cases[] = {
        {1, 0, 0.125f, 0.5f}, {1, 0, 0.5f, 0}, {0, 1, 0.1f, 0.4f}, {0.9f, 1, 0.1f, 1}, {0.5f, 0.5f, 1, 0.5f},
    };
    // At 0.125 seconds the step is 0.5; half a second would step 2, and 0.9 + 0.4 would pass 1, so
    // both stop at the target.
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(UiCharModelStepOpacity(c.opacity, c.target, c.seconds), c.expected) << c.opacity;
}

// A restart lands in the first half of the sequence, in hundredths of it.
TEST(UiChModel, ARestartLandsInTheFirstHalf) {
    EXPECT_FLOAT_EQ(UiCharModelRestartTime(0, 2), 0);
    EXPECT_FLOAT_EQ(UiCharModelRestartTime(49, 2), 0.98f);
    EXPECT_FLOAT_EQ(UiCharModelRestartTime(50, 2), 0);
    // 0xFFFFFFFF % 50 is 45, so the time is 45 hundredths of 4 seconds, 1.8.
    EXPECT_FLOAT_EQ(UiCharModelRestartTime(0xFFFFFFFF, 4), 45 * 0.01f * 4);
}

}  // namespace
