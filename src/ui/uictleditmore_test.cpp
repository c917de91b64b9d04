/*
 * Checks what the product's edit and input-method classes tell the engine: which window procs,
 * sizes, margins and notices they hand over. Most tests create a bare frame, send it the query the
 * engine control would send, and compare the filled record. The list placement test also moves a
 * popup around a field and reads its side and margins after each layout. No drawing is requested,
 * so art and colours are not covered.
 */
#include "ui/uictledit.h"

#include <gtest/gtest.h>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctleditac.h"
#include "engine/controls/ctlime.h"
#include "engine/frame/frameint.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"
#include "ui/uictltip.h"

namespace {

// Takes the margins through the engine's own query, so the class's answer is tested together with
// its delivery. The frame id is printed to tell which call failed.
void ExpectEditMargins(uint32_t frame, const MathRect& expected) {
    MathRect margins = IFrameNonClientMargins(IFrameGet(frame));
    EXPECT_EQ(margins.x1, expected.x1) << frame;
    EXPECT_EQ(margins.y1, expected.y1) << frame;
    EXPECT_EQ(margins.x2, expected.x2) << frame;
    EXPECT_EQ(margins.y2, expected.y2) << frame;
}

TEST(UiCtlEditMore, FieldsHandTheEngineTheProductWindows) {
    // Both fields push the same drawing class, so one loop body holds for either; only the base
    // control beneath differs.
    for (FrameProc proc : {UiCtlEditProc, UiCtlEditAutoCompleteProc}) {
        uint32_t edit = FrameCreate(0, 0, 0, proc, nullptr, nullptr);
        ExpectEditMargins(edit, {6, 3, 6, 3});
        // Zeroed first, so a query that nobody answers shows up as null procs instead of leftover
        // memory.
        CtlEditChildClasses classes = {};
        FrameSendMessage(edit, CTLEDIT_MSG_GET_CHILD_CLASSES, nullptr, &classes);
        EXPECT_EQ(classes.candidateProc, UiCtlImeCandProc);
        EXPECT_EQ(classes.readingProc, UiCtlImeReadingProc);
        EXPECT_EQ(classes.scrollProc, UiCtlSpinnerProc);
        CtlEditCapsNotice notice = {};
        FrameSendMessage(edit, CTLEDIT_MSG_GET_CAPS_NOTICE, nullptr, &notice);
        // The notice text is in encoded form, so only its presence is checked.
        EXPECT_TRUE(notice.createParam);
        EXPECT_EQ(notice.proc, UiCtlTipProc);
        FrameDestroy(edit);
    }
    uint32_t edit = FrameCreate(0, 0, 0, UiCtlEditAutoCompleteProc, nullptr, nullptr);
    CtlEditAutoCompleteListDesc desc = {};
    FrameSendMessage(edit, CTL_EDIT_AC_MSG_GET_LIST_DESC, nullptr, &desc);
    EXPECT_EQ(desc.rowProc, UiCtlAutoCompleteItemProc);
    EXPECT_EQ(desc.listProc, UiCtlAutoCompletePopupProc);
    // Gathered into an array so that a failure prints the index of the wrong field. The order must
    // match the expected values below.
    const float values[] = {desc.xOffset, desc.extraWidth, desc.gapAbove, desc.gapBelow, desc.maxHeight};
    const float expected[] = {1, -1, 0, 0, 100};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(values[i], expected[i]) << i;
    FrameDestroy(edit);
}

// A list that opens above its field turns its frame and margins upside down.
TEST(UiCtlEditMore, AutoCompleteListAboveItsField) {
    uint32_t field = FrameCreate(0, 0, 0, UiCtlEditProc, nullptr, nullptr);
    FrameSetRect(field, Vec2{0, 0}, Vec2{200, 26});
    uint32_t popup = FrameCreate(field, 0, 0, UiCtlAutoCompletePopupProc, nullptr, nullptr);
    // The field is 26 high with a lower margin of 3, so its centre is 13 - 3 = 10. The popup is 60
    // high: y = -63 and 23 put its centre at -33 and 53, clearly below and above, while -21 and
    // -19 put it at 9 and 11, one unit either side of the limit.
    const struct {
        float y;
        bool above;
    } cases[] = {{-3 - 60, false}, {-3 + 26, true}, {-3 + 13 - 31, false}, {-3 + 13 - 29, true}};
    for (const auto& c : cases) {
        FrameSetRect(popup, Vec2{0, c.y}, Vec2{200, 60});
        // Runs after each move, so that the position and margins read next belong to the new
        // rectangle.
        IFrameLayoutPass();
        EXPECT_EQ(UiCtlAutoCompleteIsAbove(popup), c.above) << c.y;
        // The lower and upper margins trade places with the side: 4 and 2 below the field, 2 and 4
        // above it.
        ExpectEditMargins(popup, c.above ? MathRect{4, 2, 4, 4} : MathRect{4, 4, 4, 2});
    }
    // The popup was created as the field's child, so only the field is destroyed here.
    FrameDestroy(field);
}

TEST(UiCtlEditMore, InputMethodWindows) {
    // Both windows stand on the list border.
    uint32_t cand = FrameCreate(0, 0, 0, UiCtlImeCandProc, nullptr, nullptr);
    EXPECT_TRUE(FrameHasClass(cand, UiCtlBorderProc));
    CtlImeCandMetrics metrics = {};
    // This query fills the record passed as data and leaves result null, unlike the edit queries
    // above, which answer through result. The glyph query further down works the same way.
    FrameSendMessage(cand, CTLIMECAND_MSG_GET_METRICS, &metrics, nullptr);
    EXPECT_EQ(metrics.nextPageProc, UiCtlImePageNextProc);
    EXPECT_EQ(metrics.prevPageProc, UiCtlImePagePrevProc);
    EXPECT_EQ(metrics.entryProc, UiCtlImeCandItemProc);
    EXPECT_EQ(metrics.scrollProc, UiCtlSpinnerProc);
    EXPECT_EQ(metrics.textProc, UiCtlImeTextProc);
    const float sizes[] = {metrics.prevPageGap,          metrics.scrollGap,        metrics.pageTextGap,
                           metrics.labelWidthHorizontal, metrics.minWidthVertical, metrics.labelWidthVertical};
    const float expected[] = {2, 3, 6, 16, 60, 24};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(sizes[i], expected[i]) << i;
    FrameDestroy(cand);

    uint32_t reading = FrameCreate(0, 0, 0, UiCtlImeReadingProc, nullptr, nullptr);
    EXPECT_TRUE(FrameHasClass(reading, UiCtlBorderProc));
    FrameDestroy(reading);

    uint32_t next = FrameCreate(0, 0, 0, UiCtlImePageNextProc, nullptr, nullptr);
    // The page button answers margins of 4 where the flat button below answers 10, so the two
    // cannot share one expectation.
    ExpectEditMargins(next, {4, 4, 4, 4});
    CtlBtnGlyph glyph = {};
    FrameSendMessage(next, CTLBTN_MSG_GET_GLYPH, &glyph, nullptr);
    EXPECT_EQ(glyph.height, 32);
    EXPECT_EQ(glyph.width, 32);
    EXPECT_EQ(glyph.gap, 8);
    FrameDestroy(next);
    uint32_t flat = FrameCreate(0, 0, 0, UiCtlFlatBtnProc, nullptr, nullptr);
    ExpectEditMargins(flat, {10, 10, 10, 10});
    FrameDestroy(flat);

    uint32_t item = FrameCreate(0, 0, 0, UiCtlImeCandItemProc, nullptr, nullptr);
    // The same margins as the rows of the auto-complete list.
    ExpectEditMargins(item, {1, 0, 1, 2});
    FrameDestroy(item);
}

}  // namespace
