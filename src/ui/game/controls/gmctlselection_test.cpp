/*
 * Runs the two frame procedures inside a real frame tree, under a parent that each test gets
 * fresh. The selection is checked by sending it messages, then looking at its pending redraw and
 * at the models a content pass produces. The edit is checked by giving it the focus, sending a
 * notification and asking whether the focus is still there.
 */
#include "ui/game/controls/gmctlselection.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "ui/uiart.h"

namespace {

class GmCtlSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{200, 60});
    }
    void TearDown() override { FrameDestroy(m_parent); }
    // Runs the content pass first, so that a pending redraw is carried out before the models of
    // layer 0 are counted. The pass also settles the invalid state that Pending reads.
    uint32_t Models(uint32_t frame) {
        IFrameContentPass(0);
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(frame), 0, &models);
        return models.Count();
    }
    bool Pending(uint32_t frame) { return IFrameGet(frame)->content.invalid != 0; }

    uint32_t m_parent = 0;
};

// Nothing drawn while neither flag is set; both flags draw in one call; a repeat changes nothing.
TEST_F(GmCtlSelectionTest, DrawsTheFlagsItHasAndRedrawsOnlyOnChange) {
    uint32_t selection = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 1, GmCtlSelectionProc, nullptr, nullptr);
    IFrameLayoutPass();
    EXPECT_EQ(Models(selection), 0u);
    FrameSendMessage(selection, GM_CTL_SELECTION_MSG_HIGHLIGHT, reinterpret_cast<void*>(1), nullptr);
    // Has to come before Models, whose content pass would clear the pending redraw.
    EXPECT_TRUE(Pending(selection));
    EXPECT_EQ(Models(selection), 1u);
    // The flag is already set, so SelectionSet returns early and the frame stays valid.
    FrameSendMessage(selection, GM_CTL_SELECTION_MSG_HIGHLIGHT, reinterpret_cast<void*>(1), nullptr);
    EXPECT_FALSE(Pending(selection));
    FrameSendMessage(selection, GM_CTL_SELECTION_MSG_PRESSED, reinterpret_cast<void*>(1), nullptr);
    EXPECT_EQ(Models(selection), 1u);
}

// The edit's finishing notifications take the focus away unless its owner's class flags keep it.
TEST_F(GmCtlSelectionTest, EditGivesUpTheFocusUnlessKept) {
    // The row with notification 10 and the keep bit of 9 shows that a bit guards only its own
    // notification; 6 is not a finishing notification, so it leaves the focus alone without any
    // bit.
    const struct {
        uint32_t notifyId, classFlags;
        bool keeps;
    } cases[] = {{9, 0, false}, {10, 0, false}, {11, 0, false}, {9, GM_CTL_EDIT_KEEP_FOCUS_9, true},
                 {11, GM_CTL_EDIT_KEEP_FOCUS_11, true}, {10, GM_CTL_EDIT_KEEP_FOCUS_9, false}, {6, 0, true}};
    for (const auto& c : cases) {
        uint32_t edit = FrameCreate(m_parent, 0, 2, GmCtlEditReleaseFocusProc, nullptr, nullptr);
        FrameSetClassFlags(edit, GmCtlEditReleaseFocusProc, c.classFlags, 0);
        FrameSetFocus(edit);
        // Without this check a frame that never got the focus would pass the rows that expect it
        // to be lost.
        ASSERT_TRUE(FrameHasFocus(edit));
        FrameNotify(edit, c.notifyId, 0, nullptr);
        EXPECT_EQ(FrameHasFocus(edit), c.keeps) << c.notifyId << " " << c.classFlags;
        // Frees child code 2 for the edit of the next row.
        FrameDestroy(edit);
    }
}

}  // namespace
