// A program that fails on request, for the tests of the failure routine: they run it as "Kv.exe"
// in a scratch folder (its data folder) and read what it leaves there.
//
//   kv_crashtest <failure> [setting=value ...]
//
// Failures: assert, read, write, overflow, breakpoint (continues and exits with 0), memory (fills
// a heap of 1 MiB to the last byte while another thread lives), hotkey (the watchdog dumps a hung
// thread while the test holds the dump keys), shutdown (the deadlock check at exit finds a hung
// thread), dump (a thread dump while another thread holds a lock the report needs).
// Settings: server, recipients, noreply, helo, sender (the crash mail's); logs=1 (log lines for
// "Error Logs"); section=1 (extra sections); game=normal|topmost (a game window); dialog=1 (the
// crash dialog shows: runs are unattended otherwise); enabled=0 (the
// dump hot key disabled); threads=ending (the thread at shutdown ends by itself); held=heap|loader
// (the lock held during a dump); while=logging (memory: once the report has begun, a second thread
// runs out inside a rate-limited log call).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "base/rtl/assertion.h"
#include "base/os/win32/exe/errdump/errdump.h"
#include "base/os/win32/exe/errdump/errmail.h"
#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exewatchdog.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/log.h"
#include "base/rtl/logqueue.h"
#include "base/rtl/mem.h"
#include "engine/gr/dx9/dx9.h"

namespace {

const DWORD CRASHTEST_WAIT_MS = 30000;
const DWORD CRASHTEST_DISABLED_WAIT_MS = 6500;  // longer than one watchdog period

bool s_hotKeyEnabled = true;
bool s_threadsEnd = false;
bool s_logWhileReporting = false;

struct Setting {
    const char* name;
    void (*apply)(const char* value);
};

void SetSender(const char* value) {
    wchar_t wide[128];
    MultiByteToWideChar(CP_ACP, 0, value, -1, wide, 128);
    ErrMailSetSender(wide);
}

// What start-up leaves in the log queue, with a repeat, a recurring message, a line feed without
// a carriage return and a line that begins with a period.
void WriteLogs(const char*) {
    LogQueueOpen(0);  // start-up's reader, which never reads
    LogMsg(1, "first message");
    LogMsg(1, "first message");
    LogMsg(2, "bare\nfeed and crlf\r\npair");
    LogMsg(1, ".starts with a period");
    LogMsg(1, "second");
    LogMsg(1, "third");
    LogMsg(1, "fourth");
    LogMsg(1, "first message");
}

void AddSections(const char*) {
    ErrDumpAddSection("Open files", "File 0x3:0x0");
    ErrDumpAddSection("Mail test", ".a report line that starts with a period\r\n..and one with two");
    D3DADAPTER_IDENTIFIER9 identifier = {};
    identifier.VendorId = 0x10de;
    identifier.DeviceId = 0x0641;
    identifier.DriverVersion.HighPart = MAKELONG(20, 6);
    identifier.DriverVersion.LowPart = MAKELONG(1234, 14);
    std::strcpy(identifier.Description, "Test Adapter");
    Dx9RecordDeviceInfo(identifier, 0, 256u << 20);
}

// A window of the game window's class, which is all the crash dialog looks for; the device that
// owns the real one needs Direct3D, which these tests do not.
void CreateGameWindow(const char* value) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = DX9_WINDOW_CLASS;
    RegisterClassA(&windowClass);
    DWORD exStyle = !std::strcmp(value, "topmost") ? WS_EX_TOPMOST : 0;
    HWND window = CreateWindowExA(exStyle, DX9_WINDOW_CLASS, "Kestravel", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200,
                                  nullptr, nullptr, windowClass.hInstance, nullptr);
    std::printf("game=%p\n", static_cast<void*>(window));
}

void SetHotKey(const char* value) {
    s_hotKeyEnabled = std::strcmp(value, "0") != 0;
}

void SetDialog(const char* value) {
    ErrDumpSetUnattended(std::strcmp(value, "1") != 0);
}

void SetThreads(const char* value) {
    s_threadsEnd = !std::strcmp(value, "ending");
}

void SetWhile(const char* value) {
    s_logWhileReporting = !std::strcmp(value, "logging");
}

// The lock a holding thread keeps nearly all the time while a thread dump is written.
void LockHeap() {
    HeapLock(GetProcessHeap());
}
void UnlockHeap() {
    HeapUnlock(GetProcessHeap());
}

using LoaderLockProc = LONG(NTAPI*)(ULONG flags, ULONG* state, ULONG_PTR* cookie);
using LoaderUnlockProc = LONG(NTAPI*)(ULONG flags, ULONG_PTR cookie);
ULONG_PTR s_loaderCookie;

void LockLoader() {
    static const LoaderLockProc lock = OsGetProc<LoaderLockProc>(GetModuleHandleW(L"ntdll.dll"), "LdrLockLoaderLock");
    lock(0, nullptr, &s_loaderCookie);
}
void UnlockLoader() {
    static const LoaderUnlockProc unlock =
        OsGetProc<LoaderUnlockProc>(GetModuleHandleW(L"ntdll.dll"), "LdrUnlockLoaderLock");
    unlock(0, s_loaderCookie);
}

void (*s_lock)() = LockHeap;
void (*s_unlock)() = UnlockHeap;
volatile LONG s_holding;
volatile LONG s_stopHolding;

void SetHeld(const char* value) {
    bool loader = !std::strcmp(value, "loader");
    s_lock = loader ? LockLoader : LockHeap;
    s_unlock = loader ? UnlockLoader : UnlockHeap;
}

const Setting SETTINGS[] = {
    {"server", ErrMailSetServer},
    {"recipients", [](const char* value) { ErrMailSetRecipients(value); }},
    {"noreply", [](const char* value) { ErrMailSetNoReply(value); }},
    {"helo", [](const char* value) { ErrMailSetHeloDomain(value); }},
    {"sender", SetSender},
    {"logs", WriteLogs},
    {"section", AddSections},
    {"game", CreateGameWindow},
    {"enabled", SetHotKey},
    {"threads", SetThreads},
    {"dialog", SetDialog},
    {"held", SetHeld},
    {"while", SetWhile},
};

void ApplySetting(const std::string& argument) {
    size_t equals = argument.find('=');
    std::string name = argument.substr(0, equals);
    for (const Setting& setting : SETTINGS) {
        if (name == setting.name && equals != std::string::npos)
            setting.apply(argument.c_str() + equals + 1);
    }
}

// Every thread that started in this program and ends by itself says so on standard output, with
// whether the minidump was written by then: the crash dialog's mail thread must end on its own
// before the dump, not be cut off. Runs under the loader lock: only calls that need none.
void NTAPI OnThreadEvent(void*, DWORD reason, void*) {
    if (reason != DLL_THREAD_DETACH)
        return;
    using QueryThreadProc = LONG(NTAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);
    static const QueryThreadProc query =
        OsGetProc<QueryThreadProc>(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread");
    const ULONG THREAD_START_ADDRESS = 9;
    uintptr_t start = 0;
    if (!query || query(GetCurrentThread(), THREAD_START_ADDRESS, &start, sizeof(start), nullptr) != 0)
        return;
    const uint8_t* image = reinterpret_cast<const uint8_t*>(GetModuleHandleW(nullptr));
    const IMAGE_NT_HEADERS* headers =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(image + reinterpret_cast<const IMAGE_DOS_HEADER*>(image)->e_lfanew);
    if (start < uintptr_t(image) || start >= uintptr_t(image) + headers->OptionalHeader.SizeOfImage)
        return;
    const char* line = GetFileAttributesW(L"Crash.dmp") == INVALID_FILE_ATTRIBUTES ? "thread ended before the dump\n"
                                                                                   : "thread ended after the dump\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line, DWORD(std::strlen(line)), &written, nullptr);
}

__attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK s_threadEvents = OnThreadEvent;

// Addresses and a depth the compiler cannot see through.
volatile uintptr_t s_readAddress = 0x10;
volatile uintptr_t s_writeAddress = 0x20;
volatile int s_depthLimit = 1 << 30;

int Recurse(int depth);
// Called through a pointer the compiler cannot follow, so that the recursion stays a recursion.
int (*volatile s_recurse)(int) = Recurse;

// Frames larger than a page probe the stack below them before they move the stack pointer, so the
// overflow comes while the pointer still has room above the guard page for the system's
// exception dispatch (Wine needs more than a page of it to reach the filter at all).
__attribute__((noinline)) int Recurse(int depth) {
    volatile char block[8192];
    block[0] = char(depth);
    if (depth > s_depthLimit)
        return 0;
    return s_recurse(depth + 1) + block[0];
}

uint32_t HangForever(ExeThread*) {
    Sleep(INFINITE);
    return 0;
}

uint32_t EndSoon(ExeThread*) {
    Sleep(200);
    return 0;
}

void WaitUntilThreadsRun() {
    while (!ExeIoPerfGet(EXE_IOPERF_THREADS_ALIVE))
        Sleep(1);
}

void PressDumpKeys(bool down) {
    const WORD KEYS[] = {VK_CONTROL, VK_MENU, VK_SHIFT, 'D', 'L'};
    for (WORD key : KEYS) {
        INPUT input = {};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = key;
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &input, sizeof(input));
    }
}

bool LogMentions(const char* text) {
    HANDLE file = CreateFileW(L"Tulvanic.log", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    static char contents[1 << 20];
    DWORD read = 0;
    ReadFile(file, contents, sizeof(contents) - 1, &read, nullptr);
    CloseHandle(file);
    contents[read] = 0;
    return std::strstr(contents, text) != nullptr;
}

DWORD s_reportingThread;
HANDLE s_reportBegun;
HANDLE s_logger;

// Each message from a line of its own, so that the rate limit keeps every one.
uint32_t LogUntilOutOfMemory(ExeThread*) {
    WaitForSingleObject(s_reportBegun, INFINITE);
    for (int line = 1;; ++line)
        LogMsgOnceA(1, __FILE__, line, "logged while the report is written");
}

// The report's first words go to the debugger output, an exception that this handler sees on the
// reporting thread: the report waits there until the logging thread has run out too, so that the
// two come in this order on every run.
LONG CALLBACK HoldReportUntilLoggerEnds(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != DBG_PRINTEXCEPTION_C || GetCurrentThreadId() != s_reportingThread)
        return EXCEPTION_CONTINUE_SEARCH;
    SetEvent(s_reportBegun);
    WaitForSingleObject(s_logger, CRASHTEST_WAIT_MS);
    return EXCEPTION_CONTINUE_SEARCH;
}

void StartLoggerForTheReport() {
    s_reportingThread = GetCurrentThreadId();
    s_reportBegun = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    s_logger = ExeThreadCreate(LogUntilOutOfMemory, 0, L"Logger");
    AddVectoredExceptionHandler(1, HoldReportUntilLoggerEnds);
}

// The thread that runs out must end the process with its report: the thread that lives on must
// not keep the process waiting.
[[noreturn]] void RunOutOfMemory() {
    CloseHandle(ExeThreadCreate(HangForever, 0, L"Living"));
    if (s_logWhileReporting)
        StartLoggerForTheReport();
    WaitUntilThreadsRun();
    MemTestUseBoundedHeap(1 << 20);
    // Small blocks, so that no room is left for any block at all.
    for (;;)
        MemAlloc(16, 0, "p:\\code\\game\\loader.cpp", 321);
}

// The watchdog dumps while the dump keys are held; it wakes every 5 seconds.
int DumpOnHotKey() {
    // Disabled, the watchdog still starts: the keys are what it ignores.
    ExeWatchdogStart(EXE_WATCHDOG_DUMP_HOTKEY, s_hotKeyEnabled ? 0 : EXE_WATCHDOG_DUMP_HOTKEY);
    CloseHandle(ExeThreadCreate(HangForever, 0, L"Hung"));
    WaitUntilThreadsRun();
    PressDumpKeys(true);
    bool dumped = false;
    DWORD limit = s_hotKeyEnabled ? CRASHTEST_WAIT_MS : CRASHTEST_DISABLED_WAIT_MS;
    for (DWORD waited = 0; !dumped && waited < limit; waited += 100) {
        Sleep(100);
        dumped = LogMentions("Check Deadlock");
    }
    PressDumpKeys(false);
    std::printf("dumped=%d\n", dumped);
    return dumped ? 0 : 2;
}

// Holds the lock but for a moment between turns, in which a thread waiting for it takes it over:
// when the dump suspends this thread, it most likely holds the lock. The turns are long, so that the
// thread is nearly always stopped asleep: a thread stopped among the few instructions of taking or
// leaving the lock can show registers that the stack walker refuses to start from, which would
// leave the "Trace" section empty on a loaded machine.
uint32_t HoldLock(ExeThread*) {
    const DWORD HOLD_MS = 5;
    const DWORD RELEASE_MS = 1;
    while (!s_stopHolding) {
        s_lock();
        s_holding = 1;
        Sleep(HOLD_MS);
        s_unlock();
        Sleep(RELEASE_MS);
    }
    return 0;
}

// A thread dump while another thread holds the heap's or the loader's lock, which the report
// takes: the dump must still end.
int DumpWhileLockHeld() {
    HANDLE holder = ExeThreadCreate(HoldLock, 0, L"Holder");
    while (!s_holding)
        Sleep(1);
    ErrDumpThreads(ExeThreadListLock());
    ExeThreadListUnlock();
    s_stopHolding = 1;
    ExeThreadWait(holder);
    std::printf("dumped\n");
    return 0;
}

// The deadlock check at exit, with what it logged.
int CheckShutdown() {
    LogQueueReader* reader = LogQueueOpen(0);
    CloseHandle(ExeThreadCreate(s_threadsEnd ? EndSoon : HangForever, 0, L"Stuck"));
    WaitUntilThreadsRun();
    uint32_t start = ExeClockMs();
    ExeWatchdogShutdown(INFINITE);
    std::printf("waited=%u\n", unsigned(ExeClockMs() - start));
    int severity;
    while (const wchar_t* text = LogQueueRead(reader, &severity))
        std::printf("log=(%d) %ls\n", severity, text);
    LogQueueClose(reader);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SetUnhandledExceptionFilter(ErrDumpUnhandledFilter);
    ErrDumpSetUnattended(true);
    if (argc < 2)
        return 2;
    for (int i = 2; i < argc; ++i)
        ApplySetting(argv[i]);
    std::fflush(stdout);
    std::string failure = argv[1];
    if (failure == "assert")
        ASSERT_FAIL("crash test assertion");
    if (failure == "read")
        return *reinterpret_cast<volatile int*>(s_readAddress);
    if (failure == "write") {
        *reinterpret_cast<volatile int*>(s_writeAddress) = 1;
        return 0;
    }
    if (failure == "overflow")
        return Recurse(0);
    if (failure == "breakpoint") {
        __asm__ __volatile__("int3\n\tnop");
        std::printf("continued\n");
        return 0;
    }
    if (failure == "memory")
        RunOutOfMemory();
    if (failure == "hotkey")
        return DumpOnHotKey();
    if (failure == "shutdown")
        return CheckShutdown();
    if (failure == "dump")
        return DumpWhileLockHeld();
    return 2;
}
