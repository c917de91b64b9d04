// The command runner of diagint.h: outside programs of the system folder, run hidden with their
// output and errors gathered line by line into a log.
#include <windows.h>

#include <cstdio>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/str.h"
#include "engine/net/diaglib/diagint.h"

namespace {

const uint32_t READ_BYTES = 8192;
const uint32_t COMMAND_CHARS = 1024;

enum Pipe { PIPE_INPUT, PIPE_OUTPUT, PIPE_ERROR, PIPES };

struct Reader {
    HANDLE pipe;
    DiagLog* target;
};

// "%s() failed %u\n%s": what failed, its error and the system's text for it.
void LogFailure(DiagLog* target, const char* what, DWORD error) {
    char text[512] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text, sizeof(text),
                   nullptr);
    IDiagLogAppend(target, "%s() failed %u\n%s", what, unsigned(error), text);
}

// Appends what a pipe delivers, whole lines at a time; a full buffer without a line end goes whole.
uint32_t ReadPipe(ExeThread* thread) {
    Reader* reader = reinterpret_cast<Reader*>(thread->m_param);
    char buffer[READ_BYTES];
    DWORD held = 0;
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(reader->pipe, buffer + held, READ_BYTES - held, &read, nullptr) || !read)
            break;
        held += read;
        DWORD lineEnd = held;
        while (lineEnd && buffer[lineEnd - 1] != '\n')
            --lineEnd;
        if (!lineEnd && held == READ_BYTES)
            lineEnd = held;
        if (!lineEnd)
            continue;
        IDiagLogAppendBytes(reader->target, buffer, lineEnd);
        MoveMemory(buffer, buffer + lineEnd, held - lineEnd);
        held -= lineEnd;
    }
    if (held)
        IDiagLogAppendBytes(reader->target, buffer, held);
    return 0;
}

}  // namespace

bool IDiagSystemCommand(const char* program, const char* arguments, char* out, size_t chars) {
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, MAX_PATH);
    if (!length || length >= MAX_PATH)
        return false;
    // The path is quoted: a system folder may hold blanks.
    StrPrintfA(out, chars, "\"%s\\%s.exe\" %s", folder, program, arguments);
    return true;
}

void IDiagRunCommand(const char* commandLine, DiagLog* target, void* cancelEvent) {
    IDiagLogAppend(target, "*--> %s <--*\n", commandLine);
    HANDLE ours[PIPES] = {};
    HANDLE theirs[PIPES] = {};
    HANDLE process = nullptr;
    HANDLE readers[2] = {};
    Reader readerState[2] = {};
    HANDLE self = GetCurrentProcess();
    bool ready = true;
    for (uint32_t pipe = 0; pipe < PIPES && ready; ++pipe) {
        HANDLE read = nullptr;
        HANDLE write = nullptr;
        if (!CreatePipe(&read, &write, nullptr, 0)) {
            LogFailure(target, "CreatePipe", GetLastError());
            ready = false;
            break;
        }
        // The child reads its input and writes its output: only its ends are made inheritable.
        ours[pipe] = pipe == PIPE_INPUT ? write : read;
        HANDLE child = pipe == PIPE_INPUT ? read : write;
        if (!DuplicateHandle(self, child, self, &theirs[pipe], 0, TRUE, DUPLICATE_SAME_ACCESS)) {
            LogFailure(target, "DupHandle", GetLastError());
            ready = false;
        }
        CloseHandle(child);
    }
    bool endedByItself = false;
    DWORD exitCode = 0;
    if (ready) {
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_HIDE;
        startup.hStdInput = theirs[PIPE_INPUT];
        startup.hStdOutput = theirs[PIPE_OUTPUT];
        startup.hStdError = theirs[PIPE_ERROR];
        PROCESS_INFORMATION info = {};
        char line[COMMAND_CHARS];
        StrCopyA(line, commandLine, COMMAND_CHARS);
        if (CreateProcessA(nullptr, line, nullptr, nullptr, TRUE, CREATE_SUSPENDED | NORMAL_PRIORITY_CLASS, nullptr,
                           nullptr, &startup, &info)) {
            process = info.hProcess;
            ResumeThread(info.hThread);
            CloseHandle(info.hThread);
        } else {
            LogFailure(target, "Exec", GetLastError());
        }
    }
    for (HANDLE& handle : theirs) {
        if (handle)
            CloseHandle(handle);
        handle = nullptr;
    }
    if (ours[PIPE_INPUT]) {
        CloseHandle(ours[PIPE_INPUT]);
        ours[PIPE_INPUT] = nullptr;
    }
    if (process) {
        for (uint32_t i = 0; i < 2; ++i) {
            readerState[i] = {ours[PIPE_OUTPUT + i], target};
            readers[i] = ExeThreadCreate(ReadPipe, reinterpret_cast<uintptr_t>(&readerState[i]), L"Reader");
        }
        HANDLE waits[2] = {process, cancelEvent};
        DWORD waited = WaitForMultipleObjects(cancelEvent ? 2 : 1, waits, FALSE, INFINITE);
        if (waited == WAIT_OBJECT_0) {
            endedByItself = GetExitCodeProcess(process, &exitCode) != FALSE;
        } else {
            if (waited != WAIT_OBJECT_0 + 1)
                IDiagLogAppend(target, "'%s' failed to end\n", commandLine);
            TerminateProcess(process, 1);
            WaitForSingleObject(process, INFINITE);
        }
        for (HANDLE reader : readers)
            ExeThreadWait(reader);
        if (endedByItself && exitCode)
            IDiagLogAppend(target, "'%s' exit code %d", commandLine, int(exitCode));
        CloseHandle(process);
    }
    for (HANDLE handle : ours) {
        if (handle)
            CloseHandle(handle);
    }
}
