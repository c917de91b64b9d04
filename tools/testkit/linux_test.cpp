#include "testkit/linux.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/linuxpure.h"

namespace {

// A package that no list names: its check must fail whether or not a machine has it.
const char* const UNLISTED = "kv-unlisted-package";

}  // namespace

TEST(LinuxRunTest, APackageSetupDoesNotInstallFailsTheTestByNameAndRunsNothing) {
    std::wstring mark = TestScratchFolder() + L"ran";
    std::string command = "touch " + LinuxQuote(LinuxPathOf(mark));
    LinuxResult result;
    EXPECT_NONFATAL_FAILURE(result = LinuxRun({"coreutils", UNLISTED}, command), "kv-unlisted-package");
    EXPECT_EQ(result.exitCode, -1);
    EXPECT_NE(result.err.find(UNLISTED), std::string::npos) << result.err;
    EXPECT_EQ(GetFileAttributesW(mark.c_str()), INVALID_FILE_ATTRIBUTES);

    LinuxResult listed = LinuxRun({"coreutils"}, command);
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(GetFileAttributesW(mark.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(LinuxRunTest, AnXCommandPastItsBoundEndsWithEverythingItStarted) {
    // The sleep stands for an xdotool waiting in a subshell for a window that never shows.
    LinuxResult held =
        LinuxRunX({}, "(sleep 600) & echo $! >" + LinuxQuote(LinuxPathOf(TestScratchFile(L"held"))) + "; wait", 1);
    EXPECT_EQ(held.exitCode, 124) << held.err;
    std::string pid = LinuxQuote(LinuxPathOf(TestScratchFile(L"held")));
    LinuxResult gone = LinuxRun(
        {}, "for i in $(seq 100); do kill -0 $(cat " + pid + ") 2>/dev/null || exit 0; sleep 0.1; done; exit 1");
    EXPECT_EQ(gone.exitCode, 0) << "the subshell of an X command outlived its bound";

    EXPECT_EQ(LinuxRunX({}, "exit 3").exitCode, 3);
}

// A Wine start that failed before writing anything is tried again; a run that wrote something, or
// succeeded, is the answer, whatever its exit code.
TEST(LinuxRunTest, AWineStartThatFailsSilentlyIsTriedAgainUpToThreeStarts) {
    const struct {
        const char* name;
        const char* ending;  // what each start does after it counts itself
        int exitCode;
        size_t starts;
    } CASES[] = {
        {"silent failure", "exit 1", 1, 3},
        {"failure that wrote", "echo broken >&2; exit 1", 1, 1},
        {"success", "exit 0", 0, 1},
        {"silent, then success", "[ $(wc -l <\"$count\") -ge 2 ] || exit 1", 0, 2},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.name);
        const std::wstring count = TestScratchFolder() + L"starts";
        const std::string countPath = LinuxPathOf(count);
        LinuxResult result =
            LinuxRunWine({}, "count=" + LinuxQuote(countPath) + "; echo start >>\"$count\"; " + c.ending);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
        const std::string starts = TestReadFile(count);
        EXPECT_EQ(size_t(std::count(starts.begin(), starts.end(), '\n')), c.starts) << starts;
    }
}

TEST(LinuxRunPureTest, ADeathTestsChildTakesTheOutputItsParentGotAndOtherInputRunsAnew) {
    // Every run prints another number: the child prints the parent's only when it took it.
    const std::string command = "cat /proc/sys/kernel/random/uuid";
    LinuxResult parent = LinuxRunPure({"coreutils"}, command);
    ASSERT_EQ(parent.exitCode, 0) << parent.err;
    EXPECT_EXIT(
        {
            std::fprintf(stderr, "child got %s", LinuxRunPure({"coreutils"}, command).out.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), TestLiteralPattern("child got " + parent.out));

    LinuxResult otherInput = LinuxRunPure({"coreutils"}, command, "input");
    EXPECT_EQ(otherInput.exitCode, 0) << otherInput.err;
    EXPECT_NE(otherInput.out, parent.out);
}
