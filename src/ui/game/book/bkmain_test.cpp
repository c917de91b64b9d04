// The book window: which frame each book type opens in, what is not opened, and how opening again,
// the book's removal, its updates, the closing message and the close key change it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "client/pref/pref_test.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "ui/game/book/bk_test.h"
#include "ui/game/book/bkint.h"
#include "ui/game/gmforms_test.h"
#include "ui/uictldlg.h"

namespace {

// Drives the window from outside, with open messages, item broadcasts and key events, and then
// looks at three things: whether the window exists, which procedure its child frame has, and what
// the shared book context holds. Most cases add book items with a chosen book index and page mask,
// open them and compare. The last test needs the program's forms and runs in a process of its own.
class BkMainTest : public BkTest {};

// The page counts include the contents page, so the smallest books here, with one real page, have
// 2.
TEST_F(BkMainTest, EachBookTypeOpensInItsOwnFrame) {
    const struct {
        uint32_t book;
        FrameProc proc;
        uint32_t type;
        uint32_t pageCount;
    } cases[] = {
        {0, BkBookProc, BK_BOOK_TYPE_BOOK, 5},   {29, BkBookProc, BK_BOOK_TYPE_BOOK, 19},
        {3, BkModelBookProc, BK_BOOK_TYPE_MODEL, 2}, {4, BkAlbumProc, BK_BOOK_TYPE_ALBUM, 8},
        {13, BkNoteProc, BK_BOOK_TYPE_NOTE, 2},  {32, BkNoteProc, BK_BOOK_TYPE_NOTE, 2},
    };
    // Gives each book a slot of its own.
    uint32_t slot = 1;
    for (const auto& c : cases) {
        const uint32_t item = AddBook(c.book, 0, slot++);
        Open(item);
        ASSERT_NE(Window(), 0u) << c.book;
        EXPECT_TRUE(FrameHasClass(Window(), BkMainProc)) << c.book;
        EXPECT_TRUE(FrameHasClass(BookFrame(), c.proc)) << c.book;
        const BkBookDef& def = BkContextGet()->bookDef;
        EXPECT_EQ(def.itemId, item) << c.book;
        EXPECT_EQ(def.bookIndex, c.book) << c.book;
        EXPECT_EQ(def.bookType, c.type) << c.book;
        EXPECT_EQ(def.pageCount, c.pageCount) << c.book;
        // Without this the next book would go through the switch of frames in an open window
        // instead of a first opening.
        FrameDestroy(Window());
        Layout();
    }
}

TEST_F(BkMainTest, ItemsThatAreNoBookAndEmptyRowsOpenNothing) {
    const uint32_t plain = BK_TEST_BOOK_ITEM_FIRST + 9;
    BkTestAddItem(plain, BK_TEST_PLAIN_KIND, {});
    InvTestPlace(plain, BK_TEST_BAG_ID, 9);
    // These fail at different points: an item of a plain kind, book rows that cannot be opened, a
    // very large book index, and an id that was never added.
    const uint32_t items[] = {plain, AddBook(5, 0, 1), AddBook(16, 0, 2), AddBook(33, 0, 3), AddBook(0x3FFFF, 0, 4),
                              12345};
    for (uint32_t item : items) {
        Open(item);
        EXPECT_EQ(Window(), 0u) << item;
    }
    // A book already shown stays when a non-book is named.
    const uint32_t book = AddBook(20, 0, 5);
    Open(book);
    ASSERT_NE(Window(), 0u);
    Open(plain);
    ASSERT_NE(Window(), 0u);
    // Open must return before it writes the context; otherwise the window would go on showing one
    // book while the context named another.
    EXPECT_EQ(BkContextGet()->bookDef.itemId, book);
}

TEST_F(BkMainTest, SameBookClosesAnotherOfTheTypeKeepsItsFrameAndOpensAtTheContents) {
    // Books 20 and 21 have the same book type, which is why the frame id must survive the change.
    const uint32_t first = AddBook(20, 0x3F, 1);
    const uint32_t second = AddBook(21, 0x3F, 2);
    Open(first);
    const uint32_t frame = BookFrame();
    ASSERT_NE(frame, 0u);
    Open(second);
    EXPECT_EQ(BookFrame(), frame);
    EXPECT_EQ(BkContextGet()->bookDef.itemId, second);
    // This is no toggle, although the item was opened before: the comparison is with the item
    // shown now, the second one.
    Open(first);
    EXPECT_EQ(BookFrame(), frame);
    // A note replaces the page-turning frame.
    const uint32_t note = AddBook(14, 0, 3);
    Open(note);
    EXPECT_TRUE(FrameHasClass(BookFrame(), BkNoteProc));
    // The same item twice in a row is the toggle, and it closes.
    Open(note);
    EXPECT_EQ(Window(), 0u);
}

TEST_F(BkMainTest, LosingTheBookClosesTheWindowOtherRemovalsOnlyRefresh) {
    const uint32_t book = AddBook(0, 1, 1);
    const uint32_t other = AddPageItem(27, 2);
    Open(book);
    // The window reads the item id from the second word.
    uint32_t removed[] = {INV_TEST_INVENTORY, other, 1, 2};
    FrameBroadcast(UI_MSG_ITEM_SLOT_REMOVED, removed, 0);
    ASSERT_NE(Window(), 0u);
    uint32_t added[] = {INV_TEST_INVENTORY, other, 1, 2};
    FrameBroadcast(UI_MSG_ITEM_SLOT_ADDED, added, 0);
    ASSERT_NE(Window(), 0u);
    // Nothing but the item id differs from the first removal, so that word alone decides between
    // refreshing and closing.
    removed[1] = book;
    FrameBroadcast(UI_MSG_ITEM_SLOT_REMOVED, removed, 0);
    EXPECT_EQ(Window(), 0u);
}

TEST_F(BkMainTest, TheCloseMessageClosesTheWindow) {
    uint32_t slot = 1;
    // One round without a closing sound and one with: the window must close either way.
    for (uint32_t sound : {0u, 4242u}) {
        Open(AddBook(1, 0, slot++));
        ASSERT_NE(Window(), 0u);
        uint32_t words[] = {sound};
        FrameBroadcast(UI_MSG_ITEM_BOOK_CLOSE, words, 0);
        EXPECT_EQ(Window(), 0u) << sound;
    }
}

TEST_F(BkMainTest, TheCloseKeyClosesTheWindowUnlessThePlayerTurnedItOff) {
    PrefTestInitializeOnce();
    // Sends the release as well, so that the key does not count as held when it is pressed again.
    const auto pressCloseKey = [] {
        const EventKey event = {UI_CTL_CLOSE_KEY, 0, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, 0, sizeof(event), nullptr, nullptr};
        IFrameOnKeyDown(&hdr, &event);
        IFrameOnKeyUp(&hdr, &event);
    };
    const uint32_t book = AddBook(1, 0);
    Open(book);
    ASSERT_NE(Window(), 0u);
    pressCloseKey();
    EXPECT_EQ(Window(), 0u) << "the key closes";
    PrefSetFlag(UI_CTL_PREF_NO_CLOSE_KEY, 1);
    Open(book);
    pressCloseKey();
    EXPECT_NE(Window(), 0u) << "turned off before opening";
    // The window is still open from the press that did nothing. It is not opened again here, so
    // the next press works only if the window reacts to the preference change itself.
    PrefSetFlag(UI_CTL_PREF_NO_CLOSE_KEY, 0);
    pressCloseKey();
    EXPECT_EQ(Window(), 0u) << "turned on again while open";
    Open(book);
    // The opposite change, again with the window already open.
    PrefSetFlag(UI_CTL_PREF_NO_CLOSE_KEY, 1);
    pressCloseKey();
    EXPECT_NE(Window(), 0u) << "turned off while open";
    // Put back because the preference outlives the window and would reach other tests.
    PrefSetFlag(UI_CTL_PREF_NO_CLOSE_KEY, 0);
}

TEST_F(BkMainTest, AnUpdateOfTheBookRefreshesItsMaskWithoutClosing) {
    const uint32_t book = AddBook(0, 0x1, 1);
    Open(book);
    // Index 0 keeps the same book, and 0x5 sets the bits of pages 1 and 3.
    SetMask(book, 0, 0x5);
    ASSERT_NE(Window(), 0u);
    EXPECT_EQ(BkContextGet()->bookDef.pageMask, 0x5u);
    // Another item's update changes nothing.
    const uint32_t other = AddBook(0, 0xF, 2);
    uint32_t words[] = {other};
    FrameBroadcast(UI_MSG_ITEM_CHANGED, words, 0);
    EXPECT_EQ(BkContextGet()->bookDef.pageMask, 0x5u);
    EXPECT_EQ(BkContextGet()->bookDef.itemId, book);
    // The update makes the item another book: that one opens, and its pages draw.
    SetMask(book, 29, 0x3);
    ASSERT_NE(Window(), 0u);
    EXPECT_EQ(BkContextGet()->bookDef.bookIndex, 29u);
    EXPECT_EQ(BkContextGet()->bookDef.pageCount, 19u);
    Frame(16);
}

// A book keeps one mask bit fewer than it has pages. Book 13 has 2 pages, so 0x3 becomes 0x1; book
// 29 has 19, so all 18 bits of 0x3FFFF stay.
TEST_F(BkMainTest, MaskBitsPastTheBookAreCutAndTheBookStillOpens) {
    const struct {
        uint32_t book;
        uint32_t mask;
        uint32_t kept;
    } cases[] = {{20, 0x3FFFF, 0x3F}, {0, 0x30, 0}, {13, 0x3, 0x1}, {29, 0x3FFFF, 0x3FFFF}, {4, 0x1FF, 0x7F}};
    uint32_t slot = 1;
    for (const auto& c : cases) {
        Open(AddBook(c.book, c.mask, slot++));
        ASSERT_NE(Window(), 0u) << c.book;
        EXPECT_EQ(BkContextGet()->bookDef.pageMask, c.kept) << c.book;
        // Runs a frame with the cut mask, so that the pages are also shown and not just counted.
        Frame(16);
        FrameDestroy(Window());
        Layout();
    }
}

// The mask 0x1 makes page 1 present. Page 3 is not in the book, but its item is in the bag, so it
// has an item and is not present. For the contents page, present is 5, equal to the book's page
// count.
TEST_F(BkMainTest, PagesKnowTheirItemsAndTitles) {
    Open(AddBook(0, 0x1, 1));
    const uint32_t page3 = AddPageItem(28, 3);
    const struct {
        uint32_t page;
        uint32_t item;
        uint32_t present;
    } cases[] = {{0, 0, 5}, {1, 0, 1}, {2, 0, 0}, {3, page3, 0}, {4, 0, 0}};
    for (const auto& c : cases) {
        BkPageInfo info;
        BkUtilGetPageInfo(c.page, &info);
        EXPECT_EQ(info.pageItem, c.item) << c.page;
        EXPECT_EQ(info.present, c.present) << c.page;
        EXPECT_EQ(info.definition == nullptr, c.page == 0) << c.page;
    }
    EXPECT_EQ(BkUtilPageOfItem(page3), 3);
    // The book item itself and an unknown id are both no page, which gives -1 and not 0, the
    // contents page.
    EXPECT_EQ(BkUtilPageOfItem(BK_TEST_BOOK_ITEM_FIRST + 1), -1);
    EXPECT_EQ(BkUtilPageOfItem(999), -1);
    BkPageInfo contents;
    BkUtilGetPageInfo(0, &contents);
    EXPECT_STREQ(BkUtilGetPageTitle(contents), TextEncode(71972));
}

}  // namespace

// Laid out by the program's forms, a book opens in the middle of the view below the target, as
// large as its pages and inside the view.
TEST_F(BkMainTest, TheProgramsFormsPlaceTheBookInTheMiddleOfTheView) {
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        Open(AddBook(0, 0x3F, 1));
        IFrameLayoutPass();
        std::string wrong = GmTestMisplaced({{"book", m_view, BK_MAIN_CHILD_CODE}});
        Vec2 position = {}, size = {}, view = {};
        FrameGetRects(Window(), &position, &size, &view, nullptr);
        if (size.x < 512 || size.y < 450)
            wrong += "the book is " + std::to_string(size.x) + " x " + std::to_string(size.y) + "\n";
        // Equal margins make twice the left edge plus the width equal to the view's width: 256 * 2
        // + 512 = 1024. The tolerance of 2 allows for rounding.
        if (std::abs(position.x * 2 + size.x - view.x) > 2)
            wrong += "the book stands off the middle\n";
        GmTestEndLayoutChild(wrong);
    };
    // The exit test runs layOut in a separate process, so the loaded forms do not stay behind for
    // other tests.
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}
