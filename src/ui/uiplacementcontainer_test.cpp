/*
 * Places one item of fixed size in a placement container, moves the container about the screen,
 * and checks where the item ends up inside it. Further tests look the item up by its child code,
 * remove it, and expect an assertion when the code to remove does not exist. Positions are
 * relative to the container, with y pointing upward.
 */
#include "ui/uiplacementcontainer.h"

#include <gtest/gtest.h>

#include "engine/frame/frameint.h"
#include "testkit/death.h"

namespace {

// These sizes leave 70 across and 60 up, with halves of 35 and 30, so each alignment gives a
// different number on each axis and swapped axes would show.
const Vec2 PLACEMENT_ITEM_SIZE = {30, 20};
const Vec2 PLACEMENT_CONTAINER_SIZE = {100, 80};

// Measures the same size whatever room is offered, which keeps the expected positions fixed.
uint32_t PlacementItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_MEASURE) {
        *static_cast<FrameMsgMeasure*>(data)->result = PLACEMENT_ITEM_SIZE;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

class UiPlacementContainerTest : public ::testing::Test {
protected:
    // Builds screen, container (code 1) and item (code 7), in that order, since each frame needs
    // its parent's id.
    void SetUp() override {
        m_screen = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
        m_container = FrameCreate(m_screen, 0, 1, UiPlacementContainerProc, nullptr, nullptr);
        m_item = UiPlacementContainerAddItem(m_container, {0, 7, PlacementItemProc, nullptr});
    }
    void TearDown() override { FrameDestroy(m_screen); }

    // Where the item lies in the container after the container went to `at` of the screen.
    Vec2 ItemAfterMoveTo(Vec2 at) {
        FrameSetRect(m_container, at, PLACEMENT_CONTAINER_SIZE);
        // A move only marks the container's layout as outdated when its edge flags change; the
        // second pass lets that new layout take place before the position is read.
        IFrameLayoutPass();
        IFrameLayoutPass();
        // No case expects a negative position, so a read that writes nothing fails the test.
        Vec2 position = {-1, -1};
        FrameGetRects(m_item, &position, nullptr, nullptr, nullptr);
        return position;
    }

    uint32_t m_screen = 0;
    uint32_t m_container = 0;
    uint32_t m_item = 0;
};

// The items follow the container's nearest corner, side or the centre at once.
TEST_F(UiPlacementContainerTest, ItemsLineUpWithTheNearestEdges) {
    const Vec2 root = FrameGetRootSize();
    // Each case pairs the container's position with the item's expected offset. In the top right
    // corner it is 100 - 30 = 70 and 80 - 20 = 60.
    const struct {
        Vec2 at;
        Vec2 item;
    } cases[] = {
        {{0, 0}, {0, 0}},
        {{(root.x - 100) / 2, (root.y - 80) / 2}, {35, 30}},
        {{root.x - 100, (root.y - 80) / 2}, {70, 30}},
        {{root.x - 100, root.y - 80}, {70, 60}},
        {{0, root.y - 80}, {0, 60}},
    };
    for (const auto& c : cases) {
        const Vec2 item = ItemAfterMoveTo(c.at);
        EXPECT_FLOAT_EQ(item.x, c.item.x) << c.at.x << "," << c.at.y;
        EXPECT_FLOAT_EQ(item.y, c.item.y) << c.at.x << "," << c.at.y;
    }
}

TEST_F(UiPlacementContainerTest, ItemsAreFoundByCodeAndRemoved) {
    EXPECT_EQ(UiPlacementContainerGetItem(m_container, 7), m_item);
    EXPECT_EQ(UiPlacementContainerGetItem(m_container, 8), 0u);
    // Removing answers nothing, so a null result is fine here; the get message asserts on one.
    FrameSendMessage(m_container, UI_PLACEMENT_MSG_REMOVE_ITEM, reinterpret_cast<void*>(uintptr_t(7)), nullptr);
    EXPECT_FALSE(FrameIsValid(m_item));
}

// The container has no items, so the lookup of code 8 yields 0 and trips the assertion in
// PlacementItemFrame.
TEST(UiPlacementContainerDeathTest, RemovingAMissingItemIsOurFault) {
    EXPECT_ASSERTION(
        {
            const uint32_t container = FrameCreate(0, 0, 1, UiPlacementContainerProc, nullptr, nullptr);
            FrameSendMessage(container, UI_PLACEMENT_MSG_REMOVE_ITEM, reinterpret_cast<void*>(uintptr_t(8)), nullptr);
        },
        "itemFrame");
}

}  // namespace
