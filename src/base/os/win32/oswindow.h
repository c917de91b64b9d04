// Native windows: small plain Win32 windows that the program paints itself, pixel by pixel, into
// a 24-bit buffer, with text drawn in fonts of their own. The download client's progress and alert
// windows are built on them; the install dialog and the install code use the most recently made
// one as the owner of their message boxes. The game's 3D window is not one of them. A native
// window is created, pumped and destroyed on the thread that owns it; nothing here locks.
#pragma once

#include <cstdint>

#include "base/os/win32/osinput.h"

// A native window. Derive from it and override what the window needs; the object keeps its slot
// in the window table for its whole life, also after its window was closed.
class OsWindow {
public:
    // Creates the window (see OsWindowCreate).
    OsWindow(const char* title, uint32_t width, uint32_t height, bool systemMenu);
    // Destroys the window and its resources (see OsWindowDestroy).
    virtual ~OsWindow();
    OsWindow(const OsWindow&) = delete;
    OsWindow& operator=(const OsWindow&) = delete;

    // Called by OsWindowPumpMessages when no message waits.
    virtual void OnIdle();
    // Receives every message that the input translation makes of the window's own messages.
    virtual void OnInput(const OsMsg& msg);
    // Draws into the window's pixel buffer during a paint: top-down rows of `width` pixels, each
    // the bytes blue, green, red; text goes through OsWindowDrawText.
    virtual void OnPaint(uint8_t* pixels, int width);

    uint32_t m_slot;
};

// Text placement flags of OsWindowDrawText.
const uint32_t OS_TEXT_CENTER = 0x01;
const uint32_t OS_TEXT_RIGHT = 0x02;
const uint32_t OS_TEXT_VCENTER = 0x04;
const uint32_t OS_TEXT_BOTTOM = 0x08;
const uint32_t OS_TEXT_WRAP = 0x10;

struct OsWindowRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// --- Life of a window ---

// Takes a slot for `object` and creates its visible window, centred on the primary screen, with a
// client area of `width` x `height` rounded up to multiples of 4, the 8-bit `title`, and a system
// menu with a close button only when `systemMenu` is set. A window that cannot be created leaves
// the object without one: closing it answers false and painting does nothing.
void OsWindowCreate(OsWindow* object, const char* title, uint32_t width, uint32_t height, bool systemMenu);

// Releases the pixel buffer and the fonts, destroys the window if it still exists and frees the
// slot. Destroying an object while it paints is fatal.
void OsWindowDestroy(OsWindow* object);

// Destroys the object's window; the object and its slot stay. False when it had none.
bool OsWindowClose(OsWindow* object);

// Timer 1 of the window: each tick reaches OnInput as OS_MSG_TIMER.
void OsWindowSetTimer(OsWindow* object, uint32_t periodMs);
void OsWindowKillTimer(OsWindow* object);

// Paints the window now, when it exists.
void OsWindowRepaint(OsWindow* object);

// --- Fonts and text ---

// Adds a font of `height` (a Windows font height) and answers its index.
uint32_t OsWindowAddFont(OsWindow* object, int32_t height, bool bold, bool underline);

// The absolute height asked for with font `font`.
uint32_t OsWindowGetFontHeight(OsWindow* object, uint32_t font);

// The size class of font `font` for choosing texts: 0 when the code page has no group or the user
// language is English; else 1 up to 11 pixels, 2 for 12 to 17, 3 from 18.
uint32_t OsWindowGetFontSizeClass(OsWindow* object, uint32_t font);

// Width in pixels of `text` in font `font`; 0 outside OnPaint or for a bad font index.
int32_t OsWindowMeasureText(OsWindow* object, uint32_t font, const char* text);

// During OnPaint: draws the first line of `text` (up to '\n') in font `font` and `color` (bytes
// blue, green, red) into `rect`, placed by the OS_TEXT_* flags; with OS_TEXT_WRAP the line is cut
// to the rectangle's width, at its last space where the language separates words. `nextLine`
// (optional) receives where the next line starts. Does nothing outside a paint or for a bad font.
void OsWindowDrawText(OsWindow* object, uint32_t font, const uint8_t color[3], const OsWindowRect& rect,
                      uint32_t flags, const char* text, const char** nextLine);

// --- Messages and window handles ---

// False when no native window exists. Otherwise, when the thread's queue is empty, calls OnIdle
// of every window and, with `wait` clear, answers true. Else takes one message (waiting for it),
// dispatches it and answers true.
bool OsWindowPumpMessages(bool wait);

// The most recently created native window, until exactly that window is destroyed.
HWND OsWindowGetActive();

// Moves `window` to the middle of the screen, never above or left of its edge.
void OsWindowCenter(HWND window);

// False when `window` is no window; minimises it unless it is minimised already.
bool OsWindowMinimize(HWND window);

// Restores `window` when it is one.
void OsWindowRestore(HWND window);
