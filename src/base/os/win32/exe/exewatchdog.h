// The watchdog: a thread of the highest priority that wakes every 5 seconds and, while the dump
// hot key (Ctrl, Alt, Shift, D and L held together) is enabled and held, writes the dump of every
// executive thread to the log file. At exit the executive waits a bounded time for its threads and
// dumps those that remain. The dump itself is the failure routine's (ErrDumpThreads).
#pragma once

#include <cstdint>

// Flag bit: the dump hot key is enabled.
const uint32_t EXE_WATCHDOG_DUMP_HOTKEY = 1;

// Sets the flags to (flags | setBits) & ~clearBits. The first call with setBits not 0 starts the
// watchdog thread; failing to start it is fatal.
void ExeWatchdogStart(uint32_t setBits, uint32_t clearBits);

// Stops the watchdog (waiting up to `timeoutMs` for it), then waits up to about 10 seconds for the
// executive's threads to end; any still listed are logged as "Deadlock on shutdown" and dumped.
// Part of ExeDestroy.
void ExeWatchdogShutdown(uint32_t timeoutMs);
