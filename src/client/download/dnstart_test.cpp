// The start-up check against the loopback file server, its windows answered through the X server
// with xdotool: the start-up content fetched under the splash window, a newer program handed to
// the self-patcher, the install run's folder choice, a connection that fails; the splash texts and
// the connecting bar; the install choice.
#include "client/download/dnapi.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "base/os/win32/install/install_test.h"
#include "base/os/win32/install/installdir.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "client/download/dnarchive.h"
#include "client/download/dnarchive_test.h"
#include "client/download/dninstall.h"
#include "client/download/dnsplash.h"
#include "engine/const/constmisc.h"
#include "engine/const/consttext.h"
#include "engine/net/filecli/fcsettings_test.h"
#include "testkit/archive.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/linux.h"
#include "testkit/peer.h"
#include "testkit/registry.h"
#include "testkit/winui.h"

namespace {

TEST(SplashTexts, PhaseTextsShowKilobytesBelowAThousandKilobytesAndTenthsOfMegabytesFromThere) {
    const struct {
        uint32_t phase, bytes, rate;
        const char* text;
    } cases[] = {
        {TRACK_PHASE_DOWNLOADING, 1023999, 511, "Downloading 999KB (0KB/sec)"},
        {TRACK_PHASE_DOWNLOADING, 1024000, 512, "Downloading 1.0MB (1KB/sec)"},
        {TRACK_PHASE_DOWNLOADING, 5631999, 1536, "Downloading 5.4MB (2KB/sec)"},
        {TRACK_PHASE_DOWNLOADING, 0, 0, "Downloading 0KB (0KB/sec)"},
        {TRACK_PHASE_DOWNLOADING, 4294967295u, 4194303u * 1024, "Downloading 4194.3MB (4194303KB/sec)"},
        {TRACK_PHASE_CONNECTING, 5000, 100, "Connecting to Tulvanic"},
        {TRACK_PHASE_DECOMPRESSING, 5000, 100, "Decompressing"},
        {TRACK_PHASE_LOADING, 5000, 100, "Loading"},
        {TRACK_PHASE_FAILED, 5000, 100, "Download failed!"},
    };
    for (const auto& c : cases) {
        TrackAnswer answer = {};
        answer.phase = c.phase;
        answer.bytes = c.bytes;
        answer.rate = c.rate;
        char text[64];
        IDownloadPhaseText(answer, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.bytes;
    }
}

TEST(SplashTexts, RemainingFilesAreCountedOrLeftEmptyWhenUnknown) {
    const struct {
        int32_t remaining;
        const char* text;
    } cases[] = {{-1, ""}, {0, "0 files remaining"}, {1, "1 file remaining"}, {2, "2 files remaining"}};
    for (const auto& c : cases) {
        char text[64] = "stale";
        IDownloadRemainingText(c.remaining, text, sizeof(text));
        EXPECT_STREQ(text, c.text) << c.remaining;
    }
}

uint32_t s_splashNow;

uint32_t SplashClock() {
    return s_splashNow;
}

// The text of the first control of `key`.
std::string ControlText(const NativeDialog& dialog, uint32_t key) {
    for (uint32_t i = 0; i < dialog.ControlCount(); ++i) {
        if (dialog.Control(i)->m_key == key)
            return dialog.Control(i)->Text();
    }
    return "(none)";
}

TEST(SplashTexts, TextsChangeAtMostEvery200MillisecondsButAtOnceAtAHundredPercent) {
    const uint32_t phaseKey = 3;
    CTestContentArchive archive(L"splash.dat");
    DownloadEnable(true);
    s_splashNow = 10000;
    DownloadTestSetWindowClock(SplashClock);
    TrackTestSetClock(SplashClock);
    FcProgress progress = {};
    progress.indexTotal = 4;
    progress.size = 100000;
    StartupWindow* window = DownloadNewSplashWindow(progress);
    progress.totalReceived = 2048;
    window->Update(FC_STATE_CONNECTED, progress);
    EXPECT_EQ(ControlText(*window, phaseKey).substr(0, 16), "Downloading 2KB ");
    s_splashNow += 150;
    progress.totalReceived = 4096;
    window->Update(FC_STATE_CONNECTED, progress);
    EXPECT_EQ(ControlText(*window, phaseKey).substr(0, 16), "Downloading 2KB ");
    s_splashNow += 50;
    window->Update(FC_STATE_CONNECTED, progress);
    EXPECT_EQ(ControlText(*window, phaseKey).substr(0, 16), "Downloading 4KB ");
    s_splashNow += 10;
    progress.downloadIndex = progress.bloatIndex = 4;
    window->Update(FC_STATE_DONE, progress);
    EXPECT_EQ(ControlText(*window, phaseKey), "Loading");
    MemDeleteObject(window);
    DownloadTestSetWindowClock(nullptr);
    TrackTestSetClock(nullptr);
}

TEST(InstallConnectingBar, FillsQuicklyAtFirstThenEverMoreSlowlyAndStopsFull) {
    EXPECT_EQ(IInstallConnectingValue(0), 0u);
    uint32_t last = 0;
    for (uint32_t ms = 0; ms <= 70000; ms += 7) {
        uint32_t value = IInstallConnectingValue(ms);
        ASSERT_GE(value, last) << ms;
        ASSERT_LE(value, 4096u) << ms;
        last = value;
    }
    EXPECT_EQ(last, 4096u);
    // A bar that waits for long stays full.
    for (uint32_t ms : {1048575u, 1048576u, 1048577u, 3600000u, 0xFFFFFFFFu})
        EXPECT_EQ(IInstallConnectingValue(ms), 4096u) << ms;
    // The first second moves the bar further than the second ten seconds together.
    EXPECT_GT(IInstallConnectingValue(1000), IInstallConnectingValue(20000) - IInstallConnectingValue(10000));
    EXPECT_LT(IInstallConnectingValue(5000), 4096u / 2 + 100);
}

// --- The install choice ---

// Runs the install choice while the player sends `keys` (xdotool key names) to it, or closes it
// from its title bar for "close".
uint32_t ChooseWith(bool uninstall, const std::string& keys) {
    std::thread player([keys] {
        LinuxResult result = LinuxRunX({"xdotool"},
                                       "xdotool search --sync --onlyvisible --name Kestravel "
                                       "windowfocus --sync %1 mousemove --window %1 10 40 click 1 "
                                       "sleep 0.5" +
                                           (keys == "close" ? "" : " key --delay 150 " + keys));
        EXPECT_EQ(0, result.exitCode) << result.err;
        if (keys == "close")
            TestWindowCloseFromTitleBar(OsWindowGetActive());
    });
    uint32_t answer = InstallDialogRun(L"C:\\Games\\Kestravel\\Kv.exe", uninstall);
    player.join();
    return answer;
}

TEST(InstallChoice, KeysChooseAmongTheOfferedLinksAndClosingQuits) {
    const struct {
        bool uninstall;
        const char* keys;
        uint32_t answer;
    } cases[] = {
        {false, "Return", DOWNLOAD_INSTALL_RUN_INSTALLED},
        {false, "Tab Return", DOWNLOAD_INSTALL_CONTINUE},
        {false, "Tab Tab space", DOWNLOAD_INSTALL_UNINSTALL},
        {false, "shift+Tab Return", DOWNLOAD_INSTALL_UNINSTALL},
        // Without the link to run the installed copy, the first link reinstalls.
        {true, "Return", DOWNLOAD_INSTALL_CONTINUE},
        {true, "Tab Return", DOWNLOAD_INSTALL_UNINSTALL},
        {true, "close", DOWNLOAD_INSTALL_QUIT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseWith(c.uninstall, c.keys), c.answer) << c.keys << " " << c.uninstall;
}

// --- The check against the file server ---

const uint32_t START_PEER_VERSION = 0x100000;
const uint32_t START_PROGRAM_BASE = 4102;
const uint32_t START_NEW_PROGRAM = START_PROGRAM_BASE + START_PEER_VERSION;
const char START_CONTENT[] = "The first start-up file of the check.";

uint32_t FirstManifestFile() {
    uint32_t count = 0;
    return ConstManifestGet(0, &count)[0];
}

// What the check handed a new program to.
struct HandedOver {
    std::mutex lock;
    std::string image;
    std::wstring path;
    uint32_t patchRuns = 0;
    uint32_t installRuns = 0;
    std::atomic<uint32_t> browses{0};
    bool answer = true;
    std::wstring chosenFolder;
};
HandedOver s_handed;

bool RecordPatchRun(const void* image, uint32_t bytes, const wchar_t* path, bool) {
    std::lock_guard<std::mutex> guard(s_handed.lock);
    ++s_handed.patchRuns;
    s_handed.image.assign(static_cast<const char*>(image), bytes);
    s_handed.path = path;
    return s_handed.answer;
}

bool RecordInstallRun(const void* image, uint32_t bytes, const wchar_t* path, bool) {
    std::lock_guard<std::mutex> guard(s_handed.lock);
    ++s_handed.installRuns;
    s_handed.image.assign(static_cast<const char*>(image), bytes);
    s_handed.path = path;
    return s_handed.answer;
}

bool RecordBrowse(wchar_t* path, size_t chars) {
    ++s_handed.browses;
    if (s_handed.chosenFolder.empty())
        return false;
    wcsncpy(path, s_handed.chosenFolder.c_str(), chars - 1);
    path[chars - 1] = 0;
    return true;
}

const DownloadInstaller s_recordingInstaller = {RecordBrowse, RecordPatchRun, RecordInstallRun};

class StartupCheckTest : public testing::Test {
protected:
    void SetUp() override {
        InstallTestInit();
        s_handed.image.clear();
        s_handed.path.clear();
        s_handed.patchRuns = s_handed.installRuns = 0;
        s_handed.browses = 0;
        s_handed.answer = true;
        s_handed.chosenFolder.clear();
        m_folder = TestScratchFolder();
        m_archivePath = m_folder + L"Kv.dat";
        ArchiveTestSetPath(m_archivePath.c_str(), 1);
        ASSERT_TRUE(ArchiveOpenRef(true));
        DownloadEnable(true);
        DownloadTestSetInstaller(&s_recordingInstaller);
        // No event context: the file client then needs none to quit before it stops.
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE | PROP_CONTEXT_NO_CREATORS);
        PropContextSet(m_context);
    }
    void TearDown() override {
        DownloadCloseProgressWindow();
        PropContextSet(nullptr);
        DownloadShutdown();
        PropContextDestroy(m_context);
        ArchiveTestSetPath(nullptr, 500);
        DownloadTestSetInstaller(nullptr);
        FcTestSetHosts(nullptr, 0);
        wchar_t exe[260];
        PathGetExeName(exe, 260);
        std::wstring probe(exe);
        TestDeleteFile(probe.substr(0, probe.rfind(L'.')) + L".tmp");
    }

    // A file server holding the start-up content and, under its base id, the program `program`,
    // announcing `programFileId`; the archive's settings name it.
    void Serve(uint32_t programFileId, const std::string& program = std::string()) {
        std::wstring source = TestScratchFolder();
        std::wstring content = TestScratchFolder();
        ASSERT_TRUE(TestWriteFile(source + std::to_wstring(FirstManifestFile()), START_CONTENT));
        if (!program.empty()) {
            ASSERT_TRUE(TestWriteFile(source + std::to_wstring(START_PROGRAM_BASE), program));
        }
        LinuxResult made = LinuxRun(
            {"python3"}, "/usr/bin/python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/filecontent.py") + " " +
                             LinuxQuote(LinuxPathOf(source)) + " " + LinuxQuote(LinuxPathOf(content)));
        ASSERT_EQ(made.exitCode, 0) << made.err;
        m_peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "filepeer.py",
                               "--content " + LinuxQuote(LinuxPathOf(content)) + " --program-file " +
                                   std::to_string(programFileId) + " --seconds 120");
        ASSERT_NE(m_peer.port, 0u);
        FcTestStoreSettings({L"127.0.0.1:" + std::to_wstring(m_peer.port)});
    }

    std::string Stored(uint32_t baseId) { return TestReadArchiveFile(ArchiveGetInterface(), baseId); }

    std::wstring m_folder;
    std::wstring m_archivePath;
    TestPeer m_peer;
    PropContext* m_context = nullptr;
};

TEST_F(StartupCheckTest, TheBuildsOwnProgramGoesStraightToTheStartupContent) {
    Serve(ConstGetProgramFileId());
    EXPECT_TRUE(DownloadCheckAtStart(false, false, false, 0, false));
    EXPECT_EQ(Stored(FirstManifestFile()), START_CONTENT);
    EXPECT_EQ(s_handed.patchRuns + s_handed.installRuns, 0u);
}

TEST_F(StartupCheckTest, WithTheImageOptionTheContentIsFetchedAndTheProgramEnds) {
    Serve(ConstGetProgramFileId());
    EXPECT_FALSE(DownloadCheckAtStart(false, true, false, 0, false));
    EXPECT_EQ(Stored(FirstManifestFile()), START_CONTENT);
}

TEST_F(StartupCheckTest, ANewerProgramIsHandedToTheSelfPatcherBesideTheInstallation) {
    const std::string program = "MZ the newer program " + std::string(3000, 'p');
    Serve(START_NEW_PROGRAM, program);
    EXPECT_FALSE(DownloadCheckAtStart(false, false, false, 0, false));
    EXPECT_EQ(s_handed.patchRuns, 1u);
    EXPECT_EQ(s_handed.installRuns, 0u);
    EXPECT_EQ(s_handed.image, program);
    wchar_t folder[260];
    InstallGetDefaultFolder(260, folder);
    EXPECT_EQ(s_handed.path, std::wstring(folder) + L"\\Kv.exe");
    // The start-up content waits for the new program.
    EXPECT_EQ(Stored(FirstManifestFile()), "");
}

// A player answering the start-up window from another thread until the check ended. One that
// waited a minute in vain closes the window (`gaveUp`), so that a check that shows nothing to
// answer ends too.
struct StartPlayer {
    std::atomic<bool> ended{false};
    std::atomic<bool> gaveUp{false};
    std::atomic<uint32_t> answersAfterHandOver{0};
    std::thread thread;

    static bool HandedOver() {
        std::lock_guard<std::mutex> guard(s_handed.lock);
        return s_handed.installRuns + s_handed.patchRuns != 0;
    }
    void GiveUp() {
        gaveUp = true;
        TestWindowCloseFromTitleBar(OsWindowGetActive());
    }
    // Sends `keys` to the window; false once the player has waited long enough.
    bool Send(const std::string& keys, uint32_t* rounds) {
        if (++*rounds > 90) {
            GiveUp();
            return false;
        }
        LinuxRunX({"xdotool"},
                  "xdotool search --sync --onlyvisible --name Kestravel windowfocus --sync %1 key --delay 100 " + keys);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        return true;
    }
    // An install run: Tab and Enter press "Change..." once the folder choice shows (keys sent
    // before would land on the page before it, or straddle the change and press OK); then Enter
    // presses OK, and after the hand-over answers what shows.
    void PlayInstallRun() {
        thread = std::thread([this] {
            uint32_t rounds = 0;
            for (uint32_t waits = 0; !s_handed.browses && !ended;) {
                if (DownloadTestInstallChoosing()) {
                    if (!Send("Tab Return", &rounds))
                        break;
                } else if (++waits > 1800) {
                    GiveUp();
                    break;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            }
            while (!ended) {
                if (HandedOver())
                    ++answersAfterHandOver;
                if (!Send("Return", &rounds))
                    break;
            }
        });
    }
    void PlayEnter() {
        thread = std::thread([this] {
            uint32_t rounds = 0;
            while (!ended && Send("Return", &rounds)) {
            }
        });
    }
    void End() {
        ended = true;
        thread.join();
    }
};

TEST_F(StartupCheckTest, AnInstallRunInstallsTheProgramIntoTheChosenFolder) {
    const std::string program = "MZ the program to install " + std::string(5000, 'i');
    std::wstring chosen = TestScratchFolder() + L"Chosen";
    s_handed.chosenFolder = chosen;
    Serve(START_NEW_PROGRAM, program);
    StartPlayer player;
    player.PlayInstallRun();
    EXPECT_FALSE(DownloadCheckAtStart(true, false, false, 0, false));
    player.End();
    EXPECT_FALSE(player.gaveUp);
    EXPECT_GE(s_handed.browses.load(), 1u);
    EXPECT_EQ(s_handed.installRuns, 1u);
    EXPECT_EQ(s_handed.patchRuns, 0u);
    EXPECT_EQ(s_handed.image, program);
    EXPECT_EQ(s_handed.path, chosen + L"\\Kv.exe");
    // Handed over, the program ends without waiting for the player.
    EXPECT_EQ(player.answersAfterHandOver.load(), 0u);
}

// A recorded installation needs no folder choice: the program goes into its folder at once.
TEST_F(StartupCheckTest, AnInstallRunOverARecordedInstallationSkipsTheFolderChoice) {
    const std::string program = "MZ the program over the recorded one";
    std::wstring recorded = TestScratchFolder() + L"Recorded";
    ASSERT_TRUE(TestMakeFolder(recorded));
    CTestRegistryValueSwap path(TEST_REGISTRY_USER, InstallGetRegistryFolder(), L"Path", recorded + L"\\Kv.exe");
    Serve(START_NEW_PROGRAM, program);
    EXPECT_FALSE(DownloadCheckAtStart(true, false, false, 0, false));
    EXPECT_EQ(s_handed.browses.load(), 0u);
    EXPECT_EQ(s_handed.installRuns, 1u);
    EXPECT_EQ(s_handed.image, program);
    EXPECT_EQ(s_handed.path, recorded + L"\\Kv.exe");
}

// With the repair option the disc of the registry's "CD" is installed before the start-up content.
TEST_F(StartupCheckTest, ARepairInstallsFromDiscFirst) {
    const uint32_t discFile = 0x3002;
    const std::string discContent = "a file of the install disc";
    std::wstring disc = TestScratchFolder() + L"Disc";
    ASSERT_TRUE(TestMakeFolder(disc));
    ASSERT_TRUE(TestMakeFolder(disc + L"\\Data"));
    HArchive part = ArchiveOpen((disc + L"\\Data\\Kv.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(part);
    HFile file = FileOpenArchiveId(part, discFile, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, discContent.data(), uint32_t(discContent.size())));
    HandleClose(file);
    HandleClose(part);
    ASSERT_TRUE(TestWriteFile(disc + L"\\CDROM.ini", "[CDROM]\r\nBytes=100,100\r\nDisc=1,1\r\nChapter=1\r\n"));
    CTestRegistryValueSwap cd(TEST_REGISTRY_USER, InstallGetRegistryFolder(), L"CD", disc + L"\\Data");
    Serve(ConstGetProgramFileId());
    EXPECT_TRUE(DownloadCheckAtStart(false, false, true, 0, false));
    EXPECT_EQ(Stored(discFile), discContent);
    EXPECT_EQ(Stored(FirstManifestFile()), START_CONTENT);
}

// The installer refuses the program: the window says it could not install, until the player's OK.
TEST_F(StartupCheckTest, ARefusedInstallIsShownUntilThePlayerAnswersIt) {
    s_handed.chosenFolder = TestScratchFolder() + L"Refused";
    s_handed.answer = false;
    Serve(START_NEW_PROGRAM, "MZ a program the installer refuses");
    StartPlayer player;
    player.PlayInstallRun();
    EXPECT_FALSE(DownloadCheckAtStart(true, false, false, 0, false));
    player.End();
    EXPECT_FALSE(player.gaveUp);
    EXPECT_EQ(s_handed.installRuns, 1u);
    EXPECT_GE(player.answersAfterHandOver.load(), 1u);
}

// No file server can be reached: the splash window tells so, and its OK ends the check.
TEST_F(StartupCheckTest, AFailedConnectionIsShownUntilThePlayerAnswersIt) {
    const wchar_t* none = L"";
    FcTestSetHosts(&none, 0);
    StartPlayer player;
    player.PlayEnter();
    EXPECT_FALSE(DownloadCheckAtStart(false, false, false, 0, false));
    player.End();
    EXPECT_FALSE(player.gaveUp);
    EXPECT_EQ(s_handed.patchRuns + s_handed.installRuns, 0u);
}

}  // namespace
