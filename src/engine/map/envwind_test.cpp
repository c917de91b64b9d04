// The environment's wind and screen effect: the gusting wind the models feel, and the blended
// screen values handed to the post-processing.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/map/envint.h"
#include "engine/model/mdlattach.h"
#include "engine/services/postproc/postproc.h"

namespace {

// Checks the wind formula by itself, then the wind and the screen values through whole environment
// updates. The update tests write the global record directly, call EnvUpdate and read what reached
// the models or the post-processing. Each of them creates its own environment and destroys it.
const float WIND_TEST_PI = 3.14159265f;

Environment* WindTestEnvironment() {
    MapParams params = {};
    params.rect = {-3072, -3072, 3072, 3072};
    return EnvCreate(params);
}

}  // namespace

TEST(EnvWind, ASteadyWindBlowsAlongItsYawAndPitchAndAGustFollowsTheTurningDirection) {
    // The steady cases can be worked by hand: a yaw of a quarter turn puts all 800 on y, and a
    // pitch of 30 degrees splits 100 into 86.6 along x and 50 upward.
    const struct {
        float clock, yaw, pitch, gust, speed;
        Vec3 wind;
    } cases[] = {
        {0.5f, WIND_TEST_PI / 2, 0, 0, 800, {0, 800, 0}},
        {0.5f, 0, WIND_TEST_PI / 6, 0, 100, {86.6025f, 0, 50}},
        // A full gust: along (sin(3.223 t + 0.1243123), sin(2.223 t), 0), here t = 1.
        {1.0f, 0, 0, 1, 10, {10 * -0.20427f / 0.82058f, 10 * 0.79475f / 0.82058f, 0}},
    };
    for (const auto& c : cases) {
        Vec3 direction;
        Vec3 wind = EnvGustingWind(c.clock, c.yaw, c.pitch, c.gust, c.speed, &direction);
        // The wind passes through the fast normalization, so it is allowed an error of 1% of the
        // speed. The direction comes straight from sines and cosines and is held to a much tighter
        // bound.
        EXPECT_NEAR(wind.x, c.wind.x, 0.01f * c.speed) << c.gust;
        EXPECT_NEAR(wind.y, c.wind.y, 0.01f * c.speed) << c.gust;
        EXPECT_NEAR(wind.z, c.wind.z, 0.01f * c.speed) << c.gust;
        EXPECT_NEAR(direction.x, std::cos(c.yaw) * std::cos(c.pitch), 1e-5f);
        EXPECT_NEAR(direction.z, std::sin(c.pitch), 1e-5f);
    }
}

TEST(EnvWind, TheModelsFeelTheWindAndAStillSettingStopsTheClock) {
    Environment* env = WindTestEnvironment();
    EnvRecord& global = env->envGlobal.record;
    global.windYaw = 0;
    global.windPitch = 0;
    global.windGust = 0;
    global.windSpeed = 400;
    EnvUpdate(env, nullptr, 0.25f, {0, 0, 0}, {1, 0, 0});
    GrVec3 wind = MdlWindVector();
    EXPECT_NEAR(wind.x, 400, 4);
    EXPECT_NEAR(wind.y, 0, 1e-3f);
    const float clock = env->windClock;
    // Exact comparison works because 0.25 and its small multiples have exact float values.
    EXPECT_EQ(clock, 0.25f);
    // Unchanged and without gusts: nothing moves.
    EnvUpdate(env, nullptr, 0.25f, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(env->windClock, clock);
    global.windGust = 0.5f;
    EnvUpdate(env, nullptr, 0.25f, {0, 0, 0}, {1, 0, 0});
    EnvUpdate(env, nullptr, 0.25f, {0, 0, 0}, {1, 0, 0});
    // The first update and the two gusting ones add 0.25 each; the still one in between added
    // nothing.
    EXPECT_EQ(env->windClock, 0.75f);
    // With yaw 0 the steady wind has no y part, so a nonzero y can only come from the gust.
    EXPECT_NE(MdlWindVector().y, 0.0f);
    EnvDestroy(env);
}

TEST(EnvScreen, TheBlendedScreenValuesReachThePostProcessingAndGoWithTheEnvironment) {
    Environment* env = WindTestEnvironment();
    EnvRecord& global = env->envGlobal.record;
    global.screenValue0 = 0.25f;
    global.screenValue1 = 0.5f;
    global.screenValue2 = 0.75f;
    global.screenColor = {0, 51, 255};  // blue, green, red
    EnvUpdate(env, nullptr, 0.016f, {0, 0, 0}, {1, 0, 0});
    const PostProcOutputs& out = PostProcGetOutputs();
    // The values do not arrive in their numbered order: value 0 is the bloom, value 2 is color[0]
    // and value 1 is color[1].
    EXPECT_FLOAT_EQ(out.bloom, 0.25f);
    EXPECT_FLOAT_EQ(out.color[0], 0.75f);
    EXPECT_FLOAT_EQ(out.color[1], 0.5f);
    // The tint starts with red while the record starts with blue, so 255, 51, 0 arrive as 1, 0.2
    // and 0.
    EXPECT_NEAR(out.tint[0], 1.0f, 1e-3f);
    EXPECT_NEAR(out.tint[1], 0.2f, 1e-3f);
    EXPECT_NEAR(out.tint[2], 0.0f, 1e-3f);
    EnvDestroy(env);
    // An update of zero seconds after the environment is gone must show the neutral outputs, not
    // the last blended ones.
    PostProcEffectUpdate(0);
    EXPECT_EQ(PostProcGetOutputs().bloom, 0.0f);
    EXPECT_EQ(PostProcGetOutputs().color[1], 1.0f);
}
