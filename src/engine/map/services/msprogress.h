// Load progress of one map load, bloat or create pass: a stack of nested task ranges. Each step
// begins a sub-task with its share of the current task and ends it when done; ending one reports
// the fraction reached to the pass's callback (the loading screen).
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// Called with (null, the user value, the fraction reached, 0 to 1) on every completed sub-task.
typedef void (*MsProgressProc)(void* unused, uintptr_t user, float fraction);

struct MsProgressTask {
    float start;
    float end;
};

struct MsProgress {
    MsProgressProc callback;
    uintptr_t user;
    float fraction;
    float position;  // where the next sub-task begins
    float reported;  // the fraction last passed to the callback
    TArray<MsProgressTask> m_tasks{32};  // the bottom range {0, 1} never leaves
};

// Starts a pass: nothing done yet, the whole range {0, 1} on the stack.
void MsProgressInit(MsProgress* progress, MsProgressProc callback, uintptr_t user);

// Begins a sub-task taking `cost` (at most 1) of the current task's width, at the current position.
void MsProgressBegin(MsProgress* progress, float cost);

// Ends the innermost sub-task: the position moves to its end, which is reported.
void MsProgressEnd(MsProgress* progress);
