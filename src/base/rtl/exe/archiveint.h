// The archive manager's state and the internal layer shared by its two halves: archive.cpp keeps
// the tables, allocates and commits; archopen.cpp opens, repairs, checks and creates.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/rtl/array.h"
#include "base/rtl/btree.h"
#include "base/rtl/exe/archive.h"
#include "base/rtl/hash.h"
#include "base/rtl/pool.h"

// One file-table entry as the manager keeps it; on disk it is 24 bytes, written field by field.
struct ArchiveEntry {
    uint64_t offset;  // of the stored bytes; 0 when the size is 0
    uint32_t size;    // stored bytes
    uint16_t extraBytes;
    uint8_t flags;    // ARCHIVE_ENTRY_
    uint8_t stream;
    uint32_t nextStream;  // the next entry of the chain, 0 at its end
    uint32_t crc;         // CRC-32 of the stored bytes
};

// A directory slot: file id 0 marks a free one.
struct ArchiveSlot {
    uint32_t fileId;
    uint32_t mftIndex;  // first entry of the chain
};

// Free space, or space that waits for a commit: block multiples.
struct ArchiveExtent {
    uint64_t offset;
    uint64_t size;
};

// A file id of the directory, found through the name table.
struct ArchiveName {
    THashKeyRaw key;  // the file id, its own hash: the bucket is fileId & (buckets - 1)
    THashLink<ArchiveName> link;
    ArchiveName* nextOfChain;  // the chain's other names
    uint32_t slotIndex;
    uint32_t mftIndex;
};

// Per entry index: the names of the chain that starts there.
struct ArchiveChain {
    ArchiveName* names;
    uint32_t refCount;
};

// Commit states.
const uint32_t ARCHIVE_STATE_READY = 0;
const uint32_t ARCHIVE_STATE_MFT_WRITTEN = 1;     // waiting for the flush after the table
const uint32_t ARCHIVE_STATE_HEADER_WRITTEN = 2;  // waiting for the completion marker

struct ArchiveMgr {
    ArchiveMgr();
    ~ArchiveMgr();

    ArchiveIo io;
    bool writable = false;
    ArchiveProgressProc progress = nullptr;
    uint64_t fileSize = 0;  // at open: what offsets and sizes are checked against

    // The header: bytes 0-15 never change once written, bytes 16-31 are the table's place and flags.
    uint8_t headerFixed[16] = {};
    uint32_t blockSize = ARCHIVE_BLOCK_BYTES;
    uint64_t mftOffset = 0;
    uint32_t mftSize = 0;
    uint32_t flags = 0;

    uint32_t commitCount = 0;  // of the table in memory
    uint64_t usedEnd = 0;      // just past the last allocated block

    TArray<ArchiveEntry> entries;
    TArray<uint32_t> freeEntries;  // from 16 on, the most recently freed last
    TArray<ArchiveChain> chains;   // one per entry
    TArray<ArchiveSlot> slots;
    TArray<uint32_t> freeSlots;
    THashTable<ArchiveName, THashKeyRaw> names;
    MemPool namePool;

    // Free extents, ordered by (offset, size) and by (size, offset).
    BTree byOffset;
    BTree bySize;
    TArray<ArchiveExtent> freedSinceCommit;  // freed since the last commit began
    TArray<ArchiveExtent> freedForCommit;    // freed before the commit in flight: free once it completes

    bool dirty = false;
    uint32_t writeState = ARCHIVE_STATE_READY;
    bool autoCommit = true;
    bool failed = false;
};

// --- Little-endian fields ---

inline uint16_t IArchiveGet16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}
inline uint32_t IArchiveGet32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t IArchiveGet64(const uint8_t* p) {
    return uint64_t(IArchiveGet32(p)) | uint64_t(IArchiveGet32(p + 4)) << 32;
}
inline void IArchivePut16(uint8_t* p, uint16_t value) {
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
}
inline void IArchivePut32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(value >> (8 * i));
}
inline void IArchivePut64(uint8_t* p, uint64_t value) {
    IArchivePut32(p, uint32_t(value));
    IArchivePut32(p + 4, uint32_t(value >> 32));
}

// --- The layer shared by the two halves ---

// Entry `index`, 24 bytes, to and from the file's form.
void IArchiveEncodeEntry(const ArchiveEntry& entry, uint8_t* out);
ArchiveEntry IArchiveDecodeEntry(const uint8_t* in);

// `bytes` rounded up to whole blocks.
uint64_t IArchiveRoundUp(const ArchiveMgr* mgr, uint64_t bytes);

// Empties the tables, names and free space.
void IArchiveReset(ArchiveMgr* mgr);

// Sizes the name table for the directory's slot count.
void IArchiveSizeNames(ArchiveMgr* mgr);

// Enters `fileId` as the name in slot `slotIndex` of the chain at `mftIndex`.
void IArchiveEnterName(ArchiveMgr* mgr, uint32_t fileId, uint32_t slotIndex, uint32_t mftIndex);

// Removes the name `fileId` from the directory; answers the chain's first entry, whose chain the
// caller deletes once no name is left.
uint32_t IArchiveRemoveName(ArchiveMgr* mgr, ArchiveName* name);

// Frees every name and entry of the chain that starts at `firstIndex`, its space waiting for a commit.
void IArchiveDeleteChain(ArchiveMgr* mgr, uint32_t firstIndex);

// Inserts a free extent into both trees.
void IArchiveAddFree(ArchiveMgr* mgr, const ArchiveExtent& extent);

// Gives entry `index` `bytes` bytes of new space (its old space waits for a commit) with `extraBytes`
// and `crc`.
void IArchiveAllocate(ArchiveMgr* mgr, uint32_t index, uint32_t bytes, uint16_t extraBytes, uint32_t crc);

// Writes header bytes 16-31 with the asynchronous write.
void IArchiveWriteHeaderTail(ArchiveMgr* mgr);

// The first change after a completed commit sets ARCHIVE_FLAG_MODIFYING on disk.
void IArchiveMarkDirty(ArchiveMgr* mgr);

// Starts a commit: directory, table, flush; the rest follows the completions.
void IArchiveCommit(ArchiveMgr* mgr);
