// The file API: how every module reads and writes files. A file is a stream of the local archive,
// addressed by a numeric file id and a stream byte, or a disk file addressed by path. Since many
// interfaces take a path, a file id travels as a path too: a short wide name whose characters are
// all 256 or above (FileMakeIdName), which no real path starts with. Ids without an archive go to
// the default archive. The API checks arguments and keeps per-handle state; the file manager
// (base/rtl/exe/filemgr.h) does the work. Handles are closed with HandleClose.
//
// Reading a whole text file by path, in whatever encoding it was saved (UTF-16 either way, or the
// ANSI code page):
//     uint32_t error;
//     HFile file = FileOpen(path, FILE_OPEN_READ, &error);   // null with error 2: not found
//     if (file) {
//         uint32_t bytes;
//         const wchar_t* text = FileLockText(file, &bytes);  // text[0] is U+FEFF unless no text
//         ... the bytes / 2 - 1 characters from text + 1 (stop early at a 0) ...
//         FileUnlockData(file, text);
//         HandleClose(file);
//     }
#pragma once

#include <cstdint>
#include <source_location>

#include "base/rtl/exe/filemgr.h"
#include "base/rtl/handle.h"

typedef HHandle HFile;
typedef HHandle HArchive;

// The access key of HFile and HArchive handles.
const uint32_t FILE_HANDLE_KEY = HandleKey("file");

// Error code: no archive (also a fatal assertion). The other codes are the file manager's.
const uint32_t FILE_ERROR_NO_ARCHIVE = 1;

// --- File-id names ---

// Characters of the longest file-id name, terminator included.
const uint32_t FILE_ID_NAME_CHARS = 4;
// The largest file id a file-id name holds (ids start at 1).
const uint32_t FILE_ID_NAME_LAST = 65280u * 65280u;

// The name of `fileId` (non-zero), respectively of its stream `stream`, into `out` of
// FILE_ID_NAME_CHARS characters.
void FileMakeIdName(uint32_t fileId, wchar_t* out);
void FileMakeIdNameStream(uint32_t fileId, uint8_t stream, wchar_t* out);

// The file id of an id name, its stream in `*stream` unless null; 0 for any other name.
uint32_t ExtractArchiveFileId(const wchar_t* name, uint8_t* stream);

// A heap copy of `name` for messages, an id name shown as its id in hexadecimal; free it with MemFree.
wchar_t* FileMakeDisplayName(const wchar_t* name);

// --- Opening: each answers a handle, or null with the error code in `*error` (which may be null) ---

// An id name opens that stream in the default archive; any other path opens that disk file, made
// a full path first (FILE_ERROR_BAD_PATH when it cannot be). Flags are FILE_OPEN_ (filemgr.h).
// Stream 0 of an archive file opened to read and not there is reported missing (logmissing.h), as
// asked for by `caller`.
HFile FileOpen(const wchar_t* path, uint32_t flags, uint32_t* error,
               const std::source_location& caller = std::source_location::current());

// Stream 0 of `fileId` in the default archive, reported missing as FileOpen does.
HFile FileOpenId(uint32_t fileId, uint32_t flags, uint32_t* error,
                 const std::source_location& caller = std::source_location::current());

// Stream `stream` of `fileId` in `archive`, or in the default archive when it is null. The file may
// not ask for read or write access that the archive lacks.
HFile FileOpenArchiveId(HArchive archive, uint32_t fileId, uint8_t stream, uint32_t flags, uint32_t* error);

// Opens, repairs or (with FILE_OPEN_WRITE) creates the archive at the disk path `path`; `progress`
// (may be null) is told how a repair goes. FILE_ERROR_NOT_ARCHIVE when the file is none and cannot
// become one.
HArchive ArchiveOpen(const wchar_t* path, uint32_t flags, uint32_t* error, ArchiveProgressProc progress);

// Makes `archive` the default archive; for threads without a property context.
void ArchiveSetDefault(HArchive archive);

// --- Reading and writing ---

// Whether the read started at open has finished; the file must be open with FILE_OPEN_READ.
bool FileIsReady(HFile file);

// Locks the whole contents, waiting for the read when needed, and answers them with their size.
// Unreadable contents (a failed read, a corrupt stream) answer 0 bytes; FileHasFailed tells.
const void* FileLockData(HFile file, uint32_t* bytes);

// FileLockData, then the contents as UTF-16 text beginning with U+FEFF and followed by a 0
// character; `*bytes` counts the mark, not the 0. UTF-16 in either byte order with its mark and
// ANSI text arrive so; contents holding a zero byte are not converted and lack the mark
// (FileMgrMakeText). End the lock with FileUnlockData.
const wchar_t* FileLockText(HFile file, uint32_t* bytes);

// Ends one lock of `file`'s contents; every lock must end before the handle's last close.
void FileUnlockData(HFile file, const void* data);

// Replaces the whole contents (the file must be open with FILE_OPEN_WRITE); they reach the disk in
// the background, before the last close of the file returns. False, writing nothing, once a write
// of the file or its archive has failed.
bool FileWrite(HFile file, const void* data, uint32_t bytes);

// Whether a read or write of the file (or of its archive) failed, or its contents were corrupt.
bool FileHasFailed(HFile file);

// The last-write time, as a file time, of the disk file or archive when it was opened.
uint64_t FileGetTime(HFile file);

// The file manager's object behind a file or archive handle (FmStandalone or FmArchive), for
// callers that drive the file manager directly.
void* FileGetObject(HHandle fileOrArchive);

// --- Archive contents: a null archive is the default archive ---

// Whether the archive holds a non-empty stream `stream` of `fileId`, respectively the stream an id
// name names.
bool FileExistsId(HArchive archive, uint32_t fileId, uint8_t stream);
bool FileExistsIdName(HArchive archive, const wchar_t* name);

// Deletes `fileId`; false when absent.
bool FileDeleteId(HArchive archive, uint32_t fileId);

// An id name deletes that id from the default archive (FILE_ERROR_NOT_FOUND when absent); any
// other path deletes that disk file.
bool FileDelete(const wchar_t* path, uint32_t* error);

// The lowest and highest ids naming the same stored data as `fileId`; both 0 and false when absent.
bool FileGetLinkRange(HArchive archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest);

// Turns automatic commits of changes on or off; either way commits what is pending.
void FileSetAutoCommit(HArchive archive, bool on);
