// The alerts as a player answers them: xdotool presses keys and clicks in the real window while
// the alert waits for an answer.
#include "client/alert/alert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/rtl/url.h"
#include "testkit/linux.h"
#include "testkit/sync.h"
#include "testkit/winui.h"

namespace {

std::vector<uint32_t> s_opened;

void RecordUrl(uint32_t urlId) {
    s_opened.push_back(urlId);
}

// How often a case is played before it counts as lost: a loaded X server has been seen to lose
// every key of a play, or to withhold the focus from it.
const int PLAYS = 3;
// How long the alert may take to answer once a play has pressed its keys.
const uint32_t ANSWER_WAIT_MS = 20000;

// One play of the xdotool `actions` on the alert window once it shows. Within the actions $WINDOW
// is the window, and $B and $T the offsets of its client area (600 x 200) inside the frame, for
// pointing at client pixels. A click on the background first makes sure the keys reach the window.
std::string PlayCommand(const std::string& actions) {
    return "eval $(xdotool search --sync --onlyvisible --name Kestravel getwindowgeometry --shell %1) && "
           "B=$(((WIDTH - 600) / 2)) && T=$((HEIGHT - 200 - B)) && xdotool windowfocus --sync $WINDOW "
           "mousemove --window $WINDOW $((B + 4)) $((T + 4)) click 1 sleep 0.5 " +
           actions;
}

// Plays `actions` on the alert window while `answer` waits on this thread, again while the alert
// has not answered ANSWER_WAIT_MS after a play (or a play's wait for the X server ran out), at most
// PLAYS times. Nothing when every play was lost: the alert is then closed, so that the case ends.
template <typename Answer>
auto WithPlayer(const std::string& actions, Answer answer) -> std::optional<decltype(answer())> {
    // Out of the way first: the pointer at the screen's centre rests on the question's link, which
    // takes the focus half a second after the window shows under it, so that the keys press the link
    // when a loaded machine delays the player's first move that long. An X server left without
    // clients resets, which puts the pointer back at the centre: this program stays its client, and
    // the pointer is read again once xdotool has left.
    TestHoldDisplay();
    LinuxResult away = LinuxRunX({"xdotool"}, "xdotool mousemove --sync 0 0 && xdotool getmouselocation --shell");
    if (away.exitCode != 0)
        std::fprintf(stderr, "alert test: the pointer stayed (xdotool exit %d)\n", away.exitCode);
    else if (away.out.rfind("X=0\nY=0\n", 0) != 0)
        ADD_FAILURE() << "the pointer did not stay out of the alert's way:\n" << away.out;
    CTestEvent answered;
    bool lost = false;
    std::thread player([&] {
        for (int play = 1; play <= PLAYS; ++play) {
            LinuxResult result = LinuxRunX({"xdotool"}, PlayCommand(actions));
            if (answered.Wait(ANSWER_WAIT_MS))
                return;
            std::fprintf(stderr, "alert test: play %d of \"%s\" lost (xdotool exit %d%s%s)\n", play, actions.c_str(),
                         result.exitCode, result.err.empty() ? "" : ": ", result.err.c_str());
        }
        lost = true;
        TestWindowCloseFromTitleBar(TestFindVisibleWindow(nullptr, L"Kestravel"));
    });
    auto result = answer();
    answered.Set();
    player.join();
    // The next case's player must not find this window on its way out.
    LinuxRunX({"xdotool"},
              "for i in $(seq 50); do xdotool search --onlyvisible --name Kestravel >/dev/null || "
              "exit 0; sleep 0.1; done; exit 1");
    return lost ? std::nullopt : std::optional<decltype(answer())>(result);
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
        std::optional<bool> yes = WithPlayer(c.keys, [] {
            return AlertAsk("Your graphics card is not supported.", "Do you want to continue?", URL_ID_GRAPHICS_HELP);
        });
        ASSERT_TRUE(yes) << "every one of " << PLAYS << " plays of \"" << c.keys << "\" was lost";
        EXPECT_EQ(c.yes, *yes) << c.keys;
        EXPECT_EQ(c.linksOpened, s_opened.size()) << c.keys;
    }
}

TEST_F(AlertTest, ClickingTheLinkOpensItsAddressAndKeepsTheAlert) {
    std::optional<int> shown = WithPlayer(
        "mousemove --window $WINDOW $((B + 40)) $((T + 136)) sleep 0.2 click 1 sleep 0.3 "
        "mousemove --window $WINDOW $((B + 300)) $((T + 178)) sleep 0.2 click 1",
        [] {
            AlertShow("Driver internal error encountered.", URL_ID_SYSTEM_REQUIREMENTS);
            return 0;
        });
    ASSERT_TRUE(shown) << "every one of " << PLAYS << " plays on the alert was lost";
    EXPECT_EQ(std::vector<uint32_t>{URL_ID_SYSTEM_REQUIREMENTS}, s_opened);
}

}  // namespace
