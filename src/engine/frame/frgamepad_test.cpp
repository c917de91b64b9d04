// The gamepad driven end to end: a stand-in XInput library in the system folder plays a pad, the
// interactive context polls it once a pump, and the gamepad focus moves between frames.
#include <gtest/gtest.h>
#include <xinput.h>

#include <string>

#include "base/os/win32/oslibrary.h"
#include "base/os/win32/osreg.h"
#include "engine/event/event.h"
#include "engine/event/event_test.h"
#include "engine/frame/frameint.h"
#include "testkit/child.h"

namespace {

typedef DWORD(WINAPI* StandinPlayProc)(const XINPUT_STATE* states, DWORD count);

const wchar_t PAD_PROGRAM[] = L"KvPadFrames.exe";
const wchar_t XINPUT_LIBRARY[] = L"xinput1_4.dll";
const uint32_t CHILD_TIMEOUT_MS = 60000;

// The pad's buttons and left stick, one state for each pump.
struct PadStep {
    WORD buttons;
    SHORT leftX;
};

const PadStep SCRIPT[] = {
    {0, 0},                        // the pad appears
    {XINPUT_GAMEPAD_BACK, 0},      // navigation starts at the frame nearest the top left corner
    {0, 0},
    {XINPUT_GAMEPAD_DPAD_RIGHT, 0},
    {0, 0},
    {XINPUT_GAMEPAD_DPAD_DOWN, 0},
    {0, 0},
    {XINPUT_GAMEPAD_DPAD_LEFT, 0},
    {0, 0},
    {XINPUT_GAMEPAD_DPAD_UP, 0},
    {0, 0},
    {0, 32767},                    // a full push reaches 1
    {0, 5000},                     // inside the dead zone: at rest
    {0, -16384},
    {XINPUT_GAMEPAD_BACK, 0},      // navigation ends
    {0, 0},
};
const uint32_t SCRIPT_STEPS = sizeof(SCRIPT) / sizeof(SCRIPT[0]);

// The child traces the pointed frame's letter each time it changed ('-' for none), and the left
// stick's x as the listening frame heard it.
uint32_t s_frames[4];
uint32_t s_pointed;
uint32_t s_pumps;

uint32_t PadProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_GAMEPAD_AXES) {
        TestTraceAdd("x%.2f ", double(static_cast<FrameMsgGamepadAxes*>(data)->leftX));
    }
    return FrameDefProc(hdr, data, result);
}

void OnFrameEvent(const EventHdr*, const void*) {
    uint32_t pointed = FrameGetPointedFrame();
    if (pointed != s_pointed) {
        s_pointed = pointed;
        char letter = '-';
        for (uint32_t index = 0; index < 4; ++index) {
            if (s_frames[index] == pointed)
                letter = char('a' + index);
        }
        TestTraceAdd("%c ", letter);
    }
    if (++s_pumps == SCRIPT_STEPS + 2)
        EventContextQuit();
}

void StartPad(const EventHdr*, const void*) {
    IFrameUiScaleUpdate(1024, 768);
    IFrameRegisterHandlers();
    IFrameRootCreate();
    // a b on top, c d below (y grows upwards).
    const float xs[4] = {100, 400, 100, 400};
    const float ys[4] = {600, 600, 300, 300};
    for (uint32_t index = 0; index < 4; ++index) {
        s_frames[index] = FrameCreate(0, 0, 0, PadProc, nullptr, nullptr);
        FrameSetRect(s_frames[index], Vec2{xs[index], ys[index]}, Vec2{100, 40});
        FrameSetGamepadFlags(s_frames[index], FRAME_GAMEPAD_ENABLE_FOCUS, 0);
    }
    FrameSetGamepadFlags(s_frames[3], FRAME_GAMEPAD_AXES, 0);
    FrameMoveGamepadList(s_frames[3]);
    IFrameLayoutPass();
    EventRegisterHandler(EVENT_FRAME, OnFrameEvent, 0);

    auto play = OsGetProc<StandinPlayProc>(OsLoadSystemLibrary(XINPUT_LIBRARY), "KvStandinXInputPlay");
    if (!play) {
        TestTraceAdd("no stand-in ");
        EventContextQuit();
        return;
    }
    XINPUT_STATE states[SCRIPT_STEPS] = {};
    for (uint32_t index = 0; index < SCRIPT_STEPS; ++index) {
        states[index].Gamepad.wButtons = SCRIPT[index].buttons;
        states[index].Gamepad.sThumbLX = SCRIPT[index].leftX;
    }
    play(states, SCRIPT_STEPS);
}

}  // namespace

// Child: the program with four focusable frames, its pad played by the stand-in.
TEST(FrameGamepadChild, DISABLED_NavigateWithThePad) {
    TestRunProgram(StartPad);
}

// The child's copy of this program loads the stand-in in place of the system's XInput library:
// it lies in the system folder under that name, and Wine is told to prefer it for that program.
TEST(FrameGamepadTest, TheStandInPadMovesTheGamepadFocusBetweenFrames) {
    std::wstring folder = TestScratchFolder();
    std::wstring program = folder + PAD_PROGRAM;
    ASSERT_TRUE(TestCopyFile(TestProgramPath(), program));
    wchar_t system[MAX_PATH];
    ASSERT_TRUE(OsGetSystemPath(system, XINPUT_LIBRARY));
    std::wstring saved = folder + L"xinput.saved";
    bool hadLibrary = TestCopyFile(system, saved);
    ASSERT_TRUE(TestCopyFile(TestProgramFolder() + L"kv_standin_xinput.dll", system));

    std::wstring programKey = std::wstring(L"Software\\Wine\\AppDefaults\\") + PAD_PROGRAM;
    std::wstring overridesKey = programKey + L"\\DllOverrides";
    HKEY overrides = OsRegCreateKey(HKEY_CURRENT_USER, overridesKey.c_str(), KEY_ALL_ACCESS);
    OsRegSetString(overrides, L"xinput1_4", L"native");
    OsRegCloseKey(overrides);

    TestChild child;
    bool started = TestChildStart(&child, program,
                                  L"--gtest_also_run_disabled_tests --gtest_filter=FrameGamepadChild.*", folder);
    uint32_t exitCode = started ? TestChildWait(&child, CHILD_TIMEOUT_MS) : UINT32_MAX;

    OsRegDeleteKey(HKEY_CURRENT_USER, overridesKey.c_str());
    OsRegDeleteKey(HKEY_CURRENT_USER, programKey.c_str());
    if (hadLibrary) {
        EXPECT_TRUE(TestCopyFile(saved, system));
    }
    ASSERT_NE(overrides, nullptr);
    EXPECT_EQ(exitCode, 0u) << TestReadFile(folder + L"stdout.txt");
    // Back focuses a; right, down, left, up reach b, d, c and a; the stick, freed of its dead zone,
    // is heard by d, which listens to it, and is let go; Back leaves navigation.
    std::string out = TestReadFile(folder + L"stderr.txt");
    size_t at = out.find("trace: ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_EQ(out.substr(at, out.find_first_of("\r\n", at) - at), "trace: a b d c a x1.00 x0.00 x-0.34 x0.00 - ");
}
