// The archive manager: the format of the local archive file and the layer that owns it. It lays
// out, allocates, commits, opens, verifies and repairs, but performs no I/O of its own: the file
// manager (filemgr.h) supplies the reads, writes, flushes and completion markers, holds the one
// lock under which every call here runs, and turns stream bytes into file contents. Nothing else
// calls these functions.
//
// The file: a 32-byte header in block 0, then block-aligned allocations. The file table (MFT) is
// an array of 24-byte entries; entry 0 describes the table, 1 is the header, 2 the directory that
// maps file ids to chains of stream entries, 3 the table itself, and file streams start at entry
// 16. Changes never overwrite live data: new data goes to free space, and space that a change
// frees is reused only after a newer table has reached the disk, so an interruption at any moment
// leaves the old or the new state reachable from the header. Numbers are little-endian.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const uint32_t ARCHIVE_HEADER_BYTES = 32;
const uint32_t ARCHIVE_BLOCK_BYTES = 512;      // the block size of every archive the program creates
const uint32_t ARCHIVE_MAX_BLOCK_BYTES = 65536;
const uint32_t ARCHIVE_ENTRY_BYTES = 24;
const uint32_t ARCHIVE_MIN_ENTRIES = 16;
const uint32_t ARCHIVE_SIGNATURE = 0x1A74664D;  // the bytes 'M', 'f', 't', 0x1A opening the file table

// Header flags.
const uint32_t ARCHIVE_FLAG_MODIFYING = 1;       // changes made since the last completed commit
const uint32_t ARCHIVE_FLAG_CORRUPT_STREAM = 2;  // a stream failed to decode: check every file at the next open

// Fixed entries of the file table.
const uint32_t ARCHIVE_INDEX_DESCRIPTOR = 0;
const uint32_t ARCHIVE_INDEX_HEADER = 1;
const uint32_t ARCHIVE_INDEX_DIRECTORY = 2;
const uint32_t ARCHIVE_INDEX_MFT = 3;
const uint32_t ARCHIVE_INDEX_FIRST_FILE = 16;

// Entry flags.
const uint8_t ARCHIVE_ENTRY_USED = 1;
const uint8_t ARCHIVE_ENTRY_FIRST_STREAM = 2;  // the first entry of a file's chain of streams

// File ids: 0 names nothing; ids with the top bit set are temporary names under which new data is
// stored before the real id is linked to it.
const uint32_t FILE_ID_UNUSED = 0;
const uint32_t FILE_ID_RESERVED_BIT = 0x80000000;

// A stream's stored bytes are its payload followed by trailer records {u16 length including these 4
// bytes, u16 type, data}. The program writes one: the uncompressed size (u32) of a compressed payload.
const uint16_t TRAILER_UNCOMPRESSED_SIZE = 0x8001;
const uint16_t TRAILER_UNCOMPRESSED_SIZE_BYTES = 8;
const uint16_t TRAILER_SKIPPABLE_BELOW = 0x8000;  // readers skip record types below this

// The largest file table and directory an open accepts: far beyond any real archive, small enough to
// be held in memory on the 32-bit target.
const uint32_t ARCHIVE_MAX_TABLE_BYTES = 0x4000000;

// One stream as IArchiveList reports it (memory only).
struct ArchiveFileRec {
    uint64_t offset;          // of the stored bytes in the archive file
    uint32_t length;          // the stored bytes plus the trailer length
    uint8_t stream;
    uint8_t workFlags;        // 0; the copy between archives uses them
    uint16_t reserved;
    uint32_t lowestFileId;    // the lowest and highest file ids naming the stream's chain
    uint32_t highestFileId;
};

// Receives (numerator, denominator) while an open repairs or checks the archive.
typedef void (*ArchiveProgressProc)(uint32_t numerator, uint32_t denominator);

// What the file manager does for the manager; `owner` is passed back to every call. The write,
// flush and marker operations are null for an archive opened read-only.
struct ArchiveIo {
    void* owner;
    // Read or write at once; false when the executive reports a failure (a short read included).
    bool (*readSync)(void* owner, uint64_t offset, void* data, uint32_t bytes);
    bool (*writeSync)(void* owner, uint64_t offset, const void* data, uint32_t bytes);
    // Queue a read into the buffer of the stream being opened.
    void (*readAsync)(void* owner, uint64_t offset, void* data, uint32_t bytes);
    // Queue a write; the data may be reused as soon as the call returns.
    void (*writeAsync)(void* owner, uint64_t offset, const void* data, uint32_t bytes);
    // Queue a flush, respectively a marker; IArchiveOnIoComplete reports each when done.
    void (*flush)(void* owner);
    void (*marker)(void* owner);
    // Tells the owner that an entry stopped naming a stream, so that nothing opened under its index
    // is served for whatever stream takes the index next.
    void (*entryFreed)(void* owner, uint32_t entryIndex);
    // A writable open is about to make a new archive of a file whose bytes are none: the owner
    // keeps those bytes aside and leaves an empty file in their place; false when it could not,
    // which fails the open and leaves the bytes as they are. Null for a read-only archive.
    bool (*keepAside)(void* owner);
};

// Completion codes of IArchiveOnIoComplete, those of the executive.
const uint32_t NOTIFY_FILE_FLUSH = 0;
const uint32_t NOTIFY_FILE_READ = 1;
const uint32_t NOTIFY_FILE_SYNC = 2;
const uint32_t NOTIFY_FILE_WRITE = 3;

struct ArchiveMgr;

// --- Opening and closing ---

// Opens the archive in a file of `fileSize` bytes: validates it, repairs it from the newest intact
// file table when its own is damaged, checks every stream when asked to, or, when `writable`,
// makes a new empty archive of a file that is none, once the owner has kept its bytes aside. Null
// when the file is no archive and cannot become one. `*changed` tells whether the open wrote to
// the file.
ArchiveMgr* IArchiveOpen(uint64_t fileSize, bool writable, const ArchiveIo& io, ArchiveProgressProc progress,
                         bool* changed);

// Frees the manager without committing and answers the used end: the file may be cut there.
uint64_t IArchiveClose(ArchiveMgr* mgr);

// --- Streams ---

// The entry index of stream `stream` of `fileId`, 0 when absent.
uint32_t IArchiveFind(ArchiveMgr* mgr, uint32_t fileId, uint8_t stream);

// IArchiveFind, also giving the entry's stored bytes and trailer length (0 and 0 when absent).
uint32_t IArchiveGetStream(ArchiveMgr* mgr, uint32_t fileId, uint8_t stream, uint32_t* storedBytes,
                           uint32_t* extraBytes);

// Queues the read of the stored bytes of entry `entryIndex` into `dest` (readAsync) and answers the
// CRC-32 they must have.
uint32_t IArchiveRead(ArchiveMgr* mgr, uint32_t entryIndex, void* dest);

// Stores `bytes` bytes at `data` as stream `stream` of `fileId`, their last `extraBytes` being the
// trailer, in new space (writeAsync); commits when auto-commit is on and no commit is in flight.
// Answers the stream's entry index, its identity until it is deleted; 0 once a write of the
// archive has failed, when the archive takes no more changes.
uint32_t IArchiveWrite(ArchiveMgr* mgr, uint32_t fileId, uint8_t stream, const void* data, uint32_t bytes,
                       uint32_t extraBytes);

// --- Names ---

// Makes `linkFileId` name the chain of `existingFileId`, dropping what it named before. True at once
// for equal ids; false when `existingFileId` is absent or the archive takes no more changes.
bool IArchiveLink(ArchiveMgr* mgr, uint32_t linkFileId, uint32_t existingFileId);

// Removes `fileId`; its chain goes with its last name. False when absent or no more changes are taken.
bool IArchiveDelete(ArchiveMgr* mgr, uint32_t fileId);

// The lowest and highest ids naming the chain of `fileId`; false with both 0 when absent.
bool IArchiveGetLinkRange(ArchiveMgr* mgr, uint32_t fileId, uint32_t* lowest, uint32_t* highest);

// Appends one record per stream of every chain, each chain listed through its highest id.
void IArchiveList(ArchiveMgr* mgr, TArray<ArchiveFileRec>* files);

// The stream numbers of the chain of `fileId`, appended to `streams`.
void IArchiveListStreams(ArchiveMgr* mgr, uint32_t fileId, TArray<uint8_t>* streams);

// --- Commits ---

// Sets the auto-commit switch (on at open); either way commits at once when changes are pending
// and no commit is in flight.
void IArchiveSetAutoCommit(ArchiveMgr* mgr, bool on);

// Flags the archive for a check of every stream at its next open.
void IArchiveMarkCorrupt(ArchiveMgr* mgr);

// The file manager's report that a flush (NOTIFY_FILE_FLUSH) or marker (NOTIFY_FILE_SYNC) of this
// archive completed, or that any of its writes (NOTIFY_FILE_WRITE) failed; `result` is the
// executive's error code. After a failure no commit covers what was written since the last one.
void IArchiveOnIoComplete(ArchiveMgr* mgr, uint32_t code, uint32_t result);

// Whether a write or flush of the archive failed: it then takes no more changes.
bool IArchiveHasFailed(const ArchiveMgr* mgr);
