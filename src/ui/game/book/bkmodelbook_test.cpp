// The model book's cipher panel: a page item dropped on the book shows there, and is dragged out
// again with the item's picture under the mouse and the cursor telling whether it is taken.
#include <gtest/gtest.h>

#include "engine/frame/frinput.h"
#include "ui/game/book/bk_test.h"
#include "ui/game/book/bkint.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/inventory/invslot.h"

namespace {

// Book 12 is a model book; page 1's items are of kind 35.
const uint32_t MODEL_BOOK = 12;
const uint32_t PAGE_ONE_KIND = 35;

class BkModelBookTest : public BkTest {
protected:
    // The cipher panel of the contents half.
    uint32_t Cipher() { return Descend(BookFrame(), {2, 0, 2}); }
    void Drop(uint32_t item) {
        int32_t result = 0;
        FrameMsgDropTarget drop = {10, 10, INV_DRAG_ITEM, &item, &result, 0, 0};
        IFrameSend(IFrameGet(BookFrame()), FRAME_MSG_DROP, &drop, nullptr);
        Frame(16);
    }
    static void EndDrag(uint32_t source, int32_t result) {
        FrameMsgDragSource end = {};
        end.dataWord = INV_DRAG_ITEM;
        end.dropResult = result;
        IFrameSend(IFrameGet(source), FRAME_MSG_DRAG_END, &end, nullptr);
    }
};

TEST_F(BkModelBookTest, ADroppedPageIsDraggedOutWithItsPicture) {
    const uint32_t item = AddPageItem(PAGE_ONE_KIND, 3);
    Open(AddBook(MODEL_BOOK, 0, 1));
    Frame(16);
    const uint32_t cipher = Cipher();
    ASSERT_NE(cipher, 0u);
    // Nothing dropped yet: a press and a move start nothing.
    EXPECT_EQ(PressAndMove(cipher), 0u);

    Drop(item);
    const uint32_t picture = PressAndMove(cipher);
    ASSERT_NE(picture, 0u);
    EXPECT_TRUE(FrameHasClass(picture, GmItemImageProc));
    Frame(16);
    Vec2 size = {0, 0};
    FrameGetRects(picture, nullptr, &size, nullptr, nullptr);
    EXPECT_EQ(size.x, 39);
    EXPECT_EQ(size.y, 48);

    // A drag nobody took leaves the page on the panel; the picture goes.
    FrameDragDropCancel();
    Layout();
    EXPECT_EQ(FrameGetChild(0, FRAME_CODE_DRAG), 0u);
    ASSERT_NE(PressAndMove(cipher), 0u);
    // A drop taken elsewhere takes the page off the panel: nothing more to drag.
    EndDrag(cipher, 1);
    FrameDragDropCancel();
    Layout();
    EXPECT_EQ(FrameGetChild(0, FRAME_CODE_DRAG), 0u);
    EXPECT_EQ(PressAndMove(cipher), 0u);
}

}  // namespace
