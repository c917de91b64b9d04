// For the tests of the event layer and of what runs on it: what a queue holds, and a whole
// program in a death-test child. It creates the interactive context with a start handler, blocks in ExeRun as the program's main thread does,
// then prints what the handlers traced and exits with 0, so that the parent sees that the last
// context's end released ExeRun and the process ended normally.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeidle.h"
#include "testkit/death.h"
#include "engine/event/event.h"
#include "engine/event/eventcontext.h"
#include "engine/event/eventqueue.h"

// One message of a queue as a drain read it.
struct Message {
    uint32_t id;
    std::string data;
    bool source;
    bool operator==(const Message& other) const {
        return id == other.id && data == other.data && source == other.source;
    }
};

// Drains `queue` of at most `limit` messages.
inline std::vector<Message> Drain(CEventQueue* queue, size_t limit = ~size_t(0)) {
    std::vector<Message> messages;
    CEventQueueReader reader(queue);
    uint32_t id;
    uint32_t bytes;
    bool source;
    while (messages.size() < limit) {
        const void* data = reader.Next(&id, &bytes, &source);
        if (!data)
            break;
        messages.push_back({id, std::string(static_cast<const char*>(data), bytes), source});
    }
    return messages;
}

// What the handlers saw, written only on the pumping thread until ExeRun returns.
inline std::string& TestTrace() {
    static std::string s_trace;
    return s_trace;
}

inline void TestTraceAdd(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    TestTrace() += text;
}

// `recordFile`, when given, records the program's events into that file.
[[noreturn]] inline void TestRunProgram(EventHandler onStart, const wchar_t* recordFile = nullptr) {
    EventContextCreate(onStart, 0, nullptr, recordFile);
    ExeRun();
    std::fprintf(stderr, "trace: %s\n", TestTrace().c_str());
    std::fflush(stderr);
    std::exit(0);
}

// Expects the program started with `onStart` to end with exit code 0 after tracing `trace`.
#define EXPECT_PROGRAM_TRACE(onStart, trace) \
    EXPECT_EXIT(TestRunProgram(onStart), ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + std::string(trace) + "\n"))

// The interactive context started with `onStart`, scheduled only by the calling thread as worker
// `worker` (a number no real worker has): the test calls EventSchedule with times of its own, which
// count from `*created`, the context's creation time.
inline EventContext* TestCreateOwnContext(EventHandler onStart, uint32_t worker, uint32_t* created) {
    // The real workers must never pump it: by the time one gets the lock the context is bound to
    // the test's worker, and the scheduler is no idle procedure any more.
    EventState& state = IEventState();
    OsCritSectEnter(&state.lock);
    EventContextCreate(onStart, 0, nullptr, nullptr);
    ExeIdleProcRemove(EventSchedule);
    EventContext* context = state.heap.Top();
    context->ownerThread = worker;
    *created = context->now;
    OsCritSectLeave(&state.lock);
    return context;
}
