// Executive timers: procedures that run on the one "ExeTimer" thread at due times on the
// ExeClockMs scale, each in the property context it names. A procedure answers its own next
// delay, so a periodic timer needs no re-arming. The network code uses them for retries,
// keep-alives and flushing; the game loop has the event layer's own timers.
#pragma once

#include <cstdint>

struct PropContext;
struct ExeTimer;
typedef ExeTimer* HExeTimer;

// Runs on the timer thread with the timer's parameter; answers the delay in milliseconds until it
// runs again, or EXE_TIMER_STOP. Any other negative delay counts as 120000 ms.
typedef int32_t (*ExeTimerProc)(uintptr_t param);

// The delay that leaves a timer unscheduled.
const int32_t EXE_TIMER_STOP = -1;

// Flag of ExeTimerSet: only ever move the due time earlier, and never unschedule.
const uint32_t EXE_TIMER_SET_EARLIER = 1;

// Flag of ExeTimerDelete: wait until no timer with the same procedure runs.
const uint32_t EXE_TIMER_DELETE_WAIT = 1;

// Makes a timer and stores it in `*timer` before it can run. It first runs `firstDelay` ms from
// now, in `context` (may be null); EXE_TIMER_STOP leaves it unscheduled. The first call starts
// the timer thread.
void ExeTimerCreate(HExeTimer* timer, ExeTimerProc proc, int32_t firstDelay, uintptr_t param,
                    PropContext* context);

// Reschedules `timer` to `delay` ms from now; EXE_TIMER_STOP unschedules it. With
// EXE_TIMER_SET_EARLIER a scheduled timer only moves earlier and EXE_TIMER_STOP changes nothing.
void ExeTimerSet(HExeTimer timer, int32_t delay, uint32_t flags);

// Hands `timer` to the timer thread, which frees it; it is not called again once its running
// procedure (if any) returns. With EXE_TIMER_DELETE_WAIT the caller, which must be allowed to
// wait, returns only when no timer with the same procedure is running; a procedure must not
// delete its own timer so. Deleting a timer twice is fatal.
void ExeTimerDelete(HExeTimer timer, uint32_t flags);

// Stops the timer thread at process exit (part of ExeDestroy), waiting up to `timeoutMs`. Every
// timer must have been deleted and every idle procedure removed by then.
void ExeTimerShutdown(uint32_t timeoutMs);
