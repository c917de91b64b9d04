#include "ui/uiframequeue.h"

#include <gtest/gtest.h>

#include <vector>

#include "testkit/death.h"
#include "testkit/logcapture.h"

namespace {

// The control messages the queued frames heard, as (frame, message).
struct QueueHeard {
    uint32_t frame;
    uint32_t msgId;
};
std::vector<QueueHeard> s_queueHeard;
std::vector<uint32_t> s_queueChanges;
uint32_t s_queueMayHide = 1;

uint32_t QueuedPanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_FRAME_QUEUE_MSG_SHOWN:
    case UI_FRAME_QUEUE_MSG_WAITING: s_queueHeard.push_back({hdr->frameId, hdr->msgId}); return 0;
    case UI_FRAME_QUEUE_MSG_MAY_HIDE:
        s_queueHeard.push_back({hdr->frameId, hdr->msgId});
        *static_cast<uint32_t*>(result) = s_queueMayHide;
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t QueueListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_FRAME_QUEUE_CHANGED)
        return FrameDefProc(hdr, data, result);
    s_queueChanges.push_back(*static_cast<const uint32_t*>(data));
    return 0;
}

class UiFrameQueueTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_queueHeard.clear();
        s_queueChanges.clear();
        s_queueMayHide = 1;
        m_screen = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
        m_listener = FrameCreate(m_screen, 0, 0, QueueListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_FRAME_QUEUE_CHANGED);
    }
    void TearDown() override { FrameDestroy(m_screen); }

    uint32_t Queue(uint32_t priority, uint32_t style = 0) {
        return FrameCreate(m_screen, style, 10 + priority, UiFrameQueueProc, &priority, nullptr);
    }
    static uint32_t Add(uint32_t queue, uint32_t code) {
        UiPlacementItem item = {0, code, QueuedPanelProc, nullptr};
        uint32_t frame = 0;
        FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &item, &frame);
        return frame;
    }
    static uint32_t Ask(uint32_t frame, uint32_t query) {
        uint32_t answer = 7;
        FrameNotify(frame, query, frame, &answer);
        return answer;
    }
    static bool Heard(uint32_t frame, uint32_t msgId) {
        for (const QueueHeard& heard : s_queueHeard) {
            if (heard.frame == frame && heard.msgId == msgId)
                return true;
        }
        return false;
    }

    uint32_t m_screen = 0;
    uint32_t m_listener = 0;
};

// The first frame shows at once; the second waits until the first is done or goes.
TEST_F(UiFrameQueueTest, TheSecondFrameWaitsForTheFirst) {
    for (uint32_t leaving : {uint32_t(UI_FRAME_QUEUE_NOTIFY_DONE), uint32_t(FRAME_NOTIFY_DESTROYING)}) {
        const uint32_t queue = Queue(0);
        const uint32_t first = Add(queue, 1);
        const uint32_t second = Add(queue, 2);
        EXPECT_TRUE(FrameIsShown(first));
        EXPECT_TRUE(Heard(first, UI_FRAME_QUEUE_MSG_SHOWN));
        EXPECT_TRUE(Heard(first, UI_FRAME_QUEUE_MSG_WAITING));
        EXPECT_FALSE(FrameIsShown(second));
        EXPECT_EQ(Ask(first, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN), 1u);
        EXPECT_EQ(Ask(second, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN), 0u);
        EXPECT_EQ(Ask(first, UI_FRAME_QUEUE_NOTIFY_IS_BEHIND), 1u);
        if (leaving == FRAME_NOTIFY_DESTROYING)
            FrameDestroy(first);
        else
            FrameNotify(first, leaving, first, nullptr);
        EXPECT_TRUE(FrameIsShown(second)) << leaving;
        EXPECT_EQ(Ask(second, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN), 1u);
        EXPECT_EQ(Ask(second, UI_FRAME_QUEUE_NOTIFY_IS_BEHIND), 0u);
        FrameDestroy(queue);
    }
}

namespace {

// A panel with nothing to show leaves the queue while it is being made.
uint32_t EmptyPanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE)
        FrameNotify(hdr->frameId, UI_FRAME_QUEUE_NOTIFY_DONE, hdr->frameId, nullptr);
    return QueuedPanelProc(hdr, data, result);
}

}  // namespace

// A frame that left the queue as it was made is not shown, and the next one's turn is not blocked.
TEST_F(UiFrameQueueTest, AFrameThatLeftWhileMadeIsNotShown) {
    const uint32_t queue = Queue(0);
    UiPlacementItem item = {0, 1, EmptyPanelProc, nullptr};
    uint32_t empty = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_ADD, &item, &empty);
    ASSERT_NE(empty, 0u);
    EXPECT_FALSE(FrameIsShown(empty));
    EXPECT_FALSE(Heard(empty, UI_FRAME_QUEUE_MSG_SHOWN));
    const uint32_t next = Add(queue, 2);
    EXPECT_TRUE(FrameIsShown(next));
}

// A higher priority goes first, then the oldest of the lower one; queuing order decides within one.
TEST_F(UiFrameQueueTest, HigherPrioritiesShowFirst) {
    const uint32_t low = Queue(1);
    const uint32_t high = Queue(5);
    const uint32_t shownFirst = Add(low, 1);
    const uint32_t olderLow = Add(low, 2);
    const uint32_t high1 = Add(high, 1);
    const uint32_t high2 = Add(high, 2);
    const uint32_t order[] = {shownFirst, high1, high2, olderLow};
    for (uint32_t step = 0; step < 4; ++step) {
        for (uint32_t frame : order)
            EXPECT_EQ(FrameIsShown(frame), frame == order[step]) << "step " << step;
        FrameNotify(order[step], UI_FRAME_QUEUE_NOTIFY_DONE, order[step], nullptr);
    }
    EXPECT_EQ(s_queueChanges, (std::vector<uint32_t>{1, 0, 1, 0, 1, 0, 1, 0}));
}

// Hiding leaves the frame queued and shows nothing else; leaving the queue shows the next one.
TEST_F(UiFrameQueueTest, HidingTheShownFrameShowsNoOther) {
    const uint32_t queue = Queue(0);
    const uint32_t first = Add(queue, 1);
    const uint32_t second = Add(queue, 2);
    FrameNotify(first, UI_FRAME_QUEUE_NOTIFY_HIDE, first, nullptr);
    EXPECT_FALSE(FrameIsShown(first));
    EXPECT_FALSE(FrameIsShown(second));
    EXPECT_EQ(Ask(first, UI_FRAME_QUEUE_NOTIFY_IS_SHOWN), 1u);
    FrameNotify(first, UI_FRAME_QUEUE_NOTIFY_LEAVE, first, nullptr);
    EXPECT_TRUE(FrameIsShown(second));
    // Queued again, it waits behind the second.
    FrameNotify(first, UI_FRAME_QUEUE_NOTIFY_ENQUEUE, first, nullptr);
    EXPECT_FALSE(FrameIsShown(first));
    FrameNotify(second, UI_FRAME_QUEUE_NOTIFY_DONE, second, nullptr);
    EXPECT_TRUE(FrameIsShown(first));
}

// Closing asks the shown frame whether it may go; a hidden one is destroyed outright.
TEST_F(UiFrameQueueTest, ClosingAsksTheShownFrame) {
    const uint32_t queue = Queue(0);
    const uint32_t first = Add(queue, 1);
    const uint32_t second = Add(queue, 2);
    const uint32_t third = Add(queue, 3);
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_CLOSE_CHILD, reinterpret_cast<void*>(uintptr_t(3)), nullptr);
    EXPECT_FALSE(FrameIsValid(third));
    s_queueMayHide = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_CLOSE_CHILD, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    EXPECT_TRUE(Heard(first, UI_FRAME_QUEUE_MSG_MAY_HIDE));
    EXPECT_TRUE(FrameIsShown(first));
    EXPECT_TRUE(FrameIsShown(second));
    uint32_t found = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_GET_CHILD, reinterpret_cast<void*>(uintptr_t(2)), &found);
    EXPECT_EQ(found, second);
}

// A queue frame of style 0x1000 goes with its last frame.
TEST_F(UiFrameQueueTest, AQueueMayGoWithItsLastFrame) {
    const uint32_t queue = Queue(0, 0x1000);
    const uint32_t first = Add(queue, 1);
    const uint32_t second = Add(queue, 2);
    FrameDestroy(first);
    EXPECT_TRUE(FrameIsValid(queue));
    FrameDestroy(second);
    EXPECT_FALSE(FrameIsValid(queue));
}

// Destroying a queue whose frame is shown passes the turn to another queue.
TEST_F(UiFrameQueueTest, AQueueGoingPassesTheTurnOn) {
    const uint32_t high = Queue(5);
    const uint32_t low = Queue(1);
    Add(high, 1);
    Add(high, 2);
    const uint32_t waiting = Add(low, 1);
    FrameDestroy(high);
    EXPECT_TRUE(FrameIsShown(waiting));
}

// A flood keeps the shown frame and the newest waiting ones; the oldest waiting ones go, said once.
TEST_F(UiFrameQueueTest, AFloodKeepsTheNewestWaitingFrames) {
    const uint32_t flood = 3 * UI_FRAME_QUEUE_WAITING_MAX + 5;
    const uint32_t queue = Queue(0);
    CTestLogCapture log;
    std::vector<uint32_t> frames;
    for (uint32_t code = 1; code <= flood; ++code)
        frames.push_back(Add(queue, code));
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(FrameIsShown(frames[0]));
    uint32_t children = 0;
    for (uint32_t child = FrameGetRelative(queue, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(queue, FRAME_REL_NEXT_SIBLING, child))
        ++children;
    EXPECT_EQ(children, 1 + UI_FRAME_QUEUE_WAITING_MAX);
    const uint32_t firstKept = flood - UI_FRAME_QUEUE_WAITING_MAX;
    for (uint32_t i = 1; i < flood; ++i)
        EXPECT_EQ(FrameIsValid(frames[i]), i >= firstKept) << i;
    // The turn passes on to the oldest kept frame, in the order they came.
    for (uint32_t i : {0u, firstKept, firstKept + 1}) {
        FrameNotify(frames[i], UI_FRAME_QUEUE_NOTIFY_DONE, frames[i], nullptr);
        EXPECT_TRUE(FrameIsShown(frames[i == 0 ? firstKept : i + 1])) << i;
    }
    FrameDestroy(queue);
}

TEST(UiFrameQueueDeathTest, AQueueNeedsItsPriority) {
    EXPECT_ASSERTION(FrameCreate(0, 0, 1, UiFrameQueueProc, nullptr, nullptr), "msg.createParam");
}

}  // namespace
