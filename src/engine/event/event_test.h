// For the event layer's tests only: a whole program in a death-test child. It creates the
// interactive context with a start handler, blocks in ExeRun as the program's main thread does,
// then prints what the handlers traced and exits with 0, so that the parent sees that the last
// context's end released ExeRun and the process ended normally.
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/os/win32/exe/exe.h"
#include "testkit/death.h"
#include "engine/event/event.h"

// What the handlers saw, written only on the pumping thread until ExeRun returns.
inline std::string& TestTrace() {
    static std::string s_trace;
    return s_trace;
}

inline void TestTraceAdd(const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    TestTrace() += text;
}

[[noreturn]] inline void TestRunProgram(EventHandler onStart) {
    EventContextCreate(onStart, 0, nullptr, nullptr);
    ExeRun();
    std::fprintf(stderr, "trace: %s\n", TestTrace().c_str());
    std::fflush(stderr);
    std::exit(0);
}

// Expects the program started with `onStart` to end with exit code 0 after tracing `trace`.
#define EXPECT_PROGRAM_TRACE(onStart, trace) \
    EXPECT_EXIT(TestRunProgram(onStart), ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + std::string(trace) + "\n"))
