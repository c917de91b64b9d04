#include "base/rtl/assertion.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/ospathparse.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

namespace {

// The length of the component at `path`, its trailing separator included.
size_t ComponentLength(const wchar_t* path) {
    size_t length = 0;
    while (path[length] && !IsSlash(path[length]))
        ++length;
    return path[length] ? length + 1 : length;
}

}  // namespace

bool PathMakeRelative(wchar_t* dst, uint32_t fromFlags, const wchar_t* from, uint32_t toFlags, const wchar_t* to,
                      size_t dstChars) {
    ASSERT(dst);
    ASSERT(from);
    ASSERT(to);
    ASSERT(dstChars);
    (void)toFlags;  // the target is taken whole, file name included
    dst[0] = 0;

    // The walk starts from the folder the relative path leads out of: a file's own name is no
    // part of it.
    wchar_t fromDir[MAX_PATH];
    if (fromFlags & PATH_REL_DIR)
        StrCopy(fromDir, from, MAX_PATH);
    else
        PathRemoveFilename(fromDir, from, MAX_PATH);

    // The common leading components, compared without regard to case.
    size_t prefixLength = 0;
    for (;;) {
        size_t fromLength = ComponentLength(fromDir + prefixLength);
        size_t toLength = ComponentLength(to + prefixLength);
        if (!fromLength || fromLength != toLength || StrCmpI(fromDir + prefixLength, to + prefixLength, fromLength))
            break;
        prefixLength += fromLength;
    }
    if (!prefixLength)
        return false;
    // A bare drive counts with its separator.
    if (prefixLength == 2 && fromDir[1] == L':')
        prefixLength = 3;

    // One ".." for every folder of `from` below the common part.
    const wchar_t* rest = StrLen(fromDir) > prefixLength ? fromDir + prefixLength : L"";
    if (IsSlash(rest[0]))
        ++rest;
    if (!rest[0])
        StrCat(dst, L".", dstChars);
    while (rest[0]) {
        size_t length = ComponentLength(rest);
        rest += length;
        StrCat(dst, rest[0] ? L"..\\" : L"..", dstChars);
    }

    // Then the target from the separator that ends the common part. A target that ends with the
    // common part (the path to itself, a bare drive counted with the separator it lacks) adds
    // nothing.
    size_t toLength = StrLen(to);
    if (prefixLength > toLength)
        prefixLength = toLength;
    if (prefixLength && IsSlash(to[prefixLength - 1]))
        --prefixLength;
    if (!to[prefixLength])
        return true;
    ASSERT_MSG(IsSlash(to[prefixLength]), "IsSlash(to[prefixLength])");
    StrCat(dst, to + prefixLength, dstChars);
    return true;
}
