// The entry of every test program. It first limits the library search to the system folder, as
// the program does, so that the libraries it imports on first call come from there. Tests run
// unattended: a death test's failure writes its crash report without waiting for a player at the
// crash dialog. Death tests start this program again, so the setting holds in their child
// processes too; so does trying again a process start that Wine failed in passing. A death test's
// child writes no crash report of its assertion: the test reads its text from standard error.
// After the last test, what the tests left for the program's end ends (testkit/ending.h).
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "base/rtl/assertion.h"
#include "testkit/ending.h"
#include "testkit/spawnretry.h"

int main(int argc, char** argv) {
    // A sharded run reads its shard from the C runtime's copy of the environment; the test
    // programs it starts again with a filter of their own (other locales, crash reports) must run
    // that whole filter, so the shard stays out of the environment they inherit.
    SetEnvironmentVariableW(L"GTEST_TOTAL_SHARDS", nullptr);
    SetEnvironmentVariableW(L"GTEST_SHARD_INDEX", nullptr);
    ErrDumpSetUnattended(true);
    TestRetryFailedProcessStarts();
    ::testing::InitGoogleTest(&argc, argv);
    if (!GTEST_FLAG_GET(internal_run_death_test).empty())
        ErrDumpTestSkipAssertionReports(true);
    TestAddEndingEnvironment();
    int status = RUN_ALL_TESTS();
    // The process ends at once, as a death test's child does. A normal exit detaches every library
    // while the threads of Direct3D's and OpenGL's drivers may still run, and on a busy machine
    // Wine then killed programs (exit code 137) after every test had passed; what the tests made
    // has ended by now (testkit/ending.h), so nothing is left for that teardown to do.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(status));
    return status;
}
