// The install folder: its default, the modal folder-chooser dialog with the shell's folder tree,
// and the checks of a chosen folder (can it be created and written, is there room). A chosen
// folder always ends in the localised product name. Called by the download front end's native
// install screens, on their thread.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// The default install folder into `directory` of `chars` characters: the recorded installation's
// folder, else the program's own folder (unless it runs as the setup program), else the first of
// Program Files, Documents and the registry's Program Files folder, with the product name, that
// can be prepared; else "C:\" with the product name.
void InstallGetDefaultFolder(size_t chars, wchar_t* directory);

// Runs the folder chooser modally with `path` (`chars` characters) proposed. True, with the
// chosen folder in `path`, when the player confirmed a folder that passed InstallCheckFolder.
bool InstallBrowseFolder(wchar_t* path, size_t chars);

// Whether the folder `path` (of `chars` characters; made a full path in place) can take the
// installation. When not, tells the player in a message box owned by `owner` (null: the most
// recently created native window) and answers false. Leaves no folder behind that it created.
bool InstallCheckFolder(HWND owner, size_t chars, wchar_t* path);

// Creates the folder `path` with every missing folder along it and proves that a file can be
// written there. Answers 0, with the full path in `fullPath` (`chars` characters), or a Win32
// error (3 for an empty path) with `fullPath` emptied.
uint32_t InstallPrepareFolder(size_t chars, const wchar_t* path, wchar_t* fullPath);
