#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/event/event_test.h"

namespace {

struct Fired {
    uint32_t param;
    int pump;         // time events delivered so far
    int frames;       // frame events delivered so far
    float seconds;
    float milliseconds;
};

std::vector<Fired> s_fired;
int s_times;
int s_frames;

void Timer(const EventHdr*, const void* data);

void OnTime(const EventHdr*, const void*) {
    if (++s_times == 5)
        EventSetTimer(0.0f, Timer, 50);  // set before this pump's timers run: runs in this pump
}

void OnFrame(const EventHdr*, const void*) {
    ++s_frames;
}

void Report() {
    std::string order;
    bool beforeFrame = true;
    bool elapsed = true;
    int pumpOf1 = -1;
    int pumpOf11 = -2;
    for (const Fired& fired : s_fired) {
        if (fired.param != 50)  // checked by its pump alone
            order += std::to_string(fired.param) + " ";
        beforeFrame &= fired.frames == fired.pump - 1;
        elapsed &= fired.milliseconds >= 0 && std::fabs(fired.seconds * 1000.0f - fired.milliseconds) < 0.01f;
        if (fired.param == 1)
            pumpOf1 = fired.pump;
        if (fired.param == 11)
            pumpOf11 = fired.pump;
        if (fired.param == 50)
            elapsed &= fired.pump == 5;
        if (fired.param == 3)
            elapsed &= fired.milliseconds >= 500;
    }
    // Timers 1 and 11 share their due time, so either may come first.
    size_t tie = order.find(" 11 1 ");
    if (tie != std::string::npos)
        order.replace(tie, 6, " 1 11 ");
    TestTraceAdd("order %sbefore the frame %s same pump %s elapsed %s", order.c_str(), beforeFrame ? "ok" : "bad",
                 pumpOf1 == pumpOf11 ? "ok" : "bad", elapsed ? "ok" : "bad");
    EventContextQuit();
}

void Timer(const EventHdr*, const void* data) {
    EventTimerData timer;
    std::memcpy(&timer, data, sizeof(timer));
    s_fired.push_back({timer.param, s_times, s_frames, timer.seconds, timer.milliseconds});
    if (timer.param == 2)
        EventSetTimer(0.0f, Timer, 20);  // due at once: runs in the same round
    if (timer.param == 3)
        Report();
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

}  // namespace

TEST(EventTimerTest, TimersRunInDueOrderJustBeforeTheFrame) {
    EXPECT_PROGRAM_TRACE(StartTimers, "order 0 1 11 7 2 20 3 before the frame ok same pump ok elapsed ok");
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
