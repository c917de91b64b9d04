// Executive timers: procedures run on the "ExeTimer" thread at due times on the ExeClockMs scale.
#pragma once

#include <cstdint>

// Stops the timer thread at process exit (part of ExeDestroy), waiting up to `timeoutMs`.
// Interim: no timer thread exists until the timers are built, so there is nothing to stop.
inline void ExeTimerShutdown(uint32_t) {}
