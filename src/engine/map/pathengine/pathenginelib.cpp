// Implements pathenginelib.h and the library hook of pathengine.h over the Windows loader.
#include "engine/map/pathengine/pathenginelib.h"

#include <windows.h>

#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "engine/map/pathengine/pathengine.h"

namespace {

const wchar_t LIBRARY_FILE[] = L"PathEngine.dll";
const uint32_t ENTRY_ORDINAL = 1;

wchar_t s_testPath[MAX_PATH];

}  // namespace

bool PathEngineLibLoad(void** module, PeEntryProc* entry) {
    *module = nullptr;
    *entry = nullptr;
    wchar_t path[MAX_PATH];
    if (s_testPath[0]) {
        StrCopy(path, s_testPath, MAX_PATH);
    } else {
        // The program's own outside library: by full path from its folder, never by a search.
        PathGetProgramDir(path, MAX_PATH);
        if (StrLen(path) + StrLen(LIBRARY_FILE) >= MAX_PATH)
            return false;
        StrCat(path, LIBRARY_FILE, MAX_PATH);
    }
    HMODULE loaded = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!loaded)
        return false;
    auto proc = reinterpret_cast<PeEntryProc>(
        reinterpret_cast<void*>(GetProcAddress(loaded, MAKEINTRESOURCEA(ENTRY_ORDINAL))));
    if (!proc) {
        FreeLibrary(loaded);
        return false;
    }
    *module = loaded;
    *entry = proc;
    return true;
}

void PathEngineLibUnload(void* module) {
    FreeLibrary(static_cast<HMODULE>(module));
}

void PathEngineTestSetLibrary(const wchar_t* path) {
    s_testPath[0] = 0;
    if (path)
        StrCopy(s_testPath, path, MAX_PATH);
}
