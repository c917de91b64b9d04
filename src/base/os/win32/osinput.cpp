#include "base/os/win32/osinput.h"

#include <cstring>

namespace {

uint32_t s_buttonsDown;     // bit per OsButton held
bool s_trackingLeave;       // a leave notification is requested and not yet delivered

void SetPosition(OsMsg* osMsg, int32_t lParam) {
    osMsg->x = int16_t(LOWORD(lParam));
    osMsg->y = int16_t(HIWORD(lParam));
}

// The button of a button message; BUTTONS when it is none.
uint32_t ButtonOf(uint32_t message) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
        return OS_BUTTON_LEFT;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP:
        return OS_BUTTON_MIDDLE;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP:
        return OS_BUTTON_RIGHT;
    default:
        return BUTTONS;
    }
}

bool IsDoubleClick(uint32_t message) {
    return message == WM_LBUTTONDBLCLK || message == WM_MBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
}

bool IsButtonUp(uint32_t message) {
    return message == WM_LBUTTONUP || message == WM_MBUTTONUP || message == WM_RBUTTONUP;
}

bool TranslateButton(const OsInputMsg* msg, uint32_t button, OsMsg* osMsg) {
    SetPosition(osMsg, msg->lParam);
    osMsg->code = button;
    if (IsButtonUp(msg->message)) {
        s_buttonsDown &= ~(1u << button);
        if (!s_buttonsDown)
            ReleaseCapture();
        osMsg->type = OS_MSG_BUTTON_UP;
        osMsg->flag = 0;
        return true;
    }
    if (!s_buttonsDown)
        SetCapture(msg->window);
    s_buttonsDown |= 1u << button;
    osMsg->type = OS_MSG_BUTTON_DOWN;
    osMsg->flag = IsDoubleClick(msg->message) ? 1 : 0;
    return true;
}

bool TranslateMouseMove(const OsInputMsg* msg, OsMsg* osMsg) {
    if (!s_trackingLeave) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = msg->window;
        s_trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    osMsg->type = OS_MSG_MOUSE_MOVE;
    SetPosition(osMsg, msg->lParam);
    return true;
}

bool TranslateCharacter(const OsInputMsg* msg, OsMsg* osMsg) {
    uint32_t unit = msg->wParam & 0xFFFF;
    if (unit < 32 || unit == 127)
        return false;
    osMsg->type = OS_MSG_CHAR;
    osMsg->code = unit;
    osMsg->flag = msg->lParam & (1 << 30) ? 0x4000 : 0;
    return true;
}

bool SetType(OsMsg* osMsg, uint32_t type) {
    osMsg->type = type;
    return true;
}

}  // namespace

bool OsInputTranslate(const OsInputMsg* msg, OsMsg* osMsg) {
    uint32_t button = ButtonOf(msg->message);
    if (button != BUTTONS)
        return TranslateButton(msg, button, osMsg);
    switch (msg->message) {
    case WM_CHAR:
        return TranslateCharacter(msg, osMsg);
    case WM_MOUSEMOVE:
        return TranslateMouseMove(msg, osMsg);
    case WM_MOUSELEAVE:
        s_trackingLeave = false;
        std::memset(osMsg, 0, sizeof(*osMsg));
        return SetType(osMsg, OS_MSG_MOUSE_LEAVE);
    case WM_CAPTURECHANGED:
        if (!s_buttonsDown)
            return false;
        s_buttonsDown = 0;
        return SetType(osMsg, OS_MSG_CAPTURE_LOST);
    case WM_MOVE:
        SetPosition(osMsg, msg->lParam);
        return SetType(osMsg, OS_MSG_MOVE);
    case WM_SIZE:
        SetPosition(osMsg, msg->lParam);
        return SetType(osMsg, OS_MSG_SIZE);
    case WM_ACTIVATEAPP:
        osMsg->code = msg->wParam;
        return SetType(osMsg, OS_MSG_ACTIVATE_APP);
    case WM_ACTIVATE:
        osMsg->code = LOWORD(msg->wParam) ? 1 : 0;
        return SetType(osMsg, OS_MSG_ACTIVATE);
    case WM_SETFOCUS:
        return SetType(osMsg, OS_MSG_SET_FOCUS);
    case WM_KILLFOCUS:
        return SetType(osMsg, OS_MSG_KILL_FOCUS);
    case WM_TIMER:
        return SetType(osMsg, OS_MSG_TIMER);
    case WM_CLOSE:
        DestroyWindow(msg->window);
        return false;
    default:
        return false;
    }
}

int OsInputFilterMessage(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

void OsInputEndFrame(HWND) {}
