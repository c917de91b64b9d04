#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/event/event.h"
#include "engine/event/event_test.h"

namespace {

const uint32_t TIMER_WORKER = 7;  // a worker number no real worker has

int s_times;

void Timer(const EventHdr*, const void* data) {
    EventTimerData timer;
    std::memcpy(&timer, data, sizeof(timer));
    TestTraceAdd("%u:%g%s ", timer.param, double(timer.milliseconds),
                 std::fabs(timer.seconds * 1000.0f - timer.milliseconds) < 0.01f ? "" : "?");
    if (timer.param == 2)
        EventSetTimer(0.0f, Timer, 20);  // due at once: runs in the same round
}

void OnTime(const EventHdr*, const void*) {
    if (++s_times == 3)
        EventSetTimer(0.0f, Timer, 50);  // set before this pump's timers run: runs in this pump
}

void OnFrame(const EventHdr*, const void*) {
    TestTraceAdd("| ");
}

void StartTimers(const EventHdr*, const void*) {
    EventRegisterHandler(EVENT_TIME, OnTime, 0);
    EventRegisterHandler(EVENT_FRAME, OnFrame, 0);
    EventSetTimer(0.5f, Timer, 3);
    EventSetTimer(0.2f, Timer, 2);
    EventSetTimer(0.1f, Timer, 1);
    EventSetTimer(0.1f, Timer, 11);
    EventSetTimer(0.0005f, Timer, 0);  // 0 ms: at the first run of the timers
    EventSetTimer(0.15f, Timer, 7);
    EventSetTimer(0.15f, Timer, 7);
    EventKillTimer(Timer, 7);   // one of the two
    EventKillTimer(Timer, 99);  // none: ignored
}

// Pumps the program at `pumps` ms after its creation, the first of them delivering the start,
// then quits it and prints what the timers and frames traced.
[[noreturn]] void RunTimersAt(std::initializer_list<uint32_t> pumps) {
    uint32_t created;
    TestCreateOwnContext(StartTimers, TIMER_WORKER, &created);
    uint32_t last = 0;
    for (uint32_t at : pumps)
        EventSchedule(created + (last = at), TIMER_WORKER);
    EventQuitAll();
    EventSchedule(created + last + 1, TIMER_WORKER);
    std::string trace = TestTrace();
    // Timers 1 and 11 share their due time, so either may come first.
    size_t tie = trace.find(" 11:");
    size_t next = tie == std::string::npos ? tie : trace.find(' ', tie + 1);
    if (next != std::string::npos && trace.compare(next, 3, " 1:") == 0) {
        size_t end = trace.find(' ', next + 1);
        trace = trace.substr(0, tie) + trace.substr(next, end - next) + trace.substr(tie, next - tie) +
                trace.substr(end);
    }
    std::fprintf(stderr, "trace: %s\n", trace.c_str());
    std::fflush(stderr);
    std::exit(0);
}

}  // namespace

// Each timer is traced as parameter:milliseconds since it was set, each frame as a bar.
TEST(EventTimerTest, TimersRunInDueOrderJustBeforeTheFrame) {
    const struct {
        const char* what;
        void (*run)();
        const char* trace;
    } cases[] = {
        // Timer 20, set by timer 2 and due at once, runs in the same round; timer 50, set in the
        // third time event, in that pump.
        {"a pump every 100 ms", [] { RunTimersAt({0, 100, 200, 300, 400, 500}); },
         "0:100 1:100 11:100 | 7:200 2:200 20:0 | 50:0 | | 3:500 | "},
        // One late pump runs every overdue timer by due time: timer 3, due at 500, before timer
        // 20, due when timer 2 ran at 600; the elapsed times count from the set time.
        {"one pump 600 ms late", [] { RunTimersAt({0, 600}); }, "0:600 1:600 11:600 7:600 2:600 3:600 20:0 | "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(c.run(), ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + std::string(c.trace) + "\n"));
    }
}

namespace {

// Delays of 2^31 ms (about 24.8 days) and more, "never" among them; then two just below, whose
// due times lie nearly half the clock's range ahead.
const float FAR_SECONDS[] = {FLT_MAX, INFINITY, 1e30f, 3e6f, 2147483.648f, 2147483.5f, 2147483.0f};
const uint32_t FAR_SECONDS_PAST_2_31_MS = 5;

uint32_t s_farCount;  // of FAR_SECONDS, set in the second pump
bool s_lateTimer;     // a timer set in the first pump's frame, overdue in the second
int s_farPumps;       // time events since the start
std::string s_farFired;
int s_lateRanIn;

void FarTimer(const EventHdr*, const void* data) {
    EventTimerData timer;
    std::memcpy(&timer, data, sizeof(timer));
    s_farFired += std::to_string(timer.param) + " ";
}

void LateTimer(const EventHdr*, const void*) {
    s_lateRanIn = s_farPumps;
}

// Set in a time event, so that the same pump runs the timers at the same game time.
void SetFarTimers(const EventHdr*, const void*) {
    if (++s_farPumps != 2)
        return;
    for (uint32_t i = 0; i < s_farCount; ++i)
        EventSetTimer(FAR_SECONDS[i], FarTimer, i);
}

void ReportFar(const EventHdr*, const void*) {
    if (s_farPumps == 1 && s_lateTimer)
        EventSetTimer(0.0f, LateTimer, 0);  // after this pump's timers: overdue in the next one
    if (s_farPumps == 5) {
        TestTraceAdd("fired [%s] late ran in pump %d", s_farFired.c_str(), s_lateRanIn);
        EventContextQuit();
    }
}

void StartFarTimers(const EventHdr*, const void*) {
    EventRegisterHandler(EVENT_TIME, SetFarTimers, 0);
    EventRegisterHandler(EVENT_FRAME, ReportFar, 0);
}

void StartFarTimersAlone(const EventHdr* hdr, const void* data) {
    s_farCount = FAR_SECONDS_PAST_2_31_MS;
    StartFarTimers(hdr, data);
}

void StartFarTimersBehindAnOverdueOne(const EventHdr* hdr, const void* data) {
    s_farCount = sizeof(FAR_SECONDS) / sizeof(FAR_SECONDS[0]);
    s_lateTimer = true;
    // Paced pumps are milliseconds apart, so the timer set after one pump's timers is overdue in
    // the next.
    EventSetFrameRate(400);
    StartFarTimers(hdr, data);
}

}  // namespace

TEST(EventTimerTest, DelaysTooLongForTheClockNeverFire) {
    EXPECT_PROGRAM_TRACE(StartFarTimersAlone, "fired [] late ran in pump 0");
}

TEST(EventTimerTest, TheLongestDelayHoldsBackNoOverdueTimer) {
    EXPECT_PROGRAM_TRACE(StartFarTimersBehindAnOverdueOne, "fired [] late ran in pump 2");
}
