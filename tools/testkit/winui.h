// The windows of a program under test, driven as a player would: found by class and title, their
// controls read, their buttons pressed. Windows are plain pointers so tests need no Windows header.
#pragma once

#include <string>
#include <vector>

// The control id of a dialog's Cancel button, which the program's dialogs use as their main button.
const int TEST_DIALOG_CANCEL = 2;

// The visible top-level window of class `className` (null: any) titled `title`; null when none is.
void* TestFindVisibleWindow(const wchar_t* className, const wchar_t* title);

// The title or text of `window`; empty when it has none or is gone.
std::wstring TestWindowText(void* window);

// The text of the control `id` of `dialog`; empty when there is no such control.
std::wstring TestDialogItemText(void* dialog, int id);

// The control `id` of `dialog`; null when there is none.
void* TestDialogItem(void* dialog, int id);

// Whether `window` still exists.
bool TestWindowExists(void* window);

// The size of `window`'s client area in pixels; false when the window is gone.
bool TestWindowClientSize(void* window, int* width, int* height);

// Where the client area of `window` begins on the screen; false when it is no window.
bool TestWindowClientOrigin(void* window, int* x, int* y);

// Presses the button `id` of `dialog`: queued, or, with `waitForIt`, handled before the call returns.
void TestDialogPress(void* dialog, int id, bool waitForIt);

// Closes `window` from its title bar, as the player's close box does.
void TestWindowCloseFromTitleBar(void* window);

// Posts the window message `message` with zero arguments to `window`, as a program's own code does.
void TestWindowPost(void* window, unsigned message);

// Keeps this program connected to its X display until it ends. An X server without clients resets,
// which puts the pointer back at the middle of the screen: where another program (xdotool) put the
// pointer before this program's first window, it stays only while this program is connected.
void TestHoldDisplay();

// The desktop window: an owner for outputs that bind to a window (sound) in tests without one.
void* TestDesktopWindow();

// Every text `window` is given from now until it ends, in order: what a dialog showed in a control
// stays known after the dialog has closed, where reading the control then would race its closing.
class CTestWindowTexts {
public:
    explicit CTestWindowTexts(void* window);
    CTestWindowTexts(const CTestWindowTexts&) = delete;
    CTestWindowTexts& operator=(const CTestWindowTexts&) = delete;
    ~CTestWindowTexts();

    std::vector<std::wstring> Texts() const;

    struct Watch;

private:
    Watch* m_watch;
};
