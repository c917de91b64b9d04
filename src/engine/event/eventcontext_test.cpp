#include "base/rtl/prop.h"
#include "engine/event/event.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "base/os/win32/exe/exeidle.h"
#include "base/os/win32/ostime.h"
#include "base/rtl/time.h"
#include "engine/event/event_test.h"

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
    bool reset = wake && wake->check1 == 0 && wake->check2 == 0 && wake->maxSleep == 600000;
    wake->maxSleep = 5;  // reset again before the next frame
    TestTraceAdd("F%s| ", reset ? "" : "?");
    if (++s_frames == 3)
        EventContextQuit();
}

void StartOnePump(const EventHdr* hdr, const void* data) {
    EventStartHead head;
    std::memcpy(&head, data, sizeof(head));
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

TEST(EventContextTest, EachPumpDeliversTimeEventsTimersThenTheFrame) {
    EXPECT_PROGRAM_TRACE(StartOnePump, "S| T A1 t9 F| T F| T F| T Q ");
}

// --- Frames at 60 per second ---

namespace {

const int PACED_FRAMES = 60;
std::vector<uint64_t> s_frameCounters;
uint32_t s_elapsedSum;
bool s_timeBeforeFrame = true;
bool s_sawTime;
int s_unpacedFrames;
uint32_t s_unpacedStart;

void PacedTime(const EventHdr*, const void* data) {
    s_elapsedSum += Word(data);
    s_sawTime = true;
}

void PacedFrame(const EventHdr*, const void*) {
    s_timeBeforeFrame &= s_sawTime;
    s_sawTime = false;
    if (s_frameCounters.size() < size_t(PACED_FRAMES)) {
        s_frameCounters.push_back(OsTimeGetCounter());
        if (s_frameCounters.size() == size_t(PACED_FRAMES)) {
            EventSetFrameRate(0);
            s_unpacedStart = TimeGetMs();
        }
        return;
    }
    // Unpaced, every scheduler call pumps: more frames than the 12 that 200 ms hold at 60 a second.
    ++s_unpacedFrames;
    if (TimeGetMs() - s_unpacedStart < 200)
        return;
    std::vector<double> periods;
    for (size_t i = 1; i < s_frameCounters.size(); ++i)
        periods.push_back(double(OsTimeCounterToUs(s_frameCounters[i] - s_frameCounters[i - 1])));
    std::sort(periods.begin(), periods.end());
    double median = periods[periods.size() / 2];
    double total = double(OsTimeCounterToUs(s_frameCounters.back() - s_frameCounters.front())) / 1e6;
    // Generous bounds, for machines busy with other tests: paced at all, and near the target.
    // The benchmark measures the pacing itself.
    TestTraceAdd("frames %zu median %s total %s elapsed %s order %s unpaced %s", s_frameCounters.size(),
                 median > 12000 && median < 40000 ? "ok" : std::to_string(median).c_str(),
                 total > 0.7 && total < 3.0 ? "ok" : std::to_string(total).c_str(),
                 s_elapsedSum >= 900 ? "ok" : std::to_string(s_elapsedSum).c_str(), s_timeBeforeFrame ? "ok" : "bad",
                 s_unpacedFrames > 15 ? "ok" : std::to_string(s_unpacedFrames).c_str());
    EventContextQuit();
}

void StartPaced(const EventHdr*, const void*) {
    EventSetFrameRate(60);
    EventRegisterHandler(EVENT_TIME, PacedTime, 0);
    EventRegisterHandler(EVENT_FRAME, PacedFrame, 0);
}

}  // namespace

TEST(EventContextTest, SixtyFramesASecondComeAtASteadyPeriod) {
    EXPECT_PROGRAM_TRACE(StartPaced, "frames 60 median ok total ok elapsed ok order ok unpaced ok");
}

// --- Quitting ---

namespace {

EventContext* s_context;
int s_received;
bool s_inOrder = true;
std::thread s_poster;

void CountPosts(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId == 1)
        return;  // the largest message that fits, posted before the others
    uint32_t code = head.code;
    s_inOrder &= code == uint32_t(s_received);
    if (++s_received < 1000)
        return;
    s_poster.join();
    EventContextQuit();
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
    EventSetFrameRate(60);
    EventRegisterHandler(EVENT_FRAME, RecordPumpThread, 0);
}

}  // namespace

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
    EXPECT_ASSERTION(EventSchedule(ExeClockMs(), 0), "threadId");
}

// --- The pump's exception guard ---

namespace {

void PassingBreakpoint(const EventHdr*, const void*) {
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
