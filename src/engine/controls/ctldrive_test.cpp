// The controls driven end to end: a real window of the X server, the interactive context pumping
// its input, the toolkit on a device whose back end takes every command, and xdotool pressing Tab
// and Shift+Tab in a dialog as a player does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/os/win32/osinput.h"
#include "engine/controls/ctl.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"
#include "testkit/linux.h"

namespace {

const char DRIVE_WINDOW[] = "Controls drive test";

uint32_t s_dialog;
uint32_t s_kept;

// Controls named by the letter in their user data; each traces the focus it gains.
uint32_t LetterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefProc;
        return 0;
    }
    if (hdr->msgId == FRAME_MSG_FOCUS && data)
        TestTraceAdd("%c ", char(FrameGetUserData(hdr->frameId)));
    return FrameDefProc(hdr, data, result);
}

uint32_t DialogProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_BASE_QUERY) {
        static_cast<FrameBaseQuery*>(data)->baseProc = CtlDefDlgProc;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

LRESULT CALLBACK DriveWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_DESTROY && message != WM_NCDESTROY && OsInputFilterMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// Escape disables the dialog, whose kept subtree stays enabled, and ends the program.
void QuitOnEscape(const EventHdr*, const void* data) {
    EventKey key;
    std::memcpy(&key, data, sizeof(key));
    if (key.code != KEY_ESCAPE)
        return;
    FrameEnable(s_dialog, false);
    uint32_t a = FrameGetRelative(s_dialog, FRAME_REL_FIRST_CHILD, 0);
    TestTraceAdd("off:%d kept:%d ", int(FrameIsEnabled(a)), int(FrameIsEnabled(s_kept)));
    EventContextQuit();
}

void Drive() {
    std::string x = "xdotool search --sync --onlyvisible --name " + LinuxQuote(DRIVE_WINDOW) +
                    " mousemove --window %1 100 100 sleep 0.3 key Tab sleep 0.2 key Tab sleep 0.2 key shift+Tab"
                    " sleep 0.2 key Escape";
    LinuxResult result = LinuxRunX({"xdotool"}, x);
    if (result.exitCode != 0)
        std::fprintf(stderr, "xdotool: %d %s\n", result.exitCode, result.err.c_str());
    Sleep(20000);
    EventQuitAll();
}

int32_t AcceptEveryCommand(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

uint32_t Letter(uint32_t parent, uint32_t style, char letter) {
    uint32_t id = FrameCreate(parent, style, 0, LetterProc, nullptr, nullptr);
    FrameSetUserData(id, uintptr_t(letter));
    FrameSetRect(id, Vec2{10, 10}, Vec2{50, 20});
    return id;
}

// A dialog of A, a hidden and a disabled tab stop, a kept plain group holding K, and B.
void StartDrive(const EventHdr*, const void*) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DriveWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "CtlDriveTest";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "CtlDriveTest", DRIVE_WINDOW, WS_POPUP | WS_VISIBLE, 0, 0, 400, 200,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);

    GrDeviceTestSetDdi(GR_INTERFACE_NULL, AcceptEveryCommand);
    FrameInit(GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr));
    s_dialog = FrameCreate(0, 0, 0, DialogProc, nullptr, nullptr);
    FrameSetRect(s_dialog, Vec2{0, 0}, Vec2{300, 150});
    uint32_t a = Letter(s_dialog, CTL_STYLE_TABSTOP, 'A');
    Letter(s_dialog, CTL_STYLE_TABSTOP | FRAME_STYLE_HIDDEN, 'H');
    Letter(s_dialog, CTL_STYLE_TABSTOP | FRAME_STYLE_DISABLED, 'D');
    uint32_t group = Letter(s_dialog, CTL_STYLE_KEEP_ENABLED, 'G');
    s_kept = Letter(group, 0, 'K');
    Letter(s_dialog, CTL_STYLE_TABSTOP, 'B');
    IFrameLayoutPass();
    FrameSetFocus(a);
    EventRegisterHandler(EVENT_KEY_UP, QuitOnEscape, 0);
    std::thread(Drive).detach();
}

}  // namespace

TEST(CtlDriveTest, TabAndShiftTabOfTheXServerWalkADialogAndDisablingItSparesKeptSubtrees) {
    EXPECT_PROGRAM_TRACE(StartDrive, "A B A B off:0 kept:1 ");
}
