#include <gtest/gtest.h>

#include <cmath>

#include "base/os/win32/osinput.h"
#include "testkit/death.h"

namespace {

TEST(OsGamepad, SticksLoseTheirDeadZoneAndScaleToTheUnitRange) {
    struct Case {
        int16_t x, y;
        float outX, outY;
    };
    const Case cases[] = {
        {1200, -900, 0, 0},             // magnitude about 0.046: resting
        {0, 0, 0, 0},
        {7800, 0, 0, 0},                // 0.238: still inside
        {32767, 0, 1, 0.0000153f},      // raw 0 is half a step off the centre, and that stays
        {-32768, 0, -1, 0},
        {0, 32767, 0.0000153f, 1},
        {16384, 0, (16384.5f / 32767.5f - 0.24f) / 0.76f, 0},
        {32767, 32767, 0.70711f, 0.70711f},
    };
    for (const Case& c : cases) {
        Vec2 stick = OsInputGamepadStick(c.x, c.y);
        EXPECT_NEAR(stick.x, c.outX, 2e-4) << c.x << "," << c.y;
        EXPECT_NEAR(stick.y, c.outY, 2e-4) << c.x << "," << c.y;
        EXPECT_LE(std::fabs(stick.x), 1.0f);
        EXPECT_LE(std::fabs(stick.y), 1.0f);
    }
}

TEST(OsGamepad, ReadingWithoutPadsAnswersFalseAndPadFourIsFatal) {
    OsGamepadState state = {};
    // Wine has XInput but no pads on the build machines.
    for (uint32_t pad = 0; pad < OS_INPUT_MAX_GAMEPADS; ++pad)
        EXPECT_FALSE(OsInputGetGamepad(pad, &state));
    EXPECT_ASSERTION(OsInputGetGamepad(4, &state), "index < OS_INPUT_MAX_GAMEPADS");
}

}  // namespace
