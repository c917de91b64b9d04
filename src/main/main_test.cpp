#include "main/client.h"
#include "main/clientint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/install/install.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/composite/data/cpsdata.h"
#include "client/pref/pref.h"
#include "engine/const/constmisc.h"
#include "engine/const/consttext.h"
#include "engine/gr/dx9/dx9.h"
#include "main/mainprefs_test.h"
#include "param/param.h"
#include "sound/mp3/mp3.h"
#include "sound/sound.h"
#include "testkit/archive.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/linux.h"
#include "testkit/peer.h"
#include "testkit/registry.h"
#include "testkit/winui.h"

namespace {

const uint32_t PROGRAM_TIMEOUT_MS = 60000;
const char GAME_WINDOW_TITLE[] = "Kestravel";
// The colour the interface clears the window to while no screen draws over it, as ImageMagick
// prints a pixel.
const char CLEAR_PIXEL[] = "srgb(30,42,58)";

// Closes the game window as a player does, the mouse over it, then Alt+F4 to the window under it,
// until `closed` says it is: the X server may show the window's first incarnation for a moment.
bool CloseGameWindow(bool (*closed)(void* param), void* param) {
    const std::string close = std::string("xdotool search --sync --onlyvisible --name ") + GAME_WINDOW_TITLE +
                              " mousemove --window %1 20 20 && sleep 0.3 && xdotool key alt+F4";
    // Each attempt is bounded well below the program's own limit: a search that finds no window
    // waits for one.
    for (int attempt = 0; attempt < 10; ++attempt) {
        LinuxRunX({"xdotool"}, close, 15);
        for (int wait = 0; wait < 40; ++wait) {
            if (closed(param))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    return false;
}

bool ChildEnded(void* param) {
    return TestChildEnded(static_cast<TestChild*>(param));
}

// The start-up content the file server serves: the first file of the start-up list, under the file
// id tools/filecontent.py gives it.
const char START_FILE_CONTENT[] = "The first start-up file, as the file server keeps it.";
const uint32_t CONTENT_VERSION = 0x100000;

uint32_t FirstStartFile() {
    uint32_t count = 0;
    return ConstManifestGet(0, &count)[0];
}

// A loopback file server holding the start-up content, named in the settings of the archive in
// `folder`, so that the program started there downloads from it and from nowhere else.
TestPeer ServeStartContent(const std::wstring& folder) {
    std::wstring source = TestScratchFolder();
    std::wstring content = TestScratchFolder();
    EXPECT_TRUE(TestWriteFile(source + std::to_wstring(FirstStartFile()), START_FILE_CONTENT));
    LinuxResult made =
        LinuxRun({"python3"}, "/usr/bin/python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/filecontent.py") +
                                  " " + LinuxQuote(LinuxPathOf(source)) + " " + LinuxQuote(LinuxPathOf(content)));
    EXPECT_EQ(made.exitCode, 0) << made.err;
    TestPeer peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "filepeer.py",
                                  "--content " + LinuxQuote(LinuxPathOf(content)) + " --seconds 120");
    EXPECT_NE(peer.port, 0u);
    TestChild writer;
    EXPECT_TRUE(TestChildStart(&writer, TestProgramFolder() + L"kv_fcsettings.exe",
                               L"Kv.dat 127.0.0.1:" + std::to_wstring(peer.port), folder));
    EXPECT_EQ(TestChildWait(&writer, PROGRAM_TIMEOUT_MS), 0u) << TestReadFile(folder + L"stderr.txt");
    return peer;
}

// The composite data file in the archive of `folder`: no races and no composites, which no
// character of these runs needs, but without the file the program stops.
void PutCompositeData(const std::wstring& folder) {
    HArchive archive = ArchiveOpen((folder + L"Kv.dat").c_str(), FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(archive);
    HFile file = FileOpenArchiveId(archive, COMPOSITE_DATA_FILE_ID, 0, FILE_OPEN_WRITE, nullptr);
    const uint8_t noRaces = 0;
    EXPECT_TRUE(file && FileWrite(file, &noRaces, sizeof(noRaces)));
    HandleCloseSafe(file);
    HandleClose(archive);
}

// Starts a copy of `program` (in the test program's folder) in a scratch folder of its own, the
// file server of `*peer` and the composite data file in its archive. With `installed`, the registry names the copy the
// installed program while `*installed` lives, so that it starts as a player's does, not as an
// install.
std::wstring StartCopy(TestChild* child, const std::wstring& program, const std::wstring& arguments,
                       TestPeer* peer = nullptr, std::optional<CTestRegistryValueSwap>* installed = nullptr) {
    std::wstring folder = TestScratchFolder();
    if (peer) {
        *peer = ServeStartContent(folder);
        PutCompositeData(folder);
    }
    if (installed)
        installed->emplace(TEST_REGISTRY_USER, L"Software\\Tulvanic\\Kestravel", L"Path", folder + program);
    EXPECT_TRUE(TestCopyFile(TestProgramFolder() + program, folder + program));
    EXPECT_TRUE(TestChildStart(child, folder + program, arguments, folder));
    return folder;
}

const uint32_t POLL_MS = 50;

// Waits at most `timeoutMs` for `done`.
template <class Done>
bool WaitFor(uint32_t timeoutMs, Done done) {
    for (uint32_t waited = 0; waited < timeoutMs; waited += POLL_MS) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(POLL_MS));
    }
    return done();
}

// --- Choices of start-up ---

TEST(ClientTest, TheFirstSoundOptionGivenChoosesTheOutput) {
    struct Case {
        std::vector<uint32_t> flags;
        uint32_t deviceType;
        uint32_t param;  // 0: none
    } cases[] = {
        {{}, SND_DEVICE_AUTO, 0},
        {{PARAM_FLAG_NOSOUND, PARAM_FLAG_MUTE}, SND_DEVICE_NULL, 0},
        {{PARAM_FLAG_MUTE, PARAM_FLAG_DSOUND}, SND_DEVICE_MUTE, 0},
        {{PARAM_FLAG_DSOUND, PARAM_FLAG_SNDASIO}, SND_DEVICE_DSOUND, 0},
        {{PARAM_FLAG_SNDASIO, PARAM_FLAG_SNDWINMM}, SND_DEVICE_AUD, SND_PARAM_AUD_ASIO},
        {{PARAM_FLAG_SNDWINMM, PARAM_FLAG_SNDFASTBUF}, SND_DEVICE_AUD, SND_PARAM_AUD_WINMM},
        {{PARAM_FLAG_SNDFASTBUF}, SND_DEVICE_AUTO, SND_PARAM_AUD_SHORT_BUFFERS},
    };
    const uint32_t all[] = {PARAM_FLAG_NOSOUND, PARAM_FLAG_MUTE, PARAM_FLAG_DSOUND, PARAM_FLAG_SNDASIO,
                            PARAM_FLAG_SNDWINMM, PARAM_FLAG_SNDFASTBUF};
    for (const Case& entry : cases) {
        for (uint32_t flag : all)
            ParamSetFlag(flag, 0);
        for (uint32_t flag : entry.flags)
            ParamSetFlag(flag, 1);
        ClientSoundChoice choice = ClientChooseSound();
        EXPECT_EQ(choice.deviceType, entry.deviceType) << entry.flags.size();
        EXPECT_EQ(choice.paramCount, entry.param ? 1u : 0u);
        if (entry.param && choice.paramCount) {
            EXPECT_EQ(choice.params[0], entry.param);
        }
    }
    for (uint32_t flag : all)
        ParamSetFlag(flag, 0);
}

TEST(ClientTest, TheStartRecordTakesTheCommandLineBeforeThePreferences) {
    InitializePreferencesOnce();
    ClientStartInfo info;
    ParamSetString(PARAM_STRING_EMAIL, L"");
    ParamSetString(PARAM_STRING_PASSWORD, L"");
    ParamSetString(PARAM_STRING_CHARACTER, L"A name longer than nineteen");
    ClientBuildStartInfo(&info);
    EXPECT_STREQ(info.email, PrefGetString(PREF_STRING_EMAIL));
    EXPECT_STREQ(info.password, L"");
    EXPECT_STREQ(info.securityCharacterName, L"A name longer than ");
    EXPECT_EQ(info.volMaster, PrefGetValue(PREF_VALUE_VOL_MASTER));
    EXPECT_EQ(info.soundQuality, PrefGetValue(PREF_VALUE_SOUND_QUALITY));
    EXPECT_EQ(info.reflections, PrefGetEnum(PREF_ENUM_REFLECTIONS));

    ParamSetString(PARAM_STRING_EMAIL, L"player@example.org");
    ParamSetString(PARAM_STRING_PASSWORD, L"secret");
    ParamSetString(PARAM_STRING_CHARACTER, L"");
    ClientBuildStartInfo(&info);
    EXPECT_STREQ(info.email, L"player@example.org");
    EXPECT_STREQ(info.password, L"secret");
    EXPECT_STREQ(info.securityCharacterName, PrefGetString(PREF_STRING_SECURITY_CHARACTER));
    ParamSetString(PARAM_STRING_EMAIL, L"");
    ParamSetString(PARAM_STRING_PASSWORD, L"");
}

TEST(ClientTest, TheInstallerGetsTheBuiltInTextsInTheirOrder) {
    ClientInitInstallStrings();
    for (uint32_t i = 0; i < INSTALL_STRINGS; ++i)
        EXPECT_STREQ(InStrGet(i), ConstTextEmbGet(27 + i)) << i;
}

TEST(ClientTest, ACopyWithItsArchiveBesideItRunsWhereverTheRegistryPointsTo) {
    std::optional<CTestRegistryValueSwap> installedPath(std::in_place, TEST_REGISTRY_USER,
                                                        L"Software\\Tulvanic\\Kestravel", L"Path",
                                                        L"C:\\elsewhere\\Kv.exe");
    std::wstring folder = TestScratchFolder();
    ASSERT_TRUE(TestWriteFile(folder + L"Kv.dat", ""));
    ASSERT_TRUE(TestCopyFile(TestProgramPath(), folder + L"client_test.exe"));
    TestChild child;
    ASSERT_TRUE(TestChildStart(&child, folder + L"client_test.exe",
                               L"--gtest_filter=ClientProgram.DISABLED_ChecksItsInstallation "
                               L"--gtest_also_run_disabled_tests",
                               folder));
    uint32_t code = TestChildWait(&child, PROGRAM_TIMEOUT_MS);
    installedPath.reset();
    ASSERT_EQ(code, 0u);
    EXPECT_NE(TestReadFile(folder + L"stdout.txt").find("check=1 installed=1"), std::string::npos)
        << TestReadFile(folder + L"stdout.txt");
}

// --- The program as a whole ---

TEST(ClientTest, ExitEndsAtOnceWritingNothing) {
    TestChild child;
    std::wstring folder = StartCopy(&child, L"Kv.exe", L"-exit");
    ASSERT_EQ(TestChildWait(&child, PROGRAM_TIMEOUT_MS), 0u);
    EXPECT_EQ(TestFolderNames(folder), (std::set<std::wstring>{L"Kv.exe", L"stdout.txt", L"stderr.txt"}));
}

TEST(ClientTest, TheProgramShowsItsWindowAndEndsWhenItIsClosed) {
    TestChild child;
    TestPeer peer;
    std::optional<CTestRegistryValueSwap> installed;
    std::wstring folder = StartCopy(&child, L"Kv.exe", L"-windowed", &peer, &installed);
    // xdotool's search fails with BadWindow when any window of the display goes while it walks
    // them (the program's start-up makes and ends windows of its own): it is asked again.
    LinuxResult shown;
    for (int attempt = 0; attempt < 3 && shown.exitCode != 0; ++attempt) {
        shown = LinuxRunX({"xdotool", "x11-utils"}, std::string("xdotool search --sync --onlyvisible --name ") +
                                                        GAME_WINDOW_TITLE + " >/dev/null && xwininfo -name " +
                                                        GAME_WINDOW_TITLE);
    }
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    // The window preference's default is a borderless window over the whole screen. The start-up
    // window of the same title may show first.
    const std::string windowClass = DX9_WINDOW_CLASS;
    void* window = nullptr;
    WaitFor(PROGRAM_TIMEOUT_MS, [&] {
        window = TestFindVisibleWindow(std::wstring(windowClass.begin(), windowClass.end()).c_str(), L"Kestravel");
        return window != nullptr;
    });
    ASSERT_TRUE(window);
    int width = 0, height = 0;
    ASSERT_TRUE(TestWindowClientSize(window, &width, &height));
    LinuxResult screen = LinuxRun({"x11-utils", "mawk"}, "xwininfo -root | awk '/Width:|Height:/ { printf \"%s \", $2 }'");
    EXPECT_EQ(screen.out, std::to_string(width) + " " + std::to_string(height) + " ");
    // Every frame clears the window: its corner shows the clear colour once the first frames
    // are presented. The screen is read where the window lies: a search by title may find the
    // start-up window of the same title, gone by the time it is read.
    int left = 0, top = 0;
    ASSERT_TRUE(TestWindowClientOrigin(window, &left, &top));
    LinuxResult cleared = LinuxRun({"imagemagick", "coreutils", "grep"},
                                   "for i in $(seq 100); do import -window root -crop 1x1+" + std::to_string(left + 16) +
                                       "+" + std::to_string(top + 16) + " txt:- | grep -qF '" + CLEAR_PIXEL +
                                       "' && exit 0; sleep 0.1; done; exit 1");
    EXPECT_EQ(cleared.exitCode, 0) << cleared.err;
    EXPECT_TRUE(CloseGameWindow(ChildEnded, &child));
    ASSERT_EQ(TestChildWait(&child, PROGRAM_TIMEOUT_MS), 0u);
    // The downloaded start-up file is in the archive as the server keeps it.
    HArchive archive = ArchiveOpen((folder + L"Kv.dat").c_str(), FILE_OPEN_READ, nullptr, nullptr);
    ASSERT_TRUE(archive);
    EXPECT_EQ(TestReadArchiveFile(archive, FirstStartFile() + CONTENT_VERSION), START_FILE_CONTENT);
    HandleClose(archive);
}

// --- The network diagnostic ---

const wchar_t SHELL_FOLDERS_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
const wchar_t SHELL_FOLDERS_CACHE_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
const wchar_t LOG_VIEWER_CLASS[] = L"Software\\Classes\\KestravelTestLogViewer";
const uint32_t DIAG_DONE_TIMEOUT_MS = 180000;
// The dialog's rows: a label and a status each, by control id.
const int DIAG_ROWS = 6;
const int DIAG_LABEL_ID = 2000;
const int DIAG_STATUS_ID = 3000;
std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 128 ? char(c) : '?';
    return narrow;
}

TEST(ClientTest, TheNetworkDiagnosticTestsTheHostsOfItsSettingsAndOpensItsLogWhenClosed) {
    // The program's data folder is in the user's documents, which this run places in a scratch folder.
    std::wstring documents = TestScratchFolder();
    CTestRegistryValueSwap personal(TEST_REGISTRY_USER, SHELL_FOLDERS_KEY, L"Personal", documents);
    CTestRegistryValueSwap personalCache(TEST_REGISTRY_USER, SHELL_FOLDERS_CACHE_KEY, L"Personal", documents);
    std::wstring data = documents + L"Kestravel\\";
    ASSERT_TRUE(TestMakeFolder(data));
    // Whoever opens a log with the shell writes its path into a file of ours.
    std::wstring viewed = TestScratchFolder() + L"viewed.txt";
    CTestRegistryKeyRemoval viewerRemoval(TEST_REGISTRY_MACHINE, LOG_VIEWER_CLASS);
    CTestRegistryValueSwap logClass(TEST_REGISTRY_MACHINE, L"Software\\Classes\\.log", nullptr, L"KestravelTestLogViewer");
    CTestRegistryValueSwap viewer(TEST_REGISTRY_MACHINE, std::wstring(LOG_VIEWER_CLASS) + L"\\shell\\open\\command",
                              nullptr, L"\"C:\\windows\\system32\\cmd.exe\" /c echo %1>\"" + viewed + L"\"");

    TestPeer page = TestPeerStart({"python3"}, KV_SOURCE_ROOT, "diagpeer.py", "--seconds 120");
    ASSERT_NE(page.port, 0u);
    ASSERT_TRUE(TestWriteFile(data + L"NetworkDiag.ini", "[Hosts]\r\nAddress=127.0.0.1:" + std::to_string(page.port) +
                                                             "\r\nServers=127.0.0.1\r\nRoute=127.0.0.1\r\n"));
    TestChild child;
    std::wstring folder = StartCopy(&child, L"Kv.exe", L"-diag");

    void* dialog = nullptr;
    ASSERT_TRUE(WaitFor(PROGRAM_TIMEOUT_MS, [&] {
        dialog = TestFindVisibleWindow(L"#32770", L"Kestravel");
        return dialog != nullptr;
    })) << TestReadFile(folder + L"stderr.txt");
    auto button = [&] { return TestDialogItemText(dialog, TEST_DIALOG_CANCEL); };
    EXPECT_TRUE(WaitFor(DIAG_DONE_TIMEOUT_MS, [&] { return button() == L"&View results"; })) << Narrow(button());
    std::wstring rows;
    for (int row = 0; row < DIAG_ROWS; ++row) {
        rows += TestDialogItemText(dialog, DIAG_LABEL_ID + row) + L": " +
                TestDialogItemText(dialog, DIAG_STATUS_ID + row) + L"\n";
    }
    EXPECT_EQ(rows,
              L"Gathering adapter settings: Complete\n"
              L"Detecting network connections: Complete\n"
              L"Discovering external address: Complete\n"
              L"Checking server connectivity: Complete\n"
              L"Tracing network paths: Complete\n"
              L"Running DirectX diagnostic: Complete\n");

    // Closed from its title bar once the tests are done, the dialog opens the results.
    TestWindowCloseFromTitleBar(dialog);
    EXPECT_EQ(TestChildWait(&child, PROGRAM_TIMEOUT_MS), 0u);
    std::wstring log = data + L"NetworkDiag.log";
    EXPECT_TRUE(WaitFor(PROGRAM_TIMEOUT_MS, [&] { return TestReadFile(viewed).find('\n') != std::string::npos; }));
    EXPECT_NE(TestReadFile(viewed).find(Narrow(log)), std::string::npos) << TestReadFile(viewed);

    std::string text = TestReadFile(log);
    std::vector<std::string> headings;
    std::regex heading("\r\n= ([^\r\n]*)\r\n");
    for (std::sregex_iterator it(text.begin(), text.end(), heading), end; it != end; ++it)
        headings.push_back((*it)[1]);
    EXPECT_EQ(headings, (std::vector<std::string>{"Gathering adapter settings", "Detecting network connections",
                                                  "Discovering external address", "Checking server connectivity",
                                                  "Tracing network paths", "Running DirectX diagnostic", "Result"}))
        << text;
    EXPECT_EQ(text.find("Tulvanic diagnostic utility ["), 0u);
    EXPECT_NE(text.find("\r\nCurrent IP Address: 203.0.113.7\r\n\r\n"), std::string::npos);
    EXPECT_TRUE(std::regex_search(text, std::regex("\r\n127\\.0\\.0\\.1\r\n {6}127\\.0\\.0\\.1:6112 - connect "
                                                   "(succeeded|failed)\r\n {8}127\\.0\\.0\\.1:80 - connect "
                                                   "(succeeded|failed)\r\n")));
    EXPECT_NE(text.find(" 127.0.0.1 <--*\r\n"), std::string::npos) << "the route to the loopback host";
    EXPECT_GE(text.size(), 24u);
    EXPECT_EQ(text.substr(text.size() - std::min<size_t>(text.size(), 24)), "\r\nTest complete\r\n<EOF>\r\n");
    std::string request =
        "\"request\": \"GET /index.html HTTP/1.1\", \"host\": \"127.0.0.1:" + std::to_string(page.port);
    EXPECT_NE(page.File(L"events", 1000).find(request + "\""), std::string::npos);
}

// What the child's log sink printed, in order.
bool InOrder(const std::string& text, const std::vector<std::string>& lines, std::string* missing) {
    size_t at = 0;
    for (const std::string& line : lines) {
        size_t found = text.find("log: " + line + "\n", at);
        if (found == std::string::npos) {
            *missing = line;
            return false;
        }
        at = found + line.size();
    }
    return true;
}

TEST(ClientTest, AStartRunsItsStepsInOrderAndAClosedWindowTheDestroyersInOrder) {
    TestChild child;
    TestPeer peer;
    std::optional<CTestRegistryValueSwap> installed;
    std::wstring folder = StartCopy(&child, L"main_test.exe",
                                    L"--gtest_filter=ClientProgram.DISABLED_RunsUntilItsWindowIsClosed "
                                    L"--gtest_also_run_disabled_tests",
                                    &peer, &installed);
    ASSERT_EQ(TestChildWait(&child, PROGRAM_TIMEOUT_MS), 0u) << TestReadFile(folder + L"stdout.txt");
    std::string out = TestReadFile(folder + L"stdout.txt");
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    std::string missing;
    EXPECT_TRUE(InOrder(out,
                        {
                            // The start handler, on the thread that pumps the main context: the
                            // start-up content comes from the file server before the game goes on.
                            "Download: the file server names program file 0x1006",
                            // The manifest, a word and one record of three, and the file.
                            "Download: start-up content complete: 2 files, 2 fetched, " +
                                std::to_string(16 + sizeof(START_FILE_CONTENT) - 1) + " bytes received",
                            // The game-server client starts without the login-client library,
                            // which this archive does not hold.
                            "Portal initialize failed = 2",
                            "Ui: started",
                            // The sound profiles, which this archive does not hold.
                            "Sound: Failed to load category init file 0x02ac58",
                            "Sound: Failed to load eax init file 0x02ac57",
                            "Ui: root created",
                            // The window closed: the destroy handler, then shutdown on the main thread.
                            "Ui: shut down",
                        },
                        &missing))
        << "missing or out of order: " << missing << "\n"
        << out;
    EXPECT_NE(out.find("exit 0\n"), std::string::npos);
    EXPECT_NE(out.find("mp3 tables freed\n"), std::string::npos) << "the decoder's tables go at exit";
}

// The back end's message for a driver error it met in a frame, which the window passes on as event 8.
const unsigned DRIVER_ERROR_MESSAGE = 0x8000;

TEST(ClientTest, ADriverErrorShowsItsAlertAndEndsTheProgram) {
    TestChild child;
    TestPeer peer;
    std::optional<CTestRegistryValueSwap> installed;
    std::wstring folder = StartCopy(&child, L"main_test.exe",
                                    L"--gtest_filter=ClientProgram.DISABLED_EndsOnADriverError "
                                    L"--gtest_also_run_disabled_tests",
                                    &peer, &installed);
    // The player answers the alert, the program's window of the alert's size, with Enter: only once
    // the program says it posted the error, as its start-up window is of that size too.
    const std::string log = LinuxQuote(LinuxPathOf(folder + L"stdout.txt"));
    std::thread player([log] {
        LinuxResult answer = LinuxRunX(
            {"xdotool"},
            "for i in $(seq 1200); do grep -q 'driver error posted' " + log +
                " && break; sleep 0.1; done; "
                "for i in $(seq 600); do for w in $(xdotool search --onlyvisible --name Kestravel); do "
                "eval $(xdotool getwindowgeometry --shell $w); if [ $WIDTH -lt 700 ] && [ $HEIGHT -lt 300 ]; then "
                "xdotool windowfocus --sync $w mousemove --window $w 10 40 click 1 sleep 0.5 key Return; exit 0; fi; "
                "done; sleep 0.1; done; exit 1",
            PROGRAM_TIMEOUT_MS / 1000);
        EXPECT_EQ(0, answer.exitCode) << answer.err;
    });
    uint32_t ended = TestChildWait(&child, PROGRAM_TIMEOUT_MS);
    player.join();
    ASSERT_EQ(ended, 0u) << TestReadFile(folder + L"stdout.txt");
    std::string out = TestReadFile(folder + L"stdout.txt");
    out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
    std::string missing;
    EXPECT_TRUE(InOrder(out, {"Ui: root created", "Driver internal error encountered.", "Ui: shut down"}, &missing))
        << "missing or out of order: " << missing << "\n"
        << out;
    EXPECT_NE(out.find("exit 0\n"), std::string::npos);
}

// The programs run by the tests above in a folder of their own: every log line goes to standard
// output.
std::atomic<bool> s_started;
std::atomic<bool> s_ended;

bool Ended(void*) {
    return s_ended;
}

void PrintLine(int, const wchar_t* text) {
    std::string line = "log: ";
    for (const wchar_t* c = text; *c; ++c)
        line += *c < 128 ? char(*c) : '?';
    if (line == "log: Ui: root created")
        s_started = true;
    if (line == "log: Ui: shut down")
        s_ended = true;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

TEST(ClientProgram, DISABLED_EndsOnADriverError) {
    LogSinkAdd(PrintLine);
    std::thread reporter([] {
        for (int wait = 0; wait < 1200 && !s_started; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string windowClass = DX9_WINDOW_CLASS;
        const std::wstring windowClassW(windowClass.begin(), windowClass.end());
        // The root exists before its window first shows; on a loaded machine that can take seconds.
        void* window = nullptr;
        for (int wait = 0; wait < 1200 && !window && !s_ended; ++wait) {
            window = TestFindVisibleWindow(windowClassW.c_str(), L"Kestravel");
            if (!window)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (window) {
            TestWindowPost(window, DRIVER_ERROR_MESSAGE);
            std::printf("driver error posted\n");
        } else {
            std::printf("no game window\n");
        }
        std::fflush(stdout);
    });
    int code = ClientRun();
    reporter.join();
    LogSinkRemove(PrintLine);
    std::printf("exit %d\n", code);
    std::fflush(stdout);
}

TEST(ClientProgram, DISABLED_ChecksItsInstallation) {
    ClientInitInstallStrings();
    bool check = ClientCheckInstall();
    std::printf("check=%d installed=%d\n", int(check), int(IClientIsInstalled()));
    std::fflush(stdout);
}

TEST(ClientProgram, DISABLED_RunsUntilItsWindowIsClosed) {
    LogSinkAdd(PrintLine);
    std::thread closer([] {
        for (int wait = 0; wait < 1200 && !s_started; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!CloseGameWindow(Ended, nullptr))
            std::printf("the window could not be closed\n");
    });
    int code = ClientRun();
    closer.join();
    LogSinkRemove(PrintLine);
    std::printf("mp3 tables %s\n", Mp3TestIsStarted() ? "kept" : "freed");
    std::printf("exit %d\n", code);
    std::fflush(stdout);
}

}  // namespace
