// The page-turning book in the window: the contents' halves and entries, the page spreads for
// present and missing pages, and turns made by the contents, the buttons and the mouse, with the
// clock the test sets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/book/bk_test.h"
#include "ui/game/book/bkbookstate.h"
#include "ui/game/book/bkbutton.h"
#include "ui/game/book/bksheet.h"

namespace {

// Drives the book through messages, mouse events and timed frames, and checks what its child
// frames show. Tests that turn pages open a book, run one frame so that the sheets get their
// pages, start a turn and let it settle before reading anything. The helpers look the visible
// sheet up anew on each call, because the two sheets swap roles as pages turn and a kept frame id
// could point to the hidden one.
const uint32_t SETTLE_FRAMES = 200;
const uint32_t FRAME_MS = 33;

class BkBookTest : public BkTest {
protected:
    // The sheet that shows `child` (contents halves 4 and 5, page halves 0 and 1); 0 for none.
    uint32_t SheetWith(uint32_t child) const {
        // The child's existence is checked before its visibility. During a turn both sheets can
        // show pages, and the lower code then wins, so the answer is clear only when the book is
        // at rest.
        for (uint32_t code : {0u, 1u}) {
            const uint32_t sheet = FrameGetChild(BookFrame(), code);
            if (FrameGetChild(sheet, child) && FrameIsShown(FrameGetChild(sheet, child)))
                return sheet;
        }
        return 0;
    }
    uint32_t TocHalf(uint32_t side) const {
        // The path leads from the sheet to its left or right half and then to that half's child 0,
        // whose own children the tests look up.
        return Descend(SheetWith(BK_SHEET_CHILD_TOC_LEFT), {BK_SHEET_CHILD_TOC_LEFT + side, 0});
    }
    uint32_t PageHalf(uint32_t side) const {
        return Descend(SheetWith(BK_SHEET_CHILD_PAGE_LEFT), {BK_SHEET_CHILD_PAGE_LEFT + side, 0});
    }
    void Settle() {
        // 200 frames of 33 ms make 6.6 seconds, far more than the few tenths of a second the
        // spring needs for one page, so turns over several pages also come to rest.
        for (uint32_t i = 0; i < SETTLE_FRAMES; ++i)
            Frame(FRAME_MS);
    }
    // The page number the open spread shows.
    std::wstring ShownNumber() const {
        // Child 7 of the right half holds the page number as coded text.
        const uint32_t number = FrameGetChild(PageHalf(1), 7);
        if (!PageHalf(1) || !number)
            return L"";
        TArray<wchar_t> coded;
        CtlTextGetCodedText(number, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    // Builds the coded text with the page as its number argument, so it can be compared directly
    // with what ShownNumber reads from the frame.
    static std::wstring Number(uint32_t page) { return TextEncodeArgs(4, TEXT_PARAM_NUM1, page, TEXT_PARAM_END); }
    void Mouse(uint32_t msgId, Vec2 point, uint32_t buttons) {
        FrameMsgMouse mouse = {0, 0, point.x, point.y, 1, buttons, 0};
        // The message goes straight to the book's frame, so the points are in the book's own
        // coordinates and no other frame can take the mouse first.
        IFrameSend(IFrameGet(BookFrame()), msgId, &mouse, nullptr);
    }
    // Titles for every page of book 0, so that the contents' entries show theirs.
    static void TitleBookZero() {
        // Text ids 10 to 13 and 20 to 23 give each of the four pages strings of its own.
        for (uint32_t page = 0; page < 4; ++page)
            BkTestPageTexts(0, page, {BkTestText(10 + page), L"", BkTestText(20 + page), L""});
    }
};

TEST_F(BkBookTest, ContentsListTheFirstNinePagesLeftAndTheRestOrTheArtRight) {
    // A rightFirst of 0 means the right half has no entries. Book 29 fills both halves, nine
    // entries each, 1 to 9 and 10 to 18; book 24 has five on the left and neither entries nor art
    // on the right.
    const struct {
        uint32_t book;
        uint32_t leftLast;
        uint32_t rightFirst;
        uint32_t rightLast;
        bool art;
    } cases[] = {{20, 6, 0, 0, true}, {24, 5, 0, 0, false}, {29, 9, 10, 18, false}, {10, 9, 10, 16, false}};
    uint32_t slot = 1;
    for (const auto& c : cases) {
        Open(AddBook(c.book, 0, slot++));
        Frame(FRAME_MS);
        const uint32_t left = TocHalf(0);
        const uint32_t right = TocHalf(1);
        ASSERT_NE(left, 0u) << c.book;
        ASSERT_NE(right, 0u) << c.book;
        // The range runs past both ends of the longest list: pages 0 and 19 must have no entry in
        // any case.
        for (uint32_t page = 0; page <= 19; ++page) {
            EXPECT_EQ(Entry(left, page) != 0, page >= 1 && page <= c.leftLast) << c.book << " page " << page;
            EXPECT_EQ(Entry(right, page) != 0, c.rightFirst && page >= c.rightFirst && page <= c.rightLast)
                << c.book << " page " << page;
        }
        // Of the right half's children, 2 is shown with entries, 1 is the art, and 3 takes the
        // place of entries when there are none.
        EXPECT_EQ(FrameIsShown(FrameGetChild(right, 2)), c.rightFirst != 0) << c.book;
        EXPECT_EQ(FrameIsShown(FrameGetChild(right, 1)), c.art) << c.book;
        // Every book of these has a title of its own.
        EXPECT_EQ(FrameIsShown(FrameGetChild(right, 3)), c.rightFirst == 0) << c.book;
        // The window is destroyed so that the next book opens in a new one.
        FrameDestroy(Window());
        Layout();
    }
}

TEST_F(BkBookTest, EntriesOfferOnlyMissingPagesWhoseItemIsCarried) {
    TitleBookZero();
    AddPageItem(27, 3);
    Open(AddBook(0, 0x1, 1));
    Frame(FRAME_MS);
    const uint32_t left = TocHalf(0);
    // The mask 0x1 puts only page 1 in the book, so its button has nothing to offer. Page 2 is
    // missing and its item is carried, which enables the button; pages 3 and 4 are missing without
    // an item.
    const struct {
        uint32_t page;
        bool enabled;
    } cases[] = {{1, false}, {2, true}, {3, false}, {4, false}};
    for (const auto& c : cases) {
        const uint32_t entry = Entry(left, c.page);
        ASSERT_NE(entry, 0u) << c.page;
        EXPECT_EQ(FrameIsEnabled(FrameGetChild(entry, 0)), c.enabled) << c.page;
        // The title still turns to a present page.
        EXPECT_TRUE(FrameIsShown(FrameGetChild(entry, 1))) << c.page;
    }
}

// A page's scroll view gives its bars the book's own art: 16 texels thick, drawn with the frame.
TEST_F(BkBookTest, PageViewsScrollOnTheBooksOwnBars) {
    CtlViewChild body = {0, BkTextMlBodyProc, nullptr};
    const uint32_t view = FrameCreate(m_view, 0, 0, BkViewProc, &body, nullptr);
    FrameProc barProc = nullptr;
    // Asks the view which procedure it would use for its bars; the bar is then created directly so
    // that it can be measured by itself.
    FrameSendMessage(view, CTL_VIEW_MSG_GET_SCROLL_CLASS, nullptr, &barProc);
    ASSERT_EQ(barProc, BkScrollArtProc);
    const uint32_t bar = FrameCreate(m_view, 0, 1, BkScrollArtProc, nullptr, nullptr);
    FrameSetRect(bar, {10, 10}, {16, 200});
    Vec2 size = {};
    // The rectangle set above does not matter here: offered 500 x 300, the bar keeps its thickness
    // of 16 and takes the full height of 300.
    FrameMeasure(&size, bar, {500, 300});
    EXPECT_EQ(16, size.x);
    EXPECT_EQ(300, size.y);
    // Arrows, track and thumb all drawn.
    CtlScrollSetRange(bar, {0, 1000});
    // A page of 100 in a range of 1000 leaves the thumb room to move.
    CtlScrollSetPageSize(bar, 100);
    Frame(16);
    FrameDestroy(bar);
    FrameDestroy(view);
}

TEST_F(BkBookTest, StatusImagesFollowStateAndKind) {
    // Each kind has three images in a row: at rest, hovered and pressed. The missing kind starts
    // at 12, so hovering gives 13 and pressing 14. In the fixed state the mouse is ignored, and
    // the present kind stays at its first image, 9, although pressed and hovered.
    const struct {
        uint32_t state;
        uint32_t kind;
        bool down;
        bool hovered;
        uint32_t image;
    } cases[] = {
        {BK_STATUS_STATE_FIXED, BK_STATUS_KIND_PRESENT, true, true, 9},
        {BK_STATUS_STATE_FOLLOW, BK_STATUS_KIND_MISSING, false, false, 12},
        {BK_STATUS_STATE_FOLLOW, BK_STATUS_KIND_MISSING, false, true, 13},
        {BK_STATUS_STATE_FOLLOW, BK_STATUS_KIND_MISSING, true, true, 14},
        {BK_STATUS_STATE_FOLLOW, BK_STATUS_KIND_MISSING_MODEL, false, true, 7},
        // Kind 5 lies past the 15 images: nothing is drawn.
        {BK_STATUS_STATE_FOLLOW, BK_STATUS_KIND_UNAVAILABLE, false, false, 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BkStatusButtonImage(c.state, c.kind, c.down, c.hovered), c.image) << c.state << " " << c.kind;
}

TEST_F(BkBookTest, AContentsTitleTurnsToItsPageAndTheContentsButtonBack) {
    TitleBookZero();
    // The mask 0xF has a bit for each of the four pages, so all of them are present.
    Open(AddBook(0, 0xF, 1));
    Frame(FRAME_MS);
    const uint32_t entry = Entry(TocHalf(0), 3);
    ASSERT_NE(entry, 0u);
    // Page 3 is fewer than four pages from the contents, so the book turns through pages 1 and 2
    // without jumping first.
    FrameSendMessage(FrameGetChild(entry, 1), CTLTEXTBTN_MSG_CLICK, nullptr, nullptr);
    Settle();
    EXPECT_EQ(ShownNumber(), Number(3));
    // Child 3 of the book is its contents button.
    CtlBtnPress(FrameGetChild(BookFrame(), 3));
    Settle();
    EXPECT_NE(TocHalf(0), 0u);
    EXPECT_EQ(SheetWith(BK_SHEET_CHILD_PAGE_LEFT), 0u);
}

TEST_F(BkBookTest, PagesCarryTheirCornerOnTheOuterEdgeTheLeftOneMirrored) {
    // The corner's left and right edge and its texture's u there; nothing when no corner is drawn.
    const auto corner = [](uint32_t frame) {
        TArray<HGrModel> models;
        // Layer 1 holds only the corner; the paper is on layer 0 and does not disturb the count.
        IFrameContentAppendLayer(IFrameGet(frame), 1, &models);
        EXPECT_LE(models.Count(), 1u);
        if (!models.Count())
            return std::vector<float>{};
        // Vertices 0 and 3 are opposite corners of the quad. Within a vertex, value 0 is x and
        // value 3 is u.
        const float* lowerLeft = FrameTestVertex(models[0], 0);
        const float* upperRight = FrameTestVertex(models[0], 3);
        return std::vector<float>{lowerLeft[0], upperRight[0], lowerLeft[3], upperRight[3]};
    };
    // The client's width: the corner lies at the client's edges.
    const auto width = [](uint32_t frame) {
        Vec2 position = {}, size = {};
        FrameGetRects(frame, &position, &size, nullptr, nullptr);
        const MathRect margins = FrameGetNonClientMargins(frame);
        // The corner is drawn in client coordinates, so the margins on the left and right come off
        // the frame's full width.
        return size.x - margins.x1 - margins.x2;
    };
    TitleBookZero();
    Open(AddBook(0, 0xF, 1));
    Frame(FRAME_MS);
    const uint32_t tocRight = TocHalf(1);
    ASSERT_NE(tocRight, 0u);
    EXPECT_EQ(corner(tocRight), (std::vector<float>{width(tocRight) - 64, width(tocRight), 0, 1}));
    // The contents are page 0, with no page before them to turn back to, so their left half has no
    // corner.
    EXPECT_EQ(corner(TocHalf(0)), std::vector<float>{});
    FrameSendMessage(FrameGetChild(Entry(TocHalf(0), 1), 1), CTLTEXTBTN_MSG_CLICK, nullptr, nullptr);
    Settle();
    ASSERT_EQ(ShownNumber(), Number(1));
    // The left corner reaches 4 units past the client's edge, and its u falls from 1 to 0 because
    // it is mirrored.
    EXPECT_EQ(corner(PageHalf(0)), (std::vector<float>{-4, 60, 1, 0}));
    EXPECT_EQ(corner(PageHalf(1)), (std::vector<float>{width(PageHalf(1)) - 64, width(PageHalf(1)), 0, 1}));
}

TEST_F(BkBookTest, FoldShadowsFadeWithin64UnitsOfEitherEdge) {
    Open(AddBook(0, 0xF, 1));
    Frame(FRAME_MS);
    const uint32_t sheet = SheetWith(BK_SHEET_CHILD_TOC_LEFT);
    ASSERT_NE(sheet, 0u);
    // The fold lies 20 units from the turn's position on either side.
    const struct {
        float position;
        uint32_t direction;
        float opacity;
    } cases[] = {
        {256, BK_TURN_FORWARD, 1},    {84, BK_TURN_FORWARD, 1},  {52, BK_TURN_FORWARD, 0.5f},
        {20, BK_TURN_BACKWARD, 0},    {10, BK_TURN_BACKWARD, 0}, {428, BK_TURN_BACKWARD, 1},
        {460, BK_TURN_FORWARD, 0.5f}, {492, BK_TURN_FORWARD, 0}, {500, BK_TURN_BACKWARD, 0},
    };
    for (const auto& c : cases) {
        const BkSheetPlace place = {c.position, 0, c.direction};
        // The place is sent directly and read back without a frame in between, since the book's
        // next update would send the sheet its own position again.
        FrameSendMessage(sheet, BK_SHEET_MSG_PLACE, const_cast<BkSheetPlace*>(&place), nullptr);
        for (uint32_t shadow : {BK_SHEET_CHILD_SHADOW_BEFORE, BK_SHEET_CHILD_SHADOW_AFTER})
            EXPECT_FLOAT_EQ(FrameGetOpacity(FrameGetChild(sheet, shadow)), c.opacity) << c.position;
    }
}

TEST_F(BkBookTest, AQuickDragTurnsTheContentsASlowShortOneFallsBack) {
    Open(AddBook(0, 0xF, 1));
    Frame(FRAME_MS);
    // The press lands in the right half but in no corner, so the release point decides: 300 is
    // left of the forward line at 332.8, and the turn completes.
    Mouse(FRAME_MSG_MOUSE_DOWN, {400, 200}, 1);
    Mouse(FRAME_MSG_MOUSE_MOVE, {300, 200}, 1);
    Frame(FRAME_MS);
    Mouse(FRAME_MSG_MOUSE_UP, {300, 200}, 0);
    Settle();
    EXPECT_EQ(ShownNumber(), Number(1));
    // Backward, released left of the line after more than a second.
    Mouse(FRAME_MSG_MOUSE_DOWN, {100, 200}, 1);
    Mouse(FRAME_MSG_MOUSE_MOVE, {150, 200}, 1);
    // Waiting past the 1000 ms limit changes only the sound. The page falls back because 150 has
    // not passed the backward line at 179.2.
    Frame(1500);
    Mouse(FRAME_MSG_MOUSE_UP, {150, 200}, 0);
    Settle();
    EXPECT_EQ(ShownNumber(), Number(1));
    // A click on the bottom-left corner turns back to the contents.
    Mouse(FRAME_MSG_MOUSE_DOWN, {20, 20}, 1);
    Mouse(FRAME_MSG_MOUSE_UP, {20, 20}, 0);
    Settle();
    EXPECT_NE(TocHalf(0), 0u);
}

TEST_F(BkBookTest, MissingPagesShowThePutInButtonOnlyWithTheirItem) {
    TitleBookZero();
    Open(AddBook(0, 0x1, 1));
    Frame(FRAME_MS);
    // The cases share one window and one inventory. Page 2 comes first without its item and then
    // with it; the item stays carried afterwards but does not belong to page 3.
    const struct {
        uint32_t page;
        bool carried;
        bool missing;
        bool takeOut;
    } cases[] = {{1, false, false, true}, {2, false, true, false}, {2, true, true, false}, {3, false, true, false}};
    // Slot 1 already holds the book, so the page items go from slot 5 on.
    uint32_t slot = 5;
    for (const auto& c : cases) {
        // Pages count from 1 while the book's table counts from 0. The item is added while the
        // contents are open, so the page is opened with it already carried.
        if (c.carried)
            AddPageItem(ConstItemGetBook(0)->pageStart[c.page - 1].itemKind, slot++);
        const uint32_t entry = Entry(TocHalf(0), c.page);
        ASSERT_NE(entry, 0u) << c.page;
        FrameSendMessage(FrameGetChild(entry, 1), CTLTEXTBTN_MSG_CLICK, nullptr, nullptr);
        Settle();
        // For a numbered page the right half carries the text and the left half the item with its
        // buttons.
        const uint32_t text = PageHalf(1);
        const uint32_t item = PageHalf(0);
        ASSERT_NE(text, 0u) << c.page;
        // In the text half, children 2 and 6 belong to a missing page and child 3 to a present
        // one. Child 0 is the put-in button, which needs a missing page and its item.
        EXPECT_EQ(FrameIsShown(FrameGetChild(text, 2)), c.missing) << c.page;
        EXPECT_EQ(FrameIsShown(FrameGetChild(text, 6)), c.missing) << c.page;
        EXPECT_EQ(FrameIsShown(FrameGetChild(text, 0)), c.missing && c.carried) << c.page;
        EXPECT_EQ(FrameIsShown(FrameGetChild(text, 3)), !c.missing) << c.page;
        EXPECT_EQ(FrameIsShown(FrameGetChild(item, 0)), c.takeOut) << c.page;
        // Book 0 shows no command button.
        EXPECT_FALSE(FrameIsShown(FrameGetChild(item, 1))) << c.page;
        // The next case looks its entry up in the contents, so the book has to be back there
        // first.
        CtlBtnPress(FrameGetChild(BookFrame(), 3));
        Settle();
    }
}

}  // namespace
