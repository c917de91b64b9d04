/*
 * Drives a frame tree through its calls and checks which messages reach which class, in what
 * order, and which ids stay valid afterwards. In the fixture tests, Create makes a frame, On
 * installs a handler for one message of one frame, and TakeTrace returns the messages heard so far
 * and empties the record. A handler that returns true ends the message there; false lets it go on
 * to the class below. Later tests cover time smoothing, child and depth order, marker walks, popup
 * stacking and the assertions that stop misuse.
 */
#include "engine/frame/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/death.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frame_test.h"
#include "engine/gr/ddi.h"

namespace {

// --- Creation and destruction: the fixed message order ---

TEST_F(FrameTest, CreationAndDestructionSendTheirMessagesInTheFixedOrder) {
    uint32_t parent = Create();
    // Drops the messages of the parent's own creation, so that the next trace starts with the
    // child.
    TakeTrace();

    // In a trace entry the letter is the class, the number is the message, and the number after
    // the dot is the notification. So "B:46.2" is the base class of the parent hearing
    // notification 2 from its child. There is no B:5 here because the parent has already brought
    // the base procedure into use.
    uint32_t child = FrameCreate(parent, 0, 7, FrameTestDerivedProc, nullptr, nullptr);
    // The first use of each procedure initialises it before its base query; the classes are
    // created most basic first; the child hears of its creation before its parent does.
    // (D passes what it receives down to B.)
    EXPECT_EQ(TakeTrace(), "D:5 D:4 B:4 B:9 D:9 D:47.2 B:47.2 B:46.2 D:10 B:10 ");

    // The grandchild has only the base class, but its parent has both, so message 46 shows up as D
    // and then B.
    uint32_t grandchild = Create(child);
    EXPECT_EQ(TakeTrace(), "B:4 B:9 B:47.2 D:46.2 B:46.2 B:10 ");

    // Read in order: the child hears 47.3 in both classes, the parent hears 46.3, then the
    // grandchild goes through the same steps with the child as the parent. The grandchild's 11
    // therefore comes before the child's two.
    FrameDestroy(child);
    // The child tells its parent first; its own children go before its classes hear message 11,
    // the most derived class first.
    EXPECT_EQ(TakeTrace(), "D:47.3 B:47.3 B:46.3 B:47.3 D:46.3 B:46.3 B:11 D:11 B:11 ");
    EXPECT_FALSE(FrameIsValid(child));
    EXPECT_FALSE(FrameIsValid(grandchild));
    EXPECT_TRUE(FrameIsValid(parent));
}

TEST_F(FrameTest, ProceduresAreInitialisedOnceAndShutDownAfterTheLastFrame) {
    Create();
    Create();
    // The derived procedure brings in the base procedure again, which must not initialise it a
    // second time.
    FrameCreate(0, 0, 0, FrameTestDerivedProc, nullptr, nullptr);
    std::string trace = TakeTrace();
    // Equal first and last positions mean at most one match, and this also holds when there is
    // none. The check against npos rules that case out.
    EXPECT_EQ(trace.find("B:5"), trace.rfind("B:5"));
    EXPECT_NE(trace.find("B:5"), std::string::npos);

    IFrameRootDestroy();
    trace = TakeTrace();
    EXPECT_EQ(trace.find("B:6"), trace.rfind("B:6"));
    EXPECT_EQ(trace.find("D:6"), trace.rfind("D:6"));
    EXPECT_NE(trace.find("D:6"), std::string::npos);
    // Message 6 ends the trace: it comes after every frame, the root included, is gone.
    EXPECT_EQ(trace.rfind(":6 ") + 3, trace.size());
    // Puts a root back, because the test has just destroyed the one it started with.
    IFrameRootCreate();
}

TEST_F(FrameTest, IdsOfDestroyedFramesStayParkedUntilTheNextTimeStep) {
    uint32_t first = Create();
    FrameDestroy(first);
    EXPECT_FALSE(FrameIsValid(first));
    // The first id is free but still parked, so a stale copy of it cannot yet refer to a new
    // frame.
    uint32_t second = Create();
    EXPECT_NE(second, first);

    // The step has to be longer than zero: a step that smooths to nothing releases no parked id.
    IFrameTimeStep(16);
    EXPECT_EQ(Create(), first);
}

TEST_F(FrameTest, DestructionIsIgnoredForIdsNoLongerValid) {
    uint32_t frame = Create();
    FrameDestroy(frame);
    // A second destruction is ignored, while a query such as FrameGetParent asserts on an id it
    // cannot validate.
    FrameDestroy(frame);
    FrameDestroyChildren(frame);
    EXPECT_FALSE(FrameIsValid(frame));
    EXPECT_FALSE(FrameIsValid(0));
}

TEST_F(FrameTest, AFrameDestroyedByItsCreatedMessageLeavesAnInvalidId) {
    uint32_t parent = Create();
    // The handler needs no check of the notification: the first one the parent hears is the
    // creation of the child, which is sent before message 10. The destruction then notifies the
    // parent again, and that nested FrameDestroy changes nothing.
    On(parent, FRAME_MSG_NOTIFY, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        FrameDestroy(static_cast<FrameNotifyRecord*>(data)->childId);
        return true;
    });
    TakeTrace();
    // Creation can end with a frame that is already gone, so code that creates frames under a
    // parent able to do this has to check the id before using it.
    uint32_t child = Create(parent);
    EXPECT_FALSE(FrameIsValid(child));
    // The child never received message 10.
    EXPECT_EQ(TakeTrace().find("B:10"), std::string::npos);
}

TEST_F(FrameTest, AParentDestroyingItsChildFromNotificationThreeDestroysItOnce) {
    uint32_t parent = Create();
    uint32_t child = Create(parent);
    On(parent, FRAME_MSG_NOTIFY, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        FrameNotifyRecord* record = static_cast<FrameNotifyRecord*>(data);
        // The destruction is already under way when this call is made, so it must not start over.
        // The trace shows this: one 47.3, one 46.3 and one 11.
        if (record->notifyId == FRAME_NOTIFY_DESTROYING)
            FrameDestroy(record->childId);
        return true;
    });
    TakeTrace();
    FrameDestroy(child);
    EXPECT_EQ(TakeTrace(), "B:47.3 B:46.3 B:11 ");
    EXPECT_FALSE(FrameIsValid(child));
}

TEST_F(FrameTest, ChildrenAreDestroyedLastFirst) {
    uint32_t parent = Create();
    std::vector<uint32_t> gone;
    for (int i = 0; i < 3; ++i) {
        uint32_t child = Create(parent);
        On(child, FRAME_MSG_DESTROY, [&gone](const FrameMsgHdr* hdr, void*, void*, uint32_t*) {
            gone.push_back(hdr->frameId);
            // Returning false leaves the message to the frame's class, so recording the order does
            // not replace the normal handling.
            return false;
        });
    }
    // The ends are read before the destruction, since the children cannot be asked for afterwards.
    uint32_t first = FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0);
    uint32_t last = FrameGetRelative(parent, FRAME_REL_LAST_CHILD, 0);
    FrameDestroyChildren(parent);
    ASSERT_EQ(gone.size(), 3u);
    EXPECT_EQ(gone.front(), last);
    EXPECT_EQ(gone.back(), first);
    EXPECT_TRUE(FrameIsValid(parent));
}

TEST_F(FrameTest, CloseCanBeVetoedByTheFrameOrItsParent) {
    uint32_t parent = Create();
    uint32_t child = Create(parent);
    // A nonzero value written through the result pointer vetoes the close, and the frame stays
    // alive.
    On(child, FRAME_MSG_CLOSE_QUERY, [](const FrameMsgHdr*, void*, void* result, uint32_t*) {
        *static_cast<uint32_t*>(result) = 1;
        return true;
    });
    FrameClose(child);
    EXPECT_TRUE(FrameIsValid(child));

    // The child's veto is removed, so that the parent's veto is tested alone.
    FrameTestHandlers().clear();
    On(parent, FRAME_MSG_NOTIFY, [](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        FrameNotifyRecord* record = static_cast<FrameNotifyRecord*>(data);
        // The parent has the same say through the notification: value2 holds the address of the
        // result as an integer. The check of notifyId matters because value2 is written through as
        // a pointer.
        if (record->notifyId == FRAME_NOTIFY_CLOSE)
            *reinterpret_cast<uint32_t*>(record->value2) = 1;
        return true;
    });
    FrameClose(child);
    EXPECT_TRUE(FrameIsValid(child));

    FrameTestHandlers().clear();
    // With nobody objecting, closing a frame destroys it.
    FrameClose(child);
    EXPECT_FALSE(FrameIsValid(child));
}

TEST_F(FrameTest, StylesSetTheInitialHiddenAndDisabledState) {
    uint32_t frame = Create(0, FRAME_STYLE_HIDDEN | FRAME_STYLE_DISABLED);
    EXPECT_FALSE(FrameIsShown(frame));
    EXPECT_FALSE(FrameIsEnabled(frame));
    EXPECT_FALSE(FrameIsDestroying(frame));
}

// --- Messages ---

TEST_F(FrameTest, SendReachesTheMostDerivedClassAndDefProcWalksDown) {
    uint32_t frame = FrameCreate(0, 0, 0, FrameTestDerivedProc, nullptr, nullptr);
    // The reserved field is 0 when the base class is called and nonzero for the derived class. The
    // derived class therefore answers false, the message walks down, and the base class supplies
    // the 11.
    On(frame, FRAME_MSG_EX, [](const FrameMsgHdr* hdr, void*, void*, uint32_t* answer) {
        *answer = hdr->reserved == 0 ? 11 : 0;
        return hdr->reserved == 0;  // only the base class answers
    });
    TakeTrace();
    EXPECT_EQ(FrameSendMessage(frame, FRAME_MSG_EX, nullptr, nullptr), 11u);
    EXPECT_EQ(TakeTrace(), "D:70 B:70 ");
    // From the most basic class there is nothing below.
    FrameTestHandlers().clear();
    // No handler writes an answer now, so the sender gets 0.
    EXPECT_EQ(FrameSendMessage(frame, FRAME_MSG_EX, nullptr, nullptr), 0u);
}

TEST_F(FrameTest, ClassSlotsCanBePushedReplacedAndPopped) {
    uint32_t frame = Create();
    TakeTrace();
    // The base class holds slot 0, so the pushed class gets index 1. Only the new class hears of
    // it: there is no base query and no second creation message for the base class.
    uint32_t index = FramePushClass(frame, FrameTestDerivedProc, 0x5);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(TakeTrace(), "D:5 D:9 ");
    EXPECT_TRUE(FrameHasClass(frame, FrameTestDerivedProc));

    // The first mask is set and the second is cleared: 0x5 without 0x1 is 0x4, and with 0x2 added
    // it is 0x6. The dispatchable flag read back below comes on top of these and is not part of
    // the caller's value.
    FrameSetClassFlags(frame, FrameTestDerivedProc, 0x2, 0x1);
    On(frame, FRAME_MSG_EX, [](const FrameMsgHdr* hdr, void*, void*, uint32_t* answer) {
        *answer = hdr->classFlags;
        return true;
    });
    EXPECT_EQ(FrameSendMessage(frame, FRAME_MSG_EX, nullptr, nullptr), CLASS_FLAG_DISPATCHABLE | 0x6);

    // A null procedure empties the slot and sends the old class message 11. The D:70 ahead of it
    // in the trace comes from the send above, which the derived class ended by returning true.
    FrameSetClass(frame, index, nullptr, 0);
    EXPECT_EQ(TakeTrace(), "D:70 D:11 ");
    EXPECT_FALSE(FrameHasClass(frame, FrameTestDerivedProc));
    FrameSendMessage(frame, FRAME_MSG_EX, nullptr, nullptr);
    EXPECT_EQ(TakeTrace(), "B:70 ");  // the emptied slot is skipped
    // Emptying a slot keeps its index in use; popping is the separate step that takes it away.
    FramePopClass(frame, index);
}

TEST_F(FrameTest, SendTextMessagePacksItsRecord) {
    uint32_t frame = Create();
    FrameTextMessage seen = {};
    On(frame, FRAME_MSG_EX + 1, [&seen](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        // The record is copied while the message is being handled, and the checks run on the copy.
        seen = *static_cast<FrameTextMessage*>(data);
        return true;
    });
    int marker = 0;
    // The numbers all differ, so a value packed into the wrong field would be noticed.
    FrameSendTextMessage(frame, FRAME_MSG_EX + 1, L"text", 1, MathRect{2, 3, 4, 5}, 6, 7, 8, &marker, nullptr);
    EXPECT_STREQ(seen.text, L"text");
    EXPECT_EQ(seen.value, 1u);
    EXPECT_EQ(seen.rect.y2, 5.0f);
    EXPECT_EQ(seen.value4, 8u);
    EXPECT_EQ(seen.data, &marker);
}

TEST_F(FrameTest, NotificationsStopWhenTheChildHandlesThem) {
    uint32_t parent = Create();
    uint32_t child = Create(parent);
    On(parent, FRAME_MSG_NOTIFY, [](const FrameMsgHdr*, void* data, void*, uint32_t* answer) {
        *answer = uint32_t(static_cast<FrameNotifyRecord*>(data)->value);
        return true;
    });
    TakeTrace();
    EXPECT_EQ(FrameNotify(child, FRAME_NOTIFY_EX, 42, nullptr), 42u);
    EXPECT_EQ(TakeTrace(), "B:47.6 B:46.6 ");

    // A notification goes to the child itself first, as message 47. A nonzero result there ends
    // it: the parent hears no 46, and FrameNotify returns 0 because nobody has answered.
    On(child, FRAME_MSG_NOTIFY_CHILD, [](const FrameMsgHdr*, void*, void* result, uint32_t*) {
        *static_cast<uint32_t*>(result) = 1;
        return true;
    });
    EXPECT_EQ(FrameNotify(child, FRAME_NOTIFY_EX, 42, nullptr), 0u);
    EXPECT_EQ(TakeTrace(), "B:47.6 ");
}

TEST_F(FrameTest, NotificationsOfTheRootsChildrenEndAtTheChild) {
    // The root has no classes, so nobody hears message 46.
    uint32_t child = Create();
    TakeTrace();
    EXPECT_EQ(FrameNotify(child, FRAME_NOTIFY_EX, 1, nullptr), 0u);
    EXPECT_EQ(TakeTrace(), "B:47.6 ");
}

TEST_F(FrameTest, BroadcastsReachSubscribersInOrderAndSkipThoseRemovedMeanwhile) {
    const uint32_t msg = 0x10000001;
    uint32_t a = Create();
    uint32_t b = Create();
    uint32_t c = Create();
    std::vector<uint32_t> called;
    auto record = [&called](const FrameMsgHdr* hdr, void*, void*, uint32_t*) {
        called.push_back(hdr->frameId);
        return true;
    };
    // On only says what a frame does with the message; a broadcast reaches the frame once it has
    // subscribed as well.
    On(b, msg, record);
    On(c, msg, record);
    On(a, msg, [&called, b, c](const FrameMsgHdr* hdr, void*, void* value, uint32_t*) {
        // The last argument of FrameBroadcast arrives in the pointer parameter as a plain integer,
        // not as an address.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(value), 5u);
        called.push_back(hdr->frameId);
        FrameUnsubscribe(b, msg);  // b's turn has not come: it is skipped
        FrameSubscribe(c, msg);    // already subscribed: no second call
        return true;
    });
    FrameSubscribe(a, msg);
    FrameSubscribe(b, msg);
    FrameSubscribe(c, msg);
    FrameBroadcast(msg, nullptr, 5);
    EXPECT_EQ(called, (std::vector<uint32_t>{a, c}));

    // A subscription made during a broadcast is first called by the next one.
    On(a, msg, record);
    called.clear();
    // b was unsubscribed in the first round, so this subscription puts it at the end of the list,
    // behind a and c. In the later rounds it is already there and the call adds nothing.
    On(c, msg, [&called, b](const FrameMsgHdr* hdr, void*, void*, uint32_t*) {
        called.push_back(hdr->frameId);
        FrameSubscribe(b, msg);
        return true;
    });
    FrameBroadcast(msg, nullptr, 5);
    EXPECT_EQ(called, (std::vector<uint32_t>{a, c}));
    called.clear();
    FrameBroadcast(msg, nullptr, 5);
    EXPECT_EQ(called, (std::vector<uint32_t>{a, c, b}));

    // Destroyed frames take their subscriptions with them.
    FrameDestroy(a);
    called.clear();
    FrameBroadcast(msg, nullptr, 5);
    EXPECT_EQ(called, (std::vector<uint32_t>{c, b}));
}

TEST_F(FrameTest, TheTimeStepPublishesItsSmoothedAndRawSeconds) {
    uint32_t frame = Create();
    std::vector<FrameMsgTime> seen;
    On(frame, FRAME_MSG_TIME, [&seen](const FrameMsgHdr*, void* data, void*, uint32_t*) {
        seen.push_back(*static_cast<FrameMsgTime*>(data));
        return true;
    });
    FrameSubscribe(frame, FRAME_MSG_TIME);
    // The step is given in milliseconds and published in seconds, so 300 becomes 0.3.
    IFrameTimeStep(300);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].raw, 0.3f);
}

// The input-method state record {road, open state, language} turns dialog mode on and
// antialiasing off in display mode 0 only for simplified Chinese on the imm32 road, and only while
// dialog mode is off.
TEST_F(FrameTest, ASimplifiedChineseInputMethodOnImm32TurnsTheDialogModeOn) {
    CFrameTestDevice device;
    // dialogBefore is the state set before the event; dialog and antialias are the values expected
    // after it. In the first row dialog goes from 0 to 1 and antialias from 4 to 0; the last row
    // keeps its 2 and its 4.
    const struct {
        const char* what;
        uint32_t road;
        uint32_t language;
        uint32_t dialogBefore;
        uint32_t dialog;
        uint32_t antialias;
    } cases[] = {
        {"simplified Chinese on imm32", 0, 3, 0, 1, 0},
        {"simplified Chinese on text services", 1, 3, 0, 0, 4},
        {"Japanese on imm32", 0, 4, 0, 0, 4},
        {"dialog mode already on", 0, 3, 2, 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both metrics are set again for each case, because the first case leaves them changed.
        GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_DIALOG_MODE, c.dialogBefore);
        GrDeviceSetModeMetric(nullptr, 0, GR_METRIC_ANTIALIAS, 4);
        // The open state stays 1 throughout; only the road and the language vary.
        const uint32_t record[3] = {c.road, 1, c.language};
        EventHdr hdr = {EVENT_MODE_REPLAYED, EVENT_IME_STATE, sizeof(record), nullptr, nullptr};
        IFrameOnImeState(&hdr, record);
        EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 0, GR_METRIC_DIALOG_MODE), c.dialog);
        EXPECT_EQ(GrDeviceGetModeMetric(nullptr, 0, GR_METRIC_ANTIALIAS), c.antialias);
    }
}

TEST(FrameTimeTest, ShortStepsAreSmoothedAndTheCarryKeepsTheSum) {
    // Steps of 16 ms come out small at first and grow to full length. The first hands out 2 ms and
    // carries 14. After eight steps 84 of the 128 ms are handed out, which leaves the 44 ms
    // checked at the end.
    const float expectedMs[8] = {2.0f, 5.5f, 8.3f, 10.6f, 12.5f, 14.0f, 15.1f, 16.0f};
    FrameSmoothing smoothing;
    float sum = 0;
    for (int step = 0; step < 8; ++step) {
        IFrameSmooth(&smoothing, 0.016f);
        sum += smoothing.smoothed;
        EXPECT_NEAR(smoothing.smoothed * 1000, expectedMs[step], 0.1f) << "step " << step;
        // The rule to keep: time handed out plus time carried equals the time that has passed, so
        // smoothing delays time but does not lose it.
        EXPECT_NEAR(sum + smoothing.carry, (step + 1) * 0.016f, 1e-6f);
    }
    EXPECT_NEAR(smoothing.carry * 1000, 44.0f, 1.0f);
}

TEST(FrameTimeTest, AFirstStepOfNothingIsNothing) {
    FrameSmoothing smoothing;
    IFrameSmooth(&smoothing, 0);
    EXPECT_EQ(smoothing.smoothed, 0.0f);  // so it publishes nothing and releases no parked id
}

TEST(FrameTimeTest, ALongStepHandsOverTheWholeCarry) {
    FrameSmoothing smoothing;
    smoothing.carry = 0.01f;
    smoothing.average = 0.02f;
    // A long step skips the smoothing: 0.3 plus the carried 0.01 gives 0.31. The average stays at
    // 0.02, so one long pause does not distort the short steps after it.
    IFrameSmooth(&smoothing, 0.3f);
    EXPECT_FLOAT_EQ(smoothing.smoothed, 0.31f);
    EXPECT_EQ(smoothing.carry, 0.0f);
    EXPECT_EQ(smoothing.average, 0.02f);
}

// --- Tree ---

TEST_F(FrameTest, ChildrenAreFoundByCodeTheEarliestFirst) {
    uint32_t parent = Create();
    uint32_t first = Create(parent, 0, 9);
    // Two children may share a code; the earlier one is found until it is destroyed, then the
    // later one.
    uint32_t second = Create(parent, 0, 9);
    EXPECT_EQ(FrameGetChild(parent, 9), first);
    EXPECT_EQ(FrameGetChild(parent, 8), 0u);
    FrameDestroy(first);
    EXPECT_EQ(FrameGetChild(parent, 9), second);
    EXPECT_EQ(FrameGetParent(second), parent);
    EXPECT_EQ(FrameGetParent(m_root), 0u);
    EXPECT_EQ(FrameGetChild(0, 0), parent);  // 0 reads as the root
}

TEST_F(FrameTest, ChildrenAreFoundByNameTheFirstKeepingIt) {
    uint32_t parent = Create();
    uint32_t first = FrameCreate(parent, 0, 0, FrameTestBaseProc, nullptr, L"Name");
    FrameCreate(parent, 0, 0, FrameTestBaseProc, nullptr, L"name");
    // Names are compared without regard to case, so "name" counts as a duplicate of "Name" and the
    // first child keeps it.
    EXPECT_EQ(IFrameChildByName(IFrameGet(parent), L"NAME")->msg.id, first);
    EXPECT_EQ(IFrameChildByName(IFrameGet(parent), L"other"), nullptr);
    // Only direct children are searched: the named frame is a grandchild of the root and is not
    // found from there.
    EXPECT_EQ(IFrameChildByName(IFrameRoot(), L"Name"), nullptr);
}

TEST_F(FrameTest, DepthOrderKeepsCreationOrderWithinADepth) {
    uint32_t parent = Create();
    uint32_t a = Create(parent);
    uint32_t b = Create(parent);
    uint32_t c = Create(parent);
    // Lower depths come first, so the depth order becomes c, a, b while the child order stays a,
    // b, c. A step past either end returns 0.
    FrameSetDepth(c, -1);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_DEPTH, 0), c);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_NEXT_DEPTH, c), a);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_NEXT_DEPTH, a), b);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_LAST_DEPTH, 0), b);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_PREV_DEPTH, c), 0u);
    // Child order is still creation order.
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0), a);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_LAST_CHILD, 0), c);
}

TEST_F(FrameTest, MovingInChildOrderLeavesDepthOrderAlone) {
    uint32_t parent = Create();
    uint32_t a = Create(parent);
    uint32_t b = Create(parent);
    uint32_t c = Create(parent);
    // With 0 as the other frame, the second argument picks the end: 1 is last, 0 is first. With a
    // frame given, 0 places the moved one right after it. The child order goes from a, b, c to b,
    // c, a, then b, a, c, and finally c, b, a.
    FrameMoveRelative(a, 1, 0);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0), b);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_LAST_CHILD, 0), a);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_DEPTH, 0), a);
    FrameMoveRelative(a, 0, b);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_NEXT_SIBLING, b), a);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_PREV_SIBLING, c), a);
    FrameMoveRelative(c, 0, 0);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0), c);
    EXPECT_TRUE(FrameIsAncestor(parent, a));
    // A frame counts as its own ancestor.
    EXPECT_TRUE(FrameIsAncestor(a, a));
    EXPECT_FALSE(FrameIsAncestor(a, parent));
    EXPECT_FALSE(FrameIsAncestor(a, 0));
}

// A marker steps past one child at a time in the direction of its relation code, the codes of a
// first or last child placing it; walks skip it; removing frames around it does not disturb it.
TEST_F(FrameTest, AMarkerStepsPastOneChildAtATimeAndSurvivesRemovals) {
    uint32_t parent = Create();
    uint32_t a = Create(parent);
    uint32_t b = Create(parent);
    uint32_t c = Create(parent);
    FrameSetDepth(c, -1);  // depth order c, a, b
    auto letter = [&](const Frame* frame) { return frame->msg.id == a ? 'a' : frame->msg.id == b ? 'b' : 'c'; };
    const struct {
        uint32_t first;
        uint32_t next;
        const char* order;
    } cases[] = {
        {FRAME_REL_FIRST_CHILD, FRAME_REL_NEXT_SIBLING, "abc"},
        {FRAME_REL_LAST_CHILD, FRAME_REL_PREV_SIBLING, "cba"},
        {FRAME_REL_FIRST_DEPTH, FRAME_REL_NEXT_DEPTH, "cab"},
        {FRAME_REL_LAST_DEPTH, FRAME_REL_PREV_DEPTH, "bac"},
    };
    // The children as a walk by relation codes finds them.
    auto walk = [&](uint32_t first, uint32_t next) {
        std::string order;
        for (uint32_t id = FrameGetRelative(parent, first, 0); id; id = FrameGetRelative(parent, next, id))
            order += letter(IFrameGet(id));
        return order;
    };
    // This points into the parent frame, so it is usable only while the parent exists.
    FrameRelation* relation = &IFrameGet(parent)->relation;
    for (const auto& steps : cases) {
        SCOPED_TRACE(steps.order);
        FrameRelation marker;
        std::string order;
        // The first call places the marker with a first or last code, and the following calls move
        // it on. The call that returns null also unlinks it from both lists, as checked after the
        // loop.
        for (Frame* frame = IFrameMarkerStep(relation, &marker, steps.first); frame;
             frame = IFrameMarkerStep(relation, &marker, steps.next)) {
            order += letter(frame);
            // The ordinary walks are repeated while the marker is linked among the children, to
            // show that it is not taken for a frame.
            EXPECT_EQ(walk(FRAME_REL_FIRST_CHILD, FRAME_REL_NEXT_SIBLING), "abc");
            EXPECT_EQ(walk(FRAME_REL_LAST_DEPTH, FRAME_REL_PREV_DEPTH), "bac");
        }
        EXPECT_EQ(order, steps.order);
        EXPECT_FALSE(marker.childLink.IsLinked() || marker.depthLink.IsLinked());
    }

    // A new child of depth 0 goes after every child of depth 0 whatever marker lies among them.
    FrameRelation marker;
    // The marker now lies behind c, ahead of the children of depth 0, where the insertion of d has
    // to pass it.
    EXPECT_EQ(IFrameMarkerStep(relation, &marker, FRAME_REL_FIRST_DEPTH)->msg.id, c);
    uint32_t d = Create(parent);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_LAST_DEPTH, 0), d);
    EXPECT_EQ(FrameGetRelative(parent, FRAME_REL_NEXT_DEPTH, c), a);

    // The frame just passed and the next one are destroyed: the walk goes on after them.
    EXPECT_EQ(IFrameMarkerStep(relation, &marker, FRAME_REL_NEXT_DEPTH)->msg.id, a);
    // The marker holds its own place in the list rather than a reference to a or b, so the next
    // step finds d.
    FrameDestroy(a);
    FrameDestroy(b);
    EXPECT_EQ(IFrameMarkerStep(relation, &marker, FRAME_REL_NEXT_DEPTH)->msg.id, d);
    EXPECT_EQ(IFrameMarkerStep(relation, &marker, FRAME_REL_NEXT_DEPTH), nullptr);
    EXPECT_ASSERTION(IFrameMarkerStep(relation, nullptr, FRAME_REL_FIRST_CHILD), "marker");
    // The null return has unlinked the marker, so it has no place to step from. It has to be
    // placed again with a first or last code.
    EXPECT_ASSERTION(IFrameMarkerStep(relation, &marker, FRAME_REL_NEXT_SIBLING), "marker");
}

class FramePopupTest : public FrameTest {
protected:
    // Creates a popup that records each activation message it gets. The handler is installed after
    // Create, so the popup does not record what it hears during its own creation.
    uint32_t Popup() {
        uint32_t popup = Create(0, FRAME_STYLE_POPUP);
        On(popup, FRAME_MSG_ACTIVATE, [this](const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
            m_activations.push_back({hdr->frameId, uint32_t(uintptr_t(data))});
            return true;
        });
        return popup;
    }
    // Pairs of frame id and state in the order received: 1 for gaining the front, 0 for losing it.
    std::vector<std::pair<uint32_t, uint32_t>> m_activations;
};

TEST_F(FramePopupTest, ActivationMovesThePopupToTheTop) {
    uint32_t a = Popup();
    uint32_t b = Popup();
    // Drops what was recorded while the popups were being made, since a new popup goes on top of
    // the earlier ones.
    m_activations.clear();
    // b was created last and is on top. It hears of its loss before a hears of its gain.
    FrameActivate(a);
    EXPECT_EQ(m_activations, (std::vector<std::pair<uint32_t, uint32_t>>{{b, 0}, {a, 1}}));

    // Activating the popup on top again: it loses the front, then gains it.
    m_activations.clear();
    // Activating a frame inside a popup activates the popup that holds it.
    uint32_t inside = Create(a);
    FrameActivate(inside);
    EXPECT_EQ(m_activations, (std::vector<std::pair<uint32_t, uint32_t>>{{a, 0}, {a, 1}}));

    // Outside any popup: the top one only loses the front.
    m_activations.clear();
    FrameActivate(Create());
    EXPECT_EQ(m_activations, (std::vector<std::pair<uint32_t, uint32_t>>{{a, 0}}));
}

TEST_F(FramePopupTest, DestroyingTheTopPopupActivatesTheOneBelow) {
    uint32_t a = Popup();
    uint32_t b = Popup();
    m_activations.clear();
    // The dying popup still hears that it loses the front before the one below gains it. When the
    // last popup goes, only the loss is sent.
    FrameDestroy(b);
    EXPECT_EQ(m_activations, (std::vector<std::pair<uint32_t, uint32_t>>{{b, 0}, {a, 1}}));
    m_activations.clear();
    FrameDestroy(a);
    EXPECT_EQ(m_activations, (std::vector<std::pair<uint32_t, uint32_t>>{{a, 0}}));
}

TEST_F(FramePopupTest, PopupsAreCollectedInStackingOrderAndOverlaysInTheirs) {
    uint32_t a = Popup();
    uint32_t overlay1 = Create(0, FRAME_STYLE_OVERLAY);
    uint32_t b = Popup();
    uint32_t overlay2 = Create(0, FRAME_STYLE_OVERLAY);
    // Popups are listed from bottom to top, so activating a moves it behind b. Overlays are kept
    // apart and stay in creation order.
    FrameActivate(a);
    const struct {
        void (*collect)(TArray<Frame*>* array);
        std::vector<uint32_t> frames;
    } cases[] = {
        {IFrameCollectPopups, {b, a}},
        {IFrameCollectOverlays, {overlay1, overlay2}},
    };
    for (const auto& c : cases) {
        TArray<Frame*> array;
        array.Add(IFrameRoot());  // what the array held before is replaced
        c.collect(&array);
        std::vector<uint32_t> ids;
        for (Frame* frame : array)
            ids.push_back(frame->msg.id);
        EXPECT_EQ(ids, c.frames);
        EXPECT_ASSERTION(c.collect(nullptr), "array");
    }
}

TEST_F(FramePopupTest, ATooltipStaysAboveActivatedPopups) {
    // The code uint32_t(-1) is what sets this popup apart from the others. It has no activation
    // handler, so its own gains and losses do not appear in the list.
    uint32_t tooltip = Create(0, FRAME_STYLE_POPUP, uint32_t(-1));
    uint32_t a = Popup();
    uint32_t b = Popup();
    FrameActivate(tooltip);
    // Each activated popup goes just below the tooltip, which stays on top and loses the front.
    m_activations.clear();
    FrameActivate(a);
    EXPECT_EQ(m_activations, (std::vector<std::pair<uint32_t, uint32_t>>{{a, 1}}));
    m_activations.clear();
    // a records no loss here, because the popup on top, and so the one told of the loss, is the
    // tooltip.
    FrameActivate(b);
    EXPECT_EQ(m_activations, (std::vector<std::pair<uint32_t, uint32_t>>{{b, 1}}));
}

// --- Misuse is fatal ---

TEST_F(FrameTest, MisuseIsAFatalAssertion) {
    // The second argument is the text expected from the assertion, so rewording a condition or
    // message in the frame code means changing it here too.
    EXPECT_ASSERTION(Create(0, FRAME_STYLE_POPUP | FRAME_STYLE_OVERLAY), "A frame cannot be both a popup and an overlay.");
    EXPECT_ASSERTION(FrameGetParent(12345), "Validate(id)");
    // Numbers below FRAME_MSG_EX and FRAME_NOTIFY_EX belong to the frame system itself, and
    // callers may not send them. Notification 2, tried next, is the one a new child sends on its
    // creation.
    EXPECT_ASSERTION(FrameSendMessage(m_root, FRAME_MSG_CREATE, nullptr, nullptr), "msgId >= FRAME_MSG_EX");
    EXPECT_ASSERTION(FrameNotify(m_root, 2, 0, nullptr), "notifyId >= FRAME_NOTIFY_EX");
    Vec2 out;
    EXPECT_ASSERTION(FrameConvertPoint(&out, m_root, Vec2{1, 1}, m_root), "srcFrameId != dstFrameId");
}

TEST_F(FrameTest, DestroyingAFrameBeforeItIsCreatedIsFatal) {
    FrameProc destroyOnCreate = [](const FrameMsgHdr* hdr, void*, void*) -> uint32_t {
        // During this message the frame does not yet have its created state, so destroying it
        // asserts. The earliest point shown to allow it is the creation notification to the
        // parent, which comes later.
        if (hdr->msgId == FRAME_MSG_CREATE)
            FrameDestroy(hdr->frameId);
        return 0;
    };
    EXPECT_ASSERTION(FrameCreate(0, 0, 0, destroyOnCreate, nullptr, nullptr), "frame->state.Test(FRAME_STATE_CREATED)");
}

}  // namespace
