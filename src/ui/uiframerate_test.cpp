#include <gtest/gtest.h>

#include "ui/uiint.h"

namespace {

TEST(UiFrameRateCap, ByCommandLinePreferenceAndMonitor) {
    const struct {
        uint32_t fps;
        uint32_t commandLineFps;
        int32_t fpsLimit;
        uint32_t refresh;
        bool hasDevice;
        bool vsync;
        uint32_t cap;
    } cases[] = {
        {0, 0, 0, 60, true, false, 400},    // unlimited is the interface's most
        {20, 0, 1, 60, true, false, 20},    // below the 30 cap
        {0, 0, 1, 60, true, false, 30},     // unlimited, capped at 30
        {100, 0, 2, 60, true, false, 60},   // capped at 60
        {5, 0, 2, 60, true, false, 15},     // below the cap, raised to the least
        {0, 0, 3, 75, true, false, 75},     // the monitor's rate
        {1000, 0, 0, 60, true, false, 400}, // above the most
        {0, 1000, 0, 60, true, false, 400}, // the command line's 1000
        {0, 10, 2, 60, true, false, 15},    // the command line wins over the preference
        {60, 50, 0, 60, true, false, 50},   // the lower of request and command line
        {0, 0, 0, 60, true, true, 0},       // vertical sync paces the frames
        {0, 0, 3, 75, true, true, 0},       // capped at the monitor: still paced by it
        {30, 0, 0, 60, true, true, 30},     // below the monitor the cap stays
        {0, 0, 0, 60, false, true, 400},    // no device, nothing presents in step
    };
    for (const auto& c : cases) {
        IUiFrameRateLimits limits = {c.commandLineFps, c.fpsLimit, c.refresh, c.hasDevice, c.vsync};
        EXPECT_EQ(IUiCalcFrameRateCap(c.fps, limits), c.cap)
            << "fps " << c.fps << " command line " << c.commandLineFps << " limit " << c.fpsLimit << " refresh "
            << c.refresh << " vsync " << c.vsync;
    }
}

}  // namespace
