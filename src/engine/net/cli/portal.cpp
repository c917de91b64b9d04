// The login-client library bridge of portal.h. The library is code that reaches the machine by
// download: the copy on disk is verified against the archive's bytes while a handle that refuses
// writers holds it, and only then loaded, by its full path.
#include "engine/net/cli/portal.h"

#include <windows.h>

#include <cstring>

#include "base/os/win32/exe/exelookup.h"
#include "base/os/win32/osexcept.h"
#include "base/os/win32/osident.h"
#include "base/os/win32/ospath.h"
#include "base/os/win32/ossysinfo.h"
#include "base/rtl/assertion.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"

namespace {

const wchar_t PORTAL_DLL_NAME[] = L"KvLoginClient.dll";
const wchar_t PORTAL_TEMP_PREFIX[] = L"KvA";
const uint32_t PORTAL_DEFAULT_PORT = 6112;
const uint32_t PORTAL_PARAMS_PORT = 6600;

const char* const s_procNames[] = {
    "PortalInitialize",       "PortalInitializeWithParams", "PortalStartCleanup", "PortalDestroy",
    "PortalRegisterNotify",   "PortalLogin",                "PortalLoginSecondaryAuth", "PortalGetUserId",
    "PortalListGameAccounts", "PortalRequestGameToken",     "PortalCancelLogin",  "PortalGetGameAccountList",
};
static_assert(sizeof(s_procNames) / sizeof(s_procNames[0]) * sizeof(void*) == sizeof(PortalApi),
              "one name per bound function");

struct PortalState {
    HMODULE module = nullptr;
    PortalApi api = {};
    wchar_t path[MAX_PATH] = {};
    bool temporary = false;
    const wchar_t* testFolder = nullptr;
    int32_t testAdmin = -1;
};

PortalState& State() {
    static PortalState s_state;
    return s_state;
}

bool IsAdmin() {
    PortalState& state = State();
    if (state.testAdmin >= 0)
        return state.testAdmin != 0;
    OsSystemInfo info;
    OsGetSystemInfoBasic(&info);
    // Before Vista every user may write beside the program.
    if (info.osMajor < 6)
        return true;
    return OsIsAdmin();
}

// The folder the library goes into, with a trailing separator.
void TargetFolder(wchar_t* folder) {
    PortalState& state = State();
    if (state.testFolder) {
        StrCopy(folder, state.testFolder, MAX_PATH);
        return;
    }
    PathGetExeName(folder, MAX_PATH);
    *const_cast<wchar_t*>(PathGetFileName(folder)) = 0;
}

// Copies that an earlier run could not delete. The system names temporary files ".tmp", so those
// are looked for beside the ".dll" names.
void DeleteLeftovers() {
    wchar_t temp[MAX_PATH];
    PathGetTempDir(temp, MAX_PATH);
    for (const wchar_t* extension : {L"dll", L"tmp"}) {
        wchar_t pattern[MAX_PATH];
        StrPrintf(pattern, MAX_PATH, L"%s%s*.%s", temp, PORTAL_TEMP_PREFIX, extension);
        TArray<PathFindRecord> found;
        PathFindFiles(&found, pattern, PATH_FIND_FILE);
        for (const PathFindRecord& record : found)
            PathDeleteFile(record.path);
    }
}

// The whole contents of `file` compared with the archive's bytes by size and CRC-32.
bool HoldsExactly(HANDLE file, uint32_t bytes, uint32_t crc) {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart != LONGLONG(bytes))
        return false;
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return false;
    uint32_t have = 0;
    uint8_t buffer[16384];
    for (uint32_t done = 0; done < bytes;) {
        DWORD read = 0;
        DWORD want = bytes - done < sizeof(buffer) ? DWORD(bytes - done) : DWORD(sizeof(buffer));
        if (!ReadFile(file, buffer, want, &read, nullptr) || !read)
            return false;
        have = CrcCompute(have, buffer, read);
        done += read;
    }
    return have == crc;
}

bool WriteAll(HANDLE file, const void* data, uint32_t bytes) {
    LARGE_INTEGER start = {};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return false;
    DWORD written = 0;
    if (bytes && (!WriteFile(file, data, bytes, &written, nullptr) || written != bytes))
        return false;
    return SetEndOfFile(file) != FALSE;
}

// Makes `path` hold exactly the library's bytes; answers the error of a refused creation in
// `*error`. An existing copy with exactly those bytes is kept as it is.
bool WriteCopy(const wchar_t* path, DWORD disposition, const void* data, uint32_t bytes, uint32_t crc,
               DWORD* error) {
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = GetLastError();
        return false;
    }
    bool ready = HoldsExactly(file, bytes, crc) || WriteAll(file, data, bytes);
    CloseHandle(file);
    *error = ready ? 0 : ERROR_WRITE_FAULT;
    return ready;
}

// Opens the copy so that nobody can change, move or delete it, and checks it once more; the
// handle stays open until the library is loaded from it.
HANDLE HoldVerified(const wchar_t* path, uint32_t bytes, uint32_t crc) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    if (HoldsExactly(file, bytes, crc))
        return file;
    CloseHandle(file);
    LogMsg(2, "Portal .dll copy '%S' does not match the archive", path);
    return nullptr;
}

// Writes the copy and answers the held, verified handle; `*fatal` when the program folder is
// refused to a user without administrator rights.
HANDLE PlaceCopy(const void* data, uint32_t bytes, bool* fatal) {
    PortalState& state = State();
    uint32_t crc = CrcCompute(0, data, bytes);
    wchar_t folder[MAX_PATH];
    TargetFolder(folder);
    StrPrintf(state.path, MAX_PATH, L"%s%s", folder, PORTAL_DLL_NAME);
    state.temporary = false;
    DWORD error = 0;
    if (WriteCopy(state.path, OPEN_ALWAYS, data, bytes, crc, &error))
        return HoldVerified(state.path, bytes, crc);
    if (error == ERROR_ACCESS_DENIED && !IsAdmin()) {
        *fatal = true;
        return nullptr;
    }
    wchar_t temp[MAX_PATH];
    PathGetTempDir(temp, MAX_PATH);
    if (!GetTempFileNameW(temp, PORTAL_TEMP_PREFIX, 0, state.path))
        return nullptr;
    state.temporary = true;
    // The temporary copy keeps the access list it inherits: other users have no business with it.
    if (!WriteCopy(state.path, OPEN_EXISTING, data, bytes, crc, &error))
        return nullptr;
    return HoldVerified(state.path, bytes, crc);
}

bool Bind(PortalState* state) {
    FARPROC* procs = reinterpret_cast<FARPROC*>(&state->api);
    for (size_t i = 0; i < sizeof(s_procNames) / sizeof(s_procNames[0]); ++i) {
        procs[i] = GetProcAddress(state->module, s_procNames[i]);
        if (!procs[i]) {
            LogMsg(2, "Portal function %s not found in DLL", s_procNames[i]);
            return false;
        }
    }
    return true;
}

void UnloadModule(void* param) {
    FreeLibrary(static_cast<HMODULE>(param));
}

void Forget(PortalState* state) {
    if (state->temporary)
        PathDeleteFile(state->path);
    state->module = nullptr;
    state->api = PortalApi();
    state->path[0] = 0;
    state->temporary = false;
}

}  // namespace

uint32_t PortalLoadDll(const wchar_t* portalOption, bool* fatal) {
    ASSERT(fatal);
    PortalState& state = State();
    ASSERT(!state.module);
    *fatal = false;
    OsSystemInfo info;
    OsGetSystemInfoBasic(&info);
    if (info.osMajor < 5 || (info.osMajor == 5 && info.osMinor == 0)) {
        LogMsg(2, "Portal not supported on this version of Windows (%u)", uint32_t(info.osMajor));
        return PORTAL_LOAD_UNSUPPORTED;
    }
    DeleteLeftovers();

    HFile archived = FileOpenId(PORTAL_ARCHIVE_FILE_ID, FILE_OPEN_READ, nullptr);
    if (!archived)
        return PORTAL_LOAD_NO_FILE;
    uint32_t bytes = 0;
    const void* data = FileLockData(archived, &bytes);
    HANDLE held = bytes ? PlaceCopy(data, bytes, fatal) : nullptr;
    FileUnlockData(archived, data);
    HandleClose(archived);
    if (!held) {
        if (state.temporary)
            PathDeleteFile(state.path);
        state.temporary = false;
        return PORTAL_LOAD_NO_COPY;
    }

    state.module = LoadLibraryExW(state.path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    DWORD loadError = GetLastError();
    CloseHandle(held);
    if (!state.module) {
        LogMsg(2, "Failed to load Portal .dll '%S' err=%u", state.path, uint32_t(loadError));
        Forget(&state);
        return PORTAL_LOAD_FAILED;
    }
    if (!Bind(&state)) {
        OsCallGuarded(UnloadModule, state.module);
        Forget(&state);
        return PORTAL_LOAD_MISSING_PROC;
    }

    if (portalOption && portalOption[0]) {
        LogMsg(1, "Using Portal DLL %S with %u, %u, %S", state.path, ProductGetProgramId(), 0u, portalOption);
        ExeSockAddr address = {};
        ExeAddrParse(&address, portalOption, PORTAL_PARAMS_PORT);
        state.api.initializeWithParams(ProductGetProgramId(), 0, &address, PORTAL_PARAMS_PORT,
                                       ProductGetGameCode());
    } else {
        state.api.initialize(PORTAL_DEFAULT_PORT);
    }
    return PORTAL_LOAD_OK;
}

const PortalApi* PortalGet() {
    PortalState& state = State();
    return state.module ? &state.api : nullptr;
}

void PortalUnload() {
    PortalState& state = State();
    if (!state.module)
        return;
    state.api.destroy();
    SetLastError(0);
    if (!OsCallGuarded(UnloadModule, state.module)) {
        DWORD error = GetLastError();
        if (error) {
            char line[MAX_PATH + 64];
            StrPrintfA(line, sizeof(line), "Failed to unload Portal .dll '%S' err=%u\n", state.path, uint32_t(error));
            OutputDebugStringA(line);
            LogMsg(2, "Failed to unload Portal .dll '%S' err=%u", state.path, uint32_t(error));
        }
    }
    Forget(&state);
}

void PortalTestSetFolder(const wchar_t* folder) {
    State().testFolder = folder;
}

void PortalTestSetAdmin(int32_t admin) {
    State().testAdmin = admin;
}
