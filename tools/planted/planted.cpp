// A library planted beside a program under the name of one of Windows' own, for the tests that
// show the program never takes it: loaded, it leaves "<its file name>.loaded" in the current
// folder.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(instance, path, MAX_PATH);
    if (!length || length + 8 > MAX_PATH)
        return TRUE;
    lstrcatW(path, L".loaded");
    const wchar_t* name = path;
    for (const wchar_t* ch = path; *ch; ++ch) {
        if (*ch == L'\\' || *ch == L'/')
            name = ch + 1;
    }
    CloseHandle(CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    return TRUE;
}
