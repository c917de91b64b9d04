// The list control: columns, inserting and removing rows and what becomes of the selection, keys,
// the mouse, scrolling with both origins, finding, reading and writing items, and what it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/controls/ctllist.h"
#include "engine/controls/ctllist_test.h"
#include "engine/controls/ctlscroll.h"
#include "testkit/death.h"

namespace {

// A skin that counts the text hooks the list sends itself.
std::string s_listHooks;
// Names CtlListProc as its base, so whatever it passes to FrameDefProc goes on to the list. It
// writes down the text hooks by message number, such as "89 ", and still lets the list draw them.
uint32_t CtlListTestSkinProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlListProc;
        return 0;
    }
    if (hdr->msgId >= CTL_LIST_MSG_DRAW_TEXT && hdr->msgId <= CTL_LIST_MSG_DRAW_TEXT_SELECTED)
        s_listHooks += std::to_string(hdr->msgId) + " ";
    return FrameDefProc(hdr, data, result);
}

// Records what the list tells its parent as one string: "8.r0 " is notification 8 whose record
// names row 0, and "17.-1 " is notification 17 with the plain value -1. Tests compare the string
// and so check the order as well as the content.
class CtlListTest : public CtlListTextTest {
protected:
    void SetUp() override {
        CtlListTextTest::SetUp();
        s_listHooks.clear();
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            // Ids below FRAME_NOTIFY_EX are not the list's own and are left out of the string.
            if (record->notifyId < FRAME_NOTIFY_EX)
                return true;
            uint32_t id = record->notifyId;
            // Deleting and selected carry the row in the value itself; the other notifications
            // carry a pointer to a record.
            bool pointed = id != CTL_LIST_NOTIFY_DELETING && id != CTL_LIST_NOTIFY_SELECTED;
            // Works for all of the list's record types because each begins with its row as a
            // uint32_t. A new record type must keep the row first, or the recorded number will be
            // wrong.
            uint32_t value = pointed ? *reinterpret_cast<const uint32_t*>(record->value) : uint32_t(record->value);
            m_told += std::to_string(id) + (pointed ? ".r" : ".") + std::to_string(int32_t(value)) + " ";
            return true;
        });
    }
    // A list 100 x 50 under the parent: three rows of the 16-unit font fit.
    uint32_t List(uint32_t style, const CtlListCreate* create = nullptr, FrameProc proc = CtlListProc) {
        uint32_t id = FrameCreate(m_parent, style, 0, proc, const_cast<CtlListCreate*>(create), nullptr);
        FrameSetRect(id, Vec2{0, 0}, Vec2{100, 50});
        Draw();
        return id;
    }
    // Keeps a pointer into `coded`, so the string must outlive the item. Passing a temporary would
    // leave `text` dangling, which is why callers hold the coded string in a variable.
    static CtlListItem Item(const std::wstring& coded, uint32_t state = 0) {
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_TEXT | CtlListItem::FIELD_STATE | CtlListItem::FIELD_VALUE;
        item.text = coded.c_str();
        item.state = state;
        return item;
    }
    // Appends one-column rows named by `names`, disabled where `states` says so, and waits for
    // their texts.
    void Rows(uint32_t id, const std::vector<const wchar_t*>& names, const std::vector<uint32_t>& states = {}) {
        for (size_t i = 0; i < names.size(); ++i) {
            std::wstring coded = Coded(names[i]);
            CtlListItem item = Item(coded, i < states.size() ? states[i] : 0);
            // The value is the row's place in `names`, which lets the find test tell rows with
            // equal texts apart.
            item.value = uint32_t(i);
            CtlListInsertRow(id, &item);
        }
        AwaitDecoded(id);
        Draw();
        // Drops whatever was told while the rows were set up, so a test sees the notifications of
        // its own steps.
        m_told.clear();
    }
    std::wstring Text(uint32_t id, uint32_t row, uint32_t column = 0) {
        // Starts as "?" so that a read which writes nothing can be told from an empty, still
        // pending text.
        wchar_t buffer[64] = L"?";
        CtlListItem item = {};
        item.fieldMask = CtlListItem::FIELD_TEXT;
        item.index = row;
        item.column = column;
        item.textChars = 64;
        item.text = buffer;
        CtlListGetItem(id, &item);
        return buffer;
    }
    // Treats an empty text as not yet decoded, so it can't be used with rows whose name is empty
    // or whose text stays pending. It looks at column 0 alone.
    void AwaitDecoded(uint32_t id) {
        AwaitTexts([&] {
            for (uint32_t r = 0; r < CtlListGetRowCount(id); ++r)
                if (Text(id, r).empty())
                    return false;
            return true;
        });
    }
    // Sends the message straight to the list at x = 5, inside the first column. `held` becomes the
    // button state, which decides between press, hover and nothing.
    void Mouse(uint32_t id, uint32_t msgId, uint32_t button, float y, uint32_t held, uint32_t doubleClick = 0) {
        FrameMsgMouse mouse = {button, doubleClick, 5, y, 1, held, 0};
        Send(id, msgId, &mouse);
    }
    void KeyTo(uint32_t id, uint32_t key) {
        FrameMsgKey msg = {key, 0, 0};
        Send(id, FRAME_MSG_KEY_DOWN, &msg);
    }
};

// Row r of a list with 16-unit rows stacked from the top of a 50-unit frame has its centre here.
float CtlListTestRowY(uint32_t shownIndex) {
    // y grows upward, so row 0 of the 50-unit frame is centred at 50 - 8 = 42, row 1 at 26 and row
    // 2 at 10.
    return 50 - 16 * float(shownIndex) - 8;
}

TEST_F(CtlListTest, ColumnsTakeTheGivenFractionsAndTheLastTakesTheRest) {
    // The third fraction is there to show that it is not read: three columns take 0.3 and 0.5, and
    // the last gets the remaining 0.2. On 100 units the edges are at 30 and 80, and the points
    // below lie half a unit to either side.
    const float widths[] = {0.3f, 0.5f, 0.9f};
    CtlListCreate create = {3, widths, nullptr};
    uint32_t id = List(0, &create);
    std::wstring a = Coded(L"a");
    std::wstring b = Coded(L"b");
    std::wstring c = Coded(L"c");
    CtlListItem items[] = {Item(a), Item(b), Item(c)};
    CtlListInsertRow(id, items);
    AwaitDecoded(id);
    Draw();
    struct Case {
        float x;
        uint32_t column;
    };
    const Case cases[] = {{1, 0}, {29.5f, 0}, {30.5f, 1}, {79.5f, 1}, {80.5f, 2}, {99.5f, 2}};
    for (const Case& k : cases) {
        CtlListHit hit = {k.x, CtlListTestRowY(0), 0, 0};
        CtlListHitTest(id, &hit);
        EXPECT_EQ(hit.row, 0u) << k.x;
        EXPECT_EQ(hit.column, k.column) << k.x;
    }
    EXPECT_EQ(Text(id, 0, 2), L"c");
    // A null create record gives one column, so even the right edge belongs to column 0.
    uint32_t single = List(0);
    Rows(single, {L"x"});
    CtlListHit hit = {99.5f, CtlListTestRowY(0), 0, 0};
    CtlListHitTest(single, &hit);
    EXPECT_EQ(hit.column, 0u);
}

TEST_F(CtlListTest, InsertingAtOrBeyondTheEndAppendsAndALaterSelectionMovesDown) {
    uint32_t id = List(0);
    Rows(id, {L"a", L"b"});
    CtlListSetSelection(id, 1);
    struct Case {
        uint32_t index;
        const wchar_t* name;
        uint32_t row;
    };
    // The cases build on each other: a b end, then a b end far, then a mid b end far. Only the
    // last insertion lies before the selected b and moves the selection from 1 to 2.
    const Case cases[] = {{2, L"end", 2}, {99, L"far", 3}, {1, L"mid", 1}};
    for (const Case& c : cases) {
        std::wstring coded = Coded(c.name);
        CtlListItem item = Item(coded);
        item.fieldMask |= CtlListItem::FIELD_INDEX;
        item.index = c.index;
        CtlListInsertRow(id, &item);
        AwaitDecoded(id);
        EXPECT_EQ(Text(id, c.row), c.name);
    }
    EXPECT_EQ(CtlListGetSelection(id), 2u);
    EXPECT_EQ(Text(id, 2), L"b");
    // The selection still names the same row after the shift, so the parent is not told.
    EXPECT_EQ(Told(), "");
}

TEST_F(CtlListTest, AHeaderIsRowZeroNeverSelectedAndInsertingBeforeItIsFatal) {
    std::wstring title = Coded(L"Name");
    CtlListItem header = Item(title);
    // The state is left out of the mask; the list has to supply the disabled bit itself.
    header.fieldMask = CtlListItem::FIELD_TEXT;
    CtlListCreate create = {1, nullptr, &header};
    uint32_t id = List(CTL_LIST_STYLE_HEADER, &create);
    Rows(id, {L"a", L"b"});
    EXPECT_EQ(CtlListGetRowCount(id), 3u);
    EXPECT_EQ(Text(id, 0), L"Name");
    CtlListItem state = {};
    state.fieldMask = CtlListItem::FIELD_STATE;
    // The zeroed item reads row 0, column 0, the header. Its state must be the disabled bit and
    // nothing else.
    CtlListGetItem(id, &state);
    EXPECT_EQ(state.state, CTL_LIST_STATE_DISABLED);
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 0, CtlListTestRowY(0), 1);
    EXPECT_EQ(CtlListGetSelection(id), CTL_LIST_INDEX_NULL);
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 0, CtlListTestRowY(1), 1);
    EXPECT_EQ(CtlListGetSelection(id), 1u);
    // The header is the one row above and it is disabled, so the step finds nothing and row 1
    // stays selected.
    KeyTo(id, KEY_UP);
    EXPECT_EQ(CtlListGetSelection(id), 1u);
    CtlListClear(id);
    EXPECT_EQ(CtlListGetRowCount(id), 1u);
    std::wstring more = Coded(L"c");
    CtlListItem item = Item(more);
    // Without FIELD_INDEX the row is appended behind the header, which is allowed; the same item
    // aimed at row 0 is not.
    CtlListInsertRow(id, &item);
    item.fieldMask |= CtlListItem::FIELD_INDEX;
    item.index = 0;
    EXPECT_ASSERTION(CtlListInsertRow(id, &item),
                     "!(header && insert == CTL_LIST_INDEX_HEADER) || !m_rowArray.Count()");
}

TEST_F(CtlListTest, RemovingTheSelectedRowChoosesTheNearestEnabledRowAndTellsIt) {
    const uint32_t off = CTL_LIST_STATE_DISABLED;
    struct Case {
        std::vector<uint32_t> states;
        uint32_t selected;
        std::string told;  // after removing the selected row
        uint32_t selection;
    };
    const Case cases[] = {
        {{0, 0, 0}, 2, "7.2 17.1 ", 1},                         // the last row: the new last row
        {{0, off, 0}, 2, "7.2 17.0 ", 0},                       // ... disabled: the nearest enabled above
        {{0, 0, 0}, 1, "7.1 17.1 ", 1},                         // the row that takes its place
        {{off, 0, off, 0}, 1, "7.1 17.2 ", 2},                  // ... disabled, none above: the next one after
        {{off, 0, off}, 1, "7.1 17.-1 ", CTL_LIST_INDEX_NULL},  // none enabled
    };
    for (const Case& c : cases) {
        uint32_t id = List(0);
        std::vector<const wchar_t*> names(c.states.size(), L"r");
        Rows(id, names, c.states);
        CtlListSetSelection(id, c.selected);
        // The null index stands for the selected row. In the second case rows 0 and 1 are left
        // with 1 disabled, so 0 is chosen; in the fourth, two disabled rows come first and the
        // search goes down to 2.
        CtlListRemoveRow(id, CTL_LIST_INDEX_NULL);
        EXPECT_EQ(Told(), c.told) << c.selected;
        EXPECT_EQ(CtlListGetSelection(id), c.selection) << c.selected;
        FrameDestroy(id);
        // Destroying the list tells of its remaining rows; the string is read here just to empty
        // it for the next case.
        Told();
    }
}

TEST_F(CtlListTest, ArrowKeysSkipDisabledRowsAndEveryKeyTellsTheSelection) {
    uint32_t id = List(0);
    Rows(id, {L"a", L"b", L"c", L"d"}, {0, CTL_LIST_STATE_DISABLED, 0, CTL_LIST_STATE_DISABLED});
    struct Case {
        uint32_t key;
        const char* told;
    };
    // Rows 1 and 3 are disabled. Down goes from none to 0 and then to 2; Right finds nothing
    // further and tells 2 again, as does Enter, which moves nothing; Up returns to 0, and Left
    // stays there.
    const Case cases[] = {{KEY_DOWN, "17.0 "},  {KEY_DOWN, "17.2 "}, {KEY_RIGHT, "17.2 "},
                          {KEY_ENTER, "17.2 "}, {KEY_UP, "17.0 "},   {KEY_LEFT, "17.0 "}};
    for (const Case& c : cases) {
        KeyTo(id, c.key);
        EXPECT_EQ(Told(), c.told) << c.key;
    }
    CtlListSetSelection(id, CTL_LIST_INDEX_NULL);
    // With no selection, Up starts behind the last row, skips disabled row 3 and lands on 2.
    KeyTo(id, KEY_UP);
    EXPECT_EQ(Told(), "17.2 ");
}

TEST_F(CtlListTest, PressesSelectEnabledRowsDoubleClicksAndReleasesTellTheParent) {
    uint32_t id = List(0);
    Rows(id, {L"a", L"b"}, {0, CTL_LIST_STATE_DISABLED});
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 0, CtlListTestRowY(1), 1);
    EXPECT_EQ(Told(), "");
    EXPECT_EQ(CtlListGetSelection(id), CTL_LIST_INDEX_NULL);
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 0, CtlListTestRowY(0), 1);
    // The selection is told before the press, and again at each later press of the same row.
    EXPECT_EQ(Told(), "17.0 8.r0 ");
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 0, CtlListTestRowY(0), 1, 1);
    // A double click replaces the press notification; the two are not sent together.
    EXPECT_EQ(Told(), "17.0 6.r0 ");
    // Button state 3 means more than one button is held, so the row is selected and no press
    // follows.
    Mouse(id, FRAME_MSG_MOUSE_DOWN, 0, CtlListTestRowY(0), 3);
    EXPECT_EQ(Told(), "17.0 ");
    // A release anywhere tells the selected row: button 0 with 10, button 2 with 16.
    Mouse(id, FRAME_MSG_MOUSE_UP, 0, 1, 0);
    Mouse(id, FRAME_MSG_MOUSE_UP, 2, 1, 0);
    Mouse(id, FRAME_MSG_MOUSE_UP, 1, 1, 0);
    EXPECT_EQ(Told(), "10.r0 16.r0 ");
}

TEST_F(CtlListTest, HoverTellsTheItemLeftThenTheItemEntered) {
    uint32_t id = List(0);
    Rows(id, {L"a", L"b"});
    Mouse(id, FRAME_MSG_MOUSE_MOVE, 0, CtlListTestRowY(0), 0);
    // One unit lower is still row 0, so this move adds nothing to the string.
    Mouse(id, FRAME_MSG_MOUSE_MOVE, 0, CtlListTestRowY(0) - 1, 0);
    Mouse(id, FRAME_MSG_MOUSE_MOVE, 0, CtlListTestRowY(1), 0);
    Mouse(id, FRAME_MSG_MOUSE_MOVE, 0, CtlListTestRowY(0), 1);  // a held button: no hover
    // A null record is the mouse leaving the list: row 1 is left and nothing is entered.
    Send(id, FRAME_MSG_MOUSE_OVER, nullptr);
    EXPECT_EQ(Told(), "18.r0 19.r0 18.r1 19.r1 ");
}

TEST_F(CtlListTest, TheTopRowStaysWithinTheRowsForWheelScrollBarAndBothOrigins) {
    // Ten rows in a page of three: the top row runs 0 to 7.
    uint32_t id = List(0);
    // The wheel amount goes in `button` as unsigned; the list reads it back as -120.
    FrameMsgMouse towardUser = {uint32_t(-120), 0, 0, 0, 1, 0, 0};
    Send(id, FRAME_MSG_WHEEL, &towardUser);
    EXPECT_EQ(CtlListGetTopRow(id), 0u);  // an empty list stays at 0
    Rows(id, {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"});
    uint32_t scroll = FrameGetChild(id, 0);
    EXPECT_TRUE(FrameIsShown(scroll));
    EXPECT_EQ(CtlScrollGetPageSize(scroll), 3u);
    struct Case {
        uint32_t notifyId;
        int32_t value;
        uint32_t top;
    };
    // Page steps move by the shown rows less one forward and by the shown rows plus one back.
    const Case cases[] = {{CTLSCROLL_NOTIFY_STEP_FORWARD, 0, 1}, {CTLSCROLL_NOTIFY_PAGE_FORWARD, 0, 3},
                          {CTLSCROLL_NOTIFY_PAGE_BACK, 0, 0},    {CTLSCROLL_NOTIFY_POSITION, 9, 7},
                          {CTLSCROLL_NOTIFY_STEP_FORWARD, 0, 7}, {CTLSCROLL_NOTIFY_STEP_BACK, 0, 6},
                          {CTLSCROLL_NOTIFY_POSITION, -4, 0}};
    for (const Case& c : cases) {
        // Scrolling sets the list's shown row count to 0, and page steps are worked out from that
        // count, so the list has to be drawn before each case.
        Draw();
        FrameNotify(scroll, c.notifyId, uintptr_t(c.value), nullptr);
        EXPECT_EQ(CtlListGetTopRow(id), c.top) << c.notifyId << " " << c.value;
    }
    Send(id, FRAME_MSG_WHEEL, &towardUser);
    EXPECT_EQ(CtlListGetTopRow(id), 1u);
    CtlListScrollTo(id, 50);
    EXPECT_EQ(CtlListGetTopRow(id), 7u);
    EXPECT_EQ(CtlScrollGetPosition(scroll), 7);

    // From the bottom the wheel runs the other way and the bar counts from the end.
    uint32_t bottom = List(CTL_LIST_STYLE_ORIGIN_BOTTOM);
    Rows(bottom, {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"});
    uint32_t bar = FrameGetChild(bottom, 0);
    Send(bottom, FRAME_MSG_WHEEL, &towardUser);
    // With this origin a turn toward the user steps down from row 0, which clamps, so nothing
    // moves.
    EXPECT_EQ(CtlListGetTopRow(bottom), 0u);
    FrameMsgMouse away = {120, 0, 0, 0, 1, 0, 0};
    Send(bottom, FRAME_MSG_WHEEL, &away);
    Send(bottom, FRAME_MSG_WHEEL, &away);
    EXPECT_EQ(CtlListGetTopRow(bottom), 2u);
    EXPECT_EQ(CtlScrollGetPosition(bar), 10 - 3 - 2);
    Draw();
    // Forward on the bar means a lower top row here: 2 - 1 = 1.
    FrameNotify(bar, CTLSCROLL_NOTIFY_STEP_FORWARD, 0, nullptr);
    EXPECT_EQ(CtlListGetTopRow(bottom), 1u);
}

TEST_F(CtlListTest, AShortListHidesItsScrollBarUnlessAlwaysShown) {
    uint32_t id = List(0);
    Rows(id, {L"a", L"b"});
    EXPECT_FALSE(FrameIsShown(FrameGetChild(id, 0)));
    // One row fits the page easily, so the style alone keeps the bar visible.
    uint32_t always = List(CTL_LIST_STYLE_SCROLL_ALWAYS);
    Rows(always, {L"a"});
    EXPECT_TRUE(FrameIsShown(FrameGetChild(always, 0)));
}

TEST_F(CtlListTest, FindingComparesCodedTextsOfDecodedItemsAndOtherFields) {
    uint32_t id = List(0);
    Rows(id, {L"a", L"b", L"b"});
    std::wstring b = Coded(L"b");
    CtlListItem find = {};
    find.fieldMask = CtlListItem::FIELD_TEXT;
    find.text = b.c_str();
    CtlListFind(id, &find);
    EXPECT_EQ(find.index, 1u);
    // Both fields must match now: row 1 has the text but value 1, so the search goes on to row 2.
    find.fieldMask |= CtlListItem::FIELD_VALUE;
    find.value = 2;
    CtlListFind(id, &find);
    EXPECT_EQ(find.index, 2u);
    // Value 0 belongs to row 0, whose text is a, so no row matches both.
    find.value = 0;
    CtlListFind(id, &find);
    EXPECT_EQ(find.index, CTL_LIST_INDEX_NULL);
    // A text not yet decoded (its string file never arrives) neither matches nor reads.
    std::wstring late = TextEncode(CTL_LIST_TEST_PENDING_ID);
    CtlListItem item = Item(late);
    CtlListInsertRow(id, &item);
    EXPECT_EQ(Text(id, 3), L"");
    // Narrowed to the text, so a miss can come from nothing but the undecoded text.
    find.fieldMask = CtlListItem::FIELD_TEXT;
    find.text = late.c_str();
    CtlListFind(id, &find);
    EXPECT_EQ(find.index, CTL_LIST_INDEX_NULL);
}

TEST_F(CtlListTest, WritingFewerImagesKeepsTheRestAndAWriteReplacesTheFieldMask) {
    uint32_t id = List(0, nullptr, CtlListTestSkinProc);
    std::wstring a = Coded(L"a");
    const uint32_t images[] = {4, 5, 6};
    const uint8_t bytes[] = {1, 2, 3};
    CtlListItem item = Item(a);
    item.fieldMask |= CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_DATA | CtlListItem::FIELD_COLOR;
    item.imageCount = 3;
    item.images = images;
    item.dataBytes = 3;
    item.data = bytes;
    item.color = 0xFF112233;
    CtlListInsertRow(id, &item);
    AwaitDecoded(id);
    Draw();
    EXPECT_EQ(s_listHooks, "");  // a coloured item is drawn directly

    const uint32_t first[] = {9};
    CtlListItem write = {};
    // Naming just the images also takes FIELD_COLOR out of the item's mask, which the hook check
    // after the next draw relies on.
    write.fieldMask = CtlListItem::FIELD_IMAGES;
    write.imageCount = 1;
    write.images = first;
    CtlListSetItem(id, &write);
    uint32_t back[4] = {};
    uint8_t data[4] = {};
    CtlListItem read = {};
    read.fieldMask = CtlListItem::FIELD_IMAGES | CtlListItem::FIELD_DATA;
    // Room for four images is offered and the count comes back as the three stored. Image 0 is now
    // 9, 5 and 6 are kept, and the fourth place stays 0.
    read.imageCount = 4;
    read.images = back;
    // Asks for two of the three bytes, so the rest of the buffer must stay 0. The write above did
    // not name the data, yet the bytes can still be read.
    read.dataBytes = 2;
    read.data = data;
    CtlListGetItem(id, &read);
    EXPECT_EQ(read.imageCount, 3u);
    EXPECT_EQ(std::vector<uint32_t>(back, back + 4), (std::vector<uint32_t>{9, 5, 6, 0}));
    EXPECT_EQ(std::vector<uint8_t>(data, data + 4), (std::vector<uint8_t>{1, 2, 0, 0}));
    Draw();
    EXPECT_EQ(s_listHooks, "89 ");  // without FIELD_COLOR the state hooks draw it
    // Four images don't fit the three the item was inserted with, and a write does not grow them.
    write.imageCount = 4;
    const uint32_t many[] = {1, 2, 3, 4};
    write.images = many;
    EXPECT_ASSERTION(CtlListSetItem(id, &write),
                     "!(msg.fieldMask & CtlListItem::FIELD_IMAGES) || msg.imageCount <= ptr->imageCount");
}

TEST_F(CtlListTest, TheSelectedAndDisabledRowsUseTheirOwnHooksAndTheSelectionIsDrawnOnLayerOne) {
    uint32_t id = List(0, nullptr, CtlListTestSkinProc);
    Rows(id, {L"a", L"b", L"c"}, {0, 0, CTL_LIST_STATE_DISABLED});
    EXPECT_EQ(Layer(id, 1).Count(), 0u);
    // The first drawing already used the hooks, so they are cleared to leave those of the redraw
    // after the selection.
    s_listHooks.clear();
    CtlListSetSelection(id, 1);
    Draw();
    // One hook per row in row order: normal, selected, disabled.
    EXPECT_EQ(s_listHooks, "89 91 90 ");
    TArray<HGrModel> selection = Layer(id, 1);
    ASSERT_EQ(selection.Count(), 1u);
    EXPECT_EQ(Layer(id, FRAME_CONTENT_LAYER_TEXT).Count(), 3u);
}

// The text stays pending, so the test draws at once and does not call AwaitDecoded, which would
// wait for a text that does not come.
TEST_F(CtlListTest, AnUndecodedItemIsALineOneUnitHigh) {
    uint32_t id = List(0);
    std::wstring pending = TextEncode(CTL_LIST_TEST_PENDING_ID);
    CtlListItem item = Item(pending);
    CtlListInsertRow(id, &item);
    Draw();
    TArray<HGrModel> models = Layer(id, FRAME_CONTENT_LAYER_TEXT);
    ASSERT_EQ(models.Count(), 1u);
    // Low and high start far beyond any real coordinate, so the first vertex replaces both.
    float low = 1e9f;
    float high = -1e9f;
    for (uint32_t i = 0; i < 4; ++i) {
        low = std::min(low, FrameTestVertex(models[0], i)[1]);
        high = std::max(high, FrameTestVertex(models[0], i)[1]);
    }
    EXPECT_FLOAT_EQ(high - low, 1);
}

TEST_F(CtlListTest, MovingARowCarriesTheSelection) {
    struct Case {
        uint32_t src;
        uint32_t dst;
        uint32_t selected;
        uint32_t after;
    };
    // The destination is the row's place after the move. Moving 0 to 2 gives b c a d: a selected a
    // ends at 2 and a selected b slides to 0. Moving 2 to 0 pushes b from 1 to 2 and leaves row 3
    // alone.
    const Case cases[] = {{0, 2, 0, 2}, {0, 2, 1, 0}, {2, 0, 1, 2}, {2, 0, 3, 3}, {1, 1, 1, 1}};
    for (const Case& c : cases) {
        uint32_t id = List(0);
        Rows(id, {L"a", L"b", L"c", L"d"});
        CtlListSetSelection(id, c.selected);
        CtlListMoveRow(id, c.src, c.dst);
        EXPECT_EQ(CtlListGetSelection(id), c.after) << c.src << c.dst << c.selected;
        FrameDestroy(id);
    }
    uint32_t id = List(0);
    Rows(id, {L"a", L"b", L"c"});
    CtlListMoveRow(id, 0, 2);
    EXPECT_EQ(Text(id, 0) + Text(id, 1) + Text(id, 2), L"bca");
    // Unlike an insertion, a move needs an existing row as its destination, so the row count
    // itself is refused.
    EXPECT_ASSERTION(CtlListMoveRow(id, 0, 3), "IsItem(msg.dstIndex)");
}

TEST_F(CtlListTest, DestroyingTheListTellsEveryRowFromTheLast) {
    uint32_t id = List(0);
    Rows(id, {L"a", L"b"});
    FrameDestroy(id);
    // The parent still hears of each row while the list is being destroyed, the last row first.
    EXPECT_EQ(Told(), "7.1 7.0 ");
}

}  // namespace
