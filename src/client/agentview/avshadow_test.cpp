// Blob shadows: the fade by camera distance (half at 1250 of 1500), the fade-out over time, and
// the shadow mode kept by the views' preference, whose values past 4 leave it as it was.
#include "client/agentview/avshadow.h"

#include <gtest/gtest.h>

#include "client/agentview/avapi.h"
#include "client/agentview/avview_test.h"
#include "testkit/logcapture.h"

namespace {

class AvShadowTest : public AvTest {};

}  // namespace

TEST_F(AvShadowTest, AShadowFadesWithTheCameraDistanceAndOverTime) {
    HShadow shadow = AvShadowCreate(nullptr, {100, 100, 0}, false);
    ASSERT_NE(nullptr, shadow);
    struct Case {
        float distance, alpha;
    } cases[] = {{0, 1}, {1000, 1}, {1250, 0.5f}, {1500, 0}, {4000, 0}};
    for (const Case& c : cases) {
        AvShadowUpdate(shadow, nullptr, {100, 100, 0}, 0, 0, 1, c.distance);
        EXPECT_FLOAT_EQ(c.alpha, AvShadowTestAlpha(shadow)) << c.distance;
    }
    AvShadowSetFade(shadow, 2.0f);
    AvShadowUpdate(shadow, nullptr, {100, 100, 0}, 0, 0.5f, 1, 0);
    EXPECT_FLOAT_EQ(0.75f, AvShadowTestAlpha(shadow));
    // The nearer of the two fades counts.
    AvShadowUpdate(shadow, nullptr, {100, 100, 0}, 0, 0.5f, 1, 1250);
    EXPECT_FLOAT_EQ(0.5f, AvShadowTestAlpha(shadow));
    AvShadowUpdate(shadow, nullptr, {100, 100, 0}, 0, 5.0f, 1, 0);
    EXPECT_EQ(0.0f, AvShadowTestAlpha(shadow));
    AvShadowUpdate(shadow, nullptr, {100, 100, 0}, 0, 5.0f, 1, 0);
    EXPECT_EQ(0.0f, AvShadowTestAlpha(shadow));
    HandleClose(shadow);
}

TEST_F(AvShadowTest, TheShadowModeStaysWhenAskedForOnePastFour) {
    for (uint32_t mode = 0; mode < AV_SHADOW_MODES; ++mode) {
        AvPrefSet(AV_PREF_SHADOWS, mode);
        EXPECT_EQ(mode, AvPrefGet(AV_PREF_SHADOWS));
    }
    CTestLogCapture log;
    AvPrefSet(AV_PREF_SHADOWS, 5);
    AvPrefSet(AV_PREF_SHADOWS, 0xFFFFFFFF);
    AvPrefSet(1, 2);
    EXPECT_EQ(4u, AvPrefGet(AV_PREF_SHADOWS));
    EXPECT_EQ(0u, AvPrefGet(1));
    EXPECT_EQ(4u, log.Lines().size());
    AvPrefSet(AV_PREF_SHADOWS, 0);
}
