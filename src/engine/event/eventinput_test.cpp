/*
 * Feeds window messages and input-method records into the input layer and checks the events that
 * come out. Most tests queue messages, run one input step and look at what it posted; one hands
 * events straight to the delivery side and asks for the state. The posting state outlives a step,
 * so a key or button left down by one step is still held in the next. The last test drives a real
 * window through the X server and compares a trace.
 */
#include "engine/event/eventinput.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "base/os/win32/osctf.h"
#include "base/os/win32/osimerecord.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/mem.h"
#include "engine/event/event.h"
#include "engine/event/eventqueue.h"
#include "engine/event/event_test.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Copies no more than the message holds and leaves the rest zero, so a short message fails an
// expectation instead of being read past its end.
EventKey KeyOf(const Message& message) {
    EventKey key = {};
    std::memcpy(&key, message.data.data(), std::min(message.data.size(), sizeof(key)));
    return key;
}

EventMouse MouseOf(const Message& message) {
    EventMouse mouse = {};
    std::memcpy(&mouse, message.data.data(), std::min(message.data.size(), sizeof(mouse)));
    return mouse;
}

void Queue(uint32_t message, uint32_t wParam, int32_t lParam) {
    OsInputPost(OsInputMsg{nullptr, message, wParam, lParam, nullptr});
}

// Lays out a key message's parameter as Windows does: a repeat count of 1 in the low word and the
// scan code from bit 16, so 0x11 gives 0x00110001.
int32_t KeyParam(uint32_t scan) {
    return int32_t(1 | scan << 16);
}

// One input step: what it posts.
std::vector<Message> Step() {
    // The queue is new each time, but the held keys, buttons and window size behind it are not.
    CEventQueue queue;
    EventInputStep(&queue);
    return Drain(&queue);
}

std::vector<uint32_t> Ids(const std::vector<Message>& posted) {
    std::vector<uint32_t> ids;
    for (const Message& event : posted)
        ids.push_back(event.id);
    return ids;
}

// A lone release must give two events, since a handler waiting for the press would otherwise never
// see the key.
TEST(EventInputTest, PrintScreenReportedOnlyOnReleaseIsPressedFirst) {
    Queue(WM_KEYUP, VK_SNAPSHOT, KeyParam(0x37));
    std::vector<Message> posted = Step();
    ASSERT_EQ(Ids(posted), (std::vector<uint32_t>{EVENT_KEY_DOWN, EVENT_KEY_UP}));
    EXPECT_EQ(KeyOf(posted[0]).code, uint32_t(KEY_SNAPSHOT));
    EXPECT_EQ(KeyOf(posted[1]).code, uint32_t(KEY_SNAPSHOT));
}

TEST(EventInputTest, KeysCarryTheModifiersAndImpossibleOnesAreDropped) {
    Queue(WM_KEYUP, 'W', KeyParam(0x11));  // released without a press: dropped
    Queue(WM_KEYDOWN, VK_SHIFT, KeyParam(0x2A));
    Queue(WM_KEYDOWN, 'W', KeyParam(0x11));
    Queue(WM_CHAR, 'W', 1);
    std::vector<Message> posted = Step();
    ASSERT_EQ(Ids(posted), (std::vector<uint32_t>{EVENT_KEY_DOWN, EVENT_KEY_DOWN, EVENT_CHAR}));
    EXPECT_EQ(KeyOf(posted[0]).modifiers, KEY_MOD_SHIFT);
    EXPECT_EQ(KeyOf(posted[1]).code, uint32_t(KEY_W));
    EXPECT_EQ(KeyOf(posted[2]).code, uint32_t('W'));
    EXPECT_EQ(KeyOf(posted[2]).modifiers, KEY_MOD_SHIFT);

    // Deactivation releases every key still down, in key order, and the modifiers with them.
    Queue(WM_ACTIVATE, WA_INACTIVE, 0);
    // Pressed after the deactivation, to show that the Shift held before it no longer counts.
    Queue(WM_KEYDOWN, 'Q', KeyParam(0x10));
    posted = Step();
    ASSERT_EQ(Ids(posted), (std::vector<uint32_t>{EVENT_KEY_UP, EVENT_KEY_UP, EVENT_KEY_DOWN}));
    EXPECT_EQ(KeyOf(posted[0]).code, uint32_t(KEY_SHIFT));
    EXPECT_EQ(KeyOf(posted[1]).code, uint32_t(KEY_W));
    EXPECT_EQ(KeyOf(posted[2]).modifiers, 0u);
    // Lets go of Q so that later steps start with no key held.
    Queue(WM_KEYUP, 'Q', KeyParam(0x10));
    Step();
}

// In a window 400 by 800, row 799 gives 1 - 800/800 = 0 and row 0 gives 1 - 1/800 = 799/800;
// column 100 gives 0.25. The release already stores (100, 0), which is why the first move goes
// nowhere.
TEST(EventInputTest, MousePositionsAreFractionsFromTheBottomLeft) {
    Queue(WM_SIZE, 0, MAKELPARAM(400, 800));
    Queue(WM_LBUTTONDOWN, 0, MAKELPARAM(0, 799));  // the bottom row
    Queue(WM_LBUTTONDOWN, 0, MAKELPARAM(0, 799));  // a second press of a button held: dropped
    Queue(WM_LBUTTONUP, 0, MAKELPARAM(100, 0));    // the top row
    Queue(WM_MOUSEMOVE, 0, MAKELPARAM(100, 0));    // where it already is: nothing
    Queue(WM_MOUSEMOVE, 0, MAKELPARAM(200, 0));
    std::vector<Message> posted = Step();
    ASSERT_EQ(Ids(posted), (std::vector<uint32_t>{EVENT_WINDOW_SIZE, EVENT_BUTTON_DOWN, EVENT_BUTTON_UP,
                                                    EVENT_MOUSE_MOVE}));
    EXPECT_EQ(MouseOf(posted[1]).y, 0.0f);
    EXPECT_EQ(MouseOf(posted[1]).buttons, 1u);
    EXPECT_FLOAT_EQ(MouseOf(posted[2]).y, 799.0f / 800.0f);
    EXPECT_FLOAT_EQ(MouseOf(posted[2]).x, 0.25f);
    EXPECT_EQ(MouseOf(posted[2]).buttons, 0u);
    EXPECT_FLOAT_EQ(MouseOf(posted[3]).x, 0.5f);
    EXPECT_EQ(MouseOf(posted[3]).code, 5u);
}

// The releases come in order of button number and not in the order of the presses: right was
// pressed first, yet middle is released first.
TEST(EventInputTest, ALostCaptureReleasesEveryButton) {
    Queue(WM_RBUTTONDOWN, 0, MAKELPARAM(10, 10));
    Queue(WM_MBUTTONDOWN, 0, MAKELPARAM(10, 10));
    Queue(WM_CAPTURECHANGED, 0, 0);
    std::vector<Message> posted = Step();
    ASSERT_EQ(Ids(posted), (std::vector<uint32_t>{EVENT_BUTTON_DOWN, EVENT_BUTTON_DOWN, EVENT_BUTTON_UP,
                                                    EVENT_BUTTON_UP}));
    EXPECT_EQ(MouseOf(posted[2]).code, uint32_t(OS_BUTTON_MIDDLE));
    EXPECT_EQ(MouseOf(posted[3]).code, uint32_t(OS_BUTTON_RIGHT));
    EXPECT_EQ(MouseOf(posted[3]).buttons, 0u);
}

// Calls the delivery side directly, with no queue or step, so only the state that handlers read is
// involved.
TEST(EventInputTest, HandlersSeeTheStateOfTheEventTheyHandle) {
    EventKey w = {KEY_W, 0, KEY_MOD_CTRL};
    EventInputOnDeliver(EVENT_KEY_DOWN, &w, sizeof(w));
    EXPECT_TRUE(EventIsKeyDown(KEY_W));
    // The same record serves as the release: the id decides the direction, the record only names
    // the key.
    EventInputOnDeliver(EVENT_KEY_UP, &w, sizeof(w));
    EXPECT_FALSE(EventIsKeyDown(KEY_W));
    EventMouse mouse = {OS_BUTTON_RIGHT, 0, 0.5f, 0.5f, 1u << OS_BUTTON_RIGHT, 0};
    EventInputOnDeliver(EVENT_BUTTON_DOWN, &mouse, sizeof(mouse));
    EXPECT_TRUE(EventIsButtonDown(OS_BUTTON_RIGHT));
    EventInputOnDeliver(EVENT_BUTTON_DOWN, &mouse, 3);  // damaged: changes nothing
    uint32_t size[2] = {640, 480};
    EventInputOnDeliver(EVENT_WINDOW_SIZE, size, sizeof(size));
    uint32_t width;
    uint32_t height;
    EventGetClientSize(&width, &height);
    EXPECT_EQ(width, 640u);
    EXPECT_EQ(height, 480u);
}

// --- Input-method records ---

void QueueRecord(uint32_t message, void* data) {
    // A payload block is handed over here; the step that translates it frees it, so the tests do
    // not.
    OsInputPost(OsInputMsg{nullptr, message, 0, 0, data});
}

// A word past the end reads as 0.
uint32_t WordOf(const Message& message, size_t index) {
    uint32_t word = 0;
    if (message.data.size() >= (index + 1) * 4)
        std::memcpy(&word, message.data.data() + index * 4, 4);
    return word;
}

TEST(EventInputTest, InputMethodPayloadsArriveAsTheirEvents) {
    ImeClauseRun runs[] = {{2, 3, 1}};
    ImeCompositionHead composition = {2, 3, 3, 1, 0, 0, 0, 0};
    ImeCandidateHead candidates = {1, 2, 1, 0, 0, 9, 0, 0};
    const wchar_t* strings[] = {L"a", L"bc"};
    // The state and selection events hold the message's x, code and flag, in that order. Hence
    // word 1 of the state is its code, and words 0 and 2 of the selection are 4 and 5.
    OsMsg state = {OS_MSG_IME_STATE, 0, 0, 1 | 3 << 16, IME_LANG_CHS, nullptr};
    OsMsg selection = {OS_MSG_IME_SELECTION, 4, 0, 1, 5, nullptr};
    QueueRecord(CTF_MSG_COMPOSITION, ImeMakeCompositionPayload(composition, L"ab\x304B", 3, runs, 1));
    QueueRecord(CTF_MSG_CANDIDATES_OPENED, ImeMakeCandidatePayload(candidates, strings, 2));
    QueueRecord(CTF_MSG_CANDIDATES_CHANGED, ImeMakeCandidatePayload(candidates, strings, 1));
    QueueRecord(CTF_MSG_CANDIDATES_CLOSED, nullptr);
    QueueRecord(CTF_MSG_READING, ImeMakeReadingPayload(true, L"xy", 2, 1));
    QueueRecord(CTF_MSG_READING_CLOSED, nullptr);
    QueueRecord(CTF_MSG_RECORD, MemAllocCopy(&state, sizeof(state), 0, __FILE__, __LINE__));
    QueueRecord(CTF_MSG_RECORD, MemAllocCopy(&selection, sizeof(selection), 0, __FILE__, __LINE__));
    std::vector<Message> posted = Step();
    ASSERT_EQ(Ids(posted), (std::vector<uint32_t>{EVENT_IME_COMPOSITION, EVENT_IME_CANDIDATES_OPENED,
                                                    EVENT_IME_CANDIDATES_CHANGED, EVENT_IME_CANDIDATES_CLOSED,
                                                    EVENT_IME_READING, EVENT_IME_READING_CLOSED, EVENT_IME_STATE,
                                                    EVENT_IME_SELECTION}));
    // The composition: its eight words, a ninth telling what follows, the text, the runs.
    const Message& text = posted[0];
    // Nine words make 36 bytes, three characters and their terminator 8, and one run of three
    // words 12.
    ASSERT_EQ(text.data.size(), 36u + 8 + 12);
    EXPECT_EQ(WordOf(text, 8), 8u + 12);
    EXPECT_EQ(std::memcmp(text.data.data() + 36, L"ab\x304B", 8), 0);
    // The 8 bytes of text fill two words after the nine of the head, so the run begins at word 11.
    EXPECT_EQ(WordOf(text, 9 + 2), 2u);  // the run's start
    // Candidates: the head, then the strings the head's last word counts.
    EXPECT_EQ(posted[1].data.size(), 32u + (2 + 3) * 2);
    EXPECT_EQ(posted[2].data.size(), 32u + 2 * 2);
    EXPECT_EQ(posted[3].data.size(), 0u);
    // A head of four words, then two characters of two units each.
    EXPECT_EQ(posted[4].data.size(), 16u + 8);
    EXPECT_EQ(WordOf(posted[4], 2), 1u);
    EXPECT_EQ(posted[6].data.size(), 12u);
    EXPECT_EQ(WordOf(posted[6], 1), 1u | 3 << 16);
    EXPECT_EQ(EventGetImeCode(), 1u | 3 << 16);
    EXPECT_EQ(EventGetImeFlag(), uint32_t(IME_LANG_CHS));
    EXPECT_EQ(WordOf(posted[7], 0), 4u);
    EXPECT_EQ(WordOf(posted[7], 2), 5u);
}

// A payload block whose words claim more than it holds.
void* Overrunning(uint32_t headWords, uint32_t word, uint32_t value) {
    // One word follows the head, so any count above 4 bytes overruns the block. The other words
    // stay 0, which leaves a single count to blame.
    std::vector<uint32_t> block(headWords + 1, 0);
    block[word] = value;
    return MemAllocCopy(block.data(), block.size() * 4, 0, __FILE__, __LINE__);
}

TEST(EventInputTest, InputMethodPayloadsWhoseCountsOverrunTheirBlockAreDropped) {
    CTestLogCapture log;
    // 0xFFFFFFFF bytes are claimed where 36 - 32 = 4 remain.
    QueueRecord(CTF_MSG_COMPOSITION, Overrunning(8, 6, 0xFFFFFFFF));  // text bytes
    QueueRecord(CTF_MSG_COMPOSITION, Overrunning(8, 7, 0x7FFFFFFF));  // run bytes
    QueueRecord(CTF_MSG_CANDIDATES_OPENED, Overrunning(8, 7, 64));
    QueueRecord(CTF_MSG_READING, Overrunning(4, 3, 8));
    // Eight bytes are fewer than the 16 of a reading's head, so the block is dropped before its
    // counts matter.
    QueueRecord(CTF_MSG_READING, MemAlloc(8, MEM_ZERO, __FILE__, __LINE__));  // no whole head
    EXPECT_TRUE(Step().empty());
    // One line for each dropped message, so none vanished silently.
    EXPECT_EQ(log.Lines().size(), 5u);
}

// Turns damaged compositions into blocks for three kinds of message in turn, with an empty input
// sent as no block at all. Nothing is expected of the events; the test is that each step gets
// through.
TEST(EventInputTest, InputMethodPayloadsNeverReadPastTheirBlock) {
    ImeClauseRun runs[] = {{0, 1, 2}};
    ImeCompositionHead composition = {0, 1, 1, 1, 1, 0, 0, 0};
    void* sample = ImeMakeCompositionPayload(composition, L"ab", 2, runs, 1);
    // Copied with its length, because the payload holds zero bytes that would end a plain C string
    // early.
    std::string compositionSample(static_cast<const char*>(sample), MemSize(sample));
    MemFree(sample);
    const uint32_t messages[] = {CTF_MSG_COMPOSITION, CTF_MSG_CANDIDATES_OPENED, CTF_MSG_READING};
    size_t round = 0;
    TestFuzz({compositionSample}, 0xE7E17, 1500, [&](const uint8_t* data, size_t bytes) {
        QueueRecord(messages[round++ % 3], bytes ? MemAllocCopy(data, bytes, 0, __FILE__, __LINE__) : nullptr);
        Step();
    });
}

// --- Keys and the mouse of the X server, through a real window ---

const char EVENT_TEST_WINDOW[] = "Event input test";

HWND s_window;

// The messages of the window's destruction skip the input filter; the others go to it first, and
// those it takes do not reach the default procedure.
LRESULT CALLBACK GameWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_DESTROY && message != WM_NCDESTROY && OsInputFilterMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void TraceKey(const EventHdr* hdr, const void* data) {
    EventKey key;
    std::memcpy(&key, data, sizeof(key));
    // Writes D or U, the key code and the modifiers: "D87:4" is W pressed with Shift held.
    TestTraceAdd("%c%u:%u ", hdr->id == EVENT_KEY_DOWN ? 'D' : 'U', key.code, key.modifiers);
    if (hdr->id == EVENT_KEY_UP && key.code == KEY_ESCAPE)
        EventContextQuit();
}

void TraceMouse(const EventHdr* hdr, const void* data) {
    EventMouse mouse;
    std::memcpy(&mouse, data, sizeof(mouse));
    // Moves leave a bare mark without a position, so the trace does not depend on where they were
    // reported.
    if (hdr->id == EVENT_MOUSE_MOVE) {
        TestTraceAdd("M ");
        return;
    }
    TestTraceAdd("%c%u(%.3f,%.3f) ", hdr->id == EVENT_BUTTON_DOWN ? 'B' : 'R', mouse.code, double(mouse.x),
                 double(mouse.y));
}

std::thread s_driver;

// Keys and clicks as a player gives them, through the X server, and Escape to end. The X server
// may show the window's first incarnation for a moment: a run that met it is run again. Should
// none get through, the program ends anyway, with what it traced.
void Drive() {
    std::string x = "xdotool search --sync --onlyvisible --name " + LinuxQuote(EVENT_TEST_WINDOW) +
                    " mousemove --window %1 100 50 sleep 0.3 key --clearmodifiers shift+w ctrl+shift+a"
                    " click 1 mousemove --window %1 200 100 sleep 0.3 key Escape";
    // Stops at the first run that succeeds; a failed one is reported and tried again, up to three
    // in all.
    for (int attempt = 0; attempt < 3; ++attempt) {
        LinuxResult result = LinuxRunX({"xdotool"}, x);
        if (result.exitCode == 0)
            break;
        std::fprintf(stderr, "xdotool: %d %s\n", result.exitCode, result.err.c_str());
    }
    // The Escape release normally ends the program during this wait, so the call below matters
    // only when that key did not arrive.
    Sleep(20000);
    EventQuitAll();
}

void StartWithWindow(const EventHdr*, const void*) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = GameWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "EventInputTest";
    RegisterClassA(&windowClass);
    // A popup window has no frame, so its client area is the whole 400 by 200 that the expected
    // fractions rely on.
    s_window = CreateWindowExA(WS_EX_TOPMOST, "EventInputTest", EVENT_TEST_WINDOW, WS_POPUP | WS_VISIBLE, 0, 0, 400,
                               200, nullptr, nullptr, windowClass.hInstance, nullptr);
    SetForegroundWindow(s_window);
    SetFocus(s_window);
    // The handlers are in place before the driver thread starts, so none of its keys can come too
    // early for the trace.
    EventRegisterHandler(EVENT_KEY_DOWN, TraceKey, 0);
    EventRegisterHandler(EVENT_KEY_UP, TraceKey, 0);
    EventRegisterHandler(EVENT_BUTTON_DOWN, TraceMouse, 0);
    EventRegisterHandler(EVENT_BUTTON_UP, TraceMouse, 0);
    EventRegisterHandler(EVENT_MOUSE_MOVE, TraceMouse, 0);
    s_driver = std::thread(Drive);
    // Destroying a std::thread that is still joinable ends the program abnormally, and the driver
    // may still be asleep at exit.
    s_driver.detach();
}

// The program runs in a child process, which keeps its window, thread and held keys away from the
// other tests. The click at (100, 50) gives x = 100/400 = 0.250 and y = 1 - 51/200 = 0.745. The
// trace is searched in pieces, because other events may come between them.
TEST(EventInputTest, KeysAndClicksOfTheXServerBecomeInputEvents) {
    // Shift and W, Ctrl and Shift and A (modifiers 1 Alt, 2 Ctrl, 4 Shift; xdotool lets go of the
    // modifiers first, in either order), a click at (100, 50) of a client area 400 x 200, then Escape.
    EXPECT_EXIT(TestRunProgram(StartWithWindow), ::testing::ExitedWithCode(0),
                ::testing::AllOf(::testing::HasSubstr("D2:4 D87:4 U2:0 U87:0 "),
                                 ::testing::AnyOf(::testing::HasSubstr("D1:2 D2:6 D65:6 U2:2 U1:0 U65:0 "),
                                                  ::testing::HasSubstr("D1:2 D2:6 D65:6 U1:4 U2:0 U65:0 ")),
                                 ::testing::HasSubstr("B0(0.250,0.745) R0(0.250,0.745) M "),
                                 ::testing::HasSubstr("D9:0 U9:0 ")));
}

}  // namespace
