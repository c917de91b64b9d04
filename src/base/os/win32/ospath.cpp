#include "base/os/win32/ospath.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/ospathparse.h"
#include "base/rtl/log.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

namespace {

// CSIDL_PERSONAL: the user's Documents folder.
const int PATH_FOLDER_PERSONAL = 5;
// File names and extensions that PathSplitPath keeps.
const size_t PATH_PART_MAX = 256;

// Copies `count` characters of `src` to `dst` (MAX_PATH characters), cut to fit and terminated.
void CopyPart(wchar_t* dst, const wchar_t* src, size_t count, size_t limit = MAX_PATH - 1) {
    if (!dst)
        return;
    if (count > limit)
        count = limit;
    for (size_t i = 0; i < count; ++i)
        dst[i] = src[i];
    dst[count] = 0;
}

// The full path of the terminated path `source` into `dst`; false, with `dst` emptied, when the
// system cannot make it or it does not fit.
bool FullPathOf(wchar_t* dst, const wchar_t* source, size_t dstChars) {
    DWORD chars = dstChars < MAXDWORD ? DWORD(dstChars) : MAXDWORD;
    DWORD length = OsGetFullPathName(source, chars, dst, nullptr);
    if (length == 0 || length >= chars) {
        dst[0] = 0;
        return false;
    }
    return true;
}

// Appends `count` characters of `src` at `*end` with '/' made '\', without passing `last`.
void AppendPiece(wchar_t** end, wchar_t* last, const wchar_t* src, size_t count) {
    for (size_t i = 0; i < count && *end < last; ++i)
        *(*end)++ = src[i] == L'/' ? L'\\' : src[i];
}

}  // namespace

bool PathFromString(wchar_t* dst, const wchar_t* src, size_t dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    wchar_t source[MAX_PATH];
    if (StrCopyLen(source, src, MAX_PATH) != StrLen(src)) {
        dst[0] = 0;
        return false;
    }
    return FullPathOf(dst, source, dstChars);
}

bool PathFromStringInDir(wchar_t* dst, const wchar_t* src, size_t dstChars, const wchar_t* baseDir) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    ASSERT_MSG(baseDir, "dir");
    // The base is joined with the path here, never made the current folder, which is the whole
    // process's: another thread would resolve against it meanwhile. It must name a folder, as it
    // had to when it was made current.
    wchar_t base[MAX_PATH];
    DWORD attributes = PathFromString(base, baseDir, MAX_PATH) ? OsGetFileAttributes(base) : INVALID_FILE_ATTRIBUTES;
    if (!src[0] || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        dst[0] = 0;
        return false;
    }
    // What the system does with a current folder: a full path (a drive with its root, or a UNC
    // path) stands alone, and so does a path on another drive without its root, which takes
    // that drive's own folder; a rooted path takes the base's drive; the rest follows the base.
    size_t baseDrive = PathDriveLength(base);
    bool onDrive = src[0] && src[1] == L':';
    bool baseDriveToo = onDrive && baseDrive == 2 && !StrCmpI(base, src, 1);
    wchar_t joined[2 * MAX_PATH];
    if (PathUncRootLength(src) || (onDrive && (IsSlash(src[2]) || !baseDriveToo))) {
        StrCopy(joined, src, std::size(joined));
    } else if (IsSlash(src[0])) {
        StrCopy(joined, base, baseDrive + 1);
        StrCat(joined, src, std::size(joined));
    } else {
        StrCopy(joined, base, std::size(joined));
        if (!IsSlash(joined[StrLen(joined) - 1]))
            StrCat(joined, L"\\", std::size(joined));
        StrCat(joined, onDrive ? src + 2 : src, std::size(joined));
    }
    return FullPathOf(dst, joined, dstChars);
}

void PathGetExeName(wchar_t* dst, size_t dstChars) {
    ASSERT(dst);
    ASSERT(dstChars);
    wchar_t module[MAX_PATH];
    DWORD length = OsGetModuleFileName(nullptr, module, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        LogMsg(2, "GetModuleName() failed %#x", unsigned(GetLastError()));
        dst[0] = 0;
        return;
    }
    if (!PathFromString(dst, module, dstChars))
        LogMsg(2, "GetFullPathName() failed %#x", unsigned(GetLastError()));
}

size_t PathGetPersonalDir(wchar_t* dst, size_t dstChars) {
    ASSERT_MSG(dstChars >= MAX_PATH, "chars>=MAX_PATH");
    DWORD length = OsGetSpecialFolderPath(nullptr, dst, PATH_FOLDER_PERSONAL, TRUE);
    if (length == 0 || length >= MAX_PATH) {
        LogMsg(2, "GetPersonalDir() failed %#x", unsigned(GetLastError()));
        dst[0] = 0;
        return 0;
    }
    return length;
}

void PathGetTempDir(wchar_t* dst, size_t dstChars) {
    ASSERT(dst);
    ASSERT(dstChars);
    DWORD chars = dstChars < MAXDWORD ? DWORD(dstChars) : MAXDWORD;
    DWORD length = OsGetTempPath(chars, dst);
    if (length == 0 || length >= chars)
        StrCopy(dst, L"C:\\temp\\", dstChars);
}

bool PathSetWorkingDirToProgram() {
    wchar_t dir[MAX_PATH];
    PathGetProgramDir(dir, MAX_PATH);
    return dir[0] && OsSetCurrentDirectory(dir);
}

bool PathIsRelative(const wchar_t* path) {
    if (!path[0])
        return true;
    return !IsSlash(path[0]) && path[1] != L':';
}

bool PathIsPlainRelative(const wchar_t* path) {
    if (!*path || !PathIsRelative(path))
        return false;
    for (const wchar_t* at = path; *at; ++at) {
        if (*at == L':')
            return false;
        if (at[0] == L'.' && at[1] == L'.' && (at == path || IsSlash(at[-1])))
            return false;
    }
    return true;
}

const wchar_t* PathGetFileName(const wchar_t* path) {
    const wchar_t* name = path + PathUncRootLength(path);
    for (const wchar_t* ch = name; *ch; ++ch) {
        if (IsSlash(*ch) || *ch == L':')
            name = ch + 1;
    }
    return name;
}

const wchar_t* PathGetExtension(const wchar_t* path) {
    const wchar_t* name = PathGetFileName(path);
    const wchar_t* dot = StrChrR(name, L'.');
    return dot ? dot : name + StrLen(name);
}

void PathSplitPath(const wchar_t* path, wchar_t* drive, wchar_t* dir, wchar_t* fname, wchar_t* ext) {
    ASSERT(path != drive);
    ASSERT(path != dir);
    ASSERT(path != fname);
    ASSERT(path != ext);
    size_t driveLength = PathDriveLength(path);
    CopyPart(drive, path, driveLength);

    const wchar_t* rest = path + driveLength;
    const wchar_t* name = rest;
    for (const wchar_t* ch = rest; *ch; ++ch) {
        if (IsSlash(*ch))
            name = ch + 1;
    }
    CopyPart(dir, rest, size_t(name - rest));
    size_t nameLength = StrLen(name);
    if (const wchar_t* dot = StrChrR(name, L'.')) {
        CopyPart(fname, name, size_t(dot - name), PATH_PART_MAX);
        CopyPart(ext, dot, nameLength - size_t(dot - name), PATH_PART_MAX);
    } else {
        CopyPart(fname, name, nameLength, PATH_PART_MAX);
        CopyPart(ext, L"", 0);
    }
}

void PathMakePath(wchar_t* path, size_t pathChars, const wchar_t* drive, const wchar_t* dir, const wchar_t* fname,
                  const wchar_t* ext) {
    ASSERT(path != drive);
    ASSERT(path != dir);
    ASSERT(path != fname);
    ASSERT(path != ext);
    ASSERT(pathChars);
    wchar_t* end = path;
    wchar_t* last = path + pathChars - 1;
    if (drive && drive[0]) {
        size_t length = StrLen(drive);
        ASSERT_MSG(!IsSlash(drive[length - 1]), "!IsSlash(path[-1])");
        AppendPiece(&end, last, drive, length);
    }
    if (dir && dir[0]) {
        size_t length = StrLen(dir);
        AppendPiece(&end, last, dir, length);
        if (!IsSlash(dir[length - 1]))
            AppendPiece(&end, last, L"\\", 1);
    }
    if (fname && fname[0]) {
        const wchar_t* name = IsSlash(fname[0]) ? fname + 1 : fname;
        AppendPiece(&end, last, name, StrLen(name));
    }
    if (ext && ext[0]) {
        if (ext[0] != L'.')
            AppendPiece(&end, last, L".", 1);
        AppendPiece(&end, last, ext, StrLen(ext));
    }
    *end = 0;
}
