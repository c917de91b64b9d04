// A game clock that a test sets and moves by hand, as the event layer moves it frame by frame. The
// time functions of base/rtl/time.h read it on the thread that made it: a test of a time limit
// checks the limit against this clock, because the wall clock moves on between the test's read
// and the code's on a loaded machine, and a case on the limit's edge then falls off it.
#pragma once

#include <cstdint>

#include "base/rtl/time.h"

// 100 seconds after 2001-01-01, the clock's start unless a test gives its own.
const uint64_t TEST_GAME_CLOCK_START = TIME_FILE_TIME_2001 + 1000000000ull;

// The calling thread's property context for the object's lifetime, interactive as the game's own,
// with its game clock at `fileTime` (a file time) and `ms` (the millisecond clock).
class CTestGameClock {
public:
    explicit CTestGameClock(uint64_t fileTime = TEST_GAME_CLOCK_START, uint32_t ms = 5000);
    ~CTestGameClock();
    CTestGameClock(const CTestGameClock&) = delete;
    CTestGameClock& operator=(const CTestGameClock&) = delete;

    // Moves the clock on by `ms` milliseconds.
    void Advance(uint32_t ms);

private:
    struct PropContext* m_context;
};
