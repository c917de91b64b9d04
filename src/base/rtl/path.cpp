#include "base/rtl/path.h"

#include "base/os/win32/exe/errdump/assertion.h"
#include "base/os/win32/ospath.h"

void PathRemoveFilename(wchar_t* dst, const wchar_t* src, size_t dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
    wchar_t drive[MAX_PATH];
    wchar_t dir[MAX_PATH];
    PathSplitPath(src, drive, dir, nullptr, nullptr);
    PathMakePath(dst, dstChars, drive, dir, nullptr, nullptr);
}

void PathGetProgramDir(wchar_t* dst, size_t dstChars) {
    wchar_t exe[MAX_PATH];
    PathGetExeName(exe, MAX_PATH);
    PathRemoveFilename(dst, exe, dstChars);
}
