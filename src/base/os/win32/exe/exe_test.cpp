#include "base/os/win32/exe/exe.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/exe/exeint.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

std::atomic<bool> s_release{false};

// Waits until the test lets it go, so that it can be seen in the thread list.
uint32_t WaitForRelease(ExeThread* thread) {
    while (!s_release.load())
        Sleep(1);
    return uint32_t(thread->m_param);
}

// The names, parameters and handles of the listed threads.
std::vector<std::pair<std::wstring, uintptr_t>> ListedThreads() {
    std::vector<std::pair<std::wstring, uintptr_t>> listed;
    const TList<ExeThread>& threads = ExeThreadListLock();
    for (ExeThread* thread = threads.Head(); thread; thread = threads.Next(thread))
        listed.push_back({thread->m_name, thread->m_param});
    ExeThreadListUnlock();
    return listed;
}

}  // namespace

TEST(ExeRunTest, ReturnsAtOnceWhenShutdownCameFirstEvenIfNeverStarted) {
    EXPECT_EXIT(
        {
            ExeSignalShutdown();
            ExeRun();
            ExeRun();  // and stays released
            std::fprintf(stderr, "returned");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "returned");
}

TEST(ExeRunTest, BlocksUntilAnotherThreadSignalsShutdown) {
    EXPECT_EXIT(
        {
            ExeInitialize();
            ExeInitialize();  // harmless when already started
            ULONGLONG start = GetTickCount64();
            std::thread signaller([] {
                Sleep(300);
                ExeSignalShutdown();
            });
            ExeRun();
            ULONGLONG waited = GetTickCount64() - start;
            signaller.join();
            std::fprintf(stderr, "waited %s", waited >= 250 ? "long enough" : "too little");
            std::exit(0);  // ExeDestroy runs at exit
        },
        ::testing::ExitedWithCode(0), "waited long enough");
}

TEST(ExeThreadTest, ThreadsAreNamedListedAndCounted) {
    s_release = false;
    // Threads that other tests of this process started (workers, the timer thread) stay listed.
    auto before = ListedThreads();
    uint32_t startedBefore = ExeIoPerfGet(EXE_IOPERF_THREADS_STARTED);
    uint32_t aliveBefore = ExeIoPerfGet(EXE_IOPERF_THREADS_ALIVE);
    void* first = ExeThreadCreate(WaitForRelease, 7, L"W9xWorker");
    void* second = ExeThreadCreate(WaitForRelease, 8, L"AVeryLongThreadName1");  // 20 characters

    auto listed = ListedThreads();
    ASSERT_EQ(listed.size(), before.size() + 2);
    EXPECT_TRUE(std::equal(before.begin(), before.end(), listed.begin()));
    EXPECT_EQ(listed[before.size()], std::make_pair(std::wstring(L"W9xWorker"), uintptr_t(7)));
    // The second name keeps its first 15 characters.
    EXPECT_EQ(listed[before.size() + 1], std::make_pair(std::wstring(L"AVeryLongThread"), uintptr_t(8)));

    // The counters move once the threads run.
    for (int i = 0; i < 1000 && ExeIoPerfGet(EXE_IOPERF_THREADS_ALIVE) != aliveBefore + 2; ++i)
        Sleep(1);
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_THREADS_ALIVE), aliveBefore + 2);
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_THREADS_STARTED), startedBefore + 2);

    s_release = true;
    DWORD code = 0;
    WaitForSingleObject(second, INFINITE);
    GetExitCodeThread(second, &code);
    EXPECT_EQ(code, 8u);
    ExeThreadWait(first);
    ExeThreadWait(second);
    EXPECT_EQ(ListedThreads(), before);
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_THREADS_ALIVE), aliveBefore);
    EXPECT_EQ(ExeIoPerfGet(EXE_IOPERF_THREADS_STARTED), startedBefore + 2);
}

TEST(ExeThreadTest, WaitsForbiddenOnlyWhenTheWordIsSet) {
    AssertCanWait();
    std::thread other([] {
        IExeSetWaitsForbidden(0);
        AssertCanWait();
    });
    other.join();
    EXPECT_ASSERTION(
        {
            IExeSetWaitsForbidden(1);
            AssertCanWait();
        },
        "!TlsGetValue(s_tlsFailWaitCall)");
}

TEST(ExeMiscTest, MemoryStatusAgreesWithTheSystem) {
    ExeMemoryStatus status;
    ExeGetMemoryStatus(&status);
    EXPECT_GT(status.totalPhysicalMb, 0u);
    EXPECT_LE(status.availablePhysicalMb, status.totalPhysicalMb);
    EXPECT_LE(status.memoryLoad, 100u);
    EXPECT_GT(status.totalVirtualMb, 0u);
    LinuxResult meminfo = LinuxRun({"mawk"}, "awk '/^MemTotal:/ { print int($2 / 1024) }' /proc/meminfo");
    ASSERT_EQ(meminfo.exitCode, 0) << meminfo.err;
    long linuxMb = std::atol(meminfo.out.c_str());
    EXPECT_NEAR(double(status.totalPhysicalMb), double(linuxMb), 2.0);
}

TEST(ExeMiscTest, BadCountersAndFatalServicesEndTheProcess) {
    EXPECT_EQ(ExeIoPerfGet(NUM_IOPERF_COUNTERS - 1), 0u);
    EXPECT_ASSERTION(ExeIoPerfGet(NUM_IOPERF_COUNTERS), "id < NUM_IOPERF_COUNTERS");
    EXPECT_ASSERTION(ExeFatal("WSA version %#x", 0x202u), "WSA version 0x202\nFile: src/base/os/win32/exe/errdump");
    EXPECT_ASSERTION(ExeFatal("%s", std::string(400, 'x').c_str()), std::string(255, 'x') + "\n");
}

namespace {

// Makes `window` the foreground window. Test programs run side by side, and a window another one
// shows meanwhile takes the front: it is asked again until it holds (the bound only ends a hung run).
bool BringToFront(HWND window) {
    for (ULONGLONG start = GetTickCount64(); GetTickCount64() - start < 60000; Sleep(10)) {
        SetForegroundWindow(window);
        if (GetForegroundWindow() == window)
            return true;
    }
    return false;
}

}  // namespace

TEST(ExeMiscTest, HidesOnlyATopmostPopup) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ExeTopmostTest";
    RegisterClassW(&windowClass);
    HWND popup = CreateWindowExW(WS_EX_TOPMOST, L"ExeTopmostTest", L"game", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);
    HWND plain = CreateWindowExW(0, L"ExeTopmostTest", L"plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 100, 100,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);

    ASSERT_TRUE(BringToFront(plain));
    ExeHideTopmostWindow();
    EXPECT_TRUE(IsWindowVisible(plain));

    ASSERT_TRUE(BringToFront(popup));
    ExeHideTopmostWindow();
    EXPECT_FALSE(IsWindowVisible(popup));
    EXPECT_FALSE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
    DestroyWindow(popup);
    DestroyWindow(plain);
}

namespace {

// In a process of its own, as another program: the foreground window is the test's popup. Test
// programs run side by side, and a window another one shows meanwhile takes the front: the popup
// is brought back first (the bound only ends a hung run).
void HideTheForegroundWindowOfAnotherProcess() {
    HWND popup = FindWindowW(L"ExeForeignTest", L"other game");
    for (ULONGLONG start = GetTickCount64(); popup && GetForegroundWindow() != popup && GetTickCount64() - start < 60000;
         Sleep(10))
        SetForegroundWindow(popup);
    HWND window = GetForegroundWindow();
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    bool foreignPopup = process != GetCurrentProcessId() && (GetWindowLongW(window, GWL_STYLE) & WS_POPUP) &&
                        (GetWindowLongW(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    ExeHideTopmostWindow();
    std::fprintf(stderr, "foreign topmost popup %d\n", foreignPopup);
    std::exit(0);
}

}  // namespace

TEST(ExeMiscTest, LeavesAnotherProgramsTopmostPopupAlone) {
    // The death test's child runs this body again: only the parent makes the window, on a thread
    // that keeps answering its messages while the child runs.
    HWND popup = nullptr;
    DWORD windowThread = 0;
    std::thread owner;
    if (!::testing::internal::InDeathTestChild()) {
        HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        owner = std::thread([&] {
            WNDCLASSW windowClass = {};
            windowClass.lpfnWndProc = DefWindowProcW;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.lpszClassName = L"ExeForeignTest";
            RegisterClassW(&windowClass);
            popup = CreateWindowExW(WS_EX_TOPMOST, L"ExeForeignTest", L"other game", WS_POPUP | WS_VISIBLE, 0, 0,
                                    100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);
            SetForegroundWindow(popup);
            windowThread = GetCurrentThreadId();
            SetEvent(made);
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0)
                DispatchMessageW(&message);
            DestroyWindow(popup);
        });
        WaitForSingleObject(made, INFINITE);
        CloseHandle(made);
    }
    EXPECT_EXIT(HideTheForegroundWindowOfAnotherProcess(), ::testing::ExitedWithCode(0), "foreign topmost popup 1\n");
    EXPECT_TRUE(IsWindowVisible(popup));
    EXPECT_TRUE(GetWindowLongW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
    PostThreadMessageW(windowThread, WM_QUIT, 0, 0);
    owner.join();
}
