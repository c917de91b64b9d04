/*
 * Tests the sort control inside a real parent frame whose procedure records the notifications it
 * receives. Each test opens the control through the fixture, which also runs a layout pass, and
 * then inspects its children or sends a notification as the list would. The recorded notes and the
 * sort preference outlive a single test, so the fixture empties the notes before each one and
 * resets the preference after it.
 */
#include "ui/char/uichsort.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctldroplist.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtext.h"

namespace {

std::vector<FrameNotifyRecord> s_sortNotes;

uint32_t SortParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Ids below FRAME_NOTIFY_EX are swallowed without being recorded, so the tests can count
        // the control's own notifications exactly.
        if (note.notifyId >= FRAME_NOTIFY_EX)
            s_sortNotes.push_back(note);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class UiChSortTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_sortNotes.clear();
        m_parent = FrameCreate(0, 0, 0, SortParentProc, nullptr, nullptr);
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{600, 200});
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        PrefSetEnum(UI_CHAR_SORT_PREF, 0);
    }
    uint32_t Open() {
        uint32_t sort = FrameCreate(m_parent, 0, 23, UiCharSortProc, nullptr, nullptr);
        FrameSetRect(sort, Vec2{10, 10}, Vec2{400, 40});
        // Child rectangles are read straight after Open, so the layout has to be done before it
        // returns.
        IFrameLayoutPass();
        return sort;
    }

    uint32_t m_parent = 0;
};

// The list offers the three orders and starts at the one the preference holds.
TEST_F(UiChSortTest, StartsAtTheSavedOrder) {
    for (uint32_t order = 0; order < UI_CHAR_SORT_ORDERS; ++order) {
        // The preference must be set before Open, because the control reads it only while it is
        // being created. That is also why each round builds a new control.
        PrefSetEnum(UI_CHAR_SORT_PREF, int32_t(order));
        uint32_t sort = Open();
        uint32_t list = FrameGetChild(sort, UI_CHAR_SORT_CHILD_LIST);
        EXPECT_EQ(CtlDropListGetCount(list), UI_CHAR_SORT_ORDERS);
        EXPECT_EQ(CtlDropListGetSelection(list), order);
        FrameDestroy(sort);
    }
}

// The player's pick reaches the parent as the control's own notification, value unchanged.
TEST_F(UiChSortTest, PassesThePickOn) {
    uint32_t sort = Open();
    // Notifying from the list's frame takes the same route as a pick. The control has to swap the
    // list's child code 0 for its own 23, the code given in Open.
    FrameNotify(FrameGetChild(sort, UI_CHAR_SORT_CHILD_LIST), UI_CHAR_SORT_NOTIFY_PICKED, 2, nullptr);
    ASSERT_EQ(s_sortNotes.size(), 1u);
    EXPECT_EQ(s_sortNotes[0].childCode, 23u);
    EXPECT_EQ(s_sortNotes[0].notifyId, UI_CHAR_SORT_NOTIFY_PICKED);
    EXPECT_EQ(s_sortNotes[0].value, 2u);
}

// The label stands left of the list, half a line apart (the test's strings are empty).
TEST_F(UiChSortTest, LabelThenGapThenList) {
    uint32_t sort = Open();
    Vec2 labelAt = {}, labelSize = {}, listAt = {}, listSize = {};
    FrameGetRects(FrameGetChild(sort, UI_CHAR_SORT_CHILD_LABEL), &labelAt, &labelSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(sort, UI_CHAR_SORT_CHILD_LIST), &listAt, &listSize, nullptr, nullptr);
    EXPECT_EQ(labelAt.x, 0);
    // The tolerance of one unit allows for rounding of the half line height.
    EXPECT_NEAR(listAt.x - (labelAt.x + labelSize.x), FrameGetFontHeight(sort) / 2, 1);
    EXPECT_GT(listSize.x, 0);
}

}  // namespace
