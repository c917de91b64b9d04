/*
 * Exercises the file API end to end: the id-name encoding, streams of a scratch archive, access
 * checks and disk files. IdName builds the archive paths, WriteTo and ReadFrom do a whole transfer
 * by path, and FileTest keeps one fresh archive as the default while a test runs. Tests outside
 * that fixture work without a default archive, and one of them depends on there being none.
 * Expected assertion failures are matched by the text of the failing ASSERT_MSG.
 */
#include "base/rtl/file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/rtl/mem.h"
#include "testkit/archive.h"
#include "testkit/child.h"
#include "testkit/death.h"

namespace {

// The string stops at the first 0 character, so stream 0 gives two characters and any other stream
// three.
std::wstring IdName(uint32_t fileId, uint8_t stream = 0) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdNameStream(fileId, stream, name);
    return name;
}

// Writes `data` through the file API and closes the file, which waits for the write.
void WriteTo(const std::wstring& path, const std::string& data) {
    uint32_t error = 99;
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, &error);
    // A fatal failure here returns only from WriteTo; the calling test goes on.
    ASSERT_TRUE(file) << error;
    EXPECT_TRUE(FileWrite(file, data.data(), uint32_t(data.size())));
    HandleClose(file);
}

// An open failure comes back as text holding the error code, so one comparison covers contents and
// errors alike.
std::string ReadFrom(const std::wstring& path) {
    uint32_t error = 99;
    HFile file = FileOpen(path.c_str(), FILE_OPEN_READ, &error);
    if (!file)
        return "<error " + std::to_string(error) + ">";
    return TestReadOpenFile(file);
}

// An archive made the default for the test's length.
class FileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring path = TestScratchFile(L"file.dat");
        // A file left by an earlier run would bring its contents into the test; when there is none
        // the delete fails and is ignored.
        FileDelete(path.c_str(), nullptr);
        uint32_t error = 99;
        m_archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    // Closing the archive's last handle also clears the default pointer, so the next test starts
    // without one.
    void TearDown() override { HandleClose(m_archive); }

    HArchive m_archive = nullptr;
};

}  // namespace

TEST(FileIdNameTest, IdsTravelAsNamesOfHighCharacters) {
    const struct {
        uint32_t fileId;
        uint8_t stream;
        wchar_t name[4];
    } cases[] = {
        {1, 0, {256, 256, 0, 0}},
        {65280, 0, {65535, 256, 0, 0}},
        {65281, 0, {256, 257, 0, 0}},
        {5, 2, {260, 256, 0x102, 0}},
        {0x80000000u, 255, {wchar_t(0x7FFFFFFF % 65280 + 256), wchar_t(0x7FFFFFFF / 65280 + 256), 0x1FF, 0}},
    };
    // Comparing all four characters also checks the zeros behind the name. For 0x80000000,
    // 2147483647 divides by 65280 into 32896 with 32767 left, so the name starts with 33023 and
    // 33152.
    for (const auto& c : cases) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdNameStream(c.fileId, c.stream, name);
        EXPECT_EQ(std::wstring(name, 4), std::wstring(c.name, 4)) << c.fileId;
        uint8_t stream = 99;
        EXPECT_EQ(ExtractArchiveFileId(name, &stream), c.fileId);
        EXPECT_EQ(stream, c.stream);
    }
    wchar_t plain[FILE_ID_NAME_CHARS];
    FileMakeIdName(65281, plain);
    EXPECT_EQ(std::wstring(plain), IdName(65281));

    // In turn: an empty name, a low first character twice, a low third character, a fourth
    // character after a complete name, and a low second character. The literal ending in A is
    // split because A is a hexadecimal digit and would otherwise join the escape.
    const wchar_t* ordinary[] = {L"", L"a", L"C:\\Kv.dat", L"\x100\x100" L"A", L"\x100\x100\x101\x41", L"\x100\x41"};
    for (const wchar_t* name : ordinary)
        EXPECT_EQ(ExtractArchiveFileId(name, nullptr), 0u) << name;

    wchar_t* display = FileMakeDisplayName(IdName(0x1234).c_str());
    EXPECT_EQ(std::wstring(display), L"0x001234");
    MemFree(display);
    display = FileMakeDisplayName(L"C:\\Kv.dat");
    EXPECT_EQ(std::wstring(display), L"C:\\Kv.dat");
    MemFree(display);
}

TEST(FileIdNameTest, AnIdNameNeedsADefaultArchive) {
    // Runs outside FileTest, so the default archive is null and the id name stops in GetArchive.
    EXPECT_ASSERTION(FileOpen(IdName(5).c_str(), FILE_OPEN_READ, nullptr), "archivePtr");
    EXPECT_ASSERTION(ArchiveOpen(IdName(5).c_str(), FILE_OPEN_READ, nullptr, nullptr),
                     "!ExtractArchiveFileId(path, 0)");
}

TEST_F(FileTest, ArchiveFilesAreReachedByIdAndByName) {
    HFile file = FileOpenId(5, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileWrite(file, "stream zero", 11));
    HandleClose(file);
    WriteTo(IdName(5, 2), "stream two");

    EXPECT_EQ(ReadFrom(IdName(5)), "stream zero");
    EXPECT_EQ(ReadFrom(IdName(5, 2)), "stream two");
    EXPECT_EQ(ReadFrom(IdName(6)), "<error 2>");
    EXPECT_TRUE(FileExistsId(nullptr, 5, 2));
    EXPECT_TRUE(FileExistsIdName(m_archive, IdName(5, 2).c_str()));
    EXPECT_FALSE(FileExistsId(m_archive, 5, 3));

    file = FileOpenArchiveId(m_archive, 5, 0, FILE_OPEN_READ, nullptr);
    ASSERT_TRUE(file);
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    EXPECT_TRUE(FileIsReady(file));
    EXPECT_FALSE(FileHasFailed(file));
    EXPECT_NE(FileGetTime(file), 0u);
    EXPECT_EQ(FileGetObject(file), FileGetObject(m_archive));
    FileUnlockData(file, data);
    HandleClose(file);

    // Starting from 77 shows that the failing call writes the zeros itself.
    uint32_t lowest = 77;
    uint32_t highest = 77;
    EXPECT_FALSE(FileGetLinkRange(nullptr, 6, &lowest, &highest));
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 0u);
    EXPECT_TRUE(FileGetLinkRange(nullptr, 5, &lowest, &highest));
    EXPECT_EQ(lowest, 5u);

    uint32_t error = 0;
    EXPECT_TRUE(FileDelete(IdName(5).c_str(), &error));
    EXPECT_FALSE(FileDelete(IdName(5).c_str(), &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);
    EXPECT_FALSE(FileDeleteId(nullptr, 5));
}

TEST_F(FileTest, AStreamAbsentAtOpenCanBeWrittenAndRead) {
    // Adding write access lets an absent stream open, where opening id 6 to read alone gave error
    // 2 in the test above; until the first write it is ready and empty.
    HFile file = FileOpenId(9, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    EXPECT_TRUE(FileIsReady(file));
    uint32_t bytes = 99;
    const void* data = FileLockData(file, &bytes);
    EXPECT_EQ(bytes, 0u);
    FileUnlockData(file, data);
    EXPECT_TRUE(FileWrite(file, "written later", 13));
    data = FileLockData(file, &bytes);
    EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "written later");
    FileUnlockData(file, data);
    HandleClose(file);
}

// A handle open for reading keeps the data it opened when its id moves on: the update road (new
// data under a temporary id, the real id linked to it) and a delete followed by a rewrite.
TEST_F(FileTest, AHandleReadsWhatItOpenedAfterItsIdMovesToOtherData) {
    const uint32_t temporary = 0x80000005;
    const struct {
        const char* what;
        std::function<void()> move;
    } cases[] = {
        {"linked to new data",
         [&] {
             // Id 5 is linked to the data stored under the temporary id, which is then deleted;
             // the data has to survive under id 5 alone.
             WriteTo(IdName(temporary), "new contents");
             FmArchive* archive = static_cast<FmArchive*>(FileGetObject(m_archive));
             EXPECT_TRUE(ArchiveLinkFile(archive, 5, temporary));
             EXPECT_TRUE(FileDeleteId(nullptr, temporary));
         }},
        {"deleted and written again",
         [&] {
             EXPECT_TRUE(FileDeleteId(m_archive, 5));
             WriteTo(IdName(5), "new contents");
         }},
    };
    for (const auto& c : cases) {
        // The second case starts with the first one's new contents under id 5, so the old contents
        // are written afresh each time.
        WriteTo(IdName(5), "old contents");
        HFile file = FileOpenId(5, FILE_OPEN_READ, nullptr);
        ASSERT_TRUE(file);
        uint32_t bytes = 0;
        // With the read finished before the id moves, the checks below do not depend on timing.
        FileUnlockData(file, FileLockData(file, &bytes));  // waits for the read
        c.move();
        EXPECT_TRUE(FileIsReady(file)) << c.what;
        const void* data = FileLockData(file, &bytes);
        EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), "old contents") << c.what;
        FileUnlockData(file, data);
        HandleClose(file);
        EXPECT_EQ(ReadFrom(IdName(5)), "new contents") << c.what;
    }
}

TEST_F(FileTest, HandlesKeepToTheirAccess) {
    HFile file = FileOpenId(3, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, "x", 1);
    HandleClose(file);
    std::wstring path = TestScratchFile(L"readonly.dat");
    FileDelete(path.c_str(), nullptr);
    HArchive created = ArchiveOpen(path.c_str(), FILE_OPEN_WRITE, nullptr, nullptr);
    HandleClose(created);
    HArchive readOnly = ArchiveOpen(path.c_str(), FILE_OPEN_READ, nullptr, nullptr);
    ASSERT_TRUE(readOnly);
    // The access check comes before the lookup, so it does not matter that this archive holds no
    // id 3.
    EXPECT_ASSERTION(FileOpenArchiveId(readOnly, 3, 0, FILE_OPEN_WRITE, nullptr),
                     "!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE) & ~source.m_flags)");
    HandleClose(readOnly);

    // The lock is never ended, so the close destroys the object with a count of 1.
    EXPECT_ASSERTION(
        {
            HFile locked = FileOpenId(3, FILE_OPEN_READ, nullptr);
            uint32_t bytes;
            FileLockData(locked, &bytes);
            HandleClose(locked);
        },
        "!m_lockCount");
    EXPECT_ASSERTION(
        {
            HFile writeOnly = FileOpenId(3, FILE_OPEN_WRITE, nullptr);
            uint32_t bytes;
            FileLockData(writeOnly, &bytes);
        },
        "m_flags & FILE_OPEN_READ");
}

TEST(FileDiskTest, DiskFilesAreReadAndWrittenByPath) {
    std::wstring path = TestScratchFile(L"disk.txt");
    FileDelete(path.c_str(), nullptr);
    EXPECT_EQ(ReadFrom(path), "<error 2>");
    WriteTo(path, "first contents, long");
    EXPECT_EQ(ReadFrom(path), "first contents, long");
    // Five bytes over twenty: a write that did not replace the whole file would leave the old
    // tail.
    WriteTo(path, "short");
    EXPECT_EQ(TestReadFile(path), "short");

    HFile ordered = FileOpen(path.c_str(), FILE_OPEN_WRITE | FILE_OPEN_ORDERED, nullptr);
    ASSERT_TRUE(ordered);
    EXPECT_TRUE(FileWrite(ordered, "ordered and longer", 18));
    HandleClose(ordered);
    EXPECT_EQ(TestReadFile(path), "ordered and longer");

    uint32_t error = 99;
    EXPECT_TRUE(FileDelete(path.c_str(), &error));
    EXPECT_EQ(error, FILE_ERROR_NONE);
    EXPECT_FALSE(FileDelete(path.c_str(), &error));
    // A missing disk file gives FILE_ERROR_ACCESS on delete, unlike a missing archive id, which
    // gives FILE_ERROR_NOT_FOUND.
    EXPECT_EQ(error, FILE_ERROR_ACCESS);
}

TEST(FileDiskTest, ATextFileIsTakenWholeAsUtf16) {
    std::wstring path = TestScratchFile(L"args.txt");
    TestWriteFile(path, "-windowed -fps 30\r\n");
    uint32_t error = 99;
    HFile file = FileOpen(path.c_str(), FILE_OPEN_READ, &error);
    ASSERT_TRUE(file);
    uint32_t bytes = 0;
    const wchar_t* text = FileLockText(file, &bytes);
    // 19 ANSI characters become 38 bytes of UTF-16, plus 2 for the mark: 40, without the final 0.
    EXPECT_EQ(bytes, 2u * 19 + 2);
    EXPECT_EQ(text[0], 0xFEFF);
    EXPECT_EQ(std::wstring(text + 1), L"-windowed -fps 30\r\n");
    FileUnlockData(file, text);
    HandleClose(file);
}
