/*
 * Installs and uninstalls the product and decides whether the process has the rights to do so. The
 * admin check either passes, shows an error, or sets a file-wide flag that a later restart call
 * reads to start the executable again with elevation. An install verifies the image's signature
 * first, then performs a list of steps, then runs the patch; if the patch fails, the same list is
 * undone. Uninstalling finds the executable through the registry, builds the same kind of list and
 * only undoes it.
 */
#include "base/os/win32/install/install.h"

#include <windows.h>

#include <objbase.h>
#include <shlobj.h>

#include "base/rtl/assertion.h"
#include "base/os/win32/install/installint.h"
#include "base/os/win32/installreg.h"
#include "base/os/win32/osansi.h"
#include "base/os/win32/osident.h"
#include "base/os/win32/oslibrary.h"
#include "base/os/win32/ospatch.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/osreg.h"
#include "base/os/win32/ossign.h"
#include "base/os/win32/ossys.h"
#include "base/os/win32/ossysinfo.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

const wchar_t INSTALL_POLICY_KEY[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
const wchar_t INSTALL_ENABLE_LUA[] = L"EnableLUA";
// Packed as IInstallWindowsVersion packs it, major in the high byte and minor in the low: 6.2 is
// 0x0602.
const uint32_t INSTALL_WINDOWS_8 = 0x0602;

// Set when InstallCheckAdmin chooses a restart and never cleared; InstallRestartElevated does
// nothing without it.
bool s_restartElevated;

// The "EnableLUA" policy; 0 when it cannot be read.
uint32_t ReadEnableLua() {
    HKEY key = nullptr;
    LONG error = RegOpenKeyExW(HKEY_LOCAL_MACHINE, INSTALL_POLICY_KEY, 0, KEY_QUERY_VALUE, &key);
    if (error != ERROR_SUCCESS) {
        LogMsgUnicode(0, L"Failed to open registry key (%u): %s", unsigned(error), INSTALL_POLICY_KEY);
        return 0;
    }
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = sizeof(value);
    error = RegQueryValueExW(key, INSTALL_ENABLE_LUA, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    // A value of another type or size counts as unreadable too, in which case the logged error
    // code is 0.
    if (error != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value)) {
        LogMsgUnicode(0, L"Failed to read registry value(%u): %s", unsigned(error), INSTALL_ENABLE_LUA);
        return 0;
    }
    return value;
}

void ShowMessage(HWND owner, uint32_t textString, uint32_t captionString, UINT type) {
    wchar_t text[INSTALL_STRING_CHARS];
    wchar_t caption[INSTALL_STRING_CHARS];
    MessageBoxW(owner, InStrGetWide(textString, INSTALL_STRING_CHARS, text),
                InStrGetWide(captionString, INSTALL_STRING_CHARS, caption), type);
}

}  // namespace

// Major and minor share one number so that versions compare with a plain `<`: 6.1 gives 0x0601,
// which is above 5.1 at 0x0501.
uint32_t IInstallWindowsVersion() {
    OsSystemInfo info;
    OsGetSystemInfoBasic(&info);
    return uint32_t(info.osMajor) << 8 | info.osMinor;
}

// Before Vista the data lives in the executable's own folder; from Vista on, in a folder named
// after the game under the user's documents. The result is an empty string when the documents
// folder cannot be found, so callers must test for that.
void InstallGetUserDataPath(wchar_t* userDataPath, size_t chars) {
    ASSERT(userDataPath);
    ASSERT(chars);
    wchar_t path[MAX_PATH];
    if (IInstallWindowsVersion() < INSTALL_WINDOWS_VISTA) {
        PathGetExeName(path, MAX_PATH);
        IInstallFolderOf(path, MAX_PATH, path);
        StrCopy(userDataPath, path, chars);
        return;
    }
    if (!OsGetFolderPath(CSIDL_PERSONAL, MAX_PATH, path)) {
        userDataPath[0] = 0;
        return;
    }
    StrPrintf(userDataPath, chars, L"%s\\%s", path, IInStrGetLocalizedGameName());
}

bool OsGetFolderPath(int folder, size_t chars, wchar_t* dest) {
    ASSERT(dest);
    ASSERT(chars);
    using SHGetFolderPathProc = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPWSTR);
    // Static, so the library is loaded on the first call only and the handle is kept for later
    // ones.
    static HMODULE s_shfolder = OsLoadSystemLibrary(L"shfolder.dll");
    auto getFolderPath = OsGetProc<SHGetFolderPathProc>(s_shfolder, "SHGetFolderPathW");
    wchar_t path[MAX_PATH] = {};
    bool found = getFolderPath && SUCCEEDED(getFolderPath(nullptr, folder, nullptr, SHGFP_TYPE_CURRENT, path)) && path[0];
    if (!found) {
        PIDLIST_ABSOLUTE items = nullptr;
        // The older call takes a bare folder number, so flag bits such as CSIDL_FLAG_CREATE are
        // stripped; they have no effect on this route.
        if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, folder & ~CSIDL_FLAG_MASK, &items))) {
            found = SHGetPathFromIDListW(items, path) && path[0];
            CoTaskMemFree(items);
        }
    }
    // A path as long as the buffer is refused, because the terminator needs a place: 10 characters
    // need `chars` of at least 11. The caller gets an empty string, not a cut path.
    if (!found || StrLen(path) >= chars) {
        dest[0] = 0;
        return false;
    }
    StrCopy(dest, path, chars);
    return true;
}

// Takes all its inputs as arguments and reads no system state. For a non-member running an .exe,
// 6.1 with `enableLua` 1 gives a restart and with 0 a refusal, while 6.2 gives a restart either
// way. Without the .exe extension the answer is a refusal.
uint32_t IInstallAdminDecision(uint32_t major, uint32_t minor, bool member, uint32_t enableLua, bool isExe) {
    if (major <= 5 || member)
        return INSTALL_ADMIN_OK;
    if ((enableLua || (major << 8 | minor) >= INSTALL_WINDOWS_8) && isExe)
        return INSTALL_ADMIN_RESTART;
    return INSTALL_ADMIN_REFUSE;
}

bool InstallCheckAdmin() {
    uint32_t version = IInstallWindowsVersion();
    if ((version >> 8) <= 5)
        return true;
    bool member = OsIsAdmin();
    // The policy matters only to non-members, so members skip the read and its log messages.
    uint32_t enableLua = member ? 0 : ReadEnableLua();
    wchar_t exe[MAX_PATH];
    PathGetExeName(exe, MAX_PATH);
    bool isExe = StrCmpI(PathGetExtension(exe), L".exe") == 0;
    switch (IInstallAdminDecision(version >> 8, version & 0xFF, member, enableLua, isExe)) {
    case INSTALL_ADMIN_OK:
        return true;
    case INSTALL_ADMIN_RESTART:
        // No message here: false with the flag set leaves it to InstallRestartElevated to go on.
        s_restartElevated = true;
        return false;
    default:
        ShowMessage(nullptr, INSTALL_STR_CANNOT_CREATE, INSTALL_STR_PRODUCT_NAME, MB_OK | MB_ICONERROR);
        return false;
    }
}

void InstallRestartElevated() {
    if (!s_restartElevated)
        return;
    wchar_t exe[MAX_PATH];
    PathGetExeName(exe, MAX_PATH);
    if (!exe[0])
        return;
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof(execute);
    // InAnsiShellExecuteEx asserts this flag and the verb.
    execute.fMask = SEE_MASK_UNICODE;
    execute.lpVerb = L"runas";
    execute.lpFile = exe;
    // The new process gets this one's arguments without the program name, which `lpFile` already
    // supplies.
    execute.lpParameters = OsSkipProgramName(OsGetCommandLine());
    execute.nShow = SW_SHOWNORMAL;
    InAnsiShellExecuteEx(&execute);
}

bool InstallRun(const void* image, uint32_t bytes, const wchar_t* exePath, bool imageFlag) {
    ASSERT(image && bytes);
    ASSERT(exePath);
    // Must stay ahead of everything else, so that an image that fails verification leaves no step
    // to undo.
    if (!OsSignVerifyImage(image, bytes))
        return false;
    wchar_t running[MAX_PATH];
    PathGetExeName(running, MAX_PATH);
    wchar_t writePath[MAX_PATH];
    // Windows does not let a running executable be overwritten, so when the target is this very
    // program the image goes to a .tmp path beside it. The comparison ignores case, as file names
    // do.
    if (running[0] && StrCmpI(running, exePath) == 0)
        IInstallReplaceExtension(writePath, exePath, L".tmp");
    else
        StrCopy(writePath, exePath, MAX_PATH);

    CInstallList list;
    IInstallBuildList(&list, exePath, writePath, image, bytes, true);
    uint32_t scope = 0;
    if (!IInstallPerform(&list, &scope)) {
        LogMsgUnicode(2, L"Install: installing '%s' failed and was undone", exePath);
        return false;
    }
    // The patch gets `writePath`, where the image was written, which may be the .tmp path. If it
    // fails, `scope` as filled in by IInstallPerform tells the undo which installation to take
    // back.
    if (OsPatchRun(image, bytes, writePath, imageFlag))
        return true;
    IInstallUndoAll(&list, scope);
    return false;
}

void InstallUninstall() {
    const wchar_t* registryFolder = InstallGetRegistryFolder();
    wchar_t stored[MAX_PATH];
    uint32_t scope = 0;
    if (OsIsAdmin()) {
        // With rights the user's other programs lack, only the machine's record counts: any of
        // them can write the user's hive.
        HKEY key = OsRegOpenKey(HKEY_LOCAL_MACHINE, registryFolder, KEY_READ);
        OsRegGetString(key, L"Path", MAX_PATH, stored);
        OsRegCloseKey(key);
        scope = stored[0] ? INSTALL_SCOPE_MACHINE : 0;
    } else {
        InstallReadValue(MAX_PATH, stored, registryFolder, L"Path", &scope);
    }
    wchar_t exePath[MAX_PATH];
    // With no usable recorded path, nothing is removed, the registry keys stay and no message
    // appears.
    if (!stored[0] || !PathFromString(exePath, stored, MAX_PATH))
        return;

    // The registry is outside input: it decides which files go only where they are the product's.
    bool ownFiles = IInstallIsOwnExecutable(exePath);
    if (!ownFiles)
        LogMsgUnicode(2, L"Install: '%s' is not the product's executable beside its archive; its files stay", exePath);
    {
        CInstallList list;
        // There is no image to write, hence null and 0, and the write path is the executable
        // itself. `ownFiles` takes the place of the `true` that InstallRun passes.
        IInstallBuildList(&list, exePath, exePath, nullptr, 0, ownFiles);
        IInstallUndoAll(&list, scope);
    }
    // Both records go whatever `scope` says, and also when the files were left in place.
    OsRegDeleteKey(HKEY_LOCAL_MACHINE, registryFolder);
    OsRegDeleteKey(HKEY_CURRENT_USER, registryFolder);
    ShowMessage(OsWindowGetActive(), INSTALL_STR_UNINSTALLED, INSTALL_STR_PRODUCT_NAME, MB_OK);
}

BOOL InAnsiShellExecuteEx(SHELLEXECUTEINFOW* cmd) {
    ASSERT_MSG(cmd, "cmd");
    ASSERT_MSG(cmd->lpVerb, "cmd->lpVerb");
    ASSERT_MSG(cmd->fMask & SEE_MASK_UNICODE, "cmd->fMask & SEE_MASK_UNICODE");
    return ShellExecuteExW(cmd);
}
