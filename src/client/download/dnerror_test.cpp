// The download error window as a player closes it: xdotool presses Enter on its OK button.
#include "client/download/dnerror.h"

#include <gtest/gtest.h>

#include <thread>

#include "testkit/linux.h"

namespace {

TEST(DownloadErrorWindow, EnterOnItsButtonClosesIt) {
    std::thread player([] {
        LinuxResult result = LinuxRunX({"xdotool"},
                                       "xdotool search --sync --onlyvisible --name Kestravel "
                                       "windowfocus --sync %1 mousemove --window %1 10 40 click 1 sleep 0.5 "
                                       "key Tab sleep 0.1 key Return");
        EXPECT_EQ(0, result.exitCode) << result.err;
    });
    DownloadErrorShow("Unable To Open Archive File\n\nKestravel is unable to access its archive file. Please verify "
                      "that this file is accessible and writeable, and that no other program is currently using it.");
    player.join();
}

}  // namespace
