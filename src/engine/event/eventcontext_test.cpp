/*
 * Runs small event programs in death-test children and compares what they traced or printed with
 * an expected line. Most create a context whose start handler registers the handlers under test;
 * the workers pump it, and a quit ends it and releases ExeRun. The pacing test instead schedules
 * its context from its own thread on a fake counter, so that its times are exact. Handlers and
 * checks share the file's statics.
 */
#include "base/rtl/prop.h"
#include "engine/event/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "base/os/win32/exe/exeidle.h"
#include "base/rtl/time.h"
#include "engine/event/event_test.h"
#include "engine/event/eventcontext.h"

namespace {

uint32_t Word(const void* data) {
    uint32_t value;
    std::memcpy(&value, data, sizeof(value));
    return value;
}

uint32_t AppCode(const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    return head.code;
}

// --- One pump: the time event, the queued events, the due timers, the frame event ---

int s_frames;

void TraceTime(const EventHdr*, const void*) {
    TestTraceAdd("T ");
}

// Adds a ? unless the mode is the source bit alone, which EventContextCreate makes the queue's
// default.
void TraceApp(const EventHdr* hdr, const void* data) {
    TestTraceAdd("A%u%s ", AppCode(data), hdr->mode == EVENT_MODE_SOURCE ? "" : "?");
}

void TraceTimer(const EventHdr* hdr, const void* data) {
    EventTimerData timer;
    std::memcpy(&timer, data, sizeof(timer));
    TestTraceAdd("t%u%s ", timer.param, hdr->id == EVENT_TIMER && hdr->bytes == sizeof(timer) ? "" : "?");
}

void TraceQuit(const EventHdr*, const void*) {
    TestTraceAdd("Q ");
}

void TraceFrame(const EventHdr* hdr, const void*) {
    EventWake* wake = static_cast<EventWake*>(hdr->out);
    // Each frame has to get a fresh wake: the 5 written below would show up here at the next frame
    // and trace a ?.
    bool reset = wake && wake->check1 == 0 && wake->check2 == 0 && wake->maxSleep == 600000;
    wake->maxSleep = 5;  // reset again before the next frame
    TestTraceAdd("F%s| ", reset ? "" : "?");
    // The quit is posted from the third frame, so the fourth pump delivers a time event and the
    // quit but no frame: the trace ends in T Q.
    if (++s_frames == 3)
        EventContextQuit();
}

void StartOnePump(const EventHdr* hdr, const void* data) {
    EventStartHead head;
    std::memcpy(&head, data, sizeof(head));
    // Inside the start event the clocks have to stand at the very times its head carries, and no
    // start data may follow the head.
    bool clocks = head.startBytes == 0 && hdr->bytes == sizeof(head) && TimeGetMs() == head.msTime &&
                  TimeGetFileTime() == head.fileTime;
    TestTraceAdd("S%s| ", clocks ? "" : "?");
    EventRegisterHandler(EVENT_TIME, TraceTime, 0);
    EventRegisterHandler(EVENT_APP, TraceApp, 0);
    EventRegisterHandler(EVENT_FRAME, TraceFrame, 0);
    EventRegisterHandler(EVENT_QUIT, TraceQuit, 0);
    EventSetTimer(0.0f, TraceTimer, 9);
    EventPost(EventContextGetActive(), 1, 1, "x", 1);
}

}  // namespace

// The timer is set before the post, yet A1 comes ahead of t9: a pump delivers the queued events
// before it runs the due timers.
TEST(EventContextTest, EachPumpDeliversTimeEventsTimersThenTheFrame) {
    EXPECT_PROGRAM_TRACE(StartOnePump, "S| T A1 t9 F| T F| T F| T Q ");
}

// --- Frame pacing, on a counter the test sets ---

namespace {

// Not zero, because a frameStart of 0 stands for a context before its first paced pump.
const uint64_t PACE_BASE_US = 1000000;
const uint32_t PACE_WORKER = 7;  // a worker number no real worker has

uint64_t s_fakeUs;
uint64_t s_fakeStepUs;  // added after every read
uint32_t s_reads;
uint64_t s_workUs;  // what a frame's handlers take
uint32_t s_paceElapsed;
uint32_t s_paceFrames;

// Returns the current value and then advances it, so a step of 100 lets a spin loop run to its
// end, while with 0 the clock stands still between reads.
uint64_t FakeCounter() {
    ++s_reads;
    uint64_t value = s_fakeUs;
    s_fakeUs += s_fakeStepUs;
    return value;
}

void PaceTime(const EventHdr*, const void* data) {
    s_paceElapsed = Word(data);
}

void PaceFrame(const EventHdr*, const void*) {
    ++s_paceFrames;
    s_fakeUs += s_workUs;
}

void StartPace(const EventHdr*, const void*) {
    EventRegisterHandler(EVENT_TIME, PaceTime, 0);
    EventRegisterHandler(EVENT_FRAME, PaceFrame, 0);
}

// One call of the scheduler at `now` ms after the context's creation, or with `direct` one pump
// of the context itself, on the counter at `counterUs` after the base.
struct PaceStep {
    const char* what;
    uint32_t fps;
    uint32_t now;
    uint64_t counterUs;
    uint64_t stepUs;
    uint64_t workUs;
    bool direct;
    // Expected: the due time after it (ms after creation), the frame start (counter after the
    // base), the time event's elapsed ms (-1: none), frame events and counter reads.
    int32_t due;
    uint64_t start;
    int64_t elapsed;
    uint32_t frames;
    uint32_t reads;
};

const uint32_t TEN_MINUTES = 600000;

// Each row starts from the due time, frame start and pump time that the row before it left, so
// their order matters. The first pump only runs the start handler, which registers the other two:
// elapsed -1, frames 0. The due time is the pump's time plus the unused period in whole ms: a 5 ms
// frame leaves 16666 - 5000 = 11666 us, so 32 + 11 = 43.
const PaceStep PACE_STEPS[] = {
    // At 60 frames a second the period is 16666 us.
    {"first call: pumped at once, the frame starts", 60, 0, 0, 0, 0, false, 16, 0, -1, 0, 2},
    {"not due: no pump", 60, 10, 10000, 0, 0, false, 16, 0, -1, 0, 0},
    {"due with 251 us left: waits", 60, 16, 16415, 0, 0, false, 16, 0, -1, 0, 1},
    // Reads at 16416, 16516, 16616, 16716 (past the period), the frame start at 16816, 16916 after.
    {"due with 250 us left: spun through", 60, 16, 16416, 100, 0, false, 32, 16816, 16, 1, 6},
    {"a 5 ms frame: due after the rest of the period", 60, 32, 33482, 0, 5000, false, 43, 33482, 16, 1, 3},
    {"a frame past the period: due at once", 60, 43, 50148, 0, 20000, false, 43, 50148, 11, 1, 3},
    {"a gap past ten minutes counts as ten", 60, 43 + TEN_MINUTES + 1, 100000, 0, 0, false, 60 + TEN_MINUTES, 100000,
     TEN_MINUTES, 1, 3},
    {"a gap just under ten minutes counts whole", 60, 44 + 2 * TEN_MINUTES - 1, 200000, 0, 0, false,
     59 + 2 * TEN_MINUTES, 200000, TEN_MINUTES - 1, 1, 3},
    {"a clock that went back counts as nothing", 60, 38 + 2 * TEN_MINUTES, 0, 0, 0, true, 59 + 2 * TEN_MINUTES,
     200000, 0, 1, 0},
    {"no frame rate: due at the pump's time", 0, 59 + 2 * TEN_MINUTES, 0, 0, 0, false, 59 + 2 * TEN_MINUTES, 200000,
     21, 1, 0},
    {"no frame rate: pumped on every call", 0, 59 + 2 * TEN_MINUTES, 0, 0, 0, false, 59 + 2 * TEN_MINUTES, 200000, 0,
     1, 0},
};

std::string PaceLine(const char* what, int32_t due, uint64_t start, int64_t elapsed, uint32_t frames, uint32_t reads) {
    return std::string(what) + ": due " + std::to_string(due) + " start " + std::to_string(start) + " elapsed " +
           (elapsed < 0 ? "-" : std::to_string(elapsed)) + " frames " + std::to_string(frames) + " reads " +
           std::to_string(reads) + "; ";
}

// Runs the steps on a context that only this thread schedules, as worker PACE_WORKER.
[[noreturn]] void RunPaceSteps() {
    s_fakeUs = PACE_BASE_US;
    // Set before the context exists, so that its first pump already reads the fake counter.
    EventTestSetCounter(FakeCounter);
    uint32_t created;
    EventContext* context = TestCreateOwnContext(StartPace, PACE_WORKER, &created);

    std::string trace;
    for (const PaceStep& step : PACE_STEPS) {
        EventSetFrameRate(step.fps);
        s_fakeUs = PACE_BASE_US + step.counterUs;
        s_fakeStepUs = step.stepUs;
        s_workUs = step.workUs;
        s_reads = 0;
        s_paceElapsed = UINT32_MAX;
        s_paceFrames = 0;
        if (step.direct) {
            // The scheduler would skip this row, whose time lies 21 ms before the due time.
            EventContextPump(context, created + step.now);
            PropContextSet(nullptr);
        } else {
            EventSchedule(created + step.now, PACE_WORKER);
        }
        // Subtracting as unsigned and then converting gives the right offset even when the ms
        // clock wraps between creation and due time.
        trace += PaceLine(step.what, int32_t(uint32_t(context->schedule.m_priority) - created),
                          context->frameStart - PACE_BASE_US,
                          s_paceElapsed == UINT32_MAX ? -1 : int64_t(s_paceElapsed), s_paceFrames, s_reads);
    }
    EventQuitAll();
    // EventQuitAll made the context due at the real clock's time. Thirty minutes after creation
    // lies past that, so this call finds it due and can end it.
    EventSchedule(created + 3 * TEN_MINUTES, PACE_WORKER);
    EventTestSetCounter(nullptr);
    std::fprintf(stderr, "trace: %s\n", trace.c_str());
    std::fflush(stderr);
    std::exit(0);
}

}  // namespace

TEST(EventContextTest, FramesArePacedByThePeriodTheSpinThresholdAndTheElapsedCap) {
    std::string expected;
    for (const PaceStep& step : PACE_STEPS)
        expected += PaceLine(step.what, step.due, step.start, step.elapsed, step.frames, step.reads);
    EXPECT_EXIT(RunPaceSteps(), ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + expected + "\n"));
}

// --- Quitting ---

namespace {

EventContext* s_context;
int s_received;
bool s_inOrder = true;
// Joined in CountPosts before the context ends: the thread posts through s_context, and a
// std::thread still joinable at its destruction terminates the program.
std::thread s_poster;

void CountPosts(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId == 1)
        return;  // the largest message that fits, posted before the others
    uint32_t code = head.code;
    // Codes count up from 0 in posting order, so the next one has to equal the number received so
    // far.
    s_inOrder &= code == uint32_t(s_received);
    if (++s_received < 1000)
        return;
    s_poster.join();
    EventContextQuit();
    // The quit event is queued but not delivered yet, and a post is already expected to fail.
    bool refused = !EventPost(s_context, 1, 1000, nullptr, 0);
    TestTraceAdd("received %d %s, then %s ", s_received, s_inOrder ? "in order" : "out of order",
                 refused ? "refused" : "accepted");
}

void QuitHandler(const EventHdr*, const void*) {
    TestTraceAdd("quit");
}

void InteractiveEnd() {
    TestTraceAdd(", ended on %s", s_poster.joinable() ? "?" : "the pumping thread");
}

void StartPosts(const EventHdr*, const void*) {
    s_context = EventContextGetActive();
    EventRegisterHandler(EVENT_APP, CountPosts, 0);
    EventRegisterHandler(EVENT_QUIT, QuitHandler, 0);
    EventSetInteractiveEndCallback(InteractiveEnd);
    std::string big(65535, 'b');
    // Head and data together may take 65535 bytes: the first post is one byte over and must fail,
    // the second fits exactly. Both use source 1, which CountPosts leaves out of its count.
    bool tooBig = EventPost(s_context, 1, 0, big.data(), 65535 - sizeof(EventAppHead) + 1);
    bool fits = EventPost(s_context, 1, 0, big.data(), 65535 - sizeof(EventAppHead));
    if (tooBig || !fits)
        TestTraceAdd("bad sizes ");
    s_poster = std::thread([] {
        for (uint32_t code = 0; code < 1000; ++code)
            EventPost(s_context, 2, code, &code, sizeof(code));
    });
}

}  // namespace

TEST(EventContextTest, PostsFromAnyThreadArriveInOrderUntilTheContextQuits) {
    EXPECT_PROGRAM_TRACE(StartPosts, "received 1000 in order, then refused quit, ended on the pumping thread");
}

namespace {

std::atomic<bool> s_running{false};

void SignalRunning(const EventHdr*, const void*) {
    s_running = true;
}

void PauseBriefly() {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void WaitUntilRunning() {
    while (!s_running.load())
        PauseBriefly();
}

void StartRunning(const EventHdr*, const void*) {
    EventRegisterHandler(EVENT_FRAME, SignalRunning, 0);
    EventRegisterHandler(EVENT_QUIT, QuitHandler, 0);
}

void NeverStarts(const EventHdr*, const void*) {
    TestTraceAdd("started");
}

}  // namespace

// Waiting until a frame was pumped makes sure the quit handler is registered before the quit.
// Destroying the refused context later takes the count from 1 back to 0, which signals the
// shutdown again for the second ExeRun.
TEST(EventContextTest, QuitAllEndsEveryContextAndThenRefusesNewOnes) {
    EXPECT_EXIT(
        {
            EventContextCreate(StartRunning, 0, nullptr, nullptr);
            WaitUntilRunning();
            EventQuitAll();
            ExeRun();
            // Once everything quit, a new context ends at once without being pumped.
            EventContextCreate(NeverStarts, 0, nullptr, nullptr);
            ExeRun();
            std::fprintf(stderr, "trace: %s\n", TestTrace().c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "trace: quit\n");
    EXPECT_EXIT(
        {
            EventQuitAll();  // no context: the executive stops at once
            ExeRun();
            std::fprintf(stderr, "returned\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "returned\n");
}

// --- The scheduler's workers ---

namespace {

// 0 until RecordOwner has run, as no worker has that number.
std::atomic<uint32_t> s_owner{0};
std::atomic<std::thread::id> s_pumpThread;

uint32_t RecordOwner(uint32_t, uint32_t worker) {
    s_owner = worker;
    return EXE_IDLE_NO_WISH;
}

void RecordPumpThread(const EventHdr*, const void*) {
    s_pumpThread = std::this_thread::get_id();
    s_running = true;
}

void StartRecording(const EventHdr*, const void*) {
    // The cap gives the context a wait after each frame; without it, the context would be due
    // again at its pump's own time.
    EventSetFrameRate(60);
    EventRegisterHandler(EVENT_FRAME, RecordPumpThread, 0);
}

}  // namespace

// The workers are numbered 1 and 2, so 3 minus the owner is the other one, and the test thread
// poses as it for 200 calls. How many of them find the context depends on timing, so one yield is
// enough; but an answer other than 1 or EXE_IDLE_NO_WISH, or a last frame pumped on this thread,
// fails the test.
TEST(EventContextTest, TheOtherWorkerFindingTheInteractiveContextYields) {
    EXPECT_EXIT(
        {
            EventContextCreate(StartRecording, 0, nullptr, nullptr);
            ExeIdleProcAdd(RecordOwner);  // runs on the worker that holds the idle role
            WaitUntilRunning();
            while (!s_owner.load())
                PauseBriefly();
            uint32_t other = 3 - s_owner.load();
            int yields = 0;
            int others = 0;
            for (int i = 0; i < 200; ++i) {
                uint32_t answer = EventSchedule(ExeClockMs(), other);
                answer == 1 ? ++yields : answer == EXE_IDLE_NO_WISH ? 0 : ++others;
                PauseBriefly();
            }
            bool pumpedHere = s_pumpThread.load() == std::this_thread::get_id();
            ExeIdleProcRemove(RecordOwner);
            EventQuitAll();
            ExeRun();
            std::fprintf(stderr, "yields %s others %d pumped here %d\n", yields > 0 ? "seen" : "none", others,
                         pumpedHere);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "yields seen others 0 pumped here 0\n");
    // Worker 0 is refused, since an ownerThread of 0 marks a context before its first pump.
    EXPECT_ASSERTION(EventSchedule(ExeClockMs(), 0), "threadId");
}

// --- The pump's exception guard ---

namespace {

void PassingBreakpoint(const EventHdr*, const void*) {
    // Raises a breakpoint exception inside the handler. The text below is traced only if execution
    // resumes behind the instruction.
    asm volatile("int3\n\tnop");
    TestTraceAdd("went on");
    EventContextQuit();
}

void StartBreakpoint(const EventHdr*, const void*) {
    EventRegisterHandler(EVENT_FRAME, PassingBreakpoint, 0);
}

}  // namespace

TEST(EventContextTest, APassingBreakpointInAHandlerIsSteppedOver) {
    EXPECT_PROGRAM_TRACE(StartBreakpoint, "went on");
}

// --- Misuse ---

namespace {

void Ignore(const EventHdr*, const void*) {}

}  // namespace

// EventContextCreate checks for a current property context before it checks the handler, so the
// null handler is tested with none current. The pointer 0x1000 only has to be non-null: the
// assertion fires before anything follows it. The last three calls run without a context.
TEST(EventContextTest, MisuseIsFatal) {
    EXPECT_ASSERTION(EventContextCreate(nullptr, 0, nullptr, nullptr), "createHandler");
    EXPECT_ASSERTION(
        {
            PropContextSet(reinterpret_cast<PropContext*>(uintptr_t(0x1000)));
            EventContextCreate(Ignore, 0, nullptr, nullptr);
        },
        "!PropContextGet()");
    EXPECT_ASSERTION(EventContextGetActive(), "PropContextGet()");
    EXPECT_ASSERTION(EventRegisterHandler(EVENT_FRAME, Ignore, 0), "context");
    EXPECT_ASSERTION(EventSetTimer(1.0f, Ignore, 0), "context");
}
