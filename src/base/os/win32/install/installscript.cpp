// Deleting the running executable once it has ended: a running executable cannot delete itself,
// so a batch file waits for it to be gone, removes the emptied install folder and then itself; or,
// with administrator rights, the system does both at its next start.
#include <windows.h>

#include <shellapi.h>

#include "base/os/win32/install/install.h"
#include "base/os/win32/install/installint.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/osident.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osstr.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

const wchar_t INSTALL_SCRIPT_NAME[] = L"_uninkv$.bat";
// Delayed expansion is switched off first: where the user's settings switch it on, a '!' in a
// path would be expanded even between quotation marks.
const wchar_t INSTALL_SCRIPT_FORMAT[] = L"@setlocal DisableDelayedExpansion\r\n:l\r\ndel \"%s\"\r\nif exist \"%s\" goto l\r\n"
                                        L"rmdir \"%s\"\r\ndel \"%s\"\r\n";
const size_t INSTALL_SCRIPT_CHARS = 6 * MAX_PATH;

// Writes the script for `exePath` into the temporary folder and starts it at idle priority;
// failures are logged.
void RunDeleteScript(const wchar_t* exePath) {
    wchar_t temp[MAX_PATH];
    PathGetTempDir(temp, MAX_PATH);
    wchar_t script[MAX_PATH];
    StrPrintf(script, MAX_PATH, L"%s%s", temp, INSTALL_SCRIPT_NAME);
    char text[INSTALL_SCRIPT_CHARS * 2];
    if (!IInstallScriptText(text, sizeof(text), exePath, script)) {
        LogMsgUnicode(2, L"Install: no script can delete '%s'", exePath);
        return;
    }
    HANDLE file = OsCreateFile(script, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        LogMsgUnicode(2, L"Install: cannot create '%s' [%u]", script, unsigned(GetLastError()));
        return;
    }
    DWORD bytes = DWORD(StrLenA(text));
    DWORD written = 0;
    bool complete = WriteFile(file, text, bytes, &written, nullptr) && written == bytes;
    CloseHandle(file);
    if (!complete) {
        LogMsgUnicode(2, L"Install: cannot write '%s' [%u]", script, unsigned(GetLastError()));
        return;
    }
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    execute.fMask = SEE_MASK_UNICODE | SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NO_CONSOLE;
    execute.lpVerb = L"open";
    execute.lpFile = script;
    execute.lpDirectory = temp;
    execute.nShow = SW_HIDE;
    if (!InAnsiShellExecuteEx(&execute) || !execute.hProcess) {
        LogMsgUnicode(2, L"Install: cannot start '%s' [%u]", script, unsigned(GetLastError()));
        return;
    }
    SetPriorityClass(execute.hProcess, IDLE_PRIORITY_CLASS);
    CloseHandle(execute.hProcess);
}

}  // namespace

bool IInstallScriptQuote(wchar_t* dst, size_t chars, const wchar_t* path) {
    size_t at = 0;
    for (; *path; ++path) {
        wchar_t ch = *path;
        if (ch == L'"' || ch < L' ')
            return false;
        // '%' is the one character that still means something between quotation marks.
        size_t need = ch == L'%' ? 2 : 1;
        if (at + need >= chars)
            return false;
        if (ch == L'%')
            dst[at++] = L'%';
        dst[at++] = ch;
    }
    if (at >= chars)
        return false;
    dst[at] = 0;
    return true;
}

bool IInstallScriptText(char* dst, size_t chars, const wchar_t* exePath, const wchar_t* scriptPath) {
    wchar_t folder[MAX_PATH];
    IInstallFolderOf(folder, MAX_PATH, exePath);

    const size_t QUOTED_CHARS = 2 * MAX_PATH;
    wchar_t exe[QUOTED_CHARS];
    wchar_t dirQuoted[QUOTED_CHARS];
    wchar_t script[QUOTED_CHARS];
    if (!IInstallScriptQuote(exe, QUOTED_CHARS, exePath) || !IInstallScriptQuote(dirQuoted, QUOTED_CHARS, folder) ||
        !IInstallScriptQuote(script, QUOTED_CHARS, scriptPath))
        return false;
    wchar_t text[INSTALL_SCRIPT_CHARS];
    if (size_t(StrPrintf(text, INSTALL_SCRIPT_CHARS, INSTALL_SCRIPT_FORMAT, exe, exe, dirQuoted, script)) + 1 >=
        INSTALL_SCRIPT_CHARS)
        return false;
    // A character the code page lacks would turn into '?', a wildcard that del would expand.
    OsStrToAnsi(dst, text, uint32_t(chars));
    wchar_t back[INSTALL_SCRIPT_CHARS];
    OsStrToWide(back, dst, INSTALL_SCRIPT_CHARS);
    return StrCmp(back, text) == 0;
}

void IInstallDeleteWhenEnded(const wchar_t* exePath) {
    if (!OsIsAdmin()) {
        RunDeleteScript(exePath);
        return;
    }
    // A script in the user's temporary folder could be changed by the user's other programs while
    // it runs with these rights: the system deletes the program, then its folder if empty.
    wchar_t folder[MAX_PATH];
    IInstallFolderOf(folder, MAX_PATH, exePath);
    if (!MoveFileExW(exePath, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) ||
        !MoveFileExW(folder, nullptr, MOVEFILE_DELAY_UNTIL_REBOOT))
        LogMsgUnicode(2, L"Install: cannot have '%s' deleted at the next start [%u]", exePath,
                      unsigned(GetLastError()));
}
