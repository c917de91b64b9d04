// Inside the network diagnostic utility: its log, its settings, the tests' run and the command
// runner, as the dialog (diagdlg.cpp), the tests (diagrun.cpp) and the runner (diagexec.cpp)
// share them. The utility is a native Windows program of its own within the client.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/lock.h"

const uint32_t DIAG_ROWS = 6;
const uint32_t DIAG_MAX_HOSTS = 4;
const uint32_t DIAG_HOST_CHARS = 128;
const uint32_t DIAG_PATH_CHARS = 260;

// Rows of the dialog, in the order the tests run.
const uint32_t DIAG_ROW_ADAPTERS = 0;
const uint32_t DIAG_ROW_CONNECTIONS = 1;
const uint32_t DIAG_ROW_ADDRESS = 2;
const uint32_t DIAG_ROW_SERVERS = 3;
const uint32_t DIAG_ROW_ROUTE = 4;
const uint32_t DIAG_ROW_DIRECTX = 5;

// What the tests report to the dialog, as window messages.
const uint32_t DIAG_MSG_DONE = 0x8000;   // cancelled: the dialog ends by itself
const uint32_t DIAG_MSG_ROW = 0x8001;    // (row, 1 complete or 0 testing)
const uint32_t DIAG_MSG_STATE = 0x8002;  // (button state)
const uint32_t DIAG_MSG_WRITE_FAILED = 0x8003;

// Button states.
const uint32_t DIAG_STATE_RUNNING = 0;
const uint32_t DIAG_STATE_CANCELING = 1;
const uint32_t DIAG_STATE_DONE = 2;

// --- The log (diaglog.cpp) ---

// 8-bit text that keeps a terminating zero after every append; any thread may append.
struct DiagLog {
    DiagLog();
    ~DiagLog();
    OsCritSect lock;
    TArray<char> text;
};

void IDiagLogAppend(DiagLog* log, const char* format, ...);
void IDiagLogAppendBytes(DiagLog* log, const char* bytes, size_t count);
// The text without its terminator, under the caller's care that nobody appends meanwhile.
const char* IDiagLogText(const DiagLog* log, size_t* bytes);

// Writes the log whole to `path`: "\n" becomes "\r\n", "\r" and zero bytes are dropped. False when
// the file cannot be opened or written.
bool IDiagLogWrite(DiagLog* log, const wchar_t* path);

// --- Settings ---

struct DiagHosts {
    wchar_t names[DIAG_ROWS][DIAG_MAX_HOSTS][DIAG_HOST_CHARS];
    uint32_t counts[DIAG_ROWS];
};

// The hosts of each row: those of the settings beside `logPath` where they name any, else the
// maker's. The command rows and the DirectX row have one empty host.
void IDiagReadHosts(const wchar_t* logPath, DiagHosts* hosts);

// --- The run (diagrun.cpp) ---

struct DiagRun;
typedef void (*DiagReportProc)(DiagRun* run, uint32_t message, uint32_t value1, uint32_t value2);

struct DiagRun {
    DiagLog log;
    DiagHosts hosts;
    wchar_t logPath[DIAG_PATH_CHARS];
    void* cancelEvent;  // manual reset
    void* testEvent;    // auto reset: an asynchronous step is done
    std::atomic<bool> cancel{false};
    DiagReportProc report;
    void* window;
};

// Makes the run's events; false when the system has none to give.
bool IDiagRunCreate(DiagRun* run);
void IDiagRunDestroy(DiagRun* run);

// Asks a running run to stop after its current host.
void IDiagRunCancel(DiagRun* run);

// The test thread's work: every row, then the log written; reports rows, the end and a failed write.
void IDiagRunTests(DiagRun* run);

// Logs the text between "<body>" and "</body>" (either case) of a web page's `bytes` bytes and a
// blank line, or "Invalid http response" when either is missing.
void IDiagLogPageBody(DiagLog* log, const char* reply, size_t bytes);

// The name a row shows.
const char* IDiagRowName(uint32_t row);

// The operating system's class for the route command: 0 Windows 9x, 1 NT 4 and older, 2 NT 5.0,
// 3 anything later.
uint32_t IDiagOsClass(uint32_t platform, uint32_t major, uint32_t minor);

// --- Commands (diagexec.cpp) ---

// The command line that runs `program` (with ".exe") of the system folder with `arguments`, its
// path quoted; false when the system folder is unknown.
bool IDiagSystemCommand(const char* program, const char* arguments, char* out, size_t chars);

// Runs `commandLine` hidden with its output and errors, line by line, appended to `target`; a set
// `cancelEvent` (may be null) ends it. Logs what fails, and a non-zero exit code.
void IDiagRunCommand(const char* commandLine, DiagLog* target, void* cancelEvent);
