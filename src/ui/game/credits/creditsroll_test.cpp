/*
 * Tests the credits panel in both forms. The roll is given one item of known height, and a
 * simulated clock drives it through published time messages until the panel destroys itself. The
 * browse form is checked by choosing a chapter and comparing the list's child codes with a walk of
 * the credits table.
 */
#include "ui/game/credits/creditsroll.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/time.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"

namespace {

const float ROLL_HEIGHT = 400;
const float CONTENT_HEIGHT = 2000;
const uint32_t TALL_ITEM_CODE = 1000;

// Content of a known height in place of the categories.
uint32_t TallItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Only the measuring is answered here, with the offered width and the fixed height; that
    // height is what sets the length of the roll.
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        *measure->result = {measure->availWidth, CONTENT_HEIGHT};
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

std::vector<uint32_t> ItemCodes(uint32_t list) {
    std::vector<uint32_t> codes;
    for (uint32_t item = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); item;
         item = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, item))
        codes.push_back(FrameGetChildCode(item));
    return codes;
}

class CreditsRollTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (m_panel)
            FrameDestroy(m_panel);
        TextFlushTempBuffers();
    }
    void Pass(uint32_t ms) {
        // The panel takes its step from the clock and not from the message, so the clock has to
        // move before the message is published.
        TimeAdvance(ms);
        FrameMsgTime time = {float(ms) / 1000, float(ms) / 1000};
        IFramePublish(FRAME_MSG_TIME, &time, 0);
    }

    uint32_t m_panel = 0;
};

TEST_F(CreditsRollTest, ARollEndsOnceItsContentHasPassedTheWholePanel) {
    const uint32_t code = 2;
    // The panel gets a parent so that the test can look it up by code after it has destroyed
    // itself.
    uint32_t view = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    m_panel = FrameCreate(view, CREDITS_ROLL_STYLE_ROLL, code, CreditsRollProc, nullptr, nullptr);
    uint32_t list = FrameGetChild(m_panel, CREDITS_ROLL_LIST);
    CtlFrameListAddItem(list, 0, TALL_ITEM_CODE, TallItemProc, nullptr);
    FrameSetRect(m_panel, {0, 0}, {300, ROLL_HEIGHT});
    IFrameLayoutPass();
    const uint32_t seconds = uint32_t((ROLL_HEIGHT + CONTENT_HEIGHT) / CREDITS_ROLL_SPEED);
    ASSERT_EQ(seconds, 150u);
    for (uint32_t second = 0; second < seconds; ++second)
        Pass(1000);
    // From here the fixture owns the parent, since the panel's own id is about to become invalid
    // and TearDown must not destroy it again.
    m_panel = view;
    ASSERT_TRUE(FrameGetChild(view, code)) << "still rolling at 150 s";
    // After 150 s the offset is 150 * 16 = 2400, equal to the end, and the panel stays; this
    // second takes it to 2416 and closes it.
    Pass(1000);
    EXPECT_FALSE(FrameGetChild(view, code));
}

TEST_F(CreditsRollTest, ChoosingAChapterListsItsCategoriesInTableOrder) {
    m_panel = FrameCreate(0, 0, 0, CreditsRollProc, nullptr, nullptr);
    CreditsRollShowChapter(m_panel, 1);
    uint32_t chapters = FrameGetChild(m_panel, CREDITS_ROLL_CHAPTERS);
    EXPECT_EQ(CtlDropListGetSelection(chapters), 0u);
    const uint32_t chapter = 3;
    CtlDropListSetSelection(chapters, chapter - 1);
    // The notification is sent by hand with the index as its value, index 2 for chapter 3, as the
    // panel expects from its drop-down.
    FrameNotify(chapters, CTL_DROPLIST_NOTIFY_SELECTED, chapter - 1, nullptr);
    std::vector<uint32_t> expected;
    uint32_t cursor = 0;
    while (ConstTextGroupFindNext(chapter, &cursor))
        expected.push_back(cursor);
    // Without a record for the chapter, an empty list would match and prove nothing.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(ItemCodes(CtlViewGetPageFrame(FrameGetChild(m_panel, CREDITS_ROLL_LIST))), expected);
}

}  // namespace
