// Path composition over the pieces that the OS layer's PathSplitPath and PathMakePath produce.
// Counts are in characters, include the terminator and must not be 0.
#pragma once

#include <cstddef>

// `src` with `ext` appended when it has no extension of its own, into `dst`. `dst` must not be `ext`.
void PathSetDefaultExt(wchar_t* dst, const wchar_t* src, const wchar_t* ext, size_t dstChars);

// `src` with its extension (if any) replaced by `ext`, into `dst`. `dst` must not be `ext`.
void PathSetExtension(wchar_t* dst, const wchar_t* src, const wchar_t* ext, size_t dstChars);

// The folder `dir` joined with the file name `name`, into `dst`, which may be either input.
void PathAddFilename(wchar_t* dst, const wchar_t* dir, const wchar_t* name, size_t dstChars);

// Drive and folder of the running executable, with a trailing separator.
void PathGetProgramDir(wchar_t* dst, size_t dstChars);

// File name and extension of `src`.
void PathCopyFileName(wchar_t* dst, const wchar_t* src, size_t dstChars);

// Drive, folder and file name of `src`: its extension dropped.
void PathRemoveExtension(wchar_t* dst, const wchar_t* src, size_t dstChars);

// Drive and folder of `src`: its file name dropped.
void PathRemoveFilename(wchar_t* dst, const wchar_t* src, size_t dstChars);
