/*
 * Builds new paths by splitting one into drive, folder, name and extension and joining the wanted
 * pieces again. Inputs are copied to local buffers of MAX_PATH characters before the destination
 * is written, which is what lets source and destination share a buffer. Only the `ext` arguments
 * are used in place.
 */
#include "base/rtl/path.h"

#include "base/rtl/assertion.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/str.h"

namespace {

// The pieces of one path; each holds what PathSplitPath may write.
struct PathPieces {
    wchar_t drive[MAX_PATH];
    wchar_t dir[MAX_PATH];
    wchar_t fname[MAX_PATH];
    wchar_t ext[MAX_PATH];
};

void CheckArguments(const wchar_t* dst, const wchar_t* src, size_t dstChars) {
    ASSERT(dst);
    ASSERT(src);
    ASSERT(dstChars);
}

// The pieces are split from a copy, so that `dst` may be the buffer `src` lies in.
void Split(const wchar_t* src, PathPieces* pieces) {
    wchar_t copy[MAX_PATH];
    StrCopy(copy, src, MAX_PATH);
    PathSplitPath(copy, pieces->drive, pieces->dir, pieces->fname, pieces->ext);
}

}  // namespace

void PathSetDefaultExt(wchar_t* dst, const wchar_t* src, const wchar_t* ext, size_t dstChars) {
    CheckArguments(dst, src, dstChars);
    // `ext` is not copied, so it would be overwritten while the result is being written.
    ASSERT(dst != ext);
    PathPieces pieces;
    Split(src, &pieces);
    // The path's own extension wins: Kv.exe stays as it is, while Kv takes `ext`.
    PathMakePath(dst, dstChars, pieces.drive, pieces.dir, pieces.fname, pieces.ext[0] ? pieces.ext : ext);
}

void PathSetExtension(wchar_t* dst, const wchar_t* src, const wchar_t* ext, size_t dstChars) {
    CheckArguments(dst, src, dstChars);
    ASSERT(dst != ext);
    PathPieces pieces;
    Split(src, &pieces);
    // An empty `ext` removes the last extension, turning a.b.c into a.b.
    PathMakePath(dst, dstChars, pieces.drive, pieces.dir, pieces.fname, ext);
}

void PathAddFilename(wchar_t* dst, const wchar_t* dir, const wchar_t* name, size_t dstChars) {
    CheckArguments(dst, dir, dstChars);
    ASSERT(name);
    // Copies first: `dst` may be the buffer of either input.
    wchar_t dirCopy[MAX_PATH];
    wchar_t nameCopy[MAX_PATH];
    StrCopy(dirCopy, dir, MAX_PATH);
    StrCopy(nameCopy, name, MAX_PATH);
    // No separate drive is passed, as any drive letter is still part of the folder text.
    PathMakePath(dst, dstChars, nullptr, dirCopy, nameCopy, nullptr);
}

void PathGetProgramDir(wchar_t* dst, size_t dstChars) {
    wchar_t exe[MAX_PATH];
    PathGetExeName(exe, MAX_PATH);
    // `dst` and its size are checked in PathRemoveFilename, after the executable's name has been
    // fetched.
    PathRemoveFilename(dst, exe, dstChars);
}

void PathCopyFileName(wchar_t* dst, const wchar_t* src, size_t dstChars) {
    CheckArguments(dst, src, dstChars);
    PathPieces pieces;
    Split(src, &pieces);
    PathMakePath(dst, dstChars, nullptr, nullptr, pieces.fname, pieces.ext);
}

void PathRemoveExtension(wchar_t* dst, const wchar_t* src, size_t dstChars) {
    CheckArguments(dst, src, dstChars);
    PathPieces pieces;
    Split(src, &pieces);
    PathMakePath(dst, dstChars, pieces.drive, pieces.dir, pieces.fname, nullptr);
}

void PathRemoveFilename(wchar_t* dst, const wchar_t* src, size_t dstChars) {
    CheckArguments(dst, src, dstChars);
    PathPieces pieces;
    Split(src, &pieces);
    PathMakePath(dst, dstChars, pieces.drive, pieces.dir, nullptr, nullptr);
}
