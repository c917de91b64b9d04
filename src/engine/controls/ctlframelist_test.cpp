// The frame list: sorted adds and a stable sort, neighbour lookups, stacking with hidden items,
// its measure, and where the selection goes when its item goes.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctl_test.h"
#include "engine/controls/ctlframelist.h"
#include "testkit/death.h"

namespace {

// Items 10 units high; their user data is their sort key.
uint32_t CtlFrameListTestItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The frame asking gets its answer through the result pointer inside the data, and 1 ends the
    // message here. With 20 by 10 per item, three items fill 30 of the list's 100 units.
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        *static_cast<FrameMsgMeasure*>(data)->result = {20, 10};
        return 1;
    }
    return FrameDefProc(hdr, data, result);
}

// A sort handler answers nonzero when its first item belongs after its second, so "greater than"
// gives ascending codes.
uint32_t CtlFrameListTestByCode(uint32_t a, uint32_t b) {
    return FrameGetChildCode(a) > FrameGetChildCode(b);
}

// Two items with equal keys give 0 whichever comes first; the stable sort test depends on that.
uint32_t CtlFrameListTestByKey(uint32_t a, uint32_t b) {
    return FrameGetUserData(a) > FrameGetUserData(b);
}

class CtlFrameListTest : public CtlTest {
protected:
    void SetUp() override {
        CtlTest::SetUp();
        m_parent = Create();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{500, 400});
        // Notifications below FRAME_NOTIFY_EX are left out, so the log holds only the list's own.
        // Each is written as "id.value ", so "7.1 8.2 " reads as code 1 deselected, then code 2
        // selected.
        On(m_parent, FRAME_MSG_NOTIFY, [this](const FrameMsgHdr*, void* data, void*, uint32_t*) {
            auto* record = static_cast<FrameNotifyRecord*>(data);
            if (record->notifyId >= FRAME_NOTIFY_EX)
                m_told += std::to_string(record->notifyId) + "." + std::to_string(record->value) + " ";
            return true;
        });
    }
    uint32_t List(uint32_t style, bool selection = false) {
        uint32_t id =
            FrameCreate(m_parent, style, 0, selection ? CtlFrameListSelectProc : CtlFrameListProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{0, 0}, Vec2{100, 100});
        return id;
    }
    // The key is set once the item is already in the list, so a handler that compares keys must be
    // installed after the adds; during an add it could not see the new item's key.
    uint32_t Add(uint32_t id, uint32_t code, uint32_t key = 0) {
        uint32_t item = CtlFrameListAddItem(id, 0, code, CtlFrameListTestItemProc, nullptr);
        FrameSetUserData(item, key);
        return item;
    }
    // The codes in child order.
    std::string Order(uint32_t id) {
        // The walk goes from code to code and ends when no item comes back. The codes are joined
        // without a separator, so only single-digit codes read back clearly.
        std::string order;
        uint32_t code = 0;
        uint32_t item = 0;
        CtlFrameListGetItemRelative(id, CTL_FRAMELIST_FIRST, 0, &item, &code);
        while (item) {
            order += std::to_string(code);
            CtlFrameListGetItemRelative(id, CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return order;
    }
    // The layout pass runs first so that the rectangle is current. y grows upward, so y2 is the
    // upper edge: in a list 100 high the first item's top is 100.
    float Top(uint32_t id, uint32_t code) {
        IFrameLayoutPass();
        return CtlFrameListGetItemRect(id, code).y2;
    }

    uint32_t m_parent = 0;
    std::string m_told;
};

TEST_F(CtlFrameListTest, ItemsAddedUnderASortHandlerTakeTheirPlace) {
    uint32_t id = List(0);
    // Both outputs start at 7 to show that the lookup in an empty list overwrites them with 0.
    uint32_t code = 7;
    uint32_t item = 7;
    CtlFrameListGetItemRelative(id, CTL_FRAMELIST_FIRST, 0, &item, &code);
    EXPECT_EQ(item, 0u);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(CtlFrameListIsEmpty(id));
    CtlFrameListSetSortHandler(id, CtlFrameListTestByCode);
    for (uint32_t c : {3u, 1u, 2u, 5u, 4u, 0u})
        Add(id, c);
    EXPECT_EQ(Order(id), "012345");
    // From 012345, moving 0 to the end gives 123450, and moving 5 in front of 2 gives 152340. A
    // handler being set does not undo moves made by hand; the explicit sort does.
    CtlFrameListMoveItem(id, 0, CTL_FRAMELIST_LAST, 0);
    CtlFrameListMoveItem(id, 5, CTL_FRAMELIST_PREV, 2);
    EXPECT_EQ(Order(id), "152340");
    CtlFrameListSort(id);
    EXPECT_EQ(Order(id), "012345");
}

TEST_F(CtlFrameListTest, TheSortKeepsTheOrderOfItemsTheHandlerDoesNotTellApart) {
    uint32_t id = List(0);
    // Sorted by key, code 4 (key 0) comes first, then 1 and 3 (key 1), then 0, 2 and 5 (key 2),
    // each group in the order it was added. Setting the handler is enough to sort the items
    // already there.
    const uint32_t keys[] = {2, 1, 2, 1, 0, 2};
    for (uint32_t c = 0; c < 6; ++c)
        Add(id, c, keys[c]);
    CtlFrameListSetSortHandler(id, CtlFrameListTestByKey);
    EXPECT_EQ(Order(id), "413025");
}

TEST_F(CtlFrameListTest, ItemsStackFromTheTopAndAHiddenItemKeepsItsPlaceOnlyWhenAllItemsCount) {
    struct Case {
        uint32_t style;
        float thirdTop;
    };
    // The tops start at 100, 90 and 80. With the middle item hidden the third moves up to 90, or
    // stays at 80 when hidden items count.
    const Case cases[] = {{0, 90}, {CTL_FRAMELIST_STYLE_ALL_ITEMS, 80}};
    for (const Case& c : cases) {
        uint32_t id = List(c.style);
        for (uint32_t code = 0; code < 3; ++code)
            Add(id, code);
        EXPECT_FLOAT_EQ(Top(id, 2), 80) << c.style;
        CtlFrameListShowItem(id, 1, false);
        EXPECT_FALSE(CtlFrameListIsItemShown(id, 1));
        FrameInvalidateLayout(id);
        EXPECT_FLOAT_EQ(Top(id, 2), c.thirdTop) << c.style;
        uint32_t shown = 0;
        // From code 0 the next shown item is 2, because the hidden 1 is skipped. The frame output
        // may be null when only the code is wanted.
        CtlFrameListGetShownItemRelative(id, CTL_FRAMELIST_NEXT, 0, nullptr, &shown);
        EXPECT_EQ(shown, 2u);
        FrameDestroy(id);
    }
}

TEST_F(CtlFrameListTest, ItMeasuresAsWideAsOfferedUnlessToldToFitItsItems) {
    struct Case {
        uint32_t style;
        float width;
    };
    // Two items of 20 by 10 stack to a height of 20 in both cases; only the width differs, the 300
    // offered or the items' own 20.
    const Case cases[] = {{0, 300}, {CTL_FRAMELIST_STYLE_FIT_WIDTH, 20}};
    for (const Case& c : cases) {
        uint32_t id = List(c.style);
        Add(id, 0);
        Add(id, 1);
        Vec2 size = {0, 0};
        FrameMeasure(&size, id, Vec2{300, 300});
        EXPECT_FLOAT_EQ(size.x, c.width) << c.style;
        EXPECT_FLOAT_EQ(size.y, 20) << c.style;
    }
}

TEST_F(CtlFrameListTest, TheSelectionMovesToAShownNeighbourWhenItsItemGoes) {
    struct Case {
        uint32_t style;
        uint32_t removed;  // the selected item
        std::string told;
    };
    // Removing 1 hands the selection to the next item, 2. Removing 2, the last, falls back to the
    // one before it, 1. Without the style the selection is only cleared, so no 8 follows the 7.
    const Case cases[] = {
        {CTL_FRAMELIST_STYLE_KEEP_SELECTION, 1, "7.1 8.2 "},
        {CTL_FRAMELIST_STYLE_KEEP_SELECTION, 2, "7.2 8.1 "},
        {0, 1, "7.1 "},
    };
    for (const Case& c : cases) {
        uint32_t id = List(c.style, true);
        for (uint32_t code = 0; code < 3; ++code)
            Add(id, code);
        CtlFrameListSelect(id, c.removed);
        // Selecting the item was itself told to the parent, so the log is emptied to leave only
        // what the removal causes.
        m_told.clear();
        CtlFrameListRemoveItem(id, c.removed);
        EXPECT_EQ(m_told, c.told) << c.style << " " << c.removed;
        FrameDestroy(id);
    }
    // Code 4 is selected on arrival as the only item; adding 5 tells nothing more.
    uint32_t first = List(CTL_FRAMELIST_STYLE_SELECT_FIRST, true);
    m_told.clear();
    Add(first, 4);
    Add(first, 5);
    EXPECT_EQ(m_told, "8.4 ");
    CtlFrameListSelection selection = CtlFrameListGetSelection(first);
    EXPECT_EQ(selection.hasSelection, 1u);
    EXPECT_EQ(selection.code, 4u);
    // Hiding 5 leaves the selection on 4, and an attempt to select the hidden item must then trip
    // the assertion.
    CtlFrameListShowItem(first, 5, false);
    EXPECT_ASSERTION(CtlFrameListSelect(first, 5), "FrameIsShown(itemFrameId)");
}

}  // namespace
