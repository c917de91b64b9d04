#include "base/os/win32/ospatch.h"

#include <windows.h>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/ossign.h"
#include "base/os/win32/ossys.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

HANDLE s_mutex;

const char OSPATCH_MUTEX_NAME[] = "TV-Mutex-OsPatch";
// Room for any extension in place of a path's own, so that a changed name is never cut.
const size_t OSPATCH_PATH_CHARS = MAX_PATH + 8;
const size_t OSPATCH_EXT_CHARS = 8;
const size_t OSPATCH_COMMAND_CHARS = 520;
const uint32_t OSPATCH_PIECE_BYTES = 65536;
const uint32_t OSPATCH_BACKUPS = 100;
const uint32_t OSPATCH_RUN_ATTEMPTS = 1000;
const uint32_t OSPATCH_RETRY_SLEEP_MS = 50;
// How long the temporary copy waits for the old executable's file to be released.
const uint32_t OSPATCH_FINISH_WAIT_MS = 2000;
// Our own executable, read whole: anything larger is not one.
const LONGLONG OSPATCH_IMAGE_MAX = 0x40000000;

// `path` with its extension (from the file name's last '.') replaced by `ext`.
void ReplaceExtension(wchar_t* dst, const wchar_t* path, const wchar_t* ext) {
    size_t stem = size_t(PathGetExtension(path) - path);
    StrCopy(dst, path, stem + 1 < OSPATCH_PATH_CHARS ? stem + 1 : OSPATCH_PATH_CHARS);
    StrCat(dst, ext, OSPATCH_PATH_CHARS);
}

// `path` with the extension of backup number `number`: ".000", ".001", ...
void BackupName(wchar_t* dst, const wchar_t* path, uint32_t number) {
    wchar_t ext[OSPATCH_EXT_CHARS];
    StrPrintf(ext, OSPATCH_EXT_CHARS, L".%03u", number);
    ReplaceExtension(dst, path, ext);
}

// Renames `path` to the first backup name that takes it, deleting an older file of that name.
void MoveAside(const wchar_t* path) {
    wchar_t backup[OSPATCH_PATH_CHARS];
    for (uint32_t number = 0; number < OSPATCH_BACKUPS; ++number) {
        BackupName(backup, path, number);
        OsDeleteFile(backup);
        if (OsMoveFile(path, backup))
            return;
    }
}

void ReleaseLock() {
    BOOL result = ReleaseMutex(s_mutex);
    ASSERT(result);
    CloseHandle(s_mutex);
    s_mutex = nullptr;
}

// The whole of the open file `file` into `bytes`; false when it cannot be read.
bool ReadWholeFile(HANDLE file, TArray<uint8_t>* bytes) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart > OSPATCH_IMAGE_MAX ||
        SetFilePointer(file, 0, nullptr, FILE_BEGIN) != 0)
        return false;
    bytes->SetCount(uint32_t(size.QuadPart));
    for (uint32_t done = 0; done < bytes->Count();) {
        DWORD piece = 0;
        uint32_t want = bytes->Count() - done < OSPATCH_PIECE_BYTES ? bytes->Count() - done : OSPATCH_PIECE_BYTES;
        if (!ReadFile(file, bytes->Ptr() + done, want, &piece, nullptr) || piece != want)
            return false;
        done += piece;
    }
    return true;
}

// `path` open for reading once it shows the running executable's signature, checked on this very
// handle: as long as it is held, nobody can change, rename or delete the file. Null when the file
// cannot be opened or is refused (logged).
HANDLE OpenSigned(const wchar_t* path) {
    HANDLE held = OsPatchOpenFile(path, false, 0);
    if (!held) {
        LogMsgUnicode(2, L"OsPatch: cannot open '%s' [%u]", path, unsigned(GetLastError()));
        return nullptr;
    }
    if (!OsSignVerifySameSigner(path, held)) {
        CloseHandle(held);
        return nullptr;
    }
    return held;
}

enum LaunchResult { LAUNCH_REFUSED, LAUNCH_FAILED, LAUNCH_STARTED };

// Starts `path` with OsPatchLaunch only when OpenSigned lets it through, holding that handle until
// the program has started, so that what starts is what was checked.
LaunchResult LaunchSigned(const wchar_t* path, bool image) {
    HANDLE held = OpenSigned(path);
    if (!held)
        return LAUNCH_REFUSED;
    bool started = OsPatchLaunch(path, image);
    CloseHandle(held);
    return started ? LAUNCH_STARTED : LAUNCH_FAILED;
}

// In a temporary copy: writes this copy over the executable and starts that, both as any
// downloaded code: the image is read through a handle whose signature check it passed, and the
// executable starts only when it carries the running program's signature.
bool ReplaceExecutable(const wchar_t* self) {
    HANDLE held = OpenSigned(self);
    if (!held)
        return false;
    TArray<uint8_t> image;
    bool read = ReadWholeFile(held, &image);
    CloseHandle(held);
    if (!read)
        return false;
    wchar_t executable[OSPATCH_PATH_CHARS];
    ReplaceExtension(executable, self, L".exe");
    return OsPatch(executable, image.Ptr(), image.Count(), OSPATCH_FINISH_WAIT_MS) &&
           LaunchSigned(executable, false) == LAUNCH_STARTED;
}

// In the executable: empties the temporary copy and deletes the backups, stopping at the first
// that cannot be deleted.
void ClearCopies(const wchar_t* executable) {
    wchar_t path[OSPATCH_PATH_CHARS];
    ReplaceExtension(path, executable, L".tmp");
    OsPatch(path, nullptr, 0, 0);
    for (uint32_t number = 0; number < OSPATCH_BACKUPS; ++number) {
        BackupName(path, executable, number);
        if (!OsDeleteFile(path))
            break;
    }
}

// LaunchSigned for the patcher's start: false when the program was refused; a start that fails
// after the check is fatal.
bool LaunchChecked(const wchar_t* path, bool image) {
    LaunchResult result = LaunchSigned(path, image);
    if (result == LAUNCH_FAILED)
        ExeFatal("Unable to execute patch file '%S'", path);
    return result == LAUNCH_STARTED;
}

}  // namespace

void OsPatchLock() {
    if (s_mutex)
        return;
    s_mutex = CreateMutexA(nullptr, TRUE, OSPATCH_MUTEX_NAME);
    ASSERT(s_mutex);
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return;
    // An owner that ended without letting go hands the mutex over as well: in a replacement every
    // process ends holding it.
    WaitForSingleObject(s_mutex, INFINITE);
}

void* OsPatchOpenFile(const wchar_t* path, bool write, uint32_t waitMs) {
    // Only a file about to be overwritten is moved out of the way; one to be read must stay.
    bool movedAside = !write;
    for (;;) {
        HANDLE file = write ? OsCreateFile(path, GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                            : OsCreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        DWORD error = GetLastError();
        if (!movedAside) {
            movedAside = true;
            MoveAside(path);
            continue;
        }
        if (error != ERROR_SHARING_VIOLATION || !waitMs)
            return nullptr;
        uint32_t sleep = waitMs < OSPATCH_RETRY_SLEEP_MS ? waitMs : OSPATCH_RETRY_SLEEP_MS;
        Sleep(sleep);
        waitMs -= sleep;
    }
}

bool OsPatch(const wchar_t* path, const void* bytes, uint32_t count, uint32_t waitMs) {
    DWORD attributes = OsGetFileAttributes(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        OsSetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    HANDLE file = OsPatchOpenFile(path, true, waitMs);
    if (!file)
        return false;

    bool written = true;
    const uint8_t* cursor = static_cast<const uint8_t*>(bytes);
    for (uint32_t left = count; left;) {
        DWORD piece = left < OSPATCH_PIECE_BYTES ? left : OSPATCH_PIECE_BYTES;
        DWORD done = 0;
        if (!WriteFile(file, cursor, piece, &done, nullptr) || done != piece) {
            LogMsg(2, "OsPatch: write failed [%u]", unsigned(GetLastError()));
            written = false;
            break;
        }
        cursor += piece;
        left -= piece;
    }
    SetEndOfFile(file);
    if (!CloseHandle(file))
        LogMsg(2, "OsPatch: close failed [%u]", unsigned(GetLastError()));
    return written;
}

void IOsPatchMakeCommandLine(const wchar_t* processLine, const wchar_t* path, bool image, wchar_t* dst,
                             size_t dstChars) {
    const wchar_t* arguments = OsSkipProgramName(processLine);
    StrPrintf(dst, dstChars, L"\"%s\"%s%s%s", path, *arguments ? L" " : L"", arguments, image ? L" -image" : L"");
}

bool OsPatchLaunch(const wchar_t* path, bool image) {
    wchar_t commandLine[OSPATCH_COMMAND_CHARS];
    IOsPatchMakeCommandLine(OsGetCommandLine(), path, image, commandLine, OSPATCH_COMMAND_CHARS);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessW(nullptr, commandLine, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
    DWORD error = GetLastError();
    // The arguments can hold the password: only the program's path is logged, and the copy of
    // the line goes before anything else can read it from this stack.
    SecureZeroMemory(commandLine, sizeof(commandLine));
    if (!started) {
        LogMsgUnicode(2, L"CreateProcess(%s) failed [%u]", path, unsigned(error));
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

bool OsPatchRun(const void* imageBytes, uint32_t count, const wchar_t* path, bool image) {
    OsPatchLock();
    wchar_t target[OSPATCH_PATH_CHARS];
    if (path && PathIsFile(path))
        StrCopy(target, path, OSPATCH_PATH_CHARS);
    else
        PathGetExeName(target, OSPATCH_PATH_CHARS);
    // Without an image the target is what the registry names: it is checked as any image is.
    if (!imageBytes) {
        if (LaunchChecked(target, image))
            return true;
        ReleaseLock();
        return false;
    }

    wchar_t copy[OSPATCH_PATH_CHARS];
    ReplaceExtension(copy, target, L".tmp");
    for (uint32_t attempt = 0; !OsPatch(copy, imageBytes, count, 0); ++attempt) {
        if (!PathIsFile(copy) || attempt >= OSPATCH_RUN_ATTEMPTS)
            ExeFatal("Unable to write patch file '%S'", copy);
        BackupName(copy, target, attempt);
    }
    if (LaunchChecked(copy, image))
        return true;
    OsDeleteFile(copy);
    ReleaseLock();
    return false;
}

bool OsPatchFinish() {
    OsPatchLock();
    wchar_t self[OSPATCH_PATH_CHARS];
    PathGetExeName(self, OSPATCH_PATH_CHARS);
    if (self[0]) {
        if (StrCmpI(PathGetExtension(self), L".exe") != 0) {
            // A copy that cannot replace the executable goes on running as it is.
            if (ReplaceExecutable(self))
                return false;
        } else {
            ClearCopies(self);
        }
    }
    ReleaseLock();
    return true;
}
