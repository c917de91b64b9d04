// A recorded session replayed through the toolkit: the live run takes its input from the system's
// input queue, as the program does, into a small frame tree while the context records it; the
// replay feeds the recording back through the same handlers. The frames must receive the same
// messages in both runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "base/os/win32/osimerecord.h"
#include "base/os/win32/osinput.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/mem.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"
#include "engine/event/eventcontext.h"
#include "engine/event/eventrecord.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frame_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdevice.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"

namespace {

// The client area, in pixels and in interface units alike.
const int32_t SCREEN_WIDTH = 1024;
const int32_t SCREEN_HEIGHT = 768;

uint32_t s_panel;
uint32_t s_left;
uint32_t s_right;

// Frames rendered while a subscriber counted them, and whether the cursor showed in any.
uint32_t s_rendered;
bool s_cursorShown;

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
    case FRAME_MSG_RENDERED:
        ++s_rendered;
        s_cursorShown |= FrameIsCursorShown();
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

// --- A replay filmed into a "Capture" folder ---

namespace {

// The working folder of the filmed replay, with its "Capture" folder made and emptied.
std::wstring FilmFolder() {
    std::wstring folder = TestProgramFolder() + L"filmed replay\\";
    std::wstring capture = folder + L"Capture\\";
    PathCreateDirectory(folder.c_str(), 0);
    PathCreateDirectory(capture.c_str(), 0);
    TArray<PathFindRecord> files;
    PathFindFiles(&files, (capture + L"*").c_str(), PATH_FIND_FILE);
    for (const PathFindRecord& file : files)
        PathDeleteFile(file.path);
    return folder;
}

void ShutDownFrames(const EventHdr*, const void*) {
    FrameShutdown();
}

// The session's tree, with the panel counting rendered frames until the toolkit shuts down at the
// end; the display mode is traced once the toolkit has started.
void StartFilmedSession(const EventHdr* hdr, const void* data) {
    StartSession(hdr, data);
    FrameSubscribe(s_panel, FRAME_MSG_RENDERED);
    EventRegisterHandler(EVENT_QUIT, ShutDownFrames, 0);
    TestTraceAdd("mode %u %ux%u ", GrDeviceGetMode(nullptr), GrDeviceGetModeMetric(nullptr, 1, GR_METRIC_WIDTH),
                 GrDeviceGetModeMetric(nullptr, 1, GR_METRIC_HEIGHT));
}

// Replays the recording `path` in `folder`, leaving the count of rendered frames in its file
// "rendered.txt".
[[noreturn]] void RunFilmedPlayback(const std::wstring& path, const std::wstring& folder) {
    SetCurrentDirectoryW(folder.c_str());
    if (EventContextCreatePlayback(StartFilmedSession, path.c_str()))
        ExeRun();
    TestWriteFile(folder + L"rendered.txt", std::to_string(s_rendered));
    std::fprintf(stderr, "trace: %scursor %s\n", TestTrace().c_str(), s_cursorShown ? "shown" : "hidden");
    std::fflush(stderr);
    std::exit(0);
}

}  // namespace

// Each rendered frame of the replay becomes one 640 x 480 BMP file, numbered from 0, that
// ImageMagick reads; the cursor stays hidden throughout.
TEST(FrameReplayTest, AReplayWithACaptureFolderWritesOneBitmapPerRenderedFrame) {
    std::wstring path = TestProgramFolder() + L"filmed session.rec";
    std::wstring folder = FilmFolder();
    EXPECT_EXIT(TestRunProgram(StartSession, path.c_str()), ::testing::ExitedWithCode(0), "trace: ");
    EXPECT_EXIT(RunFilmedPlayback(path, folder), ::testing::ExitedWithCode(0),
                TestLiteralPattern("mode 1 640x480 ") + ".*cursor hidden\n");

    uint32_t rendered = uint32_t(std::stoul("0" + TestReadFile(folder + L"rendered.txt")));
    ASSERT_GT(rendered, 0u);
    std::string expected;
    for (uint32_t frame = 0; frame < rendered; ++frame) {
        char line[64];
        std::snprintf(line, sizeof(line), "%08u.bmp 640 480\n", unsigned(frame));
        expected += line;
    }
    LinuxResult identify = LinuxRun({"imagemagick"}, "cd " + LinuxQuote(LinuxPathOf(folder + L"Capture")) +
                                                         " && identify -format '%f %w %h\\n' *");
    EXPECT_EQ(identify.exitCode, 0) << identify.err;
    EXPECT_EQ(identify.out, expected);
}

// --- Damaged recordings replayed through the toolkit ---

namespace {

std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t word : words)
        bytes.append(reinterpret_cast<const char*>(&word), 4);
    return bytes;
}

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::string Record(uint32_t id, const std::string& data) {
    std::string record(1, char(0x80 | id));
    if (IEventRecordSize(id) == EVENT_RECORD_VARIABLE) {
        record += char(data.size() & 0xFF);
        record += char(data.size() >> 8);
    }
    return record + data;
}

// A mouse event at a point in interface units.
std::string Mouse(uint32_t id, uint32_t code, float x, float y, uint32_t buttons) {
    return Record(id, Words({code, 0, Bits(x / SCREEN_WIDTH), Bits(y / SCREEN_HEIGHT), buttons, 0}));
}

std::string Key(uint32_t id, uint32_t code) {
    return Record(id, Words({code, 0, 0}));
}

std::string Units(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), (text.size() + 1) * 2);
}

// What the edit box below reads of the input method's records, as an edit control walks them.
struct ImeCompositionView {
    uint32_t words[5];
    const char16_t* text;
    uint32_t length;
    const ImeClauseRun* runs;
    uint32_t runCount;
};

struct ImeBlockView {
    uint32_t words[8];
    const char16_t* rest;
};

uint32_t s_read;

uint32_t EditProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == 29) {
        const auto* view = static_cast<const ImeCompositionView*>(data);
        for (uint32_t unit = 0; unit < view->length; ++unit)
            s_read += view->text[unit];
        for (uint32_t run = 0; view->runs && run < view->runCount; ++run)
            s_read += uint32_t(view->runs[run].end - view->runs[run].start);
    } else if (hdr->msgId == 22 || hdr->msgId == 24) {
        const auto* view = static_cast<const ImeBlockView*>(data);
        const char16_t* string = view->rest;
        for (uint32_t index = 0; index < view->words[6]; ++index) {
            while (*string)
                s_read += *string++;
            ++string;
        }
    } else if (hdr->msgId == 27) {
        const auto* view = static_cast<const ImeBlockView*>(data);
        for (uint32_t index = 0; index < view->words[1]; ++index)
            s_read += view->rest[2 * index];
    }
    return FrameDefProc(hdr, data, result);
}

const struct {
    uint32_t id;
    EventHandler handler;
} REPLAYED[] = {
    {EVENT_CHAR, IFrameOnChar},
    {EVENT_IME_CANDIDATES_CHANGED, IFrameOnImeCandidatesChanged},
    {EVENT_IME_CANDIDATES_CLOSED, IFrameOnImeCandidatesClosed},
    {EVENT_IME_CANDIDATES_OPENED, IFrameOnImeCandidatesOpened},
    {EVENT_IME_CHAR, IFrameOnImeChar},
    {EVENT_IME_READING, IFrameOnImeReading},
    {EVENT_IME_READING_CLOSED, IFrameOnImeReadingClosed},
    {EVENT_IME_SELECTION, IFrameOnImeSelection},
    {EVENT_IME_STATE, IFrameOnImeState},
    {EVENT_IME_COMPOSITION, IFrameOnImeComposition},
    {EVENT_KEY_DOWN, IFrameOnKeyDown},
    {EVENT_KEY_UP, IFrameOnKeyUp},
    {EVENT_MOUSE_LOOK_MOVE, IFrameOnMouseLookMove},
    {EVENT_BUTTON_DOWN, IFrameOnButtonDown},
    {EVENT_MOUSE_LEAVE, IFrameOnMouseLeave},
    {EVENT_MOUSE_MOVE, IFrameOnMouseMove},
    {EVENT_BUTTON_UP, IFrameOnButtonUp},
    {EVENT_WHEEL, IFrameOnWheel},
};

class FrameReplayFuzzTest : public FrameTest {};

}  // namespace

// Mutated recordings of presses, keys and input-method records go through the record reader and
// then through the toolkit's handlers to frames that read what they get, as the replay does.
TEST_F(FrameReplayFuzzTest, DamagedRecordingsReplayThroughTheToolkitWithoutFault) {
    CFrameTestDevice device;  // the input-method state reaches its display modes
    s_left = FrameCreate(0, 0, 0, EditProc, nullptr, nullptr);
    FrameSetRect(s_left, Vec2{100, 100}, Vec2{200, 100});
    s_right = FrameCreate(0, 0, 0, EditProc, nullptr, nullptr);
    FrameSetRect(s_right, Vec2{400, 100}, Vec2{200, 100});
    FrameSetMouseFlags(s_right, FRAME_MOUSE_RIGHT | FRAME_MOUSE_WHEEL, 0);
    IFrameLayoutPass();
    FrameSetFocus(s_left);
    const std::string presses = Mouse(31, 5, 150, 150, 0) + Mouse(29, 0, 150, 150, 1) + Mouse(29, 0, 150, 150, 1) +
                                Mouse(31, 5, 450, 150, 1) + Mouse(29, 2, 450, 150, 5) + Mouse(32, 0, 450, 150, 4) +
                                Mouse(28, 5, 10, 10, 4) + Mouse(32, 2, 450, 150, 0) + Mouse(33, 120, 450, 150, 0) +
                                Mouse(29, 3, 450, 150, 8) + Mouse(32, 3, 450, 150, 0) + Record(30, "");
    const std::string keys = Key(25, KEY_A) + Key(3, 'a') + Key(25, KEY_A) + Key(26, KEY_A) + Key(18, 0x3042);
    const std::string runs = Words({0, 1, 1, 1, 2, 3});
    const std::string text = Units(u"ab");
    const std::string strings = Units(u"ka") + Units(u"na");
    const std::string input =
        Record(23, Words({0, 2, 2, 1, 0, 2, uint32_t(text.size()), 24, uint32_t(text.size() + 24)}) + text + runs) +
        Record(17, Words({1, 12, 1, 0, 0, 10, 2, uint32_t(strings.size())}) + strings) +
        Record(15, Words({1, 12, 1, 1, 0, 10, 2, uint32_t(strings.size())}) + strings) + Record(16, "") +
        Record(20, Words({1, 2, uint32_t(-1), 8}) + Words({'a', 'b'})) + Record(21, "") +
        Record(22, Words({1, 0, 1})) + Record(19, Words({0, 1, IME_LANG_CHS}));
    std::set<uint32_t> keysDown;
    TestFuzz({presses, keys, input, presses + input + keys}, 0xF4A3, 300, [&](const uint8_t* data, size_t bytes) {
        EventContext context;
        uint32_t consumed = uint32_t(bytes);
        EventStreamData(&context, data, &consumed);
        for (const Message& message : Drain(&context.streamQueue)) {
            // Each event in a block of its own size, so that reading past it faults.
            void* copy = MemAlloc(message.data.empty() ? 1 : message.data.size(), 0, __FILE__, __LINE__);
            std::memcpy(copy, message.data.data(), message.data.size());
            EventHdr hdr = {EVENT_MODE_REPLAYED, message.id, uint32_t(message.data.size()), nullptr, nullptr};
            if (message.id == EVENT_KEY_DOWN && message.data.size() == sizeof(EventKey))
                keysDown.insert(*static_cast<const uint32_t*>(copy));
            for (const auto& entry : REPLAYED) {
                if (entry.id == message.id)
                    entry.handler(&hdr, copy);
            }
            MemFree(copy);
        }
    });
    // Whatever the replay left held is let go, for the tests after this one.
    for (uint32_t key : keysDown) {
        EventKey up = {key, 0, 0};
        EventHdr hdr = {EVENT_MODE_REPLAYED, EVENT_KEY_UP, sizeof(up), nullptr, nullptr};
        IFrameOnKeyUp(&hdr, &up);
    }
    for (uint32_t button = 0; button < BUTTONS; ++button) {
        EventMouse up = {button, 0, 0, 0, 0, 0};
        EventHdr hdr = {EVENT_MODE_REPLAYED, EVENT_BUTTON_UP, sizeof(up), nullptr, nullptr};
        IFrameOnButtonUp(&hdr, &up);
    }
    FrameSetFocus(0);
    EXPECT_NE(s_read, 0u);
}
