// The folder a template list shows and the names built in it. A list's path is "\" at the top
// of a type's templates and otherwise a folder path of the template store ending with a
// backslash; everything built here passes the store's name filter, so no name reaches outside
// the type's folder (no "..", drive, server or rooted names).
#pragma once

#include <cstddef>
#include <cstdint>

const size_t TEMPLATES_PATH_CHARS = 260;

// Makes `path` (TEMPLATES_PATH_CHARS) the top of the templates.
void TemplatesPathSetRoot(wchar_t* path);
bool TemplatesPathIsRoot(const wchar_t* path);

// Enters folder `dirPath` (a store folder's whole path): false, with `path` unchanged, when the
// store's filter refuses it or it would not fit.
bool TemplatesPathEnter(wchar_t* path, const wchar_t* dirPath);
// Goes up one folder; the top stays the top.
void TemplatesPathParent(wchar_t* path);

// The filter the store's enumerations take for `path`: empty at the top, else the path.
const wchar_t* TemplatesPathFilter(const wchar_t* path);

// The store name of `name` inside `path` into `out` (`outChars`), filtered as the store keeps
// names; false when nothing of `name` is left or it names a device.
bool TemplatesPathJoin(const wchar_t* path, const wchar_t* name, wchar_t* out, size_t outChars);
