// The file manager over real files: archives read back by Python, streams stored, checked and
// decoded, damage found, failures reported, disk files rewritten, text converted, archives copied,
// and a writer killed at random moments.
#include "base/rtl/exe/filemgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <chrono>
#include <cstring>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archwriter/archcontent.h"
#include "base/compress/compress.h"
#include "base/crypt/crypt.h"
#include "base/os/win32/exe/exefile.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/archiveint.h"
#include "base/rtl/exe/filemgrint.h"
#include "base/rtl/file.h"
#include "base/rtl/lock.h"
#include "base/rtl/mem.h"
#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/files.h"
#include "testkit/hex.h"
#include "testkit/logcapture.h"
#include "testkit/linux.h"

namespace {

// The default flag creates a missing archive; pass 0 to open an existing one for reading. A failed
// open is recorded by EXPECT, which does not stop the test, so the caller can get null. The caller
// owns one reference and must end it with ArchiveRelease.
FmArchive* OpenArchive(const std::wstring& path, uint32_t flags = FILE_OPEN_WRITE) {
    uint32_t error = 0;
    FmArchive* archive = ArchiveOpenPath(path.c_str(), flags, nullptr, &error);
    EXPECT_TRUE(archive) << error;
    return archive;
}

// Removes what an earlier test or run left under the name, so that the writable open creates an
// empty archive. TestScratchFile gives the same path again for the same name, which is how tests
// reopen what they made here.
FmArchive* NewArchive(const std::wstring& name) {
    std::wstring path = TestScratchFile(name);
    ExeFileDelete(path.c_str());
    return OpenArchive(path);
}

// Closes the stream as soon as it is written, so a later Load has to open it again. The write
// itself may still be on its way to the disk when this returns; ArchiveRelease is what waits for
// it.
void Store(FmArchive* archive, uint32_t fileId, const std::string& data, uint8_t stream = 0, uint32_t flags = 0) {
    FmStream* opened = nullptr;
    EXPECT_TRUE(ArchiveWriteFile(archive, fileId, stream, data.data(), uint32_t(data.size()), flags, &opened));
    ArchiveCloseFile(archive, &opened);
}

// The contents of a stream; "<absent>" when it cannot be opened.
std::string Load(FmArchive* archive, uint32_t fileId, uint8_t stream = 0) {
    // The pointer must be null before the open, which fills it in when the stream exists.
    FmStream* opened = nullptr;
    if (!ArchiveOpenFile(archive, fileId, stream, FILE_OPEN_READ, &opened))
        return "<absent>";
    // A corrupt stream answers 0 bytes, just as an empty one does, so Load returns "" for both.
    // Tests that need to tell them apart look at the log.
    uint32_t bytes = 0;
    const void* data = ArchiveLockFileData(archive, opened, &bytes);
    // The copy is made while the lock is held, since the data may go away once the lock and the
    // open stream are given up.
    std::string contents(static_cast<const char*>(data), bytes);
    ArchiveReleaseData(data);
    ArchiveCloseFile(archive, &opened);
    return contents;
}

// The entry of a stream as the archive manager keeps it.
ArchiveEntry EntryOf(FmArchive* archive, uint32_t fileId, uint8_t stream = 0) {
    // The table belongs to the archive manager and changes under this lock, so both the search and
    // the copy of the entry happen inside it. The entry is returned by value and stays usable
    // afterwards.
    CScopedLock lock(IFmLock());
    uint32_t index = IArchiveFind(archive->mgr, fileId, stream);
    // Index 0 means the stream was not found. The answer is then an entry of zeros, so a missing
    // stream shows up as size 0.
    ArchiveEntry entry = index ? archive->mgr->entries[index] : ArchiveEntry{};
    return entry;
}

// Stores stream bytes as they are, trailer included, as a foreign writer might have.
void StoreRaw(FmArchive* archive, uint32_t fileId, const std::string& stored, uint32_t extraBytes) {
    // Goes to the archive manager directly, because ArchiveWriteFile would compress the data and
    // add a trailer of its own. The size passed covers payload and trailer together; `extraBytes`
    // says how many of the last bytes are trailer.
    CScopedLock lock(IFmLock());
    IArchiveWrite(archive->mgr, fileId, 0, stored.data(), uint32_t(stored.size()), extraBytes);
}

// Builds one trailer record: a 16-bit length, a 16-bit type, then the data. The length counts its
// own 4-byte header, so Record(0x8001, U32(20000)) is 8 bytes long and begins with the length 8.
std::string Record(uint16_t type, const std::string& data) {
    std::string record(4, '\0');
    IArchivePut16(reinterpret_cast<uint8_t*>(record.data()), uint16_t(4 + data.size()));
    IArchivePut16(reinterpret_cast<uint8_t*>(record.data()) + 2, type);
    return record + data;
}

std::string U32(uint32_t value) {
    std::string bytes(4, '\0');
    IArchivePut32(reinterpret_cast<uint8_t*>(bytes.data()), value);
    return bytes;
}

// Gives the bare payload, cut to the size the compressor reports. The size record that a
// compressed stream needs behind it is not included; callers add it as a trailer.
std::string Compressed(const std::string& data) {
    std::string out(data.size(), '\0');
    uint32_t bytes = 0;
    CmpCompress(out.data(), &bytes, data.data(), uint32_t(data.size()), nullptr, 0, 0);
    out.resize(bytes);
    return out;
}

// Each test gets a fresh fixture and with it a fresh capture, so counts of log lines start from
// nothing and cover that test alone.
class FileMgrTest : public ::testing::Test {
protected:
    CTestLogCapture m_log;
};

}  // namespace

// Checks the file with a reader that shares no code with the writer. A mistake made alike in
// writing and reading here would pass the other tests, but not the struct layouts and zlib
// checksums of the script.
TEST_F(FileMgrTest, ANewArchiveReadsBackWithPython) {
    std::wstring path = TestScratchFile(L"python.dat");
    ExeFileDelete(path.c_str());
    FmArchive* archive = OpenArchive(path);
    Store(archive, 5, "plain bytes", 0, ARCHIVE_WRITE_UNCOMPRESSED);
    Store(archive, 6, std::string(100000, '\0'));
    // The release waits for outstanding I/O and closes the file, so the script sees it finished.
    ArchiveRelease(archive);

    // Table entries are 24 bytes: entry 0 is the table's own heading, 1 the file header, 2 the
    // directory from file ids to entries, 3 the table itself. Entry 3 holds the table's CRC and so
    // cannot be part of it: the script leaves out bytes 72 to 95, which is 3 x 24 up to 4 x 24.
    const char* script = R"(
import struct, sys, zlib
f = open(sys.argv[1], 'rb').read()
sig, size, block, crc, mft_off, mft_size, flags = struct.unpack_from('<4sIIIQII', f, 0)
assert sig == b'3TV\x1a', sig
assert size == 32 and block == 512, (size, block)
assert crc == zlib.crc32(f[:12]), 'header crc'
assert flags == 0, flags
assert mft_off % 512 == 0
mft = f[mft_off:mft_off + mft_size]
magic, commits, zero, count = struct.unpack_from('<IIII', mft, 0)
assert struct.pack('<I', magic) == b'Mft\x1a' and zero == 0 and count * 24 == mft_size, (magic, count)
entries = [struct.unpack_from('<QIHBBII', mft, 24 * i) for i in range(count)]
assert entries[1][:2] == (0, 32), entries[1]
assert entries[3][:2] == (mft_off, mft_size), entries[3]
assert entries[3][6] == zlib.crc32(mft[:72] + mft[96:]), 'table crc'
off, n, extra, eflags, stream, nxt, ecrc = entries[2]
directory = f[off:off + n]
assert zlib.crc32(directory) == ecrc, 'directory crc'
slots = dict(struct.unpack_from('<II', directory, 8 * i) for i in range(n // 8))
for fid in (5, 6):
    off, n, extra, eflags, stream, nxt, ecrc = entries[slots[fid]]
    assert eflags == 3 and off % 512 == 0, (fid, eflags, off)
    assert zlib.crc32(f[off:off + n]) == ecrc, fid
    print(fid, n, extra, f[off:off + n][:11] if fid == 5 else struct.unpack_from('<HHI', f, off + n - 8))
print('commits', commits)
)";
    LinuxResult result =
        LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script) + " " + LinuxQuote(LinuxPathOf(path)));
    // A failed assert in the script ends Python with a nonzero code, and its message arrives in
    // `err`. Nothing below means anything after that, so the test stops here.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string lines = result.out;
    // The printed fields are the file id, the stored size of 11, 0 trailer bytes and the data as
    // it lies in the file.
    EXPECT_NE(lines.find("5 11 0 b'plain bytes'"), std::string::npos) << lines;
    // The zeros are stored compressed behind the 8-byte size record.
    EXPECT_NE(lines.find("(8, 32769, 100000)"), std::string::npos) << lines;
    EXPECT_NE(lines.find("commits "), std::string::npos) << lines;
}

// A compressed stream carries an 8-byte size record, so compression has to save more than the
// record costs. Data that shrinks by 5 bytes would end up 3 bytes longer than it was.
TEST_F(FileMgrTest, StreamsAreStoredCompressedOnlyWhenThatSavesEightBytes) {
    FmArchive* archive = NewArchive(L"stored.dat");
    std::string random = TestRandomBytes(100, 1);
    std::string zeros(100000, '\0');
    Store(archive, 1, random);
    Store(archive, 2, zeros);
    // Size and trailer length are already in the table when the store returns, so nothing has to
    // be waited for before looking at them.
    EXPECT_EQ(EntryOf(archive, 1).size, 100u);
    EXPECT_EQ(EntryOf(archive, 1).extraBytes, 0u);
    EXPECT_EQ(EntryOf(archive, 2).extraBytes, 8u);
    EXPECT_LT(EntryOf(archive, 2).size, 1000u);

    // Data the compressor shrinks by 4 to 7 bytes is stored as it is.
    std::string small;
    // Looks for an input that saves 4 to 7 bytes instead of relying on one fixed length, which
    // would depend on the compressor's exact output. The random head stays the same from one
    // candidate to the next and hardly compresses; the growing run of 'z' adds the saving little
    // by little.
    for (uint32_t run = 1; run < 200 && small.empty(); ++run) {
        std::string candidate = TestRandomBytes(400, 2) + std::string(run, 'z');
        // The subtraction is unsigned: a compressed form longer than the candidate would give a
        // huge number, which the test for less than 8 turns away.
        size_t saved = candidate.size() - Compressed(candidate).size();
        if (saved >= 4 && saved < 8)
            small = candidate;
    }
    // Without a candidate the checks below would pass on an empty stream and prove nothing.
    ASSERT_FALSE(small.empty());
    Store(archive, 3, small);
    EXPECT_EQ(EntryOf(archive, 3).size, small.size());
    EXPECT_EQ(EntryOf(archive, 3).extraBytes, 0u);

    // Served from memory at once, and from the disk after a reopen.
    EXPECT_EQ(Load(archive, 2), zeros);
    ArchiveRelease(archive);
    // The release dropped the last reference and with it the contents in memory, so these loads
    // have to read and decode what lies on the disk. Flags of 0 open the archive for reading.
    archive = OpenArchive(TestScratchFile(L"stored.dat"), 0);
    EXPECT_EQ(Load(archive, 1), random);
    EXPECT_EQ(Load(archive, 2), zeros);
    EXPECT_EQ(Load(archive, 3), small);
    ArchiveRelease(archive);
}

TEST_F(FileMgrTest, OpensOfAStreamShareOneObjectAndAnEmptyStreamReadsNothing) {
    FmArchive* archive = NewArchive(L"shared.dat");
    Store(archive, 9, TestRandomBytes(5000, 3));
    Store(archive, 10, std::string());
    // Closing and reopening empties the memory of both streams, so the opens below start from the
    // file.
    ArchiveRelease(archive);
    archive = OpenArchive(TestScratchFile(L"shared.dat"));

    FmStream* first = nullptr;
    FmStream* second = nullptr;
    ASSERT_TRUE(ArchiveOpenFile(archive, 9, 0, FILE_OPEN_READ, &first));
    ASSERT_TRUE(ArchiveOpenFile(archive, 9, 0, FILE_OPEN_READ, &second));
    EXPECT_EQ(first, second);
    // The search needs the lock, which is left by hand before ArchiveCloseFile takes it for
    // itself. The index stays good afterwards because nothing writes to the archive in the
    // meantime.
    CScopedLock lock(IFmLock());
    uint32_t index = IArchiveFind(archive->mgr, 9, 0);
    lock.Leave();
    ArchiveCloseFile(archive, &first);
    // The first close drops one of two references, so the stream object is still found; the second
    // close ends it. Closing also sets the caller's pointer to null.
    EXPECT_TRUE(IFmArchiveFindStream(archive, index));
    ArchiveCloseFile(archive, &second);
    EXPECT_FALSE(IFmArchiveFindStream(archive, index));
    EXPECT_FALSE(second);

    FmStream* empty = nullptr;
    ASSERT_TRUE(ArchiveOpenFile(archive, 10, 0, FILE_OPEN_READ, &empty));
    // With no bytes to read there is no pending read, so the stream is ready at once. It can be
    // opened although ArchiveFileExists answers false, since that function asks for a stream that
    // is not empty.
    EXPECT_TRUE(ArchiveIsFileReady(archive, empty));
    EXPECT_FALSE(ArchiveFileExists(archive, 10, 0));
    EXPECT_EQ(Load(archive, 10), "");
    ArchiveCloseFile(archive, &empty);
    // Contents of 0 bytes also stand for corruption elsewhere; the empty log shows that an empty
    // stream is not mistaken for a damaged one.
    EXPECT_TRUE(m_log.Lines().empty());
    FmStream* absent = nullptr;
    EXPECT_FALSE(ArchiveOpenFile(archive, 11, 0, FILE_OPEN_READ, &absent));
    // With FILE_OPEN_WRITE the answer is true even for a missing stream, so true does not promise
    // an open one: callers have to look at the pointer, which stays null here.
    EXPECT_TRUE(ArchiveOpenFile(archive, 11, 0, FILE_OPEN_READ | FILE_OPEN_WRITE, &absent));
    EXPECT_FALSE(absent);
    ArchiveRelease(archive);
}

// The size of the heap block a new buffer of `bytes` bytes lies in, made with guard pages on or
// off; the buffer is released at once.
size_t BlockOfNewBuffer(uint32_t bytes, bool guarded = false) {
    // The setting holds for the whole program, so it is put back below. It stays on until after
    // the release, because a block made with guard pages must not be kept either, and that is
    // decided on release.
    MemTestUseGuardPages(guarded);
    FmBuffer* buffer = IFmBufferNew(bytes);
    // The size must be read before the release, after which the buffer may be gone or its block
    // kept for someone else.
    size_t block = buffer->blockBytes;
    IFmBufferRelease(buffer);
    MemTestUseGuardPages(false);
    return block;
}

TEST_F(FileMgrTest, LargeBuffersTakeTheBlocksOfReleasedOnes) {
    const uint32_t MB = 1 << 20;
    // The steps build on each other through the kept blocks, so their order matters. Step 3 needs
    // 2 MB and takes the 3 MB block, which is under the limit of twice the need, 4 MB; step 2
    // needed 1 MB, and 3 MB is above its limit of 2 MB.
    const struct {
        uint32_t bytes;
        bool guarded;
        int blockOfStep;  // the earlier step whose block it takes; -1 for a block of its own
    } steps[] = {
        {3 * MB, false, -1},
        {3 * MB - 4096, false, 0},
        {1 * MB, false, -1},          // the 3 MB block is more than twice what it needs
        {2 * MB, false, 0},           // the smallest kept block that holds it
        {2 * MB, true, -1},           // guard pages: no kept block is taken...
        {2 * MB - 4096, false, 0},    // ...and none kept, or this would take it
        {40 << 10, false, -1},        // small buffers stay with the heap
        {40 << 10, false, -1},
    };
    FileMgrTestDropSpareBlocks();
    // A buffer of no bytes shows what a block holds besides the contents. A new block is then
    // expected to measure the requested bytes plus this.
    const size_t overhead = BlockOfNewBuffer(0);
    std::vector<size_t> blocks;
    for (size_t i = 0; i < std::size(steps); ++i) {
        size_t block = BlockOfNewBuffer(steps[i].bytes, steps[i].guarded);
        int from = steps[i].blockOfStep;
        // Blocks are told apart by size, not by address. A buffer that took a kept block reports
        // the size of that older block, which is larger than its own request needs.
        EXPECT_EQ(block, from < 0 ? steps[i].bytes + overhead : blocks[from]) << "step " << i;
        blocks.push_back(block);
    }
}

TEST_F(FileMgrTest, KeptBlocksStayWithinTheirBounds) {
    const uint32_t MB = 1 << 20;
    FileMgrTestDropSpareBlocks();
    const size_t overhead = BlockOfNewBuffer(0);
    // 16 MB in all: the 9 MB block goes when the 10 MB one comes, and a 17 MB one is never kept.
    BlockOfNewBuffer(9 * MB);
    BlockOfNewBuffer(10 * MB);
    // This size is chosen to tell the two blocks apart. Twice 4900 KB is 9800 KB: the 9 MB block
    // (9216 KB) would be taken if it were still kept, while the 10 MB one (10240 KB) is too large
    // to be used. A block of its own therefore proves that the 9 MB one has gone.
    EXPECT_EQ(BlockOfNewBuffer(4900 << 10), (4900u << 10) + overhead);
    BlockOfNewBuffer(17 * MB);
    // A kept 17 MB block would fit this request and lie well below twice its size, so getting a
    // new block shows that it was not kept.
    EXPECT_EQ(BlockOfNewBuffer(16 * MB), 16 * MB + overhead);
    // Eight blocks: the oldest goes when a ninth comes.
    FileMgrTestDropSpareBlocks();
    // The sizes run from 100 KB to 108 KB, each larger than those before, so no request can be
    // served by an earlier block and nine different ones are released in turn.
    for (uint32_t i = 0; i < 9; ++i)
        BlockOfNewBuffer((100 + i) << 10);
    // The 100 KB block was released first and is gone, so the request takes the smallest one left
    // that fits, 101 KB.
    EXPECT_EQ(BlockOfNewBuffer(100 << 10), (101u << 10) + overhead);
}

TEST_F(FileMgrTest, ContentsInATakenBlockAreStillFollowedByZeros) {
    FileMgrTestDropSpareBlocks();
    // Prepares a block full of 0xFF for the file read below to take. Zeros found behind the text
    // must then have been written for the new contents.
    FmBuffer* stale = IFmBufferNew(200 << 10);
    size_t staleBlock = stale->blockBytes;
    // Fills from the start of the contents to the end of the block; the subtraction takes off the
    // header in front of Data(), which must stay intact for the release.
    std::memset(stale->Data(), 0xFF, staleBlock - size_t(stale->Data() - reinterpret_cast<uint8_t*>(stale)));
    IFmBufferRelease(stale);
    // UTF-16LE with its mark is passed on by FileMgrMakeText as it is, so the terminator has to
    // come from the buffer the file was read into. At 150 KB the contents fit the 200 KB block,
    // which is less than twice their size.
    std::string text = "\xFF\xFE";
    for (int i = 0; text.size() < (150 << 10); ++i)
        text += char('a' + i % 26) + std::string(1, '\0');
    std::wstring path = TestScratchFile(L"taken.txt");
    TestWriteFile(path, text);
    uint32_t error = 0;
    FmStandalone* file = FileMgrOpen(path.c_str(), FILE_OPEN_READ, &error);
    ASSERT_TRUE(file) << error;
    uint32_t bytes = 0;
    const void* data = FileMgrLockData(file, &bytes);
    // Makes sure the read did take the stale block; in a new one the check for zeros would say
    // nothing.
    EXPECT_EQ(IFmBufferOf(data)->blockBytes, staleBlock);
    uint32_t textBytes = 0;
    const wchar_t* converted = static_cast<const wchar_t*>(FileMgrMakeText(data, bytes, &textBytes));
    EXPECT_EQ(textBytes, text.size());
    EXPECT_EQ(converted[textBytes / 2], 0);
    // The lock went over from `data` to `converted`, so it is ended once, through the converted
    // text. Releasing `data` as well would end a lock that is no longer held.
    ArchiveReleaseData(converted);
    FileMgrRelease(file);
}

TEST_F(FileMgrTest, DamagedStoredBytesAreReportedOnceAndFlagTheArchive) {
    std::wstring path = TestScratchFile(L"damaged.dat");
    ExeFileDelete(path.c_str());
    FmArchive* archive = OpenArchive(path);
    Store(archive, 0x30, TestRandomBytes(5000, 4));
    Store(archive, 0x31, "intact");
    // The offset has to be fetched while the archive is open. Random bytes are stored
    // uncompressed, so the stream is 5000 bytes long and offset + 100 lies well inside it.
    uint64_t offset = EntryOf(archive, 0x30).offset;
    ArchiveRelease(archive);

    std::string file = TestReadFile(path);
    // One flipped bit is enough for the CRC to differ. The file keeps its length, and the header
    // and table stay intact, so the archive opens normally and the damage is found when the stream
    // is read.
    file[size_t(offset) + 100] ^= 1;
    TestWriteFile(path, file);
    archive = OpenArchive(path);
    FmStream* opened = nullptr;
    ASSERT_TRUE(ArchiveOpenFile(archive, 0x30, 0, FILE_OPEN_READ, &opened));
    // Locks twice because the second lock must answer 0 bytes again without a second line in the
    // log. Starting `bytes` at 99 shows that the 0 was really written.
    for (int lock = 0; lock < 2; ++lock) {
        uint32_t bytes = 99;
        const void* data = ArchiveLockFileData(archive, opened, &bytes);
        EXPECT_EQ(bytes, 0u);
        ArchiveReleaseData(data);
    }
    EXPECT_TRUE(ArchiveHasFileFailed(archive, opened));
    ArchiveCloseFile(archive, &opened);
    EXPECT_EQ(m_log.Count(L"File 0x30 stream 0x0 is corrupt"), 1u);
    ArchiveRelease(archive);
    // The header's flags lie at byte 28. The check comes after the release, when the flag has
    // reached the file.
    EXPECT_EQ(TestLe32(TestReadFile(path), 28) & ARCHIVE_FLAG_CORRUPT_STREAM, ARCHIVE_FLAG_CORRUPT_STREAM);

    // The next open checks every stream: the damaged file goes, the flag is cleared.
    archive = OpenArchive(path);
    // The stream is absent now, not empty: the open that checked the streams removed the damaged
    // file from the archive and kept the intact one.
    EXPECT_EQ(Load(archive, 0x30), "<absent>");
    EXPECT_EQ(Load(archive, 0x31), "intact");
    ArchiveRelease(archive);
    EXPECT_EQ(TestLe32(TestReadFile(path), 28), 0u);
}

TEST_F(FileMgrTest, TrailerRecordsAndDeclaredSizesAreChecked) {
    FmArchive* archive = NewArchive(L"trailers.dat");
    std::string text(20000, 'k');
    std::string payload = Compressed(text);
    // Types below 0x8000 may be skipped, unknown ones from 0x8000 on make the stream corrupt. The
    // bad lengths are 2, shorter than a record's own header, and 0x40, which claims 64 bytes where
    // 4 are left. Without a size record nothing says the payload is compressed, so it comes back
    // undecoded. The declared 0x7FFFFFFF is above FILE_MAX_CONTENT_BYTES and must be refused
    // before memory is allocated.
    const struct {
        const char* what;
        std::string trailer;
        std::string expected;  // "" for a corrupt stream
    } cases[] = {
        {"size record", Record(0x8001, U32(20000)), text},
        {"unknown record skipped", Record(0x0001, "ab") + Record(0x8001, U32(20000)), text},
        {"no size: the payload", Record(0x0002, ""), payload},
        {"unknown type from 0x8000", Record(0x8002, "") + Record(0x8001, U32(20000)), ""},
        {"size record of 12 bytes", Record(0x8001, U32(20000) + U32(0)), ""},
        {"record shorter than 4", std::string("\x02\x00\x01\x00", 4), ""},
        {"record past the end", std::string("\x40\x00\x01\x00", 4), ""},
        {"declared size above the limit", Record(0x8001, U32(0x7FFFFFFF)), ""},
        {"payload longer than the declared size", Record(0x8001, U32(uint32_t(payload.size() - 1))), ""},
    };
    uint32_t fileId = 100;
    for (const auto& c : cases) {
        // Each case has a file id of its own, beginning with 101, so the corrupt line it may cause
        // can be matched by id: the first would name file 0x65.
        StoreRaw(archive, ++fileId, payload + c.trailer, uint32_t(c.trailer.size()));
        m_log.Clear();
        EXPECT_EQ(Load(archive, fileId), c.expected) << c.what;
        wchar_t corrupt[64];
        std::swprintf(corrupt, 64, L"File 0x%x stream 0x0 is corrupt", fileId);
        // An empty result alone could also be an empty stream, so the log line decides; the good
        // cases must not log one.
        EXPECT_EQ(m_log.Count(corrupt), c.expected.empty() ? 1u : 0u) << c.what;
    }
    ArchiveRelease(archive);
}

TEST_F(FileMgrTest, APathIsOneKindOfObjectAndSharedByEveryOpen) {
    std::wstring path = TestScratchFile(L"kinds.dat");
    ExeFileDelete(path.c_str());
    FmArchive* archive = OpenArchive(path);
    // The second open gives the same object with one more reference, which is why the archive is
    // released twice below.
    EXPECT_EQ(OpenArchive(path), archive);
    uint32_t error = 0;
    // The path is in use here as an archive, so opening it as a disk file is refused instead of
    // sharing the object; further down the same is tried the other way round. Deleting is refused
    // for as long as the path is open.
    EXPECT_FALSE(FileMgrOpen(path.c_str(), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    EXPECT_FALSE(FileMgrDelete(path.c_str(), &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    ArchiveRelease(archive);
    ArchiveRelease(archive);

    std::wstring disk = TestScratchFile(L"kinds.txt");
    TestWriteFile(disk, "disk file");
    FmStandalone* file = FileMgrOpen(disk.c_str(), FILE_OPEN_READ, &error);
    ASSERT_TRUE(file);
    EXPECT_FALSE(ArchiveOpenPath(disk.c_str(), 0, nullptr, &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    FileMgrRelease(file);
    EXPECT_TRUE(FileMgrDelete(disk.c_str(), &error));
    // FILE_OPEN_READ by itself does not create a missing file, so this open fails and also proves
    // that the delete took effect.
    EXPECT_FALSE(FileMgrOpen(disk.c_str(), FILE_OPEN_READ, &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_FOUND);
}

namespace {

// The operations queued for one path while a test observes, as text such as "write 6@4",
// "flush", "cut 4" or "read 10@0".
struct CIoLog {
    // Operations are queued from the test's thread and from workers, and the observer runs on
    // whichever thread queues, so the list needs a lock of its own.
    std::mutex mutex;
    std::wstring path;
    std::vector<std::string> ops;
};
// The observer is a plain function without a parameter, so its log has to be global.
CIoLog s_ioLog;

// Turns one queued operation into text and adds it to the log when it concerns the observed path.
// It is called with the file manager's lock held, so it must not call back into the file manager.
void LogIo(const wchar_t* path, uint32_t operation, uint64_t offset, uint32_t bytes) {
    std::lock_guard<std::mutex> guard(s_ioLog.mutex);
    if (s_ioLog.path != path)
        return;
    // For a flush the offset is the size to set: IO_FILE_DONT_TRUNCATE means a plain flush,
    // another value a cut to that size.
    std::string text = operation == NOTIFY_FILE_READ    ? "read "
                       : operation == NOTIFY_FILE_WRITE ? "write "
                       : operation == NOTIFY_FILE_SYNC  ? "marker"
                       : offset == IO_FILE_DONT_TRUNCATE ? "flush"
                                                         : "cut " + std::to_string(offset);
    if (operation == NOTIFY_FILE_READ || operation == NOTIFY_FILE_WRITE)
        text += std::to_string(bytes) + "@" + std::to_string(offset);
    s_ioLog.ops.push_back(text);
}

}  // namespace

// A disk file is rewritten whole, in an order that never leaves the disk with neither contents
// readable when the size changes: growing writes the new tail, flushes, then writes over the old
// part; shrinking writes, then cuts. Writes without the order go out whole, and a shorter file is
// cut when it closes.
TEST_F(FileMgrTest, DiskFilesAreRewrittenWholeInASafeOrderAndCutToTheirSize) {
    std::wstring path = TestScratchFile(L"rewrite.bin");
    // In the growing case, 4 bytes become 10: the 6 new ones go to offset 4 and are flushed before
    // the old 4 are touched. With the same size, or with nothing there before, one write is
    // enough. When the new contents are empty there is nothing to write, just the cut.
    const struct {
        bool ordered;
        std::string before;
        std::string after;
        std::vector<std::string> ops;
    } cases[] = {
        {true, "0123456789", "abcd", {"write 4@0", "cut 4"}},
        {true, "0123", "abcdefghij", {"write 6@4", "flush", "write 4@0"}},
        {true, "0123", "wxyz", {"write 4@0"}},
        {true, "", "abc", {"write 3@0"}},
        {true, "abc", "", {"cut 0"}},
        {false, "0123456789", "abcd", {"write 4@0", "cut 4"}},
        {false, "0123", "abcdefghij", {"write 10@0"}},
    };
    for (const auto& c : cases) {
        TestWriteFile(path, c.before);
        uint32_t error = 0;
        FmStandalone* file = FileMgrOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error);
        ASSERT_TRUE(file);
        uint32_t bytes = 0;
        // The lock waits for the read started at open, so the write below replaces contents that
        // have arrived.
        const void* data = FileMgrLockData(file, &bytes);
        EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), c.before);
        ArchiveReleaseData(data);
        // Path and list are set without the mutex, which works because no observer is installed at
        // this point; the last round removed it.
        s_ioLog.path = path;
        s_ioLog.ops.clear();
        FileMgrTestObserveIo(LogIo);
        EXPECT_TRUE(FileMgrWrite(file, c.after.data(), uint32_t(c.after.size()), c.ordered));
        // The new contents can be locked at once, whether or not their writes have reached the
        // disk.
        data = FileMgrLockData(file, &bytes);
        EXPECT_EQ(std::string(static_cast<const char*>(data), bytes), c.after);
        ArchiveReleaseData(data);
        FileMgrRelease(file);  // waits for the writes
        // The observer stays until after the release, because the cut of a file written without
        // the order is queued at close.
        FileMgrTestObserveIo(nullptr);
        EXPECT_EQ(s_ioLog.ops, c.ops) << c.ordered << " " << c.before << " to " << c.after;
        EXPECT_EQ(TestReadFile(path), c.after) << c.ordered << " " << c.before;
    }
}

TEST_F(FileMgrTest, AFailedWriteReachesTheCaller) {
    // Another reader holds the file: the open gets it for reading only, so writes fail.
    std::wstring path = TestScratchFile(L"held.bin");
    TestWriteFile(path, "old contents");
    std::ifstream reader(path.c_str(), std::ios::binary);
    ASSERT_TRUE(reader.is_open());
    uint32_t error = 0;
    // Asking for reading succeeds although the file cannot be had for writing. When
    // FILE_OPEN_WRITE is asked for, the same situation is an error, as the next open shows.
    FmStandalone* file = FileMgrOpen(path.c_str(), FILE_OPEN_READ, &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(error, FILE_ERROR_NONE);
    EXPECT_FALSE(FileMgrOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error));
    EXPECT_EQ(error, FILE_ERROR_SHARING);
    EXPECT_FALSE(FileMgrHasFailed(file));
    // The write answers true because it takes the contents into memory and queues the rest; the
    // failure comes later, from a worker.
    EXPECT_TRUE(FileMgrWrite(file, "new", 3, false));
    // Polls for the failure at most 500 times 10 ms, 5 seconds in all, so that a failure that is
    // not reported ends the test instead of hanging it.
    for (int wait = 0; wait < 500 && !FileMgrHasFailed(file); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(FileMgrHasFailed(file));
    EXPECT_FALSE(FileMgrWrite(file, "newer", 5, false));
    FileMgrRelease(file);
    reader.close();
    EXPECT_EQ(TestReadFile(path), "old contents");
    // One line is expected although two writes were tried, since the second was refused before
    // anything was queued.
    EXPECT_EQ(m_log.Count(L"File " + path + L": operation 3 failed [4]"), 1u);
}

namespace {

// The text FileMgrMakeText makes of a disk file holding `bytes`, its terminator checked.
std::string TextOfFile(const std::string& bytes) {
    std::wstring path = TestScratchFile(L"text.txt");
    TestWriteFile(path, bytes);
    uint32_t error = 0;
    FmStandalone* file = FileMgrOpen(path.c_str(), FILE_OPEN_READ, &error);
    EXPECT_TRUE(file) << error;
    // EXPECT does not leave the function, and a null file must not be used below. The text
    // returned instead makes the caller's comparison fail too.
    if (!file)
        return "<error>";
    uint32_t dataBytes = 0;
    const void* data = FileMgrLockData(file, &dataBytes);
    uint32_t textBytes = 0;
    const void* text = FileMgrMakeText(data, dataBytes, &textBytes);
    // `textBytes` counts bytes and the index counts characters of 2 bytes, so this looks at the
    // character right behind the text.
    EXPECT_EQ(static_cast<const wchar_t*>(text)[textBytes / 2], 0) << bytes;
    std::string result(static_cast<const char*>(text), textBytes);
    ArchiveReleaseData(text);
    FileMgrRelease(file);
    return result;
}

}  // namespace

TEST_F(FileMgrTest, TextArrivesAsUtf16WithItsMark) {
    // Lengths are given because the strings contain zero bytes, at which a plain literal would
    // end. The mark is a literal of its own where a letter follows, as an 'a' or 'b' would
    // otherwise be read as part of the hex escape. The ANSI text "ab" becomes 2 x 2 + 2 = 6 bytes,
    // mark included.
    const struct {
        std::string file;
        std::string text;
    } cases[] = {
        {std::string("\xFF\xFE" "a\0b\0", 6), std::string("\xFF\xFE" "a\0b\0", 6)},
        {std::string("\xFE\xFF\0a\0b", 6), std::string("\xFF\xFE" "a\0b\0", 6)},
        {"ab", std::string("\xFF\xFE" "a\0b\0", 6)},
        {std::string("a\0b\0", 4), std::string("a\0b\0", 4)},  // no mark: no text to convert
        {"", std::string("\xFF\xFE", 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOfFile(c.file), c.text) << c.file;
}

// Run under a Japanese locale by the test below: two bytes of Shift-JIS make one character, and
// the rest of the 2n + 2 bytes is zero.
TEST_F(FileMgrTest, DISABLED_AnsiTextIsZeroFilledPastWhatItConverts) {
    const wchar_t expected[] = L"\xFEFF\x65E5\x672C" L"ab\0";
    // The file has 6 bytes, so the text has 2 x 6 + 2 = 14. The mark and four characters use 10 of
    // them; the last 4 are zero, matched by the written \0 and the literal's own terminator.
    EXPECT_EQ(TextOfFile("\x93\xfa\x96\x7b" "ab"),  // two kanji, two letters
              std::string(reinterpret_cast<const char*>(expected), 14));
}

TEST_F(FileMgrTest, AnsiTextConvertsThroughTheCodePage) {
    // The locale has to be in place when a process starts, so the test runs this program again as
    // a child. The DISABLED_ prefix keeps the other test out of normal runs, where the code page
    // may differ.
    LinuxResult child =
        LinuxRunSelfUnderLocale("ja_JP.UTF-8", "FileMgrTest.DISABLED_AnsiTextIsZeroFilledPastWhatItConverts");
    EXPECT_EQ(child.exitCode, 0) << child.out << child.err;
    // A filter that matches no test also ends with exit code 0, so the output must show that one
    // test ran and passed.
    EXPECT_NE(child.out.find("[  PASSED  ] 1 test"), std::string::npos) << child.out;
}

TEST_F(FileMgrTest, ADamagedHeaderIsRepairedFromTheLastCommit) {
    std::wstring path = TestScratchFile(L"header.dat");
    ExeFileDelete(path.c_str());
    FmArchive* archive = OpenArchive(path);
    for (uint32_t id = 1; id <= 20; ++id)
        Store(archive, id, TestRandomBytes(3000 + id * 100, id));
    // Gives file 7 a second version, so the repair has to find the latest contents and not just
    // some contents for each id.
    Store(archive, 7, "rewritten");
    ArchiveRelease(archive);

    std::string file = TestReadFile(path);
    // Overwrites the second half of the 32-byte header: the table's offset, its size and the
    // flags. The signature and the CRC, which covers the first 12 bytes, stay valid, so the file
    // is still taken for an archive but its table has to be searched for.
    file.replace(16, 16, TestRandomBytes(16, 99));
    TestWriteFile(path, file);
    archive = OpenArchive(path);
    EXPECT_EQ(m_log.Count(L"Repairing corrupt archive"), 1u);
    for (uint32_t id = 1; id <= 20; ++id)
        EXPECT_EQ(Load(archive, id), id == 7 ? "rewritten" : TestRandomBytes(3000 + id * 100, id)) << id;
    ArchiveRelease(archive);
    m_log.Clear();
    archive = OpenArchive(path);  // the repair was committed
    EXPECT_EQ(m_log.Count(L"Repairing corrupt archive"), 0u);
    ArchiveRelease(archive);
}

// A writable open replaces a file that is no archive, and keeps the old bytes beside it under
// the first free name of their own; an empty file leaves nothing to keep, a read-only open fails.
TEST_F(FileMgrTest, AFileThatIsNoArchiveIsKeptBesideItsReplacement) {
    wchar_t full[MAX_PATH];
    ASSERT_TRUE(PathFromString(full, (TestScratchFolder() + L"junk.dat").c_str(), MAX_PATH));
    const std::wstring path = full;
    auto exists = TestPathExists;

    const std::string first = TestRandomBytes(3016, 11);
    ASSERT_TRUE(TestWriteFile(path, first));
    uint32_t error = 0;
    // A read-only open may not replace the file, so it fails and leaves the bytes as they were.
    EXPECT_FALSE(ArchiveOpenPath(path.c_str(), 0, nullptr, &error));
    EXPECT_EQ(error, FILE_ERROR_NOT_ARCHIVE);
    EXPECT_EQ(TestReadFile(path), first);
    // This junk is 1 byte shorter than the 32-byte header, so the case of a file too short to hold
    // one is covered as well.
    const std::string second = "31 bytes that are no archive...";
    // The second round finds the name ending in .000 taken by the first, so its bytes must go to
    // .001 without touching what was kept before.
    for (const std::string& junk : {first, second}) {
        ASSERT_TRUE(TestWriteFile(path, junk));
        FmArchive* archive = OpenArchive(path);
        ASSERT_TRUE(archive);
        Store(archive, 5, "new contents");
        ArchiveRelease(archive);
    }
    EXPECT_EQ(TestReadFile(path + L".000"), first);
    EXPECT_EQ(TestReadFile(path + L".001"), second);
    FmArchive* archive = OpenArchive(path, 0);
    EXPECT_EQ(Load(archive, 5), "new contents");
    ArchiveRelease(archive);

    ASSERT_TRUE(TestWriteFile(path, ""));
    ArchiveRelease(OpenArchive(path));
    // The next free name would be .002; it must not appear, as the empty file had nothing worth
    // keeping.
    EXPECT_FALSE(exists(path + L".002"));
}

namespace {

// Lets the copy run on and notes each report, so that the test can check the last one.
bool KeepGoing(void* param, uint64_t done, uint64_t total) {
    auto* calls = static_cast<std::vector<std::pair<uint64_t, uint64_t>>*>(param);
    calls->push_back({done, total});
    return true;
}

bool StopAtOnce(void*, uint64_t, uint64_t) {
    return false;
}

}  // namespace

TEST_F(FileMgrTest, CopyingKeepsTheStoredFormAndCommitsOnce) {
    FmArchive* src = NewArchive(L"copysrc.dat");
    Store(src, 10, std::string(50000, 'x'));  // compressed
    Store(src, 11, TestRandomBytes(3000, 5));           // as it is
    Store(src, 12, "stream zero");
    Store(src, 12, "stream two", 2);
    // File 13 is a second name for the streams of file 12. Loading stream 2 through 13 in the
    // destination shows later that links are copied along with the streams.
    ArchiveLinkFile(src, 13, 12);
    Store(src, 20, "partly present: new stream");
    Store(src, 20, "partly present: stream one", 1);
    Store(src, 30, "already present, source");

    // The destination overlaps the source on purpose. File 20 has stream 0 in both and stream 1 in
    // the source alone, and file 30 is in both with different contents: what is already there must
    // win.
    FmArchive* dst = NewArchive(L"copydst.dat");
    Store(dst, 20, "partly present: kept", 0);
    Store(dst, 20, "partly present: only here", 5);
    Store(dst, 30, "already present, destination");
    // Closing and reopening finishes the commits of these stores, so the commit count taken next
    // is a steady base.
    ArchiveRelease(dst);
    dst = OpenArchive(TestScratchFile(L"copydst.dat"));
    uint32_t commitsBefore = dst->mgr->commitCount;

    TArray<ArchiveFileRec> files;
    ArchiveListFiles(src, &files);
    std::vector<std::pair<uint64_t, uint64_t>> calls;
    // Starts as true so that a copy which did not set it would be noticed.
    bool canceled = true;
    ArchiveCopyFiles(src, dst, &files, KeepGoing, &calls, &canceled);
    EXPECT_FALSE(canceled);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().first, calls.back().second);
    // Equal size, trailer length and CRC show that the stored bytes were taken over as they are,
    // not decoded and compressed again.
    for (uint32_t id : {10u, 11u, 12u}) {
        ArchiveEntry from = EntryOf(src, id);
        ArchiveEntry to = EntryOf(dst, id);
        EXPECT_EQ(to.size, from.size) << id;
        EXPECT_EQ(to.extraBytes, from.extraBytes) << id;
        EXPECT_EQ(to.crc, from.crc) << id;
    }
    EXPECT_EQ(EntryOf(dst, 10).extraBytes, 8u);
    EXPECT_EQ(Load(dst, 10), std::string(50000, 'x'));
    EXPECT_EQ(Load(dst, 13, 2), "stream two");
    EXPECT_EQ(Load(dst, 20, 1), "partly present: stream one");
    EXPECT_EQ(Load(dst, 20, 0), "partly present: kept");
    EXPECT_EQ(Load(dst, 20, 5), "partly present: only here");
    EXPECT_EQ(Load(dst, 30), "already present, destination");
    TArray<ArchiveFileRec> after;
    ArchiveListFiles(dst, &after);
    // While a copy is under way its streams may be held under reserved ids. Once the names are
    // switched over, no such id may be left in the list.
    for (const ArchiveFileRec& rec : after)
        EXPECT_FALSE(rec.highestFileId & FILE_ID_RESERVED_BIT) << rec.highestFileId;
    // The commit goes to the disk in the background, so the count is compared when the archive is
    // ready again, after at most 5 seconds.
    for (int wait = 0; wait < 500 && dst->mgr->writeState != ARCHIVE_STATE_READY; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dst->mgr->commitCount, commitsBefore + 1);
    ArchiveRelease(dst);

    // A stop before a chain's last stream leaves the destination's names as they were.
    dst = NewArchive(L"copystop.dat");
    // The first copy sorted and marked this list, so it is emptied and filled again before it is
    // used for another copy.
    files.SetCount(0);
    ArchiveListFiles(src, &files);
    ArchiveCopyFiles(src, dst, &files, StopAtOnce, nullptr, &canceled);
    EXPECT_TRUE(canceled);
    for (uint32_t id : {10u, 11u, 12u, 13u, 20u, 30u})
        EXPECT_EQ(Load(dst, id), "<absent>") << id;
    ArchiveRelease(dst);
    ArchiveRelease(src);
}

// A writer killed at random moments, twenty times over one archive: it always opens, and its files
// all hold the contents of one round, the one file 1000 names.
TEST_F(FileMgrTest, AWriterKilledAtAnyMomentLeavesTheOldOrTheNewRound) {
    std::wstring folder = TestScratchFolder();
    wchar_t full[MAX_PATH];
    PathFromString(full, (folder + L"crash.dat").c_str(), MAX_PATH);
    std::wstring path = full;
    ArchiveRelease(OpenArchive(path));  // a complete archive to start from
    std::wstring writer = TestProgramFolder() + L"kv_archwriter.exe";
    // The fixed seed repeats the same waits in each test run, though where a kill lands still
    // depends on the machine.
    std::mt19937 random(20240611);
    uint32_t lastRound = 0;
    for (int run = 0; run < 20; ++run) {
        TestChild child;
        ASSERT_TRUE(TestChildStart(&child, writer, L"\"" + path + L"\"", folder));
        // The limit lies between 400 and 1999, so the kills are spread over different stages of
        // the writer's work.
        TestChildWait(&child, 400 + random() % 1600);

        // The killed process lets go of the file a moment later.
        FmArchive* archive = nullptr;
        uint32_t error = FILE_ERROR_SHARING;
        // Tries again just for a sharing violation, up to 200 times 20 ms or 4 seconds; another
        // error ends the loop at once and fails the test. `error` starts as FILE_ERROR_SHARING to
        // get into the loop.
        for (int attempt = 0; attempt < 200 && error == FILE_ERROR_SHARING; ++attempt) {
            archive = ArchiveOpenPath(path.c_str(), FILE_OPEN_SHARE_READ, nullptr, &error);
            if (!archive)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_TRUE(archive) << run << " " << error;
        std::string roundBytes = Load(archive, ARCHWRITER_ROUND_FILE_ID);
        // A missing round file loads as "<absent>", which is 8 characters and not 4, so it counts
        // as round 0: no round was committed yet.
        uint32_t round = roundBytes.size() == 4 ? TestLe32(roundBytes, 0) : 0;
        // The round may stay the same when a writer is killed before its first commit, but going
        // back would mean that a committed round was lost.
        EXPECT_GE(round, lastRound) << run;
        lastRound = round;
        for (uint32_t id = 1; id <= ARCHWRITER_FILES; ++id) {
            // In round 0 the files must be absent as well. A file found without a round would mean
            // that part of a commit had become visible.
            std::string expected = round ? ArchWriterContent(id, round) : "<absent>";
            std::string found = Load(archive, id);
            // Digests are compared instead of the strings, so a failure reports run, round and
            // file id without printing the whole contents.
            uint8_t expectedDigest[32];
            uint8_t foundDigest[32];
            CryptHashData(CRYPT_ALGORITHM_SHA256, expectedDigest, uint32_t(expected.size()), expected.data());
            CryptHashData(CRYPT_ALGORITHM_SHA256, foundDigest, uint32_t(found.size()), found.data());
            EXPECT_EQ(0, std::memcmp(expectedDigest, foundDigest, 32)) << run << " round " << round << " file " << id;
        }
        ArchiveRelease(archive);
    }
    // Kills come on the clock, and a loaded machine spends most of a run starting the writer under
    // Wine: only ask that rounds were written, so that the checks above saw commits interrupted.
    EXPECT_GT(lastRound, 0u);
}
