/*
 * Creates and removes folders, tests and deletes files and runs wildcard searches through the Os
 * wrappers of Win32. Creating and removing work on a full path in a local buffer, which is cut at
 * its separators to reach the parents: from the root down when creating, from the leaf up when
 * removing. A search adds the matches of one folder to the array and then calls itself for the
 * subfolders. Errors travel in the thread's last error, which must be read before another system
 * call replaces it.
 */
#include "base/rtl/assertion.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/ospathparse.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

namespace {

// PathFindFiles raises the array's growth chunk to at least this.
const uint32_t PATH_FIND_CHUNK = 64;

// The full path of `path` into `full` (MAX_PATH characters), reduced to its folder with
// PATH_DIR_IS_FILE.
bool FullDirPath(wchar_t* full, const wchar_t* path, uint32_t flags) {
    if (!PathFromString(full, path, MAX_PATH))
        return false;
    if (flags & PATH_DIR_IS_FILE) {
        wchar_t file[MAX_PATH];
        // The copy keeps source and destination of the next call in separate buffers.
        StrCopy(file, full, MAX_PATH);
        PathRemoveFilename(full, file, MAX_PATH);
    }
    return true;
}

// Where the part of a full path after its root begins: leading separators and the first
// component (a drive, or a UNC server) are skipped.
size_t SkipRoot(const wchar_t* path) {
    // C:\a\b gives 2 and \\server\share\x gives 8, each the index of the separator after that
    // component.
    size_t i = 0;
    while (IsSlash(path[i]))
        ++i;
    while (path[i] && !IsSlash(path[i]))
        ++i;
    return i;
}

// Windows reports ERROR_ALREADY_EXISTS for a file as well as a folder, so the attributes decide
// which it is. The error comes in as an argument because this query may change the last error. A
// file in the way remains an error under all flags.
uint32_t CreateResult(uint32_t error, const wchar_t* path, uint32_t flags) {
    DWORD attributes = error == ERROR_ALREADY_EXISTS ? OsGetFileAttributes(path) : INVALID_FILE_ATTRIBUTES;
    bool existingDir = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (flags & PATH_DIR_WIN32_ERROR)
        return existingDir && !(flags & PATH_DIR_EXIST_FAILS) ? 0 : error;
    if (error == ERROR_ACCESS_DENIED)
        return PATH_CREATE_ACCESS_DENIED;
    if (error != ERROR_ALREADY_EXISTS || attributes == INVALID_FILE_ATTRIBUTES)
        return PATH_CREATE_FAILED;
    if (!existingDir)
        return PATH_CREATE_FILE_EXISTS;
    return (flags & PATH_DIR_EXIST_FAILS) ? PATH_CREATE_DIR_EXISTS : PATH_CREATE_OK;
}

// Windows lists both names in ordinary folders; descending into "." would search the same folder
// again without end.
bool IsDotEntry(const wchar_t* name) {
    return !StrCmp(name, L".") || !StrCmp(name, L"..");
}

// Whether an entry with `attributes` passes the hidden and system rules of `flags`.
bool PassesHiddenAndSystem(DWORD attributes, uint32_t flags) {
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) && !(flags & PATH_FIND_HIDDEN))
        return false;
    return !(attributes & FILE_ATTRIBUTE_SYSTEM) || (flags & PATH_FIND_SYSTEM);
}

// `folder` (empty or ending with a separator) joined with `name` into `dst` of MAX_PATH
// characters; false when it does not fit.
bool JoinName(wchar_t* dst, const wchar_t* folder, const wchar_t* name) {
    size_t folderLength = StrLen(folder);
    // The limit leaves room for the terminator: 200 + 59 characters fit, 200 + 60 do not.
    if (folderLength + StrLen(name) >= MAX_PATH)
        return false;
    StrCopy(dst, folder, MAX_PATH);
    StrCopy(dst + folderLength, name, MAX_PATH - folderLength);
    return true;
}

// Entries that fail the filters are passed over, and so is one whose joined path does not fit,
// without an error to the caller.
void AppendEntry(TArray<PathFindRecord>* array, const WIN32_FIND_DATAW& data, const wchar_t* folder, uint32_t flags) {
    bool isDir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (isDir ? (!(flags & PATH_FIND_DIR) || IsDotEntry(data.cFileName)) : !(flags & PATH_FIND_FILE))
        return;
    if (!PassesHiddenAndSystem(data.dwFileAttributes, flags))
        return;
    PathFindRecord record = {};
    if (!JoinName(record.path, folder, data.cFileName))
        return;
    record.kind = isDir ? PATH_FIND_DIR : PATH_FIND_FILE;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN)
        record.kind |= PATH_FIND_HIDDEN;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM)
        record.kind |= PATH_FIND_SYSTEM;
    // The cast comes before the shift because the high half has 32 bits; a high half of 1 and a
    // low half of 5 give 4294967301.
    record.size = uint64_t(data.nFileSizeHigh) << 32 | data.nFileSizeLow;
    record.lastWrite = uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
    array->Add(record);
}

}  // namespace

uint32_t PathCreateDirectory(const wchar_t* path, uint32_t flags) {
    wchar_t full[MAX_PATH];
    if (!FullDirPath(full, path, flags)) {
        DWORD error = GetLastError();
        if (!(flags & PATH_DIR_WIN32_ERROR))
            return PATH_CREATE_FAILED;
        // A last error of 0 would read as success, so a failure without a code gets one.
        return error ? error : ERROR_BAD_PATHNAME;
    }
    if (flags & PATH_DIR_ALL) {
        // Each folder along the way; a separator at the very end closes the path itself.
        for (size_t i = SkipRoot(full) + 1; full[i - 1] && full[i]; ++i) {
            // For C:\a\b the scan starts at index 3, behind the root's separator, and stops at
            // index 4 to create C:\a. The last folder is left to the call after the loop, and of
            // several separators in a row only the last one counts.
            if (!IsSlash(full[i]) || !full[i + 1] || IsSlash(full[i + 1]))
                continue;
            wchar_t saved = full[i];
            full[i] = 0;
            // The result is ignored because parents that exist fail here as a matter of course; a
            // real failure shows when the final folder is created.
            OsCreateDirectory(full, nullptr);
            full[i] = saved;
        }
    }
    if (OsCreateDirectory(full, nullptr))
        return 0;
    return CreateResult(GetLastError(), full, flags);
}

void PathRemoveDirectory(const wchar_t* path, uint32_t flags) {
    wchar_t full[MAX_PATH];
    if (!FullDirPath(full, path, flags))
        return;
    // Parents are removed up to the root, never the root itself.
    size_t rootLength = PathDriveLength(full);
    for (;;) {
        DWORD attributes = OsGetFileAttributes(full);
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != FILE_ATTRIBUTE_DIRECTORY)
            return;
        // Windows refuses to remove a folder with contents, and that refusal ends the climb.
        if (!OsRemoveDirectory(full) || !(flags & PATH_DIR_ALL))
            return;
        size_t length = StrLen(full);
        size_t cut = length;
        // The three loops drop closing separators, then the last name, then the separators before
        // it. With a root length of 2, C:\a\b goes from 6 to 5 to 4 characters, leaving C:\a; the
        // next round reaches the root and returns.
        while (cut > rootLength && IsSlash(full[cut - 1]))
            --cut;
        while (cut > rootLength && !IsSlash(full[cut - 1]))
            --cut;
        while (cut > rootLength && IsSlash(full[cut - 1]))
            --cut;
        if (cut <= rootLength || cut >= length)
            return;
        full[cut] = 0;
    }
}

bool PathDeleteFile(const wchar_t* path) {
    return OsDeleteFile(path) != FALSE;
}

bool PathIsFile(const wchar_t* path) {
    DWORD attributes = OsGetFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void PathFindFiles(TArray<PathFindRecord>* array, const wchar_t* pattern, uint32_t flags) {
    if (array->Chunk() < PATH_FIND_CHUNK)
        array->SetChunk(PATH_FIND_CHUNK);
    wchar_t folder[MAX_PATH];
    PathRemoveFilename(folder, pattern, MAX_PATH);

    WIN32_FIND_DATAW data;
    HANDLE find = OsFindFirstFile(pattern, &data);
    // Kept now because the calls below overwrite the last error.
    DWORD searchError = find == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            AppendEntry(array, data, folder, flags);
        } while (OsFindNextFile(find, &data));
        FindClose(find);
    } else if (searchError != ERROR_FILE_NOT_FOUND && searchError != ERROR_PATH_NOT_FOUND) {
        LogMsgUnicode(2, L"PathFindFiles(%s) failed %#x", pattern, unsigned(searchError));
    }

    if ((flags & PATH_FIND_RECURSE) || StrStr(pattern, L"**")) {
        wchar_t all[MAX_PATH];
        // A second search with "*" is needed because the name pattern filters folders too: "*.txt"
        // would not find "sub".
        HANDLE subFind = JoinName(all, folder, L"*") ? OsFindFirstFile(all, &data) : INVALID_HANDLE_VALUE;
        if (subFind != INVALID_HANDLE_VALUE) {
            const wchar_t* namePattern = PathGetFileName(pattern);
            do {
                // A linked folder may lead back above itself: the search would never end.
                if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                        FILE_ATTRIBUTE_DIRECTORY ||
                    IsDotEntry(data.cFileName) || !PassesHiddenAndSystem(data.dwFileAttributes, flags))
                    continue;
                wchar_t subFolder[MAX_PATH];
                wchar_t subPattern[MAX_PATH];
                // The extra 1 is room for the separator added next, which JoinName expects at the
                // end of a folder.
                if (JoinName(subFolder, folder, data.cFileName) && StrLen(subFolder) + 1 < MAX_PATH) {
                    StrCat(subFolder, L"\\", MAX_PATH);
                    // `data` and `subFind` are local to each call, so the search here resumes
                    // where it was; one find handle stays open per level.
                    if (JoinName(subPattern, subFolder, namePattern))
                        PathFindFiles(array, subPattern, flags);
                }
            } while (OsFindNextFile(subFind, &data));
            FindClose(subFind);
        }
    }
    // The nested calls set errors of their own, so the caller gets the one for the pattern it
    // passed, or ERROR_SUCCESS when that matched.
    SetLastError(searchError);
}
