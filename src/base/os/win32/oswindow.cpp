/*
 * Keeps the native windows in a table, where an OsWindow object is known by its slot, and links
 * the window procedure to the object's callbacks. OsWindowCreate fills a record and hands its slot
 * to WM_CREATE, which stores it in the window's user data; later messages find their record that
 * way. A paint lets the owner fill a 24-bit bitmap and then copies it to the window, and text can
 * be measured or drawn only while that paint runs. OsWindowPumpMessages drives it all, dispatching
 * messages or calling OnIdle.
 */
#include "base/os/win32/oswindow.h"

#include <cstdlib>
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/os/win32/ossysinfo.h"
#include "base/rtl/array.h"

namespace {

const char OS_WINDOW_CLASS[] = "Tulvanic_Dialog_Class";
const uint32_t OS_FONT_CHUNK = 32;
const UINT_PTR OS_WINDOW_TIMER = 1;
const int32_t OS_FACE_NAME_BELOW = 21;  // fonts from this height on take the system's face
const BYTE OS_OUT_TT_ONLY_PRECIS = 7;

struct WindowFont {
    HFONT font;
    uint32_t height;
};

// The bitmap is made at the first paint and kept until OsWindowDestroy; pixels points into its
// memory, so both are cleared together. memDc is set just while a paint runs and doubles as the
// mark of that. A freed slot has neither owner nor window.
struct WindowData {
    WindowData() : fonts(OS_FONT_CHUNK) {}
    HBITMAP bitmap = nullptr;
    uint8_t* pixels = nullptr;
    TArray<WindowFont> fonts;
    HDC memDc = nullptr;
    OsWindow* owner = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    HWND window = nullptr;
};

// Records are addressed by slot only: the table moves when it grows, and callbacks may create
// windows, so no pointer into it is kept across a call out.
TArray<WindowData> s_windows;
TArray<uint32_t> s_freeSlots;
HWND s_activeDialog;

WindowData& Record(uint32_t slot) {
    ASSERT(slot < s_windows.Count());
    return s_windows[slot];
}

// 301 gives 304 & ~3 = 304, and 304 gives 307 & ~3 = 304, so multiples of 4 stay as they are. A
// row of 3-byte pixels is then itself a multiple of 4 bytes (304 * 3 = 912), so the bitmap's rows
// have no padding and the buffer can be walked as one block.
uint32_t RoundUp4(uint32_t value) {
    return (value + 3) & ~3u;
}

// The slot kept in a window's user data, stored plus one so that 0 means none yet.
bool SlotOfWindow(HWND window, uint32_t* slot) {
    // Messages that arrive before WM_CREATE, such as WM_NCCREATE, find 0 here and have no record
    // yet.
    LONG_PTR stored = GetWindowLongPtrA(window, GWLP_USERDATA);
    if (!stored)
        return false;
    *slot = uint32_t(stored - 1);
    ASSERT(*slot < s_windows.Count());
    return true;
}

void FillWithFaceColour(uint8_t* pixels, uint32_t count) {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    for (uint32_t i = 0; i < count; ++i, pixels += 3) {
        pixels[0] = GetBValue(face);
        pixels[1] = GetGValue(face);
        pixels[2] = GetRValue(face);
    }
}

// Serves both WM_PAINT and OsWindowRepaint. A paint that begins while the same window is being
// painted, as when OnPaint asks for a repaint, returns at once, since the outer paint still has
// the bitmap selected.
void Paint(uint32_t slot, HDC windowDc) {
    if (Record(slot).memDc)
        return;
    HDC memDc = CreateCompatibleDC(windowDc);
    if (!memDc)
        return;
    WindowData& data = Record(slot);
    if (!data.bitmap) {
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = LONG(data.width);
        info.bmiHeader.biHeight = -LONG(data.height);  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* pixels = nullptr;
        data.bitmap = CreateDIBSection(windowDc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        data.pixels = data.bitmap ? static_cast<uint8_t*>(pixels) : nullptr;
    }
    if (!data.bitmap) {
        DeleteDC(memDc);
        return;
    }
    FillWithFaceColour(data.pixels, data.width * data.height);
    HGDIOBJ previous = SelectObject(memDc, data.bitmap);
    // From here until it is cleared below, PaintingFont finds a context and text calls take
    // effect.
    data.memDc = memDc;
    if (OsWindow* owner = data.owner)
        owner->OnPaint(Record(slot).pixels, int(Record(slot).width));
    WindowData& after = Record(slot);
    BitBlt(windowDc, 0, 0, int(after.width), int(after.height), memDc, 0, 0, SRCCOPY);
    SelectObject(memDc, previous);
    DeleteDC(memDc);
    after.memDc = nullptr;
}

void DeliverInput(uint32_t slot, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    OsInputMsg input = {window, message, uint32_t(wParam), int32_t(lParam), nullptr};
    OsMsg msg = {};
    if (!OsInputTranslate(&input, &msg))
        return;
    if (OsWindow* owner = Record(slot).owner)
        owner->OnInput(msg);
}

// Cases that end in break still go on to the owner's input and then to DefWindowProcA; those that
// return keep the message from both. WM_CLOSE has no case: the default handling destroys the
// window, and the WM_DESTROY that follows clears the record.
LRESULT CALLBACK OsWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        s_activeDialog = window;
        const CREATESTRUCTA* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // lpCreateParams points at the local variable of OsWindowCreate, which is still alive
        // because WM_CREATE is sent from within CreateWindowExA.
        uint32_t slot = *static_cast<const uint32_t*>(create->lpCreateParams);
        SetWindowLongPtrA(window, GWLP_USERDATA, LONG_PTR(slot) + 1);
        break;
    }
    // Clearing the handle here serves OsWindowClose, OsWindowDestroy and the close button alike,
    // so that later calls on the object find no window instead of a dead handle.
    case WM_DESTROY: {
        uint32_t slot;
        if (SlotOfWindow(window, &slot))
            Record(slot).window = nullptr;
        if (s_activeDialog == window)
            s_activeDialog = nullptr;
        break;
    }
    case WM_PAINT: {
        uint32_t slot;
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        if (dc && SlotOfWindow(window, &slot))
            Paint(slot, dc);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ACTIVATEAPP:
        SetPriorityClass(GetCurrentProcess(), wParam ? NORMAL_PRIORITY_CLASS : IDLE_PRIORITY_CLASS);
        break;
    case WM_SYSCOMMAND:
        // Alt and F10 must not open the system menu.
        if ((wParam & 0xFFF0) == SC_KEYMENU)
            return 0;
        break;
    // With the mouse captured, the button's release reaches this window even when the pointer has
    // left it.
    case WM_LBUTTONDOWN:
        SetCapture(window);
        break;
    case WM_LBUTTONUP:
        ReleaseCapture();
        break;
    default:
        break;
    }
    uint32_t slot;
    if (SlotOfWindow(window, &slot))
        DeliverInput(slot, window, message, wParam, lParam);
    return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterWindowClass(HINSTANCE module) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = OsWindowProc;
    windowClass.hInstance = module;
    windowClass.hIcon = LoadIconA(module, MAKEINTRESOURCEA(1));
    if (!windowClass.hIcon)
        windowClass.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(32517));  // IDI_WINLOGO
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
    windowClass.lpszClassName = OS_WINDOW_CLASS;
    RegisterClassA(&windowClass);  // fails harmlessly when the class exists
}

uint32_t TakeSlot() {
    if (s_freeSlots.Count())
        return s_freeSlots.Pop();
    return s_windows.Add(WindowData());
}

// The font of `font` selected into the painting context; false outside a paint or for a bad index.
bool PaintingFont(OsWindow* object, uint32_t font, HDC* dc, HFONT* selected) {
    WindowData& data = Record(object->m_slot);
    if (!data.memDc || font >= data.fonts.Count())
        return false;
    *dc = data.memDc;
    *selected = data.fonts[font].font;
    return true;
}

// Whether the system's code page is the East Asian one of the user's language: lines may then
// break between any two characters.
bool BreaksAnywhere() {
    // Both values of a row have to match: code page 932 with English as the user's language keeps
    // words whole.
    struct {
        UINT codePage;
        uint32_t language;
    } const PAGES[] = {{932, OS_LANGUAGE_JAPANESE},
                       {949, OS_LANGUAGE_KOREAN},
                       {950, OS_LANGUAGE_CHINESE_TRADITIONAL},
                       {936, OS_LANGUAGE_CHINESE_SIMPLIFIED}};
    UINT codePage = GetACP();
    uint32_t language = OsGetUserLanguage();
    for (const auto& page : PAGES) {
        if (page.codePage == codePage && page.language == language)
            return true;
    }
    return false;
}

// Where the line `line` of `length` bytes is cut to fit `width` pixels: after the last whole
// character that fits, moved back to the line's last space where words must stay whole. At least
// one character goes on each line, so that a caller drawing line after line always advances.
int CutLine(HDC dc, const char* line, int length, int width) {
    int fit = 0;
    SIZE size;
    if (!GetTextExtentExPointA(dc, line, length, width, &fit, nullptr, &size) || fit >= length)
        return length;
    // The first character is taken whether it fits or not. CharNextA steps over a double-byte
    // character whole and stays put at the terminating zero, which the loop's second condition
    // takes as its end.
    int cut = int(CharNextA(line) - line);
    for (const char* next = CharNextA(line + cut); next - line <= fit && next > line + cut; next = CharNextA(next))
        cut = int(next - line);
    if (!BreaksAnywhere()) {
        // The search starts at the cut itself, so a space right behind the last fitting word keeps
        // that word. In "aaaa bbbb cccc" with 12 bytes fitting, cut is 12 and the walk back finds
        // the space at 9. Index 0 is left out because it would give an empty line; without a space
        // the cut stays inside the word.
        for (int space = cut; space >= 1; --space) {
            if (line[space] == ' ')
                return space;
        }
    }
    return cut;
}

}  // namespace

// The object is still a plain OsWindow while this runs, so messages sent during creation reach the
// empty base callbacks, not a derived class's overrides.
OsWindow::OsWindow(const char* title, uint32_t width, uint32_t height, bool systemMenu) {
    OsWindowCreate(this, title, width, height, systemMenu);
}

OsWindow::~OsWindow() {
    OsWindowDestroy(this);
}

void OsWindow::OnIdle() {}

void OsWindow::OnInput(const OsMsg&) {}

void OsWindow::OnPaint(uint8_t*, int) {}

void OsWindowCreate(OsWindow* object, const char* title, uint32_t width, uint32_t height, bool systemMenu) {
    uint32_t slot = TakeSlot();
    object->m_slot = slot;
    WindowData& data = Record(slot);
    // The record is filled before the window exists, because messages sent from within
    // CreateWindowExA already look up the slot and its owner.
    data.bitmap = nullptr;
    data.pixels = nullptr;
    data.memDc = nullptr;
    data.owner = object;
    data.width = RoundUp4(width);
    data.height = RoundUp4(height);
    data.window = nullptr;

    // Arithmetic shifts: a window larger than the screen starts above and left of it.
    RECT rect;
    rect.left = (GetSystemMetrics(SM_CXSCREEN) - int(data.width)) >> 1;
    rect.top = (GetSystemMetrics(SM_CYSCREEN) - int(data.height)) >> 1;
    rect.right = rect.left + int(data.width);
    rect.bottom = rect.top + int(data.height);
    DWORD style = WS_VISIBLE | WS_CAPTION | WS_MINIMIZEBOX | (systemMenu ? WS_SYSMENU : 0);
    // Widens the rectangle outward by the caption and borders, so it is the client area that sits
    // in the middle of the screen, not the frame.
    AdjustWindowRect(&rect, style, FALSE);

    HINSTANCE module = GetModuleHandleA(nullptr);
    RegisterWindowClass(module);
    HWND window = CreateWindowExA(0, OS_WINDOW_CLASS, title, style, rect.left, rect.top, rect.right - rect.left,
                                  rect.bottom - rect.top, nullptr, nullptr, module, &slot);
    Record(slot).window = window;
}

void OsWindowDestroy(OsWindow* object) {
    uint32_t slot = object->m_slot;
    WindowData& data = Record(slot);
    // During a paint the bitmap is selected into a context, and it must not be deleted in that
    // state.
    ASSERT_MSG(!data.memDc, "!data->memDc");
    if (data.bitmap)
        DeleteObject(data.bitmap);
    data.bitmap = nullptr;
    data.pixels = nullptr;
    for (uint32_t i = data.fonts.Count(); i-- > 0;)
        DeleteObject(data.fonts[i].font);
    data.fonts.Clear();
    if (HWND window = data.window)
        DestroyWindow(window);
    WindowData& after = Record(slot);
    after.owner = nullptr;
    after.window = nullptr;
    s_freeSlots.Add(slot);
    // Once no slot is in use, both tables are emptied and numbering starts again at 0; no live
    // object holds a slot number by then.
    if (s_freeSlots.Count() == s_windows.Count()) {
        s_freeSlots.Clear();
        s_windows.Clear();
    }
}

// WM_DESTROY clears the handle before DestroyWindow returns, so a second call answers false. The
// bitmap and fonts stay until OsWindowDestroy.
bool OsWindowClose(OsWindow* object) {
    HWND window = Record(object->m_slot).window;
    if (!window)
        return false;
    DestroyWindow(window);
    return true;
}

// Calling it again replaces the period, as the timer's number is the same. Ticks arrive as
// WM_TIMER messages, so they need OsWindowPumpMessages to be running.
void OsWindowSetTimer(OsWindow* object, uint32_t periodMs) {
    if (HWND window = Record(object->m_slot).window)
        SetTimer(window, OS_WINDOW_TIMER, periodMs, nullptr);
}

void OsWindowKillTimer(OsWindow* object) {
    if (HWND window = Record(object->m_slot).window)
        KillTimer(window, OS_WINDOW_TIMER);
}

// Draws at once instead of waiting for WM_PAINT, so a change shows even while no messages are
// pumped.
void OsWindowRepaint(OsWindow* object) {
    HWND window = Record(object->m_slot).window;
    if (!window)
        return;
    HDC dc = GetDC(window);
    if (!dc)
        return;
    Paint(object->m_slot, dc);
    ReleaseDC(window, dc);
}

// To Windows a negative height means the character height and a positive one the cell height; -24
// and 24 are both recorded as 24. From 21 on no face is named, and Windows picks one by the other
// attributes. The index stays valid until the object is destroyed.
uint32_t OsWindowAddFont(OsWindow* object, int32_t height, bool bold, bool underline) {
    uint32_t absolute = uint32_t(std::abs(height));
    HFONT font = CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, underline, FALSE, DEFAULT_CHARSET,
                             OS_OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                             int32_t(absolute) < OS_FACE_NAME_BELOW ? "MS Shell Dlg" : nullptr);
    return Record(object->m_slot).fonts.Add(WindowFont{font, absolute});
}

uint32_t OsWindowGetFontHeight(OsWindow* object, uint32_t font) {
    return Record(object->m_slot).fonts[font].height;
}

uint32_t OsWindowGetFontSizeClass(OsWindow* object, uint32_t font) {
    if (!OsGetCodePageGroup() || OsGetUserLanguage() == OS_LANGUAGE_ENGLISH)
        return 0;
    uint32_t height = OsWindowGetFontHeight(object, font);
    if (height <= 11)
        return 1;
    return height <= 17 ? 2 : 3;
}

// The result covers the whole text, even where it is wider than the window: that limit affects
// only fit, which is not used.
int32_t OsWindowMeasureText(OsWindow* object, uint32_t font, const char* text) {
    HDC dc;
    HFONT selected;
    if (!PaintingFont(object, font, &dc, &selected))
        return 0;
    HGDIOBJ previous = SelectObject(dc, selected);
    int fit = 0;
    SIZE size = {};
    GetTextExtentExPointA(dc, text, int(std::strlen(text)), int(Record(object->m_slot).width), &fit, nullptr, &size);
    SelectObject(dc, previous);
    return size.cx;
}

void OsWindowDrawText(OsWindow* object, uint32_t font, const uint8_t color[3], const OsWindowRect& rect,
                      uint32_t flags, const char* text, const char** nextLine) {
    HDC dc;
    HFONT selected;
    if (!PaintingFont(object, font, &dc, &selected))
        return;
    HGDIOBJ previous = SelectObject(dc, selected);
    const char* newline = std::strchr(text, '\n');
    int length = newline ? int(newline - text) : int(std::strlen(text));
    if (flags & OS_TEXT_WRAP)
        length = CutLine(dc, text, length, rect.right - rect.left);

    SIZE extent = {};
    GetTextExtentPoint32A(dc, text, length, &extent);
    int x = rect.left;
    if (flags & OS_TEXT_RIGHT)
        x = rect.right - extent.cx;
    else if (flags & OS_TEXT_CENTER)
        x = rect.left + (rect.right - rect.left - extent.cx) / 2;
    // Placement goes by the height asked for, not a measured one. Height 24 centred in rows 50 to
    // 90 gives 50 + (40 - 24) / 2 = 58; a font too tall for the rectangle stays at its top.
    int fontHeight = int(OsWindowGetFontHeight(object, font));
    int y = rect.top;
    if (flags & OS_TEXT_BOTTOM)
        y = rect.bottom - fontHeight;
    else if ((flags & OS_TEXT_VCENTER) && fontHeight < rect.bottom - rect.top)
        y = rect.top + (rect.bottom - rect.top - fontHeight) / 2;

    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(color[2], color[1], color[0]));
    RECT clip = {rect.left, rect.top, rect.right, rect.bottom};
    bool clipped = !(flags & OS_TEXT_WRAP);
    ExtTextOutA(dc, x, y, clipped ? ETO_CLIPPED : 0, clipped ? &clip : nullptr, text, UINT(length), nullptr);
    // The owner writes pixels directly between text calls: GDI's batch must be done first.
    GdiFlush();
    SelectObject(dc, previous);

    if (!nextLine)
        return;
    // Spaces at the cut are dropped, then at most one newline, so an empty line between two
    // newlines comes out as a line of its own. At the end of the text this points at the
    // terminating zero.
    const char* next = text + length;
    while (*next == ' ')
        ++next;
    if (*next == '\n')
        ++next;
    *nextLine = next;
}

bool OsWindowPumpMessages(bool wait) {
    bool any = false;
    for (const WindowData& data : s_windows)
        any = any || data.window;
    if (!any)
        return false;
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        // The count and the record are read anew in each round, since OnIdle may create or destroy
        // windows.
        for (uint32_t slot = 0; slot < s_windows.Count(); ++slot) {
            WindowData& data = s_windows[slot];
            if (data.owner && data.window)
                data.owner->OnIdle();
        }
        if (!wait)
            return true;
    }
    // GetMessageA answers 0 for WM_QUIT and -1 for an error; neither is dispatched, yet the pump
    // still answers true.
    if (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return true;
}

HWND OsWindowGetActive() {
    return s_activeDialog;
}

void OsWindowCenter(HWND window) {
    RECT rect;
    if (!GetWindowRect(window, &rect))
        return;
    int x = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
    int y = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2;
    SetWindowPos(window, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}

bool OsWindowMinimize(HWND window) {
    if (!IsWindow(window))
        return false;
    if (!IsIconic(window))
        ShowWindow(window, SW_MINIMIZE);
    return true;
}

void OsWindowRestore(HWND window) {
    if (IsWindow(window))
        ShowWindow(window, SW_RESTORE);
}
