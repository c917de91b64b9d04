// How this layer reads paths: the separators and the extent of a UNC root. Shared by the path
// sources of the OS layer only.
#pragma once

#include <cstddef>

inline bool IsSlash(wchar_t ch) {
    return ch == L'\\' || ch == L'/';
}

// The length of the UNC root at the start of `path` (two separators, the server, a separator and
// the share, ending before the separator after the share or at the end); 0 when there is none.
inline size_t PathUncRootLength(const wchar_t* path) {
    if (!IsSlash(path[0]) || !IsSlash(path[1]))
        return 0;
    size_t i = 2;
    while (path[i] && !IsSlash(path[i]))
        ++i;
    if (!path[i])
        return i;
    ++i;
    while (path[i] && !IsSlash(path[i]))
        ++i;
    return i;
}

// The length of the drive part: a UNC root, or a letter and ':'; 0 for none.
inline size_t PathDriveLength(const wchar_t* path) {
    if (size_t unc = PathUncRootLength(path))
        return unc;
    return path[0] && path[1] == L':' ? 2 : 0;
}
