// The drop list: its first selection, opening and picking with the mouse and the keys, typing
// ahead, where the popup opens, sorting with texts still pending, and stale decode results.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctllist_test.h"
#include "engine/frame/frtimer.h"
#include "testkit/death.h"

namespace {

// Gives 1 only when `a` sorts strictly before `b`, so equal texts give 0 whichever way round they
// are passed. The two numeric arguments play no part in the order.
uint32_t CtlDropListTestByText(const wchar_t* a, uint32_t, const wchar_t* b, uint32_t) {
    return StrCmp(a, b) < 0;
}

class CtlDropListTest : public CtlListTextTest {
protected:
    void SetUp() override {
        CtlListTextTest::SetUp();
        // Each notification of the control's own range is logged as its id, a dot and its value,
        // so picking the second row reads "6.1 ". The cast to signed makes an all-ones value print
        // as -1. The expectations rely on Told() handing over only what was logged since the last
        // call.
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            if (record->notifyId >= FRAME_NOTIFY_EX)
                m_told += std::to_string(record->notifyId) + "." + std::to_string(int32_t(record->value)) + " ";
            return true;
        });
    }
    // A drop list 100 x 20 whose lower edge is at `y`, holding `names` (with create parameters).
    uint32_t Drop(uint32_t style, const std::vector<const wchar_t*>& names, float y = 300) {
        // The create parameter is one block: each coded text with its terminator, then one more
        // terminator to end the block. Without names a null pointer is passed instead.
        std::wstring texts;
        for (const wchar_t* name : names)
            texts += Coded(name) + L'\0';
        texts += L'\0';
        uint32_t id = FrameCreate(m_parent, style, 0, CtlDropListProc, names.empty() ? nullptr : &texts[0], nullptr);
        FrameSetRect(id, Vec2{50, y}, Vec2{100, 20});
        // Texts are decoded asynchronously, so the list is not handed to a test before every item
        // can be read.
        AwaitTexts([&] { return AllDecoded(id); });
        Draw();
        return id;
    }
    std::wstring ItemText(uint32_t id, uint32_t index) {
        // The "?" tells an item that was never written to from a pending one, whose text comes
        // back empty.
        wchar_t text[32] = L"?";
        CtlDropListGetItemText(id, index, 32, text);
        return text;
    }
    // An empty text counts as still pending, and a list without items counts as decoded. A list
    // holding an item that never decodes must not be awaited with this.
    bool AllDecoded(uint32_t id) {
        for (uint32_t i = 0; i < CtlDropListGetCount(id); ++i)
            if (ItemText(id, i).empty())
                return false;
        return true;
    }
    // A pending item contributes nothing but its comma, so a pending last item shows as a trailing
    // comma.
    std::wstring Items(uint32_t id) {
        std::wstring all;
        for (uint32_t i = 0; i < CtlDropListGetCount(id); ++i)
            all += (i ? L"," : L"") + ItemText(id, i);
        return all;
    }
    void KeyTo(uint32_t id, uint32_t key) {
        FrameMsgKey msg = {key, 0, 0};
        Send(id, FRAME_MSG_KEY_DOWN, &msg);
    }
    // The popup is drawn once so its rows can be hit.
    uint32_t Popup(uint32_t id) {
        Draw();
        return FrameGetChild(id, CTL_LIST);
    }
};

TEST_F(CtlDropListTest, ItemsAtCreationSelectTheFirstSilentlyAndNoneLeaveNoSelection) {
    uint32_t empty = Drop(0, {});
    EXPECT_EQ(CtlDropListGetSelection(empty), CTL_DROPLIST_INDEX_NULL);
    uint32_t id = Drop(0, {L"one", L"two", L"three"});
    EXPECT_EQ(CtlDropListGetSelection(id), 0u);
    EXPECT_EQ(Items(id), L"one,two,three");
    // For a setter the null index stands for the last item, here index 2 of three; as a getter's
    // answer it means that nothing is selected.
    CtlDropListSetSelection(id, CTL_DROPLIST_INDEX_NULL);
    EXPECT_EQ(CtlDropListGetSelection(id), 2u);
    EXPECT_EQ(Told(), "");
    CtlDropListSetItemValue(id, CTL_DROPLIST_INDEX_NULL, 9);
    EXPECT_EQ(CtlDropListGetItemValue(id, 2), 9u);
    // With three items, 3 is the first index out of range.
    EXPECT_ASSERTION(CtlDropListSetSelection(id, 3), "selection == (unsigned)-1 || selection < prop->items.Count()");
}

TEST_F(CtlDropListTest, APressOpensAReleaseOnARowPicksItAndClosesAndAPickOfTheSameRowTellsNothing) {
    uint32_t id = Drop(0, {L"one", L"two", L"three"});
    FrameMsgMouse press = {0, 0, 10, 10, 1, 1, 0};
    Send(id, FRAME_MSG_MOUSE_DOWN, &press);
    EXPECT_TRUE(CtlDropListIsOpen(id));
    EXPECT_EQ(Told(), "8.0 ");
    uint32_t popup = Popup(id);
    Vec2 position = {0, 0};
    Vec2 size = {0, 0};
    FrameGetRects(popup, &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(size.y, 48);  // three rows of the 16-unit font, under the drop list
    // Heights grow upwards, so the popup covers -48 to 0 below the drop list. The first row is -16
    // to 0 and the second -32 to -16, which is why the mouse goes to -24, the middle of the
    // second.
    EXPECT_FLOAT_EQ(position.y, -48);
    // Dragged with the button held over the second row, released there.
    FrameMsgMouse drag = {0, 0, 10, -24, 1, 1, 0};
    Send(id, FRAME_MSG_MOUSE_MOVE, &drag);
    EXPECT_EQ(CtlListGetSelection(popup), 1u);
    FrameMsgMouse release = {0, 0, 10, -24, 1, 0, 0};
    Send(id, FRAME_MSG_MOUSE_UP, &release);
    EXPECT_FALSE(CtlDropListIsOpen(id));
    // The pick (6, with the new index 1) must be told before the closing (7), so a parent that
    // reads the selection on closing finds the new one.
    EXPECT_EQ(Told(), "6.1 7.0 ");
    EXPECT_EQ(CtlDropListGetSelection(id), 1u);
    // A release off the rows leaves it open; picking the selected row tells nothing.
    Send(id, FRAME_MSG_MOUSE_DOWN, &press);
    Popup(id);
    FrameMsgMouse outside = {0, 0, 10, 10, 1, 0, 0};
    Send(id, FRAME_MSG_MOUSE_UP, &outside);
    EXPECT_TRUE(CtlDropListIsOpen(id));
    Send(id, FRAME_MSG_MOUSE_UP, &release);
    EXPECT_EQ(Told(), "8.0 7.0 ");
}

TEST_F(CtlDropListTest, AListNearTheScreenBottomOpensAboveItself) {
    // The lower edge is at 10 while three rows need 48, so the popup does not fit below. It then
    // starts at 20, the height of the drop list itself.
    uint32_t id = Drop(0, {L"one", L"two", L"three"}, 10);
    CtlDropListOpen(id);
    Vec2 position = {0, 0};
    FrameGetRects(Popup(id), &position, nullptr, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.y, 20);
    EXPECT_EQ(Told(), "");  // opened by the caller
}

TEST_F(CtlDropListTest, ArrowKeysOpenAndStepAndEscapeClosesOnlyAnOpenList) {
    uint32_t id = Drop(CTL_STYLE_TABSTOP, {L"one", L"two", L"three"});
    CtlDropListSetSelection(id, 1);
    KeyTo(id, KEY_UP);  // closed: not the drop list's
    EXPECT_EQ(Told(), "");
    struct Case {
        uint32_t key;
        const char* told;
        uint32_t selection;
    };
    // The first Down only opens the list and leaves index 1 selected; the next steps to 2. At
    // either end a further step neither wraps nor tells anything. Left steps back as Up does, and
    // the second Escape finds the list closed.
    const Case cases[] = {{KEY_DOWN, "8.0 ", 1}, {KEY_DOWN, "6.2 ", 2}, {KEY_DOWN, "", 2},       {KEY_UP, "6.1 ", 1},
                          {KEY_LEFT, "6.0 ", 0}, {KEY_UP, "", 0},       {KEY_ESCAPE, "7.0 ", 0}, {KEY_ESCAPE, "", 0}};
    for (const Case& c : cases) {
        KeyTo(id, c.key);
        EXPECT_EQ(Told(), c.told) << c.key;
        EXPECT_EQ(CtlDropListGetSelection(id), c.selection) << c.key;
    }
    // Without a selection Up takes the last item and Down the first; an empty list takes none.
    struct Fresh {
        uint32_t key;
        uint32_t selection;
    };
    const Fresh fresh[] = {{KEY_UP, 2}, {KEY_DOWN, 0}};
    for (const Fresh& f : fresh) {
        // Refilling after a clear leaves nothing selected, unlike texts given at creation, so each
        // round starts from no selection.
        CtlDropListClear(id);
        for (const wchar_t* name : {L"one", L"two", L"three"})
            CtlDropListAddItem(id, Coded(name).c_str(), 0);
        AwaitTexts([&] { return AllDecoded(id); });
        CtlDropListOpen(id);
        KeyTo(id, f.key);
        EXPECT_EQ(CtlDropListGetSelection(id), f.selection) << f.key;
    }
    CtlDropListClose(id);
    // Throws away what the rounds above logged, so that the last expectation covers the empty list
    // alone.
    Told();
    uint32_t none = Drop(CTL_STYLE_TABSTOP, {});
    // The first Down opens the list even though it is empty; the two keys after it find no item to
    // select and tell nothing.
    KeyTo(none, KEY_DOWN);
    KeyTo(none, KEY_DOWN);
    KeyTo(none, KEY_UP);
    EXPECT_EQ(CtlDropListGetSelection(none), CTL_DROPLIST_INDEX_NULL);
    EXPECT_EQ(Told(), "8.0 ");
}

TEST_F(CtlDropListTest, TypingPicksTheFirstItemStartingWithTheLettersUntilAPause) {
    uint32_t id = Drop(CTL_STYLE_TABSTOP, {L"apple", L"Banana", L"blueberry", L"cherry"});
    CtlDropListOpen(id);
    // B alone stops at Banana, the first match. L extends the letters to BL, which only blueberry
    // starts with; its lower-case spelling shows that case is ignored.
    KeyTo(id, 'B');
    EXPECT_EQ(CtlDropListGetSelection(id), 1u);
    KeyTo(id, 'L');
    EXPECT_EQ(CtlDropListGetSelection(id), 2u);
    // The timer message is sent by hand instead of waiting. It drops the collected letters;
    // otherwise C would be searched for as BLC and match nothing.
    FrameMsgTimer pause = {0, 1.0f};
    Send(id, FRAME_MSG_TIMER, &pause);
    KeyTo(id, 'C');
    EXPECT_EQ(CtlDropListGetSelection(id), 3u);
    EXPECT_EQ(CtlListGetSelection(FrameGetChild(id, CTL_LIST)), 3u);
    EXPECT_EQ(Told(), "6.1 6.2 6.3 ");
    // A plain drop list leaves typed keys alone.
    uint32_t plain = Drop(0, {L"apple", L"cherry"});
    CtlDropListOpen(plain);
    KeyTo(plain, 'C');
    EXPECT_EQ(CtlDropListGetSelection(plain), 0u);
}

TEST_F(CtlDropListTest, SortingPutsPendingTextsLastAndKeepsTheSelectedIndex) {
    uint32_t id = Drop(0, {L"pear", L"fig", L"kiwi"});
    CtlDropListSetSelection(id, 1);
    // This text id stays undecoded, so the item's text remains empty and its value 7 is what
    // identifies it after the sort.
    std::wstring pending = TextEncode(CTL_LIST_TEST_PENDING_ID);
    CtlDropListAddItem(id, pending.c_str(), 7);
    CtlDropListSetSortFunc(id, CtlDropListTestByText);
    EXPECT_EQ(Items(id), L"fig,kiwi,pear,");
    EXPECT_EQ(CtlDropListGetItemValue(id, 3), 7u);
    EXPECT_EQ(CtlDropListGetSelection(id), 1u);  // now kiwi
    // A text arriving later is sorted in.
    std::wstring apple = Coded(L"apple");
    CtlDropListAddItem(id, apple.c_str(), 0);
    // Waits for the one new text, since AllDecoded can never hold while the pending item is in the
    // list.
    AwaitTexts([&] { return ItemText(id, 0) == L"apple"; });
    EXPECT_EQ(Items(id), L"apple,fig,kiwi,pear,");
}

TEST_F(CtlDropListTest, ASortOfManyTextsMatchesTheStandardSort) {
    uint32_t id = Drop(0, {});
    std::vector<std::wstring> names;
    // The fixed seed gives the same 300 numbers on every run. They lie between 0 and 999, so texts
    // may repeat, and they are ordered as text: "10" comes before "9".
    uint32_t seed = 12345;
    for (int i = 0; i < 300; ++i) {
        seed = seed * 1103515245 + 12345;
        names.push_back(std::to_wstring((seed >> 8) % 1000));
        CtlDropListAddItem(id, Coded(names.back().c_str()).c_str(), 0);
    }
    AwaitTexts([&] { return AllDecoded(id); });
    CtlDropListSetSortFunc(id, CtlDropListTestByText);
    // Equal texts cannot be told apart in the joined string, so the two sorts need not agree on
    // the order of duplicates.
    std::sort(names.begin(), names.end());
    std::wstring expected;
    for (size_t i = 0; i < names.size(); ++i)
        expected += (i ? L"," : L"") + names[i];
    EXPECT_EQ(Items(id), expected);
}

TEST_F(CtlDropListTest, ADecodedTextForNoPendingItemIsIgnored) {
    uint32_t id = Drop(0, {L"one"});
    FrameMsgTextDecoded stale = {0xFFFFFF, L"stale"};
    Send(id, FRAME_MSG_TEXT_DECODED, &stale);
    CtlDropListClear(id);
    EXPECT_EQ(CtlDropListGetCount(id), 0u);
    EXPECT_EQ(CtlDropListGetSelection(id), CTL_DROPLIST_INDEX_NULL);
    uint32_t other = Drop(0, {L"two"});
    // Tries a whole range of request numbers, so that the one used for "two" need not be known:
    // once an item is decoded, a late answer must not overwrite it.
    for (uint32_t param = 0; param < 64; ++param) {
        FrameMsgTextDecoded late = {param, L"late"};
        Send(other, FRAME_MSG_TEXT_DECODED, &late);
    }
    EXPECT_EQ(Items(other), L"two");
}

TEST_F(CtlDropListTest, ItDrawsItsClosedLookAndMeasuresTheWidestText) {
    uint32_t id = Drop(0, {L"a", L"wider text"});
    Vec2 size = {0, 0};
    FrameMeasure(&size, id, Vec2{0, 0});
    // The width follows the widest item, not the selected "a", plus 16 for the rest of the
    // control; the height is one row of the font.
    EXPECT_FLOAT_EQ(size.x, FrameTestTextWidth(L"wider text") + 16);
    EXPECT_FLOAT_EQ(size.y, 16);
    // Two items but one text record: closed, the list draws only its selection.
    EXPECT_EQ(Layer(id, FRAME_CONTENT_LAYER_TEXT).Count(), 1u);
}

}  // namespace
