// The watchdog: dumps every executive thread on a hot key and checks for hung threads at exit.
#pragma once

#include <cstdint>

// Stops the watchdog and checks that the executive's threads have ended (part of ExeDestroy),
// waiting up to `timeoutMs`. Interim: no watchdog exists until it is built.
inline void ExeWatchdogShutdown(uint32_t) {}
