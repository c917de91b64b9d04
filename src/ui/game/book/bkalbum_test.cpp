// The album and the note in the window: the album's grid of slots, the drops it takes and its
// dialog's close; the note's single sheet.
#include <gtest/gtest.h>

#include <map>

#include "engine/frame/frinput.h"
#include "ui/game/book/bk_test.h"
#include "ui/game/book/bkint.h"
#include "ui/game/book/bkpage.h"
#include "ui/game/inventory/invslot.h"

namespace {

// Adds a way to ask the open book whether it would take an item, without performing a drop.
class BkAlbumTest : public BkTest {
protected:
    int32_t Query(uint32_t item) {
        // Starts at 0 because the album writes a result only when it accepts; a 0 returned
        // therefore means the drop was refused.
        int32_t result = 0;
        FrameMsgDropTarget target = {10, 10, INV_DRAG_ITEM, &item, &result, 0, 0};
        IFrameSend(IFrameGet(BookFrame()), FRAME_MSG_DROP_QUERY, &target, nullptr);
        return result;
    }
};

TEST_F(BkAlbumTest, SevenPagesLieInRowsOfThreeThreeAndOne) {
    // Mask 0x5 has only bits 0 and 2 set, so some pages are missing, yet the grid must still hold
    // a slot for all seven.
    Open(AddBook(4, 0x5, 1));
    Frame(16);
    const uint32_t list = Descend(BookFrame(), {1, 0});
    ASSERT_NE(list, 0u);
    // Keyed by y in descending order. As y grows upward, the topmost row comes first and the
    // counts below read from top to bottom.
    std::map<float, uint32_t, std::greater<float>> rows;
    float left = 1e9f;
    for (uint32_t page = 1; page <= 7; ++page) {
        const uint32_t slot = CtlFrameListGetItemFrameId(list, page);
        ASSERT_NE(slot, 0u) << page;
        Vec2 position = {0, 0};
        Vec2 size = {0, 0};
        FrameGetRects(slot, &position, &size, nullptr, nullptr);
        EXPECT_EQ(size.x, 64) << page;
        ++rows[position.y];
        left = std::min(left, position.x);
    }
    std::vector<uint32_t> counts;
    for (const auto& row : rows)
        counts.push_back(row.second);
    EXPECT_EQ(counts, (std::vector<uint32_t>{3, 3, 1}));
    EXPECT_EQ(CtlFrameListGetItemFrameId(list, 8), 0u);
    // Page 1 sits at the top left, page 4 under it.
    Vec2 first = {0, 0};
    Vec2 fourth = {0, 0};
    FrameGetRects(CtlFrameListGetItemFrameId(list, 1), &first, nullptr, nullptr, nullptr);
    FrameGetRects(CtlFrameListGetItemFrameId(list, 4), &fourth, nullptr, nullptr, nullptr);
    EXPECT_EQ(first.x, left);
    EXPECT_EQ(fourth.x, left);
    EXPECT_GT(first.y, fourth.y);
}

TEST_F(BkAlbumTest, DropsOfMissingPagesOnlyAreTaken) {
    const uint32_t present = AddPageItem(58, 3);
    const uint32_t missing = AddPageItem(59, 4);
    const uint32_t other = AddPageItem(BK_TEST_PLAIN_KIND, 5);
    // Mask 0x1 marks one page as present. The item of kind 58 belongs to it and is refused, while
    // kind 59 belongs to a page not yet there and is accepted with 3.
    Open(AddBook(4, 0x1, 1));
    Frame(16);
    EXPECT_EQ(Query(present), 0);
    EXPECT_EQ(Query(missing), 3);
    EXPECT_EQ(Query(other), 0);
    // No item 777 was added in this test, so an id the item client was not told about must be
    // refused too.
    EXPECT_EQ(Query(777), 0);
}

// A present page that may be taken out goes with its picture under the mouse; the picture goes
// when the drag ends.
TEST_F(BkAlbumTest, APresentPageIsDraggedWithItsPicture) {
    Open(AddBook(4, 0x5, 1));
    Frame(16);
    // Page 3 corresponds to bit 2 of mask 0x5, so it is present and can start a drag.
    const uint32_t slot = CtlFrameListGetItemFrameId(Descend(BookFrame(), {1, 0}), 3);
    ASSERT_NE(slot, 0u);
    const uint32_t picture = PressAndMove(slot);
    ASSERT_NE(picture, 0u);
    EXPECT_TRUE(FrameHasClass(picture, BkPageImageProc));
    Frame(16);
    Vec2 size = {0, 0};
    FrameGetRects(picture, nullptr, &size, nullptr, nullptr);
    EXPECT_EQ(size.x, 64);
    EXPECT_EQ(size.y, 64);
    FrameDragDropCancel();
    Layout();
    EXPECT_EQ(FrameGetChild(0, FRAME_CODE_DRAG), 0u);
}

TEST_F(BkAlbumTest, ClosingTheAlbumsDialogClosesTheBookWindow) {
    Open(AddBook(6, 0, 1));
    Frame(16);
    ASSERT_TRUE(FrameHasClass(BookFrame(), BkAlbumProc));
    // The close is asked of the dialog inside the window. The album answers the close query by
    // notifying its parent, so the outer window has to be gone after the layout.
    FrameClose(BookFrame());
    Layout();
    EXPECT_EQ(Window(), 0u);
}

TEST_F(BkAlbumTest, TheNoteShowsItsBodyOnlyWhenItHasOne) {
    Open(AddBook(13, 0, 1));
    Frame(16);
    const uint32_t view = Descend(BookFrame(), {1, 0});
    ASSERT_NE(view, 0u);
    EXPECT_FALSE(FrameIsShown(view));
    // Only the third text, the body, is filled. It is delivered before the window is opened again,
    // and the second book item has the same book number in another bag slot, so the body is the
    // difference under test.
    BkTestPageTexts(13, 0, {L"", L"", BkTestText(30), L""});
    FrameDestroy(Window());
    Open(AddBook(13, 0, 2));
    Frame(16);
    EXPECT_TRUE(FrameIsShown(Descend(BookFrame(), {1, 0})));
}

}  // namespace
