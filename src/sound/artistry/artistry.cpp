// Implements the adaptive-music library binding of artistry.h over the Windows loader.
#include "sound/artistry/artistry.h"

#include <windows.h>

#include <cstring>

#include "base/os/win32/osreg.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

// Const arrays at namespace scope are local to their file by default. The extern declarations in
// the header give these two external linkage, so the header has to be included above them.
const wchar_t MUSIC_LIBRARY_FILE[] = L"ds_Kestravel.dll";
const wchar_t MUSIC_LIBRARY_VENDOR[] = L"Artistry";

namespace {

const size_t PATH_CHARS = 512;

typedef int(__cdecl* InitializeProc)();
typedef void(__cdecl* DestroyProc)();
typedef void(__cdecl* SetLoggingProc)(void* sink);
typedef int(__cdecl* StartProc)(const int32_t* params);
typedef void(__cdecl* StopProc)();
typedef int(__cdecl* GetFormatProc)(SndWaveFormat* format);
typedef uint32_t(__cdecl* GetDataProc)(void* buffer, uint32_t bytes);
typedef int32_t(__cdecl* GetVolumeProc)(uint32_t instance);

// The entry points, bound by name in this order.
const char* const PROC_NAMES[] = {"ArtistryInitialize", "ArtistryDestroy", "ArtistrySetLogging",
                                  "ArtistryStart",      "ArtistryStop",    "ArtistryGetFormat",
                                  "ArtistryGetData",    "ArtistryGetVolume"};
const size_t PROCS = sizeof(PROC_NAMES) / sizeof(PROC_NAMES[0]);

// MusicLibraryLoad fills this through a void* array, so the members must stand in the order of
// PROC_NAMES; a swapped pair would still compile and then call the wrong function. The pointers
// are null while no library is loaded, which MusicLibraryStart and MusicLibraryUnload test for.
struct Instance {
    InitializeProc initialize;
    DestroyProc destroy;
    SetLoggingProc setLogging;
    StartProc start;
    StopProc stop;
    GetFormatProc getFormat;
    GetDataProc getData;
    GetVolumeProc getVolume;
};
static_assert(sizeof(Instance) == PROCS * sizeof(void*), "one pointer per entry point");

HMODULE s_module;
Instance s_instance;
// The id of the running instance, 0 when there is none. The calls that take an id compare it with
// this first, so a stale id does not reach the library.
uint32_t s_current;
// Kept across MusicLibraryUnload, so an id from an earlier load does not match an instance started
// later, short of a full wrap of the counter.
uint32_t s_lastId;
uint32_t s_status;

// The folder comes from the registry, which anyone with access to it may write: only an absolute
// folder on a local drive is loaded from, never a share, a device path or a relative one.
bool IsLocalAbsoluteFolder(const wchar_t* path) {
    if (!((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')))
        return false;
    if (path[1] != L':' || (path[2] != L'\\' && path[2] != L'/'))
        return false;
    // Walks the parts after the drive and its separator. "D:\a\..\b" fails at its second part; an
    // empty part, as a doubled separator makes, passes.
    for (const wchar_t* part = path + 3; *part;) {
        const wchar_t* end = part;
        while (*end && *end != L'\\' && *end != L'/')
            ++end;
        if (end - part == 2 && part[0] == L'.' && part[1] == L'.')
            return false;
        if (wcschr(L":*?\"<>|", *part) || (end > part && wmemchr(part, L':', size_t(end - part))))
            return false;
        part = *end ? end + 1 : end;
    }
    return true;
}

}  // namespace

int MusicLibraryLoad() {
    s_status = MUSIC_LIBRARY_NO_PATH;
    wchar_t folder[PATH_CHARS];
    OsRegGetProgramString(MUSIC_LIBRARY_VENDOR, L"MusicPath", folder, PATH_CHARS);
    if (!folder[0])
        return 0;
    // Set ahead of the checks, so that each early return below leaves this status behind.
    s_status = MUSIC_LIBRARY_UNUSABLE;
    if (!IsLocalAbsoluteFolder(folder)) {
        LogMsg(2, "Music library: MusicPath '%S' is not an absolute local folder", folder);
        return 0;
    }
    size_t length = StrLen(folder);
    bool separator = folder[length - 1] == L'\\' || folder[length - 1] == L'/';
    wchar_t path[PATH_CHARS];
    // The file name has 16 characters, so the longest folder accepted has 494: 494 + 1 + 16 is
    // 511, and the terminator fills the 512th place. The separator is counted even when the folder
    // already ends in one.
    if (length + 1 + StrLen(MUSIC_LIBRARY_FILE) >= PATH_CHARS)
        return 0;
    StrCopy(path, folder, PATH_CHARS);
    if (!separator) {
        StrCopy(path + length, L"\\", PATH_CHARS - length);
        ++length;
    }
    StrCopy(path + length, MUSIC_LIBRARY_FILE, PATH_CHARS - length);

    // By full path; the library's own imports come from its folder.
    s_module = LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!s_module)
        return 0;
    void** procs = reinterpret_cast<void**>(&s_instance);
    for (size_t i = 0; i < PROCS; ++i) {
        procs[i] = reinterpret_cast<void*>(GetProcAddress(s_module, PROC_NAMES[i]));
        if (!procs[i]) {
            LogMsg(2, "Music library: %S lacks %s", path, PROC_NAMES[i]);
            // Some pointers are bound by now. Unloading zeroes them, so a later MusicLibraryStart
            // finds no start function and answers 0.
            MusicLibraryUnload();
            return 0;
        }
    }
    if (!s_instance.initialize()) {
        MusicLibraryUnload();
        return 0;
    }
    s_status = MUSIC_LIBRARY_READY;
    return 1;
}

// Also serves a partly bound library and one that is not loaded, so a second call in a row changes
// nothing. Destroy has to run before FreeLibrary, because its code lies in the module.
void MusicLibraryUnload() {
    if (s_instance.destroy)
        s_instance.destroy();
    memset(&s_instance, 0, sizeof(s_instance));
    s_current = 0;
    if (s_module) {
        FreeLibrary(s_module);
        s_module = nullptr;
    }
    if (s_status != MUSIC_LIBRARY_UNUSABLE)
        s_status = MUSIC_LIBRARY_NO_PATH;
}

uint32_t MusicLibraryStart(const int32_t params[MUSIC_LIBRARY_PARAMS]) {
    if (!s_instance.start || !s_instance.start(params))
        return 0;
    s_status = MUSIC_LIBRARY_RUNNING;
    // Ids wrap past 0, which means none.
    if (!++s_lastId)
        ++s_lastId;
    s_current = s_lastId;
    return s_current;
}

void MusicLibraryStop(uint32_t instance) {
    if (!instance || instance != s_current)
        return;
    // A matching id means an instance was started and the library has not been unloaded since, so
    // the pointer is expected to be bound.
    ASSERT_MSG(s_instance.stop, "s_instance.stop");
    s_instance.stop();
    s_current = 0;
    s_status = MUSIC_LIBRARY_READY;
}

int MusicLibraryGetFormat(uint32_t instance, SndWaveFormat* format) {
    if (!instance || instance != s_current)
        return 0;
    ASSERT_MSG(s_instance.getFormat, "s_instance.getFormat");
    return s_instance.getFormat(format) ? 1 : 0;
}

uint32_t MusicLibraryGetData(uint32_t instance, void* buffer, uint32_t bytes) {
    if (!instance || instance != s_current)
        return 0;
    ASSERT_MSG(s_instance.getData, "s_instance.getData");
    uint8_t* bytePtr = static_cast<uint8_t*>(buffer);
    uint32_t done = 0;
    // With answers of 300 bytes, a request for 10000 takes 33 full calls and a last one for the
    // remaining 100. An answer of 0 ends the loop early and the caller gets the shorter count.
    while (done < bytes) {
        uint32_t got = s_instance.getData(bytePtr + done, bytes - done);
        if (!got)
            break;
        // A library answering more than it was asked for wrote past the buffer already; count
        // no more than the request.
        done += got < bytes - done ? got : bytes - done;
    }
    return done;
}

int32_t MusicLibraryGetVolume(uint32_t instance) {
    if (!instance || instance != s_current)
        return 0;
    ASSERT_MSG(s_instance.getVolume, "s_instance.getVolume");
    return s_instance.getVolume(instance);
}

uint32_t SndGetMusicLibraryStatus() {
    return s_status;
}
