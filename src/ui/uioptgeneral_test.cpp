/*
 * The tests drive the general options page as a player would: they set preferences, open the page,
 * read what its controls show, then send control notifications and read the preferences back. A
 * listener frame subscribed to flag changes records the announcements in s_flagChanges, so a test
 * can tell what a choice announced as well as what it stored. That record is shared by the tests
 * here; SetUp empties it, and a test empties it again just before the step it measures.
 */
#include "ui/uioptgeneral.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlslider.h"
#include "engine/text/text.h"
#include "ui/uioptpage_test.h"

namespace {

const uint32_t FLAG_FILTER_STRICT = 2;
const uint32_t FLAG_FILTER_OFF = 3;
const uint32_t FLAG_MOUSE_DISABLE_WALK = 23;
const uint32_t FLAG_MOUSE_INVERT = 22;
const uint32_t VALUE_CLOCK_MODE = 40;
// Child codes the page's header does not name, repeated here; they have to agree with the page's
// own.
const uint32_t CHILD_WALK = 7;
const uint32_t CHILD_INVERT = 8;
const uint32_t CHILD_FOV = 34;

std::vector<PrefChange> s_flagChanges;

// Copies the change record, so that it can be read after the message is over, and hands the
// message on to the default handling in either case.
uint32_t FlagListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == PREF_MSG_FLAG_CHANGED)
        s_flagChanges.push_back(*static_cast<const PrefChange*>(data));
    return FrameDefProc(hdr, data, result);
}

class UiOptGeneralTest : public UiOptPageTest<DlgOptGeneralProc> {
protected:
    void SetUp() override {
        s_flagChanges.clear();
        m_listener = FrameCreate(0, 0, 0, FlagListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, PREF_MSG_FLAG_CHANGED);
    }
    void TearDown() override {
        UiOptPageTest::TearDown();
        FrameDestroy(m_listener);
    }

    uint32_t m_listener = 0;
};

TEST_F(UiOptGeneralTest, TheClockListShowsAndWritesTheClockMode) {
    const struct {
        uint32_t mode;
        uint32_t item;
    } cases[] = {{0, 0}, {1, 1}, {2, 2}};
    for (const auto& c : cases) {
        PrefSetValue(VALUE_CLOCK_MODE, c.mode);
        Open();
        EXPECT_EQ(CtlDropListGetSelection(Child(UI_OPT_GENERAL_CLOCK)), c.item) << c.mode;
    }
    // The loop ends with mode 2 stored, so choosing item 1 is a real change.
    Tell(UI_OPT_GENERAL_CLOCK, CTL_DROPLIST_NOTIFY_SELECTED, 1);
    EXPECT_EQ(PrefGetValue(VALUE_CLOCK_MODE), 1u);
}

TEST_F(UiOptGeneralTest, AFilterLevelAnnouncesOnlyTheFlagsItChanges) {
    // Strict 0 and off 0 make the middle level, item 1. Item 2 raises strict alone, hence one
    // announcement; going from there to item 0 clears strict and raises off, hence two.
    PrefSetFlag(FLAG_FILTER_STRICT, 0);
    PrefSetFlag(FLAG_FILTER_OFF, 0);
    Open();
    EXPECT_EQ(CtlDropListGetSelection(Child(UI_OPT_GENERAL_FILTER)), 1u);
    s_flagChanges.clear();
    Tell(UI_OPT_GENERAL_FILTER, CTL_DROPLIST_NOTIFY_SELECTED, 2);
    ASSERT_EQ(s_flagChanges.size(), 1u);
    EXPECT_EQ(s_flagChanges[0].pref, FLAG_FILTER_STRICT);
    s_flagChanges.clear();
    Tell(UI_OPT_GENERAL_FILTER, CTL_DROPLIST_NOTIFY_SELECTED, 0);
    ASSERT_EQ(s_flagChanges.size(), 2u);
    EXPECT_EQ(s_flagChanges[0].pref, FLAG_FILTER_STRICT);
    EXPECT_EQ(s_flagChanges[1].pref, FLAG_FILTER_OFF);
    Open();
    EXPECT_EQ(CtlDropListGetSelection(Child(UI_OPT_GENERAL_FILTER)), 0u);
}

TEST_F(UiOptGeneralTest, CheckBoxesShowAndWriteTheirFlagsInvertedOnesTheOpposite) {
    const struct {
        uint32_t child;
        // For an inverted box the flag means the opposite of the tick: with the walk flag at 0 the
        // box shows checked, and unchecking it stores 1.
        uint32_t flag;
        bool inverted;
    } cases[] = {{CHILD_WALK, FLAG_MOUSE_DISABLE_WALK, true}, {CHILD_INVERT, FLAG_MOUSE_INVERT, false}};
    for (const auto& c : cases) {
        PrefSetFlag(c.flag, 0);
        Open();
        EXPECT_EQ(CtlBtnIsChecked(Child(c.child)), c.inverted) << c.child;
        Tell(c.child, CTLBTN_NOTIFY_CHECKED, 0);
        EXPECT_EQ(PrefGetFlag(c.flag) != 0, !c.inverted) << c.child;
        Tell(c.child, CTLBTN_NOTIFY_UNCHECKED, 0);
        EXPECT_EQ(PrefGetFlag(c.flag) != 0, c.inverted) << c.child;
    }
}

TEST_F(UiOptGeneralTest, SlidersWriteWhenLetGo) {
    PrefSetValue(PREF_VALUE_CAMERA_FOV, 60);
    Open();
    EXPECT_EQ(CtlSliderGetValue(Child(CHILD_FOV)), 60);
    Tell(CHILD_FOV, CTLSLIDER_NOTIFY_CHANGED, 80);
    // While the slider is still being dragged the stored value stays 60.
    EXPECT_EQ(PrefGetValue(PREF_VALUE_CAMERA_FOV), 60u);
    Tell(CHILD_FOV, CTLSLIDER_NOTIFY_RELEASED, 80);
    EXPECT_EQ(PrefGetValue(PREF_VALUE_CAMERA_FOV), 80u);
}

TEST_F(UiOptGeneralTest, LanguageListsWaitForTheNativeNamesAndFollowingTextTwiceDoesNothing) {
    PrefSetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, 1);
    Open();
    EXPECT_FALSE(FrameIsEnabled(Child(UI_OPT_GENERAL_LANGUAGES)));
    EXPECT_FALSE(FrameIsEnabled(Child(UI_OPT_GENERAL_AUDIO_LANGUAGES)));
    uint32_t audio = Child(UI_OPT_GENERAL_AUDIO_LANGUAGES);
    EXPECT_EQ(CtlDropListGetSelection(audio), 0u);
    EXPECT_EQ(CtlDropListGetItemValue(audio, 0), UI_OPT_GENERAL_AUDIO_MATCHES_TEXT);
    // Opening the page may announce flags of its own; what counts is that choosing the item
    // already in force announces none.
    s_flagChanges.clear();
    Tell(UI_OPT_GENERAL_AUDIO_LANGUAGES, CTL_DROPLIST_NOTIFY_SELECTED, 0);
    EXPECT_TRUE(s_flagChanges.empty());
    EXPECT_EQ(PrefGetFlag(PREF_FLAG_LANGUAGE_AUDIO_MATCH_TEXT), 1u);
}

}  // namespace
