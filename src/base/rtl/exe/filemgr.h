// The asynchronous file manager: every open disk file and every open archive stream is one shared
// object whose whole contents live in one reference-counted buffer. Reads start at open and run on
// the executive's workers while the caller goes on; callers ask whether the data is ready, or lock
// it and wait. Writes replace the contents in memory at once and reach the disk in the background,
// in order. Archive streams are compressed on the way in and checked (CRC-32) and decoded on the
// way out. The file API (base/rtl/file.h) is its main caller; the download clients drive it
// directly. One lock guards everything here; any thread may call, and calls that wait for I/O
// need a thread that may block.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/exe/archive.h"

// Open flags, shared with the file API.
const uint32_t FILE_OPEN_READ = 1;        // read the whole contents at open
const uint32_t FILE_OPEN_WRITE = 2;       // the contents may be replaced (a missing disk file is created)
const uint32_t FILE_OPEN_ORDERED = 4;     // a disk file's writes reach the disk in an order safe against crashes
const uint32_t FILE_OPEN_SHARE_READ = 8;  // open for reading only, sharing reads with other programs

// Error codes of the open and delete operations.
const uint32_t FILE_ERROR_NONE = 0;
const uint32_t FILE_ERROR_NOT_FOUND = 2;
const uint32_t FILE_ERROR_BAD_PATH = 3;
const uint32_t FILE_ERROR_ACCESS = 4;       // access denied, or exists, or a delete failed
const uint32_t FILE_ERROR_SHARING = 5;      // a sharing violation, or in use here as the other kind
const uint32_t FILE_ERROR_NOT_ARCHIVE = 6;  // no archive, and it could not become one
const uint32_t FILE_ERROR_TOO_LARGE = 7;    // a disk file too large to be read into memory

// The most bytes a file's contents may have in memory: a disk file read whole, an archive stream
// as stored or decoded. Sizes read from files are held against it before anything is allocated.
const uint32_t FILE_MAX_CONTENT_BYTES = 0x10000000;

// ArchiveWriteFile flag: store the data as it is, uncompressed.
const uint32_t ARCHIVE_WRITE_UNCOMPRESSED = 1;

struct FmArchive;     // an open archive
struct FmStandalone;  // an open disk file
struct FmStream;      // an open archive stream: the "opened" state of one caller

// --- Archives ---

// Opens (FILE_OPEN_READ is added) or, with FILE_OPEN_WRITE, creates the archive at the full path
// `path`; a path already open as an archive is shared. `progress` (may be null) is told how a
// repair goes. Null with `*error` set when it fails (FILE_ERROR_NOT_ARCHIVE: no archive, and the
// file could not be made one).
FmArchive* ArchiveOpenPath(const wchar_t* path, uint32_t flags, ArchiveProgressProc progress, uint32_t* error);

// Takes one more reference.
void ArchiveAddRef(FmArchive* archive);

// Drops one reference; the last waits for the archive's outstanding I/O and closes it.
void ArchiveRelease(FmArchive* archive);

// Whether the archive holds a non-empty stream `stream` of `fileId`.
bool ArchiveFileExists(FmArchive* archive, uint32_t fileId, uint8_t stream);

// Opens a stream. Flags 0 test existence only. With FILE_OPEN_READ an existing stream is opened
// (its read starts now) and `*opened` (null before) receives it; answers whether it exists, or true
// whenever FILE_OPEN_WRITE is also given. FILE_OPEN_WRITE alone answers true: ArchiveWriteFile
// creates the stream.
bool ArchiveOpenFile(FmArchive* archive, uint32_t fileId, uint8_t stream, uint32_t flags, FmStream** opened);

// Ends what ArchiveOpenFile or ArchiveWriteFile opened into `*opened`, which becomes null.
void ArchiveCloseFile(FmArchive* archive, FmStream** opened);

// True unless the read of the stream `opened` holds (from ArchiveOpenFile or ArchiveWriteFile) is
// still pending; true for a null `opened`.
bool ArchiveIsFileReady(FmArchive* archive, const FmStream* opened);

// Locks the contents of the stream `opened` holds, waiting for its read and decoding the stored form
// on the first lock, and answers them with their size in `*bytes`: what the caller opened or wrote,
// even once its id names other data. A stream that fails its CRC, trailer or decoding is logged as
// corrupt and answers 0 bytes; so does a null `opened`. End the lock with ArchiveReleaseData.
const void* ArchiveLockFileData(FmArchive* archive, FmStream* opened, uint32_t* bytes);

// Ends one lock of contents answered by any lock of this layer.
void ArchiveReleaseData(const void* data);

// Stores `bytes` bytes as the stream's new contents (compressed unless ARCHIVE_WRITE_UNCOMPRESSED)
// and leaves it open in `*opened`. False, storing nothing, once a write of the archive has failed.
bool ArchiveWriteFile(FmArchive* archive, uint32_t fileId, uint8_t stream, const void* data, uint32_t bytes,
                      uint32_t flags, FmStream** opened);

// Names, commits and listing, as the archive manager (archive.h) does them.
bool ArchiveLinkFile(FmArchive* archive, uint32_t linkFileId, uint32_t existingFileId);
bool ArchiveDeleteFile(FmArchive* archive, uint32_t fileId);
bool ArchiveGetLinkRange(FmArchive* archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest);
void ArchiveSetAutoCommit(FmArchive* archive, bool on);
void ArchiveListFiles(FmArchive* archive, TArray<ArchiveFileRec>* files);

// The last-write time (file time) of the archive file when it was opened.
uint64_t ArchiveGetTime(FmArchive* archive);

// Whether a read or write of the archive file failed since it was opened.
bool ArchiveHasFailed(FmArchive* archive);

// Whether the stream's last read failed (CRC or I/O) or its contents were found corrupt.
bool ArchiveHasFileFailed(FmArchive* archive, FmStream* opened);

// --- Copying between archives ---

// Told (parameter, bytes done, bytes to copy); false asks the copy to stop.
typedef bool (*ArchiveCopyProgressProc)(void* param, uint64_t done, uint64_t total);

// Brings the streams of `srcFiles` (an ArchiveListFiles list of `src`, sorted and marked here) that
// `dst` lacks into `dst` in their stored form, switching each chain's names over once all its
// streams are there, all in one commit of `dst`. `*canceled` tells whether `progress` stopped it.
void ArchiveCopyFiles(FmArchive* src, FmArchive* dst, TArray<ArchiveFileRec>* srcFiles,
                      ArchiveCopyProgressProc progress, void* param, bool* canceled);

// --- Disk files ---

// Opens the disk file at the full path `path` by FILE_OPEN_ flags, sharing an object already open
// under the path; with FILE_OPEN_READ its whole contents are read from now on. Null with `*error`.
FmStandalone* FileMgrOpen(const wchar_t* path, uint32_t flags, uint32_t* error);

// Drops one reference; the last waits for the file's queued writes, then closes it.
void FileMgrRelease(FmStandalone* file);

// The last-write time (file time) captured at open.
uint64_t FileMgrGetTime(FmStandalone* file);

// True unless the read started at open is still pending.
bool FileMgrIsReady(FmStandalone* file);

// Locks the contents, waiting for the read; `*bytes` receives their size (0 after a failed read).
const void* FileMgrLockData(FmStandalone* file, uint32_t* bytes);

// Replaces the contents with a copy of `bytes` bytes and queues their writes; with `ordered` a size
// change is written so that a crash leaves the old or the new contents readable. False, writing
// nothing, once a write of the file has failed.
bool FileMgrWrite(FmStandalone* file, const void* data, uint32_t bytes, bool ordered);

// Whether a read or write of the file failed since it was opened.
bool FileMgrHasFailed(FmStandalone* file);

// Deletes the disk file at the full path `path`: FILE_ERROR_SHARING when it is open here,
// FILE_ERROR_ACCESS when the system refuses.
bool FileMgrDelete(const wchar_t* path, uint32_t* error);

// Turns locked contents into UTF-16 text beginning with U+FEFF and ending with a 0 character that
// `*textBytes` does not count: UTF-16LE with its mark as it is, UTF-16BE byte-swapped, ANSI text
// converted from the code page (then 2 x bytes + 2 text bytes, zero-filled past the converted
// text). Contents that hold a zero byte are no ANSI text (UTF-16 without its mark, say): they pass
// as they are, without the mark, so that readers refuse them. The lock passes to the answer.
const void* FileMgrMakeText(const void* data, uint32_t bytes, uint32_t* textBytes);

// --- For tests only ---

// Told of every read, write, flush and marker this layer queues with the executive, in the order
// they are queued, which is the order they reach the file: its path, the operation (NOTIFY_FILE_),
// the offset (a flush: the size it sets, IO_FILE_DONT_TRUNCATE for none) and the bytes. Called with
// the lock held, on whichever thread queues. Null stops it.
typedef void (*FileMgrTestIoObserver)(const wchar_t* path, uint32_t operation, uint64_t offset, uint32_t bytes);
void FileMgrTestObserveIo(FileMgrTestIoObserver observer);

// Gives every block kept from released buffers back to the heap, so that a test starts with none.
void FileMgrTestDropSpareBlocks();
