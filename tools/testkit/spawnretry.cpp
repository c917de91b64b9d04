/*
 * Replaces the addresses through which this program calls CreateProcessA and CreateProcessW with
 * wrappers that repeat a failed start. The import table of the running executable is searched for
 * each function's slot, the slot is overwritten, and the address it held is kept for the wrapper
 * to call. Calls that do not go through the executable's own import table are unaffected.
 */
#include "testkit/spawnretry.h"

#include <windows.h>

#include <cstring>

namespace {

const int START_ATTEMPTS = 5;
const DWORD START_RETRY_PAUSE_MS = 50;

// The addresses taken out of the import slots. The wrappers call through these, since a call by
// name would go through the changed slot and come back to the wrapper.
decltype(&CreateProcessA) s_createProcessA;
decltype(&CreateProcessW) s_createProcessW;

// Passes the same arguments to every attempt and returns the result of the last one. Five failures
// in a row add 5 x 50 = 250 ms of pauses.
template <typename Start, typename... Arguments>
BOOL StartRetrying(Start start, Arguments... arguments) {
    BOOL started = FALSE;
    for (int attempt = 1; attempt <= START_ATTEMPTS; ++attempt) {
        started = start(arguments...);
        // Other errors, such as a missing file, would only repeat, so they go back to the caller
        // at once.
        if (started || GetLastError() != ERROR_INTERNAL_ERROR)
            break;
        Sleep(START_RETRY_PAUSE_MS);
    }
    return started;
}

// Signature and calling convention must match CreateProcessA exactly, because callers reach this
// through a slot typed for that function.
BOOL WINAPI CreateProcessARetrying(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                   LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                                   LPPROCESS_INFORMATION information) {
    return StartRetrying(s_createProcessA, application, commandLine, processAttributes, threadAttributes,
                         inheritHandles, flags, environment, directory, startup, information);
}

BOOL WINAPI CreateProcessWRetrying(LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD flags,
                                   LPVOID environment, LPCWSTR directory, LPSTARTUPINFOW startup,
                                   LPPROCESS_INFORMATION information) {
    return StartRetrying(s_createProcessW, application, commandLine, processAttributes, threadAttributes,
                         inheritHandles, flags, environment, directory, startup, information);
}

// The import slot through which this program calls `name` of kernel32.dll, or null.
void** ImportSlot(const char* name) {
    // A null name gives the executable's own module, whose load address is the base for all the
    // relative addresses below.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return nullptr;
    // The descriptor array ends with an entry whose Name is 0.
    for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); library->Name;
         ++library) {
        if (lstrcmpiA(reinterpret_cast<const char*>(base + library->Name), "kernel32.dll") != 0)
            continue;
        // Two parallel arrays: the first still holds the imported names, while the loader has
        // overwritten the second with function addresses. The same index in both means the same
        // function.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + library->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal has no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) == 0)
                return reinterpret_cast<void**>(&slots->u1.Function);
        }
    }
    return nullptr;
}

// Points the import slot of `name` at `replacement`; answers what it pointed at before.
void* Redirect(const char* name, void* replacement) {
    void** slot = ImportSlot(name);
    if (!slot)
        return nullptr;
    // The page of the slot may be read-only, so it is made writable for the change and then given
    // its former protection back.
    DWORD protection = 0;
    VirtualProtect(slot, sizeof(*slot), PAGE_READWRITE, &protection);
    void* original = *slot;
    *slot = replacement;
    VirtualProtect(slot, sizeof(*slot), protection, &protection);
    return original;
}

}  // namespace

void TestRetryFailedProcessStarts() {
    // A second call would find the wrapper in the slot and save it as the original, and the
    // wrapper would then call itself without end. A null answer means the program does not import
    // the function, and nothing is changed.
    if (void* original = Redirect("CreateProcessA", reinterpret_cast<void*>(&CreateProcessARetrying)))
        s_createProcessA = reinterpret_cast<decltype(&CreateProcessA)>(original);
    if (void* original = Redirect("CreateProcessW", reinterpret_cast<void*>(&CreateProcessWRetrying)))
        s_createProcessW = reinterpret_cast<decltype(&CreateProcessW)>(original);
}
