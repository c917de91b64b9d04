// The in-game view's credits: the mission's notice shows a chapter in the one credits panel, and
// the credits request rolls the last chapter in a dialog that a second request starts again.
#include "ui/game/gmviewcredits.h"

#include <vector>

#include "client/mission/missioncliui.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctlview.h"
#include "ui/game/credits/creditsroll.h"
#include "ui/game/gmview_test.h"

namespace {

const uint32_t ROLLED_CHAPTER = 5;

// The codes of the categories a credits list holds, in order.
std::vector<uint32_t> ListedCodes(uint32_t list) {
    std::vector<uint32_t> codes;
    for (uint32_t item = FrameGetRelative(list, FRAME_REL_FIRST_CHILD, 0); item;
         item = FrameGetRelative(list, FRAME_REL_NEXT_SIBLING, item))
        codes.push_back(FrameGetChildCode(item));
    return codes;
}

// The codes a chapter's categories take: their places in the credits table.
std::vector<uint32_t> ChapterCodes(uint32_t chapter) {
    std::vector<uint32_t> codes;
    uint32_t cursor = 0;
    while (ConstTextGroupFindNext(chapter, &cursor))
        codes.push_back(cursor);
    return codes;
}

uint32_t ChildrenWithCode(uint32_t view, uint32_t code) {
    uint32_t count = 0;
    for (uint32_t child = FrameGetRelative(view, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(view, FRAME_REL_NEXT_SIBLING, child))
        count += FrameGetChildCode(child) == code;
    return count;
}

}  // namespace

// Each notice shows its chapter in the browsing panel; a second notice reuses the panel.
TEST_F(GmViewEnteredTest, TheMissionsNoticeShowsItsChapterInOnePanel) {
    for (uint32_t chapter : {3u, 2u}) {
        ASSERT_FALSE(ChapterCodes(chapter).empty()) << chapter;
        uint32_t value = chapter;
        FrameBroadcast(UI_MSG_MISSION_NOTICE, &value, 0);
        const uint32_t panel = FrameGetChild(m_view, GM_VIEW_CHILD_CREDITS);
        ASSERT_NE(panel, 0u);
        EXPECT_EQ(ChildrenWithCode(m_view, GM_VIEW_CHILD_CREDITS), 1u);
        EXPECT_FALSE(FrameTestStyles(panel, CREDITS_ROLL_STYLE_ROLL));
        EXPECT_EQ(CtlDropListGetSelection(FrameGetChild(panel, CREDITS_ROLL_CHAPTERS)), chapter - 1);
        const uint32_t list = CtlViewGetPageFrame(FrameGetChild(panel, CREDITS_ROLL_LIST));
        EXPECT_EQ(ListedCodes(list), ChapterCodes(chapter)) << chapter;
    }
}

// The request opens the rolling dialog with the last chapter at its place; a second one replaces
// it with a fresh roll.
TEST_F(GmViewEnteredTest, TheCreditsRequestRollsTheLastChapterInOneDialog) {
    ASSERT_FALSE(ChapterCodes(ROLLED_CHAPTER).empty());
    for (int request = 0; request < 2; ++request) {
        FrameBroadcast(UI_MSG_CREDITS_ROLL, nullptr, 0);
        EXPECT_EQ(ChildrenWithCode(m_view, GM_VIEW_CHILD_CREDITS_DIALOG), 1u);
    }
    const uint32_t dialog = FrameGetChild(m_view, GM_VIEW_CHILD_CREDITS_DIALOG);
    ASSERT_NE(dialog, 0u);
    EXPECT_TRUE(FrameTestStyles(dialog, CREDITS_ROLL_STYLE_ROLL));
    EXPECT_EQ(ListedCodes(FrameGetChild(dialog, CREDITS_ROLL_LIST)), ChapterCodes(ROLLED_CHAPTER));
    const Vec2 defSize = FrameGetDefSize(dialog);
    EXPECT_EQ(defSize.x, 300.0f);
    EXPECT_EQ(defSize.y, 300.0f);
    IFrameLayoutPass();
    Vec2 position = {}, size = {};
    FrameGetRects(dialog, &position, &size, nullptr, nullptr);
    EXPECT_EQ(position.x, 300.0f);
    EXPECT_EQ(position.y, 362.0f);
    // The default size is the least the dialog takes.
    EXPECT_EQ(size.x, 300.0f);
    EXPECT_EQ(size.y, 300.0f);
}
