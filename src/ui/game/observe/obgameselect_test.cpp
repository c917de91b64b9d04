// The observer's camera panel: what its check boxes start with, what unchecking the automatic
// camera changes, and its request as the loopback game server reads it.
#include "ui/game/observe/obgameselect.h"

#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frnonclient.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/gmcam.h"
#include "ui/game/party/pt_test.h"

namespace {

// The same numbers as the panel's own preference constants, which its source keeps in an unnamed
// namespace; the two must change together.
const uint32_t OB_AUTO_PREF_CAMERA = 24;
const uint32_t OB_AUTO_PREF_HIDE_UI = 25;

// The panel in the party windows' world: a frame root and the preferences.
class ObGameSelectAutoTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // The panel's fade goes by the clock, which the fresh context has yet to be given.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
    }
    void TearDown() override {
        if (m_panel)
            FrameDestroy(m_panel);
        // The camera mode lives outside the panel and would carry over into the next test.
        GmCamSetMode(GM_CAM_MODE_OBSERVER_OVERVIEW, 0);
        PtTest::TearDown();
    }
    // Leaves the panel to TearDown. A test that opens more than one must destroy the earlier one
    // itself, since m_panel remembers only the last.
    uint32_t Open() {
        m_panel = FrameCreate(0, 0, 86, ObGameSelectAutoProc, nullptr, L"ObserveAuto");
        return m_panel;
    }
    bool Checked(uint32_t code) const { return CtlBtnIsChecked(FrameGetChild(m_panel, code)); }

    uint32_t m_panel = 0;
};

TEST_F(ObGameSelectAutoTest, TheAutomaticCameraStartsCheckedOnlyWithItsModeAndItsPreference) {
    const struct {
        uint32_t mode, pref;
        bool checked;
    } cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {0, 0, false}};
    for (const auto& c : cases) {
        // The panel reads the mode and the preference only when it is created, so both are set
        // before Open and each case gets a new panel.
        GmCamSetMode(GM_CAM_MODE_OBSERVER_OVERVIEW, c.mode);
        PrefSetFlag(OB_AUTO_PREF_CAMERA, c.pref);
        Open();
        EXPECT_EQ(Checked(0), c.checked) << c.mode << " " << c.pref;
        FrameDestroy(m_panel);
        // Keeps TearDown from destroying the last case's panel a second time.
        m_panel = 0;
    }
}

TEST_F(ObGameSelectAutoTest, UncheckingTheAutomaticCameraEndsTheModeAndThePreference) {
    GmCamSetMode(GM_CAM_MODE_OBSERVER_OVERVIEW, 1);
    PrefSetFlag(OB_AUTO_PREF_CAMERA, 1);
    Open();
    // The press goes through the panel's notification handler, which is what changes the mode and
    // the preference checked below.
    CtlBtnPress(FrameGetChild(m_panel, 0));
    EXPECT_FALSE(Checked(0));
    EXPECT_EQ(GmCamGetMode(GM_CAM_MODE_OBSERVER_OVERVIEW), 0u);
    EXPECT_EQ(PrefGetFlag(OB_AUTO_PREF_CAMERA), 0u);
    // The second press checks the box again, and both values return to 1.
    CtlBtnPress(FrameGetChild(m_panel, 0));
    EXPECT_EQ(GmCamGetMode(GM_CAM_MODE_OBSERVER_OVERVIEW), 1u);
    EXPECT_EQ(PrefGetFlag(OB_AUTO_PREF_CAMERA), 1u);
}

TEST_F(ObGameSelectAutoTest, TheHideBoxStartsFromItsPreferenceAndKeepsIt) {
    PrefSetFlag(OB_AUTO_PREF_HIDE_UI, 1);
    Open();
    EXPECT_TRUE(Checked(1));
    CtlBtnPress(FrameGetChild(m_panel, 1));
    EXPECT_EQ(PrefGetFlag(OB_AUTO_PREF_HIDE_UI), 0u);
}

TEST_F(ObGameSelectAutoTest, ThePanelIs130WideAndHalfFadedUntilPointedAt) {
    Open();
    // Within its border's margins.
    const MathRect margins = FrameGetNonClientMargins(m_panel);
    Vec2 size;
    FrameMeasure(&size, m_panel, Vec2{500, 0});
    EXPECT_EQ(size.x - margins.x1 - margins.x2, 130.0f);
    Vec2 camera, hideUi;
    // The boxes are offered a width of 130 and no height, just as the panel offers them when it
    // stacks them, so the sums can be compared exactly.
    FrameMeasure(&camera, FrameGetChild(m_panel, 0), Vec2{130, 0});
    FrameMeasure(&hideUi, FrameGetChild(m_panel, 1), Vec2{130, 0});
    EXPECT_EQ(size.y - margins.y1 - margins.y2, camera.y + hideUi.y);
    EXPECT_EQ(FrameGetOpacity(m_panel), 0.7f);
    // The pointer enters a check box, not the panel itself: pointing at a child must be enough to
    // fade the whole panel in.
    FrameMsgPointed pointed = {FrameGetChild(m_panel, 0), 0};
    IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
    // A pass of 0.3 s outlasts the 0.2 s fade, so the opacity has reached its end value and can be
    // compared exactly.
    IFrameContentPass(0.3f);
    EXPECT_EQ(FrameGetOpacity(m_panel), 1.0f) << "faded in over 0.2 s";
    pointed = {0, FrameGetChild(m_panel, 0)};
    IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
    IFrameContentPass(0.3f);
    EXPECT_EQ(FrameGetOpacity(m_panel), 0.7f) << "and out again";
}

// The automatic camera checked, then unchecked by the observer.
void UncheckAutomaticCamera() {
    // With both values 1 the box starts checked, so the single press unchecks it and requests 0;
    // with either at 0 the press would check it and request 1.
    GmCamSetMode(GM_CAM_MODE_OBSERVER_OVERVIEW, 1);
    PrefSetFlag(OB_AUTO_PREF_CAMERA, 1);
    uint32_t panel = FrameCreate(0, 0, 86, ObGameSelectAutoProc, nullptr, nullptr);
    CtlBtnPress(FrameGetChild(panel, 0));
    FrameDestroy(panel);
    GmCamSetMode(GM_CAM_MODE_OBSERVER_OVERVIEW, 0);
}

void NoMoreTables() {}

TEST(ObGameSelectAutoPeerTest, UncheckingTheAutomaticCameraTellsTheServer) {
    // The 0 in the expected trace is the value the panel's handler passes on for an unchecked box.
    // EXPECT_EXIT runs the statement in a child process, so the mode and preference it changes do
    // not reach the other tests.
    const TestGameRequestRun run = {NoMoreTables, PtPeerScript<UncheckAutomaticCamera>, 30, 30};
    EXPECT_EXIT(TestGameRequestsRun(run), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") + "30 [0]|\n"));
}

}  // namespace
