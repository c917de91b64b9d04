/*
 * Runs the path functions over a table of inputs, then covers what a table cannot show: shared
 * buffers, short destinations, the running program's folder and fatal misuse. Expected results use
 * Windows separators.
 */
#include "base/rtl/path.h"

#include <gtest/gtest.h>

#include <string>

#include "base/os/win32/ospath.h"
#include "testkit/death.h"

// `arg` is the extension or the file name to add, and is null for the operations that take none.
TEST(PathTest, CompositionTable) {
    struct Case {
        const char* operation;
        const wchar_t* src;
        const wchar_t* arg;
        const wchar_t* expected;
    } cases[] = {
        {"default", L"C:\\kv\\Kv", L".dat", L"C:\\kv\\Kv.dat"},
        {"default", L"C:\\kv\\Kv.exe", L".dat", L"C:\\kv\\Kv.exe"},   // an extension is kept
        {"default", L"notes", L"txt", L"notes.txt"},                   // the dot is added
        {"extension", L"C:\\kv\\Kv.exe", L".tmp", L"C:\\kv\\Kv.tmp"},
        {"extension", L"dir.d\\file", L".log", L"dir.d\\file.log"},    // a dot in a folder is no extension
        {"extension", L"a.b.c", L"", L"a.b"},
        {"add", L"C:\\kv", L"Kv.dat", L"C:\\kv\\Kv.dat"},
        {"add", L"C:\\kv\\", L"Kv.dat", L"C:\\kv\\Kv.dat"},
        {"add", L"", L"Kv.dat", L"Kv.dat"},
        {"name", L"C:\\kv\\Kv.exe", nullptr, L"Kv.exe"},
        {"name", L"\\\\server\\share\\x.y", nullptr, L"x.y"},
        {"noext", L"C:\\kv\\Kv.exe", nullptr, L"C:\\kv\\Kv"},
        {"nofile", L"C:\\kv\\Kv.exe", nullptr, L"C:\\kv\\"},
        {"nofile", L"Kv.exe", nullptr, L""},
    };
    for (const Case& c : cases) {
        wchar_t dst[MAX_PATH];
        std::string op = c.operation;
        // The last branch takes every name not matched before it, so a new operation needs a
        // branch of its own or it will run as "nofile".
        if (op == "default")
            PathSetDefaultExt(dst, c.src, c.arg, MAX_PATH);
        else if (op == "extension")
            PathSetExtension(dst, c.src, c.arg, MAX_PATH);
        else if (op == "add")
            PathAddFilename(dst, c.src, c.arg, MAX_PATH);
        else if (op == "name")
            PathCopyFileName(dst, c.src, MAX_PATH);
        else if (op == "noext")
            PathRemoveExtension(dst, c.src, MAX_PATH);
        else
            PathRemoveFilename(dst, c.src, MAX_PATH);
        EXPECT_STREQ(dst, c.expected) << c.operation << " " << c.src;
    }
}

TEST(PathTest, InputsMayShareTheDestination) {
    wchar_t buf[MAX_PATH] = L"C:\\data";
    // First the folder and then the file name shares the destination, so both inputs must be
    // copied before anything is written.
    PathAddFilename(buf, buf, L"Kv.dat", MAX_PATH);
    EXPECT_STREQ(buf, L"C:\\data\\Kv.dat");
    wchar_t name[MAX_PATH] = L"Crash.dmp";
    PathAddFilename(name, L"C:\\logs", name, MAX_PATH);
    EXPECT_STREQ(name, L"C:\\logs\\Crash.dmp");
    PathRemoveExtension(name, name, MAX_PATH);
    EXPECT_STREQ(name, L"C:\\logs\\Crash");
}

TEST(PathTest, ResultsAreCutToTheDestination) {
    wchar_t small[8];
    PathAddFilename(small, L"C:\\folder", L"file.txt", 8);
    // Eight characters leave room for seven and the terminator; the full path would need more, so
    // it is cut rather than refused.
    EXPECT_EQ(std::wstring(small).size(), 7u);
}

TEST(PathTest, ProgramDirHoldsTheRunningExecutable) {
    wchar_t dir[MAX_PATH];
    wchar_t exe[MAX_PATH];
    PathGetProgramDir(dir, MAX_PATH);
    PathGetExeName(exe, MAX_PATH);
    std::wstring folder = dir;
    // Calling back() on an empty string is undefined, so the test stops here if there is no
    // folder.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), L'\\');
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(std::wstring(exe).rfind(folder, 0), 0u);
    EXPECT_NE(std::wstring(exe).find(L"base_rtl_test.exe"), std::wstring::npos);
}

TEST(PathTest, MisuseIsFatal) {
    wchar_t dst[MAX_PATH];
    const wchar_t* ext = L".x";
    // The arguments are checked before any path work, so the null extension is never read.
    EXPECT_ASSERTION(PathSetExtension(dst, L"a", nullptr, 0), "dstChars");
    // `ext` points at a literal, which must not be written; the assertion fires before `dst` is
    // touched.
    EXPECT_ASSERTION(PathSetDefaultExt(const_cast<wchar_t*>(ext), L"a", ext, 4), "dst != ext");
    EXPECT_ASSERTION(PathCopyFileName(nullptr, L"a", 4), "dst");
}
