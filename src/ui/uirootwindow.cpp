// The root frame's window buttons and window position (uiroot.h): exit, restore and minimise
// while the game fills the screen, and the windowed position kept in the preferences.
#include "base/os/win32/oswindow.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlbtn.h"
#include "engine/event/event.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grdevice.h"
#include "ui/uiint.h"
#include "ui/uiroot.h"

namespace {

// The buttons' frame styles: one for all three, and the bits that make a restore or a minimise button.
const uint32_t UI_WINDOW_BUTTON_STYLE = 0x20000;
// The exit button carries neither of these bits, which is how WindowButtonImage recognises it.
const uint32_t UI_WINDOW_BUTTON_RESTORE = 0x1000000;
const uint32_t UI_WINDOW_BUTTON_MINIMIZE = 0x800000;
const uint32_t UI_BUTTON_PRESSED = 6;

// The three buttons' images side by side, each lit one after its unlit one: exit, restore, minimise.
const uint32_t UI_WINDOW_BUTTON_ART = 134701;
const uint32_t UI_WINDOW_BUTTON_IMAGES = 6;
// These three are the lit images. The unlit one is always one lower, so the pairs are 0 and 1, 2
// and 3, 4 and 5.
const uint32_t UI_WINDOW_BUTTON_IMAGE_EXIT = 1;
const uint32_t UI_WINDOW_BUTTON_IMAGE_RESTORE = 3;
const uint32_t UI_WINDOW_BUTTON_IMAGE_MINIMIZE = 5;
const uint32_t UI_WINDOW_BUTTON_PART_BACKGROUND = 0;

// One list serves all three buttons. It is created when the button class starts and closed when
// the class shuts down, not with a single button.
HFrameImageList s_windowButtonImages;

struct WindowButton {
    uint32_t childCode;
    uint32_t style;
    const wchar_t* name;
};
// Creation and showing both walk this table, so a button added here is created and shown or hidden
// without further code. Its press still needs a case in UiRootOnWindowButtonNotify.
const WindowButton UI_WINDOW_BUTTONS[] = {
    {UI_ROOT_CHILD_BTN_EXIT, UI_WINDOW_BUTTON_STYLE, L"BtnExit"},
    {UI_ROOT_CHILD_BTN_RESTORE, UI_WINDOW_BUTTON_STYLE | UI_WINDOW_BUTTON_RESTORE, L"BtnRestore"},
    {UI_ROOT_CHILD_BTN_MIN, UI_WINDOW_BUTTON_STYLE | UI_WINDOW_BUTTON_MINIMIZE, L"BtnMin"},
};

// Only a position in windowed mode is kept, so a move reported in full screen cannot replace the
// place the player gave the window.
void OnWindowMoved(const EventHdr*, const void*) {
    if (!GrDeviceHasDefault() || GrDeviceGetMode(nullptr) != GR_MODE_WINDOWED)
        return;
    PrefSetValue(UI_PREF_VALUE_WINDOW_POS_X, GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WINDOW_X));
    PrefSetValue(UI_PREF_VALUE_WINDOW_POS_Y, GrDeviceGetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WINDOW_Y));
}

// Starts from exit and lets the style bits override it. A minimise button gives 5 under the
// pointer and 5 - 1 = 4 otherwise.
uint32_t WindowButtonImage(uint32_t style, bool hot) {
    uint32_t lit = UI_WINDOW_BUTTON_IMAGE_EXIT;
    if (style & UI_WINDOW_BUTTON_RESTORE)
        lit = UI_WINDOW_BUTTON_IMAGE_RESTORE;
    else if (style & UI_WINDOW_BUTTON_MINIMIZE)
        lit = UI_WINDOW_BUTTON_IMAGE_MINIMIZE;
    return hot ? lit : lit - 1;
}

// A window button: the controls library's button without margins of its own, drawn as its image,
// lit while the pointer is over it.
uint32_t UiRootWindowButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlBtnProc;
        return 0;
    case FRAME_MSG_CLASS_INIT: {
        // A list that already exists here would be overwritten and its handle lost, hence the
        // check that init and shutdown come in pairs.
        ASSERT_MSG(!s_windowButtonImages, "!s_windowButtonImages");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(UI_WINDOW_BUTTON_ART, art);
        // Six images of 21 pixels take 126 of the page's 128, so they all fit in one row.
        s_windowButtonImages =
            FrameImageListCreate(17, 7, 18, Coord2u(21, 21), Coord2u(128, 32), art, UI_WINDOW_BUTTON_IMAGES);
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        ASSERT_MSG(s_windowButtonImages, "s_windowButtonImages");
        HandleClose(s_windowButtonImages);
        s_windowButtonImages = nullptr;
        return 0;
    case FRAME_MSG_DRAW: {
        const auto& request = *static_cast<const FrameMsgDrawLayer*>(data);
        // Only the background part is replaced by the image; the other parts keep the drawing they
        // inherit.
        if (request.value1 != UI_WINDOW_BUTTON_PART_BACKGROUND)
            return FrameDefProc(hdr, data, result);
        // The pointer is tested at the time of drawing, so no separate hover state has to be kept
        // in step.
        FrameContentAddImageListImage(hdr->frameId, request.rect, s_windowButtonImages,
                                      WindowButtonImage(hdr->style, FrameIsMouseOver(hdr->frameId)), request.layer,
                                      request.outModel);
        return 1;
    }
    case FRAME_MSG_NC_MARGINS:
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

}  // namespace

// Registers the move handler as well as creating the frames, so each call needs a matching
// UiRootDestroyWindowButtons.
void UiRootCreateWindowButtons(uint32_t rootId) {
    EventRegisterHandler(EVENT_WINDOW_MOVE, OnWindowMoved, 0);
    for (const WindowButton& button : UI_WINDOW_BUTTONS)
        FrameCreate(rootId, button.style, button.childCode, UiRootWindowButtonProc, nullptr, button.name);
}

// Takes back only the event handler. The buttons are children of the root frame and are left to
// its destruction.
void UiRootDestroyWindowButtons() {
    EventUnregisterHandler(EVENT_WINDOW_MOVE, OnWindowMoved);
}

void UiRootShowWindowButtons(uint32_t rootId) {
    if (!GrDeviceHasDefault())
        return;
    uint32_t mode = GrDeviceGetMode(nullptr);
    // The buttons are wanted where the system draws no title bar: in full screen, and in a window
    // whose style metric is not 0. A window with style 0 hides them.
    bool shown = mode == GR_MODE_FULLSCREEN ||
                 (mode == GR_MODE_WINDOWED && GrDeviceGetModeMetric(nullptr, mode, GR_METRIC_WINDOW_STYLE));
    for (const WindowButton& button : UI_WINDOW_BUTTONS) {
        if (uint32_t frame = FrameGetChild(rootId, button.childCode))
            FrameShow(frame, shown);
    }
}

// Returns true when the press belonged to one of the three buttons, even if there was no device to
// act on, so the caller can stop there. Other notifications and other children give false.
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
        // Restore has two starting points. In windowed mode it is enough to set the window style
        // to 0, while from full screen the mode itself changes. Both are only settings until
        // GrDeviceApplySettings puts them into effect.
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
