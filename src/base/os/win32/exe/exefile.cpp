/*
 * Forwards opening, closing, queued operations and waits to the functions in the table that
 * IExeApiTable returns, with arguments and answers passed through unchanged. Deleting, moving and
 * setting attributes bypass that table and call the Os wrappers directly on the calling thread.
 * The error translation reads that thread's last Win32 error.
 */
#include "base/os/win32/exe/exefile.h"

#include <windows.h>

#include "base/os/win32/exe/exeint.h"
#include "base/os/win32/osansi.h"
#include "base/rtl/log.h"

ExeFile* ExeFileOpen(const wchar_t* fullPath, ExeFileNotifyProc notifyProc, uint32_t* error, uint32_t flags,
                     void* openParam, uint64_t* size, uint64_t* lastWrite) {
    return IExeApiTable().fileOpen(fullPath, notifyProc, error, flags, openParam, size, lastWrite);
}

void ExeFileClose(ExeFile* file, uint64_t newSize) {
    IExeApiTable().fileClose(file, newSize);
}

uint32_t ExeFileRead(ExeFile* file, void* buffer, uint64_t offset, uint32_t bytes, uint32_t flags, void* param) {
    return IExeApiTable().fileRead(file, buffer, offset, bytes, flags, param);
}

uint32_t ExeFileWrite(ExeFile* file, const void* buffer, uint64_t offset, uint32_t bytes, uint32_t flags,
                      void* param) {
    return IExeApiTable().fileWrite(file, buffer, offset, bytes, flags, param);
}

uint32_t ExeFileFlush(ExeFile* file, uint32_t notify, uint64_t newSize, void* param) {
    return IExeApiTable().fileFlush(file, notify, newSize, param);
}

uint32_t ExeFileSync(ExeFile* file, uint32_t notify, void* param) {
    return IExeApiTable().fileSync(file, notify, param);
}

bool ExeFileWait(ExeFile* file, uint32_t id, uint32_t milliseconds) {
    return IExeApiTable().fileWait(file, id, milliseconds);
}

bool ExeFileDelete(const wchar_t* path) {
    return OsDeleteFile(path) != FALSE;
}

bool ExeFileMove(const wchar_t* path, const wchar_t* newPath) {
    return OsMoveFile(path, newPath) != FALSE;
}

bool ExeSetFileAttributes(const wchar_t* path, uint32_t attributes) {
    return OsSetFileAttributes(path, attributes) != FALSE;
}

// Call this straight after the failing call: the last error belongs to the thread, and another API
// call in between may replace it.
uint32_t ExeErrorFromWin32() {
    // Fetched once up front, so that logging in the default case cannot change the value being
    // reported.
    DWORD error = GetLastError();
    switch (error) {
    case ERROR_SUCCESS: return EXE_ERROR_NONE;
    case ERROR_FILE_NOT_FOUND: return EXE_ERROR_NOT_FOUND;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_NETWORK_UNREACHABLE:
    case ERROR_HOST_UNREACHABLE:
    case ERROR_CANT_ACCESS_DOMAIN_INFO: return EXE_ERROR_BAD_PATH;
    // A name that is already taken shares a code with denied access, so callers cannot tell the
    // two apart.
    case ERROR_ACCESS_DENIED:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return EXE_ERROR_ACCESS;
    case ERROR_SHARING_VIOLATION: return EXE_ERROR_SHARING;
    // The log line is the one place where the original number survives, for example 0x57 for
    // ERROR_INVALID_PARAMETER.
    default: LogMsg(1, "Unexpected Win32 error [%#x]", unsigned(error)); return EXE_ERROR_BAD_PATH;
    }
}
