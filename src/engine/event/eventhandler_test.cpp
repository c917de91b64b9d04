/*
 * Runs a small program whose handlers write short marks to a trace, then compares the trace with
 * the expected dispatch order. StartHandlers registers four handlers and posts codes 1 to 3; the
 * code decides whether a handler adds another, consumes the event or quits. A second test checks
 * the arguments that must assert.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/prop.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"

namespace {

uint32_t Code(const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    return head.code;
}

void Low(const EventHdr*, const void*) {
    TestTraceAdd("h5 ");
}

void Zero(const EventHdr*, const void* data) {
    TestTraceAdd("h1 ");
    if (Code(data) == 1)
        EventRegisterHandler(EVENT_APP, Low, -2);  // after the cursor: called in this dispatch
}

void First(const EventHdr* hdr, const void* data) {
    TestTraceAdd("%u:h2 ", Code(data));
    if (Code(data) == 2)
        *hdr->consumed = 1;
}

void Second(const EventHdr*, const void*) {
    TestTraceAdd("h3 ");
    EventUnregisterHandler(EVENT_APP, Second);
}

void Last(const EventHdr*, const void* data) {
    TestTraceAdd("h4 ");
    if (Code(data) == 3)
        EventContextQuit();
}

void StartHandlers(const EventHdr*, const void*) {
    EventRegisterHandler(EVENT_APP, Zero, 0);
    EventRegisterHandler(EVENT_APP, Last, -1);
    EventRegisterHandler(EVENT_APP, First, 1);
    EventRegisterHandler(EVENT_APP, Second, 1);  // after First: equal priorities keep their order
    EventUnregisterHandler(EVENT_FRAME, Second);  // not registered there: ignored
    for (uint32_t code = 1; code <= 3; ++code)
        EventPost(EventContextGetActive(), 0, code, nullptr, 0);
}

void IgnoreEvent(const EventHdr*, const void*) {}

}  // namespace

// Code 1 reaches h5 although h1 has only just added it, and h3 removes itself there, so it is
// missing afterwards. Code 2 stops at h2, which consumes it. Under code 3 h4 asks to quit, yet h5
// still gets the event.
TEST(EventHandlerTest, HandlersRunByPriorityUntilOneConsumes) {
    EXPECT_PROGRAM_TRACE(StartHandlers, "1:h2 h3 h1 h4 h5 2:h2 3:h2 h1 h4 h5 ");
}

// A context must be current here, because registration asserts that before it looks at the id or
// the handler.
TEST(EventHandlerTest, RegisteringOutsideTheHandlerIdsIsFatal) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    EXPECT_ASSERTION(EventRegisterHandler(EVENT_TIMER, IgnoreEvent, 0), "id != EVENT_TIMER");
    EXPECT_ASSERTION(EventRegisterHandler(EVENTS, IgnoreEvent, 0), "id < EVENTS");
    EXPECT_ASSERTION(EventRegisterHandler(EVENT_FRAME, nullptr, 0), "handler");
    // This id lies at or past EVENTS, so it has no handler list.
    EXPECT_ASSERTION(EventUnregisterHandler(EVENT_FILE_READY, IgnoreEvent), "id < EVENTS");
    EXPECT_ASSERTION(EventSetTimer(1.0f, nullptr, 0), "handler");
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
