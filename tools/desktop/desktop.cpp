// Holds the Wine desktop of a test run for as long as the run lasts; scripts/test starts it before
// any test and ends it by closing its standard input.
//
// Wine's desktop process keeps, on the desktop window, the X window through which every program
// clips and frees the cursor. When that process ends while programs still use the desktop, the
// desktop window lives on, naming an X window that is gone (or that a later program's X connection
// has taken over, and destroys when it ends): every program that clips or frees the cursor after
// that dies on an X error (BadWindow on X_UnmapWindow), and no desktop process is started again.
// Asking for the desktop here starts its process once, before any test could start a second one
// beside it, and using the desktop until the run ends keeps that process from quitting between two
// tests. The line it writes once the desktop is up is what scripts/test waits for; should the desktop
// process end anyway, it says so, with the process's exit code, where the run's digest shows it.
#include <windows.h>

#include <cstdio>

namespace {

// Returns once standard input is closed, which is the run telling this program to end.
DWORD WINAPI ReadToEnd(void* input) {
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(static_cast<HANDLE>(input), buffer, sizeof(buffer), &read, nullptr) && read)
        ;
    return 0;
}

}  // namespace

int main() {
    // The desktop process takes this program's standard handles: what it says on standard error (an
    // X error that ends it) goes where this program's output goes.
    SetStdHandle(STD_ERROR_HANDLE, GetStdHandle(STD_OUTPUT_HANDLE));
    DWORD desktopProcessId = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &desktopProcessId);
    HANDLE desktopProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, desktopProcessId);
    std::printf("desktop up: process %lu\n", desktopProcessId);
    std::fflush(stdout);

    HANDLE reader = CreateThread(nullptr, 0, ReadToEnd, GetStdHandle(STD_INPUT_HANDLE), 0, nullptr);
    if (!reader)
        return 1;
    HANDLE waits[] = {reader, desktopProcess};
    DWORD count = desktopProcess ? 2 : 1;
    if (WaitForMultipleObjects(count, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
        DWORD exitCode = 0;
        GetExitCodeProcess(desktopProcess, &exitCode);
        std::printf(
            "the desktop process ended (exit code %lu) while the tests ran: later programs that clip "
            "or free the cursor fail with BadWindow\n",
            exitCode);
        std::fflush(stdout);
        WaitForSingleObject(reader, INFINITE);
    }
    return 0;
}
