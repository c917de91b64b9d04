// Idle procedures: callbacks that the worker thread holding the idle role calls again and again,
// each asking when it wants to run next. The event layer's scheduler is the one that drives the
// game; any module may add its own.
#pragma once

#include <cstdint>

// Takes the precise time in milliseconds (ExeClockMs scale) and the calling worker's number
// (1 or 2); answers the milliseconds after which it wants to run again: 0 at once,
// EXE_IDLE_NO_WISH for no wish.
typedef uint32_t (*ExeIdleProc)(uint32_t now, uint32_t worker);

const uint32_t EXE_IDLE_NO_WISH = 0xFFFFFFFF;

// Starts the executive when needed, then adds `proc` to the idle procedures and wakes a worker to
// run it. The same procedure may be added twice and then runs twice per round.
void ExeIdleProcAdd(ExeIdleProc proc);

// Removes one entry of `proc`; the order of the others may change. An absent procedure is ignored.
void ExeIdleProcRemove(ExeIdleProc proc);

// Calls every idle procedure once with `now` and `worker`, with waits allowed and no property
// context current, and answers the smallest request (unsigned), EXE_IDLE_NO_WISH when there is
// none. For the worker that holds the idle role; it leaves the thread with waits forbidden.
uint32_t ExeIdleProcsRun(uint32_t now, uint32_t worker);
