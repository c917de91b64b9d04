// Opening an archive: the header, the file table and the directory are outside input, checked
// against the file's real size in 64 bits before anything is sized from them. A damaged table is
// repaired from the newest intact copy found by a scan; streams that fail their CRC lose their file.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/archiveint.h"
#include "base/rtl/log.h"
#include "base/rtl/product.h"

namespace {

const uint32_t ARCHIVE_CHUNK_BYTES = 1048576;  // scan chunks and file-check pieces
const uint32_t ARCHIVE_MIN_CHECK_SHARE = 10;   // progress steps of the file check, at least
const uint32_t ARCHIVE_FIRST_ENTRIES_BYTES = ARCHIVE_MIN_ENTRIES * ARCHIVE_ENTRY_BYTES;

void MakeSignature(uint8_t* signature) {
    signature[0] = uint8_t(0x32 + ProductGetProgramId());
    signature[1] = 'T';
    signature[2] = 'V';
    signature[3] = 0x1A;
}

bool ReadSync(ArchiveMgr* mgr, uint64_t offset, void* data, uint32_t bytes) {
    return !bytes || mgr->io.readSync(mgr->io.owner, offset, data, bytes);
}

bool IsFixedForm(const ArchiveEntry& entry) {
    return !entry.extraBytes && entry.flags == (ARCHIVE_ENTRY_USED | ARCHIVE_ENTRY_FIRST_STREAM) && !entry.stream &&
           !entry.nextStream;
}

bool IsUsedFile(const ArchiveMgr* mgr, uint32_t index) {
    return index >= ARCHIVE_INDEX_FIRST_FILE && index < mgr->entries.Count() &&
           (mgr->entries[index].flags & ARCHIVE_ENTRY_USED);
}

bool IsFirstStream(const ArchiveMgr* mgr, uint32_t index) {
    return IsUsedFile(mgr, index) && (mgr->entries[index].flags & ARCHIVE_ENTRY_FIRST_STREAM);
}

// Reads and checks the header; false when the file is no archive.
bool LoadHeader(ArchiveMgr* mgr) {
    if (mgr->fileSize < ARCHIVE_HEADER_BYTES)
        return false;
    uint8_t header[ARCHIVE_HEADER_BYTES];
    if (!ReadSync(mgr, 0, header, sizeof(header)))
        return false;
    uint8_t signature[4];
    MakeSignature(signature);
    uint32_t headerSize = IArchiveGet32(header + 4);
    uint32_t blockSize = IArchiveGet32(header + 8);
    if (std::memcmp(header, signature, sizeof(signature)) || headerSize < ARCHIVE_HEADER_BYTES || !blockSize ||
        blockSize > ARCHIVE_MAX_BLOCK_BYTES || (blockSize & (blockSize - 1)) ||
        IArchiveGet32(header + 12) != CrcCompute(0, header, 12))
        return false;
    std::memcpy(mgr->headerFixed, header, sizeof(mgr->headerFixed));
    mgr->blockSize = blockSize;
    mgr->mftOffset = IArchiveGet64(header + 16);
    mgr->mftSize = IArchiveGet32(header + 24);
    mgr->flags = IArchiveGet32(header + 28);
    return true;
}

// Whether every used entry's chain link stays within the file entries.
bool CheckLinks(const ArchiveMgr* mgr) {
    uint32_t count = mgr->entries.Count();
    for (uint32_t index = ARCHIVE_INDEX_FIRST_FILE; index < count; ++index) {
        const ArchiveEntry& entry = mgr->entries[index];
        if ((entry.flags & ARCHIVE_ENTRY_USED) && entry.nextStream &&
            (entry.nextStream < ARCHIVE_INDEX_FIRST_FILE || entry.nextStream >= count))
            return false;
    }
    return true;
}

// Brings the chains of a loaded table to the form kept in memory, taking what the format allows:
// a chain is every entry its links reach from a used first-stream entry, whatever the flags of
// those entries say, and each of them becomes used and not first. An entry that two chains reach
// stays with the one that reaches it first (the chains of named entries before the others, each
// group in index order), and the other chain ends before it, so that no change of one file can
// reach another's data. Entries that no chain reaches become free. `named` flags the entries the
// directory names; `*changed` tells whether anything differs from the file. False when a chain
// comes back to itself.
bool ResolveChains(ArchiveMgr* mgr, const TArray<uint8_t>& named, bool* changed) {
    uint32_t count = mgr->entries.Count();
    TArray<uint32_t> owner;  // per entry, the first entry of the chain that holds it
    owner.SetCount(count);
    owner.ZeroRange(0, count);
    // A named file's first entry is its own before any walk starts: no other chain takes it.
    for (uint32_t first = ARCHIVE_INDEX_FIRST_FILE; first < count; ++first) {
        if (named[first] && IsFirstStream(mgr, first))
            owner[first] = first;
    }
    for (bool namedPass : {true, false}) {
        for (uint32_t first = ARCHIVE_INDEX_FIRST_FILE; first < count; ++first) {
            if (bool(named[first]) != namedPass || !IsFirstStream(mgr, first) ||
                (owner[first] && owner[first] != first))
                continue;
            owner[first] = first;
            for (uint32_t index = first;;) {
                uint32_t next = mgr->entries[index].nextStream;
                if (!next)
                    break;
                if (next < ARCHIVE_INDEX_FIRST_FILE || next >= count || owner[next] == first)
                    return false;
                if (owner[next]) {
                    LogMsgUnicode(2, L"Entry %u is on two chains; the chain of entry %u ends before it", next, first);
                    mgr->entries[index].nextStream = 0;
                    *changed = true;
                    break;
                }
                owner[next] = first;
                ArchiveEntry& member = mgr->entries[next];
                uint8_t flags = uint8_t((member.flags | ARCHIVE_ENTRY_USED) & ~ARCHIVE_ENTRY_FIRST_STREAM);
                *changed |= flags != member.flags;
                member.flags = flags;
                index = next;
            }
        }
    }
    for (uint32_t index = ARCHIVE_INDEX_FIRST_FILE; index < count; ++index) {
        if (owner[index])
            continue;
        *changed |= (mgr->entries[index].flags & ARCHIVE_ENTRY_USED) != 0;
        mgr->entries[index] = ArchiveEntry{};
        mgr->freeEntries.Add(index);
    }
    return true;
}

// Free space from the allocations of the table: every gap between them.
bool RebuildFreeSpace(ArchiveMgr* mgr) {
    TArray<ArchiveExtent> taken;
    for (uint32_t index = ARCHIVE_INDEX_HEADER; index < mgr->entries.Count(); ++index) {
        const ArchiveEntry& entry = mgr->entries[index];
        if (entry.size)
            taken.Add({entry.offset, entry.size});
    }
    std::sort(taken.begin(), taken.end(),
              [](const ArchiveExtent& a, const ArchiveExtent& b) { return a.offset < b.offset; });
    uint64_t end = 0;
    for (const ArchiveExtent& extent : taken) {
        if (extent.offset < end)
            return false;
        if (extent.offset > end)
            IArchiveAddFree(mgr, {end, extent.offset - end});
        end = IArchiveRoundUp(mgr, extent.offset + extent.size);
    }
    mgr->usedEnd = end;
    return true;
}

// Loads the table at (`offset`, `bytes`); false, with the tables reset, when any test fails.
bool LoadMft(ArchiveMgr* mgr, uint64_t offset, uint64_t bytes) {
    IArchiveReset(mgr);
    if (bytes % ARCHIVE_ENTRY_BYTES || bytes < ARCHIVE_FIRST_ENTRIES_BYTES || bytes > ARCHIVE_MAX_TABLE_BYTES ||
        offset > mgr->fileSize || bytes > mgr->fileSize - offset)
        return false;
    uint32_t count = uint32_t(bytes / ARCHIVE_ENTRY_BYTES);
    TArray<uint8_t> table;
    table.SetCount(ARCHIVE_FIRST_ENTRIES_BYTES);
    if (!ReadSync(mgr, offset, table.Ptr(), ARCHIVE_FIRST_ENTRIES_BYTES))
        return false;
    const uint8_t* descriptor = table.Ptr();
    if (IArchiveGet32(descriptor) != ARCHIVE_SIGNATURE || IArchiveGet32(descriptor + 8) ||
        IArchiveGet32(descriptor + 12) != count)
        return false;
    ArchiveEntry header = IArchiveDecodeEntry(&table[ARCHIVE_INDEX_HEADER * ARCHIVE_ENTRY_BYTES]);
    ArchiveEntry directory = IArchiveDecodeEntry(&table[ARCHIVE_INDEX_DIRECTORY * ARCHIVE_ENTRY_BYTES]);
    ArchiveEntry mft = IArchiveDecodeEntry(&table[ARCHIVE_INDEX_MFT * ARCHIVE_ENTRY_BYTES]);
    if (!IsFixedForm(header) || !IsFixedForm(directory) || !IsFixedForm(mft) || header.offset ||
        header.size != ARCHIVE_HEADER_BYTES || mft.offset != offset || mft.size != bytes)
        return false;

    table.SetCount(uint32_t(bytes));
    if (!ReadSync(mgr, offset, table.Ptr(), uint32_t(bytes)))
        return false;
    const uint32_t mftEntryStart = ARCHIVE_INDEX_MFT * ARCHIVE_ENTRY_BYTES;
    const uint32_t mftEntryEnd = mftEntryStart + ARCHIVE_ENTRY_BYTES;
    uint32_t crc = CrcCompute(0, table.Ptr(), mftEntryStart);
    crc = CrcCompute(crc, table.Ptr() + mftEntryEnd, uint32_t(bytes) - mftEntryEnd);
    if (crc != mft.crc)
        return false;

    mgr->entries.SetCount(count);
    mgr->chains.SetCount(count);
    mgr->chains.ZeroRange(0, count);
    for (uint32_t index = 0; index < count; ++index) {
        ArchiveEntry entry = index ? IArchiveDecodeEntry(&table[index * ARCHIVE_ENTRY_BYTES]) : ArchiveEntry{};
        if (entry.size && (entry.offset % mgr->blockSize || entry.offset > mgr->fileSize ||
                           entry.size > mgr->fileSize - entry.offset))
            return false;
        mgr->entries[index] = entry;
    }
    // The whole table's read moved the bytes the descriptor was first read into.
    mgr->commitCount = IArchiveGet32(table.Ptr() + 4);
    return CheckLinks(mgr);
}

bool HasFiles(const ArchiveMgr* mgr) {
    for (uint32_t index = ARCHIVE_INDEX_FIRST_FILE; index < mgr->entries.Count(); ++index) {
        if (mgr->entries[index].flags & ARCHIVE_ENTRY_USED)
            return true;
    }
    return false;
}

// Drops the names of directory slots whose chain the table lacks (`missing`, those chains' first
// indexes) and the chains no name reaches, logging each index in ascending order. Answers whether
// anything was dropped.
bool CrossCheck(ArchiveMgr* mgr, TArray<uint32_t>* missing) {
    std::sort(missing->begin(), missing->end());
    uint32_t* last = std::unique(missing->begin(), missing->end());
    missing->SetCount(uint32_t(last - missing->begin()));
    for (uint32_t slot = 0; slot < mgr->slots.Count(); ++slot) {
        ArchiveSlot& named = mgr->slots[slot];
        if (named.fileId && std::binary_search(missing->begin(), missing->end(), named.mftIndex)) {
            named = ArchiveSlot{};
            mgr->freeSlots.Add(slot);
        }
    }
    uint32_t next = 0;
    auto logMissing = [&](uint64_t below) {
        for (; next < missing->Count() && (*missing)[next] < below; ++next)
            LogMsgUnicode(2, L"Entry %u exists in directory but not mft", (*missing)[next]);
    };
    bool dropped = missing->Count() != 0;
    for (uint32_t index = ARCHIVE_INDEX_FIRST_FILE; index < mgr->entries.Count(); ++index) {
        logMissing(uint64_t(index) + 1);
        if (IsFirstStream(mgr, index) && !mgr->chains[index].refCount) {
            LogMsgUnicode(2, L"Entry %u exists in mft but not directory", index);
            IArchiveDeleteChain(mgr, index);
            dropped = true;
        }
    }
    logMissing(UINT64_MAX);
    return dropped;
}

// Reads the directory's slots; false when it fails its tests. `named` flags the file entries
// that a slot names.
bool LoadSlots(ArchiveMgr* mgr, TArray<uint8_t>* named) {
    const ArchiveEntry& entry = mgr->entries[ARCHIVE_INDEX_DIRECTORY];
    if (!entry.size || entry.extraBytes || entry.size % 8 || entry.size > ARCHIVE_MAX_TABLE_BYTES)
        return false;
    TArray<uint8_t> bytes;
    bytes.SetCount(entry.size);
    if (!ReadSync(mgr, entry.offset, bytes.Ptr(), entry.size) || CrcCompute(0, bytes.Ptr(), entry.size) != entry.crc)
        return false;

    uint32_t slotCount = entry.size / 8;
    mgr->slots.SetCount(slotCount);
    TArray<uint32_t> ids;
    for (uint32_t slot = 0; slot < slotCount; ++slot) {
        ArchiveSlot& name = mgr->slots[slot];
        name.fileId = IArchiveGet32(&bytes[slot * 8]);
        name.mftIndex = IArchiveGet32(&bytes[slot * 8 + 4]);
        if (!name.fileId) {
            mgr->freeSlots.Add(slot);
            continue;
        }
        if (int32_t(name.mftIndex) > 0)
            ids.Add(name.fileId);
        if (name.mftIndex >= ARCHIVE_INDEX_FIRST_FILE && name.mftIndex < named->Count())
            (*named)[name.mftIndex] = 1;
    }
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

// Loads the directory of the table in memory and settles its chains; false when either fails
// its tests. `*dropped` tells whether names, chains or links that disagree were dropped.
bool LoadDirectory(ArchiveMgr* mgr, bool* dropped) {
    *dropped = false;
    uint32_t count = mgr->entries.Count();
    TArray<uint8_t> named;
    named.SetCount(count);
    named.ZeroRange(0, count);
    // Without a used file entry the directory is empty, whatever entry 2 holds.
    if (HasFiles(mgr) && !LoadSlots(mgr, &named))
        return false;
    bool changed = false;
    if (!ResolveChains(mgr, named, &changed) || !RebuildFreeSpace(mgr))
        return false;

    // A slot naming anything but a chain's first entry is dropped; the table's entry count bounds
    // every index before one is used.
    IArchiveSizeNames(mgr);
    TArray<uint32_t> missing;
    for (uint32_t slot = 0; slot < mgr->slots.Count(); ++slot) {
        const ArchiveSlot name = mgr->slots[slot];
        if (!name.fileId || int32_t(name.mftIndex) <= 0)
            continue;
        if (IsFirstStream(mgr, name.mftIndex))
            IArchiveEnterName(mgr, name.fileId, slot, name.mftIndex);
        else
            missing.Add(name.mftIndex);
    }
    bool crossDropped = CrossCheck(mgr, &missing);
    *dropped = crossDropped || changed;
    return true;
}

bool LoadTables(ArchiveMgr* mgr, uint64_t offset, uint64_t bytes, bool* dropped) {
    *dropped = false;
    if (!LoadMft(mgr, offset, bytes))
        return false;
    if (LoadDirectory(mgr, dropped))
        return true;
    IArchiveReset(mgr);
    return false;
}

void Report(ArchiveMgr* mgr, uint32_t numerator, uint32_t denominator) {
    if (mgr->progress)
        mgr->progress(numerator, denominator);
}

struct Progress {
    uint32_t scanShare;
    uint32_t denominator;
};

// Looks for the newest intact table; leaves it loaded and answers true, or false when none is found.
bool Scan(ArchiveMgr* mgr, const Progress& progress, bool* dropped) {
    if (!mgr->fileSize)
        return false;
    uint8_t* chunk = static_cast<uint8_t*>(MemAlloc(ARCHIVE_CHUNK_BYTES, 0, __FILE__, __LINE__));
    bool found = false;
    uint32_t keptCount = 0;
    uint64_t keptOffset = 0;
    uint64_t keptBytes = 0;
    bool keptDropped = false;
    uint64_t lastTried = UINT64_MAX;
    uint32_t chunkIndex = 0;
    for (uint64_t start = 0; start < mgr->fileSize; start += ARCHIVE_CHUNK_BYTES, ++chunkIndex) {
        Report(mgr, chunkIndex, progress.denominator);
        uint32_t bytes = uint32_t(std::min<uint64_t>(ARCHIVE_CHUNK_BYTES, mgr->fileSize - start));
        if (!ReadSync(mgr, start, chunk, bytes))
            continue;
        for (uint32_t at = 0; uint64_t(at) + ARCHIVE_ENTRY_BYTES <= bytes; at += mgr->blockSize) {
            const uint8_t* candidate = chunk + at;
            uint32_t count = IArchiveGet32(candidate + 12);
            if (IArchiveGet32(candidate) != ARCHIVE_SIGNATURE || IArchiveGet32(candidate + 8) ||
                count < ARCHIVE_MIN_ENTRIES)
                continue;
            uint32_t commitCount = IArchiveGet32(candidate + 4);
            uint64_t offset = start + at;
            uint64_t tableBytes = uint64_t(count) * ARCHIVE_ENTRY_BYTES;
            lastTried = offset;
            bool candidateDropped;
            if (!LoadTables(mgr, offset, tableBytes, &candidateDropped))
                continue;
            if (!found || int32_t(commitCount - keptCount) >= 1) {
                found = true;
                keptDropped = candidateDropped;
                keptCount = commitCount;
                keptOffset = offset;
                keptBytes = tableBytes;
            }
        }
    }
    MemFree(chunk);
    if (!found || !keptCount) {
        IArchiveReset(mgr);
        return false;
    }
    // Every load replaces the tables in memory: the last candidate tried is the one loaded.
    *dropped = keptDropped;
    // The file cannot change while it is open here; only a read failing now can fail the load.
    if (keptOffset != lastTried && !LoadTables(mgr, keptOffset, keptBytes, dropped))
        return false;
    mgr->mftOffset = keptOffset;
    mgr->mftSize = uint32_t(keptBytes);
    return true;
}

// The first entry of the chain that holds `index`.
uint32_t FirstOfChain(const ArchiveMgr* mgr, uint32_t index) {
    for (uint32_t steps = 0; steps < mgr->entries.Count() && !IsFirstStream(mgr, index); ++steps) {
        uint32_t previous = 0;
        for (uint32_t other = ARCHIVE_INDEX_FIRST_FILE; other < mgr->entries.Count() && !previous; ++other) {
            if (mgr->entries[other].nextStream == index)
                previous = other;
        }
        if (!previous)
            return 0;
        index = previous;
    }
    return IsFirstStream(mgr, index) ? index : 0;
}

// Reads every used stream and deletes the whole file of each one whose bytes fail their CRC.
void CheckFiles(ArchiveMgr* mgr, const Progress& progress) {
    uint32_t checkShare = progress.denominator - progress.scanShare;
    uint8_t* piece = static_cast<uint8_t*>(MemAlloc(ARCHIVE_CHUNK_BYTES, 0, __FILE__, __LINE__));
    uint32_t reported = 0;
    for (uint32_t index = ARCHIVE_INDEX_FIRST_FILE; index < mgr->entries.Count(); ++index) {
        uint32_t step = uint32_t(uint64_t(index) * checkShare / mgr->entries.Count());
        if (step > reported) {
            reported = step;
            Report(mgr, progress.scanShare + step, progress.denominator);
        }
        const ArchiveEntry entry = mgr->entries[index];
        if (!(entry.flags & ARCHIVE_ENTRY_USED))
            continue;
        uint32_t crc = 0;
        if (entry.offset <= mgr->fileSize && entry.size <= mgr->fileSize - entry.offset) {
            for (uint64_t done = 0; done < entry.size;) {
                uint32_t bytes = uint32_t(std::min<uint64_t>(ARCHIVE_CHUNK_BYTES, entry.size - done));
                ReadSync(mgr, entry.offset + done, piece, bytes);  // a failed read is zero-filled
                crc = CrcCompute(crc, piece, bytes);
                done += bytes;
            }
        }
        if (crc == entry.crc)
            continue;
        uint32_t first = FirstOfChain(mgr, index);
        LogMsgUnicode(2, L"Archive: entry %u fails its CRC; its file is removed", index);
        if (first)
            IArchiveDeleteChain(mgr, first);
    }
    MemFree(piece);
    Report(mgr, progress.denominator, progress.denominator);
}

// Makes an empty archive in the file; false when the header cannot be written.
bool Create(ArchiveMgr* mgr) {
    IArchiveReset(mgr);
    mgr->blockSize = ARCHIVE_BLOCK_BYTES;
    mgr->entries.SetCount(ARCHIVE_MIN_ENTRIES);
    mgr->entries.ZeroRange(0, ARCHIVE_MIN_ENTRIES);
    mgr->chains.SetCount(ARCHIVE_MIN_ENTRIES);
    mgr->chains.ZeroRange(0, ARCHIVE_MIN_ENTRIES);
    for (uint32_t index : {ARCHIVE_INDEX_HEADER, ARCHIVE_INDEX_MFT, ARCHIVE_INDEX_DIRECTORY})
        mgr->entries[index].flags = ARCHIVE_ENTRY_USED | ARCHIVE_ENTRY_FIRST_STREAM;

    uint8_t header[ARCHIVE_HEADER_BYTES] = {};
    MakeSignature(header);
    IArchivePut32(header + 4, ARCHIVE_HEADER_BYTES);
    IArchivePut32(header + 8, ARCHIVE_BLOCK_BYTES);
    IArchivePut32(header + 12, CrcCompute(0, header, 12));
    IArchivePut32(header + 28, ARCHIVE_FLAG_MODIFYING);
    std::memcpy(mgr->headerFixed, header, sizeof(mgr->headerFixed));
    mgr->mftOffset = 0;
    mgr->mftSize = 0;
    mgr->flags = ARCHIVE_FLAG_MODIFYING;

    IArchiveAllocate(mgr, ARCHIVE_INDEX_HEADER, ARCHIVE_HEADER_BYTES, 0, 0);
    if (!mgr->io.writeSync(mgr->io.owner, 0, header, sizeof(header)))
        return false;
    IArchiveSizeNames(mgr);
    mgr->dirty = true;
    IArchiveCommit(mgr);
    return true;
}

// Opens what the header names, repairing by scan when that fails.
bool LoadOrRepair(ArchiveMgr* mgr, bool checkFiles, bool* repaired) {
    *repaired = false;
    bool dropped = false;
    bool loaded = mgr->mftSize && LoadTables(mgr, mgr->mftOffset, mgr->mftSize, &dropped);
    uint32_t mebibytes = uint32_t((mgr->fileSize + ARCHIVE_CHUNK_BYTES - 1) / ARCHIVE_CHUNK_BYTES);
    Progress progress = {0, std::max(mebibytes, ARCHIVE_MIN_CHECK_SHARE)};
    if (!loaded) {
        LogMsg(1, "Repairing corrupt archive");
        progress.scanShare = mebibytes;
        progress.denominator += mebibytes;
        if (!Scan(mgr, progress, &dropped))
            return false;
        checkFiles = true;
    }
    if (checkFiles)
        CheckFiles(mgr, progress);
    *repaired = checkFiles || dropped;
    return true;
}

}  // namespace

ArchiveMgr* IArchiveOpen(uint64_t fileSize, bool writable, const ArchiveIo& io, ArchiveProgressProc progress,
                         bool* changed) {
    ASSERT(changed);
    ASSERT(io.readSync && io.readAsync);
    ASSERT(!writable || (io.writeSync && io.writeAsync && io.flush && io.marker && io.keepAside));
    *changed = false;
    ArchiveMgr* mgr = MemNewObject<ArchiveMgr>(__FILE__, __LINE__);
    mgr->io = io;
    mgr->writable = writable;
    mgr->progress = progress;
    mgr->fileSize = fileSize;

    bool repaired = false;
    bool opened = false;
    if (LoadHeader(mgr)) {
        bool checkFiles = mgr->mftOffset > fileSize || mgr->mftSize > fileSize - mgr->mftOffset ||
                          (mgr->flags & ARCHIVE_FLAG_CORRUPT_STREAM);
        mgr->flags &= ~(ARCHIVE_FLAG_MODIFYING | ARCHIVE_FLAG_CORRUPT_STREAM);
        opened = LoadOrRepair(mgr, checkFiles, &repaired);
    }
    if (!opened) {
        // Bytes that no repair could read may still be the player's data: they go aside before
        // the new archive takes the file.
        bool replaceable = writable && (!fileSize || io.keepAside(io.owner));
        mgr->fileSize = 0;
        if (!replaceable || !Create(mgr)) {
            IArchiveClose(mgr);
            return nullptr;
        }
        *changed = true;
        return mgr;
    }
    if (repaired && writable) {
        IArchiveMarkDirty(mgr);
        IArchiveCommit(mgr);
        *changed = true;
    }
    return mgr;
}
