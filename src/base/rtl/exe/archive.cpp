/*
 * Keeps the tables of an open archive in memory and brings them to disk in two-stage commits. A
 * change marks the archive dirty, places its bytes in free space and queues their write;
 * IArchiveCommit then writes the directory and file table to new space, and the completions
 * reported to IArchiveOnIoComplete drive the rest: header, second flush, marker, ready again.
 * Space a change gives up waits in freedSinceCommit, then in freedForCommit, and returns to the
 * free-space trees only once the marker behind the header is back. A file id leads through the
 * name hash to the first entry of a chain, and that index also selects the ArchiveChain holding
 * the names and their count. The functions share one ArchiveMgr and do no locking themselves.
 */
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/crc.h"
#include "base/rtl/exe/archiveint.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"

namespace {

const char* const ARCHIVE_NAME_TAG = "p:\\code\\base\\rtl\\exe\\archive.cpp";
// Names beyond the directory's slots that the name table is sized for.
const uint32_t ARCHIVE_NAME_SPARE = 512;
const uint32_t ARCHIVE_MIN_BUCKETS = 16;
// An IArchiveList caller's array grows by this many records at once.
const uint32_t ARCHIVE_LIST_RESERVE = 65536;

int CompareByOffset(const void* a, const void* b, void*) {
    const ArchiveExtent* x = static_cast<const ArchiveExtent*>(a);
    const ArchiveExtent* y = static_cast<const ArchiveExtent*>(b);
    if (x->offset != y->offset)
        return x->offset < y->offset ? -1 : 1;
    return x->size < y->size ? -1 : x->size > y->size;
}

// Equal sizes are ordered by offset, so two free extents of the same size remain distinct keys and
// BTreeRemove takes out exactly the one meant.
int CompareBySize(const void* a, const void* b, void*) {
    const ArchiveExtent* x = static_cast<const ArchiveExtent*>(a);
    const ArchiveExtent* y = static_cast<const ArchiveExtent*>(b);
    if (x->size != y->size)
        return x->size < y->size ? -1 : 1;
    return x->offset < y->offset ? -1 : x->offset > y->offset;
}

// The searches below never report a match: they steer the descent and remember the best item seen.
// A B-tree descent compares, in every node it passes, the item next to the searched place, so the
// item sought is among those seen.

// The smallest extent (by size, then offset) of at least `size` bytes.
struct FitSearch {
    uint64_t size;
    const ArchiveExtent* best;
};

// An extent that is too small sends the descent towards larger ones. One that fits is remembered
// and the descent goes on towards smaller ones, which may fit more tightly. The key argument is
// ignored; the wanted size comes through userData.
int CompareFit(const void*, const void* item, void* userData) {
    FitSearch* search = static_cast<FitSearch*>(userData);
    const ArchiveExtent* extent = static_cast<const ArchiveExtent*>(item);
    if (extent->size < search->size)
        return 1;
    if (!search->best || CompareBySize(extent, search->best, nullptr) < 0)
        search->best = extent;
    return -1;
}

// The extent with the highest offset below `offset`.
struct BelowSearch {
    uint64_t offset;
    const ArchiveExtent* best;
};

int CompareBelow(const void*, const void* item, void* userData) {
    BelowSearch* search = static_cast<BelowSearch*>(userData);
    const ArchiveExtent* extent = static_cast<const ArchiveExtent*>(item);
    if (extent->offset >= search->offset)
        return -1;
    if (!search->best || extent->offset > search->best->offset)
        search->best = extent;
    return 1;
}

// Here the key is a bare offset, not an ArchiveExtent, so a match means that a free extent starts
// exactly there, whatever its size.
int CompareOffsetOnly(const void* key, const void* item, void*) {
    uint64_t offset = *static_cast<const uint64_t*>(key);
    uint64_t other = static_cast<const ArchiveExtent*>(item)->offset;
    return offset < other ? -1 : offset > other;
}

// The two trees hold the same extents under different orders and must change together. The extent
// is passed by value because callers find it through a pointer into a tree, which the first
// removal may invalidate.
void RemoveFree(ArchiveMgr* mgr, ArchiveExtent extent) {
    BTreeRemove(&mgr->byOffset, &extent);
    BTreeRemove(&mgr->bySize, &extent);
}

// Returns an extent whose commit has reached the disk to free space, merged with its free
// neighbours; one at the end of the used space moves the used end down instead.
void ReleaseExtent(ArchiveMgr* mgr, ArchiveExtent extent) {
    // The end is taken before any merge. Joining the extent to the one before it moves its offset
    // but not its end, so the value still serves the search for the following neighbour.
    uint64_t end = extent.offset + extent.size;
    ASSERT_MSG(end <= mgr->usedEnd, "end <= m_usedEnd");
    if (end == mgr->usedEnd) {
        mgr->usedEnd = extent.offset;
        BTreeIter iter;
        BTreeIterInit(&iter);
        const ArchiveExtent* last = static_cast<const ArchiveExtent*>(BTreeIterLast(&iter, &mgr->byOffset));
        ArchiveExtent highest = last ? *last : ArchiveExtent{};
        BTreeIterRelease(&iter);
        // With a used end of 8192, releasing 1024 bytes at 7168 lowers it to 7168, and a free
        // extent of 1024 bytes at 6144 then lowers it to 6144. One step is enough, since free
        // extents are merged on release and so no second one adjoins the first.
        if (last && highest.offset + highest.size == mgr->usedEnd) {
            RemoveFree(mgr, highest);
            mgr->usedEnd = highest.offset;
        }
        return;
    }
    BelowSearch below = {extent.offset, nullptr};
    BTreeFind(&mgr->byOffset, &extent, CompareBelow, &below);
    // With 512 bytes free at 1024 and 512 free at 2560, releasing 1024 bytes at 1536 first joins
    // the left one (1536 bytes at 1024) and then the right one (2048 bytes at 1024).
    if (below.best && below.best->offset + below.best->size == extent.offset) {
        ArchiveExtent before = *below.best;
        RemoveFree(mgr, before);
        extent.offset = before.offset;
        extent.size += before.size;
    }
    const void* after = BTreeFind(&mgr->byOffset, &end, CompareOffsetOnly, nullptr);
    if (after) {
        ArchiveExtent next = *static_cast<const ArchiveExtent*>(after);
        RemoveFree(mgr, next);
        extent.size += next.size;
    }
    IArchiveAddFree(mgr, extent);
}

// To be called only when the header naming the newer table is known to be on disk. Until then the
// table on disk may still refer to these extents.
void ReleaseWaiting(ArchiveMgr* mgr) {
    for (const ArchiveExtent& extent : mgr->freedForCommit)
        ReleaseExtent(mgr, extent);
    mgr->freedForCommit.SetCount(0);
}

// An entry of the chain at `firstIndex`: the walk is bounded by the entry count, so that no table
// can make it loop (the open rejects looping chains; this is the backstop).
uint32_t FindInChain(const ArchiveMgr* mgr, uint32_t firstIndex, uint8_t stream) {
    uint32_t index = firstIndex;
    for (uint32_t steps = 0; index && steps < mgr->entries.Count(); ++steps) {
        const ArchiveEntry& entry = mgr->entries[index];
        if (entry.stream == stream)
            return index;
        index = entry.nextStream;
    }
    return 0;
}

ArchiveName* FindName(const ArchiveMgr* mgr, uint32_t fileId) {
    return mgr->names.Find(fileId);
}

// The chains array runs parallel to the entries array, so both grow together. The reference to the
// entry is taken after Add, which may move the array. The caller must link the new entry into a
// chain or give it a name.
uint32_t NewEntry(ArchiveMgr* mgr, uint8_t stream, uint8_t flags) {
    uint32_t index;
    if (mgr->freeEntries.Count()) {
        index = mgr->freeEntries.Pop();
    } else {
        index = mgr->entries.Add(ArchiveEntry{});
        mgr->chains.Add(ArchiveChain{});
    }
    ArchiveEntry& entry = mgr->entries[index];
    entry = ArchiveEntry{};
    entry.flags = flags;
    entry.stream = stream;
    return index;
}

// The caller must have read nextStream already, because the entry is cleared here. Its space is
// not reusable yet: the last committed table may still name it.
void FreeEntry(ArchiveMgr* mgr, uint32_t index) {
    ASSERT_MSG(index >= ARCHIVE_INDEX_FIRST_FILE, "mftIndex >= INDEX_FIRST_FILE");
    ArchiveEntry& entry = mgr->entries[index];
    if (entry.size)
        mgr->freedSinceCommit.Add({entry.offset, IArchiveRoundUp(mgr, entry.size)});
    entry = ArchiveEntry{};
    mgr->chains[index] = ArchiveChain{};
    if (mgr->io.entryFreed)
        mgr->io.entryFreed(mgr->io.owner, index);
    uint32_t count = mgr->entries.Count();
    // Only the entry just freed is trimmed, even if the one before it is free as well. Indices on
    // freeEntries therefore stay inside the array and NewEntry can hand them out unchecked.
    if (index == count - 1 && count > ARCHIVE_MIN_ENTRIES) {
        mgr->entries.SetCount(count - 1);
        mgr->chains.SetCount(count - 1);
    } else {
        mgr->freeEntries.Add(index);
    }
}

uint32_t NewSlot(ArchiveMgr* mgr) {
    if (mgr->freeSlots.Count())
        return mgr->freeSlots.Pop();
    return mgr->slots.Add(ArchiveSlot{});
}

// A cleared slot within the array is still written to the directory, with file id 0, which names
// nothing. A last slot is cut off instead, which shortens the directory.
void FreeSlot(ArchiveMgr* mgr, uint32_t index) {
    mgr->slots[index] = ArchiveSlot{};
    if (index == mgr->slots.Count() - 1)
        mgr->slots.SetCount(index);
    else
        mgr->freeSlots.Add(index);
}

void AddName(ArchiveMgr* mgr, uint32_t fileId, uint32_t mftIndex) {
    uint32_t slot = NewSlot(mgr);
    mgr->slots[slot] = {fileId, mftIndex};
    IArchiveEnterName(mgr, fileId, slot, mftIndex);
    IArchiveSizeNames(mgr);
}

// Removes a name and, when it was the chain's last, the chain.
void DropName(ArchiveMgr* mgr, ArchiveName* name) {
    uint32_t first = IArchiveRemoveName(mgr, name);
    if (!mgr->chains[first].refCount)
        IArchiveDeleteChain(mgr, first);
}

// Changing calls ask this before they touch any table. Calling one on a read-only archive is a
// caller's error and asserts, while an earlier I/O failure is an ordinary refusal.
bool TakesChanges(const ArchiveMgr* mgr) {
    ASSERT_MSG(mgr->writable, "writable");
    return !mgr->failed;
}

// While a commit is in flight the change just stays dirty, and IArchiveOnIoComplete starts the
// next commit when the marker returns. Changes made in the meantime thus share one commit.
void CommitIfDue(ArchiveMgr* mgr) {
    if (mgr->autoCommit && mgr->writeState == ARCHIVE_STATE_READY)
        IArchiveCommit(mgr);
}

// Only the first failure is logged. Nothing here clears the flag again, so the manager refuses
// changes and commits from then on.
void Fail(ArchiveMgr* mgr, uint32_t code, uint32_t result) {
    if (!mgr->failed)
        LogMsg(2, "Archive: operation %u failed [%u]; nothing since the last commit will be kept", unsigned(code),
               unsigned(result));
    mgr->failed = true;
}

}  // namespace

ArchiveMgr::ArchiveMgr() {
    names.SetLinkOffset(int32_t(offsetof(ArchiveName, link)));
    MemPoolInit(&namePool);
    BTreeInit(&byOffset, CompareByOffset, sizeof(ArchiveExtent));
    BTreeInit(&bySize, CompareBySize, sizeof(ArchiveExtent));
}

// The hash links lie inside the ArchiveName objects, so the hash lets go of them before the pool
// frees their memory.
ArchiveMgr::~ArchiveMgr() {
    names.Destruct();
    MemPoolFreeAll(&namePool);
    BTreeDestroy(&byOffset);
    BTreeDestroy(&bySize);
}

// Fills the 24 bytes of a table entry: offset at 0, size at 8, trailer length at 12, flags at 14,
// stream at 15, next entry at 16, CRC at 20. IArchiveDecodeEntry must mirror any change.
void IArchiveEncodeEntry(const ArchiveEntry& entry, uint8_t* out) {
    IArchivePut64(out, entry.offset);
    IArchivePut32(out + 8, entry.size);
    IArchivePut16(out + 12, entry.extraBytes);
    out[14] = entry.flags;
    out[15] = entry.stream;
    IArchivePut32(out + 16, entry.nextStream);
    IArchivePut32(out + 20, entry.crc);
}

ArchiveEntry IArchiveDecodeEntry(const uint8_t* in) {
    ArchiveEntry entry;
    entry.offset = IArchiveGet64(in);
    entry.size = IArchiveGet32(in + 8);
    entry.extraBytes = IArchiveGet16(in + 12);
    entry.flags = in[14];
    entry.stream = in[15];
    entry.nextStream = IArchiveGet32(in + 16);
    entry.crc = IArchiveGet32(in + 20);
    return entry;
}

// Needs a block size that is a power of two. With 512-byte blocks the mask is 511, so 700 becomes
// 1211 and then 1024, while 512 stays 512 and 0 stays 0.
uint64_t IArchiveRoundUp(const ArchiveMgr* mgr, uint64_t bytes) {
    uint64_t mask = mgr->blockSize - 1;
    return (bytes + mask) & ~mask;
}

// Empties the tables and the space accounting only; the I/O operations, header flags, write state
// and dirty mark keep their values. Destruct is followed by setting the link offset again, as in
// the constructor, before names can be added.
void IArchiveReset(ArchiveMgr* mgr) {
    mgr->names.Destruct();
    mgr->names.SetLinkOffset(int32_t(offsetof(ArchiveName, link)));
    MemPoolFreeAll(&mgr->namePool);
    BTreeClear(&mgr->byOffset);
    BTreeClear(&mgr->bySize);
    mgr->entries.Clear();
    mgr->freeEntries.Clear();
    mgr->chains.Clear();
    mgr->slots.Clear();
    mgr->freeSlots.Clear();
    mgr->freedSinceCommit.Clear();
    mgr->freedForCommit.Clear();
    mgr->commitCount = 0;
    mgr->usedEnd = 0;
}

void IArchiveSizeNames(ArchiveMgr* mgr) {
    uint64_t wanted = uint64_t(mgr->slots.Count()) + ARCHIVE_NAME_SPARE;
    uint32_t buckets = ARCHIVE_MIN_BUCKETS;
    // Picks the largest power of two not above the wanted number. 600 slots want 1112, which gives
    // 1024 buckets; an empty directory wants 512 and gets 512.
    while (uint64_t(buckets) * 2 <= wanted && buckets < 0x80000000u)
        buckets *= 2;
    ASSERT_MSG(MathIsPow2(buckets), "MathIsPow2(hashBuckets)");
    // The bucket count only grows.
    if (buckets > mgr->names.SlotCount())
        mgr->names.SetSlotCount(buckets);
}

// Enters a name in the hash and at the head of its chain's name list, and counts it. The slot is
// not written here: the caller must have it filled already, as AddName does. An id that is already
// present has to be removed first.
void IArchiveEnterName(ArchiveMgr* mgr, uint32_t fileId, uint32_t slotIndex, uint32_t mftIndex) {
    ASSERT_MSG(fileId != FILE_ID_UNUSED, "fileId != FILE_ID_UNUSED");
    ASSERT_MSG(!FindName(mgr, fileId), "curr->fileId != fileId");
    ArchiveName* name = new (MemPoolAlloc(&mgr->namePool, sizeof(ArchiveName), ARCHIVE_NAME_TAG)) ArchiveName;
    name->key.m_value = fileId;
    name->slotIndex = slotIndex;
    name->mftIndex = mftIndex;
    ArchiveChain& chain = mgr->chains[mftIndex];
    name->nextOfChain = chain.names;
    chain.names = name;
    ++chain.refCount;
    mgr->names.Add(name, fileId);
}

// Leaves the chain in place even when its count falls to zero, and answers the chain's first index
// so that the caller can decide. DropName deletes such a chain; IArchiveDeleteChain is already
// doing so.
uint32_t IArchiveRemoveName(ArchiveMgr* mgr, ArchiveName* name) {
    uint32_t first = name->mftIndex;
    ArchiveChain& chain = mgr->chains[first];
    for (ArchiveName** link = &chain.names; *link; link = &(*link)->nextOfChain) {
        if (*link == name) {
            *link = name->nextOfChain;
            break;
        }
    }
    ASSERT_MSG(chain.refCount, "mft.refCount");
    --chain.refCount;
    FreeSlot(mgr, name->slotIndex);
    mgr->names.Remove(name);
    name->~ArchiveName();
    MemPoolFree(&mgr->namePool, name);
    return first;
}

void IArchiveDeleteChain(ArchiveMgr* mgr, uint32_t firstIndex) {
    ASSERT_MSG(firstIndex >= ARCHIVE_INDEX_FIRST_FILE, "firstMftIndex >= INDEX_FIRST_FILE");
    ASSERT_MSG(mgr->entries[firstIndex].flags & ARCHIVE_ENTRY_FIRST_STREAM,
               "m_entryArray[firstMftIndex].alloc.flags & FLAG_FIRST_STREAM");
    // Names go first, while the first entry still exists, so none is left pointing at an index
    // that NewEntry may give to another file.
    while (ArchiveName* name = mgr->chains[firstIndex].names)
        IArchiveRemoveName(mgr, name);
    uint32_t index = firstIndex;
    for (uint32_t steps = 0; index && steps < mgr->entries.Count(); ++steps) {
        // Read before FreeEntry, which clears the entry and may cut it off the array.
        uint32_t next = mgr->entries[index].nextStream;
        FreeEntry(mgr, index);
        index = next;
    }
}

void IArchiveAddFree(ArchiveMgr* mgr, const ArchiveExtent& extent) {
    BTreeInsert(&mgr->byOffset, &extent);
    BTreeInsert(&mgr->bySize, &extent);
}

void IArchiveAllocate(ArchiveMgr* mgr, uint32_t index, uint32_t bytes, uint16_t extraBytes, uint32_t crc) {
    bool fixed = index == ARCHIVE_INDEX_HEADER;
    ASSERT_MSG(extraBytes <= bytes, "extraBytes <= size");
    ASSERT_MSG(!fixed || !crc, "!IsFixedLocation(mftIndex) || !crc");
    ArchiveEntry& entry = mgr->entries[index];
    // The old space goes to the waiting list, not to the free trees, so the search below cannot
    // pick it and overwrite data the table on disk still names.
    if (entry.size)
        mgr->freedSinceCommit.Add({entry.offset, IArchiveRoundUp(mgr, entry.size)});
    uint64_t offset = 0;
    if (bytes) {
        uint64_t rounded = IArchiveRoundUp(mgr, bytes);
        FitSearch fit = {rounded, nullptr};
        BTreeFind(&mgr->bySize, &fit, CompareFit, &fit);
        // Best fit: with 1024 and 4096 bytes free, a request for 1500 is rounded to 1536, takes
        // the 4096 extent and returns the remaining 2560 to the trees. If nothing fits, the used
        // end grows by the rounded size.
        if (fit.best) {
            ArchiveExtent taken = *fit.best;
            RemoveFree(mgr, taken);
            if (taken.size > rounded)
                IArchiveAddFree(mgr, {taken.offset + rounded, taken.size - rounded});
            offset = taken.offset;
        } else {
            offset = mgr->usedEnd;
            mgr->usedEnd += rounded;
        }
    }
    // The header must lie at offset 0, so its allocation works only while that place is the one
    // the search yields, as in an empty archive. An empty stream also has offset 0 but takes no
    // space.
    ASSERT_MSG(!fixed || !offset, "!IsFixedLocation(mftIndex) || !entry.alloc.offset");
    entry.offset = offset;
    entry.size = bytes;
    entry.extraBytes = extraBytes;
    entry.crc = crc;
}

// Rewrites bytes 16 to 31 of the 32-byte header and leaves the first half alone. It publishes
// whatever mftOffset holds, so it must not run while that names a table not yet flushed.
void IArchiveWriteHeaderTail(ArchiveMgr* mgr) {
    uint8_t tail[16];
    IArchivePut64(tail, mgr->mftOffset);
    IArchivePut32(tail + 8, mgr->mftSize);
    IArchivePut32(tail + 12, mgr->flags);
    mgr->io.writeAsync(mgr->io.owner, 16, tail, sizeof(tail));
}

void IArchiveMarkDirty(ArchiveMgr* mgr) {
    if (mgr->dirty)
        return;
    mgr->dirty = true;
    // During a commit the modifying flag is still set from before, and a header write now could
    // name the new table too early. The dirty mark alone then makes IArchiveOnIoComplete keep the
    // flag.
    if (mgr->writeState != ARCHIVE_STATE_READY)
        return;
    ASSERT_MSG(!(mgr->flags & ARCHIVE_FLAG_MODIFYING), "!header.IsModificationInProgress()");
    mgr->flags |= ARCHIVE_FLAG_MODIFYING;
    IArchiveWriteHeaderTail(mgr);
}

void IArchiveCommit(ArchiveMgr* mgr) {
    ASSERT_MSG(mgr->dirty, "m_dirty");
    ASSERT_MSG(mgr->writeState == ARCHIVE_STATE_READY, "m_writeState == STATE_READY");
    ASSERT_MSG(mgr->flags & ARCHIVE_FLAG_MODIFYING, "m_context.GetHeader().IsModificationInProgress()");
    // After a failure the changes stay dirty and no new table is written, so the header keeps
    // naming an older one.
    if (mgr->failed)
        return;
    // Cleared at the start, so that a change arriving while this commit is in flight sets it again
    // and is seen as belonging to the next one.
    mgr->dirty = false;
    // Moved before the allocations below. The old directory and table they replace land in the
    // emptied freedSinceCommit and so stay untouched until the following commit has completed.
    mgr->freedForCommit.AddRange(mgr->freedSinceCommit.Ptr(), mgr->freedSinceCommit.Count());
    mgr->freedSinceCommit.SetCount(0);

    // The directory.
    TArray<uint8_t> bytes;
    bytes.SetCount(mgr->slots.Count() * 8);
    for (uint32_t i = 0; i < mgr->slots.Count(); ++i) {
        IArchivePut32(&bytes[i * 8], mgr->slots[i].fileId);
        IArchivePut32(&bytes[i * 8 + 4], mgr->slots[i].mftIndex);
    }
    // The directory is placed before the table is encoded, because the table carries its offset,
    // size and CRC in entry 2.
    IArchiveAllocate(mgr, ARCHIVE_INDEX_DIRECTORY, bytes.Count(), 0, CrcCompute(0, bytes.Ptr(), bytes.Count()));
    const ArchiveEntry& directory = mgr->entries[ARCHIVE_INDEX_DIRECTORY];
    if (directory.size)
        mgr->io.writeAsync(mgr->io.owner, directory.offset, bytes.Ptr(), directory.size);

    // The table: its place first, since entry 3 holds it; its CRC leaves entry 3 out.
    mgr->commitCount = mgr->commitCount == 0xFFFFFFFF ? 1 : mgr->commitCount + 1;
    uint32_t count = mgr->entries.Count();
    uint32_t tableBytes = count * ARCHIVE_ENTRY_BYTES;
    IArchiveAllocate(mgr, ARCHIVE_INDEX_MFT, tableBytes, 0, 0);
    bytes.SetCount(tableBytes);
    for (uint32_t i = 1; i < count; ++i)
        IArchiveEncodeEntry(mgr->entries[i], &bytes[i * ARCHIVE_ENTRY_BYTES]);
    uint8_t* descriptor = bytes.Ptr();
    std::memset(descriptor, 0, ARCHIVE_ENTRY_BYTES);
    IArchivePut32(descriptor, ARCHIVE_SIGNATURE);
    IArchivePut32(descriptor + 4, mgr->commitCount);
    IArchivePut32(descriptor + 12, count);
    const uint32_t mftEntryStart = ARCHIVE_INDEX_MFT * ARCHIVE_ENTRY_BYTES;
    const uint32_t mftEntryEnd = mftEntryStart + ARCHIVE_ENTRY_BYTES;
    // Entry 3 holds this CRC and so cannot be covered by it. The sum runs over bytes 0 to 71 and
    // from 96 to the end; a table of 16 entries has 384 bytes.
    uint32_t crc = CrcCompute(0, bytes.Ptr(), mftEntryStart);
    crc = CrcCompute(crc, bytes.Ptr() + mftEntryEnd, tableBytes - mftEntryEnd);
    ArchiveEntry& table = mgr->entries[ARCHIVE_INDEX_MFT];
    table.crc = crc;
    IArchiveEncodeEntry(table, bytes.Ptr() + mftEntryStart);
    mgr->io.writeAsync(mgr->io.owner, table.offset, bytes.Ptr(), tableBytes);
    // From here until the flush completes, memory names a table that may not be on disk. The write
    // state set below keeps the other header writers from publishing it.
    mgr->mftOffset = table.offset;
    mgr->mftSize = tableBytes;

    mgr->writeState = ARCHIVE_STATE_MFT_WRITTEN;
    mgr->io.flush(mgr->io.owner);
}

uint64_t IArchiveClose(ArchiveMgr* mgr) {
    ASSERT(mgr);
    uint64_t usedEnd = mgr->usedEnd;
    MemDeleteObject(mgr);
    return usedEnd;
}

// 0 can stand for absent because index 0 is the table's descriptor and never a file's stream.
uint32_t IArchiveFind(ArchiveMgr* mgr, uint32_t fileId, uint8_t stream) {
    ArchiveName* name = FindName(mgr, fileId);
    return name ? FindInChain(mgr, name->mftIndex, stream) : 0;
}

uint32_t IArchiveGetStream(ArchiveMgr* mgr, uint32_t fileId, uint8_t stream, uint32_t* storedBytes,
                           uint32_t* extraBytes) {
    uint32_t index = IArchiveFind(mgr, fileId, stream);
    *storedBytes = index ? mgr->entries[index].size : 0;
    *extraBytes = index ? mgr->entries[index].extraBytes : 0;
    return index;
}

uint32_t IArchiveRead(ArchiveMgr* mgr, uint32_t entryIndex, void* dest) {
    const ArchiveEntry& entry = mgr->entries[entryIndex];
    // An empty stream has nothing to read, so no read is queued for it and its CRC is answered at
    // once.
    if (entry.size)
        mgr->io.readAsync(mgr->io.owner, entry.offset, dest, entry.size);
    return entry.crc;
}

// Writing through one id changes the stream for all ids linked to the same chain. An existing
// stream keeps its entry index and only moves to new space.
uint32_t IArchiveWrite(ArchiveMgr* mgr, uint32_t fileId, uint8_t stream, const void* data, uint32_t bytes,
                       uint32_t extraBytes) {
    ASSERT_MSG(fileId != FILE_ID_UNUSED, "fileId != FILE_ID_UNUSED");
    ASSERT_MSG(data || !bytes, "ptr || !bytes");
    ASSERT_MSG(extraBytes <= bytes && extraBytes <= 0xFFFF, "extraBytes <= size");
    if (!TakesChanges(mgr))
        return 0;
    IArchiveMarkDirty(mgr);
    uint32_t index;
    ArchiveName* name = FindName(mgr, fileId);
    if (!name) {
        index = NewEntry(mgr, stream, ARCHIVE_ENTRY_USED | ARCHIVE_ENTRY_FIRST_STREAM);
        AddName(mgr, fileId, index);
    } else {
        uint32_t first = name->mftIndex;
        index = FindInChain(mgr, first, stream);
        if (!index) {
            index = NewEntry(mgr, stream, ARCHIVE_ENTRY_USED);
            // Taken after NewEntry, which may move the array. The new entry goes in behind the
            // head, so that the index held by the chain's names stays valid: adding 19 to the
            // chain 16, 18 gives 16, 19, 18.
            ArchiveEntry& head = mgr->entries[first];
            ASSERT_MSG(head.stream != stream, "curr->alloc.stream != stream");
            mgr->entries[index].nextStream = head.nextStream;
            head.nextStream = index;
        }
    }
    IArchiveAllocate(mgr, index, bytes, uint16_t(extraBytes), CrcCompute(0, data, bytes));
    const ArchiveEntry& entry = mgr->entries[index];
    if (bytes)
        mgr->io.writeAsync(mgr->io.owner, entry.offset, data, bytes);
    // Comes after the data write is queued, so that the flush of the commit follows the bytes its
    // table names.
    CommitIfDue(mgr);
    return index;
}

bool IArchiveLink(ArchiveMgr* mgr, uint32_t linkFileId, uint32_t existingFileId) {
    ASSERT_MSG(linkFileId != FILE_ID_UNUSED && existingFileId != FILE_ID_UNUSED, "fileId != FILE_ID_UNUSED");
    if (linkFileId == existingFileId)
        return true;
    ArchiveName* existing = FindName(mgr, existingFileId);
    if (!existing || !TakesChanges(mgr))
        return false;
    IArchiveMarkDirty(mgr);
    uint32_t first = existing->mftIndex;
    // The old name must go before AddName, which asserts that the id is absent. If it already
    // names the same chain, the chain survives, since the existing id differs and still counts in
    // refCount.
    if (ArchiveName* old = FindName(mgr, linkFileId))
        DropName(mgr, old);
    AddName(mgr, linkFileId, first);
    CommitIfDue(mgr);
    return true;
}

bool IArchiveDelete(ArchiveMgr* mgr, uint32_t fileId) {
    ArchiveName* name = FindName(mgr, fileId);
    if (!name || !TakesChanges(mgr))
        return false;
    IArchiveMarkDirty(mgr);
    DropName(mgr, name);
    CommitIfDue(mgr);
    return true;
}

bool IArchiveGetLinkRange(ArchiveMgr* mgr, uint32_t fileId, uint32_t* lowest, uint32_t* highest) {
    *lowest = 0;
    *highest = 0;
    ArchiveName* name = FindName(mgr, fileId);
    if (!name)
        return false;
    *lowest = fileId;
    *highest = fileId;
    // The list is in order of entry, newest first, not by id, so it is walked whole. For ids 7, 3
    // and 9 of one chain the answer is 3 and 9, whichever of them was asked for.
    for (ArchiveName* other = mgr->chains[name->mftIndex].names; other; other = other->nextOfChain) {
        uint32_t id = other->key.m_value;
        *lowest = id < *lowest ? id : *lowest;
        *highest = id > *highest ? id : *highest;
    }
    return true;
}

void IArchiveList(ArchiveMgr* mgr, TArray<ArchiveFileRec>* files) {
    uint32_t count = files->Count();
    files->SetCount(count + ARCHIVE_LIST_RESERVE);
    files->SetCount(count);
    for (uint32_t first = ARCHIVE_INDEX_FIRST_FILE; first < mgr->entries.Count(); ++first) {
        // Names hang only on a chain's first entry. Later entries of a chain and free entries have
        // none and are skipped, so a chain is not listed twice.
        ArchiveName* name = mgr->chains[first].names;
        if (!name)
            continue;
        uint32_t lowest, highest;
        IArchiveGetLinkRange(mgr, name->key.m_value, &lowest, &highest);
        uint32_t index = first;
        for (uint32_t steps = 0; index && steps < mgr->entries.Count(); ++steps) {
            const ArchiveEntry& entry = mgr->entries[index];
            ArchiveFileRec rec = {};
            rec.offset = entry.offset;
            rec.length = entry.size + entry.extraBytes;
            rec.stream = entry.stream;
            rec.lowestFileId = lowest;
            rec.highestFileId = highest;
            files->Add(rec);
            index = entry.nextStream;
        }
    }
}

void IArchiveListStreams(ArchiveMgr* mgr, uint32_t fileId, TArray<uint8_t>* streams) {
    ArchiveName* name = FindName(mgr, fileId);
    uint32_t index = name ? name->mftIndex : 0;
    for (uint32_t steps = 0; index && steps < mgr->entries.Count(); ++steps) {
        streams->Add(mgr->entries[index].stream);
        index = mgr->entries[index].nextStream;
    }
}

void IArchiveSetAutoCommit(ArchiveMgr* mgr, bool on) {
    mgr->autoCommit = on;
    // Switching off also commits what is pending, which keeps earlier changes out of the batch
    // that follows. If a commit is in flight, pending changes wait for its completion when the
    // switch is on, or for a later call here when it is off.
    if (mgr->dirty && mgr->writeState == ARCHIVE_STATE_READY)
        IArchiveCommit(mgr);
}

void IArchiveMarkCorrupt(ArchiveMgr* mgr) {
    mgr->flags |= ARCHIVE_FLAG_CORRUPT_STREAM;
    // While a commit is in flight only the flag in memory is set, and a later header write carries
    // it. Writing now could name a table not yet on disk, and after a failure it could name one
    // that never got there.
    if (mgr->writable && !mgr->failed && mgr->writeState == ARCHIVE_STATE_READY)
        IArchiveWriteHeaderTail(mgr);
}

// Steps the commit on. A completion that does not match the current state changes nothing beyond
// recording a failure; the flush queued after the header is passed over in this way, and the
// marker behind it ends the commit.
void IArchiveOnIoComplete(ArchiveMgr* mgr, uint32_t code, uint32_t result) {
    if (result)
        Fail(mgr, code, result);
    if (mgr->writeState == ARCHIVE_STATE_MFT_WRITTEN && code == NOTIFY_FILE_FLUSH) {
        // Everything the new table names is on disk, unless a write failed: then the header keeps
        // naming the last table that was.
        if (mgr->failed) {
            mgr->writeState = ARCHIVE_STATE_READY;
            return;
        }
        // The modifying flag is still set in this header. It is cleared by a later write, after
        // the marker has shown that the header naming the new table was written.
        IArchiveWriteHeaderTail(mgr);
        mgr->writeState = ARCHIVE_STATE_HEADER_WRITTEN;
        mgr->io.flush(mgr->io.owner);
        mgr->io.marker(mgr->io.owner);
        return;
    }
    if (mgr->writeState == ARCHIVE_STATE_HEADER_WRITTEN && code == NOTIFY_FILE_SYNC) {
        mgr->writeState = ARCHIVE_STATE_READY;
        // Whether the header reached the disk is unknown after a failure: the space the old table
        // names stays taken.
        if (mgr->failed)
            return;
        // Must precede the next commit. IArchiveCommit adds to the same list extents that the
        // table just completed still names, and releasing them afterwards would let new data
        // overwrite them.
        ReleaseWaiting(mgr);
        // If changes came in during the commit, the flag stays set. With auto-commit off they also
        // stay pending until IArchiveSetAutoCommit is called.
        if (!mgr->dirty) {
            mgr->flags &= ~ARCHIVE_FLAG_MODIFYING;
            IArchiveWriteHeaderTail(mgr);
        } else if (mgr->autoCommit) {
            IArchiveCommit(mgr);
        }
    }
}

bool IArchiveHasFailed(const ArchiveMgr* mgr) {
    return mgr->failed;
}
