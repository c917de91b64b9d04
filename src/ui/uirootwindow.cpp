// The root frame's window buttons and window position (uiroot.h): exit, restore and minimise
// while the game fills the screen, and the windowed position kept in the preferences.
#include "base/os/win32/oswindow.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/event/event.h"
#include "engine/gr/grdevice.h"
#include "ui/uiint.h"
#include "ui/uiroot.h"

namespace {

// The buttons' frame styles: one for all three, and the bits that make a restore or a minimise button.
const uint32_t UI_WINDOW_BUTTON_STYLE = 0x20000;
const uint32_t UI_WINDOW_BUTTON_RESTORE = 0x1000000;
const uint32_t UI_WINDOW_BUTTON_MINIMIZE = 0x800000;
const uint32_t UI_BUTTON_PRESSED = 6;

struct WindowButton {
    uint32_t childCode;
    uint32_t style;
    const wchar_t* name;
};
const WindowButton UI_WINDOW_BUTTONS[] = {
    {UI_ROOT_CHILD_BTN_EXIT, UI_WINDOW_BUTTON_STYLE, L"BtnExit"},
    {UI_ROOT_CHILD_BTN_RESTORE, UI_WINDOW_BUTTON_STYLE | UI_WINDOW_BUTTON_RESTORE, L"BtnRestore"},
    {UI_ROOT_CHILD_BTN_MIN, UI_WINDOW_BUTTON_STYLE | UI_WINDOW_BUTTON_MINIMIZE, L"BtnMin"},
};

void OnWindowMoved(const EventHdr*, const void*) {
    if (!GrDeviceHasDefault() || GrDeviceGetMode(nullptr) != GR_MODE_WINDOWED)
        return;
    PrefSetValue(UI_PREF_VALUE_WINDOW_POS_X, GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WINDOW_X));
    PrefSetValue(UI_PREF_VALUE_WINDOW_POS_Y, GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WINDOW_Y));
}

// A window button: the controls library's button without margins of its own.
uint32_t UiRootWindowButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlBtnProc;
        return 0;
    case FRAME_MSG_NC_MARGINS:
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

}  // namespace

void UiRootCreateWindowButtons(uint32_t rootId) {
    EventRegisterHandler(EVENT_WINDOW_MOVE, OnWindowMoved, 0);
    for (const WindowButton& button : UI_WINDOW_BUTTONS)
        FrameCreate(rootId, button.style, button.childCode, UiRootWindowButtonProc, nullptr, button.name);
}

void UiRootDestroyWindowButtons() {
    EventUnregisterHandler(EVENT_WINDOW_MOVE, OnWindowMoved);
}

void UiRootShowWindowButtons(uint32_t rootId) {
    if (!GrDeviceHasDefault())
        return;
    uint32_t mode = GrDeviceGetMode(nullptr);
    bool shown = mode == GR_MODE_FULLSCREEN ||
                 (mode == GR_MODE_WINDOWED && GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WINDOW_STYLE));
    for (const WindowButton& button : UI_WINDOW_BUTTONS) {
        if (uint32_t frame = FrameGetChild(rootId, button.childCode))
            FrameShow(frame, shown);
    }
}

bool UiRootOnWindowButtonNotify(const FrameNotifyRecord& notify) {
    if (notify.notifyId != UI_BUTTON_PRESSED)
        return false;
    switch (notify.childCode) {
    case UI_ROOT_CHILD_BTN_EXIT:
        EventQuitAll();
        return true;
    case UI_ROOT_CHILD_BTN_RESTORE:
        if (!GrDeviceHasDefault())
            return true;
        if (GrDeviceGetMode(nullptr) == GR_MODE_WINDOWED)
            GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WINDOW_STYLE, 0);
        else
            GrDeviceSetMode(nullptr, GR_MODE_WINDOWED);
        GrDeviceApplySettings(nullptr);
        return true;
    case UI_ROOT_CHILD_BTN_MIN:
        if (GrDeviceHasDefault())
            OsWindowMinimize(static_cast<HWND>(GrDeviceGetWindow(nullptr)));
        return true;
    default:
        return false;
    }
}
