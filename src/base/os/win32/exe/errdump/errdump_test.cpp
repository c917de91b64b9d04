/*
 * Provokes failures in a separate copy of a crash test program and compares the exit code, log,
 * minidump and output it leaves behind; the last tests call the report writers, the stack walk and
 * the readability check directly in the test process. A run goes through a fixed order:
 * CrashFolder prepares the folder, CrashStart launches the child in it, and CrashCollect waits for
 * the end before it reads the files. CrashRun joins the three for runs that nobody attends, while
 * the dialog tests call them one by one to act in between. The log is matched by fixed text where
 * its content is known and by patterns where it varies.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

#include "base/os/win32/exe/errdump/errdump_test.h"
#include "base/os/win32/exe/errdump/errreport.h"
#include "base/os/win32/exe/errdump/errsymbols.h"
#include "testkit/guard.h"

namespace {

const uint32_t CRASH_TIMEOUT_MS = 60000;
// The exception's own code becomes the exit code of a process that dies of it; the report shows
// the same number as "c0000005".
const uint32_t EXIT_ACCESS_VIOLATION = 0xC0000005;

#if defined(_WIN64)
// Registers are printed in lower-case hex at full width, 16 digits in a 64-bit build and 8 in a
// 32-bit one.
const char REGISTER_LINE[] = "rax=[0-9a-f]{16} rbx=[0-9a-f]{16} rcx=[0-9a-f]{16} rdx=[0-9a-f]{16} rsi=[0-9a-f]{16} rdi=[0-9a-f]{16}\r\n";
// After the register's name come a sign or space, a number padded to two places and an address in
// capitals, so both "rcx- 8" and "rcx+16" fit.
const char NEIGHBOURHOOD_ROW[] = "\r\nrcx[-+ ][0-9 ][0-9] [0-9A-F]{16}  ";
#else
const char REGISTER_LINE[] = "eax=[0-9a-f]{8} ebx=[0-9a-f]{8} ecx=[0-9a-f]{8} edx=[0-9a-f]{8} esi=[0-9a-f]{8} edi=[0-9a-f]{8}\r\n";
const char NEIGHBOURHOOD_ROW[] = "\r\necx[-+ ][0-9 ][0-9] [0-9A-F]{8}  ";
#endif

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Finds the pattern anywhere in the text. In this regex grammar a dot does not match CR or LF, so
// `.{16}` in the patterns cannot run over the end of a line.
bool Matches(const std::string& text, const std::string& pattern) {
    return std::regex_search(text, std::regex(pattern));
}

// Moves on by one character after a hit, so overlapping hits count too: "aa" is found twice in
// "aaa".
size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The parts every report of a failing thread has, in order, with CR LF lines throughout.
void ExpectFullReport(const std::string& log, const std::string& crashLines) {
    // Pins the crash lines to the very start of the log, so this suits only a folder in which a
    // single report was written.
    EXPECT_EQ(log.rfind("*--> Crash <--*\r\n" + crashLines, 0), 0u) << log.substr(0, 300);
    // One pattern for the header, the system section and the title of the failing thread, so it
    // also proves their order and that nothing stands between them. The address list may be empty,
    // but the system has to be a 64-bit one, even for a 32-bit build.
    const char* headerAndSystem =
        "App: Kv\\.exe\r\nBaseAddr: [0-9A-F]+\r\nProgramId: 1\r\nBuild: 37367\r\n"
        "When: [0-9]+/[0-9]+/[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}\r\nFlags: 0\r\n\r\n"
        "\\*--> System <--\\*\r\nName: [^\r\n]+\r\nIpAddr: [0-9. ]*\r\n"
        "Processors: [0-9]+ \\[[A-Za-z ]{12}:[0-9]+:[0-9]+:[0-9]+\\]\r\nOSVersion: [0-9]+\\.[0-9]+ \\(64 bit\\)\r\n\r\n"
        "\\*--> Thread 0xfffffffe <--\\*\r\n";
    EXPECT_TRUE(Matches(log, headerAndSystem)) << log.substr(0, 600);
    EXPECT_TRUE(Matches(log, REGISTER_LINE));
    EXPECT_TRUE(Matches(log, "cs=[0-9a-f]{4} ss=[0-9a-f]{4} ds=[0-9a-f]{4} es=[0-9a-f]{4} fs=[0-9a-f]{4} gs=[0-9a-f]{4} efl=[0-9a-f]{8}\r\n"));
    // A row is an address, four groups of eight hex digits, which make 16 bytes, and one character
    // for each of those bytes.
    EXPECT_TRUE(Matches(CrashSection(log, "Code"), "\r\n[0-9A-F]+  [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} .{16}\r\n"));
    EXPECT_TRUE(Matches(CrashSection(log, "Trace"), "\r\nPc:[0-9a-f]+ Fr:[0-9a-f]+ Rt:[0-9a-f]+ Arg:"));
    EXPECT_TRUE(Matches(CrashSection(log, "Stack"), "\r\n[0-9A-F]+  [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} .{16}\r\n"));
    EXPECT_TRUE(Contains(log, "*--> Error Logs <--*\r\n"));
    // The pattern needs a character before the line feed, so it cannot see one at the very start;
    // the first check above covers that place.
    EXPECT_FALSE(Matches(log, "[^\r]\n")) << "a line feed without its carriage return";
}

}  // namespace

// The program is copied under the name that the reports must show after "App: ". File names are
// appended directly, so the folder has to end with a separator.
std::wstring CrashFolder() {
    std::wstring folder = TestScratchFolder();
    EXPECT_TRUE(TestCopyFile(TestProgramFolder() + L"kv_crashtest.exe", folder + L"Kv.exe"));
    return folder;
}

// An attended run gets " dialog=1" added to its arguments; its caller then has to answer the
// dialog, or the child does not end.
bool CrashStart(TestChild* child, const std::wstring& folder, const std::wstring& arguments, bool attended) {
    return TestChildStart(child, folder + L"Kv.exe", attended ? arguments + L" dialog=1" : arguments, folder);
}

// The wait comes first, because the files are complete only when the child has ended. Tests for
// runs without a report count on an unwritten file reading as an empty string.
CrashResult CrashCollect(TestChild* child, const std::wstring& folder, uint32_t timeoutMs) {
    CrashResult result;
    result.exitCode = TestChildWait(child, timeoutMs);
    result.log = TestReadFile(folder + L"Tulvanic.log");
    result.dump = TestReadFile(folder + L"Crash.dmp");
    result.out = TestReadFile(folder + L"stdout.txt");
    result.err = TestReadFile(folder + L"stderr.txt");
    return result;
}

CrashResult CrashRun(const std::wstring& arguments) {
    std::wstring folder = CrashFolder();
    TestChild child;
    // EXPECT and not ASSERT, since this function returns a value; after a failed start it still
    // collects, and the caller's checks fail as well.
    EXPECT_TRUE(CrashStart(&child, folder, arguments, false));
    return CrashCollect(&child, folder, CRASH_TIMEOUT_MS);
}

// Gives the section from its title line through the line end before the first blank line, or an
// empty string if the title is missing. In "*--> Code <--*\r\nx\r\n\r\n" the blank line is found
// at 17, so 19 characters come back, ending with the CR LF after x. Sections that follow each
// other without a blank line come back together.
std::string CrashSection(const std::string& log, const std::string& title) {
    size_t start = log.find("*--> " + title + " <--*\r\n");
    if (start == std::string::npos)
        return std::string();
    size_t end = log.find("\r\n\r\n", start);
    return log.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

// --- Reports of failures ---

TEST(ErrDumpTest, FailedAssertionWritesTheFullReportAndDumpAndExitsWithOne) {
    CrashResult run = CrashRun(L"assert");
    EXPECT_EQ(run.exitCode, 1u);
    // Standard error ends this line with a bare line feed, unlike the log, where each one needs
    // its carriage return.
    EXPECT_TRUE(Contains(run.err, "Assertion failed: crash test assertion\n")) << run.err;
    ExpectFullReport(run.log, "Assertion: crash test assertion\r\n");
    EXPECT_TRUE(Matches(run.log, "\r\ntools/crashtest/crashtest\\.cpp\\([0-9]+\\)\r\nApp: "));
    EXPECT_TRUE(Matches(run.log, NEIGHBOURHOOD_ROW)) << "register neighbourhoods";
    // "MDMP" is the signature at the start of a minidump. A missing dump gives an empty string
    // here, which fails the comparison without an exception.
    EXPECT_EQ(run.dump.substr(0, 4), "MDMP");
}

// A thread that runs out inside a log call while another one reports is ended without holding
// the log lock, which the report needs for its "Error Logs".
TEST(ErrDumpTest, OutOfMemoryInsideALogCallDuringTheReportStillGivesReportAndDump) {
    CrashResult run = CrashRun(L"memory logs=1 while=logging");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(run.log.rfind("*--> Crash <--*\r\nAssertion: Out of memory\r\np:\\code\\game\\loader.cpp(321)\r\n", 0), 0u)
        << run.log.substr(0, 300);
    EXPECT_TRUE(Contains(run.log, "*--> Error Logs <--*\r\n(1) first message\r\n")) << run.log;
    EXPECT_EQ(run.dump.substr(0, 4), "MDMP");
}

TEST(ErrDumpTest, AccessViolationReportsTheAddressAndTheKindOfAccess) {
    struct {
        const wchar_t* failure;
        const char* memoryLine;
    } const CASES[] = {
        {L"read", "Memory at address 00000010 could not be read\r\n"},
        {L"write", "Memory at address 00000020 could not be written\r\n"},
    };
    for (const auto& c : CASES) {
        CrashResult run = CrashRun(c.failure);
        EXPECT_EQ(run.exitCode, EXIT_ACCESS_VIOLATION);
        // The memory line has to follow the exception line directly, as the two are matched as one
        // piece at the start of the log.
        ExpectFullReport(run.log, std::string("Exception: c0000005 \r\n") + c.memoryLine);
        EXPECT_EQ(run.dump.substr(0, 4), "MDMP");
    }
}

TEST(ErrDumpTest, StackOverflowStillGivesACompleteReportWithoutNeighbourhoods) {
    CrashResult run = CrashRun(L"overflow");
    // The process ends by itself; with what exit code is the system's business after an overflow
    // (Windows gives the exception code, Wine has been seen to give 0 or 1).
    EXPECT_NE(run.exitCode, UINT32_MAX);
    ExpectFullReport(run.log, "Exception: c00000fd \r\n");
    // The same pattern has to match after a failed assertion, so its absence here is particular to
    // the overflow.
    EXPECT_FALSE(Matches(run.log, NEIGHBOURHOOD_ROW));
    EXPECT_EQ(run.dump.substr(0, 4), "MDMP");
}

TEST(ErrDumpTest, BreakpointIsSteppedOverWithoutReport) {
    CrashResult run = CrashRun(L"breakpoint");
    EXPECT_EQ(run.exitCode, 0u);
    // Output from behind the breakpoint shows that execution really went on past it.
    EXPECT_EQ(run.out, "continued\r\n");
    EXPECT_TRUE(run.log.empty());
    EXPECT_TRUE(run.dump.empty());
}

TEST(ErrDumpTest, ErrorLogsLeaveOutRecentRepeatsAndExtraSectionsFollow) {
    // The expected text spans several sections in one piece, so their order is checked too. Five
    // other messages stand between the two copies of "first message", which puts the first copy
    // outside the last four.
    CrashResult run = CrashRun(L"assert logs=1 section=1");
    EXPECT_EQ(run.exitCode, 1u);
    // "first message" is left out while it is among the last four, and written again after.
    // A line feed without a carriage return becomes a space; a CR LF pair stays.
    EXPECT_TRUE(Contains(run.log,
                         "*--> Error Logs <--*\r\n(1) first message\r\n(2) bare feed and crlf\r\npair\r\n"
                         "(1) .starts with a period\r\n(1) second\r\n(1) third\r\n(1) fourth\r\n(1) first message\r\n"
                         "\r\n*--> Open files <--*\r\nFile 0x3:0x0\r\n"
                         "*--> Mail test <--*\r\n.a report line that starts with a period\r\n..and one with two\r\n"
                         "*--> DirectX Device Info <--*\r\nVendorId    = 0x10de\r\nDeviceId    = 0x0641\r\n"
                         "Version     = 6.20.0014.1234\r\nDescription = Test Adapter\r\nCompat      = 0x00000000\r\n"
                         "VidMem      = 256 MB\r\n"))
        << run.log.substr(run.log.find("*--> Error Logs"));
}

TEST(ErrDumpTest, SuccessiveCrashesAppendTheirReportsAndKeepTheLastDump) {
    // Both runs share one folder, so the second finds the log and dump of the first.
    std::wstring folder = CrashFolder();
    for (const wchar_t* failure : {L"assert", L"read"}) {
        TestChild child;
        ASSERT_TRUE(CrashStart(&child, folder, failure, false));
        CrashCollect(&child, folder, CRASH_TIMEOUT_MS);
    }
    std::string log = TestReadFile(folder + L"Tulvanic.log");
    EXPECT_EQ(Count(log, "*--> Crash <--*\r\n"), 2u);
    EXPECT_LT(log.find("Assertion: crash test assertion"), log.find("Exception: c0000005"));
    // The last dump holds the exception record of the access violation.
    std::string dump = TestReadFile(folder + L"Crash.dmp");
    EXPECT_EQ(dump.substr(0, 4), "MDMP");
    // 0xC0000005 is stored low byte first. The explicit length of 4 is needed because the bytes
    // contain zeros, at which a plain C string would end.
    EXPECT_NE(dump.find(std::string("\x05\x00\x00\xc0", 4)), std::string::npos);
}

// --- The watchdog ---

TEST(ErrDumpTest, HeldDumpKeysMakeTheWatchdogDumpAHungThread) {
    CrashResult run = CrashRun(L"hotkey");
    EXPECT_EQ(run.exitCode, 0u) << run.out;
    // "Check Deadlock" stands where a failure has its assertion or exception lines, and the exit
    // code of 0 shows that the process went on.
    EXPECT_EQ(run.log.rfind("*--> Crash <--*\r\nCheck Deadlock\r\nApp: Kv.exe\r\n", 0), 0u);
    EXPECT_TRUE(Matches(run.log, "\\*--> HungThread 0x[0-9a-f]+ <--\\*\r\n"));
    EXPECT_TRUE(Matches(run.log, REGISTER_LINE));
    EXPECT_TRUE(Matches(CrashSection(run.log, "Trace"), "\r\nPc:"));
    EXPECT_FALSE(Contains(run.log, "*--> Error Logs <--*")) << "a thread dump carries no log lines";
    EXPECT_TRUE(run.dump.empty()) << "a thread dump writes no minidump";
}

// A thread that holds a lock the report needs (the heap's, the loader's) when the dump suspends it
// must not hold up the dump: the threads are walked only once they run again.
TEST(ErrDumpTest, ThreadDumpEndsWhileAThreadHoldsALockTheReportNeeds) {
    for (const wchar_t* held : {L"heap", L"loader"}) {
        CrashResult run = CrashRun(std::wstring(L"dump held=") + held);
        EXPECT_EQ(run.exitCode, 0u) << held;
        // The child prints this after the dump, so it shows that the call came back although the
        // lock was held.
        EXPECT_EQ(run.out, "dumped\r\n") << held;
        EXPECT_EQ(run.log.rfind("*--> Crash <--*\r\nCheck Deadlock\r\nApp: Kv.exe\r\n", 0), 0u) << held;
        // Cuts the log down to the holder's part, so that another thread's registers or stack
        // cannot satisfy the checks. If the title is missing, find gives npos, for which substr
        // would throw; min turns that into the log's length and so into an empty string.
        std::string holder = run.log.substr(std::min(run.log.find("*--> HolderThread 0x"), run.log.size()));
        EXPECT_TRUE(Matches(holder, REGISTER_LINE)) << held;
        EXPECT_TRUE(Matches(CrashSection(holder, "Trace"), "\r\nPc:")) << held << "\n" << holder.substr(0, 600);
        EXPECT_TRUE(Matches(CrashSection(holder, "Stack"), "\r\n[0-9A-F]+  [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} [0-9a-f]{8} .{16}\r\n"))
            << held;
    }
}

TEST(ErrDumpTest, DisabledHotKeyWritesNoDump) {
    CrashResult run = CrashRun(L"hotkey enabled=0");
    // The child answers 2 when no dump came, against 0 in the test with the keys enabled.
    EXPECT_EQ(run.exitCode, 2u) << run.out;
    EXPECT_TRUE(run.log.empty());
}

TEST(ErrDumpTest, ShutdownDumpsAThreadThatDidNotEnd) {
    CrashResult run = CrashRun(L"shutdown");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(Contains(run.out, "log=(2) Deadlock on shutdown\r\n")) << run.out;
    // About 10 seconds of waiting for the thread first; a loaded machine may take longer, never less.
    size_t waited = run.out.find("waited=");
    // Has to stop the test on failure: npos + 7 would wrap round to 6 and read a number from the
    // wrong place.
    ASSERT_NE(waited, std::string::npos) << run.out;
    // "waited=" has seven characters, so the number begins at waited + 7. The limit leaves 100 ms
    // of slack below ten seconds.
    EXPECT_GE(std::stoul(run.out.substr(waited + 7)), 9900u) << run.out;
    EXPECT_EQ(run.log.rfind("*--> Crash <--*\r\nCheck Deadlock\r\n", 0), 0u);
    EXPECT_TRUE(Matches(run.log, "\\*--> StuckThread 0x[0-9a-f]+ <--\\*\r\n"));
}

TEST(ErrDumpTest, ShutdownAfterEveryThreadEndedWritesNothing) {
    CrashResult run = CrashRun(L"shutdown threads=ending");
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_FALSE(Contains(run.out, "Deadlock on shutdown")) << run.out;
    EXPECT_TRUE(run.log.empty());
}

// --- The report's writers ---

TEST(ErrReportTest, WritersKeepLinesWholeAndStayWithinTheCapacity) {
    ErrReport* report = ErrReportCreate();
    ASSERT_NE(report, nullptr);
    // The lone line feed in the first argument becomes a space and the CR LF in the second stays,
    // so inserted text is treated as well as the format.
    ErrReportPrintf(report, "%s|%s", "a\nb", "c\r\nd");
    EXPECT_STREQ(report->m_text, "a b|c\r\nd");
    // A line feed right at the start of new text follows no carriage return of its own.
    report->m_used = 0;
    report->m_text[0] = 0;
    // The pair is split over two calls. The second has to look at the last character already in
    // the report, or the result would be "x\r y".
    ErrReportPrintf(report, "x\r");
    ErrReportPrintf(report, "\ny");
    EXPECT_STREQ(report->m_text, "x\r\ny");

    // The bytes lie on both sides of the printable range: 32 and 126 are kept, while 0, 31, 127
    // and 200 each become a period.
    uint8_t bytes[] = {'A', 0, 31, 32, 126, 127, 200, '~'};
    report->m_used = 0;
    ErrReportPrintable(report, bytes, sizeof(bytes));
    EXPECT_EQ(std::string(report->m_text, report->m_used), "A.. ~..~");

    // Near the end: the formatter cuts and terminates, the byte copy writes nothing at all.
    report->m_used = ERR_REPORT_CAPACITY - 4;
    // Four bytes would fill the last four places and leave none for the terminator, so the copy is
    // refused whole and m_used stays as it was.
    ErrReportPrintable(report, bytes, 4);
    EXPECT_EQ(report->m_used, ERR_REPORT_CAPACITY - 4);
    // Of the four places left one goes to the terminator, so three characters, "ove", are kept and
    // m_used stops at one below the capacity.
    ErrReportPrintf(report, "%s", "overlong");
    EXPECT_EQ(report->m_used, ERR_REPORT_CAPACITY - 1);
    EXPECT_EQ(std::string(report->m_text + ERR_REPORT_CAPACITY - 4), "ove");
    report->m_used = ERR_REPORT_CAPACITY - 3;
    // With three places left, two of the five characters fit before the terminator in the last
    // place.
    ErrReportAppend(report, "12345", 5);
    EXPECT_EQ(report->m_used, ERR_REPORT_CAPACITY - 1);
    EXPECT_EQ(report->m_text[ERR_REPORT_CAPACITY - 1], 0);
    ErrReportRelease(report);
}

// The walk starts at the registers' own instruction and goes on to the callers.
TEST(ErrTraceTest, TheFirstFrameIsTheRegistersInstruction) {
    CONTEXT context = {};
    // Records the registers as they are in this function, so the first frame has to carry an
    // address inside this test.
    RtlCaptureContext(&context);
    ErrSymbols symbols;
    ErrSymbolsStart(&symbols);
    ErrReport* report = ErrReportCreate();
    ASSERT_NE(report, nullptr);
    ErrSymbolsWriteTrace(&symbols, report, GetCurrentThread(), &context, nullptr);
    ErrSymbolsStop(&symbols);
    // Copied out by length before the report is released, as the checks below still need the text.
    std::string trace(report->m_text, report->m_used);
    ErrReportRelease(report);
#if defined(_WIN64)
    unsigned long long pc = context.Rip;
    const char* format = "\r\nPc:%016llx ";
#else
    unsigned long long pc = context.Eip;
    const char* format = "\r\nPc:%08llx ";
#endif
    char first[32];
    // The longest result is 5 characters of prefix, 16 digits, a space and the terminator, 23 in
    // all, which fits the 32.
    std::snprintf(first, sizeof(first), format, pc);
    EXPECT_TRUE(Contains(trace, first)) << trace;
    // A second frame shows that the walk got beyond the starting registers to a caller.
    EXPECT_GE(Count(trace, "\r\nPc:"), 2u) << trace;
}

TEST(ErrReportTest, ReadabilityEndsAtTheFirstInaccessibleByte) {
    const size_t bytes = 64;
    uint8_t* block = TestGuardedAlloc(bytes);
    EXPECT_TRUE(ErrIsReadable(uintptr_t(block), bytes));
    // The range covers bytes 56 to 71 of a 64-byte block: its first half is readable, its second
    // half lies beyond the end, and that must make the whole answer false.
    EXPECT_FALSE(ErrIsReadable(uintptr_t(block) + bytes - 8, 16));
    EXPECT_FALSE(ErrIsReadable(0, 16));
    TestGuardedFree(block);

    // A guard page counts as unreadable, and asking leaves it armed.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    // The first touch of such a page raises an exception and clears its guard flag, so a check
    // that simply tried to read would change the page.
    void* page = VirtualAlloc(nullptr, system.dwPageSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE | PAGE_GUARD);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(ErrIsReadable(uintptr_t(page), 16));
    MEMORY_BASIC_INFORMATION region;
    // VirtualQuery reports the page's protection without touching its memory, so looking at the
    // flag does not clear it.
    VirtualQuery(page, &region, sizeof(region));
    EXPECT_TRUE(region.Protect & PAGE_GUARD);
    // MEM_RELEASE requires a size of 0 and frees the whole reservation.
    VirtualFree(page, 0, MEM_RELEASE);
}
