// Install integration: the program installs, updates and uninstalls itself. This module holds the
// fifteen localised install strings, the registration of the product with Windows (registry
// folder, uninstall entry, Start-menu and desktop shortcuts with web links), the reversible list of
// install actions that performs and undoes all of it, the administrator check with the elevated
// restart, the self-deleting uninstall script and the per-user data folder. Start-up and the
// download front end's native install screens drive it, one operation at a time.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <cstdint>

// --- Install strings ---

// Indexes of the install strings.
const uint32_t INSTALL_STR_PRODUCT_NAME = 0;     // folder and shortcut names, captions, "DisplayName"
const uint32_t INSTALL_STR_LOCATION = 1;         // install-folder dialog: label of the path edit
const uint32_t INSTALL_STR_FOLDERS = 2;          // install-folder dialog: label of the folder tree
const uint32_t INSTALL_STR_SELECT_FOLDER = 3;    // install-folder dialog: caption
const uint32_t INSTALL_STR_INVALID_FOLDER = 4;   // a bad path; the caption of folder-check messages
const uint32_t INSTALL_STR_CANNOT_CREATE = 5;    // folder cannot be created; administrator check
const uint32_t INSTALL_STR_OK = 6;
const uint32_t INSTALL_STR_CANCEL = 7;
const uint32_t INSTALL_STR_PROGRAM_FILES = 8;    // not used by the installer
const uint32_t INSTALL_STR_WEB_SITE = 9;         // name of the web-site link
const uint32_t INSTALL_STR_SUPPORT_SITE = 10;    // name of the support-site link
const uint32_t INSTALL_STR_WEB_ADDRESS = 11;     // address of the product's web site
const uint32_t INSTALL_STR_SUPPORT_ADDRESS = 12; // address of the support page
const uint32_t INSTALL_STR_DISK_SPACE = 13;      // two %u: required and available megabytes
const uint32_t INSTALL_STR_UNINSTALLED = 14;     // shown after uninstalling
const uint32_t INSTALL_STRINGS = 15;

// Keeps the fifteen 8-bit strings (in the user's code page; the table stays the caller's and must
// live as long as the program) and the game's identifier, widens string 0 into the localised
// product name and sets up the product's registry folder. Once, at start-up, before any other
// operation of this module.
void InstallInit(const char* const strings[INSTALL_STRINGS], const GUID& gameId);

// The 8-bit install string `index`; an index past the table is fatal.
const char* InStrGet(uint32_t index);

// Install string `index` widened into `dest` of `chars` characters; answers `dest`.
wchar_t* InStrGetWide(uint32_t index, size_t chars, wchar_t* dest);

// Sets the text of each of `count` controls of `dialog` (id 0: the dialog itself) to the install
// string of the same position in `strings`.
void InStrSetWindowTexts(HWND dialog, uint32_t count, const uint32_t* controlIds, const uint32_t* strings);

// The localised product name (install string 0, widened).
const wchar_t* IInStrGetLocalizedGameName();

// --- Folders ---

// The user's data folder into `userDataPath` of `chars` characters: before Windows Vista the
// program's own folder, from Vista on the user's documents folder and the localised product name;
// empty when the documents folder cannot be found.
void InstallGetUserDataPath(wchar_t* userDataPath, size_t chars);

// The special folder `folder` (a CSIDL value, with CSIDL_FLAG_CREATE to create it) into `dest` of
// `chars` characters; false, with `dest` emptied, when it cannot be found.
bool OsGetFolderPath(int folder, size_t chars, wchar_t* dest);

// --- Installing and uninstalling ---

// True when the program may install here. False when the caller must stop: either a restart with
// administrator rights was requested (InstallRestartElevated carries it out at shutdown) or the
// user was told that the folder cannot be created.
bool InstallCheckAdmin();

// At shutdown: when InstallCheckAdmin asked for it, starts the program again with administrator
// rights and the same parameters.
void InstallRestartElevated();

// Installs the downloaded executable `image` of `bytes` bytes as `exePath`, registers it (registry
// folder, uninstall entry, shortcuts) per machine when the all-users key can be made, else per
// user, and starts the installed copy through the self-patcher with `imageFlag`. The image must be
// signed with the running program's certificate. True once the copy started (the caller ends the
// program); false, with everything undone, when the image was refused or an action failed.
bool InstallRun(const void* image, uint32_t bytes, const wchar_t* exePath, bool imageFlag);

// Removes the installation that the registry records (with administrator rights, the machine's
// record only), then tells the user. Only the product's own files are deleted: the executable
// "Kv.exe", its archive, its temporary copy and the logs beside it, in a folder that holds the
// archive; any other file the registry names is left alone (logged). Nothing happens when no
// installation is recorded.
void InstallUninstall();

// Runs the filled execute record `cmd` (which must ask for Unicode); answers ShellExecuteExW's.
BOOL InAnsiShellExecuteEx(SHELLEXECUTEINFOW* cmd);
