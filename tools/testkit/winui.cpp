#include "testkit/winui.h"

#include <windows.h>

void* TestFindVisibleWindow(const wchar_t* className, const wchar_t* title) {
    HWND window = FindWindowW(className, title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

std::wstring TestWindowText(void* window) {
    wchar_t text[256] = L"";
    GetWindowTextW(static_cast<HWND>(window), text, int(std::size(text)));
    return text;
}

std::wstring TestDialogItemText(void* dialog, int id) {
    wchar_t text[256] = L"";
    GetDlgItemTextW(static_cast<HWND>(dialog), id, text, int(std::size(text)));
    return text;
}

bool TestWindowExists(void* window) {
    return IsWindow(static_cast<HWND>(window)) != FALSE;
}

bool TestWindowClientSize(void* window, int* width, int* height) {
    RECT client = {};
    if (!GetClientRect(static_cast<HWND>(window), &client))
        return false;
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    return true;
}

bool TestWindowClientOrigin(void* window, int* x, int* y) {
    POINT origin = {0, 0};
    if (!ClientToScreen(static_cast<HWND>(window), &origin))
        return false;
    *x = origin.x;
    *y = origin.y;
    return true;
}

void TestDialogPress(void* dialog, int id, bool waitForIt) {
    if (waitForIt)
        SendMessageW(static_cast<HWND>(dialog), WM_COMMAND, WPARAM(id), 0);
    else
        PostMessageW(static_cast<HWND>(dialog), WM_COMMAND, WPARAM(id), 0);
}

void TestWindowCloseFromTitleBar(void* window) {
    PostMessageW(static_cast<HWND>(window), WM_SYSCOMMAND, SC_CLOSE, 0);
}

void TestWindowPost(void* window, unsigned message) {
    PostMessageW(static_cast<HWND>(window), message, 0, 0);
}

void* TestDesktopWindow() {
    return GetDesktopWindow();
}
