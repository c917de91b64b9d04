// The product's registry folder, "Software\Tulvanic\Kestravel", and the values the program keeps
// there: the install path, the installation disc's folder, the territory and the installed
// chapters. A per-machine installation keeps them under HKEY_LOCAL_MACHINE, a per-user one under
// HKEY_CURRENT_USER; the user's hive is read first, and values are written into the hive that
// holds the install path. Called by start-up, the installer, the download front end and the UI;
// every operation but the folder's set-up requires the folder to be set up first.
#pragma once

#include <cstddef>
#include <cstdint>

// Install scopes: where a value was found or written, and whom an install action is for.
// The shell's headers (docobj.h) define both names as macros of the same values.
#ifndef INSTALL_SCOPE_MACHINE
const uint32_t INSTALL_SCOPE_MACHINE = 1;  // HKEY_LOCAL_MACHINE, the all-users folders
const uint32_t INSTALL_SCOPE_USER = 2;     // HKEY_CURRENT_USER, the user's folders
#endif

// Builds the registry folder from the maker's and the product's names; once, at start-up, for
// the installer's set-up.
void InstallRegistryFolderInit();

// The registry folder's key path, for the installer's own keys.
const wchar_t* InstallGetRegistryFolder();

// Reads the text value `valueName` of `keyPath` into `dest` of `chars` characters: the user's when
// it is not empty, else the machine's. `*scope` receives the scope it came from, or 0 (with an
// empty `dest`) when neither hive holds a non-empty value.
void InstallReadValue(size_t chars, wchar_t* dest, const wchar_t* keyPath, const wchar_t* valueName,
                      uint32_t* scope);

// The installed executable's full path ("Path") into `dest`. False, with `dest` emptied, when the
// value is missing or no full path can be formed from it.
bool InstallGetPath(size_t chars, wchar_t* dest);

// The installation disc's content folder ("CD") as stored; empty when missing.
void InstallGetCdPath(wchar_t* dest, size_t chars);

// The territory number ("Territory"), the user's before the machine's; -1 when neither hive holds
// one as a 32-bit number.
int32_t InstallGetTerritory();

// Stores the territory number into the hive that holds the install path; nothing without one.
void InstallSetTerritory(int32_t territory);

// Records chapter `chapter` as installed (a value "Chapter <n>" holding "1") in the hive that
// holds the install path; nothing without one.
void InstallSetChapter(int32_t chapter);
