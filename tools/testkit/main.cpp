// The entry of every test program. Tests run unattended: a death test's failure writes its crash
// report without waiting for a player at the crash dialog. Death tests start this program again,
// so the setting holds in their child processes too; so does trying again a process start that
// Wine failed in passing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "base/os/win32/exe/errdump/errdump.h"
#include "spawnretry.h"

int main(int argc, char** argv) {
    ErrDumpSetUnattended(true);
    TestRetryFailedProcessStarts();
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // The executive's threads that tests started still run. An ordinary exit ends them wherever
    // they are and then cleans up, and the clean-up can wait for a lock one of them held: seen as
    // a test program that hung after its last test. The results are out, so end here.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(result));
    return result;
}
