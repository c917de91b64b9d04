/*
 * Checks the path functions in two groups: those that only work on text run over tables of
 * literals, and those that touch the disk run inside a scratch folder that the fixture makes for
 * each test. Expected values come from literals, from direct Win32 calls or, for the recursive
 * search, from a find run on the Linux side over the same folder. The current folder belongs to
 * the whole process, so the tests that depend on it record it first and then compare or restore
 * it.
 */
#include "base/os/win32/ospath.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// A fresh folder under the temporary folder, removed with everything in it afterwards.
class PathTest : public ::testing::Test {
protected:
    // The process id keeps runs in parallel apart and the counter keeps the tests of one run
    // apart. GetTempPathW answers a path that ends with a separator, so the name is appended
    // directly.
    void SetUp() override {
        static int s_sequence = 0;
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        m_root = std::wstring(temp) + L"kvpath-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                 std::to_wstring(s_sequence++) + L"\\";
        // CreateDirectoryW fails on a folder that exists, so leftovers under the same name stop
        // the test instead of mixing with its files.
        ASSERT_TRUE(CreateDirectoryW(m_root.c_str(), nullptr));
    }
    void TearDown() override {
        // The error code overload does not throw for what cannot be removed, so a file still in
        // use leaves its folder behind without failing the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

    // `relative` must not start with a separator, because the root already ends with one; an empty
    // string gives the root itself.
    std::wstring At(const std::wstring& relative) const { return m_root + relative; }

    void MakeFile(const std::wstring& relative, size_t bytes = 0) const {
        std::filesystem::create_directories(std::filesystem::path(At(relative)).parent_path());
        // The temporary stream closes at the end of the statement, so the file has its full size
        // on disk when the method returns.
        std::ofstream(At(relative).c_str(), std::ios::binary) << std::string(bytes, 'x');
    }

    bool IsDir(const std::wstring& relative) const {
        DWORD attributes = GetFileAttributesW(At(relative).c_str());
        // INVALID_FILE_ATTRIBUTES has every bit set, the folder bit included, so without the first
        // test a missing path would pass for a folder.
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    // Absolute and ending with a separator; the search tests skip this many characters to make a
    // found path relative.
    std::wstring m_root;
};

// The result ends with a separator only when the current folder is the root of a drive.
std::wstring CurrentDir() {
    wchar_t dir[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, dir);
    return dir;
}

}  // namespace

// In each row the four pieces put together give the path again, so nothing is lost or rewritten,
// not even a '/'. Only the last '.' of the file name splits: "file.tar.gz" gives "file.tar" and
// ".gz", while the '.' in the folder "a.b" is left alone.
TEST(PathPartsTest, SplitPathFindsDriveFolderNameAndExtension) {
    struct Case {
        const wchar_t* path;
        const wchar_t *drive, *dir, *fname, *ext;
    } cases[] = {
        {L"\\\\server\\share\\dir\\name.ext", L"\\\\server\\share", L"\\dir\\", L"name", L".ext"},
        {L"name", L"", L"", L"name", L""},
        {L"C:\\a.b\\c", L"C:", L"\\a.b\\", L"c", L""},
        {L"C:file.tar.gz", L"C:", L"", L"file.tar", L".gz"},
        {L"dir/sub/", L"", L"dir/sub/", L"", L""},
        {L"\\\\server", L"\\\\server", L"", L"", L""},
        {L".profile", L"", L"", L"", L".profile"},
    };
    for (const Case& c : cases) {
        wchar_t drive[MAX_PATH], dir[MAX_PATH], fname[MAX_PATH], ext[MAX_PATH];
        PathSplitPath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
    // Every output is optional.
    wchar_t ext[MAX_PATH];
    PathSplitPath(L"C:\\x\\y.z", nullptr, nullptr, nullptr, ext);
    EXPECT_STREQ(ext, L".z");
    // Names and extensions keep at most 256 characters.
    std::wstring longName(300, L'n');
    wchar_t fname[MAX_PATH];
    PathSplitPath((L"C:\\" + longName + L".e").c_str(), nullptr, nullptr, fname, nullptr);
    // The buffer could hold 259 characters and a terminator, so the cut at 256 comes from the
    // function's own limit.
    EXPECT_EQ(std::wstring(fname), std::wstring(256, L'n'));
}

// Separators and dots are added only where needed: "a/b" with "\name" gives one separator, not
// two, and an empty extension adds no '.'. Without a file name, the result keeps the separator
// that ends the folder.
TEST(PathPartsTest, MakePathJoinsThePiecesSplitPathMakes) {
    struct Case {
        const wchar_t *drive, *dir, *fname, *ext;
        const wchar_t* path;
    } cases[] = {
        {L"C:", L"\\dir\\", L"name", L"ext", L"C:\\dir\\name.ext"},
        {L"C:", L"\\dir", L"name", L".ext", L"C:\\dir\\name.ext"},
        {nullptr, L"a/b", L"\\name", nullptr, L"a\\b\\name"},
        {L"\\\\server\\share", L"\\x\\", nullptr, nullptr, L"\\\\server\\share\\x\\"},
        {nullptr, nullptr, L"name", L"", L"name"},
    };
    for (const Case& c : cases) {
        wchar_t path[MAX_PATH];
        PathMakePath(path, MAX_PATH, c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(path, c.path);
    }
    // Eight characters hold seven and the terminator, so the joined path is cut after "C:\fold";
    // unlike PathFromString, the function does not empty a result that is too long.
    wchar_t small[8];
    PathMakePath(small, 8, L"C:", L"\\folder\\", L"name", L"ext");
    EXPECT_STREQ(small, L"C:\\fold");
}

// The root \\server\share has an empty file name because it counts as a whole, and the '.' in
// "C:/dir.d/name" belongs to a folder, so no extension is found.
TEST(PathPartsTest, RelativeNamesAndExtensions) {
    struct Case {
        const wchar_t* path;
        bool relative;
        const wchar_t *fileName, *extension;
    } cases[] = {
        {L"", true, L"", L""},
        {L"\\x", false, L"x", L""},
        {L"C:x", false, L"x", L""},
        {L"dir\\a.b.c", true, L"a.b.c", L".c"},
        {L"C:/dir.d/name", false, L"name", L""},
        {L"\\\\server\\share", false, L"", L""},
        {L"\\\\server\\share\\f.txt", false, L"f.txt", L".txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathIsRelative(c.path), c.relative) << c.path;
        EXPECT_STREQ(PathGetFileName(c.path), c.fileName) << c.path;
        EXPECT_STREQ(PathGetExtension(c.path), c.extension) << c.path;
    }
    // Two dots are refused at the start of a part, even in "..x", but accepted inside one, as in
    // "a..b".
    const struct {
        const wchar_t* path;
        bool plain;
    } names[] = {
        {L"a\\b.dds", true},  {L"..x", false},   {L"a\\..\\b", false}, {L"a/../b", false}, {L"a..b", true},
        {L"", false},         {L"C:a", false},  {L"a:b", false},        {L"\\a", false},  {L"/a", false},
    };
    for (const auto& n : names)
        EXPECT_EQ(PathIsPlainRelative(n.path), n.plain) << n.path;
}

TEST(PathPartsTest, MakeRelativeWalksUpFromTheCommonFolder) {
    struct Case {
        uint32_t fromFlags;
        const wchar_t *from, *to;
        bool made;
        const wchar_t* result;
    } cases[] = {
        {PATH_REL_DIR, L"C:\\a\\b", L"C:\\a\\c\\d.txt", true, L"..\\c\\d.txt"},
        {0, L"C:\\a\\b\\x.txt", L"C:\\a\\c\\d.txt", true, L"..\\c\\d.txt"},
        {PATH_REL_DIR, L"C:\\A\\B\\", L"c:\\a\\b\\e.txt", true, L".\\e.txt"},
        {PATH_REL_DIR, L"C:\\A\\B", L"c:\\a\\b\\e.txt", true, L"..\\b\\e.txt"},
        {PATH_REL_DIR, L"C:\\x\\y\\z", L"C:\\q", true, L"..\\..\\..\\q"},
        {0, L"C:\\x\\y\\z", L"C:\\q", true, L"..\\..\\q"},
        {PATH_REL_DIR, L"C:\\a", L"D:\\a", false, L""},
        // A path to itself.
        {PATH_REL_DIR, L"C:\\a\\b", L"C:\\a\\b", true, L"."},
        {PATH_REL_DIR, L"C:\\a\\b\\", L"c:\\A\\B\\", true, L".\\"},
        {PATH_REL_DIR, L"C:", L"C:", true, L"."},
        {0, L"C:\\a\\b.txt", L"C:\\a\\b.txt", true, L".\\b.txt"},
    };
    for (const Case& c : cases) {
        // Filled beforehand so that the row with different drives shows the result being emptied,
        // not merely left alone.
        wchar_t dst[MAX_PATH] = L"junk";
        EXPECT_EQ(PathMakeRelative(dst, c.fromFlags, c.from, 0, c.to, MAX_PATH), c.made) << c.from << " " << c.to;
        EXPECT_STREQ(dst, c.result) << c.from << " " << c.to;
    }
}

// Each call breaks one precondition: an output that is also an input, a drive that ends with a
// separator, a null destination, a size of zero, or a buffer one character below the minimum. The
// strings repeat the asserted conditions, so rewording a condition means changing it here too.
TEST(PathPartsTest, MisuseIsFatal) {
    wchar_t buffer[MAX_PATH] = L"C:\\x";
    EXPECT_ASSERTION(PathSplitPath(buffer, buffer, nullptr, nullptr, nullptr), "path != drive");
    EXPECT_ASSERTION(PathMakePath(buffer, MAX_PATH, nullptr, nullptr, buffer, nullptr), "path != fname");
    EXPECT_ASSERTION(PathMakePath(buffer, MAX_PATH, L"C:\\", L"x", nullptr, nullptr), "!IsSlash(path[-1])");
    EXPECT_ASSERTION(PathMakeRelative(nullptr, 0, L"C:\\a", 0, L"C:\\b", MAX_PATH), "dst");
    EXPECT_ASSERTION(PathFromString(buffer, L"x", 0), "dstChars");
    EXPECT_ASSERTION(PathGetPersonalDir(buffer, MAX_PATH - 1), "chars>=MAX_PATH");
}

TEST_F(PathTest, FullPathsResolveAgainstTheCurrentOrAGivenFolder) {
    wchar_t full[MAX_PATH];
    std::wstring current = CurrentDir();
    // The "x" and ".." cancel out in the text alone; no folder x has to exist.
    ASSERT_TRUE(PathFromString(full, L"x\\..\\y\\z", MAX_PATH));
    // A current folder that is a drive root already ends with a separator, and a second one would
    // make the comparison fail.
    EXPECT_EQ(std::wstring(full), current + (current.back() == L'\\' ? L"" : L"\\") + L"y\\z");

    // The source may be the destination.
    wchar_t same[MAX_PATH] = L"C:\\a\\.\\b\\";
    // The "." part goes, but the separator at the end stays, so a caller can still tell that a
    // folder was meant.
    ASSERT_TRUE(PathFromString(same, same, MAX_PATH));
    EXPECT_STREQ(same, L"C:\\a\\b\\");

    // Empty, or too long for the buffer: failure with an empty result.
    EXPECT_FALSE(PathFromString(full, L"", MAX_PATH));
    // The buffer still held the result of the successful call above, so this proves that a failure
    // clears it.
    EXPECT_STREQ(full, L"");
    // The path has ten characters and the buffer room for five and a terminator.
    EXPECT_FALSE(PathFromString(full, L"C:\\a\\bcdef", 6));
    EXPECT_STREQ(full, L"");

    ASSERT_TRUE(PathFromStringInDir(full, L"sub\\f.txt", MAX_PATH, m_root.c_str()));
    EXPECT_EQ(std::wstring(full), At(L"sub\\f.txt"));
    EXPECT_EQ(CurrentDir(), current);
    // The base must exist, unlike the file: the call above succeeded although sub\f.txt was never
    // made.
    EXPECT_FALSE(PathFromStringInDir(full, L"f.txt", MAX_PATH, At(L"missing").c_str()));
    EXPECT_STREQ(full, L"");
    EXPECT_EQ(CurrentDir(), current);
}

TEST_F(PathTest, AGivenFolderIsJoinedWithoutTheCurrentOne) {
    ASSERT_TRUE(CreateDirectoryW(At(L"one").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(At(L"two").c_str(), nullptr));
    // The first two characters are the drive, which takes the temporary folder to be on a lettered
    // drive. A source that starts with one separator keeps only this much of the base.
    std::wstring drive = m_root.substr(0, 2);
    const struct {
        const wchar_t* src;
        std::wstring expected;
    } cases[] = {
        {L"f.txt", At(L"one\\f.txt")},
        {L"sub/./g.txt", At(L"one\\sub\\g.txt")},
        {L"..\\two\\h.txt", At(L"two\\h.txt")},
        {L".", At(L"one")},
        {L"\\rooted.txt", drive + L"\\rooted.txt"},
        {L"Q:\\abs\\i.txt", L"Q:\\abs\\i.txt"},
        {L"\\\\server\\share\\j.txt", L"\\\\server\\share\\j.txt"},
    };
    // The base is passed without a closing separator, so the function has to supply it; for "."
    // the folder comes back without one.
    for (const auto& c : cases) {
        wchar_t full[MAX_PATH];
        ASSERT_TRUE(PathFromStringInDir(full, c.src, MAX_PATH, At(L"one").c_str())) << c.src;
        EXPECT_EQ(std::wstring(full), c.expected) << c.src;
    }

    // Two threads, each with a base of its own: neither ever gets the other's.
    std::wstring current = CurrentDir();
    // Each thread writes only its own element and the counts are read after both joins, so no lock
    // is needed.
    uint32_t wrong[2] = {};
    auto resolve = [&](int which) {
        std::wstring base = At(which ? L"two" : L"one");
        std::wstring expected = base + L"\\f.txt";
        // Many rounds make the calls of the two threads overlap. If the base went through the
        // current folder of the process, one thread would at times get the other's path and count
        // it as wrong.
        for (int i = 0; i < 3000; ++i) {
            wchar_t full[MAX_PATH];
            if (!PathFromStringInDir(full, L"f.txt", MAX_PATH, base.c_str()) || expected != full)
                ++wrong[which];
        }
    };
    std::thread first(resolve, 0);
    std::thread second(resolve, 1);
    first.join();
    second.join();
    EXPECT_EQ(wrong[0], 0u);
    EXPECT_EQ(wrong[1], 0u);
    EXPECT_EQ(CurrentDir(), current);
}

TEST_F(PathTest, ProgramTempAndPersonalFolders) {
    wchar_t exe[MAX_PATH];
    PathGetExeName(exe, MAX_PATH);
    EXPECT_FALSE(PathIsRelative(exe));
    // The name of the test executable is fixed here and has to follow the build target when that
    // is renamed.
    EXPECT_STREQ(PathGetFileName(exe), L"base_os_win32_test.exe");

    std::wstring current = CurrentDir();
    ASSERT_TRUE(PathSetWorkingDirToProgram());
    // PathGetFileName points into `exe`, so the difference is the length of the folder with its
    // separator, and the 1 takes the separator off. For C:\t\a.exe that is 5 - 1 = 4 characters,
    // "C:\t".
    std::wstring programDir(exe, PathGetFileName(exe) - exe - 1);
    EXPECT_EQ(CurrentDir(), programDir);
    // Put back because the change would otherwise last into the tests that run later in this
    // process.
    SetCurrentDirectoryW(current.c_str());

    wchar_t temp[MAX_PATH], expected[MAX_PATH];
    PathGetTempDir(temp, MAX_PATH);
    GetTempPathW(MAX_PATH, expected);
    EXPECT_STREQ(temp, expected);
    // The system's folder does not fit into four characters, so the fallback "C:\temp\" is used
    // and cut to three characters and the terminator.
    wchar_t tiny[4];
    PathGetTempDir(tiny, 4);
    EXPECT_STREQ(tiny, L"C:\\");

    wchar_t personal[MAX_PATH];
    size_t length = PathGetPersonalDir(personal, MAX_PATH);
    EXPECT_GT(length, 0u);
    // The answered length leaves out the terminator, although `dstChars` counts it.
    EXPECT_EQ(length, wcslen(personal));
    DWORD attributes = GetFileAttributesW(personal);
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

// The rows share one scratch folder and run in order. Both rows that expect a\b\c to fail must
// come before the one with PATH_DIR_ALL, which makes its missing parents.
TEST_F(PathTest, CreateDirectoryAnswersByItsFlags) {
    MakeFile(L"file.txt");
    ASSERT_TRUE(CreateDirectoryW(At(L"existing").c_str(), nullptr));
    struct Case {
        const wchar_t* relative;
        uint32_t flags;
        uint32_t expected;
        const wchar_t* madeDir;  // a folder that must exist afterwards, or null
    } cases[] = {
        {L"existing", 0, PATH_CREATE_OK, nullptr},
        {L"existing", PATH_DIR_EXIST_FAILS, PATH_CREATE_DIR_EXISTS, nullptr},
        {L"existing", PATH_DIR_WIN32_ERROR, 0, nullptr},
        {L"existing", PATH_DIR_WIN32_ERROR | PATH_DIR_EXIST_FAILS, ERROR_ALREADY_EXISTS, nullptr},
        {L"file.txt", 0, PATH_CREATE_FILE_EXISTS, nullptr},
        {L"a\\b\\c", 0, PATH_CREATE_FAILED, nullptr},
        {L"a\\b\\c", PATH_DIR_WIN32_ERROR, ERROR_PATH_NOT_FOUND, nullptr},
        {L"a\\b\\c", PATH_DIR_ALL, PATH_CREATE_OK, L"a\\b\\c"},
        {L"d\\e\\f.txt", PATH_DIR_ALL | PATH_DIR_IS_FILE, PATH_CREATE_OK, L"d\\e"},
        {L"g\\", 0, PATH_CREATE_OK, L"g"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathCreateDirectory(At(c.relative).c_str(), c.flags), c.expected) << c.relative << " " << c.flags;
        if (c.madeDir) {
            EXPECT_TRUE(IsDir(c.madeDir)) << c.madeDir;
        }
    }
    // With PATH_DIR_IS_FILE the last name only marks where the folder ends, so nothing may be
    // created under it.
    EXPECT_FALSE(IsDir(L"d\\e\\f.txt"));
}

TEST_F(PathTest, RemoveDirectoryTakesEmptiedParentsUpToAFullOne) {
    // This file keeps r1 from becoming empty, which is what ends the climb through the parents
    // further down.
    MakeFile(L"r1\\keep.txt");
    ASSERT_EQ(PathCreateDirectory(At(L"r1\\r2\\r3\\r4").c_str(), PATH_DIR_ALL), 0u);

    PathRemoveDirectory(At(L"r1\\r2\\r3\\r4").c_str(), 0);
    EXPECT_FALSE(IsDir(L"r1\\r2\\r3\\r4"));
    EXPECT_TRUE(IsDir(L"r1\\r2\\r3"));

    // x.txt does not exist and need not: its name is dropped, then r3 and r2 are removed in turn
    // and r1 stops the climb.
    PathRemoveDirectory(At(L"r1\\r2\\r3\\x.txt").c_str(), PATH_DIR_ALL | PATH_DIR_IS_FILE);
    EXPECT_FALSE(IsDir(L"r1\\r2"));
    EXPECT_TRUE(IsDir(L"r1"));
    EXPECT_TRUE(IsDir(L""));

    // A folder that is not empty stays.
    PathRemoveDirectory(At(L"r1").c_str(), PATH_DIR_ALL);
    EXPECT_TRUE(IsDir(L"r1"));
}

TEST_F(PathTest, FilesAreTestedAndDeleted) {
    MakeFile(L"f.bin", 3);
    EXPECT_TRUE(PathIsFile(At(L"f.bin").c_str()));
    EXPECT_FALSE(PathIsFile(m_root.c_str()));
    EXPECT_TRUE(PathDeleteFile(At(L"f.bin").c_str()));
    EXPECT_FALSE(PathIsFile(At(L"f.bin").c_str()));
    // A second deletion answers false because the file is already gone.
    EXPECT_FALSE(PathDeleteFile(At(L"f.bin").c_str()));
}

TEST_F(PathTest, FindFilesDescendsLikeFind) {
    MakeFile(L"a.txt", 5);
    MakeFile(L"b.dat", 1);
    MakeFile(L"sub\\c.txt", 7);
    MakeFile(L"sub\\deep\\d.txt");
    MakeFile(L"sub\\hidden.txt");
    MakeFile(L"secret\\e.txt");
    // Set after all files are made, so the hidden attributes cannot get in the way of creating
    // e.txt inside "secret".
    SetFileAttributesW(At(L"sub\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesW(At(L"secret").c_str(), FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN);
    // Hidden attributes need a file system that keeps them for Wine.
    bool attributesKept = (GetFileAttributesW(At(L"sub\\hidden.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN) &&
                          (GetFileAttributesW(At(L"secret").c_str()) & FILE_ATTRIBUTE_HIDDEN);

    // The reference lists every text file below the folder, relative to it.
    LinuxResult find = LinuxRun({"findutils", "sed"},
                                "cd " + LinuxQuote(LinuxPathOf(m_root)) + " && find . -name '*.txt' | sed 's|^\\./||'");
    ASSERT_EQ(find.exitCode, 0) << find.err;
    std::set<std::wstring> everything;
    std::istringstream lines(find.out);
    for (std::string line; std::getline(lines, line);) {
        // The reference prints '/' and the search answers '\', so one side is converted before the
        // sets are compared. The names are plain ASCII, which allows widening them byte by byte.
        std::replace(line.begin(), line.end(), '/', '\\');
        everything.insert(std::wstring(line.begin(), line.end()));
    }
    // All the files made above except b.dat. A fixed count keeps two empty lists from passing as
    // equal.
    ASSERT_EQ(everything.size(), 5u);

    TArray<PathFindRecord> found;
    // The "**" alone asks for the descent, as PATH_FIND_RECURSE is not given; within a name it
    // matches like a single '*'.
    PathFindFiles(&found, At(L"**.txt").c_str(), PATH_FIND_FILE | PATH_FIND_HIDDEN);
    std::set<std::wstring> all;
    for (const PathFindRecord& record : found) {
        // Fatal, because the lines below skip the root's length in the path and would otherwise
        // compare the wrong text.
        ASSERT_EQ(std::wstring(record.path).compare(0, m_root.size(), m_root), 0);
        all.insert(record.path + m_root.size());
        // The hidden bit is masked out since it depends on whether the file system kept the
        // attribute.
        EXPECT_EQ(record.kind & ~PATH_FIND_HIDDEN, PATH_FIND_FILE);
        EXPECT_NE(record.lastWrite, 0u);
        if (record.path + m_root.size() == std::wstring(L"sub\\c.txt")) {
            EXPECT_EQ(record.size, 7u);
        }
    }
    EXPECT_EQ(all, everything);
    // The search raises the growth chunk of the caller's array to 64 when it is lower.
    EXPECT_GE(found.Chunk(), 64u);

    // Each folder's own entries come before its subfolders'.
    auto position = [&](const wchar_t* relative) {
        // The index is the order in which the search added the record, which the two checks below
        // compare.
        for (uint32_t i = 0; i < found.Count(); ++i) {
            if (found[i].path + m_root.size() == std::wstring(relative))
                return int(i);
        }
        return -1;
    };
    EXPECT_LT(position(L"a.txt"), position(L"sub\\c.txt"));
    EXPECT_LT(position(L"sub\\c.txt"), position(L"sub\\deep\\d.txt"));

    // Without the hidden flag, hidden files and whatever lies in hidden folders stay out.
    if (attributesKept) {
        TArray<PathFindRecord> visible;
        PathFindFiles(&visible, At(L"*.txt").c_str(), PATH_FIND_FILE | PATH_FIND_RECURSE);
        std::set<std::wstring> names;
        for (const PathFindRecord& record : visible)
            names.insert(record.path + m_root.size());
        // e.txt is not hidden itself; it is missing because the search does not enter its hidden
        // folder.
        EXPECT_EQ(names, (std::set<std::wstring>{L"a.txt", L"sub\\c.txt", L"sub\\deep\\d.txt"}));
    }

    // Folders only when asked for, never "." and "..".
    TArray<PathFindRecord> dirs;
    // Neither the recurse flag nor "**" is given, so sub\deep stays out of the result.
    PathFindFiles(&dirs, At(L"*").c_str(), PATH_FIND_DIR | PATH_FIND_HIDDEN);
    std::set<std::wstring> dirNames;
    for (const PathFindRecord& record : dirs) {
        dirNames.insert(record.path + m_root.size());
        EXPECT_EQ(record.kind & ~PATH_FIND_HIDDEN, PATH_FIND_DIR);
    }
    EXPECT_EQ(dirNames, (std::set<std::wstring>{L"secret", L"sub"}));

    // A missing folder finds nothing.
    TArray<PathFindRecord> none;
    PathFindFiles(&none, At(L"missing\\*").c_str(), PATH_FIND_FILE | PATH_FIND_DIR);
    EXPECT_EQ(none.Count(), 0u);
    // The search ends by setting the error of its own pattern lookup, so a caller can tell a
    // missing folder from one without matches, which gives ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(PathTest, FindFilesNeverDescendsThroughALinkedFolder) {
    MakeFile(L"a.txt");
    MakeFile(L"sub\\b.txt");
    // Links made on the Linux side, where Wine shows them as reparse points: one back up to the
    // searched folder, one to the folder itself, one across to a sibling. They go again before
    // anything is checked: the clean-up would follow them.
    std::string root = LinuxQuote(LinuxPathOf(m_root));
    LinuxResult links =
        LinuxRun({"coreutils"}, "cd " + root + " && ln -s .. sub/up && ln -s . sub/self && ln -s sub across");
    // Read while the link still exists; it is checked only after the links are removed.
    DWORD attributes = GetFileAttributesW(At(L"sub\\up").c_str());
    TArray<PathFindRecord> found;
    PathFindFiles(&found, At(L"**.txt").c_str(), PATH_FIND_FILE);
    LinuxRun({"coreutils"}, "cd " + root + " && rm -f sub/up sub/self across");
    ASSERT_EQ(links.exitCode, 0) << links.err;
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    // Without the reparse attribute the search would have no link to recognise, and the results
    // below would prove nothing.
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << std::hex << attributes;

    std::set<std::wstring> names;
    for (const PathFindRecord& record : found)
        names.insert(record.path + m_root.size());
    // A set drops duplicates, so equal counts show that no file was listed twice.
    EXPECT_EQ(found.Count(), names.size());
    EXPECT_EQ(names, (std::set<std::wstring>{L"a.txt", L"sub\\b.txt"}));
}
