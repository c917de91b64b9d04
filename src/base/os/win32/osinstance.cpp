#include "base/os/win32/osinstance.h"

#include <windows.h>

#include "base/os/win32/osstr.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

const char INSTANCE_MUTEX_PREFIX[] = "TV-Mutex-Window-";
// The maker's name begins the class name of every window the program makes.
const char INSTANCE_CLASS_PREFIX[] = "Tulvanic";
const uint32_t INSTANCE_TRIES = 240;
const DWORD INSTANCE_TRY_MS = 250;
const int INSTANCE_TITLE_CHARS = 256;

struct WindowSearch {
    const wchar_t* title;
    HWND found;
};

BOOL CALLBACK FindInstanceWindow(HWND window, LPARAM param) {
    WindowSearch* search = reinterpret_cast<WindowSearch*>(param);
    char className[16];
    if (!GetClassNameA(window, className, sizeof(className)))
        return TRUE;
    if (StrCmpA(className, INSTANCE_CLASS_PREFIX, sizeof(INSTANCE_CLASS_PREFIX) - 1))
        return TRUE;
    wchar_t text[INSTANCE_TITLE_CHARS];
    GetWindowTextW(window, text, INSTANCE_TITLE_CHARS);
    if (StrCmp(text, search->title))
        return TRUE;
    search->found = window;
    return FALSE;
}

// Brings the running instance's window to the front; false when it has none yet.
bool RaiseInstanceWindow(const wchar_t* title) {
    WindowSearch search = {title, nullptr};
    EnumWindows(FindInstanceWindow, reinterpret_cast<LPARAM>(&search));
    if (!search.found)
        return false;
    HWND popup = GetLastActivePopup(search.found);
    if (!popup)
        popup = search.found;
    SetForegroundWindow(popup);
    if (IsWindowVisible(popup))
        ShowWindow(popup, IsIconic(popup) ? SW_RESTORE : SW_SHOW);
    return true;
}

}  // namespace

uint32_t OsSingleInstance(const wchar_t* title, uint32_t* timedOut) {
    *timedOut = 0;
    char name[256];
    StrCopyA(name, INSTANCE_MUTEX_PREFIX, sizeof(name));
    size_t prefix = StrLenA(name);
    OsStrToAnsi(name + prefix, title, uint32_t(sizeof(name) - prefix));

    // The default security of the session: other users' copies cannot take over the name.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    if (mutex && GetLastError() != ERROR_ALREADY_EXISTS)
        return 0;  // owned for the life of the process
    if (!mutex) {
        LogMsg(2, "CreateMutexA() failed with GetLastError() %x", unsigned(GetLastError()));
        mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
        if (!mutex)
            LogMsg(2, "OpenMutexA() failed with GetLastError() %x", unsigned(GetLastError()));
    }

    for (uint32_t i = 0; mutex && i < INSTANCE_TRIES; ++i) {
        if (RaiseInstanceWindow(title)) {
            CloseHandle(mutex);
            return 1;
        }
        // The other instance let go of the name, usually by ending: it is ours now.
        DWORD waited = WaitForSingleObject(mutex, INSTANCE_TRY_MS);
        if (waited == WAIT_ABANDONED || waited == WAIT_OBJECT_0)
            return 0;
        if (waited != WAIT_TIMEOUT)
            break;
    }
    if (mutex)
        CloseHandle(mutex);
    *timedOut = 1;
    return 1;
}
