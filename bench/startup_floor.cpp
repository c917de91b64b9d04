// The floor of the start-up benchmark: the least a Windows program with a window does. It shows a
// window, signals the named event that the environment variable KV_BENCH_PRESENTED names (as the
// game signals its first presented frame), and returns at once, presenting nothing.
#include <windows.h>

int main() {
    wchar_t eventName[64];
    DWORD length = GetEnvironmentVariableW(L"KV_BENCH_PRESENTED", eventName, 64);
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"KvStartupFloor";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowW(L"KvStartupFloor", L"Floor", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr,
                                windowClass.hInstance, nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    if (!length || length >= 64)
        return 1;
    HANDLE shown = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
    SetEvent(shown);
    return 0;
}
