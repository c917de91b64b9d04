/*
 * Checks the OS input from two sides. Translation cases build an OsInputMsg by hand and give it
 * straight to OsInputTranslate, so they depend on nothing queued; the queue case sends messages
 * through OsInputFilterMessage and reads them back with OsInputTestDrain. Mouse capture, client
 * positions and closing need a real window, which CreateQueueingWindow makes. The queue is not
 * tied to a window, so a test that counts what comes back has to empty it first.
 */
#include "base/os/win32/osinput.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/os/win32/osinput_test.h"
#include "testkit/death.h"

namespace {

// Destruction messages go straight to the default procedure and never enter the queue. A nonzero
// answer from the filter means the input method took the message, so the default procedure must
// not see it as well.
LRESULT CALLBACK QueueingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_DESTROY && message != WM_NCDESTROY && OsInputFilterMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// A plain window at (100, 50) whose messages go through the OS input queue, as the game window's do.
HWND CreateQueueingWindow() {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = QueueingProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OsInputTest";
    // The result is ignored on purpose: from the second window on, registering fails because the
    // class already exists, and the window is made from the first registration.
    RegisterClassA(&windowClass);
    // A popup without a frame has its client area's corner at the window's own corner, here (100,
    // 50); the wheel check counts on that. The window is never shown.
    return CreateWindowExA(0, "OsInputTest", "OS input test", WS_POPUP, 100, 50, 200, 100, nullptr, nullptr,
                           windowClass.hInstance, nullptr);
}


// Packs the lParam of a key message: repeat count 1 in the low word, the scan code from bit 16,
// the extended flag in bit 24 and the key's previous state in bit 30. Scan 0x1D with the extended
// flag gives 0x011D0001.
int32_t KeyParam(uint32_t scan, bool extended, bool repeat) {
    return int32_t(1 | scan << 16 | (extended ? 1u << 24 : 0) | (repeat ? 1u << 30 : 0));
}

TEST(OsInputTest, KeysAreNamedByTheirPlaceOnAUsKeyboard) {
    struct Case {
        uint32_t scan;
        bool extended;
        uint32_t key;
    } cases[] = {
        {0x10, false, KEY_Q},
        {0x11, false, KEY_W},
        {0x2A, false, KEY_SHIFT},
        {0x1D, false, KEY_CTRL},
        {0x1D, true, KEY_RCTRL},
        {0x38, false, KEY_ALT},
        {0x38, true, KEY_RALT},
        {0x47, false, KEY_NUMPAD_7},  // the keypad's 7 with Num Lock off
        {0x47, true, KEY_HOME},       // the Home key of the navigation block
        {0x1C, false, KEY_ENTER},
        {0x1C, true, KEY_NUMPAD_ENTER},
        {0x35, false, KEY_SLASH},
        {0x35, true, KEY_NUMPAD_DIVIDE},
        {0x53, false, KEY_NUMPAD_DECIMAL},
        {0x53, true, KEY_DELETE},
        {0x3B, false, KEY_F1},
        {0x02, false, KEY_0 + 1},
        {0x5B, true, KEY_UNKNOWN},  // the Windows key has no place of its own
    };
    for (const Case& entry : cases) {
        // wParam stays 0 in every row, so the key can only come from the scan code and the
        // extended flag.
        OsInputMsg msg = {nullptr, WM_KEYDOWN, 0, KeyParam(entry.scan, entry.extended, false), nullptr};
        OsMsg osMsg = {};
        // Even the row that ends in KEY_UNKNOWN must give a message: a key without a name is
        // reported, not dropped.
        ASSERT_TRUE(OsInputTranslate(&msg, &osMsg));
        EXPECT_EQ(osMsg.type, OS_MSG_KEY_DOWN);
        EXPECT_EQ(osMsg.code, entry.key) << std::hex << entry.scan << " " << entry.extended;
    }
}

// One row for each decision of the translation. Windows sets bit 30 on every real key release, so
// OS_MSG_REPEAT on a key up says nothing about auto-repeat. The press of Alt+F4 is withheld while
// its release still comes through, so a reader can meet a key up without its key down.
// WA_CLICKACTIVE is 2 but arrives as code 1: the activation state is reduced to 0 or 1.
TEST(OsInputTest, KeyMessagesTranslateByKindAndRepeat) {
    struct Case {
        uint32_t message;
        uint32_t wParam;
        int32_t lParam;
        bool gives;
        uint32_t type;
        uint32_t code;
        uint32_t flag;
    } cases[] = {
        {WM_KEYDOWN, 'W', KeyParam(0x11, false, true), true, OS_MSG_KEY_DOWN, KEY_W, OS_MSG_REPEAT},
        {WM_KEYUP, 'W', KeyParam(0x11, false, true), true, OS_MSG_KEY_UP, KEY_W, OS_MSG_REPEAT},
        {WM_SYSKEYDOWN, VK_F4, KeyParam(0x3E, false, false), false, 0, 0, 0},      // Alt+F4 is the system's
        {WM_SYSKEYDOWN, VK_RETURN, KeyParam(0x1C, false, false), false, 0, 0, 0},  // so is Alt+Enter
        {WM_SYSKEYUP, VK_F4, KeyParam(0x3E, false, false), true, OS_MSG_KEY_UP, 35, 0},
        {WM_SYSKEYDOWN, 'A', KeyParam(0x1E, false, false), true, OS_MSG_KEY_DOWN, 65, 0},
        {WM_KEYUP, VK_SNAPSHOT, KeyParam(0x37, true, false), true, OS_MSG_KEY_UP, KEY_SNAPSHOT, 0},
        {WM_KEYDOWN, VK_PROCESSKEY, KeyParam(0x1E, false, false), false, 0, 0, 0},  // the input method's
        {WM_CHAR, 'x', 1, true, OS_MSG_CHAR, 'x', 0},
        {WM_CHAR, 0x20AC, 1 << 30, true, OS_MSG_CHAR, 0x20AC, OS_MSG_REPEAT},
        {WM_CHAR, '\r', 1, false, 0, 0, 0},
        {WM_CHAR, 127, 1, false, 0, 0, 0},
        {WM_APP + 3, 'y', 1, true, OS_MSG_IME_CHAR, 'y', 0},
        {WM_DEVICECHANGE, 0x8000, 0, true, OS_MSG_DEVICE_CHANGE, 1, 0},
        {WM_DEVICECHANGE, 0x8004, 0, true, OS_MSG_DEVICE_CHANGE, 0, 0},
        {WM_DEVICECHANGE, 0x0007, 0, false, 0, 0, 0},
        {WM_ACTIVATE, WA_CLICKACTIVE, 0, true, OS_MSG_ACTIVATE, 1, 0},
        {WM_ACTIVATEAPP, 0, 0, true, OS_MSG_ACTIVATE_APP, 0, 0},
        {WM_APP, 0, 0, true, OS_MSG_APP_0, 0, 0},
        {WM_PAINT, 0, 0, false, 0, 0, 0},
    };
    for (const Case& entry : cases) {
        OsInputMsg msg = {nullptr, entry.message, entry.wParam, entry.lParam, nullptr};
        OsMsg osMsg = {};
        SCOPED_TRACE(entry.message);
        ASSERT_EQ(OsInputTranslate(&msg, &osMsg), entry.gives);
        // When the translation answers false only the answer counts, so the record's fields are
        // not compared.
        if (!entry.gives)
            continue;
        EXPECT_EQ(osMsg.type, entry.type);
        EXPECT_EQ(osMsg.code, entry.code);
        EXPECT_EQ(osMsg.flag, entry.flag);
    }
}

TEST(OsInputTest, TheMouseIsCapturedWhileAnyButtonIsHeld) {
    HWND window = CreateQueueingWindow();
    ASSERT_TRUE(window);
    // Translates directly, without the queue. All button messages share the point (20, 30), and
    // the capture changes as a side effect of the translation.
    auto send = [window](uint32_t message, uint32_t wParam) {
        OsInputMsg msg = {window, message, wParam, int32_t(MAKELPARAM(20, 30)), nullptr};
        OsMsg osMsg = {};
        EXPECT_TRUE(OsInputTranslate(&msg, &osMsg));
        return osMsg;
    };
    // Windows sends the double-click message in place of the second button down, so it has to come
    // out as an ordinary press with the flag set, or that press would be lost.
    OsMsg down = send(WM_LBUTTONDBLCLK, 0);
    EXPECT_EQ(down.type, OS_MSG_BUTTON_DOWN);
    EXPECT_EQ(down.flag, 1u);
    EXPECT_EQ(down.x, 20);
    EXPECT_EQ(GetCapture(), window);
    EXPECT_EQ(send(WM_XBUTTONDOWN, MAKEWPARAM(0, XBUTTON2)).code, uint32_t(OS_BUTTON_X2));
    send(WM_LBUTTONUP, 0);
    // The left button is up but X2 is still held, so the capture has to stay. The wParam of that
    // release names no held button, so it cannot be what keeps the capture.
    EXPECT_EQ(GetCapture(), window);
    OsMsg up = send(WM_XBUTTONUP, MAKEWPARAM(0, XBUTTON2));
    EXPECT_EQ(up.type, OS_MSG_BUTTON_UP);
    EXPECT_EQ(GetCapture(), nullptr);

    // A wheel reports its position on the screen; the message carries it in the client area.
    OsInputMsg wheel = {window, WM_MOUSEWHEEL, uint32_t(MAKEWPARAM(0, -120)), int32_t(MAKELPARAM(110, 60)), nullptr};
    OsMsg osMsg = {};
    ASSERT_TRUE(OsInputTranslate(&wheel, &osMsg));
    EXPECT_EQ(osMsg.type, OS_MSG_WHEEL);
    // The delta is signed while `code` is unsigned, so a reader has to cast it back to see -120.
    EXPECT_EQ(int32_t(osMsg.code), -120);
    // The screen point (110, 60) less the window's corner (100, 50) is (10, 10).
    EXPECT_EQ(osMsg.x, 10);
    EXPECT_EQ(osMsg.y, 10);
    DestroyWindow(window);
}

TEST(OsInputTest, QueuedMessagesComeBackInOrderAndUnreadOnesGoWithinTwoFrames) {
    HWND window = CreateQueueingWindow();
    ASSERT_TRUE(window);
    // Creating the window already sent messages through QueueingProc, and earlier tests may have
    // left some too; they would spoil the counts below.
    OsInputTestDrain();
    OsInputFilterMessage(window, WM_CHAR, 'a', 1);
    OsInputFilterMessage(window, WM_PAINT, 0, 0);  // gives nothing: skipped
    OsInputFilterMessage(window, WM_CHAR, 'b', 1);
    std::vector<OsMsg> read = OsInputTestDrain();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].code, uint32_t('a'));
    EXPECT_EQ(read[1].code, uint32_t('b'));

    // Each compaction drops what was queued before the one two frames earlier.
    OsInputFilterMessage(window, WM_CHAR, 'c', 1);
    // The third compaction drops what was already queued at the first one. That is 'c'; 'd' came
    // between the first and the second, so it is still there to be read.
    OsInputCompact(window);
    OsInputFilterMessage(window, WM_CHAR, 'd', 1);
    OsInputCompact(window);
    OsInputCompact(window);
    read = OsInputTestDrain();
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].code, uint32_t('d'));

    // A close request that nobody reads still closes the window.
    OsInputFilterMessage(window, WM_CLOSE, 0, 0);
    OsInputCompact(window);
    OsInputCompact(window);
    // The request follows the same count as 'c' above: it outlasts two compactions, and the third
    // drops it and destroys the window in its place. The test therefore has no window left to
    // destroy.
    EXPECT_TRUE(IsWindow(window));
    OsInputCompact(window);
    EXPECT_FALSE(IsWindow(window));
}

TEST(OsInputTest, MisuseIsFatal) {
    EXPECT_ASSERTION(OsInputNext(nullptr), "osMsg");
    // KEY_W is not among the five keys this function takes. The expected text contains the
    // parameter's name, so renaming `key` breaks this check.
    EXPECT_ASSERTION(OsInputIsKeyDownAsync(KEY_W), "No valid case for switch variable 'key'");
}

// The expected characters hold when the thread's active layout has Q and 5 where a US keyboard has
// them. On a French layout KEY_Q would show 'A'.
TEST(OsInputTest, KeysShowTheCharacterPrintedOnThemInTheCurrentLayout) {
    EXPECT_EQ(OsInputKeyToChar(KEY_Q), uint32_t('Q'));
    EXPECT_EQ(OsInputKeyToChar(KEY_0 + 5), uint32_t('5'));
    EXPECT_EQ(OsInputKeyToChar(KEY_SNAPSHOT), 0u);  // no place of its own
    EXPECT_EQ(OsInputKeyToChar(KEY_UNKNOWN), 0u);
}

}  // namespace
