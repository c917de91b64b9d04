// The tests of the network diagnostic utility (diagint.h): the settings that name their hosts, the
// test thread's rows, and each test: commands, the external address from a web page, connections
// to the game's servers, traced routes and the DirectX diagnostic.
#include <windows.h>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/exe/exesocket.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/product.h"
#include "base/rtl/profile.h"
#include "base/rtl/str.h"
#include "engine/net/diaglib/diagint.h"

namespace {

enum TestKind { TEST_COMMAND, TEST_HTTP, TEST_CONNECT, TEST_ROUTE, TEST_DIRECTX };

struct TestRow {
    uint32_t testIndex;
    const char* name;
    TestKind kind;
    const char* program;    // commands: the program of the system folder and its arguments
    const char* arguments;
    const wchar_t* settingsKey;
    const wchar_t* const* defaultHosts;
};

// The maker's hosts, where the settings name none.
const wchar_t* const NO_HOST[] = {L"", nullptr};
const wchar_t* const ADDRESS_HOSTS[] = {L"myaddress.kestravel.example", nullptr};
const wchar_t* const SERVER_HOSTS[] = {L"Diag1.kestravel.example", L"File1.kestravel.example",
                                       L"Auth1.kestravel.example", L"gateway.publisher.example", nullptr};
const wchar_t* const ROUTE_HOSTS[] = {L"Trace1.kestravel.example", nullptr};

const TestRow s_testUi[DIAG_ROWS] = {
    {DIAG_ROW_ADAPTERS, "Gathering adapter settings", TEST_COMMAND, "ipconfig", "/all", nullptr, NO_HOST},
    {DIAG_ROW_CONNECTIONS, "Detecting network connections", TEST_COMMAND, "netstat", "-n", nullptr, NO_HOST},
    {DIAG_ROW_ADDRESS, "Discovering external address", TEST_HTTP, nullptr, nullptr, L"Address", ADDRESS_HOSTS},
    {DIAG_ROW_SERVERS, "Checking server connectivity", TEST_CONNECT, nullptr, nullptr, L"Servers", SERVER_HOSTS},
    {DIAG_ROW_ROUTE, "Tracing network paths", TEST_ROUTE, nullptr, nullptr, L"Route", ROUTE_HOSTS},
    {DIAG_ROW_DIRECTX, "Running DirectX diagnostic", TEST_DIRECTX, nullptr, nullptr, nullptr, NO_HOST},
};

const uint32_t WAIT_FIRST_MS = 10000;
const uint32_t WAIT_STEP_MS = 1000;
const uint32_t HTTP_PORT = 80;
const uint32_t SERVER_PORTS[] = {6112, 80};
// What the external-address page may be: the body of a small page, never a download.
const uint32_t HTTP_MAX_BYTES = 65536;
const uint32_t MAX_ADDRESSES = 16;
const uint32_t LINE_CHARS = 1024;
const uint32_t SEPARATOR_CHARS = 78;

const char* const ROUTE_PROGRAMS[] = {"tracert", "tracert", "pathping", "pathping"};
const char* const ROUTE_ARGUMENTS[] = {"-w 500", "-w 500", "-w 500 -q 3", "-w 500 -q 3 -4"};

void Narrow(char* out, const wchar_t* text, uint32_t chars) {
    OsStrToAnsi(out, text, chars);
}

void Separator(DiagLog* log) {
    char line[SEPARATOR_CHARS + 2];
    for (uint32_t i = 0; i < SEPARATOR_CHARS; ++i)
        line[i] = '=';
    line[SEPARATOR_CHARS] = '\n';
    line[SEPARATOR_CHARS + 1] = 0;
    IDiagLogAppend(log, "%s", line);
}

void Heading(DiagLog* log, const char* name) {
    IDiagLogAppend(log, "\n");
    Separator(log);
    IDiagLogAppend(log, "= %s\n", name);
    Separator(log);
}

// Waits for the test event, at most 10 s before the test's outstanding work is cancelled (and
// again every second) until it comes: cancelled work still reports its end.
void Wait(DiagRun* run, void (*cancel)(void* param), void* param) {
    HANDLE events[2] = {run->testEvent, run->cancelEvent};
    if (WaitForMultipleObjects(2, events, FALSE, WAIT_FIRST_MS) == WAIT_OBJECT_0)
        return;
    cancel(param);
    while (WaitForSingleObject(run->testEvent, WAIT_STEP_MS) == WAIT_TIMEOUT)
        cancel(param);
}

// --- Lookups ---

struct Lookup {
    DiagRun* run;
    TArray<ExeSockAddr> addrs;
};

void LookupDone(uintptr_t param, const wchar_t*, uint32_t count, const ExeSockAddr* addrs) {
    Lookup* lookup = reinterpret_cast<Lookup*>(param);
    lookup->addrs.AddRange(addrs, count < MAX_ADDRESSES ? count : MAX_ADDRESSES);
    SetEvent(lookup->run->testEvent);
}

void CancelLookups(void*) {
    ExeAddrLookupCancel(LookupDone, 0);
}

// Looks `host` up with `port`; logs the failure and answers false when it gives no address.
bool LookUp(DiagRun* run, const wchar_t* host, uint32_t port, TArray<ExeSockAddr>* addrs) {
    Lookup lookup = {run, {}};
    uint32_t id;
    ExeAddrLookup(&id, LookupDone, host, port, reinterpret_cast<uintptr_t>(&lookup));
    Wait(run, CancelLookups, nullptr);
    if (!lookup.addrs.Count()) {
        char name[DIAG_HOST_CHARS];
        Narrow(name, host, DIAG_HOST_CHARS);
        IDiagLogAppend(&run->log, "%s - address lookup failed\n", name);
        return false;
    }
    addrs->Set(lookup.addrs.Ptr(), lookup.addrs.Count());
    return true;
}

// --- The external address: a web page's body ---

struct HttpTest {
    HttpTest() { OsCritSectInit(&lock); }
    ~HttpTest() { OsCritSectDestroy(&lock); }
    DiagRun* run = nullptr;
    OsCritSect lock;
    HExeSocket socket = nullptr;
    TArray<char> reply;
};

void LogBody(HttpTest* test) {
    IDiagLogPageBody(&test->run->log, test->reply.Ptr(), test->reply.Count());
}

int HttpNotify(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord) {
    switch (code) {
    case EXE_SOCKET_FAILED: {
        HttpTest* test = reinterpret_cast<HttpTest*>(static_cast<ExeSocketConnectRecord*>(record)->connectParam);
        IDiagLogAppend(&test->run->log, "Connect failed\n");
        SetEvent(test->run->testEvent);
        return 0;
    }
    case EXE_SOCKET_CONNECTED: {
        HttpTest* test = reinterpret_cast<HttpTest*>(static_cast<ExeSocketConnectRecord*>(record)->connectParam);
        *userWord = reinterpret_cast<uintptr_t>(test);
        CScopedLock lock(&test->lock);
        test->socket = socket;
        return 1;
    }
    case EXE_SOCKET_DATA: {
        HttpTest* test = reinterpret_cast<HttpTest*>(*userWord);
        ExeSocketDataRecord* data = static_cast<ExeSocketDataRecord*>(record);
        uint32_t room = HTTP_MAX_BYTES - test->reply.Count();
        test->reply.AddRange(reinterpret_cast<const char*>(data->buffer), data->bytes < room ? data->bytes : room);
        data->consumed = data->bytes;
        return test->reply.Count() < HTTP_MAX_BYTES;
    }
    case EXE_SOCKET_CLOSED: {
        HttpTest* test = reinterpret_cast<HttpTest*>(*userWord);
        {
            CScopedLock lock(&test->lock);
            test->socket = nullptr;
        }
        ExeSocketClose(socket);
        LogBody(test);
        SetEvent(test->run->testEvent);
        return 0;
    }
    default: return 1;
    }
}

void CancelHttp(void* param) {
    HttpTest* test = static_cast<HttpTest*>(param);
    ExeSocketConnectCancel(HttpNotify, 0);
    CScopedLock lock(&test->lock);
    if (test->socket)
        ExeSocketShutdown(test->socket, 1);
}

void TestHttp(DiagRun* run, const wchar_t* host) {
    TArray<ExeSockAddr> addrs;
    if (!LookUp(run, host, HTTP_PORT, &addrs))
        return;
    char name[DIAG_HOST_CHARS];
    Narrow(name, host, DIAG_HOST_CHARS);
    char request[LINE_CHARS];
    int length = StrPrintfA(request, LINE_CHARS, "GET /index.html HTTP/1.1\r\nHost: %s\r\n\r\n", name);
    HttpTest test;
    test.run = run;
    uint32_t connectId;
    ExeSocketConnect(&connectId, &addrs[0], HttpNotify, reinterpret_cast<uintptr_t>(&test), request, uint32_t(length),
                     nullptr);
    Wait(run, CancelHttp, &test);
}

// --- Connections to the game's servers ---

struct ConnectTest;

struct Attempt {
    ConnectTest* test;
    ExeSockAddr addr;
    HExeSocket socket;
};

struct ConnectTest {
    ConnectTest() { OsCritSectInit(&lock); }
    ~ConnectTest() { OsCritSectDestroy(&lock); }
    DiagRun* run = nullptr;
    OsCritSect lock;
    uint32_t pending = 0;
    TArray<Attempt> attempts;
};

void LogAttempt(const Attempt* attempt, const char* outcome) {
    wchar_t text[64];
    ExeAddrToString(&attempt->addr, text, 64, EXE_ADDR_FORMAT_WITH_PORT);
    char narrow[64];
    Narrow(narrow, text, 64);
    IDiagLogAppend(&attempt->test->run->log, "%20s - connect %s\n", narrow, outcome);
}

void EndAttempt(ConnectTest* test) {
    CScopedLock lock(&test->lock);
    if (--test->pending)
        return;
    IDiagLogAppend(&test->run->log, "\n");
    SetEvent(test->run->testEvent);
}

int ConnectNotify(HExeSocket socket, uint32_t code, void* record, uintptr_t* userWord) {
    switch (code) {
    case EXE_SOCKET_FAILED: {
        Attempt* attempt = reinterpret_cast<Attempt*>(static_cast<ExeSocketConnectRecord*>(record)->connectParam);
        LogAttempt(attempt, "failed");
        EndAttempt(attempt->test);
        return 0;
    }
    case EXE_SOCKET_CONNECTED: {
        Attempt* attempt = reinterpret_cast<Attempt*>(static_cast<ExeSocketConnectRecord*>(record)->connectParam);
        *userWord = reinterpret_cast<uintptr_t>(attempt);
        LogAttempt(attempt, "succeeded");
        CScopedLock lock(&attempt->test->lock);
        attempt->socket = socket;
        return 1;
    }
    case EXE_SOCKET_DATA:
        static_cast<ExeSocketDataRecord*>(record)->consumed = static_cast<ExeSocketDataRecord*>(record)->bytes;
        return 1;
    case EXE_SOCKET_CLOSED: {
        Attempt* attempt = reinterpret_cast<Attempt*>(*userWord);
        {
            CScopedLock lock(&attempt->test->lock);
            attempt->socket = nullptr;
        }
        ExeSocketClose(socket);
        EndAttempt(attempt->test);
        return 0;
    }
    default: return 1;
    }
}

void CancelConnects(void* param) {
    ConnectTest* test = static_cast<ConnectTest*>(param);
    ExeSocketConnectCancel(ConnectNotify, 0);
    CScopedLock lock(&test->lock);
    for (Attempt& attempt : test->attempts) {
        if (attempt.socket)
            ExeSocketShutdown(attempt.socket, 1);
    }
}

void TestConnect(DiagRun* run, const wchar_t* host) {
    TArray<ExeSockAddr> addrs;
    if (!LookUp(run, host, SERVER_PORTS[0], &addrs))
        return;
    char name[DIAG_HOST_CHARS];
    Narrow(name, host, DIAG_HOST_CHARS);
    IDiagLogAppend(&run->log, "%s\n", name);
    ConnectTest test;
    test.run = run;
    // Every attempt is in place before the first can end.
    test.attempts.SetCount(uint32_t(std::size(SERVER_PORTS)) * addrs.Count());
    test.pending = test.attempts.Count();
    for (uint32_t i = 0; i < test.attempts.Count(); ++i) {
        Attempt& attempt = test.attempts[i];
        attempt = {&test, addrs[i % addrs.Count()], nullptr};
        ExeAddrSetPort(&attempt.addr, SERVER_PORTS[i / addrs.Count()]);
    }
    for (Attempt& attempt : test.attempts) {
        uint32_t connectId;
        ExeSocketConnect(&connectId, &attempt.addr, ConnectNotify, reinterpret_cast<uintptr_t>(&attempt), nullptr, 0,
                         nullptr);
    }
    Wait(run, CancelConnects, &test);
}

// --- Traced routes, one thread per address ---

struct RouteJob {
    char commandLine[LINE_CHARS];
    DiagLog output;
    void* cancelEvent;
};

uint32_t RouteThread(ExeThread* thread) {
    RouteJob* job = reinterpret_cast<RouteJob*>(thread->m_param);
    IDiagRunCommand(job->commandLine, &job->output, job->cancelEvent);
    return 0;
}

void TestRoute(DiagRun* run, const wchar_t* host, uint32_t osClass) {
    TArray<ExeSockAddr> addrs;
    if (!LookUp(run, host, HTTP_PORT, &addrs))
        return;
    TArray<RouteJob*> jobs;
    TArray<void*> threads;
    for (const ExeSockAddr& addr : addrs) {
        wchar_t address[64];
        ExeAddrToString(&addr, address, 64, EXE_ADDR_FORMAT_ADDRESS);
        char narrow[64];
        Narrow(narrow, address, 64);
        char arguments[LINE_CHARS];
        StrPrintfA(arguments, LINE_CHARS, "%s %s", ROUTE_ARGUMENTS[osClass], narrow);
        RouteJob* job = MemNewObject<RouteJob>(__FILE__, __LINE__);
        job->cancelEvent = run->cancelEvent;
        if (!IDiagSystemCommand(ROUTE_PROGRAMS[osClass], arguments, job->commandLine, LINE_CHARS))
            StrPrintfA(job->commandLine, LINE_CHARS, "%s %s", ROUTE_PROGRAMS[osClass], arguments);
        jobs.Add(job);
        threads.Add(ExeThreadCreate(RouteThread, reinterpret_cast<uintptr_t>(job), L"Exec"));
    }
    for (void* thread : threads)
        ExeThreadWait(thread);
    for (RouteJob* job : jobs) {
        size_t bytes;
        const char* text = IDiagLogText(&job->output, &bytes);
        IDiagLogAppendBytes(&run->log, text, bytes);
        MemDeleteObject(job);
    }
}

// --- DirectX ---

void TestDirectX(DiagRun* run) {
    wchar_t folder[DIAG_PATH_CHARS];
    wchar_t path[DIAG_PATH_CHARS];
    PathGetTempDir(folder, DIAG_PATH_CHARS);
    if (!GetTempFileNameW(folder, L"KVT", 0, path)) {
        IDiagLogAppend(&run->log, "Error %u: unable to read file %S\n", unsigned(GetLastError()), folder);
        return;
    }
    char narrow[DIAG_PATH_CHARS];
    Narrow(narrow, path, DIAG_PATH_CHARS);
    char arguments[LINE_CHARS];
    StrPrintfA(arguments, LINE_CHARS, "/whql:off /t \"%s\"", narrow);
    char commandLine[LINE_CHARS];
    if (IDiagSystemCommand("dxdiag", arguments, commandLine, LINE_CHARS))
        IDiagRunCommand(commandLine, &run->log, run->cancelEvent);
    uint32_t error = 0;
    HFile file = FileOpen(path, FILE_OPEN_READ, &error);
    if (file) {
        uint32_t bytes = 0;
        const void* data = FileLockData(file, &bytes);
        IDiagLogAppendBytes(&run->log, static_cast<const char*>(data), bytes);
        FileUnlockData(file, data);
        HandleClose(file);
    } else {
        IDiagLogAppend(&run->log, "Error %u: unable to read file %S\n", unsigned(error), path);
    }
    DeleteFileW(path);
}

void RunTest(DiagRun* run, uint32_t row, const wchar_t* host, uint32_t osClass) {
    const TestRow& test = s_testUi[row];
    switch (test.kind) {
    case TEST_COMMAND: {
        char commandLine[LINE_CHARS];
        char name[DIAG_HOST_CHARS];
        Narrow(name, host, DIAG_HOST_CHARS);
        if (IDiagSystemCommand(test.program, test.arguments, commandLine, LINE_CHARS)) {
            StrCatA(commandLine, " ", LINE_CHARS);
            StrCatA(commandLine, name, LINE_CHARS);
            IDiagRunCommand(commandLine, &run->log, run->cancelEvent);
        }
        break;
    }
    case TEST_HTTP: TestHttp(run, host); break;
    case TEST_CONNECT: TestConnect(run, host); break;
    case TEST_ROUTE: TestRoute(run, host, osClass); break;
    case TEST_DIRECTX: TestDirectX(run); break;
    default: ASSERT_NO_SWITCH_CASE(test.kind);
    }
}

void Report(DiagRun* run, uint32_t message, uint32_t value1, uint32_t value2) {
    if (run->report)
        run->report(run, message, value1, value2);
}

}  // namespace

void IDiagReadHosts(const wchar_t* logPath, DiagHosts* hosts) {
    wchar_t path[DIAG_PATH_CHARS];
    PathSetExtension(path, logPath, L".ini", DIAG_PATH_CHARS);
    HProfile profile = ProfileCreate();
    bool read = PathIsFile(path) && ProfileAddFile(profile, path);
    for (uint32_t row = 0; row < DIAG_ROWS; ++row) {
        const TestRow& test = s_testUi[row];
        hosts->counts[row] = 0;
        for (uint32_t i = 0; read && test.settingsKey && i < DIAG_MAX_HOSTS; ++i) {
            const wchar_t* host = ProfileGetString(profile, L"Hosts", test.settingsKey, nullptr, i);
            if (!host || !host[0])
                break;
            StrCopy(hosts->names[row][hosts->counts[row]++], host, DIAG_HOST_CHARS);
        }
        if (hosts->counts[row])
            continue;
        for (uint32_t i = 0; test.defaultHosts[i] && hosts->counts[row] < DIAG_MAX_HOSTS; ++i)
            StrCopy(hosts->names[row][hosts->counts[row]++], test.defaultHosts[i], DIAG_HOST_CHARS);
    }
    HandleClose(profile);
}

void IDiagLogPageBody(DiagLog* log, const char* reply, size_t bytes) {
    TArray<char> text;
    text.Set(reply, uint32_t(bytes));
    text.Add('\0');
    const char* open = StrStrIA(text.Ptr(), "<body>");
    const char* close = open ? StrStrIA(open + 6, "</body>") : nullptr;
    if (!close) {
        IDiagLogAppend(log, "Invalid http response\n");
        return;
    }
    IDiagLogAppendBytes(log, open + 6, size_t(close - open - 6));
    IDiagLogAppend(log, "\n\n");
}

const char* IDiagRowName(uint32_t row) {
    ASSERT(row < DIAG_ROWS);
    return s_testUi[row].name;
}

uint32_t IDiagOsClass(uint32_t platform, uint32_t major, uint32_t minor) {
    if (platform == VER_PLATFORM_WIN32_WINDOWS)
        return 0;
    if (platform != VER_PLATFORM_WIN32_NT)
        return 3;
    if (major <= 4)
        return 1;
    return major == 5 && minor == 0 ? 2 : 3;
}

bool IDiagRunCreate(DiagRun* run) {
    run->cancel = false;
    run->cancelEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    run->testEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    return run->cancelEvent && run->testEvent;
}

void IDiagRunDestroy(DiagRun* run) {
    if (run->cancelEvent)
        CloseHandle(run->cancelEvent);
    if (run->testEvent)
        CloseHandle(run->testEvent);
    run->cancelEvent = run->testEvent = nullptr;
}

void IDiagRunCancel(DiagRun* run) {
    run->cancel = true;
    SetEvent(run->cancelEvent);
}

void IDiagRunTests(DiagRun* run) {
    DiagLog* log = &run->log;
    IDiagLogAppend(log, "Tulvanic diagnostic utility [%u]\n\n", unsigned(ProductGetBuild()));
    OSVERSIONINFOEXA version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&version));
    IDiagLogAppend(log, "Windows version: %u.%u\nBuild %u\n%s\n\n", unsigned(version.dwMajorVersion),
                   unsigned(version.dwMinorVersion), unsigned(version.dwBuildNumber), version.szCSDVersion);
    uint32_t osClass = IDiagOsClass(version.dwPlatformId, version.dwMajorVersion, version.dwMinorVersion);

    for (uint32_t row = 0; row < DIAG_ROWS && !run->cancel; ++row) {
        Report(run, DIAG_MSG_ROW, row, 0);
        ASSERT_MSG(s_testUi[row].testIndex == row, "s_testUi[test].testIndex == test");
        Heading(log, s_testUi[row].name);
        uint32_t start = ExeClockMs();
        for (uint32_t host = 0; host < run->hosts.counts[row] && !run->cancel; ++host)
            RunTest(run, row, run->hosts.names[row][host], osClass);
        IDiagLogAppend(log, "Completed in %3.2f seconds\n\n", double(ExeClockMs() - start) / 1000.0);
        Report(run, DIAG_MSG_ROW, row, 1);
    }
    Heading(log, "Result");
    IDiagLogAppend(log, "Test %s\n<EOF>\n", run->cancel ? "canceled" : "complete");
    if (!IDiagLogWrite(log, run->logPath)) {
        LogMsgUnicode(2, L"Diag: the log '%s' could not be written", run->logPath);
        Report(run, DIAG_MSG_WRITE_FAILED, 0, 0);
    }
    if (run->cancel)
        Report(run, DIAG_MSG_DONE, 0, 0);
    else
        Report(run, DIAG_MSG_STATE, DIAG_STATE_DONE, 0);
}
