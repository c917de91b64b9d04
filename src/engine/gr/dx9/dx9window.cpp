// The device window of dx9int.h: its class and procedure, its style and placement per display
// mode, and the window commands.
#include "base/os/win32/osfpu.h"
#include "base/os/win32/osime.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9.h"
#include "engine/gr/dx9/dx9int.h"
#include "engine/gr/dx9/dx9perf.h"

// Creates the device window, answers its messages and keeps its style, place and size in step with
// the device's mode and metrics. Data flows both ways: moves and resizes arriving at the window
// procedure are written into the metrics, while DxPlaceWindow limits the metrics to the monitor
// and DxMoveWindow applies them to the window. The window's user data holds the context from
// WM_CREATE on, so the context must outlive the window. While IDxUpdating() is true, the move and
// size handlers leave the metrics alone.
const char DX9_WINDOW_CLASS[] = "Tulvanic_Dx_Window_Class";

namespace {

// Must spell the same name as DX9_WINDOW_CLASS: the class is registered under this wide form,
// while the narrow one is there for others to find the window by.
const wchar_t DX9_WINDOW_CLASS_W[] = L"Tulvanic_Dx_Window_Class";
const uint32_t DX_TITLE_CHARS = 256;
// With these flags SetWindowPos ignores the zero position and size it is given. It changes only
// the z-order and makes the system recompute the frame, without which a new GWL_STYLE would not
// fully take effect.
const UINT DX_SET_WINDOW_POS_FLAGS = SWP_NOMOVE | SWP_NOSIZE | SWP_FRAMECHANGED;
// The character code of Enter, which SC_KEYMENU carries in lParam when Enter is pressed with Alt.
const WPARAM DX_ALT_ENTER = 13;

// False until DxCreateWindow has run, which sets it from the system version.
bool s_win9x;

// Null for messages that come before WM_CREATE, such as WM_NCCREATE, so the caller has to check
// the result.
DxDeviceContext* ContextOf(HWND window) {
    return reinterpret_cast<DxDeviceContext*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

HCURSOR CreateBlankCursor(HINSTANCE module) {
    int width = GetSystemMetrics(SM_CXCURSOR);
    int height = GetSystemMetrics(SM_CYCURSOR);
    // Bytes per row, rounded up to whole bytes and then to a multiple of four: 32 pixels give 4
    // bytes, 48 pixels give 6 and so 8.
    size_t pitch = size_t(((width + 7) / 8 + 3) & ~3);
    size_t bytes = pitch * size_t(height);
    uint8_t* andPlane = static_cast<uint8_t*>(MemAlloc(bytes ? bytes : 1, 0, __FILE__, __LINE__));
    uint8_t* xorPlane = static_cast<uint8_t*>(MemAlloc(bytes ? bytes : 1, MEM_ZERO, __FILE__, __LINE__));
    // AND bits of one with XOR bits of zero leave the screen pixel as it is, which makes the whole
    // cursor transparent.
    MemSet(andPlane, 0xFF, bytes);
    HCURSOR cursor = CreateCursor(module, 0, 0, width, height, andPlane, xorPlane);
    MemFree(andPlane);
    MemFree(xorPlane);
    return cursor;
}

// The previous desktop software's window hides the game's; it goes before ours exists.
void RemoveMomWindow() {
    HWND mom = FindWindowA("MOM Class", nullptr);
    if (!mom)
        return;
    ShowWindow(mom, SW_HIDE);
    // DestroyWindow works only from the thread that created a window, so these messages go
    // straight to the window's own procedure, in the order the system would send them.
    SendMessageA(mom, WM_DESTROY, 0, 0);
    SendMessageA(mom, WM_NCDESTROY, 0, 0);
}

uint32_t CoreMode(DxDeviceContext* context) {
    // Preset, so that devMode is the answer if the callback leaves the value untouched.
    uint32_t mode = context->devMode;
    IDxCallbacks().deviceGetMode(context->deviceId, &mode);
    return mode;
}

void SetCoreMode(DxDeviceContext* context, uint32_t mode) {
    IDxCallbacks().deviceSetMode(context->deviceId, mode, 0);
}

// Switches the core to `mode` and applies it; falls back to the previous mode when that fails.
// `retryRefresh` first tries the full-screen mode again at the default refresh rate.
void SwitchMode(DxDeviceContext* context, uint32_t mode, bool retryRefresh) {
    // Has to be read before the next line overwrites it, since it is the only record of the mode
    // to fall back to.
    uint32_t previous = CoreMode(context);
    SetCoreMode(context, mode);
    if (DxApplySettings(context, DX_SETTINGS_RESTORE))
        return;
    if (retryRefresh && mode == GR_MODE_FULLSCREEN) {
        const DdiCallbacks& callbacks = IDxCallbacks();
        // The configured rate is kept here because the retry overwrites it with 0, the default.
        uint32_t rate = 0;
        bool hadRate = callbacks.deviceGetMetric(context->deviceId, GR_METRIC_REFRESH_RATE, &rate);
        callbacks.deviceSetModeMetric(context->deviceId, GR_MODE_FULLSCREEN, GR_METRIC_REFRESH_RATE, 0, 0);
        if (DxApplySettings(context, DX_SETTINGS_RESTORE))
            return;
        // The retry failed too, so the configured rate goes back before the mode does; otherwise a
        // later switch to full screen would run at the default rate.
        if (hadRate)
            callbacks.deviceSetModeMetric(context->deviceId, GR_MODE_FULLSCREEN, GR_METRIC_REFRESH_RATE, rate, 0);
    }
    SetCoreMode(context, previous);
    DxApplySettings(context, DX_SETTINGS_RESTORE);
}

void OnDestroy(DxDeviceContext* context) {
    if (context->devMode != GR_MODE_HIDDEN) {
        // Set before counting down, so that a second pass through here cannot take the same window
        // off the count twice. It also stops DxWindowProc from passing further messages to the
        // input filter.
        context->devMode = GR_MODE_HIDDEN;
        if (!--IDxVisibleWindowCount()) {
            SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
            PostQuitMessage(0);
        }
    }
    ImeShutdown();
    // DxDestroyWindowCmd relies on this: it asserts that the handle is null once DestroyWindow has
    // returned.
    context->devWindow = nullptr;
    context->monitor = nullptr;
    // The cursor clip belongs to the whole desktop and would otherwise go on confining the mouse
    // after the window is gone.
    ClipCursor(nullptr);
}

void OnMove(DxDeviceContext* context, HWND window, LPARAM lParam) {
    // A minimised window is parked far off the screen, and that position must not replace the real
    // one in the metrics.
    if (IDxUpdating() || IsIconic(window))
        return;
    // The halves of lParam are signed client coordinates. Going through short keeps positions left
    // of or above the primary monitor negative: 0xFFF6 becomes -10, not 65526.
    IDxSetMetric(context, GR_METRIC_WINDOW_X, uint32_t(int32_t(short(LOWORD(lParam)))), true);
    IDxSetMetric(context, GR_METRIC_WINDOW_Y, uint32_t(int32_t(short(HIWORD(lParam)))), true);
    if (context->devMode != GR_MODE_WINDOWED)
        return;
    // A new monitor may want another back-buffer format: writing the width marks a reset.
    if (MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST) != context->monitor) {
        uint32_t width = 0;
        IDxGetMetric(context, GR_METRIC_WIDTH, &width);
        IDxSetMetric(context, GR_METRIC_WIDTH, width, true);
    }
}

void OnActivateApp(DxDeviceContext* context, HWND window, bool active) {
    if (active) {
        STICKYKEYS keys = {sizeof(STICKYKEYS), 0};
        if (SystemParametersInfoW(SPI_GETSTICKYKEYS, sizeof(keys), &keys, 0)) {
            // Saved even when the hot key is off; the test on deactivation then finds the bit
            // clear and restores nothing.
            context->stickyKeys = keys;
            // Shift pressed five times must not pull the player out of the game.
            if (keys.dwFlags & SKF_HOTKEYACTIVE) {
                STICKYKEYS changed = keys;
                // Only the hot key bit changes, and the other settings stay as the user has them.
                // The final 0 in the call below keeps the change out of the user's stored profile.
                changed.dwFlags &= ~SKF_HOTKEYACTIVE;
                SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(changed), &changed, 0);
            }
        }
        if (context->devMode == GR_MODE_FULLSCREEN) {
            RECT client;
            GetClientRect(window, &client);
            // ClipCursor wants screen coordinates, so both corners of the client rectangle are
            // converted in one call, as two points.
            MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
            ClipCursor(&client);
        } else {
            ClipCursor(nullptr);
        }
        return;
    }
    if (context->stickyKeys.dwFlags & SKF_HOTKEYACTIVE) {
        SystemParametersInfoW(SPI_SETSTICKYKEYS, sizeof(context->stickyKeys), &context->stickyKeys, 0);
        // Cleared after restoring, so that another deactivation without an activation in between
        // does not write old settings over newer ones.
        context->stickyKeys = {};
    }
    ClipCursor(nullptr);
}

bool OnSysCommand(DxDeviceContext* context, HWND window, WPARAM wParam, LPARAM lParam) {
    // The system uses the low four bits of wParam itself, so they are masked off before comparing.
    switch (wParam & 0xFFF0) {
        // Maximising means going full screen here. Returning true keeps the default procedure from
        // maximising the window as well, and a minimised window is restored first.
        case SC_MAXIMIZE:
            if (IsIconic(window))
                ShowWindow(window, SW_RESTORE);
            SwitchMode(context, GR_MODE_FULLSCREEN, false);
            return true;
        case SC_KEYMENU:
            if (lParam == DX_ALT_ENTER && context->devMode != GR_MODE_HIDDEN) {
                // Alt+Enter toggles. Only the way into full screen asks for the retry at the
                // default refresh rate, as the windowed mode has none to retry.
                bool toFullScreen = context->devMode == GR_MODE_WINDOWED;
                SwitchMode(context, toFullScreen ? GR_MODE_FULLSCREEN : GR_MODE_WINDOWED, toFullScreen);
            }
            // Other Alt combinations are swallowed too, so they never open the window menu.
            return true;
        default:
            return false;
    }
}

// The context's own handling of `message`; true when it answers `*result` without default
// processing.
bool HandleMessage(DxDeviceContext* context, HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                   LRESULT* result) {
    *result = 0;
    switch (message) {
        case WM_DESTROY:
            OnDestroy(context);
            return false;
        case WM_MOVE:
            OnMove(context, window, lParam);
            return false;
        case WM_SIZE:
            // A minimised window reports a size of 0 x 0, which must not reach the metrics. The
            // maximised code is the one DxMoveWindow sends in full screen.
            if (wParam != SIZE_MINIMIZED && wParam != SIZE_MAXIMIZED && !IDxUpdating()) {
                IDxSetMetric(context, GR_METRIC_WIDTH, uint32_t(int32_t(short(LOWORD(lParam)))), true);
                IDxSetMetric(context, GR_METRIC_HEIGHT, uint32_t(int32_t(short(HIWORD(lParam)))), true);
            }
            return false;
        case WM_CLOSE:
            // Answered without default processing, which would destroy the window. The input
            // filter in DxWindowProc still sees the message.
            return true;
        case WM_ERASEBKGND:
            *result = 1;
            // The result 1 says the background is already erased, so nothing is painted over the
            // rendered picture.
            return true;
        case WM_ACTIVATEAPP:
            OnActivateApp(context, window, wParam != 0);
            return false;
        case WM_SETCURSOR:
            // With the flag set, default processing is skipped and the class cursor is not put
            // back.
            return (context->adapter.compatFlags & COMPAT_OWN_SET_CURSOR) != 0;
        case WM_DISPLAYCHANGE:
            if (context->devMode == GR_MODE_WINDOWED) {
                // During an update the change is only noted in deferredSettings, so that settings
                // are not applied from within the update.
                if (IDxUpdating())
                    context->deferredSettings = DX_SETTINGS_DISPLAY_CHANGE;
                else
                    DxApplySettings(context, DX_SETTINGS_DISPLAY_CHANGE);
            } else if (context->devMode == GR_MODE_FULLSCREEN) {
                DxRefreshDesktopMode(context);
            }
            return false;
        case WM_NCHITTEST:
            // In full screen every point counts as client area, so no part of the window acts as a
            // border or caption.
            if (context->devMode != GR_MODE_FULLSCREEN)
                return false;
            *result = HTCLIENT;
            return true;
        case WM_CHAR:
            // VK_TAB equals the character code of Tab, so it can be compared with a WM_CHAR value.
            // The 0x8000 bit tells whether Shift is down.
            if (context->perfDisplay && wParam == VK_TAB)
                DxPerfTabKey(context, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            return false;
        case WM_SYSCHAR:
            if (context->perfDisplay)
                DxPerfAltKey(context, uint32_t(wParam));
            return false;
        case WM_SYSCOMMAND:
            return OnSysCommand(context, window, wParam, lParam);
        case WM_MOUSEMOVE:
            if (context->cursor)
                SetCursor(context->cursor);
            return false;
        default:
            return false;
    }
}

LRESULT CALLBACK DxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The message may arrive while other code runs with its own x87 precision. The old bits are
    // put back at the single exit below, so no early return may be added.
    uint16_t precision = OsSetFpuPrecision(0);
    DxDeviceContext* context = ContextOf(window);
    if (message == WM_CREATE) {
        // This is the last argument DxCreateWindow gives to CreateWindowExW.
        context = static_cast<DxDeviceContext*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(context));
        DxRefreshDesktopMode(context);
    }
    LRESULT result = 0;
    bool handled = context && HandleMessage(context, window, message, wParam, lParam, &result);
    // Runs even for messages HandleMessage has answered. When only the filter takes a message, the
    // result stays at the 0 that HandleMessage set. After OnDestroy the mode is hidden, and the
    // filter is skipped.
    if (context && context->devMode != GR_MODE_HIDDEN && OsInputFilterMessage(window, message, wParam, lParam))
        handled = true;
    if (!handled)
        result = DefWindowProcW(window, message, wParam, lParam);
    OsSetFpuPrecision(precision);
    return result;
}

struct MonitorRects {
    RECT monitor;
    RECT work;
};

MonitorRects MonitorRectsOf(DxDeviceContext* context) {
    MonitorRects rects;
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    // Without a known monitor the rectangles come from the desktop mode, with the origin at 0, 0,
    // and from the context's stored work area.
    if (context->monitor && GetMonitorInfoW(context->monitor, &info)) {
        rects.monitor = info.rcMonitor;
        rects.work = info.rcWork;
    } else {
        rects.monitor = {0, 0, LONG(context->desktopMode.Width), LONG(context->desktopMode.Height)};
        rects.work = context->workArea;
    }
    return rects;
}

}  // namespace

bool IDxIsWin9x() {
    return s_win9x;
}

uint32_t DxCreateWindow(DxDeviceContext* context) {
    HINSTANCE module = GetModuleHandleW(nullptr);
    HCURSOR blank = CreateBlankCursor(module);
    RemoveMomWindow();
    HICON icon = LoadIconW(module, MAKEINTRESOURCEW(1));
    if (!icon)
        icon = LoadIconW(nullptr, MAKEINTRESOURCEW(32517));  // IDI_WINLOGO
    // The work area serves as the initial window rectangle; DxPlaceWindow later replaces it with
    // the real one.
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &context->windowRect, 0);
    ImeInit();
    // The top bit of GetVersion is set on the Windows 9x family and clear on NT systems.
    s_win9x = (GetVersion() & 0x80000000) != 0;

    WNDCLASSW windowClass = {};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    windowClass.lpfnWndProc = DxWindowProc;
    windowClass.hInstance = module;
    windowClass.hIcon = icon;
    windowClass.hCursor = blank;
    windowClass.lpszClassName = DX9_WINDOW_CLASS_W;
    RegisterClassW(&windowClass);  // fails harmlessly when the class exists

    const char* title = IDxCallbacks().deviceGetTitle(context->deviceId);
    wchar_t wideTitle[DX_TITLE_CHARS];
    OsStrToWide(wideTitle, title ? title : "Untitled", DX_TITLE_CHARS);
    const RECT& area = context->windowRect;
    // WM_CREATE reaches DxWindowProc before this call returns, so devWindow is not assigned yet
    // when the procedure first uses the context. The style lacks WS_VISIBLE, so the window starts
    // hidden.
    context->devWindow = CreateWindowExW(0, DX9_WINDOW_CLASS_W, wideTitle, WS_OVERLAPPEDWINDOW, area.left, area.top,
                                         area.right - area.left, area.bottom - area.top, nullptr, nullptr, module,
                                         context);
    if (blank)
        DestroyCursor(blank);
    if (!context->devWindow)
        return 0;
    ImeAttachWindow(context->devWindow);

    RECT client;
    RECT frame;
    GetClientRect(context->devWindow, &client);
    MapWindowPoints(context->devWindow, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(context->devWindow, &frame);
    // These are four thicknesses, not a rectangle, measured while the window has its overlapped
    // style. With the frame at 0, 0 and the client area at 8, 31, left is 8 and top, which
    // includes the caption, is 31.
    context->frameBorders = {client.left - frame.left, client.top - frame.top, frame.right - client.right,
                             frame.bottom - client.bottom};
    return 1;
}

void DxSetWindowStyle(DxDeviceContext* context) {
    HWND window = context->devWindow;
    // Writing GWL_STYLE replaces all bits, so the visible bit is carried over; otherwise a shown
    // window would lose it.
    LONG_PTR visible = IsWindowVisible(window) ? WS_VISIBLE : 0;
    HWND parent = static_cast<HWND>(IDxCallbacks().deviceGetParentWindow(context->deviceId));
    // A parent takes precedence over the mode: the window becomes its child even in full screen. A
    // hidden device without a parent keeps its style.
    if (parent) {
        SetParent(window, parent);
        SetWindowLongPtrW(window, GWL_STYLE, WS_CHILD | visible);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, DX_SET_WINDOW_POS_FLAGS);
    } else if (context->devMode == GR_MODE_FULLSCREEN) {
        SetWindowLongPtrW(window, GWL_STYLE, LONG_PTR(WS_POPUP | WS_SYSMENU) | visible);
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, DX_SET_WINDOW_POS_FLAGS);
    } else if (context->devMode == GR_MODE_WINDOWED) {
        ClipCursor(nullptr);
        // A non-zero style metric means a window without a frame. DxPlaceWindow and DxMoveWindow
        // read the same metric and must agree with this choice.
        LONG_PTR style = IDxGetMetricOr(context, GR_METRIC_WINDOW_STYLE, 0) ? 0 : WS_OVERLAPPEDWINDOW;
        SetWindowLongPtrW(window, GWL_STYLE, style | visible);
        SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, DX_SET_WINDOW_POS_FLAGS);
    }
}

void DxPlaceWindow(DxDeviceContext* context, uint32_t flags) {
    // Size and position are built up in layers: this default, then what the mode gives, then the
    // width and height metrics where set, and finally the limits for a windowed device.
    LONG width = 256;
    LONG height = 256;
    LONG x = 0;
    LONG y = 0;
    if (context->devMode == GR_MODE_FULLSCREEN) {
        width = LONG(context->desktopMode.Width);
        height = LONG(context->desktopMode.Height);
    } else if (context->devMode == GR_MODE_WINDOWED) {
        RECT client;
        GetClientRect(context->devWindow, &client);
        width = client.right - client.left;
        height = client.bottom - client.top;
        x = LONG(int32_t(IDxGetMetricOr(context, GR_METRIC_WINDOW_X, 0)));
        y = LONG(int32_t(IDxGetMetricOr(context, GR_METRIC_WINDOW_Y, 0)));
    }
    uint32_t value;
    if (IDxGetMetric(context, GR_METRIC_WIDTH, &value))
        width = LONG(int32_t(value));
    if (IDxGetMetric(context, GR_METRIC_HEIGHT, &value))
        height = LONG(int32_t(value));
    HWND parent = static_cast<HWND>(IDxCallbacks().deviceGetParentWindow(context->deviceId));
    uint32_t style = IDxGetMetricOr(context, GR_METRIC_WINDOW_STYLE, 0);
    context->monitor = MonitorFromWindow(context->devWindow, MONITOR_DEFAULTTONEAREST);

    if (context->devMode == GR_MODE_WINDOWED) {
        MonitorRects rects = MonitorRectsOf(context);
        const RECT& work = rects.work;
        // Style 1 fills the monitor's work area and style 2 the whole monitor, both ignoring the
        // metrics; other values keep the requested rectangle within limits.
        if (style == 1) {
            x = work.left;
            y = work.top;
            width = work.right - work.left;
            height = work.bottom - work.top;
        } else if (style == 2) {
            x = rects.monitor.left;
            y = rects.monitor.top;
            width = rects.monitor.right - rects.monitor.left;
            height = rects.monitor.bottom - rects.monitor.top;
        } else {
            // Positions here are of the client area, so the caption above it needs room of its
            // own. A child window has none.
            LONG border = parent ? 0 : context->frameBorders.top;
            LONG workWidth = work.right - work.left;
            LONG areaWidth = context->workArea.right - context->workArea.left;
            LONG maxWidth = workWidth > areaWidth ? workWidth : areaWidth;
            width = width < maxWidth ? width : maxWidth;
            LONG maxHeight = work.bottom - work.top - border;
            height = height < maxHeight ? height : maxHeight;
            if (flags & DX_SETTINGS_STYLE_CHANGED) {
                x = work.left;
                y = work.top + border;
            } else if (context->monitor) {
                // Keeps a strip as wide as the caption is high within reach. With a work area from
                // 0 to 1920, a border of 31 and a width of 800, x stays between -769 and 1889.
                if (x < work.left + border - width)
                    x = work.left + border - width;
                if (x > work.right - border)
                    x = work.right - border;
                // Holds the client area far enough down for the caption to stay on the screen,
                // where the user can grab it.
                if (y < work.top + border)
                    y = work.top + border;
                if (y > work.bottom)
                    y = work.bottom;
            }
        }
    }
    context->windowRect = {x, y, x + width, y + height};
    // The limited values go back with false as the last argument, unlike in the message handlers,
    // where writing the width marks a reset.
    IDxSetMetric(context, GR_METRIC_WINDOW_X, uint32_t(x), false);
    IDxSetMetric(context, GR_METRIC_WINDOW_Y, uint32_t(y), false);
    IDxSetMetric(context, GR_METRIC_WIDTH, uint32_t(width), false);
    IDxSetMetric(context, GR_METRIC_HEIGHT, uint32_t(height), false);
}

void DxMoveWindow(DxDeviceContext* context) {
    if (context->devMode == GR_MODE_HIDDEN)
        return;
    int x = int(int32_t(IDxGetMetricOr(context, GR_METRIC_WINDOW_X, 0)));
    int y = int(int32_t(IDxGetMetricOr(context, GR_METRIC_WINDOW_Y, 0)));
    int width = int(int32_t(IDxGetMetricOr(context, GR_METRIC_WIDTH, 0)));
    int height = int(int32_t(IDxGetMetricOr(context, GR_METRIC_HEIGHT, 0)));
    if (context->devMode == GR_MODE_FULLSCREEN) {
        // Holds because DxPlaceWindow starts x and y at 0 and changes them only for a windowed
        // device.
        ASSERT(!x);
        ASSERT(!y);
        // The size handler ignores a maximised size: the metrics already hold it.
        SendMessageW(context->devWindow, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(width, height));
        return;
    }
    // Turns the client rectangle into the outer one that MoveWindow expects, but only for a window
    // with a frame. With borders of 8, 31, 8 and 8, a client area of 800 x 600 at 100, 100 becomes
    // 816 x 639 at 92, 69.
    if (!IDxCallbacks().deviceGetParentWindow(context->deviceId) &&
        !IDxGetMetricOr(context, GR_METRIC_WINDOW_STYLE, 0)) {
        const RECT& borders = context->frameBorders;
        x -= borders.left;
        y -= borders.top;
        width += borders.left + borders.right;
        height += borders.top + borders.bottom;
    }
    // The resulting WM_MOVE and WM_SIZE are handled before this returns; they write the metrics
    // again unless IDxUpdating() is true.
    MoveWindow(context->devWindow, x, y, width, height, TRUE);
}

int32_t DxDestroyWindowCmd(DxDeviceContext* context) {
    if (context && context->devWindow) {
        // WM_DESTROY is handled within this call, and OnDestroy clears the handle. A repeated
        // command therefore finds no window and does nothing.
        DestroyWindow(context->devWindow);
        ASSERT(!context->devWindow);
    }
    return DDI_RESULT_OK;
}

int32_t DxGetWindowCmd(DxDeviceContext* context, const DdiCmdGetWindow* cmd) {
    if (!DxGetDirect3D()) {
        ASSERT_FAIL("d3d");
        return DDI_RESULT_NO_DIRECT3D;
    }
    *cmd->window = context ? context->devWindow : nullptr;
    return DDI_RESULT_OK;
}

int32_t DxWindowInputCmd(DxDeviceContext* context, const DdiCmdWindowInput* cmd) {
    // The input method serves the one game window it was attached to.
    if (!context || !context->devWindow)
        return DDI_RESULT_OK;
    // Only commands 2 to 4 read the arguments, and `b` is used by 3 and 4 alone. An unknown
    // command asserts but still returns OK.
    switch (cmd->command) {
        case 0:
            ImeDisable();
            break;
        case 1:
            ImeEnable();
            break;
        case 2:
            ImeCloseCandidate(cmd->a);
            break;
        case 3:
            ImeSelectCandidate(cmd->a, cmd->b);
            break;
        case 4:
            ImeSelectCandidatePage(cmd->a, cmd->b);
            break;
        case 5:
            ImeCancelComposition();
            break;
        case 6:
            ImeCompleteComposition();
            break;
        default:
            ASSERT_NO_SWITCH_CASE(command);
    }
    return DDI_RESULT_OK;
}
