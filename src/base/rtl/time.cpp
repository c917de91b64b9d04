/*
 * Answers time queries from one of two sources: the game clock in the thread's property context,
 * or the executive's clocks. A process-wide mode picks the source on each read, while setting and
 * advancing a game clock work in any mode. Seconds and minutes are derived from the file time, so
 * they follow the same choice.
 */
#include "base/rtl/time.h"

#include <atomic>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

namespace {

const uint64_t TIME_TICKS_PER_SECOND = 10000000;
const uint64_t TIME_TICKS_PER_MINUTE = 600000000;
// TIME_FILE_TIME_2001 divided by TIME_TICKS_PER_MINUTE, which leaves no remainder.
const uint32_t TIME_MINUTES_TO_2001 = 210379680;
const uint32_t TIME_TICKS_PER_MS = 10000;

// 1: threads read their context's game clock; 0 before the event layer starts, 2 after it ended.
const uint32_t TIME_MODE_CONTEXT = 1;
const uint32_t TIME_MODE_ENDED = 2;
std::atomic<uint32_t> s_mode{0};

// The unit lengths in seconds, seconds first.
const uint32_t TIME_UNIT_SECONDS_LENGTH[TIME_UNITS] = {1, 60, 3600, 86400, 604800, 2629744, 31556926};

// The game clock the thread reads, or null when it reads the executive's.
TimeContext* ReadableContext() {
    if (s_mode.load() != TIME_MODE_CONTEXT)
        return nullptr;
    // A thread without a context falls back to the executive, but a context whose clock was never
    // set is a fatal error in this mode.
    TimeContext* context = static_cast<TimeContext*>(PropGet(PROP_SLOT_TIME));
    if (context)
        ASSERT(context->realTime);
    return context;
}

// TimeSetContextTime accepts a context only while realTime is 0, so a new object has to start with
// that value.
void* CreateTimeContext() {
    return MemNewObject<TimeContext>("p:\\code\\base\\rtl\\time.cpp", 36);
}

void DestroyTimeContext(void* context) {
    MemDeleteObject(static_cast<TimeContext*>(context));
}

struct TimeRegistration {
    TimeRegistration() {
        PropRegisterCreate(PROP_SLOT_TIME, CreateTimeContext);
        PropRegisterDestroy(PROP_SLOT_TIME, DestroyTimeContext);
    }
} s_timeRegistration;

// Unlike ReadableContext, this ignores the mode and insists on a context, so a clock can be set
// before the mode is switched on.
TimeContext* CurrentContext() {
    PropContext* properties = PropContextGet();
    TimeContext* context = properties ? static_cast<TimeContext*>(properties->m_slots[PROP_SLOT_TIME]) : nullptr;
    ASSERT(context);
    return context;
}

}  // namespace

uint32_t TimeGetMs() {
    TimeContext* context = ReadableContext();
    return context ? context->msTime : ExeClockMs();
}

uint32_t TimeGetExeMs() {
    return ExeClockMs();
}

uint64_t TimeGetFileTime() {
    TimeContext* context = ReadableContext();
    return context ? context->realTime : ExeTimeGetFileTime();
}

uint32_t TimeGetSeconds() {
    return TimeFileTimeToSeconds(TimeGetFileTime());
}

uint32_t TimeGetMinutes() {
    return uint32_t(TimeGetFileTime() / TIME_TICKS_PER_MINUTE - TIME_MINUTES_TO_2001);
}

uint32_t TimeFileTimeToSeconds(uint64_t fileTime) {
    // The subtraction is unsigned, so the file time must not lie before 2001; part seconds are
    // dropped.
    return uint32_t((fileTime - TIME_FILE_TIME_2001) / TIME_TICKS_PER_SECOND);
}

uint64_t TimeSecondsToFileTime(uint32_t seconds) {
    // Widened before multiplying, because a 32-bit product would overflow from 430 seconds on.
    return uint64_t(seconds) * TIME_TICKS_PER_SECOND + TIME_FILE_TIME_2001;
}

void TimeSplitDuration(uint32_t seconds, TimeDuration* out) {
    uint32_t unit = TIME_UNITS - 1;
    // Walks down from years; the first test stops at seconds, so 0 ends there with count 0. For
    // 100000 it stops at days, and the count is 1 with the remainder dropped.
    while (unit > TIME_UNIT_SECONDS && seconds < TIME_UNIT_SECONDS_LENGTH[unit])
        --unit;
    out->unit = unit;
    out->count = seconds / TIME_UNIT_SECONDS_LENGTH[unit];
}

void TimeSetContextTime(uint64_t realTime, uint32_t msTime) {
    ASSERT(realTime);
    TimeContext* context = CurrentContext();
    ASSERT(!context->realTime);
    context->realTime = realTime;
    context->msTime = msTime;
}

uint32_t TimeAdvance(uint32_t ms) {
    TimeContext* context = CurrentContext();
    ASSERT(context->realTime);
    // Both clocks move by the same step. The tick product is 64-bit because it would pass 32 bits
    // after about seven minutes' worth of milliseconds.
    context->realTime += uint64_t(ms) * TIME_TICKS_PER_MS;
    context->msTime += ms;
    return context->msTime;
}

void TimeSetMode() {
    s_mode.store(TIME_MODE_CONTEXT);
}

void TimeClearMode() {
    s_mode.store(TIME_MODE_ENDED);
}
