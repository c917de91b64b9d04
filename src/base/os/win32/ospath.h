// Paths on the Windows side: full paths and folder queries, splitting and joining, directories,
// file searches and relative paths. Paths are UTF-16; both '\' and '/' separate when a path is
// read, and paths built here use '\'. Counts are in characters and include the terminator.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"

// Characters of a path, terminator included (the Windows value).
#ifndef MAX_PATH
#define MAX_PATH 260
#endif

// --- Full paths and folders ---

// The full path of `src` into `dst` (which may be `src`). False, with `dst` emptied, when the
// system cannot make it, it is empty or it does not fit.
bool PathFromString(wchar_t* dst, const wchar_t* src, size_t dstChars);

// PathFromString with `baseDir` standing for the current folder, which stays as it is (any thread
// may call it). False, with `dst` emptied, when `baseDir` names no folder or no full path results.
bool PathFromStringInDir(wchar_t* dst, const wchar_t* src, size_t dstChars, const wchar_t* baseDir);

// The full path of the running executable; empty after a failure, which is logged.
void PathGetExeName(wchar_t* dst, size_t dstChars);

// The user's Documents folder, created when missing; answers its length. `dstChars` must be at
// least MAX_PATH. 0 with `dst` emptied when it cannot be had (logged).
size_t PathGetPersonalDir(wchar_t* dst, size_t dstChars);

// The temporary folder, ending with a separator; "C:\temp\" when the system has none that fits.
void PathGetTempDir(wchar_t* dst, size_t dstChars);

// Makes the program's folder the current folder; false when that fails.
bool PathSetWorkingDirToProgram();

// --- Parts of a path ---

// True for an empty path and one that neither starts with a separator nor names a drive.
bool PathIsRelative(const wchar_t* path);

// True for a name that stays below the folder it is taken from: not empty, relative, with no drive,
// no ':' anywhere and no ".." part. Downloaded files name their neighbours so.
bool PathIsPlainRelative(const wchar_t* path);

// The part after the last separator or ':' (a UNC root \\server\share counts as a whole).
const wchar_t* PathGetFileName(const wchar_t* path);

// The last '.' of the file name, or its terminator when it has none.
const wchar_t* PathGetExtension(const wchar_t* path);

// Splits `path` into its drive (a drive letter with ':' or a UNC root), folder (ending with a
// separator), file name and extension (from the '.' on); file name and extension keep at most
// 256 characters. Each output is optional, holds MAX_PATH characters and must not be `path`.
void PathSplitPath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext);

// Joins the pieces PathSplitPath makes (each optional) into `path` of `pathChars` characters,
// adding the separator after the folder and the '.' before the extension where missing, with
// '/' turned into '\'. The drive must not end with a separator.
void PathMakePath(wchar_t* path, size_t pathChars, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                  const wchar_t* ext);

// --- Directories and files ---

// Flags of PathCreateDirectory and PathRemoveDirectory.
const uint32_t PATH_DIR_ALL = 1;          // create every missing folder / also remove emptied parents
const uint32_t PATH_DIR_EXIST_FAILS = 2;  // an existing folder is an error
const uint32_t PATH_DIR_WIN32_ERROR = 4;  // answer Win32 error codes
const uint32_t PATH_DIR_IS_FILE = 8;      // the path names a file; its folder is meant

// Result codes of PathCreateDirectory without PATH_DIR_WIN32_ERROR.
const uint32_t PATH_CREATE_OK = 0;
const uint32_t PATH_CREATE_FAILED = 1;
const uint32_t PATH_CREATE_ACCESS_DENIED = 2;
const uint32_t PATH_CREATE_FILE_EXISTS = 3;
const uint32_t PATH_CREATE_DIR_EXISTS = 4;  // only with PATH_DIR_EXIST_FAILS

// Creates the folder `path`; answers one of the codes above, or with PATH_DIR_WIN32_ERROR the
// Win32 error (0 for success and, unless PATH_DIR_EXIST_FAILS, for a folder that exists).
uint32_t PathCreateDirectory(const wchar_t* path, uint32_t flags);

// Removes the empty folder `path` (never through a reparse point) and, with PATH_DIR_ALL, the
// parents that become empty.
void PathRemoveDirectory(const wchar_t* path, uint32_t flags);

// True when the file was deleted.
bool PathDeleteFile(const wchar_t* path);

// True when `path` exists and is not a folder.
bool PathIsFile(const wchar_t* path);

// --- Searching ---

// Kinds of a found entry, also the flags of PathFindFiles.
const uint32_t PATH_FIND_FILE = 1;
const uint32_t PATH_FIND_DIR = 2;
const uint32_t PATH_FIND_HIDDEN = 4;
const uint32_t PATH_FIND_SYSTEM = 8;
const uint32_t PATH_FIND_RECURSE = 0x10;  // flag only: descend into subfolders

struct PathFindRecord {
    uint32_t kind;                // PATH_FIND_FILE or PATH_FIND_DIR, with HIDDEN and SYSTEM
    uint64_t size;                // bytes
    uint64_t lastWrite;           // file time: 100 ns units since 1601-01-01
    wchar_t path[MAX_PATH];       // the searched folder joined with the entry's name
};

// Appends to `array` the entries that match `pattern` (a folder and a name with wildcards) and
// `flags`: files and folders only when asked for, hidden and system entries only when asked
// for, never "." and "..". With PATH_FIND_RECURSE, or "**" in the pattern, subfolders are
// searched with the same name pattern, each folder's entries before its subfolders'; a linked
// folder (a reparse point) is listed but not searched.
void PathFindFiles(TArray<PathFindRecord>* array, const wchar_t* pattern, uint32_t flags);

// --- Relative paths ---

// Flag of PathMakeRelative: `from` is a folder (otherwise its file name is dropped).
const uint32_t PATH_REL_DIR = 2;

// The path that leads from `from` to `to` ("..\c\d.txt" from the folder C:\a\b to C:\a\c\d.txt)
// into `dst`. False, with `dst` empty, when the two share no leading part (other drives).
bool PathMakeRelative(wchar_t* dst, uint32_t fromFlags, const wchar_t* from, uint32_t toFlags, const wchar_t* to,
                      size_t dstChars);
