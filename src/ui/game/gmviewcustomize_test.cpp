// HUD customization: each mode's elements and the preferences that place them, an element the
// player switched off staying hidden whatever else shows it, and the elements always shown.
#include "ui/game/gmviewcustomize.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref.h"
#include "client/pref/pref_test.h"
#include "engine/frame/frameint.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmview.h"
#include "ui/game/gmviewint.h"

namespace {

// One plain frame stands in for the view, and its elements are plain child frames made on demand,
// so a test needs only the right child codes. The mission's player flags and the window
// preferences outlive a test, so TearDown puts them back.
class GmViewCustomizeTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        PrefTestInitializeOnce();
        m_flags = IMissionCliGetContext()->playerFlags;
        m_view = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 6, FrameDefProc, nullptr, nullptr);
        // The view state is shared between tests, so hide masks left by an earlier one are cleared
        // before an element's visibility is checked.
        for (uint8_t& mask : IGmViewGet()->hideMasks)
            mask = 0;
    }
    void TearDown() override {
        FrameDestroy(m_view);
        IMissionCliGetContext()->playerFlags = m_flags;
        // These are the window preferences the tests below write; a case that writes another one
        // must add it here, or its window stays set for later tests.
        for (uint32_t pref : {5u, 8u, 26u, 27u})
            PrefResetWindow(pref);
        GmCamTest::TearDown();
    }
    // Changes the observer bit alone and keeps the other player flags. The view already exists by
    // then, so the tests count on the mode being read from these flags at each call.
    static void SetObserver(bool observer) {
        uint32_t& flags = IMissionCliGetContext()->playerFlags;
        flags = observer ? flags | PLAYER_FLAG_OBSERVER : flags & ~PLAYER_FLAG_OBSERVER;
    }
    // Reuses the child once made, so a second case for the same code, such as 14, works on the
    // same frame and its earlier state.
    uint32_t Element(uint32_t code) const {
        return FrameGetChild(m_view, code) ? FrameGetChild(m_view, code)
                                           : FrameCreate(m_view, 0, code, FrameDefProc, nullptr, nullptr);
    }
    // Applies the element of `code`; whether it shows.
    bool Apply(uint32_t code) const {
        // The element has to exist before the customization is applied, since one without its
        // child is passed over.
        const uint32_t frame = Element(code);
        GmViewCustomization record;
        GmViewGetCustomization(m_view, &record);
        const uint32_t* found = std::find(record.codes, record.codes + record.codeCount, code);
        EXPECT_NE(found, record.codes + record.codeCount) << code;
        GmViewApplyCustomization(m_view, uint32_t(found - record.codes));
        return FrameIsShown(frame);
    }

    uint32_t m_view = 0;
    uint32_t m_flags = 0;
};

TEST_F(GmViewCustomizeTest, EachModeHasItsElementsAndPreferences) {
    const struct {
        bool observer;
        uint32_t count, code, pref;
    } cases[] = {{true, 9, 12, 5}, {true, 9, 111, 32}, {false, 26, 11, 3}, {false, 26, 92, 0}, {false, 26, 113, 34}};
    for (const auto& c : cases) {
        SetObserver(c.observer);
        GmViewCustomization record;
        GmViewGetCustomization(m_view, &record);
        EXPECT_EQ(record.view, m_view);
        ASSERT_EQ(record.codeCount, c.count) << c.observer;
        // A code the mode lacks gives the end of the table, so the index equals the count (9 for
        // an observer) and the next check stops the test before `prefs` is read.
        const uint32_t index = uint32_t(std::find(record.codes, record.codes + record.codeCount, c.code) - record.codes);
        ASSERT_LT(index, record.codeCount) << c.code;
        EXPECT_EQ(record.prefs[index], c.pref) << c.code;
    }
}

// The element stands where its preference puts it, and shows as the preference says unless it is
// always shown.
TEST_F(GmViewCustomizeTest, AnElementFollowsItsPreferenceUnlessItIsAlwaysShown) {
    // Code 14 follows preference 8 both ways, while code 110 shows in either mode although its
    // preference, 26 for players and 27 for observers, is closed.
    const struct {
        bool observer;
        uint32_t code, pref;
        bool open, shown;
    } cases[] = {{false, 14, 8, true, true},   {false, 14, 8, false, false}, {false, 110, 26, false, true},
                 {true, 12, 5, false, false},  {true, 12, 5, true, true},    {true, 110, 27, false, true}};
    for (const auto& c : cases) {
        SetObserver(c.observer);
        const PrefWindow window = {c.open ? PREF_WINDOW_OPEN | PREF_WINDOW_LEFT | PREF_WINDOW_LOWER : PREF_WINDOW_LEFT,
                                   40, 300, 240, 100};
        PrefSetWindow(c.pref, window);
        EXPECT_EQ(Apply(c.code), c.shown) << c.code << " observer " << c.observer << " open " << c.open;
        FramePosition position;
        FrameGetPosition(Element(c.code), &position);
        FramePosition expected;
        PrefWindowToPosition(window, &expected);
        EXPECT_EQ(position.flags, expected.flags) << c.code;
        EXPECT_FLOAT_EQ(position.x1, 40) << c.code;
        EXPECT_FLOAT_EQ(position.x2, 240) << c.code;
    }
}

TEST_F(GmViewCustomizeTest, AnElementSwitchedOffStaysHiddenWhenTheCutSceneAndWorldMapEnd) {
    SetObserver(false);
    PrefSetWindow(8, {PREF_WINDOW_LEFT, 40, 300, 240, 100});
    EXPECT_FALSE(Apply(14));
    // False hides the range and true shows it again; neither that nor the world map's show may
    // bring back an element whose preference is closed.
    GmViewSetHiddenRange(m_view, GM_VIEW_SHOW_CINEMATIC, false);
    GmViewSetHiddenRange(m_view, GM_VIEW_SHOW_CINEMATIC, true);
    GmViewSetHiddenRange(m_view, GM_VIEW_SHOW_WORLD_MAP, true);
    EXPECT_FALSE(FrameIsShown(Element(14)));
    // Opening the preference shows the element again, so nothing but the preference was keeping it
    // hidden.
    PrefSetWindow(8, {PREF_WINDOW_OPEN | PREF_WINDOW_LEFT, 40, 300, 240, 100});
    EXPECT_TRUE(Apply(14));
}

}  // namespace
