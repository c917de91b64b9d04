#include "ui/uioptcustomize.h"

#include <gtest/gtest.h>

#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "ui/uioptpage_test.h"

namespace {

// Three windows of the in-game view: the second keeps out of the list, the third does not exist.
const uint32_t WINDOWS = 3;
// The three arrays run in parallel: index 0 is child 11 with preference 7, and so on.
const uint32_t CHILD_CODES[WINDOWS] = {11, 12, 13};
const uint32_t FLAGS[WINDOWS] = {0, UI_CUSTOMIZE_FLAG_UNLISTED, 0};
const uint32_t WINDOW_PREFS[WINDOWS] = {7, 8, 9};
const uint32_t BASE_CODE = 135;
// Has to differ from the default placement of the windows it is given to, or the buttons would not
// react.
const PrefWindow MOVED = {0x6, 40, 300, 240, 200};

// Kept outside the fixture because CollectorProc is a plain function and needs it for its answer.
uint32_t s_container = 0;

// The in-game view's answer to the page's question.
uint32_t CollectorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CUSTOMIZE_COLLECT)
        *static_cast<UiCustomizeCollection*>(data) = {s_container, WINDOWS,   CHILD_CODES,
                                                      FLAGS,       WINDOW_PREFS, BASE_CODE};
    return FrameDefProc(hdr, data, result);
}

class UiOptCustomizeTest : public UiOptPageTest<DlgCustomizeProc> {
protected:
    void SetUp() override {
        for (uint32_t pref : WINDOW_PREFS)
            PrefResetWindow(pref);
        s_container = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
        // Stops one short, so children 11 and 12 exist and 13 does not.
        for (uint32_t i = 0; i + 1 < WINDOWS; ++i)
            FrameCreate(s_container, 0, CHILD_CODES[i], FrameDefProc, nullptr, nullptr);
        m_collector = FrameCreate(0, 0, 0, CollectorProc, nullptr, nullptr);
        // Has to happen before a test calls Open, as the page asks only once, while it is built.
        FrameSubscribe(m_collector, UI_MSG_CUSTOMIZE_COLLECT);
    }
    void TearDown() override {
        // The base class goes first, while the container and the collector still exist.
        UiOptPageTest::TearDown();
        FrameDestroy(m_collector);
        FrameDestroy(s_container);
        for (uint32_t pref : WINDOW_PREFS)
            PrefResetWindow(pref);
    }
    uint32_t List() const { return CtlViewGetPageFrame(Child(UI_OPT_CUSTOMIZE_WINDOWS)); }
    bool Enabled(uint32_t code) const { return FrameIsEnabled(Child(code)); }
    // A failed ASSERT_TRUE leaves only this helper, so the press is skipped but the calling test
    // goes on.
    void Press(uint32_t code) {
        ASSERT_TRUE(Enabled(code)) << code;
        CtlBtnPress(Child(code));
    }

    uint32_t m_collector = 0;
};

TEST_F(UiOptCustomizeTest, EveryWindowIsPlacedButOnlyListedOnesThatExistGetACheckBox) {
    Open();
    for (uint32_t i = 0; i < WINDOWS; ++i)
        EXPECT_NE(FrameGetChild(s_container, BASE_CODE + i), 0u) << i;
    EXPECT_NE(FrameGetChild(List(), WINDOW_PREFS[0]), 0u);
    EXPECT_EQ(FrameGetChild(List(), WINDOW_PREFS[1]), 0u);
    EXPECT_EQ(FrameGetChild(List(), WINDOW_PREFS[2]), 0u);
    Close();
    // The controls belong to the container, not the page, so their absence shows that closing the
    // page removed them.
    for (uint32_t i = 0; i < WINDOWS; ++i)
        EXPECT_EQ(FrameGetChild(s_container, BASE_CODE + i), 0u) << i;
}

TEST_F(UiOptCustomizeTest, DefaultsButtonFollowsWhetherAnyWindowLeftItsDefault) {
    Open();
    EXPECT_FALSE(Enabled(UI_OPT_CUSTOMIZE_DEFAULTS));
    // This preference belongs to the window without a frame: the button goes by preferences, not
    // by frames.
    PrefSetWindow(WINDOW_PREFS[2], MOVED);
    EXPECT_TRUE(Enabled(UI_OPT_CUSTOMIZE_DEFAULTS));
    Press(UI_OPT_CUSTOMIZE_DEFAULTS);
    EXPECT_TRUE(PrefIsWindowDefault(WINDOW_PREFS[2]));
    EXPECT_FALSE(Enabled(UI_OPT_CUSTOMIZE_DEFAULTS));
}

TEST_F(UiOptCustomizeTest, RestorePutsTheOpeningPlacementsBack) {
    // Moved before Open, so the opening placement differs from the default and the two buttons
    // lead to different results.
    PrefSetWindow(WINDOW_PREFS[0], MOVED);
    Open();
    EXPECT_FALSE(Enabled(UI_OPT_CUSTOMIZE_RESTORE));
    EXPECT_TRUE(Enabled(UI_OPT_CUSTOMIZE_DEFAULTS));
    Press(UI_OPT_CUSTOMIZE_DEFAULTS);
    // The second window was at its default on opening, so Restore has to bring it back there while
    // the first returns to MOVED.
    PrefSetWindow(WINDOW_PREFS[1], MOVED);
    EXPECT_TRUE(Enabled(UI_OPT_CUSTOMIZE_RESTORE));
    Press(UI_OPT_CUSTOMIZE_RESTORE);
    PrefWindow now;
    PrefGetWindow(WINDOW_PREFS[0], &now);
    EXPECT_TRUE(PrefWindowEqual(now, MOVED));
    EXPECT_TRUE(PrefIsWindowDefault(WINDOW_PREFS[1]));
    EXPECT_FALSE(Enabled(UI_OPT_CUSTOMIZE_RESTORE));
}

TEST_F(UiOptCustomizeTest, CheckBoxesShowAndHideTheirWindowBothWays) {
    PrefSetWindowShown(WINDOW_PREFS[0], true);
    Open();
    uint32_t box = FrameGetChild(List(), WINDOW_PREFS[0]);
    EXPECT_TRUE(CtlBtnIsChecked(box));
    CtlBtnPress(box);
    EXPECT_FALSE(PrefGetWindowShown(WINDOW_PREFS[0]));
    // The other direction: the preference changes behind the page's back and the box has to
    // follow.
    PrefSetWindowShown(WINDOW_PREFS[0], true);
    EXPECT_TRUE(CtlBtnIsChecked(box));
}

TEST_F(UiOptCustomizeTest, WithoutAnAnswerThePageListsAndPlacesNothing) {
    // The collection stays as the page zeroed it, with a count of 0.
    FrameUnsubscribe(m_collector, UI_MSG_CUSTOMIZE_COLLECT);
    Open();
    EXPECT_EQ(FrameGetRelative(List(), FRAME_REL_FIRST_CHILD, 0), 0u);
    EXPECT_EQ(FrameGetRelative(s_container, FRAME_REL_FIRST_CHILD, 0), FrameGetChild(s_container, CHILD_CODES[0]));
    EXPECT_FALSE(Enabled(UI_OPT_CUSTOMIZE_DEFAULTS));
}

}  // namespace
