// Path composition over the pieces that the OS layer's PathSplitPath and PathMakePath produce.
// Counts are in characters and include the terminator.
#pragma once

#include <cstddef>

// Drive and folder of `src` (the file name dropped), into `dst` of `dstChars` characters.
// Interim: the first two members of the path functions, which the OS layer needs now.
void PathRemoveFilename(wchar_t* dst, const wchar_t* src, size_t dstChars);

// Drive and folder of the running executable, with a trailing separator.
void PathGetProgramDir(wchar_t* dst, size_t dstChars);
