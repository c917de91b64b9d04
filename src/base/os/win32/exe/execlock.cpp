/*
 * Supplies a millisecond clock, the system file time and a finer clock built on the performance
 * counter. The millisecond clock is the multimedia timer plus one process-wide offset, fixed at
 * first use. The fine clock extrapolates from a base pair of counter and milliseconds, and each
 * read checks it against the millisecond clock.
 */
#include <windows.h>
#include <mmsystem.h>

#include <atomic>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"

namespace {

// Fine and coarse time may differ this much before the fine clock is resynchronised.
const uint32_t PRECISE_TOLERANCE_MS = 100;

std::atomic<uint32_t> s_clockOffset{0};

uint32_t ClockOffset() {
    uint32_t offset = s_clockOffset.load();
    if (offset)
        return offset;
    uint32_t fixed = 0;
    // When threads race here one exchange wins, and the load below gives all of them the winner's
    // offset.
    s_clockOffset.compare_exchange_strong(fixed, IExeClockCalcOffset(timeGetTime()));
    return s_clockOffset.load();
}

uint64_t PerformanceCounter() {
    LARGE_INTEGER value;
    BOOL result = QueryPerformanceCounter(&value);
    ASSERT(result);
    return uint64_t(value.QuadPart);
}

}  // namespace

// Bit 7 of `t` picks the upper half: 0x80 gives x = 0x7FFF0080 and offset 0x7FFF0001.
uint32_t IExeClockCalcOffset(uint32_t t) {
    uint32_t x = ((~t << 24) & 0xFFFF0000) | (t & 0xFFFF) | 0x7FFF0000;
    return (x - t) | 1;
}

uint32_t ExeClockMs() {
    return timeGetTime() + ClockOffset();
}

uint64_t ExeTimeGetFileTime() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return uint64_t(now.dwHighDateTime) << 32 | now.dwLowDateTime;
}

void ExePreciseClockInit(ExePreciseClock* clock) {
    LARGE_INTEGER frequency;
    BOOL result = QueryPerformanceFrequency(&frequency);
    ASSERT(result);
    clock->m_frequency = uint64_t(frequency.QuadPart);
    clock->m_baseCounter = PerformanceCounter();
    clock->m_baseMs = clock->m_last = ExeClockMs();
}

uint32_t ExePreciseClockRead(ExePreciseClock* clock) {
    uint64_t counter = PerformanceCounter();
    return IExePreciseClockAdvance(clock, counter, ExeClockMs());
}

uint32_t IExePreciseClockAdvance(ExePreciseClock* clock, uint64_t counter, uint32_t coarseMs) {
    uint32_t elapsed = uint32_t((counter - clock->m_baseCounter) * 1000 / clock->m_frequency);
    uint32_t fine = clock->m_baseMs + elapsed;
    // Unsigned differences survive the 32-bit wrap, and whichever clock leads, one of the two is
    // small.
    if (fine - coarseMs <= PRECISE_TOLERANCE_MS || coarseMs - fine <= PRECISE_TOLERANCE_MS) {
        clock->m_last = fine;
        // Keep the base within a second, so the multiplication above cannot overflow.
        if (elapsed > 1000 && coarseMs - clock->m_baseMs > 1000) {
            // Both halves of the base move by one second, so later readings are unchanged.
            clock->m_baseMs += 1000;
            clock->m_baseCounter += clock->m_frequency;
        }
        return fine;
    }
    // Resynchronise with the coarse clock, but never backwards.
    uint32_t resync = coarseMs;
    // A difference below half the range means the last value is level or ahead: 7500 against 7000
    // holds 7500.
    if (clock->m_last - coarseMs < 0x7FFFFFFF)
        resync = clock->m_last;
    clock->m_baseCounter = counter;
    clock->m_baseMs = clock->m_last = resync;
    return resync;
}
