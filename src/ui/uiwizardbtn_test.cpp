/*
 * Creates the three wizard buttons in turn and checks their style bits alone; captions and key
 * presses are not tested.
 */
#include "ui/uiwizardbtn.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "ui/uictlbtn.h"

namespace {

// Each button gets its key and the product art; the row's own style bits stay.
TEST(UiWizardBtn, KeysAndArtAreAddedToTheRowsStyle) {
    const struct {
        FrameProc proc;
        uint32_t key, other;
    } cases[] = {
        {UiCtlBtnCancelProc, CTLBTN_STYLE_ESCAPE, CTLBTN_STYLE_DEFAULT},
        {UiCtlBtnPrevProc, CTLBTN_STYLE_ESCAPE, CTLBTN_STYLE_DEFAULT},
        {UiCtlBtnNextProc, CTLBTN_STYLE_DEFAULT, CTLBTN_STYLE_ESCAPE},
    };
    for (const auto& c : cases) {
        // The hidden style plays the part of a bit set by the row: it must still be there after
        // the button has added its own.
        uint32_t button = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, c.proc, nullptr, nullptr);
        EXPECT_TRUE(FrameTestStyles(button, c.key));
        EXPECT_FALSE(FrameTestStyles(button, c.other));
        EXPECT_TRUE(FrameTestStyles(button, UI_CTL_BTN_STYLE_ART));
        EXPECT_TRUE(FrameTestStyles(button, FRAME_STYLE_HIDDEN));
        FrameDestroy(button);
    }
}

}  // namespace
