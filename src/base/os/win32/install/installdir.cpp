/*
 * Finds, prepares and checks the folder that an installation goes into. At its centre is one
 * trial: the path is made full, its missing folders are created and a probe file is opened in it,
 * which gives 0 or a Win32 error. The default-folder search and the check of a chosen folder
 * measure beforehand how much of the path already exists, which marks where the removal of made
 * folders has to stop. The bare preparation leaves its folders standing.
 */
#include "base/os/win32/install/installdir.h"

#include <windows.h>

#include <shlobj.h>

#include "base/rtl/assertion.h"
#include "base/os/win32/install/install.h"
#include "base/os/win32/install/installint.h"
#include "base/os/win32/installreg.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osreg.h"
#include "base/os/win32/osstr.h"
#include "base/os/win32/ossys.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/str.h"

namespace {

const wchar_t INSTALL_PROBE_FILE[] = L"_temp$.dat";
const wchar_t* const s_setupNames[] = {L"KvSetup.exe", L"KvSetupFull.exe"};
const wchar_t INSTALL_VERSION_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion";
const uint32_t INSTALL_ERROR_TEXT_CHARS = 256;

// InstallCheckFolder reads this when it runs, so a new value counts for the checks that follow.
uint32_t s_requiredMb = INSTALL_REQUIRED_MB;

// The length of the longest leading part of the full path `path` that names an existing folder
// (at least its root), so that the folders made after it can be removed again.
size_t ExistingLength(const wchar_t* path) {
    wchar_t part[MAX_PATH];
    StrCopy(part, path, MAX_PATH);
    // Cuts the path at one separator after another, from the end. For C:\a\b\c with only C:\a
    // present it tries the lengths 8, 6 and 4 and answers 4.
    for (size_t length = StrLen(part); length > 3; --length) {
        if (part[length] != 0 && part[length] != L'\\')
            continue;
        part[length] = 0;
        DWORD attributes = OsGetFileAttributes(part);
        // A file of that name does not count, so the search goes on to the folder above it.
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return length;
    }
    return 3;
}

// Removes the folder `path` and its parents down to the first `keep` characters, as far as they
// are empty: the folders that preparing it made.
void RemoveMadeFolders(const wchar_t* path, size_t keep) {
    wchar_t part[MAX_PATH];
    StrCopy(part, path, MAX_PATH);
    // With `keep` 4, C:\a\b\c is removed and then C:\a\b. The loop ends before length 4, so C:\a
    // stays even when it is empty.
    for (size_t length = StrLen(part); length > keep; --length) {
        if (part[length] != 0 && part[length] != L'\\')
            continue;
        part[length] = 0;
        if (!OsRemoveDirectory(part))
            return;
    }
}

// Prepares `path` (a folder with the product name) only to learn whether it could be used, and
// removes what that made. True when it could.
bool Usable(const wchar_t* path) {
    wchar_t full[MAX_PATH];
    if (!PathFromString(full, path, MAX_PATH))
        return false;
    // Has to be measured before the preparation, after which the whole path exists.
    size_t keep = ExistingLength(full);
    if (InstallPrepareFolder(MAX_PATH, full, full) != 0)
        return false;
    RemoveMadeFolders(full, keep);
    return true;
}

// On false `directory` is left as it was, so the caller can go on to its next candidate.
bool TryUnder(const wchar_t* base, size_t chars, wchar_t* directory) {
    if (!base[0])
        return false;
    wchar_t path[MAX_PATH];
    StrPrintf(path, MAX_PATH, L"%s\\%s", base, IInStrGetLocalizedGameName());
    if (!Usable(path))
        return false;
    StrCopy(directory, path, chars);
    return true;
}

// InstallPrepareFolder into `full` of MAX_PATH characters.
uint32_t PrepareFolder(const wchar_t* path, wchar_t* full) {
    if (!path[0])
        return ERROR_PATH_NOT_FOUND;
    if (!PathFromString(full, path, MAX_PATH)) {
        DWORD error = GetLastError();
        // A failure without a last error still needs a nonzero code, since 0 means success to the
        // callers.
        return error ? error : ERROR_BAD_PATHNAME;
    }
    if (uint32_t error = PathCreateDirectory(full, PATH_DIR_ALL | PATH_DIR_WIN32_ERROR))
        return error;
    wchar_t probe[MAX_PATH];
    StrPrintf(probe, MAX_PATH, L"%s\\%s", full, INSTALL_PROBE_FILE);
    // A folder that exists need not be writable, so a file is opened in it for writing. The
    // delete-on-close flag makes the system remove it at CloseHandle.
    HANDLE file = OsCreateFile(probe, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        return error ? error : ERROR_ACCESS_DENIED;
    }
    CloseHandle(file);
    return 0;
}

}  // namespace

// Answers false and leaves `message` alone when there is room. The division rounds down, so a
// started unit does not count as available.
bool IInstallDiskSpaceMessage(uint64_t freeBytes, uint32_t requiredMb, wchar_t* message, size_t chars) {
    uint64_t available = freeBytes / INSTALL_DISK_UNIT;
    if (available >= requiredMb)
        return false;
    char text[INSTALL_STRING_CHARS];
    // `available` is below the 32-bit `requiredMb` here, so the cast loses nothing.
    StrPrintfA(text, INSTALL_STRING_CHARS, InStrGet(INSTALL_STR_DISK_SPACE), unsigned(requiredMb), unsigned(available));
    OsStrToWide(message, text, uint32_t(chars));
    return true;
}

void IInstallSetRequiredSpace(uint32_t requiredMb) {
    s_requiredMb = requiredMb;
}

uint32_t InstallPrepareFolder(size_t chars, const wchar_t* path, wchar_t* fullPath) {
    ASSERT(path);
    ASSERT(fullPath);
    // The result is built in a local buffer because callers pass the same memory as `path` and
    // `fullPath`.
    wchar_t full[MAX_PATH];
    uint32_t error = PrepareFolder(path, full);
    if (error)
        fullPath[0] = 0;
    else
        StrCopy(fullPath, full, chars);
    return error;
}

bool InstallCheckFolder(HWND owner, size_t chars, wchar_t* path) {
    ASSERT(path);
    // Whatever the check makes it removes again, also when it fails half-way.
    wchar_t full[MAX_PATH] = {};
    // The preparation overwrites `path`, so the full path and its existing length are kept aside
    // first. Without a full path `keep` is MAX_PATH, a length no path here reaches, and nothing is
    // removed.
    size_t keep = PathFromString(full, path, MAX_PATH) ? ExistingLength(full) : MAX_PATH;
    // Stays empty while nothing is wrong, and so decides at the end between true and the message
    // box.
    wchar_t message[INSTALL_STRING_CHARS] = {};
    uint32_t error = InstallPrepareFolder(chars, path, path);
    if (error) {
        wchar_t lead[INSTALL_STRING_CHARS];
        InStrGetWide(error == ERROR_PATH_NOT_FOUND ? INSTALL_STR_INVALID_FOLDER : INSTALL_STR_CANNOT_CREATE,
                     INSTALL_STRING_CHARS, lead);
        wchar_t system[INSTALL_ERROR_TEXT_CHARS];
        OsGetErrorText(error, INSTALL_ERROR_TEXT_CHARS, system);
        StrPrintf(message, INSTALL_STRING_CHARS, L"%s %s (%u)", lead, system, unsigned(error));
    } else {
        // Asked while the prepared folder still stands, so that the path names an existing folder.
        IInstallDiskSpaceMessage(OsGetDiskFreeSpace(path), s_requiredMb, message, INSTALL_STRING_CHARS);
    }
    if (full[0])
        RemoveMadeFolders(full, keep);
    if (!message[0])
        return true;
    wchar_t caption[INSTALL_STRING_CHARS];
    MessageBoxW(owner ? owner : OsWindowGetActive(), message,
                InStrGetWide(INSTALL_STR_INVALID_FOLDER, INSTALL_STRING_CHARS, caption), MB_OK);
    return false;
}

void InstallGetDefaultFolder(size_t chars, wchar_t* directory) {
    ASSERT_MSG(chars, "chars");
    ASSERT_MSG(directory, "directory");
    ASSERT_MSG(*IInStrGetLocalizedGameName(), "*IInStrGetLocalizedGameName()");
    wchar_t path[MAX_PATH];
    // A recorded installation wins without any trial of its folder.
    if (InstallGetPath(MAX_PATH, path)) {
        IInstallFolderOf(directory, chars, path);
        return;
    }
    PathGetExeName(path, MAX_PATH);
    const wchar_t* name = PathGetFileName(path);
    // A setup program can be started from anywhere, so its own folder says nothing about where to
    // install. Under another name the program's folder is taken, again without a trial.
    if (path[0] && StrCmp(name, s_setupNames[0]) != 0 && StrCmp(name, s_setupNames[1]) != 0) {
        IInstallFolderOf(path, MAX_PATH, path);
        StrCopy(directory, path, chars);
        return;
    }
    if (OsGetFolderPath(CSIDL_PROGRAM_FILES, MAX_PATH, path) && TryUnder(path, chars, directory))
        return;
    if (OsGetFolderPath(CSIDL_PERSONAL, MAX_PATH, path) && TryUnder(path, chars, directory))
        return;
    HKEY key = OsRegOpenKey(HKEY_LOCAL_MACHINE, INSTALL_VERSION_KEY, KEY_READ);
    OsRegGetString(key, L"ProgramFilesDir", MAX_PATH, path);
    OsRegCloseKey(key);
    if (TryUnder(path, chars, directory))
        return;
    // This last choice is not tried either; it makes sure that some folder is proposed.
    StrPrintf(directory, chars, L"C:\\%s", IInStrGetLocalizedGameName());
}
