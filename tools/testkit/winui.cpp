/*
 * Lets tests find, read and operate windows through plain pointers, so that callers need no
 * windows.h. Most functions wrap a single Win32 call. CTestWindowTexts instead puts its own window
 * procedure in front of a window's and records each text set by WM_SETTEXT; the window finds its
 * record through a window property, and a mutex guards the recorded texts.
 */
#include "testkit/winui.h"

#include <windows.h>

#include <mutex>

// A null class name or title matches any. Only the first top-level window found is tested for
// visibility.
void* TestFindVisibleWindow(const wchar_t* className, const wchar_t* title) {
    HWND window = FindWindowW(className, title);
    return window && IsWindowVisible(window) ? window : nullptr;
}

std::wstring TestWindowText(void* window) {
    // Longer texts are cut to 255 characters and the ending null; a failed call leaves the text
    // empty.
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

// The high word of WPARAM(id) is 0, which is BN_CLICKED, so the dialog sees a button click.
// Sending returns once the dialog has handled it; posting returns at once, so a handler that runs
// a modal loop does not hold up the test.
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

void TestHoldDisplay() {
    // The first call loads the display driver, whose connection lasts as long as the process.
    GetDesktopWindow();
}

void* TestDesktopWindow() {
    return GetDesktopWindow();
}

void* TestDialogItem(void* dialog, int id) {
    return GetDlgItem(static_cast<HWND>(dialog), id);
}

// The watched window's own procedure is called after each text is noted; the watch lets go of the
// window as it is destroyed, and keeps what it saw.
struct CTestWindowTexts::Watch {
    // Becomes null when the window is destroyed, which tells the destructor that there is nothing
    // left to restore.
    HWND window;
    WNDPROC original;
    std::mutex mutex;
    std::vector<std::wstring> texts;
};

namespace {

const wchar_t WATCH_PROPERTY[] = L"TestWindowTexts";

LRESULT CALLBACK WatchTextsProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* watch = static_cast<CTestWindowTexts::Watch*>(GetPropW(window, WATCH_PROPERTY));
    // Copied first, so that the final call needs nothing from the watch once WM_NCDESTROY has let
    // it go.
    WNDPROC original = watch->original;
    if (message == WM_SETTEXT && lParam) {
        // Held only while the text is added: the original procedure runs unlocked and may itself
        // set a text.
        std::lock_guard<std::mutex> lock(watch->mutex);
        watch->texts.push_back(reinterpret_cast<const wchar_t*>(lParam));
    }
    // The last message a window gets, so the property and the procedure are taken off here.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(original));
        RemovePropW(window, WATCH_PROPERTY);
        std::lock_guard<std::mutex> lock(watch->mutex);
        watch->window = nullptr;
    }
    return CallWindowProcW(original, window, message, wParam, lParam);
}

}  // namespace

CTestWindowTexts::CTestWindowTexts(void* window) : m_watch(new Watch{static_cast<HWND>(window), nullptr, {}, {}}) {
    // The property and the original procedure must both be in place before the swap, because
    // WatchTextsProc uses them from its first message on.
    SetPropW(m_watch->window, WATCH_PROPERTY, m_watch);
    m_watch->original = WNDPROC(GetWindowLongPtrW(m_watch->window, GWLP_WNDPROC));
    SetWindowLongPtrW(m_watch->window, GWLP_WNDPROC, LONG_PTR(WatchTextsProc));
}

CTestWindowTexts::~CTestWindowTexts() {
    HWND window;
    {
        // The lock ends with this block, before the delete below destroys the mutex.
        std::lock_guard<std::mutex> lock(m_watch->mutex);
        window = m_watch->window;
    }
    if (window && IsWindow(window)) {
        // The procedure goes back before the property is removed; in the other order a message in
        // between would find no watch.
        SetWindowLongPtrW(window, GWLP_WNDPROC, LONG_PTR(m_watch->original));
        RemovePropW(window, WATCH_PROPERTY);
    }
    delete m_watch;
}

std::vector<std::wstring> CTestWindowTexts::Texts() const {
    std::lock_guard<std::mutex> lock(m_watch->mutex);
    return m_watch->texts;
}
