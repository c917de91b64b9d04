// Start-up of the program beside the floor of starting any Windows program under the same Wine
// prefix: seconds from process start to the first frame the game window presented (`-windowed`,
// set up as scripts/run sets it up: the copy is the installed program, the archive holds the
// login-client stand-in, the start-up texts and the file client's settings, and loopback peers
// play the login and file servers),
// against seconds from process start to the moment a minimal program of ours (startup_floor.cpp)
// has shown its window. Each child signals, when it got that far, the named event whose name the
// driver put in its environment; the same variable tells a copy of this program it is the child.
// The program measured is a copy of this one named Kv.exe, running the client exactly as Kv.exe's
// entry does, with the back end's present hook signalling the event: Kv.exe itself has no way to
// tell anyone when it presents, and giving it one would change it for players.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "benchdata.h"
#include "engine/gr/dx9/dx9.h"
#include "main/client.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "testkit/peer.h"
#include "testkit/registry.h"

namespace {

const int RUNS = 3;
const wchar_t PRESENTED_VARIABLE[] = L"KV_BENCH_PRESENTED";
const wchar_t PRODUCT_KEY[] = L"Software\\Tulvanic\\Kestravel";
const uint32_t LOGIN_CLIENT_FILE = 376457;
const DWORD START_TIMEOUT_MS = 120000;
// The peers outlive every run.
const char PEER_SECONDS[] = "300";

HANDLE s_presented;

void SignalPresented() {
    SetEvent(s_presented);
}

// The program's own entry with the present hook: what a copy named Kv.exe runs.
int RunClient(const wchar_t* eventName) {
    s_presented = OpenEventW(EVENT_MODIFY_STATE, FALSE, eventName);
    Dx9TestSetPresentHook(SignalPresented);
    return ClientRun();
}

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}

// Runs the tool `program` with `arguments` in `folder` to its end; false when it failed.
bool RunTool(const std::string& program, const std::wstring& arguments, const std::wstring& folder) {
    TestChild tool;
    if (!TestChildStart(&tool, Wide(BenchWindowsPath(program)), arguments, folder))
        return false;
    if (TestChildWait(&tool, START_TIMEOUT_MS) == 0)
        return true;
    std::printf("%s failed: %s\n", program.c_str(), TestReadFile(folder + L"stderr.txt").c_str());
    return false;
}

// The archive the program starts with, as scripts/run makes it, in `folder`: the login-client
// stand-in, the start-up texts and the file client's settings naming the file peer on `filePort`.
bool MakeArchive(const std::wstring& folder, uint32_t filePort) {
    std::wstring stage = TestScratchFolder();
    std::wstring archive = L"\"" + folder + L"Kv.dat\" ";
    return TestCopyFile(Wide(BenchWindowsPath(KV_LOGIN_CLIENT)), stage + L"KvLoginClient.dll") &&
           TestCopyFile(Wide(BenchWindowsPath(std::string(KV_SOURCE_ROOT) + "/tools/strfile/startup.txt")),
                        stage + L"startup.txt") &&
           RunTool(KV_ARCHPUT, archive + std::to_wstring(LOGIN_CLIENT_FILE) + L" KvLoginClient.dll", stage) &&
           RunTool(KV_STRWRITER, archive + L"0 startup.txt", stage) &&
           RunTool(KV_FCSETTINGS, archive + L"127.0.0.1:" + std::to_wstring(filePort), stage);
}

// The file peer serving the login-client stand-in as the start-up content, as scripts/run does.
TestPeer ServeContent() {
    std::wstring source = TestScratchFolder(), content = TestScratchFolder();
    TestCopyFile(Wide(BenchWindowsPath(KV_LOGIN_CLIENT)), source + std::to_wstring(LOGIN_CLIENT_FILE));
    LinuxResult made =
        LinuxRun({"python3"}, "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/filecontent.py") + " " +
                                  LinuxQuote(LinuxPathOf(source)) + " " + LinuxQuote(LinuxPathOf(content)));
    if (made.exitCode) {
        std::printf("the start-up content could not be made: %s\n", made.err.c_str());
        return TestPeer();
    }
    return TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "filepeer.py",
                         "--content " + LinuxQuote(LinuxPathOf(content)) + " --game --seconds " + PEER_SECONDS);
}

// Seconds from starting `program` in `folder` to its signal; a negative answer when it gave none.
// The child is ended once it signalled or the wait gave up.
double SecondsToSignal(const std::wstring& program, const std::wstring& arguments, const std::wstring& folder) {
    std::wstring name = L"KvBenchPresented" + std::to_wstring(GetCurrentProcessId());
    HANDLE signal = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
    SetEnvironmentVariableW(PRESENTED_VARIABLE, name.c_str());
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    TestChild child;
    bool started = TestChildStart(&child, program, arguments, folder);
    HANDLE waits[2] = {signal, child.process};
    bool signalled = started && WaitForMultipleObjects(2, waits, FALSE, START_TIMEOUT_MS) == WAIT_OBJECT_0;
    QueryPerformanceCounter(&end);
    SetEnvironmentVariableW(PRESENTED_VARIABLE, nullptr);
    if (started) {
        // Gone before the next run replaces the archive it holds open.
        TerminateProcess(child.process, 0);
        WaitForSingleObject(child.process, START_TIMEOUT_MS);
        TestChildWait(&child, 0);
    }
    CloseHandle(signal);
    return signalled ? double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart) : -1;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    wchar_t eventName[64];
    DWORD length = GetEnvironmentVariableW(PRESENTED_VARIABLE, eventName, 64);
    if (length && length < 64)
        return RunClient(eventName);

    TestPeer files = ServeContent();
    TestPeer login = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                                   std::string("--seconds ") + PEER_SECONDS);
    std::wstring game = TestScratchFolder();
    if (!files.port || !login.port || !MakeArchive(game, files.port)) {
        std::printf("the program's archive or its peers could not be set up\n");
        return 1;
    }
    std::wstring pristine = TestScratchFolder() + L"Kv.dat";
    TestCopyFile(game + L"Kv.dat", pristine);
    TestCopyFile(TestProgramPath(), game + L"Kv.exe");
    // The copy runs as the installed program, as scripts/run registers it: otherwise it would start
    // as an install, waiting on the player to choose a folder, and never present a frame.
    CTestRegistryValueSwap installed(TEST_REGISTRY_USER, PRODUCT_KEY, L"Path", game + L"Kv.exe");
    std::wstring floor = Wide(BenchWindowsPath(KV_STARTUP_FLOOR));
    std::wstring arguments = L"-windowed -authsrv 127.0.0.1:" + std::to_wstring(login.port);

    std::vector<double> ours, floors;
    for (int run = 0; run < RUNS; ++run) {
        // Every run starts as the first one did: without the content the previous one downloaded.
        if (!TestCopyFile(pristine, game + L"Kv.dat")) {
            std::printf("the program's archive could not be put back\n");
            return 1;
        }
        double seconds = SecondsToSignal(game + L"Kv.exe", arguments, game);
        double floorSeconds = SecondsToSignal(floor, L"", TestScratchFolder());
        if (seconds < 0 || floorSeconds < 0) {
            std::printf("%s gave no sign of its first frame\n", seconds < 0 ? "the program" : "the minimal program");
            return 1;
        }
        std::printf("run %d: first frame after %.3f s; a minimal program's window after %.3f s\n", run + 1, seconds,
                    floorSeconds);
        ours.push_back(seconds);
        floors.push_back(floorSeconds);
    }
    double oursMedian = Median(ours), floorMedian = Median(floors);
    std::printf("Kv.exe -windowed to its first presented frame: %.3f s; a minimal program's window: %.3f s\n",
                oursMedian, floorMedian);
    std::printf("bench startup %.6f %.6f %.3f\n", oursMedian, floorMedian, floorMedian / oursMedian);
    return 0;
}
