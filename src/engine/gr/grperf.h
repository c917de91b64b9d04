// The graphics core's performance counters: what it drew, counted frame by frame and answered per
// period. So far only the reading that the game-server client needs is declared here.
#pragma once

#include <cstdint>

const uint32_t GR_COUNTER_FRAMES = 4;
const uint32_t GR_COUNTERS = 18;
const uint32_t GR_PERIOD_LAST_SECOND = 3;
const uint32_t GR_PERIODS = 5;

// The value of `counter` over `period`.
// Interim: the graphics core is not built yet and counts nothing, so every value is 0.
uint32_t GrPerfGetCounter(uint32_t counter, uint32_t period);
