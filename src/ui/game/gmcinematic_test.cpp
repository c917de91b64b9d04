// The cinematic effects layer on a clock the test steps: the letterbox bars' height on the
// screens the players have, what a cut-scene's start, skip and end leave behind in every order the
// cinematic client sends them, the subtitles' timing, the colour fades and the bars' key.
#include "ui/game/gmcinematic.h"

#include <gtest/gtest.h>

#include "base/rtl/handle.h"
#include "client/cinematic/cinematiccli.h"
#include "client/cinematic/cinescript.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/text/text.h"
#include "ui/game/gmcam_test.h"

namespace {

const uint32_t CINEMATIC_TEST_PRIVILEGED = 7;

class GmCinematicTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        // The fades run in the content pass, which draws on the device.
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        // The flags live in a context outside the fixture, and one test overwrites them; TearDown
        // puts them back.
        m_flags = IMissionCliGetContext()->playerFlags;
    }
    void TearDown() override {
        // The layer goes while the device still exists. A test that destroys its layer itself sets
        // m_layer to 0, so that it is not destroyed twice.
        if (m_layer)
            FrameDestroy(m_layer);
        IMissionCliGetContext()->playerFlags = m_flags;
        if (m_device) {
            GrDeviceEndFrame(m_device);
            HandleClose(m_device);
        }
        GmCamTest::TearDown();
    }
    void Open(uint32_t style = 0) {
        m_layer = FrameCreate(0, FRAME_STYLE_FILL_PARENT | style, 1, GmCinematicProc, nullptr, nullptr);
        Step(0);
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_layer, code); }
    // `seconds` of timers, then a frame's fades and layout.
    static void Step(float seconds) {
        // Timers come first, so that a subtitle whose time is up is gone before the layout, which
        // comes last to place what still stands.
        IFrameTimersTick(seconds);
        IFrameContentPass(seconds);
        IFrameLayoutPass();
    }
    // The number travels as the pointer's value; the layer does not follow it.
    static void Started(uintptr_t data) { FrameBroadcast(UI_MSG_CINEMATIC_STARTED, reinterpret_cast<void*>(data), 0); }
    static void Ended() { FrameBroadcast(UI_MSG_CINEMATIC_ENDED, nullptr, 0); }
    static void SkipCount(uint32_t first, uint32_t second) {
        // May live on the stack, since the layer reads it during the broadcast.
        uint32_t counts[2] = {first, second};
        FrameBroadcast(UI_MSG_CINEMATIC_SKIP_COUNT, counts, 0);
    }
    static void Subtitle(const wchar_t* text, uint32_t ms) {
        CineText line = {TextEncodeArgs(8, TEXT_PARAM_STR1, text, TEXT_PARAM_END), ms};
        FrameBroadcast(UI_MSG_CINEMATIC_TEXT, &line, 0);
    }
    static void Title(uint32_t ms) {
        CineTitle title = {TextEncodeArgs(8, TEXT_PARAM_STR1, L"Ascalon", TEXT_PARAM_END), nullptr, ms};
        FrameBroadcast(UI_MSG_CINEMATIC_TITLE, &title, 0);
    }
    static void FadeOut(float seconds) {
        CineFadeOut fade = {seconds, 0xFF802010, 7};
        FrameBroadcast(UI_MSG_CINEMATIC_FADE_OUT, &fade, 0);
    }
    void Key(uint32_t modifiers) const {
        // 66 is the B of the toggle. The message goes straight to the layer, past the key
        // registration, so the handler's own checks are what is tested.
        FrameMsgKey key = {66, 0, modifiers};
        IFrameSend(IFrameGet(m_layer), FRAME_MSG_KEY_DOWN, &key, nullptr);
    }
    // The children that stand, one letter each: S skip, 1 and 2 bars, O overlay, T title, C count,
    // U subtitle.
    std::string Children() const {
        std::string children;
        // The string is indexed by child code, 0 to 6, so a new child needs its letter at the
        // matching place.
        for (uint32_t code = 0; code <= GM_CINEMATIC_CHILD_SUBTITLE; ++code) {
            if (Child(code))
                children += "S12OTCU"[code];
        }
        return children;
    }

    HGrDevice m_device = nullptr;
    uint32_t m_layer = 0;
    uint32_t m_flags = 0;
};

// b = max(H / 8, min(H / 2, H - W / 1.85)) / 2.
TEST_F(GmCinematicTest, TheBarsKeepTheWidePictureWithinAFourthOfTheHeight) {
    // The first and third screens lie between the limits. 1920 x 1080 leaves 42.16 for both bars
    // and is raised to 135, 67.5 each; 600 x 800 leaves 475.68 and is held to 400, 200 each.
    const struct {
        float width, height, bar;
    } cases[] = {{1024, 768, 107.24f}, {1920, 1080, 67.5f}, {1280, 1024, 166.05f}, {600, 800, 200}};
    for (const auto& c : cases)
        EXPECT_NEAR(GmCinematicGetBarHeight({c.width, c.height}), c.bar, 0.005f) << c.width << " x " << c.height;
    // The layer lays its bars out on the screen it is shown on.
    Open();
    // Data 1 brings the bars without the black overlay and the title.
    Started(1);
    Step(0);
    const Vec2 screen = FrameGetRootSize();
    const float bar = GmCinematicGetBarHeight(screen);
    Vec2 position, size;
    FrameGetRects(Child(GM_CINEMATIC_CHILD_BAR_BOTTOM), &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.y, 0);
    EXPECT_FLOAT_EQ(size.y, bar);
    FrameGetRects(Child(GM_CINEMATIC_CHILD_BAR_TOP), &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.y, bar);
    // y counts from the bottom edge, so the top bar ends at the screen's height.
    EXPECT_FLOAT_EQ(position.y + size.y, screen.y);
    EXPECT_FLOAT_EQ(size.x, screen.x);
    float bars[4];
    GmCinematicGetBars(bars);
    EXPECT_FLOAT_EQ(bars[1], bar);
    EXPECT_FLOAT_EQ(bars[3], bar);
}

// Started(d) in the orders the cinematic client sends it: a fresh script, a running one announced
// again, a start while one runs (the client's re-announcement), an end or a count without a start.
TEST_F(GmCinematicTest, StartsSkipsAndEndsLeaveWhatTheirOrderMeans) {
    // `during` is read after the steps, `after` 0.1 s past one more end, when an overlay is still
    // fading. The title hangs on the last start: {0, 1} ends with data 1 and keeps it, giving
    // "OT", while {0} loses it and leaves "O".
    const struct {
        const char* name;
        std::vector<int> steps;  // 0, 1: a start with that data; -1: an end; -2: a skip count; -3: a title
        std::string during, after;
    } cases[] = {
        {"fresh script", {0}, "S12OTC", "O"},
        {"script announced again", {1}, "S12C", ""},
        {"its own title stays", {1, -3}, "S12TC", "T"},
        {"announced while it runs", {0, 1}, "S12OTC", "OT"},
        {"end without start", {-1}, "", ""},
        {"count without start", {-2}, "", ""},
        {"second end", {0, -1}, "O", "O"},
    };
    for (const auto& c : cases) {
        Open();
        uint32_t skip = 0;
        for (int step : c.steps) {
            if (step >= 0) {
                Started(uintptr_t(step));
                EXPECT_TRUE(!skip || Child(GM_CINEMATIC_CHILD_SKIP) == skip) << c.name << ": the button is kept";
                skip = Child(GM_CINEMATIC_CHILD_SKIP);
            } else if (step == -1) {
                Ended();
            } else if (step == -2) {
                SkipCount(2, 5);
            } else {
                Title(3000);
            }
        }
        Step(0);
        EXPECT_EQ(Children(), c.during) << c.name;
        Ended();
        Step(0.1f);
        EXPECT_EQ(Children(), c.after) << c.name;
        // The overlay fades out over half a second and goes.
        Step(0.5f);
        Step(0);
        EXPECT_FALSE(Child(GM_CINEMATIC_CHILD_OVERLAY)) << c.name;
        FrameDestroy(m_layer);
        m_layer = 0;
    }
}

TEST_F(GmCinematicTest, AMapThatOpensWithACutSceneStartsBlack) {
    Open(GM_CINEMATIC_STYLE_OPENING);
    ASSERT_TRUE(Child(GM_CINEMATIC_CHILD_OVERLAY));
    // Opaque although no start was announced: the style alone does it.
    EXPECT_FLOAT_EQ(FrameGetOpacity(Child(GM_CINEMATIC_CHILD_OVERLAY)), 1);
    float seconds = 1.5f;
    FrameBroadcast(UI_MSG_CINEMATIC_FADE_IN, &seconds, 0);
    // Longer than the 1.5 s of the fade, at whose end the overlay is destroyed.
    Step(1.6f);
    Step(0);
    EXPECT_FALSE(Child(GM_CINEMATIC_CHILD_OVERLAY));
}

TEST_F(GmCinematicTest, TheSkipButtonAsksOnceAndTheCountLineFollowsTheServer) {
    Open();
    Started(0);
    const uint32_t skip = Child(GM_CINEMATIC_CHILD_SKIP);
    const uint32_t count = Child(GM_CINEMATIC_CHILD_SKIP_COUNT);
    EXPECT_TRUE(FrameIsEnabled(skip));
    // 6 is the notification the layer takes for a press, sent here as from the button itself.
    IFrameNotify(IFrameGet(skip), 6, 0, 0);
    EXPECT_FALSE(FrameIsEnabled(skip));
    SkipCount(0, 5);
    EXPECT_FALSE(FrameIsShown(count));
    SkipCount(2, 5);
    EXPECT_TRUE(FrameIsShown(count));
    // Compared in coded form, so the check rests on the text's number and arguments and not on its
    // wording.
    TArray<wchar_t> coded;
    CtlTextGetCodedText(count, &coded);
    EXPECT_EQ(std::wstring(coded.Ptr()),
              TextEncodeArgs(756, TEXT_PARAM_NUM1, 2, TEXT_PARAM_NUM2, 5, TEXT_PARAM_END));
    // The end destroys the disabled button, so the next start has to make a new one.
    Ended();
    Started(0);
    EXPECT_TRUE(FrameIsEnabled(Child(GM_CINEMATIC_CHILD_SKIP))) << "a new cut-scene may be skipped again";
    FrameBroadcast(UI_MSG_CINEMATIC_SKIP_DISABLED, nullptr, 0);
    EXPECT_FALSE(FrameIsEnabled(Child(GM_CINEMATIC_CHILD_SKIP)));
}

TEST_F(GmCinematicTest, ASecondSubtitleReplacesTheFirstAndRestartsTheTimer) {
    Open();
    Started(1);
    // The first would end at 2 s. The second comes at 1.5 s and lasts until 4.5 s: the check at
    // 3.5 s lies past the first one's end, and the last step reaches 4.6 s.
    Subtitle(L"first", 2000);
    Step(1.5f);
    Subtitle(L"second", 3000);
    const uint32_t second = Child(GM_CINEMATIC_CHILD_SUBTITLE);
    ASSERT_TRUE(second);
    Step(2.0f);
    EXPECT_EQ(Child(GM_CINEMATIC_CHILD_SUBTITLE), second) << "the first one's timer went with it";
    Step(1.1f);
    EXPECT_FALSE(Child(GM_CINEMATIC_CHILD_SUBTITLE));
}

TEST_F(GmCinematicTest, AFadeOutOfNoSecondsIsOpaqueAtOnceAndALongerOneFadesIn) {
    Open();
    FadeOut(0);
    Step(0);
    EXPECT_FLOAT_EQ(FrameGetOpacity(Child(GM_CINEMATIC_CHILD_OVERLAY)), 1);
    // Removed so that the next fade-out makes a fresh overlay, which starts transparent.
    FrameDestroy(Child(GM_CINEMATIC_CHILD_OVERLAY));
    FadeOut(2);
    Step(1);
    const float half = FrameGetOpacity(Child(GM_CINEMATIC_CHILD_OVERLAY));
    // One second of two has passed. The wide bounds leave the curve of the fade open.
    EXPECT_GT(half, 0.2f);
    EXPECT_LT(half, 0.8f);
}

TEST_F(GmCinematicTest, CtrlShiftBTogglesTheBarsForPrivilegedPlayersOnly) {
    // The modifiers have to match exactly: 7 has one too many and 2 one too few. The last row
    // holds the right keys without the privilege.
    const struct {
        uint32_t playerFlags, modifiers;
        bool toggles;
    } cases[] = {{CINEMATIC_TEST_PRIVILEGED, 6, true}, {CINEMATIC_TEST_PRIVILEGED, 7, false},
                 {CINEMATIC_TEST_PRIVILEGED, 2, false}, {0, 6, false}};
    for (const auto& c : cases) {
        // Set before the layer opens, because its creation registers the key by these flags.
        MissionCliSetServerFlags(c.playerFlags);
        Open();
        Key(c.modifiers);
        EXPECT_EQ(Child(GM_CINEMATIC_CHILD_BAR_BOTTOM) != 0, c.toggles) << c.playerFlags << " " << c.modifiers;
        // The second press takes the bars away again; on the rows that do not toggle none stood
        // before it either.
        Key(c.modifiers);
        EXPECT_FALSE(Child(GM_CINEMATIC_CHILD_BAR_BOTTOM));
        FrameDestroy(m_layer);
        m_layer = 0;
    }
}

}  // namespace
