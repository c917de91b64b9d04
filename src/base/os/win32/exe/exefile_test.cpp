/*
 * Exercises the executive's file functions on real scratch files. Most tests open a file with the
 * shared TestNotify procedure, queue operations, wait for the last id and then take the collected
 * notices to compare order, parameters and results. File contents and sizes are checked by
 * separate means, such as Win32 calls or Linux tools. The notices are shared between tests, so
 * some tests empty them first. The lock scenario runs in a child process, because its failure
 * would be a deadlock.
 */
#include "base/os/win32/exe/exefile.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/exe/exefile_test.h"
#include "base/os/win32/exe/exeint.h"
#include "base/rtl/log.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// Answers all ones when the attributes cannot be read, so a missing file is never mistaken for an
// empty one.
uint64_t SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return ~0ull;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Replaces any earlier file of that name. The handle shares nothing, so it has to be closed before
// the file is opened again. A failed assertion in here leaves only this helper, not the test that
// called it.
void WriteWhole(const std::wstring& path, const std::string& bytes) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(handle, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(handle);
}

ExeFile* Open(const std::wstring& path, uint32_t flags, uint32_t* error, uint64_t* size = nullptr) {
    return ExeFileOpen(path.c_str(), TestNotify, error, flags, nullptr, size, nullptr);
}

// Packs a small number into the pointer-sized parameter, so that a notice can be matched to its
// operation by number.
void* Param(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

}  // namespace

// The order of the cases matters: the last one creates the missing file, so those that expect it
// to be absent must run before it.
TEST(ExeFileTest, OpenFlagsDecideCreationAccessAndErrors) {
    std::wstring missing = TestScratchPath(L"missing.bin");
    std::wstring existing = TestScratchPath(L"existing.bin");
    std::wstring folder = TestScratchPath(L"folder");
    DeleteFileW(missing.c_str());
    WriteWhole(existing, "twelve bytes");
    CreateDirectoryW(folder.c_str(), nullptr);

    const struct {
        const std::wstring& path;
        uint32_t flags;
        bool opens;
        uint32_t error;
    } cases[] = {
        {missing, EXE_FILE_OPEN_WRITE | EXE_FILE_OPEN_NO_CREATE, false, EXE_ERROR_NOT_FOUND},
        {missing, 0, false, EXE_ERROR_NOT_FOUND},
        {missing, EXE_FILE_OPEN_READ_ONLY, false, EXE_ERROR_NOT_FOUND},
        {folder, 0, false, EXE_ERROR_NOT_FOUND},
        {folder, EXE_FILE_OPEN_WRITE, false, EXE_ERROR_NOT_FOUND},
        {existing, EXE_FILE_OPEN_READ_ONLY, true, EXE_ERROR_SHARING},  // as the read-only open reports it
        {existing, EXE_FILE_OPEN_WRITE | EXE_FILE_OPEN_NO_CREATE, true, EXE_ERROR_NONE},
        {existing, 0, true, EXE_ERROR_NONE},
        {missing, EXE_FILE_OPEN_WRITE, true, EXE_ERROR_NONE},  // creates it
    };
    for (const auto& c : cases) {
        // 99 is none of the error codes, so an open that leaves the error unset fails the
        // comparison.
        uint32_t error = 99;
        uint64_t size = 99;
        ExeFile* file = Open(c.path, c.flags, &error, &size);
        EXPECT_EQ(file != nullptr, c.opens) << c.flags;
        EXPECT_EQ(error, c.error) << c.flags;
        if (file) {
            EXPECT_EQ(size, SizeOf(c.path));
            ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
        }
    }
    // Only the last case can have created this file. Had it not, SizeOf would answer all ones
    // instead of 0.
    EXPECT_EQ(SizeOf(missing), 0u);

    // The last-write time is the file's own.
    uint32_t error = 0;
    uint64_t lastWrite = 0;
    ExeFile* file = ExeFileOpen(existing.c_str(), TestNotify, &error, 0, nullptr, nullptr, &lastWrite);
    ASSERT_TRUE(file);
    WIN32_FILE_ATTRIBUTE_DATA data;
    GetFileAttributesExW(existing.c_str(), GetFileExInfoStandard, &data);
    EXPECT_EQ(lastWrite, (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);

    // The second delete must fail, which shows that the first one really removed the file.
    EXPECT_TRUE(ExeFileDelete(missing.c_str()));
    EXPECT_FALSE(ExeFileDelete(missing.c_str()));
    RemoveDirectoryW(folder.c_str());
    DeleteFileW(existing.c_str());
}

TEST(ExeFileTest, AReaderSharingReadsLeavesOnlyReadOnlyOpens) {
    std::wstring path = TestScratchPath(L"shared.bin");
    WriteWhole(path, "shared contents");
    // This handle tolerates other readers but no writers, so an open that insists on writing meets
    // a sharing violation, while one without flags can fall back to reading.
    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);

    uint32_t error = 0;
    EXPECT_FALSE(Open(path, EXE_FILE_OPEN_WRITE, &error));
    EXPECT_EQ(error, EXE_ERROR_SHARING);
    ExeFile* file = Open(path, 0, &error);
    ASSERT_TRUE(file);
    char bytes[6] = {};
    EXPECT_EQ(ExeFileRead(file, bytes, 0, sizeof(bytes), EXE_FILE_IO_NOW, nullptr), EXE_ERROR_NONE);
    EXPECT_EQ(std::string(bytes, sizeof(bytes)), "shared");
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    CloseHandle(reader);
    DeleteFileW(path.c_str());
}

TEST(ExeFileTest, OrderedWritesAndASyncNotifyInQueueOrderAndLandOnDisk) {
    std::wstring path = TestScratchPath(L"ordered.bin");
    ExeFile* file = TestOpenFresh(L"ordered.bin");
    ASSERT_TRUE(file);

    // Pieces of varied sizes back to back; two of them overwrite earlier bytes, so only the queue
    // order gives the right contents.
    std::mt19937 random(7);
    std::string expected;
    std::vector<std::string> pieces;
    // Lengths run from 1 to 20000 bytes, and the fixed seed makes the data the same in each run.
    // All pieces exist before the first write is queued, so a growing vector cannot move bytes
    // that a pending write still needs.
    for (int i = 0; i < 64; ++i) {
        std::string piece(1 + random() % 20000, '\0');
        for (char& c : piece)
            c = char(random());
        pieces.push_back(piece);
    }
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < pieces.size(); ++i) {
        uint64_t offset = expected.size();
        // These two pieces start up to 100 bytes early: with 5000 bytes so far, the offset becomes
        // 4900. With fewer than 100 bytes it would become 0 rather than wrap below zero.
        if (i == 20 || i == 40)
            offset -= 100 < offset ? 100 : offset;
        // Grow the model only when the piece ends past it. A short overlapping piece may end
        // inside, and the bytes after it must stay.
        if (offset + pieces[i].size() > expected.size())
            expected.resize(offset + pieces[i].size());
        expected.replace(offset, pieces[i].size(), pieces[i]);
        ids.push_back(ExeFileWrite(file, pieces[i].data(), offset, uint32_t(pieces[i].size()), EXE_FILE_IO_NOTIFY,
                                   Param(i)));
    }
    uint32_t flush = ExeFileFlush(file, 1, IO_FILE_DONT_TRUNCATE, Param(1000));
    uint32_t sync = ExeFileSync(file, 1, Param(1001));
    // The sync was queued last, so when it is done the writes and the flush before it are done
    // too.
    ASSERT_TRUE(ExeFileWait(file, sync, 10000));
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);

    std::vector<TestNotice> notices = TestNotices().Take();
    // One notice for each piece, then the flush and the sync. The index of a notice is therefore
    // its place in the queue.
    ASSERT_EQ(notices.size(), pieces.size() + 2);
    for (uint32_t i = 0; i < pieces.size(); ++i) {
        EXPECT_EQ(notices[i].operation, EXE_FILE_OP_WRITE);
        EXPECT_EQ(notices[i].param, i);
        EXPECT_EQ(notices[i].id, ids[i]);
        EXPECT_EQ(notices[i].result, EXE_ERROR_NONE);
        EXPECT_EQ(notices[i].transferred, pieces[i].size());
    }
    EXPECT_EQ(notices[pieces.size()].operation, EXE_FILE_OP_FLUSH);
    EXPECT_EQ(notices[pieces.size()].id, flush);
    EXPECT_EQ(notices.back().operation, EXE_FILE_OP_SYNC);
    EXPECT_EQ(notices.back().param, 1001u);

    // Both digests are taken from standard input, so no file name gets into the output and the two
    // lines can be compared whole.
    LinuxResult onDisk = LinuxRun({"coreutils"}, "sha256sum < " + LinuxQuote(LinuxPathOf(path)));
    LinuxResult written = LinuxRun({"coreutils"}, "sha256sum", expected);
    ASSERT_EQ(onDisk.exitCode, 0) << onDisk.err;
    ASSERT_EQ(written.exitCode, 0) << written.err;
    EXPECT_EQ(onDisk.out, written.out);
    DeleteFileW(path.c_str());
}

namespace {

// A file's owner as the file manager is one: its completions take its lock, and under that lock
// it runs operations of the same file at once.
std::mutex s_ownerLock;
// Manual-reset event that says the first write's notification has begun.
HANDLE s_inNotification;

// The event has to be set before the lock is taken. The owner holds the lock at that moment, so a
// signal after it would never come and the main thread would wait for it without end.
void OwnerNotify(ExeFile* file, uint32_t operation, ExeFileIo* io, void* openParam) {
    if (io->param == Param(1))
        SetEvent(s_inNotification);
    std::lock_guard<std::mutex> hold(s_ownerLock);
    TestNotify(file, operation, io, openParam);
}

// Shares reading and writing, since the file is still open for writing elsewhere. The offset in
// the OVERLAPPED record sets where the read starts. The text is cut to the bytes really read, so
// data not yet on disk gives a shorter string and no match.
std::string ReadShared(const std::wstring& path, uint32_t offset, uint32_t bytes) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    std::string text(bytes, '\0');
    DWORD read = 0;
    OVERLAPPED at = {};
    at.Offset = offset;
    ReadFile(handle, &text[0], bytes, &read, &at);
    CloseHandle(handle);
    text.resize(read);
    return text;
}

// One worker is in the first write's notification, waiting for the owner's lock; the other has
// run the second write; the owner, holding its lock, runs a read at once.
void RunAtOnceWhileANotificationWaitsForTheOwner() {
    std::wstring path = TestScratchPath(L"served.bin");
    uint32_t error = 0;
    // The extended open is used to choose the sharing mode: ReadShared must be able to open the
    // file while this handle lives.
    ExeFile* file = IExeApiTable().fileOpenEx(path.c_str(), OwnerNotify, &error, GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, nullptr, nullptr,
                                              nullptr);
    if (!file)
        std::exit(2);
    s_inNotification = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ownerReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ownerGo = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE ownerDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // The owner takes its lock before reporting ready and keeps it through the read. That
    // guarantees that the first notification finds the lock taken.
    std::thread owner([&] {
        std::lock_guard<std::mutex> hold(s_ownerLock);
        SetEvent(ownerReady);
        WaitForSingleObject(ownerGo, INFINITE);
        char bytes[5];
        ExeFileRead(file, bytes, 0, sizeof(bytes), EXE_FILE_IO_NOW, nullptr);
        SetEvent(ownerDone);
    });
    WaitForSingleObject(ownerReady, INFINITE);
    ExeFileWrite(file, "first", 0, 5, EXE_FILE_IO_NOTIFY, Param(1));
    WaitForSingleObject(s_inNotification, INFINITE);
    uint32_t second = ExeFileWrite(file, "second", 16, 6, EXE_FILE_IO_NOTIFY, Param(2));
    // Seeing the bytes on disk proves that the second write ran while the first notification was
    // still blocked. The writes cover bytes 0 to 4 and 16 to 21, so neither can hide the other.
    while (ReadShared(path, 16, 6) != "second")
        Sleep(1);
    SetEvent(ownerGo);
    // The time limit turns a deadlock into the printed word "stuck" and a nonzero exit code.
    bool done = WaitForSingleObject(ownerDone, 30000) == WAIT_OBJECT_0;
    std::fprintf(stderr, "owner %s\n", done ? "done" : "stuck");
    std::fflush(stderr);
    if (!done)
        TerminateProcess(GetCurrentProcess(), 3);  // the workers could never end
    owner.join();
    // The owner has released its lock by now, so the blocked notification can finish and the
    // second one can follow it.
    bool notified = ExeFileWait(file, second, 30000);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    std::vector<TestNotice> notices = TestNotices().Take();
    // The test that starts this process matches these lines as its expected output, so their
    // wording must agree with it.
    std::fprintf(stderr, "notified %d in order %d\n", notified,
                 notices.size() == 2 && notices[0].param == 1 && notices[1].param == 2);
    std::exit(0);
}

}  // namespace

TEST(ExeFileTest, AnOperationRunAtOnceUnderTheOwnersLockWaitsForNoNotification) {
    // The scenario ends by exiting, so it needs a process of its own, and the scratch file is left
    // for the parent to delete.
    EXPECT_EXIT(RunAtOnceWhileANotificationWaitsForTheOwner(), ::testing::ExitedWithCode(0),
                "owner done\nnotified 1 in order 1\n");
    DeleteFileW(TestScratchPath(L"served.bin").c_str());
}

TEST(ExeFileTest, ReadsPastTheEndComeShortZeroFilledAndReported) {
    std::wstring path = TestScratchPath(L"short.bin");
    WriteWhole(path, std::string(100, 'k'));
    uint32_t error = 0;
    ExeFile* file = Open(path, 0, &error);
    ASSERT_TRUE(file);
    // Drops notices left from earlier tests, so that the count below covers only the three reads.
    TestNotices().Take();

    // The question marks make it visible which bytes a read has overwritten, with file data or
    // with zeros.
    std::string whole(100, '?');
    std::string straddling(150, '?');
    std::string beyond(10, '?');
    ExeFileRead(file, whole.data(), 0, 100, EXE_FILE_IO_NOTIFY, Param(1));
    // Asks for bytes 50 to 199 of a 100-byte file: 50 are transferred and the other 100 are
    // zeroed.
    ExeFileRead(file, straddling.data(), 50, 150, 0, Param(2));  // a failure is notified unasked
    uint32_t last = ExeFileRead(file, beyond.data(), 500, 10, 0, Param(3));
    ASSERT_TRUE(ExeFileWait(file, last, 5000));
    std::vector<TestNotice> notices = TestNotices().Take();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].result, EXE_ERROR_NONE);
    EXPECT_EQ(notices[1].result, EXE_ERROR_SHORT_READ);
    EXPECT_EQ(notices[1].transferred, 50u);
    EXPECT_EQ(notices[2].result, EXE_ERROR_SHORT_READ);
    EXPECT_EQ(notices[2].transferred, 0u);
    EXPECT_EQ(whole, std::string(100, 'k'));
    EXPECT_EQ(straddling, std::string(50, 'k') + std::string(100, '\0'));
    EXPECT_EQ(beyond, std::string(10, '\0'));

    // At once: the result is the answer, and no notify call comes.
    EXPECT_EQ(ExeFileRead(file, straddling.data(), 60, 50, EXE_FILE_IO_NOW, nullptr), EXE_ERROR_SHORT_READ);
    // The file holds only bytes 60 to 99 of this range, which gives 40 letters. The next 10 places
    // still held letters from the earlier read, so the zeros there are new.
    EXPECT_EQ(straddling.substr(0, 50), std::string(40, 'k') + std::string(10, '\0'));
    EXPECT_EQ(ExeFileRead(file, whole.data(), 0, 100, EXE_FILE_IO_NOW, nullptr), EXE_ERROR_NONE);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    // Neither read at once has left a notice, not even the one that came short.
    EXPECT_TRUE(TestNotices().Take().empty());
    DeleteFileW(path.c_str());
}

TEST(ExeFileTest, WritingToAReadOnlyFileReportsTheFailure) {
    std::wstring path = TestScratchPath(L"readonly.bin");
    WriteWhole(path, "read only");
    ASSERT_TRUE(ExeSetFileAttributes(path.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);

    // Opened for reading only: Wine run as root would hand out a writable handle otherwise.
    uint32_t error = 0;
    ExeFile* file = Open(path, EXE_FILE_OPEN_READ_ONLY, &error);
    ASSERT_TRUE(file);
    TestNotices().Take();
    static const char bytes[] = "change";
    // The array is static and its size includes the terminating zero, so seven bytes are offered
    // to the write.
    uint32_t id = ExeFileWrite(file, bytes, 0, sizeof(bytes), 0, Param(5));  // no notify asked for
    ASSERT_TRUE(ExeFileWait(file, id, 5000));
    EXPECT_EQ(ExeFileWrite(file, bytes, 0, sizeof(bytes), EXE_FILE_IO_NOW, nullptr), EXE_ERROR_ACCESS);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);

    std::vector<TestNotice> notices = TestNotices().Take();
    // The single notice belongs to the queued write. The one run at once gave its failure as the
    // answer instead.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].operation, EXE_FILE_OP_WRITE);
    EXPECT_EQ(notices[0].param, 5u);
    EXPECT_EQ(notices[0].result, EXE_ERROR_ACCESS);
    EXPECT_EQ(notices[0].transferred, 0u);
    LinuxResult contents = LinuxRun({"coreutils"}, "cat " + LinuxQuote(LinuxPathOf(path)));
    EXPECT_EQ(contents.out, "read only");

    // Windows refuses to delete a file that carries the read-only attribute, so it is cleared
    // first.
    ExeSetFileAttributes(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
}

TEST(ExeFileTest, FlushAndCloseSetTheSizeOnlyWhenGivenOne) {
    std::wstring path = TestScratchPath(L"size.bin");
    ExeFile* file = TestOpenFresh(L"size.bin");
    ASSERT_TRUE(file);
    std::string bytes(100, 's');
    ExeFileWrite(file, bytes.data(), 0, 100, 0, nullptr);
    // The flush relies on queue order: if it ran before the write, the write would grow the file
    // back to 100 bytes.
    uint32_t id = ExeFileFlush(file, 1, 40, nullptr);
    ASSERT_TRUE(ExeFileWait(file, id, 5000));
    EXPECT_EQ(SizeOf(path), 40u);
    id = ExeFileFlush(file, 0, IO_FILE_DONT_TRUNCATE, nullptr);
    ASSERT_TRUE(ExeFileWait(file, id, 5000));
    EXPECT_EQ(SizeOf(path), 40u);
    std::vector<TestNotice> notices = TestNotices().Take();
    ASSERT_EQ(notices.size(), 1u);  // only the flush that asked
    EXPECT_EQ(notices[0].operation, EXE_FILE_OP_FLUSH);
    EXPECT_EQ(notices[0].result, EXE_ERROR_NONE);
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    EXPECT_EQ(SizeOf(path), 40u);

    uint32_t error = 0;
    file = Open(path, EXE_FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(file);
    // Here the close itself cuts the file from 40 to 10 bytes. Nothing is queued, and the new size
    // is expected as soon as the call returns.
    ExeFileClose(file, 10);
    EXPECT_EQ(SizeOf(path), 10u);
    DeleteFileW(path.c_str());
}

namespace {

// Auto-reset event, created by the test below and set from the worker's notification.
HANDLE s_notified;

// Tells the test, then keeps the worker (and its hold on the file) busy a while longer.
void NotifyThenLinger(ExeFile*, uint32_t, ExeFileIo*, void*) {
    SetEvent(s_notified);
    Sleep(200);
}

}  // namespace

TEST(ExeFileTest, AFileClosedAfterItsLastNotificationCanBeOpenedAgainAtOnce) {
    s_notified = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ExeFile* file = TestOpenFresh(L"reopen.bin", NotifyThenLinger);
    ASSERT_TRUE(file);
    std::string bytes(100, 'r');
    ExeFileWrite(file, bytes.data(), 0, 100, EXE_FILE_IO_NOTIFY, nullptr);
    ASSERT_EQ(WaitForSingleObject(s_notified, 5000), WAIT_OBJECT_0);
    // The worker is still inside the notification: the close must not leave the handle to it.
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    uint32_t error = 0;
    // Opening for writing while the worker normally still lingers would show up a handle that the
    // close had left behind.
    file = Open(TestScratchPath(L"reopen.bin"), EXE_FILE_OPEN_WRITE, &error);
    EXPECT_TRUE(file) << error;
    if (file)
        ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    Sleep(300);  // the lingering worker lets go before the event does
    CloseHandle(s_notified);
}

TEST(ExeFileTest, Win32ErrorsMapToFiveCodes) {
    const struct {
        DWORD win32;
        uint32_t code;
    } cases[] = {
        {ERROR_SUCCESS, EXE_ERROR_NONE},
        {ERROR_FILE_NOT_FOUND, EXE_ERROR_NOT_FOUND},
        {ERROR_PATH_NOT_FOUND, EXE_ERROR_BAD_PATH},
        {ERROR_BAD_NETPATH, EXE_ERROR_BAD_PATH},
        {ERROR_BAD_NET_NAME, EXE_ERROR_BAD_PATH},
        {ERROR_INVALID_NAME, EXE_ERROR_BAD_PATH},
        {1231, EXE_ERROR_BAD_PATH},
        {1232, EXE_ERROR_BAD_PATH},
        {ERROR_CANT_ACCESS_DOMAIN_INFO, EXE_ERROR_BAD_PATH},
        {ERROR_ACCESS_DENIED, EXE_ERROR_ACCESS},
        {ERROR_FILE_EXISTS, EXE_ERROR_ACCESS},
        {ERROR_ALREADY_EXISTS, EXE_ERROR_ACCESS},
        {ERROR_SHARING_VIOLATION, EXE_ERROR_SHARING},
        {ERROR_INVALID_PARAMETER, EXE_ERROR_BAD_PATH},  // unexpected: logged
    };
    // Static, so that the sink can use it without a capture and it outlives the test along with
    // the sink.
    static std::wstring s_logged;
    LogSinkAdd([](int, const wchar_t* text) { s_logged += text; });
    for (const auto& c : cases) {
        // Set immediately before the call under test, so that nothing in between can replace the
        // thread's last error.
        SetLastError(c.win32);
        EXPECT_EQ(ExeErrorFromWin32(), c.code) << c.win32;
    }
    // Comparing the whole text shows that the expected errors logged nothing and the unexpected
    // one logged once.
    EXPECT_EQ(s_logged, L"Unexpected Win32 error [0x57]");
}

// The expected strings are the text of the failing assertions, so rewording a condition in the
// implementation breaks this test. Each call has one bad argument, so that no other check fires
// first.
TEST(ExeFileTest, BadArgumentsAreFatal) {
    std::wstring path = TestScratchPath(L"bad.bin");
    uint32_t error = 0;
    EXPECT_ASSERTION(Open(path, EXE_FILE_OPEN_WRITE | EXE_FILE_OPEN_READ_ONLY, &error), "(flags & FLAGS) != FLAGS");
    // Names the same file through a detour, which is not the normal form that an open demands.
    std::wstring unnormal = TestScratchPath(L"sub\\..\\bad.bin");
    EXPECT_ASSERTION(Open(unnormal, EXE_FILE_OPEN_WRITE, &error), "!StrCmpI(fullPath, temp)");
    EXPECT_ASSERTION(Open(path, 0, nullptr), "error");
    EXPECT_ASSERTION(ExeFileOpen(path.c_str(), nullptr, &error, 0, nullptr, nullptr, nullptr), "notifyProc");
    // A real open file is needed here, so that the byte count and the buffer are the only things
    // wrong in the next two calls.
    ExeFile* file = Open(path, EXE_FILE_OPEN_WRITE, &error);
    ASSERT_TRUE(file);
    char byte = 0;
    EXPECT_ASSERTION(ExeFileWrite(file, &byte, 0, 0, 0, nullptr), "bytes");
    EXPECT_ASSERTION(ExeFileRead(file, nullptr, 0, 1, 0, nullptr), "buffer");
    EXPECT_ASSERTION(ExeFileRead(nullptr, &byte, 0, 1, 0, nullptr), "file");
    ExeFileClose(file, IO_FILE_DONT_TRUNCATE);
    DeleteFileW(path.c_str());
}
