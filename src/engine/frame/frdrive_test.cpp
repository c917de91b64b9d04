// The toolkit driven end to end: a real window of the X server, the interactive context pumping
// its input, the toolkit started on a device whose back end takes every command, and xdotool
// pressing keys and buttons as a player does.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "base/os/win32/osinput.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"
#include "testkit/linux.h"

namespace {

const char DRIVE_WINDOW[] = "Frame toolkit drive test";
const uint32_t WINDOW_WIDTH = 400;
const uint32_t WINDOW_HEIGHT = 200;

// A strip this wide along each side of the root: the left one holds window x 50, the right one
// window x 350, for any interface scale up to 1200 units across.
const float STRIP = 150;

uint32_t s_left;
uint32_t s_right;

// A press gives the frame the keyboard focus; presses, releases (with their over flag: 1 is a
// click) and keys are traced with the frame's letter.
uint32_t StripProc(const FrameMsgHdr* hdr, void* data, void* result) {
    char letter = hdr->frameId == s_left ? 'L' : 'R';
    switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN:
        TestTraceAdd("%c:down ", letter);
        FrameSetFocus(hdr->frameId);
        break;
    case FRAME_MSG_MOUSE_UP: TestTraceAdd("%c:up%u ", letter, static_cast<FrameMsgMouse*>(data)->over); break;
    case FRAME_MSG_KEY_DOWN: TestTraceAdd("%c:key%u ", letter, static_cast<FrameMsgKey*>(data)->key); break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

LRESULT CALLBACK DriveWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_DESTROY && message != WM_NCDESTROY && OsInputFilterMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void QuitOnEscape(const EventHdr*, const void* data) {
    EventKey key;
    std::memcpy(&key, data, sizeof(key));
    if (key.code == KEY_ESCAPE)
        EventContextQuit();
}

// Clicks on each strip with a key after each, then a press on the left strip let go over the right
// one, then Escape, which the focus hears before the program ends. Should none get through, the program ends anyway with what it traced.
void Drive() {
    std::string x = "xdotool search --sync --onlyvisible --name " + LinuxQuote(DRIVE_WINDOW) +
                    " mousemove --window %1 50 100 sleep 0.3 click 1 sleep 0.2 key a"
                    " mousemove --window %1 350 100 sleep 0.3 click 1 sleep 0.2 key b"
                    " mousemove --window %1 50 100 sleep 0.3 mousedown 1 sleep 0.2 mousemove --window %1 350 100"
                    " sleep 0.3 mouseup 1 sleep 0.2 key Escape";
    LinuxResult result = LinuxRunX({"xdotool"}, x);
    if (result.exitCode != 0)
        std::fprintf(stderr, "xdotool: %d %s\n", result.exitCode, result.err.c_str());
    Sleep(20000);
    EventQuitAll();
}

// The back end: nothing is drawn, every command succeeds.
int32_t AcceptEveryCommand(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

void StartDrive(const EventHdr*, const void*) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DriveWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "FrameDriveTest";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "FrameDriveTest", DRIVE_WINDOW, WS_POPUP | WS_VISIBLE, 0, 0,
                                  WINDOW_WIDTH, WINDOW_HEIGHT, nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);

    GrDeviceTestSetDdi(GR_INTERFACE_NULL, AcceptEveryCommand);
    FrameInit(GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr));
    s_left = FrameCreate(0, 0, 0, StripProc, nullptr, nullptr);
    s_right = FrameCreate(0, 0, 0, StripProc, nullptr, nullptr);
    const uint32_t full = FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_TOP;
    FrameSetAnchors(s_left, FramePosition{full | FRAME_ANCHOR_LEFT, 0, 0, STRIP, 0});
    FrameSetAnchors(s_right, FramePosition{full | FRAME_ANCHOR_RIGHT, STRIP, 0, 0, 0});
    EventRegisterHandler(EVENT_KEY_UP, QuitOnEscape, 0);
    std::thread(Drive).detach();
}

}  // namespace

// Each click reaches the strip under the mouse and gives it the keys; a press dragged off its
// frame is released to the frame that took it (capture), not over it: no click.
TEST(FrameDriveTest, ClicksAndKeysOfTheXServerReachTheFramesUnderTheMouseAndInFocus) {
    EXPECT_PROGRAM_TRACE(StartDrive, "L:down L:up1 L:key65 R:down R:up1 R:key66 L:down L:up0 L:key9 ");
}
