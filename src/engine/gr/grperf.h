// The graphics core's performance counters (ddi.h names them), counted frame by frame and read
// per period. So far only the reading that the game-server client needs is declared here.
#pragma once

#include <cstdint>

#include "engine/gr/ddi.h"

// The counter of ended frames, beside the back end's counters of ddi.h.
const uint32_t GR_COUNTER_FRAMES = 4;

const uint32_t GR_PERIOD_LAST_SECOND = 3;
const uint32_t GR_PERIODS = 5;

// The value of `counter` over `period`.
// Interim: the core does not count yet, so every value is 0.
uint32_t GrPerfGetCounter(uint32_t counter, uint32_t period);
