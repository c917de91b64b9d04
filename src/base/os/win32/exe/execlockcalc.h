// The arithmetic of the executive's clocks, apart from the system calls that feed it.
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exe.h"

// The offset that ExeClockMs adds to the multimedia timer, chosen from its first value `t` so that
// the clock's first value is 0x7FFF0001 or 0xFFFF0001 plus the low 16 bits of `t`. Always odd,
// so that 0 can mean "not fixed yet".
uint32_t ExeClockCalcOffset(uint32_t t);

// A precise-clock read that saw performance counter `counter` and coarse time `coarseMs`.
uint32_t ExePreciseClockAdvance(ExePreciseClock* clock, uint64_t counter, uint32_t coarseMs);
