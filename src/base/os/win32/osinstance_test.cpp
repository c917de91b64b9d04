#include "base/os/win32/osinstance.h"

#include <aclapi.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <string>
#include <thread>

#include "testkit/child.h"

namespace {

const wchar_t TITLE_VARIABLE[] = L"KV_INSTANCE_TITLE";
const DWORD CHILD_TIMEOUT_MS = 90000;
// Only ends a hung run: what the tests wait for happens as soon as the machine gets to it.
const ULONGLONG CONDITION_TIMEOUT_MS = 60000;

std::wstring UniqueTitle(const wchar_t* what) {
    return L"KvTest-" + std::to_wstring(GetCurrentProcessId()) + L"-" + what;
}

std::wstring ReadyEventName(const std::wstring& title) {
    return L"Local\\KvInstanceReady-" + title;
}

std::wstring ReleaseEventName(const std::wstring& title) {
    return L"Local\\KvInstanceRelease-" + title;
}

std::string MutexName(const std::wstring& title) {
    return "TV-Mutex-Window-" + std::string(title.begin(), title.end());
}

// Polls `condition` until it holds; false only when it never did within the bound.
template <typename Condition>
bool WaitUntil(Condition condition) {
    for (ULONGLONG start = GetTickCount64(); !condition();) {
        if (GetTickCount64() - start > CONDITION_TIMEOUT_MS)
            return false;
        Sleep(10);
    }
    return true;
}

// How many handles are open to the object behind `handle`, this one included; 0 when unknown.
ULONG HandleCount(HANDLE handle) {
    using NtQueryObjectProc = LONG(WINAPI*)(HANDLE, OBJECT_INFORMATION_CLASS, PVOID, ULONG, PULONG);
    auto query = reinterpret_cast<NtQueryObjectProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    PUBLIC_OBJECT_BASIC_INFORMATION information = {};
    if (!query || query(handle, ObjectBasicInformation, &information, sizeof(information), nullptr) < 0)
        return 0;
    return information.HandleCount;
}

// Starts this test program running only `test`, with `title` in its environment.
bool StartSelf(TestChild* child, const wchar_t* test, const std::wstring& title) {
    SetEnvironmentVariableW(TITLE_VARIABLE, title.c_str());
    bool started = TestChildStart(child, TestProgramPath(),
                                  std::wstring(L"--gtest_also_run_disabled_tests --gtest_filter=OsInstanceTest.") + test,
                                  TestScratchFolder());
    SetEnvironmentVariableW(TITLE_VARIABLE, nullptr);
    return started;
}

// Runs the second instance that asks for `title` and answers its exit code.
uint32_t AskAsSecondInstance(const std::wstring& title) {
    TestChild child;
    if (!StartSelf(&child, L"DISABLED_Ask", title))
        return UINT32_MAX;
    return TestChildWait(&child, CHILD_TIMEOUT_MS);
}

// A top-level window of the running instance, on a thread of its own that pumps its messages.
class InstanceWindow {
public:
    InstanceWindow(const wchar_t* className, const std::wstring& title) {
        m_thread = std::thread([this, className, title] { Run(className, title); });
        while (!m_window.load())
            Sleep(5);
    }
    ~InstanceWindow() {
        PostMessageW(m_window.load(), WM_CLOSE, 0, 0);
        m_thread.join();
    }
    HWND Handle() const { return m_window.load(); }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Run(const wchar_t* className, const std::wstring& title) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = Proc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = className;
        RegisterClassW(&windowClass);
        HWND window = CreateWindowExW(0, className, title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr,
                                      nullptr, windowClass.hInstance, nullptr);
        ShowWindow(window, SW_SHOW);
        m_window.store(window);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }

    std::thread m_thread;
    std::atomic<HWND> m_window{nullptr};
};

// Whether the named mutex carries a security descriptor whose access list is present but null.
bool HasNullAccessList(const std::string& name) {
    HANDLE mutex = OpenMutexA(READ_CONTROL, FALSE, name.c_str());
    EXPECT_NE(mutex, nullptr) << name;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool nullList = false;
    if (GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr, nullptr,
                        &descriptor) == ERROR_SUCCESS) {
        BOOL present = FALSE, defaulted = FALSE;
        PACL dacl = nullptr;
        GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
        nullList = present && !dacl;
        LocalFree(descriptor);
    }
    CloseHandle(mutex);
    return nullList;
}

}  // namespace

// Child: asks for the instance and exits with 10 x the answer + the time-out flag.
TEST(OsInstanceTest, DISABLED_Ask) {
    uint32_t timedOut = 7;
    uint32_t answer = OsSingleInstance(TestEnvironmentVariable(TITLE_VARIABLE).c_str(), &timedOut);
    ExitProcess(answer * 10 + timedOut);
}

// Child: takes the instance, tells the parent, holds it until the parent lets it go and ends
// without letting go of the instance.
TEST(OsInstanceTest, DISABLED_Hold) {
    std::wstring title = TestEnvironmentVariable(TITLE_VARIABLE);
    HANDLE release = OpenEventW(SYNCHRONIZE, FALSE, ReleaseEventName(title).c_str());
    uint32_t timedOut = 7;
    uint32_t answer = OsSingleInstance(title.c_str(), &timedOut);
    HANDLE ready = OpenEventW(EVENT_MODIFY_STATE, FALSE, ReadyEventName(title).c_str());
    SetEvent(ready);
    bool released = WaitForSingleObject(release, CHILD_TIMEOUT_MS) == WAIT_OBJECT_0;
    ExitProcess(answer == 0 && timedOut == 0 && released ? 0 : 1);
}

TEST(OsInstanceTest, SecondInstanceRaisesTheFirstOnesWindowAndAnswersOne) {
    std::wstring title = UniqueTitle(L"raise");
    uint32_t timedOut = 7;
    ASSERT_EQ(OsSingleInstance(title.c_str(), &timedOut), 0u);
    EXPECT_EQ(timedOut, 0u);

    InstanceWindow first(L"TulvanicTestWindow", title);
    // Another window of another class takes the front first; the second instance must find ours.
    InstanceWindow other(L"OtherTestWindow", title);
    SetForegroundWindow(other.Handle());
    // A window of another thread is in front once that thread has taken its activation in.
    ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == other.Handle(); })) << GetForegroundWindow();

    EXPECT_EQ(AskAsSecondInstance(title), 10u);
    EXPECT_TRUE(WaitUntil([&] { return GetForegroundWindow() == first.Handle(); })) << GetForegroundWindow();
}

TEST(OsInstanceTest, InstanceNameKeepsTheDefaultSecurity) {
    std::wstring title = UniqueTitle(L"security");
    uint32_t timedOut = 7;
    ASSERT_EQ(OsSingleInstance(title.c_str(), &timedOut), 0u);
    EXPECT_FALSE(HasNullAccessList(MutexName(title)));

    // The check tells the two apart: a mutex made with a null access list shows as one.
    SECURITY_DESCRIPTOR open;
    InitializeSecurityDescriptor(&open, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&open, TRUE, nullptr, FALSE);
    SECURITY_ATTRIBUTES attributes = {sizeof(attributes), &open, FALSE};
    std::string controlName = "KvTest-null-access-" + std::to_string(GetCurrentProcessId());
    HANDLE control = CreateMutexA(&attributes, FALSE, controlName.c_str());
    EXPECT_TRUE(HasNullAccessList(controlName));
    CloseHandle(control);
}

TEST(OsInstanceTest, SecondInstanceGetsTheNameOnceTheFirstHasEnded) {
    std::wstring title = UniqueTitle(L"ending");
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, ReadyEventName(title).c_str());
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, ReleaseEventName(title).c_str());
    TestChild first;
    ASSERT_TRUE(StartSelf(&first, L"DISABLED_Hold", title));
    ASSERT_EQ(WaitForSingleObject(ready, CHILD_TIMEOUT_MS), WAIT_OBJECT_0);
    HANDLE name = OpenMutexA(SYNCHRONIZE, FALSE, MutexName(title).c_str());
    ASSERT_TRUE(name);
    ULONG handles = HandleCount(name);
    ASSERT_GE(handles, 2u);  // the first instance's and ours

    // The first instance shows no window: the second opens the name and waits, however long the
    // first holds it ...
    TestChild second;
    ASSERT_TRUE(StartSelf(&second, L"DISABLED_Ask", title));
    EXPECT_TRUE(WaitUntil([&] { return HandleCount(name) > handles; }));
    EXPECT_EQ(WaitForSingleObject(second.process, 0), DWORD(WAIT_TIMEOUT));
    CloseHandle(name);

    // ... and takes over once the first has ended.
    SetEvent(release);
    EXPECT_EQ(TestChildWait(&second, CHILD_TIMEOUT_MS), 0u);
    EXPECT_EQ(TestChildWait(&first, CHILD_TIMEOUT_MS), 0u);
    CloseHandle(ready);
    CloseHandle(release);
}
