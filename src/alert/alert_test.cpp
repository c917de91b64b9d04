// The alerts as a player answers them: xdotool presses keys and clicks in the real window while
// the alert waits for an answer.
#include "alert/alert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/url.h"
#include "testkit/linux.h"

namespace {

std::vector<uint32_t> s_opened;

void RecordUrl(uint32_t urlId) {
    s_opened.push_back(urlId);
}

// Runs the xdotool `actions` on the alert window once it shows, while `answer` waits on this
// thread. Within the actions $WINDOW is the window, and $B and $T the offsets of its client area
// (600 x 200) inside the frame, for pointing at client pixels. A click on the background first
// makes sure the keys reach the window.
template <typename Answer>
auto WithPlayer(const std::string& actions, Answer answer) {
    // Out of the way first: the pointer left at the screen's centre rests where the alert shows its
    // link, and a link hovered long enough takes the focus, which a loaded machine gives it before
    // the player's first move.
    LinuxResult away = LinuxRun({"xdotool"}, "xdotool mousemove --sync 0 0");
    EXPECT_EQ(0, away.exitCode) << away.err;
    std::thread player([actions] {
        // A loaded X server has been seen to lose every key of a case, leaving the alert waiting for
        // good: a case the alert has not answered 20 seconds after its keys is played once more.
        const std::string play =
            "eval $(xdotool search --sync --onlyvisible --name Kestravel getwindowgeometry --shell %1) && "
            "B=$(((WIDTH - 600) / 2)) && T=$((HEIGHT - 200 - B)) && xdotool windowfocus --sync $WINDOW "
            "mousemove --window $WINDOW $((B + 4)) $((T + 4)) click 1 sleep 0.5 " +
            actions;
        const std::string answered =
            "for i in $(seq 200); do xdotool search --onlyvisible --name Kestravel "
            ">/dev/null || exit 0; sleep 0.1; done; exit 1";
        LinuxResult result = LinuxRun({"xdotool"}, play);
        EXPECT_EQ(0, result.exitCode) << result.err;
        if (LinuxRun({"xdotool"}, answered).exitCode != 0) {
            std::fprintf(stderr, "alert test: no answer 20 s after the keys \"%s\"; played again\n", actions.c_str());
            result = LinuxRun({"xdotool"}, play);
            EXPECT_EQ(0, result.exitCode) << result.err;
        }
    });
    auto result = answer();
    player.join();
    // The next case's player must not find this window on its way out.
    LinuxRun({"xdotool"}, "for i in $(seq 50); do xdotool search --onlyvisible --name Kestravel >/dev/null || exit 0; "
                          "sleep 0.1; done; exit 1");
    return result;
}

class AlertTest : public testing::Test {
protected:
    void SetUp() override {
        s_opened.clear();
        UrlSetLanguage(0);
        AlertTestSetUrlOpener(RecordUrl);
    }
    void TearDown() override { AlertTestSetUrlOpener(nullptr); }
};

TEST_F(AlertTest, KeysChooseTheAnswer) {
    const struct {
        const char* keys;
        bool yes;
        size_t linksOpened;
    } cases[] = {
        {"key Return", true, 0},
        {"key Tab sleep 0.1 key Return", false, 0},
        // Backwards from Yes wraps to the link, which opens and leaves the alert; Tab wraps to Yes.
        {"key shift+Tab sleep 0.1 key Return sleep 0.3 key Tab sleep 0.1 key Return", true, 1},
        {"key Right sleep 0.1 key space", false, 0},
    };
    for (const auto& c : cases) {
        s_opened.clear();
        bool yes = WithPlayer(c.keys, [] { return AlertAsk("Your graphics card is not supported.",
                                                           "Do you want to continue?", URL_ID_GRAPHICS_HELP); });
        EXPECT_EQ(c.yes, yes) << c.keys;
        EXPECT_EQ(c.linksOpened, s_opened.size()) << c.keys;
    }
}

TEST_F(AlertTest, ClickingTheLinkOpensItsAddressAndKeepsTheAlert) {
    WithPlayer("mousemove --window $WINDOW $((B + 40)) $((T + 136)) sleep 0.2 click 1 sleep 0.3 "
               "mousemove --window $WINDOW $((B + 300)) $((T + 178)) sleep 0.2 click 1",
               [] {
                   AlertShow("Driver internal error encountered.", URL_ID_SYSTEM_REQUIREMENTS);
                   return 0;
               });
    EXPECT_EQ(std::vector<uint32_t>{URL_ID_SYSTEM_REQUIREMENTS}, s_opened);
}

}  // namespace
