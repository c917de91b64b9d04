/*
 * Turns window messages into the game's input records in two stages. While a message is handled,
 * OsInputFilterMessage lets the input-method layer look at it and then queues a copy; later
 * OsInputNext takes the copies in order and translates them until one gives a record.
 * OsInputCompact has to be called regularly, because it drops what nobody read. Held buttons,
 * leave tracking and the hidden cursor are file-wide state that changes during translation, so
 * each queued message should be translated once and in order.
 */
#include "base/os/win32/osinput.h"

#include <cstring>

#include "base/os/win32/osfpu.h"
#include "base/os/win32/osime.h"
#include "base/os/win32/osinputint.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

// The input method posts its own records from WM_APP + 2 to + 10; WM_APP + 3 is a character it made.
const uint32_t OS_WM_IME_READING = WM_APP + 2;
const uint32_t OS_WM_IME_CHAR = WM_APP + 3;
const uint32_t OS_WM_IME_FIRST_RECORD = WM_APP + 4;
const uint32_t OS_WM_IME_LAST_RECORD = WM_APP + 10;
const uint32_t OS_DEVICE_ARRIVAL = 0x8000;
const uint32_t OS_DEVICE_REMOVE_COMPLETE = 0x8004;

// Whole records back to back. Every record that was queued is dropped at the latest two
// compactions later, read or not, so input that no pump reads cannot pile up.
struct OsInputQueue {
    // Positions into this array are byte offsets, so each of them has to be shifted when the front
    // is cut off.
    TArray<uint8_t> bytes;
    uint32_t size = 0;       // of a record: 0 until the first
    int32_t closeMark = -1;  // where a queued WM_CLOSE lies
    uint32_t readPos = 0;
    // Queue ends noted at the last two compactions, used in turn; `phase` selects the one to
    // replace.
    uint32_t savedEnd[2] = {};
    uint32_t phase = 0;
};

OsInputQueue s_queue;

// The OS layer's input state.
uint32_t s_buttonsDown;  // bit per OsButton held
bool s_trackingLeave;    // a leave notification is requested and not yet delivered
bool s_cursorHidden;
POINT s_parking;
POINT s_savedCursor;

void Append(const OsInputMsg& msg) {
    uint32_t size = sizeof(msg);
    ASSERT(size);
    ASSERT_MSG(!s_queue.size || size == s_queue.size, "!m_size || (size == m_size)");
    s_queue.size = size;
    s_queue.bytes.AddRange(reinterpret_cast<const uint8_t*>(&msg), size);
}

// An empty queue starts again at offset 0. The saved ends must be cleared as well, or the next
// compaction would take new records for old ones and drop them unread.
void ResetQueue() {
    s_queue.bytes.SetCount(0);
    s_queue.readPos = 0;
    s_queue.closeMark = -1;
    s_queue.savedEnd[0] = s_queue.savedEnd[1] = 0;
}

// Shifts an offset after `cut` bytes were removed, stopping at 0 for offsets inside the removed
// part.
uint32_t Reduce(uint32_t value, uint32_t cut) {
    return value > cut ? value - cut : 0;
}

void SetPosition(OsMsg* osMsg, int32_t lParam) {
    // The halves are signed: 0xFFFB is -5, a position left of the client area, as happens while
    // the mouse is captured.
    osMsg->x = int16_t(LOWORD(lParam));
    osMsg->y = int16_t(HIWORD(lParam));
}

// The button of a button message; BUTTONS when it is none.
uint32_t ButtonOf(uint32_t message, uint32_t wParam) {
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP: return OS_BUTTON_LEFT;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
    case WM_MBUTTONUP: return OS_BUTTON_MIDDLE;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_RBUTTONUP: return OS_BUTTON_RIGHT;
    case WM_XBUTTONDOWN:
    case WM_XBUTTONDBLCLK:
    case WM_XBUTTONUP: return HIWORD(wParam) == XBUTTON2 ? OS_BUTTON_X2 : OS_BUTTON_X1;
    default: return BUTTONS;
    }
}

bool IsDoubleClick(uint32_t message) {
    return message == WM_LBUTTONDBLCLK || message == WM_MBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
           message == WM_XBUTTONDBLCLK;
}

bool IsButtonUp(uint32_t message) {
    return message == WM_LBUTTONUP || message == WM_MBUTTONUP || message == WM_RBUTTONUP || message == WM_XBUTTONUP;
}

bool TranslateButton(const OsInputMsg* msg, uint32_t button, OsMsg* osMsg) {
    SetPosition(osMsg, msg->lParam);
    osMsg->code = button;
    if (IsButtonUp(msg->message)) {
        s_buttonsDown &= ~(1u << button);
        // Capture ends with the last button: after pressing left and right, releasing left keeps
        // it. The bits are cleared before ReleaseCapture, so the WM_CAPTURECHANGED it causes does
        // not look like a loss while a button is held.
        if (!s_buttonsDown)
            ReleaseCapture();
        osMsg->type = OS_MSG_BUTTON_UP;
        osMsg->flag = 0;
        return true;
    }
    // The window keeps the mouse while any button is held, so a release outside it still arrives.
    if (!s_buttonsDown)
        SetCapture(msg->window);
    s_buttonsDown |= 1u << button;
    osMsg->type = OS_MSG_BUTTON_DOWN;
    osMsg->flag = IsDoubleClick(msg->message) ? 1 : 0;
    return true;
}

// The middle of the focused window's client area, on the screen.
bool ParkingPoint(POINT* point) {
    HWND focus = GetFocus();
    RECT client;
    if (!focus || !GetClientRect(focus, &client))
        return false;
    *point = {(client.left + client.right) / 2, (client.top + client.bottom) / 2};
    return ClientToScreen(focus, point) != FALSE;
}

bool TranslateMouseMove(const OsInputMsg* msg, OsMsg* osMsg) {
    // Windows delivers one WM_MOUSELEAVE per request, so tracking is requested again on the first
    // move after each one. A failed request is retried on the next move.
    if (!s_trackingLeave) {
        TRACKMOUSEEVENT track = {};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = msg->window;
        s_trackingLeave = TrackMouseEvent(&track) != FALSE;
    }
    osMsg->type = OS_MSG_MOUSE_MOVE;
    if (!s_cursorHidden) {
        SetPosition(osMsg, msg->lParam);
        return true;
    }
    // Mouse-look: the movement away from the parking point, and the cursor back to it.
    POINT point = {int16_t(LOWORD(msg->lParam)), int16_t(HIWORD(msg->lParam))};
    // The parking point is in screen coordinates, so the position is converted before subtracting:
    // parked at 400, a cursor at 407 gives x = 7.
    if (!ClientToScreen(msg->window, &point))
        return false;
    osMsg->x = point.x - s_parking.x;
    osMsg->y = point.y - s_parking.y;
    // The point is computed anew each time because the window may have moved or changed size.
    // Putting the cursor back can cause another move message, which then measures 0.
    if (ParkingPoint(&s_parking))
        SetCursorPos(s_parking.x, s_parking.y);
    return true;
}

bool TranslateCharacter(const OsInputMsg* msg, uint32_t type, OsMsg* osMsg) {
    uint32_t unit = msg->wParam & 0xFFFF;
    // Control characters and Delete make no character record; those keys are reported by
    // TranslateKey.
    if (unit < 32 || unit == 127)
        return false;
    osMsg->type = type;
    osMsg->code = unit;
    osMsg->flag = msg->lParam & (1 << 30) ? OS_MSG_REPEAT : 0;
    return true;
}

bool TranslateKey(const OsInputMsg* msg, OsMsg* osMsg) {
    // The input method has taken this key, and the code no longer says which one it was.
    if (msg->wParam == VK_PROCESSKEY)
        return false;
    uint32_t key = IOsInputKeyOfMessage(msg->wParam, msg->lParam);
    // Alt+Enter and Alt+F4 stay with the window procedure and the system.
    if (msg->message == WM_SYSKEYDOWN && (key == KEY_ENTER || key == KEY_F4))
        return false;
    bool down = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    osMsg->type = down ? OS_MSG_KEY_DOWN : OS_MSG_KEY_UP;
    osMsg->code = key;
    // Bit 30 is the previous key state. Windows always sets it on key-up messages, so releases
    // carry OS_MSG_REPEAT as well.
    osMsg->flag = msg->lParam & (1 << 30) ? OS_MSG_REPEAT : 0;
    return true;
}

bool TranslateWheel(const OsInputMsg* msg, OsMsg* osMsg) {
    POINT point = {int16_t(LOWORD(msg->lParam)), int16_t(HIWORD(msg->lParam))};
    // Unlike the other mouse messages, the wheel message gives its position in screen coordinates.
    ScreenToClient(msg->window, &point);
    osMsg->type = OS_MSG_WHEEL;
    osMsg->x = point.x;
    osMsg->y = point.y;
    // The distance is signed and keeps its sign through the widening: 0xFF88 is -120 and becomes
    // 0xFFFFFF88.
    osMsg->code = uint32_t(int32_t(int16_t(HIWORD(msg->wParam))));
    return true;
}

bool SetType(OsMsg* osMsg, uint32_t type) {
    osMsg->type = type;
    return true;
}

}  // namespace

// The record is queued whatever the verdict. The filter runs first because it may attach a payload
// to the record.
int OsInputFilterMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    OsInputMsg record = {window, uint32_t(message), uint32_t(wParam), int32_t(lParam), nullptr};
    int verdict = ImeFilterMessage(&record) ? 1 : 0;
    // Taken after the filter, which may itself have queued a character; an earlier count would
    // make closeMark point at that record.
    uint32_t at = s_queue.bytes.Count();
    Append(record);
    if (message == WM_CLOSE)
        s_queue.closeMark = int32_t(at);
    return verdict;
}

bool OsInputPost(const OsInputMsg& msg) {
    Append(msg);
    return true;
}

// Handles at most one message and returns false when none is waiting, so a caller can loop on it.
// The peek comes first because ImeGetMessage would otherwise wait for a message.
bool OsInputPumpMessage(bool* quit) {
    MSG msg;
    if (!ImePeekMessage(&msg))
        return false;
    bool eaten = false;
    bool wide = false;
    *quit = ImeGetMessage(&msg, &eaten, &wide) == 0;
    if (eaten)
        return true;
    // Window procedures expect the precision the system gave them, not the device's.
    uint16_t precision = OsGetFpuPrecision();
    TranslateMessage(&msg);
    if (wide)
        DispatchMessageW(&msg);
    else
        DispatchMessageA(&msg);
    // Pairs with the value read before TranslateMessage: whatever the window procedures do to the
    // precision, the caller gets its own back.
    OsSetFpuPrecision(precision);
    return true;
}

// Hands the record over together with its payload, which the queue will no longer free.
// Translating it passes the payload on or frees it.
bool OsInputTakeMessage(OsInputMsg* msg) {
    if (!s_queue.size || s_queue.bytes.Count() - s_queue.readPos < s_queue.size)
        return false;
    std::memcpy(msg, s_queue.bytes.Ptr() + s_queue.readPos, sizeof(*msg));
    s_queue.readPos += s_queue.size;
    if (s_queue.readPos == s_queue.bytes.Count())
        ResetQueue();
    return true;
}

// Messages that give no record are consumed on the way to the first one that does.
bool OsInputNext(OsMsg* osMsg) {
    ASSERT(osMsg);
    OsInputMsg msg;
    while (OsInputTakeMessage(&msg)) {
        if (OsInputTranslate(&msg, osMsg))
            return true;
    }
    return false;
}

void OsInputCompact(HWND window) {
    // Flipping the phase picks the end saved two compactions ago. If 60 bytes are queued at the
    // first call and never read, the second call finds 0 in its slot and the third finds 60 and
    // cuts them.
    s_queue.phase ^= 1;
    uint32_t oldEnd = s_queue.savedEnd[s_queue.phase];
    s_queue.savedEnd[s_queue.phase] = s_queue.bytes.Count();
    // Cuts whichever reaches further, what was read or what is too old.
    uint32_t cut = s_queue.readPos > oldEnd ? s_queue.readPos : oldEnd;
    if (!cut)
        return;
    // Records dropped unread still own their input-method payloads.
    for (uint32_t at = s_queue.readPos; at + s_queue.size <= cut; at += s_queue.size) {
        OsInputMsg msg;
        std::memcpy(&msg, s_queue.bytes.Ptr() + at, sizeof(msg));
        MemFree(msg.data);
    }
    TArray<uint8_t>& bytes = s_queue.bytes;
    bytes.Move(0, cut, bytes.Count() - cut);
    bytes.SetCount(bytes.Count() - cut);
    // All offsets are shifted by the same cut, including the end saved a moment ago.
    s_queue.readPos = Reduce(s_queue.readPos, cut);
    s_queue.savedEnd[0] = Reduce(s_queue.savedEnd[0], cut);
    s_queue.savedEnd[1] = Reduce(s_queue.savedEnd[1], cut);
    if (s_queue.closeMark < 0)
        return;
    if (uint32_t(s_queue.closeMark) > cut) {
        s_queue.closeMark -= int32_t(cut);
        return;
    }
    // Nobody read the close request in time: the window closes all the same.
    s_queue.closeMark = -1;
    DestroyWindow(window);
}

bool OsInputTranslate(const OsInputMsg* msg, OsMsg* osMsg) {
    uint32_t button = ButtonOf(msg->message, msg->wParam);
    if (button != BUTTONS)
        return TranslateButton(msg, button, osMsg);
    switch (msg->message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: return TranslateKey(msg, osMsg);
    case WM_CHAR: return TranslateCharacter(msg, OS_MSG_CHAR, osMsg);
    case OS_WM_IME_CHAR: return TranslateCharacter(msg, OS_MSG_IME_CHAR, osMsg);
    case WM_MOUSEMOVE: return TranslateMouseMove(msg, osMsg);
    case WM_MOUSEWHEEL: return TranslateWheel(msg, osMsg);
    case WM_MOUSELEAVE:
        // The request is used up, so the next move has to make a new one.
        s_trackingLeave = false;
        std::memset(osMsg, 0, sizeof(*osMsg));
        return SetType(osMsg, OS_MSG_MOUSE_LEAVE);
    case WM_CAPTURECHANGED:
        // With no button held this is the echo of our own ReleaseCapture and is not reported.
        if (!s_buttonsDown)
            return false;
        s_buttonsDown = 0;
        return SetType(osMsg, OS_MSG_CAPTURE_LOST);
    case WM_DEVICECHANGE:
        if (msg->wParam != OS_DEVICE_ARRIVAL && msg->wParam != OS_DEVICE_REMOVE_COMPLETE)
            return false;
        osMsg->code = msg->wParam == OS_DEVICE_ARRIVAL ? 1 : 0;
        return SetType(osMsg, OS_MSG_DEVICE_CHANGE);
    case WM_APP: return SetType(osMsg, OS_MSG_APP_0);
    case WM_APP + 1: return SetType(osMsg, OS_MSG_APP_1);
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
        // The low word is 0 for deactivation and 1 or 2 for activation by key or mouse; both of
        // these become 1. The high word, the minimized state, is left out.
        osMsg->code = LOWORD(msg->wParam) ? 1 : 0;
        return SetType(osMsg, OS_MSG_ACTIVATE);
    case WM_SETFOCUS:
        // The input-method layer learns of focus changes here, when the queued message is read,
        // not when Windows sends it.
        ImeOnSetFocus();
        return SetType(osMsg, OS_MSG_SET_FOCUS);
    case WM_KILLFOCUS:
        ImeOnKillFocus();
        return SetType(osMsg, OS_MSG_KILL_FOCUS);
    case WM_INPUTLANGCHANGE:
    case WM_IME_SETCONTEXT:
    case WM_IME_NOTIFY:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case WM_IME_COMPOSITION: return ImeTranslateMessage(msg, osMsg);
    case OS_WM_IME_READING: return ImeTranslatePrivateRecord(msg, osMsg);
    case WM_TIMER: return SetType(osMsg, OS_MSG_TIMER);
    case WM_CLOSE:
        // The close is carried out here and gives no record, so OsInputNext goes on to the next
        // message.
        DestroyWindow(msg->window);
        return false;
    default:
        if (msg->message >= OS_WM_IME_FIRST_RECORD && msg->message <= OS_WM_IME_LAST_RECORD)
            return ImeTranslatePrivateRecord(msg, osMsg);
        return false;
    }
}

void OsInputSetEditText(const wchar_t* text, uint32_t chars) {
    ImeSetText(text, chars);
}

void OsInputSetEditRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    ImeSetTextRect(left, top, right, bottom);
}

void OsInputSetEditSelection(int32_t cursor, int32_t start, int32_t end) {
    ImeSetSelection(cursor, start, end);
}

// Starts mouse-look. Returns false without hiding anything when no window has the focus or the
// cursor can't be read or moved.
bool OsInputHideCursor() {
    if (s_cursorHidden)
        return true;
    // The old position has to be read before the cursor is moved, since OsInputRestoreCursor
    // returns to it.
    if (!GetCursorPos(&s_savedCursor) || !ParkingPoint(&s_parking) || !SetCursorPos(s_parking.x, s_parking.y))
        return false;
    // ShowCursor keeps a counter, not a switch. The s_cursorHidden test at the top of both
    // functions keeps each decrement matched by one increment.
    ShowCursor(FALSE);
    s_cursorHidden = true;
    return true;
}

void OsInputRestoreCursor() {
    if (!s_cursorHidden)
        return;
    // The cursor is moved back while still hidden, so it reappears where the user left it.
    SetCursorPos(s_savedCursor.x, s_savedCursor.y);
    s_cursorHidden = false;
    ShowCursor(TRUE);
}
