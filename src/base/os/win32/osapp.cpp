/*
 * Holds the application's name, flags and data folder. An empty s_dataDir means the folder is
 * undecided; the first OsSetDataDir or OsGetDataDir call settles it.
 */
#include "base/os/win32/osapp.h"

#include "base/os/win32/ospath.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"

namespace {

const size_t OS_APP_NAME_CHARS = 256;

char s_appName[OS_APP_NAME_CHARS] = "The application";
uint32_t s_appFlags;
wchar_t s_dataDir[MAX_PATH];

// Creates the data folder and the folders above it that are missing.
void CreateDataDir() {
    PathCreateDirectory(s_dataDir, PATH_DIR_ALL);
}

}  // namespace

void OsSetAppInfo(const char* name, uint32_t flags) {
    StrCopyA(s_appName, name, OS_APP_NAME_CHARS);
    s_appFlags = flags;
}

uint32_t OsGetAppFlags() {
    return s_appFlags;
}

void OsSetDataDir(const wchar_t* path) {
    if (s_dataDir[0])
        return;
    StrCopy(s_dataDir, path, MAX_PATH);
    CreateDataDir();
}

void OsGetDataDir(size_t chars, wchar_t* buffer) {
    if (!s_dataDir[0]) {
        PathGetProgramDir(s_dataDir, MAX_PATH);
        CreateDataDir();
    }
    // A short `buffer` cuts only the caller's copy; the kept folder stays whole for later calls.
    StrCopy(buffer, s_dataDir, chars);
}
