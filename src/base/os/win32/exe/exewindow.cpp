// The hidden windows of the executive's service threads (exeint.h).
#include <windows.h>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exeint.h"

HWND IExeWindowCreate(const wchar_t* className, WNDPROC windowProc) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // Already registered when the thread runs again after a shutdown.
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, className, className, 0, 0, 0, 0, 0, nullptr, nullptr, windowClass.hInstance,
                                  nullptr);
    if (!window)
        ExeFatal("CreateWindow %#x", unsigned(GetLastError()));
    return window;
}

void IExeWindowRun(UINT quitMessage) {
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0 && message.message != quitMessage)
        DispatchMessageW(&message);
}
