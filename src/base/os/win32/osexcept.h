// Exception utilities of the OS layer: stepping over compiled-in breakpoints, re-arming a stack
// after an overflow, and guarding a call into a system library that may fault. The event layer's
// exception handling and the failure routine use them.
#pragma once

#include <cstdint>

struct _EXCEPTION_RECORD;
struct _CONTEXT;

// The exception code of a breakpoint instruction and of a stack overflow.
const uint32_t OS_EXCEPTION_BREAKPOINT = 0x80000003;
const uint32_t OS_EXCEPTION_STACK_OVERFLOW = 0xC00000FD;

// Filter answers: handle the exception (1) or continue execution (-1).
const int OS_FILTER_HANDLE = 1;
const int OS_FILTER_CONTINUE = -1;

// OS_FILTER_HANDLE for any exception but a breakpoint, and for a real stop: an int3 followed by
// ret or another int3. Any other breakpoint is stepped over (the context's instruction pointer
// moves past it) and the answer is OS_FILTER_CONTINUE.
int OsExceptionSkipBreakpoint(const _EXCEPTION_RECORD* record, _CONTEXT* context);

// After a stack overflow (`code`), commits the pages below the current stack page again and makes
// them the guard, so that the stack can overflow again with a proper exception. False for another
// code, when too little stack is left, or when the pages cannot be set.
bool OsExceptionResetStackGuard(uint32_t code);

// Calls `proc` with `param`. When an exception that nothing inside handles ends it, the calling
// thread resumes here and the answer is false; true when `proc` returned normally.
bool OsCallGuarded(void (*proc)(void* param), void* param);
