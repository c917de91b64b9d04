// A recorded session replayed through the toolkit: the live run takes its input from the system's
// input queue, as the program does, into a small frame tree while the context records it; the
// replay feeds the recording back through the same handlers. The frames must receive the same
// messages in both runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/os/win32/osinput.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"
#include "testkit/child.h"

namespace {

// The client area, in pixels and in interface units alike.
const int32_t SCREEN_WIDTH = 1024;
const int32_t SCREEN_HEIGHT = 768;

uint32_t s_panel;
uint32_t s_left;
uint32_t s_right;

char Letter(uint32_t frameId) {
    return frameId == s_panel ? 'P' : frameId == s_left ? 'L' : frameId == s_right ? 'R' : '?';
}

// Every input message a frame receives is traced with its frame's letter and the value that tells
// it apart; a press takes the keyboard focus, as a button or an edit box does.
uint32_t TracingProc(const FrameMsgHdr* hdr, void* data, void* result) {
    char letter = Letter(hdr->frameId);
    switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_DOWN:
    case FRAME_MSG_MOUSE_MOVE:
    case FRAME_MSG_MOUSE_UP:
    case FRAME_MSG_WHEEL: {
        const auto* mouse = static_cast<const FrameMsgMouse*>(data);
        TestTraceAdd("%c:%u:%u:%u ", letter, hdr->msgId, mouse->over, mouse->buttonState);
        if (hdr->msgId == FRAME_MSG_MOUSE_DOWN)
            FrameSetFocus(hdr->frameId);
        break;
    }
    case FRAME_MSG_KEY_DOWN:
    case FRAME_MSG_KEY_UP:
    case FRAME_MSG_CHAR:
        TestTraceAdd("%c:%u:%u ", letter, hdr->msgId, static_cast<const FrameMsgKey*>(data)->key);
        break;
    case FRAME_MSG_FOCUS:
    case FRAME_MSG_MOUSE_OVER:
        TestTraceAdd("%c:%u:%u ", letter, hdr->msgId, unsigned(uintptr_t(data)));
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

void QuitOnEscape(const EventHdr*, const void* data) {
    EventKey key;
    std::memcpy(&key, data, sizeof(key));
    if (key.code == KEY_ESCAPE)
        EventContextQuit();
}

int32_t AcceptEveryCommand(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

void Queue(uint32_t message, uint32_t wParam, int32_t lParam) {
    OsInputPost(OsInputMsg{nullptr, message, wParam, lParam, nullptr});
}

// A point in interface units (y up) as the window's client pixels (y down).
int32_t At(int32_t x, int32_t y) {
    return MAKELPARAM(x, SCREEN_HEIGHT - y);
}

int32_t KeyParam(uint32_t scan) {
    return int32_t(1 | scan << 16);
}

// The player: over the left button, a click and a typed "a"; a press on the right
// button let go over the left one; Escape.
void QueueSession() {
    Queue(WM_MOUSEMOVE, 0, At(200, 200));
    Queue(WM_LBUTTONDOWN, MK_LBUTTON, At(200, 200));
    Queue(WM_LBUTTONUP, 0, At(205, 200));
    Queue(WM_KEYDOWN, 'A', KeyParam(0x1E));
    Queue(WM_CHAR, 'a', KeyParam(0x1E));
    Queue(WM_KEYUP, 'A', KeyParam(0x1E));
    Queue(WM_MOUSEMOVE, 0, At(500, 200));
    Queue(WM_RBUTTONDOWN, MK_RBUTTON, At(500, 200));
    Queue(WM_MOUSEMOVE, MK_RBUTTON, At(200, 200));
    Queue(WM_RBUTTONUP, 0, At(200, 200));
    Queue(WM_MOUSEMOVE, 0, At(650, 450));
    Queue(WM_KEYDOWN, VK_ESCAPE, KeyParam(0x01));
    Queue(WM_KEYUP, VK_ESCAPE, KeyParam(0x01));
}

// The toolkit lays frames out once the window has a size: the size arrives with the second pump's
// input, so the player starts after its frame.
void PlayOnceLaidOut(const EventHdr*, const void*) {
    static uint32_t s_frames;
    if (++s_frames == 2 && !EventContextIsPlayback())
        QueueSession();
}

// Both runs build the same tree: a panel with two buttons side by side; only the live run has a
// player.
void StartSession(const EventHdr*, const void*) {
    GrDeviceTestSetDdi(GR_INTERFACE_NULL, AcceptEveryCommand);
    FrameInit(GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr));
    s_panel = FrameCreate(0, 0, 0, TracingProc, nullptr, nullptr);
    FrameSetRect(s_panel, Vec2{100, 100}, Vec2{600, 400});
    s_left = FrameCreate(s_panel, 0, 1, TracingProc, nullptr, nullptr);
    FrameSetRect(s_left, Vec2{50, 50}, Vec2{200, 100});
    s_right = FrameCreate(s_panel, 0, 2, TracingProc, nullptr, nullptr);
    FrameSetRect(s_right, Vec2{300, 50}, Vec2{200, 100});
    FrameSetMouseFlags(s_right, FRAME_MOUSE_RIGHT, 0);
    EventRegisterHandler(EVENT_KEY_UP, QuitOnEscape, 0);
    EventRegisterHandler(EVENT_FRAME, PlayOnceLaidOut, 0);
    if (!EventContextIsPlayback())
        Queue(WM_SIZE, 0, MAKELPARAM(SCREEN_WIDTH, SCREEN_HEIGHT));
}

[[noreturn]] void RunPlayback(const std::wstring& path) {
    bool created = EventContextCreatePlayback(StartSession, path.c_str());
    if (created)
        ExeRun();
    std::fprintf(stderr, "trace: %s%s\n", created ? "" : "refused ", TestTrace().c_str());
    std::fflush(stderr);
    std::exit(0);
}

}  // namespace

TEST(FrameReplayTest, ARecordedSessionReplaysTheSameMessagesToTheFrames) {
    std::wstring path = TestProgramFolder() + L"frame session.rec";
    // L and R are the buttons, P their panel; 35 over, 42 move, 34 press, 44 release (over 1 is a
    // click), 31 focus, 30 and 32 key down and up, 3 a character.
    const std::string trace = "L:35:1 L:42:1:0 L:34:1:1 L:31:1 L:44:1:0 L:30:65 L:3:97 L:32:65 "
                              "L:35:0 R:35:1 R:42:1:0 R:34:1:4 L:31:0 R:31:1 R:42:0:4 R:44:0:0 "
                              "R:35:0 P:35:1 P:42:1:0 R:30:9 R:32:9 ";
    EXPECT_EXIT(TestRunProgram(StartSession, path.c_str()), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: " + trace + "\n"));
    EXPECT_EXIT(RunPlayback(path), ::testing::ExitedWithCode(0), TestLiteralPattern("trace: " + trace + "\n"));
}
