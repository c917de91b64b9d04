// The archive manager over a disk in memory whose queued operations the test runs one at a time:
// layouts, space reuse, names, repairs, and what every moment of an interrupted commit leaves.
#include "base/rtl/exe/archive.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/crc.h"
#include "base/rtl/exe/archiveint.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/logcapture.h"

namespace {

// A disk in memory. Synchronous operations act at once; asynchronous ones wait in a queue until the
// test runs them, flushes and markers then reporting to the manager as the file manager does.
class CFakeDisk {
public:
    explicit CFakeDisk(std::string bytes = std::string()) : m_bytes(std::move(bytes)) {}

    ArchiveIo Io(bool writable) {
        ArchiveIo io = {};
        io.owner = this;
        io.readSync = ReadSync;
        io.readAsync = ReadAsync;
        io.entryFreed = EntryFreed;
        if (writable) {
            io.writeSync = WriteSync;
            io.writeAsync = WriteAsync;
            io.flush = Flush;
            io.marker = Marker;
            io.keepAside = KeepAside;
        }
        return io;
    }

    ArchiveMgr* Open(bool writable, bool* changed = nullptr, ArchiveProgressProc progress = nullptr) {
        bool ignored;
        m_mgr = IArchiveOpen(m_bytes.size(), writable, Io(writable), progress, changed ? changed : &ignored);
        return m_mgr;
    }

    // Runs the oldest queued operation; false when none waits.
    bool RunOne() {
        if (m_queue.empty())
            return false;
        Op op = m_queue.front();
        m_queue.pop_front();
        bool fail = m_failWrites && op.code != NOTIFY_FILE_SYNC;
        if (op.code == NOTIFY_FILE_WRITE && !fail)
            Put(op.offset, op.data);
        if (op.code != NOTIFY_FILE_WRITE || fail)
            IArchiveOnIoComplete(m_mgr, op.code, fail ? 4 : 0);
        return true;
    }

    void Drain() {
        while (RunOne()) {
        }
    }

    size_t Queued() const { return m_queue.size(); }
    std::string& Bytes() { return m_bytes; }
    const std::vector<uint32_t>& Freed() const { return m_freed; }
    void FailWrites() { m_failWrites = true; }
    // What the owner kept aside before the file became a new archive, one entry per request;
    // with RefuseKeepingAside the requests fail and the bytes stay.
    const std::vector<std::string>& KeptAside() const { return m_keptAside; }
    void RefuseKeepingAside() { m_refuseKeepingAside = true; }

private:
    struct Op {
        uint32_t code;
        uint64_t offset;
        std::string data;
    };

    static CFakeDisk* Of(void* owner) { return static_cast<CFakeDisk*>(owner); }

    void Put(uint64_t offset, const std::string& data) {
        if (m_bytes.size() < offset + data.size())
            m_bytes.resize(offset + data.size(), '\0');
        m_bytes.replace(offset, data.size(), data);
    }

    static bool ReadSync(void* owner, uint64_t offset, void* data, uint32_t bytes) {
        const std::string& disk = Of(owner)->m_bytes;
        std::memset(data, 0, bytes);
        if (offset >= disk.size())
            return false;
        size_t have = std::min<size_t>(bytes, disk.size() - offset);
        std::memcpy(data, disk.data() + offset, have);
        return have == bytes;
    }
    static bool WriteSync(void* owner, uint64_t offset, const void* data, uint32_t bytes) {
        Of(owner)->Put(offset, std::string(static_cast<const char*>(data), bytes));
        return true;
    }
    static void ReadAsync(void* owner, uint64_t offset, void* data, uint32_t bytes) {
        ReadSync(owner, offset, data, bytes);
    }
    static void WriteAsync(void* owner, uint64_t offset, const void* data, uint32_t bytes) {
        Of(owner)->m_queue.push_back({NOTIFY_FILE_WRITE, offset, std::string(static_cast<const char*>(data), bytes)});
    }
    static void Flush(void* owner) { Of(owner)->m_queue.push_back({NOTIFY_FILE_FLUSH, 0, {}}); }
    static void Marker(void* owner) { Of(owner)->m_queue.push_back({NOTIFY_FILE_SYNC, 0, {}}); }
    static void EntryFreed(void* owner, uint32_t index) { Of(owner)->m_freed.push_back(index); }
    static bool KeepAside(void* owner) {
        CFakeDisk* disk = Of(owner);
        disk->m_keptAside.push_back(disk->m_refuseKeepingAside ? std::string() : disk->m_bytes);
        if (disk->m_refuseKeepingAside)
            return false;
        disk->m_bytes.clear();
        return true;
    }

    std::string m_bytes;
    std::deque<Op> m_queue;
    std::vector<uint32_t> m_freed;
    ArchiveMgr* m_mgr = nullptr;
    bool m_failWrites = false;
    std::vector<std::string> m_keptAside;
    bool m_refuseKeepingAside = false;
};

// The stored bytes of a stream, checked against the CRC the manager keeps; "<absent>" or "<bad crc>".
std::string ReadStream(ArchiveMgr* mgr, uint32_t fileId, uint8_t stream = 0) {
    uint32_t stored, extra;
    uint32_t index = IArchiveGetStream(mgr, fileId, stream, &stored, &extra);
    if (!index)
        return "<absent>";
    std::string bytes(stored, '\0');
    uint32_t crc = IArchiveRead(mgr, index, bytes.data());
    return CrcCompute(0, bytes.data(), bytes.size()) == crc ? bytes : "<bad crc>";
}

uint32_t Write(ArchiveMgr* mgr, uint32_t fileId, const std::string& data, uint8_t stream = 0) {
    return IArchiveWrite(mgr, fileId, stream, data.data(), uint32_t(data.size()), 0);
}

class ArchiveTest : public ::testing::Test {
protected:
    // A committed archive holding `files` (id 16 + i holds files[i]).
    std::string Build(const std::vector<std::string>& files) {
        CFakeDisk disk;
        ArchiveMgr* mgr = disk.Open(true);
        for (size_t i = 0; i < files.size(); ++i)
            Write(mgr, uint32_t(16 + i), files[i]);
        disk.Drain();
        IArchiveClose(mgr);
        return disk.Bytes();
    }

    CTestLogCapture m_log;
};

}  // namespace

TEST_F(ArchiveTest, ANewArchiveHasItsHeaderTableAndFirstCommit) {
    CFakeDisk disk;
    bool changed = false;
    ArchiveMgr* mgr = disk.Open(true, &changed);
    ASSERT_TRUE(mgr);
    EXPECT_TRUE(changed);
    disk.Drain();
    const std::string& file = disk.Bytes();
    EXPECT_EQ(file.substr(0, 4), std::string("3TV\x1A", 4));
    EXPECT_EQ(TestLe32(file, 4), 32u);
    EXPECT_EQ(TestLe32(file, 8), 512u);
    EXPECT_EQ(TestLe32(file, 12), CrcCompute(0, file.data(), 12));
    EXPECT_EQ(TestLe64(file, 16), 512u);
    EXPECT_EQ(TestLe32(file, 24), 384u);
    EXPECT_EQ(TestLe32(file, 28), 0u);  // the first commit completed
    EXPECT_EQ(file.size(), 512u + 384u);
    EXPECT_EQ(TestLe32(file, 512), ARCHIVE_SIGNATURE);
    EXPECT_EQ(TestLe32(file, 516), 1u);  // commit count
    EXPECT_EQ(TestLe32(file, 524), 16u);
    EXPECT_EQ(IArchiveClose(mgr), 1024u);
}

TEST_F(ArchiveTest, StoredAgainAStreamGetsNewSpaceAndTheOldFreesOnlyWithTheCommit) {
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    disk.Drain();
    IArchiveSetAutoCommit(mgr, false);
    Write(mgr, 100, TestRandomBytes(1000, 1));
    Write(mgr, 101, TestRandomBytes(600, 2));
    IArchiveSetAutoCommit(mgr, true);
    disk.Drain();
    uint64_t firstOffset = mgr->entries[IArchiveFind(mgr, 100, 0)].offset;

    // While the first version's table is the one on disk, its space stays taken.
    IArchiveSetAutoCommit(mgr, false);
    Write(mgr, 100, TestRandomBytes(1000, 3));
    uint64_t secondOffset = mgr->entries[IArchiveFind(mgr, 100, 0)].offset;
    EXPECT_NE(secondOffset, firstOffset);
    Write(mgr, 102, TestRandomBytes(900, 4));
    EXPECT_NE(mgr->entries[IArchiveFind(mgr, 102, 0)].offset, firstOffset);
    IArchiveSetAutoCommit(mgr, true);
    disk.Drain();
    EXPECT_EQ(ReadStream(mgr, 100), TestRandomBytes(1000, 3));

    // Freed at the end of the file, space lowers the used end.
    uint64_t usedEnd = mgr->usedEnd;
    uint32_t index = IArchiveFind(mgr, 100, 0);
    uint64_t end = mgr->entries[index].offset + 1024;
    IArchiveDelete(mgr, 100);
    disk.Drain();
    if (end == usedEnd)
        EXPECT_LT(mgr->usedEnd, usedEnd);
    else
        EXPECT_EQ(mgr->usedEnd, usedEnd);
    IArchiveClose(mgr);
}

TEST_F(ArchiveTest, EmptyStreamsLinksAndDeletes) {
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    uint32_t empty = Write(mgr, 7, std::string());
    EXPECT_EQ(mgr->entries[empty].offset, 0u);
    EXPECT_EQ(mgr->entries[empty].size, 0u);
    EXPECT_EQ(mgr->entries[empty].crc, 0u);
    EXPECT_EQ(ReadStream(mgr, 7), "");

    Write(mgr, 20, "twenty");
    Write(mgr, 20, "second stream", 3);
    EXPECT_TRUE(IArchiveLink(mgr, 25, 20));
    EXPECT_TRUE(IArchiveLink(mgr, 20, 20));  // equal ids: nothing to do
    EXPECT_FALSE(IArchiveLink(mgr, 30, 99));  // absent existing id
    EXPECT_EQ(IArchiveFind(mgr, 30, 0), 0u);
    disk.Drain();
    uint32_t lowest, highest;
    ASSERT_TRUE(IArchiveGetLinkRange(mgr, 25, &lowest, &highest));
    EXPECT_EQ(lowest, 20u);
    EXPECT_EQ(highest, 25u);
    EXPECT_EQ(ReadStream(mgr, 25, 3), "second stream");

    // One of two names goes: the data stays. The last goes: the chain goes, every entry freed.
    uint32_t first = IArchiveFind(mgr, 20, 0);
    uint32_t second = IArchiveFind(mgr, 20, 3);
    EXPECT_TRUE(IArchiveDelete(mgr, 20));
    EXPECT_EQ(ReadStream(mgr, 25), "twenty");
    EXPECT_TRUE(IArchiveDelete(mgr, 25));
    EXPECT_FALSE(IArchiveDelete(mgr, 25));
    EXPECT_EQ(ReadStream(mgr, 25), "<absent>");
    EXPECT_FALSE(IArchiveGetLinkRange(mgr, 25, &lowest, &highest));
    EXPECT_EQ(lowest, 0u);
    std::vector<uint32_t> freed = disk.Freed();
    EXPECT_NE(std::find(freed.begin(), freed.end(), first), freed.end());
    EXPECT_NE(std::find(freed.begin(), freed.end(), second), freed.end());
    disk.Drain();

    // What was committed reads back in a new open.
    CFakeDisk reopened(disk.Bytes());
    ArchiveMgr* again = reopened.Open(false);
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadStream(again, 7), "");
    EXPECT_EQ(ReadStream(again, 20), "<absent>");
    IArchiveClose(again);
    IArchiveClose(mgr);
}

TEST_F(ArchiveTest, ListingGivesEachChainOnceThroughItsRange) {
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    Write(mgr, 40, "a");
    Write(mgr, 40, "bb", 1);
    IArchiveLink(mgr, 44, 40);
    Write(mgr, 50, "ccc");
    TArray<ArchiveFileRec> files;
    IArchiveList(mgr, &files);
    ASSERT_EQ(files.Count(), 3u);
    uint32_t chain40 = 0;
    for (const ArchiveFileRec& rec : files) {
        if (rec.lowestFileId == 40) {
            ++chain40;
            EXPECT_EQ(rec.highestFileId, 44u);
        } else {
            EXPECT_EQ(rec.lowestFileId, 50u);
            EXPECT_EQ(rec.length, 3u);
        }
    }
    EXPECT_EQ(chain40, 2u);
    disk.Drain();
    IArchiveClose(mgr);
}

TEST_F(ArchiveTest, NoFileIsNoArchiveUnlessItMayBecomeOne) {
    for (size_t size : {size_t(0), size_t(31), size_t(4000)}) {
        CFakeDisk readOnly(TestRandomBytes(size, 5));
        EXPECT_FALSE(readOnly.Open(false)) << size;
        CFakeDisk writable(TestRandomBytes(size, 5));
        ArchiveMgr* mgr = writable.Open(true);
        ASSERT_TRUE(mgr) << size;
        writable.Drain();
        EXPECT_EQ(TestLe32(writable.Bytes(), 4), 32u);
        IArchiveClose(mgr);
        // Bytes are kept aside before they are replaced; an empty file has none.
        EXPECT_EQ(writable.KeptAside(), size ? std::vector<std::string>{TestRandomBytes(size, 5)}
                                             : std::vector<std::string>{})
            << size;

        // Bytes that cannot be kept aside are not replaced.
        CFakeDisk refusing(TestRandomBytes(size, 5));
        refusing.RefuseKeepingAside();
        mgr = refusing.Open(true);
        EXPECT_EQ(mgr != nullptr, size == 0) << size;
        if (mgr) {
            refusing.Drain();
            IArchiveClose(mgr);
        } else {
            EXPECT_EQ(refusing.Bytes(), TestRandomBytes(size, 5)) << size;
        }
    }
}

TEST_F(ArchiveTest, AZeroedHeaderTailIsRepairedFromTheNewestTable) {
    std::string file = Build({"first", "second", TestRandomBytes(5000, 6)});
    file.replace(16, 16, std::string(16, '\0'));
    CFakeDisk disk(file);
    std::vector<std::pair<uint32_t, uint32_t>> progress;
    static std::vector<std::pair<uint32_t, uint32_t>>* s_progress;
    s_progress = &progress;
    ArchiveMgr* mgr = disk.Open(false, nullptr, [](uint32_t n, uint32_t d) { s_progress->push_back({n, d}); });
    ASSERT_TRUE(mgr);
    EXPECT_TRUE(m_log.Has(L"Repairing corrupt archive"));
    EXPECT_EQ(ReadStream(mgr, 16), "first");
    EXPECT_EQ(ReadStream(mgr, 18), TestRandomBytes(5000, 6));
    // One step per MiB scanned, then at least ten for the check, ending with the whole.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), std::make_pair(0u, 11u));
    EXPECT_EQ(progress.back(), std::make_pair(11u, 11u));
    IArchiveClose(mgr);
}

TEST_F(ArchiveTest, TheScanTakesTheNewerCommitAcrossTheCounterWrap) {
    // Two tables; the second's commit count 1 follows the first's 0xFFFFFFFF.
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    disk.Drain();
    mgr->commitCount = 0xFFFFFFFE;
    Write(mgr, 16, "old");
    disk.Drain();
    uint64_t oldTable = mgr->mftOffset;
    Write(mgr, 16, "new");
    disk.Drain();
    EXPECT_EQ(TestLe32(disk.Bytes(), size_t(mgr->mftOffset) + 4), 1u);
    EXPECT_EQ(TestLe32(disk.Bytes(), size_t(oldTable) + 4), 0xFFFFFFFFu);
    IArchiveClose(mgr);

    // The creation's table (count 1 as well) still lies in free space: wipe it, leaving the two
    // tables of the wrap.
    std::string file = disk.Bytes();
    ASSERT_NE(oldTable, 512u);
    ASSERT_NE(TestLe64(file, 16), 512u);
    file.replace(512, 4, std::string(4, '\0'));
    file.replace(16, 16, std::string(16, '\0'));
    CFakeDisk damaged(file);
    ArchiveMgr* repaired = damaged.Open(false);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(ReadStream(repaired, 16), "new");
    IArchiveClose(repaired);
}

TEST_F(ArchiveTest, ADirectorySlotNamingNoChainIsDropped) {
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    Write(mgr, 60, "sixty");
    Write(mgr, 61, "sixty-one");
    disk.Drain();
    // Point the slots at a reserved entry and far beyond the table, and commit that directory.
    ASSERT_EQ(mgr->slots.Count(), 2u);
    mgr->slots[0].mftIndex = 5;
    mgr->slots[1].mftIndex = 0x7FFFFFF0;
    IArchiveMarkDirty(mgr);
    IArchiveCommit(mgr);
    disk.Drain();
    IArchiveClose(mgr);

    CFakeDisk reopened(disk.Bytes());
    ArchiveMgr* again = reopened.Open(true);
    ASSERT_TRUE(again);
    EXPECT_TRUE(m_log.Has(L"Entry 5 exists in directory but not mft"));
    EXPECT_TRUE(m_log.Has(L"Entry 2147483632 exists in directory but not mft"));
    EXPECT_TRUE(m_log.Has(L"Entry 16 exists in mft but not directory"));
    EXPECT_EQ(ReadStream(again, 60), "<absent>");
    EXPECT_EQ(again->chains.Count(), again->entries.Count());
    reopened.Drain();
    IArchiveClose(again);
}

TEST_F(ArchiveTest, AStreamFailingItsCrcAtACheckLosesItsWholeFile) {
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    Write(mgr, 70, TestRandomBytes(3000, 7));
    Write(mgr, 70, TestRandomBytes(100, 8), 2);
    IArchiveLink(mgr, 71, 70);
    Write(mgr, 72, "intact");
    disk.Drain();
    uint64_t damagedAt = mgr->entries[IArchiveFind(mgr, 70, 2)].offset;
    IArchiveMarkCorrupt(mgr);
    disk.Drain();
    IArchiveClose(mgr);
    EXPECT_EQ(TestLe32(disk.Bytes(), 28) & ARCHIVE_FLAG_CORRUPT_STREAM, ARCHIVE_FLAG_CORRUPT_STREAM);

    disk.Bytes()[size_t(damagedAt) + 10] ^= 0x55;
    CFakeDisk reopened(disk.Bytes());
    ArchiveMgr* again = reopened.Open(true);
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadStream(again, 70), "<absent>");
    EXPECT_EQ(ReadStream(again, 71), "<absent>");
    EXPECT_EQ(ReadStream(again, 72), "intact");
    reopened.Drain();
    EXPECT_EQ(TestLe32(reopened.Bytes(), 28), 0u);  // the check's commit cleared both flags
    IArchiveClose(again);
}

TEST_F(ArchiveTest, TablesFromTheFileAreCheckedBeforeAnythingIsSizedFromThem) {
    std::string good = Build({"alpha", "beta"});
    uint64_t table = TestLe64(good, 16);
    uint32_t tableBytes = TestLe32(good, 24);
    // A table whose field was changed, its CRC made right again, so that the other checks meet it.
    auto withEntryField = [&](uint32_t entry, size_t field, uint32_t value) {
        std::string file = good;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(file.data()) + table;
        IArchivePut32(bytes + entry * 24 + field, value);
        uint32_t crc = CrcCompute(CrcCompute(0, bytes, 72), bytes + 96, tableBytes - 96);
        IArchivePut32(bytes + 3 * 24 + 20, crc);
        return file;
    };
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"a huge entry count", withEntryField(0, 12, 0x7FFFFFFF)},
        {"a table past the file end", [&] {
             std::string file = good;
             IArchivePut32(reinterpret_cast<uint8_t*>(file.data()) + 24, 0xFFFFFFF0);
             return file;
         }()},
        {"a stream past the file end", withEntryField(16, 8, 0x7FFFFFFF)},
        {"a chain leading out of the table", withEntryField(16, 16, 0x40000000)},
        {"a chain looping to itself", withEntryField(16, 16, 16)},
    };
    for (const auto& c : cases) {
        CFakeDisk disk(c.file);
        ArchiveMgr* mgr = disk.Open(false);
        // Either no table is found, or an older intact one is: never a crash or a huge allocation.
        if (mgr) {
            EXPECT_LE(mgr->entries.Count(), 64u) << c.what;
            IArchiveClose(mgr);
        }
    }
}

// Tables the format allows though the program never writes them: each loads, in a writable open
// too, with every file it names, and a change afterwards cannot reach another file's data.
TEST_F(ArchiveTest, OddChainsTheFormatAllowsLoad) {
    // File 40: streams 0 and 1 (entries 16 and 17, the second a member of the first's chain);
    // file 50: stream 0 (entry 18).
    CFakeDisk writer;
    ArchiveMgr* mgr = writer.Open(true);
    Write(mgr, 40, "forty zero");
    Write(mgr, 40, "forty one", 1);
    Write(mgr, 50, "fifty zero");
    writer.Drain();
    ASSERT_EQ(IArchiveFind(mgr, 40, 0), 16u);
    ASSERT_EQ(IArchiveFind(mgr, 40, 1), 17u);
    ASSERT_EQ(IArchiveFind(mgr, 50, 0), 18u);
    IArchiveClose(mgr);
    const std::string good = writer.Bytes();

    // The committed table with entry `index` changed by `change`, its CRC made right again.
    auto withEntry = [&](uint32_t index, const std::function<void(uint8_t* entry)>& change) {
        std::string file = good;
        uint8_t* table = reinterpret_cast<uint8_t*>(file.data()) + TestLe64(file, 16);
        uint32_t tableBytes = TestLe32(file, 24);
        change(table + index * 24);
        IArchivePut32(table + 3 * 24 + 20, CrcCompute(CrcCompute(0, table, 72), table + 96, tableBytes - 96));
        return file;
    };
    const struct {
        const char* what;
        std::string file;
        const wchar_t* logged;  // or null
    } cases[] = {
        {"a member without the used flag", withEntry(17, [](uint8_t* entry) { entry[14] = 0; }), nullptr},
        {"a member with the first-stream flag", withEntry(17, [](uint8_t* entry) { entry[14] = 3; }), nullptr},
        // File 50's chain leads on into file 40's: the entry stays with the chain that has it first.
        {"an entry on two chains", withEntry(18, [](uint8_t* entry) { IArchivePut32(entry + 16, 17); }),
         L"Entry 17 is on two chains; the chain of entry 18 ends before it"},
    };
    for (const auto& c : cases) {
        CFakeDisk disk(c.file);
        ArchiveMgr* opened = disk.Open(true);
        ASSERT_TRUE(opened) << c.what;
        disk.Drain();
        EXPECT_FALSE(m_log.Has(L"Repairing corrupt archive")) << c.what;
        EXPECT_EQ(m_log.Lines().size(), c.logged ? 1u : 0u) << c.what;
        if (c.logged) {
            EXPECT_TRUE(m_log.Has(c.logged)) << c.what;
        }
        EXPECT_EQ(ReadStream(opened, 40, 0), "forty zero") << c.what;
        EXPECT_EQ(ReadStream(opened, 40, 1), "forty one") << c.what;
        EXPECT_EQ(ReadStream(opened, 50, 0), "fifty zero") << c.what;
        EXPECT_EQ(ReadStream(opened, 50, 1), "<absent>") << c.what;

        // New entries never take one a chain holds, and a chain that goes frees only its own.
        Write(opened, 60, "sixty zero");
        Write(opened, 60, "sixty one", 1);
        disk.Drain();
        EXPECT_EQ(ReadStream(opened, 40, 1), "forty one") << c.what;
        EXPECT_TRUE(IArchiveDelete(opened, 40));
        Write(opened, 70, "seventy zero");
        Write(opened, 70, "seventy one", 1);
        disk.Drain();
        EXPECT_EQ(ReadStream(opened, 50, 0), "fifty zero") << c.what;
        EXPECT_EQ(ReadStream(opened, 50, 1), "<absent>") << c.what;
        EXPECT_EQ(ReadStream(opened, 60, 1), "sixty one") << c.what;
        IArchiveClose(opened);

        CFakeDisk reopened(disk.Bytes());
        ArchiveMgr* again = reopened.Open(false);
        ASSERT_TRUE(again) << c.what;
        EXPECT_EQ(ReadStream(again, 50, 0), "fifty zero") << c.what;
        EXPECT_EQ(ReadStream(again, 60, 1), "sixty one") << c.what;
        EXPECT_EQ(ReadStream(again, 70, 1), "seventy one") << c.what;
        IArchiveClose(again);
        m_log.Clear();
    }
}

// File tables mutated with their own checks made right again, so that the mutations reach the
// chains and the directory: an open, reads, changes, commits and a second open never crash,
// hang or assert.
TEST(ArchiveFuzzTest, MutatedTablesNeverCrash) {
    CFakeDisk writer;
    ArchiveMgr* mgr = writer.Open(true);
    Write(mgr, 40, "forty zero");
    Write(mgr, 40, "forty one", 1);
    IArchiveLink(mgr, 41, 40);
    Write(mgr, 50, TestRandomBytes(700, 1));
    for (uint8_t stream = 0; stream < 3; ++stream)
        Write(mgr, 60, TestRandomBytes(100 + stream, stream), stream);
    writer.Drain();
    IArchiveClose(mgr);
    const std::string good = writer.Bytes();
    const size_t tableAt = size_t(TestLe64(good, 16));
    const std::string table = good.substr(tableAt, TestLe32(good, 24));

        TestFuzz({table}, 0xA7C1, 100, [&](const uint8_t* data, size_t bytes) {
        std::string file = good.substr(0, tableAt) + std::string(reinterpret_cast<const char*>(data), bytes);
        uint8_t* header = reinterpret_cast<uint8_t*>(file.data());
        IArchivePut32(header + 24, uint32_t(bytes));
        if (bytes >= 96) {
            uint8_t* mutated = header + tableAt;
            IArchivePut32(mutated + 12, uint32_t(bytes / 24));
            IArchivePut64(mutated + 3 * 24, tableAt);
            IArchivePut32(mutated + 3 * 24 + 8, uint32_t(bytes));
            IArchivePut32(mutated + 3 * 24 + 20, CrcCompute(CrcCompute(0, mutated, 72), mutated + 96, bytes - 96));
        }
        CFakeDisk disk(file);
        ArchiveMgr* opened = disk.Open(true);
        if (!opened)
            return;
        for (uint32_t id : {40u, 41u, 50u, 60u})
            for (uint8_t stream = 0; stream < 3; ++stream)
                ReadStream(opened, id, stream);
        IArchiveDelete(opened, 40);
        Write(opened, 70, "seventy", 1);
        Write(opened, 60, "sixty again", 2);
        IArchiveLink(opened, 50, 60);
        disk.Drain();
        IArchiveClose(opened);
        CFakeDisk again(disk.Bytes());
        if (ArchiveMgr* reopened = again.Open(false)) {
            for (uint32_t id : {41u, 50u, 60u, 70u})
                ReadStream(reopened, id, 1);
            IArchiveClose(reopened);
        }
    });
}

// Every moment of a commit, frozen: the archive opens and each file holds its old or its new data,
// all from one commit.
TEST_F(ArchiveTest, AnInterruptedCommitLeavesTheOldOrTheNewState) {
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    const uint32_t files = 6;
    for (uint32_t id = 1; id <= files; ++id)
        Write(mgr, id, TestRandomBytes(700 * id, id));
    disk.Drain();

    for (uint32_t round = 1; round <= 3; ++round) {
        IArchiveSetAutoCommit(mgr, false);
        for (uint32_t id = 1; id <= files; ++id)
            Write(mgr, id, TestRandomBytes(300 * (id + round), 100 * round + id));
        IArchiveDelete(mgr, files);
        Write(mgr, files, TestRandomBytes(50 * round, 1000 + round));
        IArchiveSetAutoCommit(mgr, true);
        size_t steps = 0;
        size_t sawOld = 0;
        size_t sawNew = 0;
        do {
            CFakeDisk frozen(disk.Bytes());
            ArchiveMgr* seen = frozen.Open(false);
            ASSERT_TRUE(seen) << round << " " << steps;
            bool isNew = ReadStream(seen, 1) == TestRandomBytes(300 * (1 + round), 100 * round + 1);
            ++(isNew ? sawNew : sawOld);
            for (uint32_t id = 1; id <= files; ++id) {
                std::string expected = isNew ? (id == files ? TestRandomBytes(50 * round, 1000 + round)
                                                            : TestRandomBytes(300 * (id + round), 100 * round + id))
                                             : (round == 1 ? TestRandomBytes(700 * id, id)
                                                           : id == files ? TestRandomBytes(50 * (round - 1), 999 + round)
                                                                         : TestRandomBytes(300 * (id + round - 1),
                                                                                   100 * (round - 1) + id));
                EXPECT_EQ(ReadStream(seen, id), expected) << round << " " << steps << " " << id;
            }
            IArchiveClose(seen);
            ++steps;
        } while (disk.RunOne());
        EXPECT_GT(sawOld, 3u) << round;
        EXPECT_GT(sawNew, 0u) << round;
    }
    IArchiveClose(mgr);
}

TEST_F(ArchiveTest, AFailedWriteIsNeverCoveredByACommit) {
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    Write(mgr, 80, "kept");
    disk.Drain();
    std::string before = disk.Bytes().substr(16, 16);

    Write(mgr, 80, "lost");
    disk.FailWrites();
    disk.Drain();
    EXPECT_TRUE(IArchiveHasFailed(mgr));
    EXPECT_EQ(disk.Bytes().substr(16, 16), before);  // the header still names the last good table
    EXPECT_EQ(Write(mgr, 81, "refused"), 0u);
    EXPECT_FALSE(IArchiveDelete(mgr, 80));
    IArchiveClose(mgr);

    CFakeDisk reopened(disk.Bytes());
    ArchiveMgr* again = reopened.Open(false);
    ASSERT_TRUE(again);
    EXPECT_EQ(ReadStream(again, 80), "kept");
    IArchiveClose(again);
}

TEST_F(ArchiveTest, BrokenContractsAreFatal) {
    CFakeDisk disk;
    ArchiveMgr* mgr = disk.Open(true);
    EXPECT_ASSERTION(Write(mgr, 0, "x"), "fileId != FILE_ID_UNUSED");
    EXPECT_ASSERTION(IArchiveWrite(mgr, 5, 0, "abc", 3, 4), "extraBytes <= size");
    EXPECT_ASSERTION(IArchiveCommit(mgr), "m_dirty");
    disk.Drain();
    IArchiveClose(mgr);
}
