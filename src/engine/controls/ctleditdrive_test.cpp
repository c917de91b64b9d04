// The edit control and the message box driven end to end: a real window of the X server, xclip
// owning the X clipboard, and xdotool pasting into a numeric edit, copying back out of it and out
// of a password edit, and pressing Enter on a message box.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "base/os/win32/osclipboard.h"
#include "base/os/win32/osinput.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctledit.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"
#include "testkit/linux.h"

namespace {

// Checks the edit control and message box against the real X clipboard and keyboard.
// EditDriveStart builds the window, the frames and the key handler on the pumping thread, then
// starts EditDrive on a second thread, which sends keys through xdotool and reads the clipboard
// back with xclip. The threads share only the string behind the mutex. Releasing Escape makes the
// pumping thread write the trace and quit, so that key has to come last.
const char EDIT_DRIVE_WINDOW[] = "Edit drive test";
const uint32_t EDIT_DRIVE_NUMERIC = 1;
const uint32_t EDIT_DRIVE_PASSWORD = 2;
const uint32_t EDIT_DRIVE_BOX = 3;
const DWORD EDIT_DRIVE_CLIPBOARD_WAIT_MS = 10000;

// Frame ids written by EditDriveStart and read by callbacks on the same pumping thread; the
// driving thread leaves them alone, so they need no lock.
uint32_t s_editDriveNumeric;
uint32_t s_editDrivePassword;
uint32_t s_editDriveBox;
// What the driving thread read back with xclip, for the pumping thread's trace.
std::mutex s_editDriveMutex;
std::string s_editDriveSeen;

void EditDriveSeen(const std::string& entry) {
    std::lock_guard<std::mutex> lock(s_editDriveMutex);
    s_editDriveSeen += entry;
}

// Tab in the numeric edit moves on to the password edit; the message box's notifications are traced.
uint32_t EditDriveParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto* record = static_cast<const FrameNotifyRecord*>(data);
        // The edit only reports Tab (see SingleLineKey) and moves no focus itself, so the parent
        // has to do it.
        if (record->childCode == EDIT_DRIVE_NUMERIC && record->notifyId == CTLEDIT_NOTIFY_TAB)
            FrameSetFocus(s_editDrivePassword);
        if (record->childCode == EDIT_DRIVE_BOX && record->notifyId >= FRAME_NOTIFY_EX)
            TestTraceAdd("box:%u ", record->notifyId);
    }
    return FrameDefProc(hdr, data, result);
}

LRESULT CALLBACK EditDriveWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The two destroy messages go straight to the default procedure; any other message is offered
    // to the input layer first and ends here if that layer takes it.
    if (message != WM_DESTROY && message != WM_NCDESTROY && OsInputFilterMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void EditDriveQuitOnEscape(const EventHdr*, const void* data) {
    EventKey key;
    std::memcpy(&key, data, sizeof(key));
    // The handler runs for the release of every key the driver sends, so all but the last have to
    // be let through.
    if (key.code != KEY_ESCAPE)
        return;
    wchar_t text[32];
    CtlEditGetText(s_editDriveNumeric, text, 32);
    TestTraceAdd("numeric:%ls ", text);
    {
        // The driving thread appends under the same lock.
        std::lock_guard<std::mutex> lock(s_editDriveMutex);
        TestTraceAdd("%s", s_editDriveSeen.c_str());
    }
    TestTraceAdd("box gone:%d ", int(!FrameIsValid(s_editDriveBox)));
    EventContextQuit();
}

std::string EditDriveClipboardOut() {
    LinuxResult out = LinuxRun({"xclip"}, "xclip -selection clipboard -o");
    // A failing xclip yields its exit code as text, for example "(xclip 1)", which then breaks the
    // expected trace and names the cause.
    return out.exitCode == 0 ? out.out : "(xclip " + std::to_string(out.exitCode) + ")";
}

void EditDriveKeys(const std::string& keys) {
    std::string command = "xdotool search --sync --onlyvisible --name " + LinuxQuote(EDIT_DRIVE_WINDOW) +
                          " mousemove --window %1 5 5 sleep 0.3 " + keys;
    LinuxResult result = LinuxRunX({"xdotool"}, command);
    // A failure is only printed here; the test itself fails through the trace that the missing
    // keys leave incomplete.
    if (result.exitCode != 0)
        std::fprintf(stderr, "xdotool: %d %s\n", result.exitCode, result.err.c_str());
}

void EditDrive() {
    // The background xclip owns the clipboard for at most 60 seconds. The loop reads it back up to
    // 50 times, 0.1 seconds apart, since ownership is not taken at once, and exits with 1 if
    // "12ab" never shows.
    LinuxResult put = LinuxRun(
        {"coreutils", "xclip"},
        "printf 12ab >text && (timeout 60 xclip -quiet -selection clipboard -i text >/dev/null 2>&1 &) && "
        "for i in $(seq 50); do [ \"$(xclip -selection clipboard -o 2>/dev/null)\" = 12ab ] && exit 0; "
        "sleep 0.1; done; exit 1");
    if (put.exitCode != 0)
        EditDriveSeen("(xclip did not take the clipboard) ");
    // Wine takes the X selection over on its own time.
    for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < EDIT_DRIVE_CLIPBOARD_WAIT_MS; Sleep(50)) {
        TArray<wchar_t> text;
        if (std::wstring(OsClipboardGetText(16, &text)) == L"12ab")
            break;
    }
    // The paste inserts "12ab" and the numeric filter cuts it to "12", so selecting all and
    // copying puts "12" on the clipboard.
    EditDriveKeys("key ctrl+v sleep 0.3 key ctrl+a sleep 0.3 key ctrl+c sleep 0.5");
    EditDriveSeen("copied:" + EditDriveClipboardOut() + " ");
    // Copy refuses on a password edit and leaves the clipboard alone, so the read still gives "12"
    // and not "secret".
    EditDriveKeys("key Tab sleep 0.3 key ctrl+a sleep 0.3 key ctrl+c sleep 0.5");
    EditDriveSeen("after password:" + EditDriveClipboardOut() + " ");
    EditDriveKeys("key Return sleep 0.3 key Escape");
    // Fallback for an Escape that never arrives: after 20 seconds the event loops are told to
    // quit.
    Sleep(20000);
    EventQuitAll();
}

int32_t EditDriveAcceptEveryCommand(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

// The parent tells its children apart by `code`, which comes back as childCode in their
// notifications.
uint32_t EditDriveChild(uint32_t parent, uint32_t style, uint32_t code, FrameProc proc, Vec2 position, Vec2 size) {
    uint32_t id = FrameCreate(parent, style, code, proc, nullptr, nullptr);
    FrameSetRect(id, position, size);
    return id;
}

// A numeric edit with the focus, a password edit holding "secret" and a message box.
void EditDriveStart(const EventHdr*, const void*) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = EditDriveWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "CtlEditDriveTest";
    RegisterClassA(&windowClass);
    // xdotool finds the window by this title, and its 400 by 300 size matches the parent frame
    // below.
    HWND window = CreateWindowExA(WS_EX_TOPMOST, "CtlEditDriveTest", EDIT_DRIVE_WINDOW, WS_POPUP | WS_VISIBLE, 0, 0,
                                  400, 300, nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(window);
    SetFocus(window);

    // The command handler is replaced before the device is created, so the device starts out with
    // one that accepts everything.
    GrDeviceTestSetDdi(GR_INTERFACE_NULL, EditDriveAcceptEveryCommand);
    FrameInit(GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr));
    uint32_t parent = EditDriveChild(0, 0, 0, EditDriveParentProc, Vec2{0, 0}, Vec2{400, 300});
    s_editDriveNumeric =
        EditDriveChild(parent, CTL_EDIT_STYLE_NUMERIC, EDIT_DRIVE_NUMERIC, CtlEditProc, Vec2{10, 250}, Vec2{100, 24});
    s_editDrivePassword = EditDriveChild(parent, CTL_EDIT_STYLE_PASSWORD, EDIT_DRIVE_PASSWORD, CtlEditProc,
                                         Vec2{10, 200}, Vec2{100, 24});
    CtlEditSetText(s_editDrivePassword, L"secret");
    s_editDriveBox = EditDriveChild(parent, 0, EDIT_DRIVE_BOX, DlgMsgProc, Vec2{10, 10}, Vec2{360, 150});
    IFrameLayoutPass();
    FrameSetFocus(s_editDriveNumeric);
    EventRegisterHandler(EVENT_KEY_UP, EditDriveQuitOnEscape, 0);
    // Started last, when the frames, the focus and the key handler are in place. It cannot be
    // joined here, because this thread has to return and pump the keys that the other one sends.
    std::thread(EditDrive).detach();
}

}  // namespace

// The box entry comes first because it is traced as it happens; the rest is written when Escape is
// released.
TEST(CtlEditDriveTest, TheXClipboardPastesIntoANumericEditCopiesBackButNotFromAPasswordAndEnterAnswersABox) {
    EXPECT_PROGRAM_TRACE(EditDriveStart,
                         "box:7 numeric:12 copied:12 after password:12 box gone:1 ");
}
