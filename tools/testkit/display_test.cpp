// The X server the scripts start for a display of their own (scripts/display.sh), driven from the
// Linux side as the tests and the road drive it.
#include <gtest/gtest.h>

#include <string>

#include "testkit/linux.h"

TEST(DisplayScriptTest, AnOwnXServerKeepsThePointerWhereItWasPutOnceItsLastClientLeft) {
    // A build folder with no display recorded: the script starts a server of its own. The loader
    // names no Wine, so ending the display waits on no Wine server. Each xdotool is the server's
    // only client while it runs.
    std::string script = ". " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/scripts/display.sh") +
                         " && unset DISPLAY && mkdir -p build/wine && echo /nonexistent/wine64 >build/wine/loader"
                         " && kv_display build && xdotool mousemove 3 5 && xdotool getmouselocation";
    LinuxResult result = LinuxRun({"bash", "xvfb", "xdotool"}, "bash -c " + LinuxQuote(script));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.rfind("x:3 y:5 ", 0), 0u) << "the pointer did not stay where it was put: " << result.out;
}
