/*
 * Turns Win32 calls into the engine's result codes, mostly as thin wrappers that check their
 * arguments and keep no state. Three parts do more: the clocks, which fall back from the
 * performance counter to milliseconds; thread creation, which passes a small heap record to the
 * new thread; and semaphores, whose value is the metered section's pointer in integer form. The
 * replaceable millisecond clock is the one piece of state shared across calls.
 */
#include "External/Src/Aud/win32/src/aud_os_misc.h"

#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>

#include <cpuid.h>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/win32/src/MeteredSection.h"
#include "base/os/win32/exe/exe.h"
#include "base/rtl/mem.h"

namespace {

// Null, its starting value, selects timeGetTime. AudOsTimeUs sees this clock only when it falls
// back to milliseconds.
uint32_t (*s_testClockMs)();

}  // namespace

// --- Memory ---

void* AudOsMemAlloc(size_t bytes) {
    // The client heap treats an oversized request as a programming error; here sizes can come
    // from sound data, so they are refused like any other shortage.
    if (bytes >= MAX_ALLOC)
        return nullptr;
    return MemAlloc(bytes, 0, __FILE__, __LINE__);
}

// A refused size returns before the heap is touched, so the old block stays valid and still
// belongs to the caller.
void* AudOsMemRealloc(void* block, size_t bytes) {
    if (bytes >= MAX_ALLOC)
        return nullptr;
    return MemRealloc(block, bytes, 0, __FILE__, __LINE__);
}

void AudOsMemFree(void* block) {
    MemFree(block);
}

// --- Files ---

AudResult AudOsFileOpen(const void* name, bool wide, uint32_t* size, void** handle) {
    if (!name || !size || !handle)
        return AudResInvalidParam;
    // A name whose full path passes the engine's 2047 characters is refused before the file
    // system sees it.
    const DWORD FULL_CHARS = 2048;
    HANDLE file;
    if (wide) {
        wchar_t full[FULL_CHARS];
        // On success the count leaves out the terminator; when the buffer is too small it is the
        // size needed with it. A path of 2047 characters gives 2047 and passes, one of 2048 gives
        // 2049 and is refused. Zero means the call itself failed.
        DWORD n = GetFullPathNameW(static_cast<const wchar_t*>(name), FULL_CHARS, full, nullptr);
        if (n == 0 || n >= FULL_CHARS)
            return AudResInvalidParam;
        file = CreateFileW(full, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    } else {
        char full[FULL_CHARS];
        DWORD n = GetFullPathNameA(static_cast<const char*>(name), FULL_CHARS, full, nullptr);
        if (n == 0 || n >= FULL_CHARS)
            return AudResInvalidParam;
        file = CreateFileA(full, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        // Read straight away, since a later system call could overwrite the thread's last error.
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME)
            return AudResFileNotFound;
        return AudResFileBad;
    }
    *size = GetFileSize(file, nullptr);
    *handle = file;
    return AudResOk;
}

AudResult AudOsFileClose(void* handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE)
        return AudResFileBad;
    CloseHandle(handle);
    return AudResOk;
}

AudResult AudOsFileRead(void* handle, void* buffer, uint32_t length, uint32_t* read) {
    DWORD got = 0;
    if (!ReadFile(handle, buffer, length, &got, nullptr))
        return AudResFileBad;
    if (read)
        *read = got;
    // A short read still succeeds as far as Windows is concerned. Asking for 512 bytes with 300
    // left writes 300 to `read` and answers AudResFileEnd; asking for zero bytes answers AudResOk.
    return got < length ? AudResFileEnd : AudResOk;
}

AudResult AudOsFileSeek(void* handle, uint32_t position) {
    LARGE_INTEGER to;
    // The unsigned position is widened to 64 bits, so offsets of 2 GB and more stay positive
    // instead of turning into negative moves.
    to.QuadPart = position;
    return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) ? AudResOk : AudResFileBad;
}

// --- Clocks and threads ---

AudResult AudOsTimeUs(uint32_t* us) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    if (QueryPerformanceFrequency(&frequency) && frequency.QuadPart && QueryPerformanceCounter(&counter)) {
        // Split so that the product cannot overflow 64 bits however long the machine runs.
        uint64_t ticks = uint64_t(counter.QuadPart);
        // Whole seconds and the remainder are converted apart. At 10,000,000 ticks a second,
        // 25,000,000 ticks give 2 * 1000000 plus 5,000,000 * 1000000 / 10,000,000, that is
        // 2,500,000. The cast then keeps the low 32 bits, so compare times by unsigned difference.
        uint64_t hz = uint64_t(frequency.QuadPart);
        *us = uint32_t((ticks / hz) * 1000000 + (ticks % hz) * 1000000 / hz);
        return AudResOk;
    }
    // Without a usable counter the result moves in millisecond steps, and the product wraps in 32
    // bits like the main path.
    uint32_t ms;
    AudOsTimeMs(&ms);
    *us = ms * 1000;
    return AudResOk;
}

AudResult AudOsTimeMs(uint32_t* ms) {
    *ms = s_testClockMs ? s_testClockMs() : timeGetTime();
    return AudResOk;
}

AudResult AudOsSleep(uint32_t ms) {
    Sleep(ms);
    return AudResOk;
}

AudResult AudOsThreadId(uint32_t* id) {
    *id = GetCurrentThreadId();
    return AudResOk;
}

namespace {

// Carries the routine and its argument across the single integer that a thread start takes.
// AudOsThreadCreate allocates it and the new thread frees it, so the creator must not touch it
// once the thread exists.
struct ThreadStart {
    AudOsThreadProc proc;
    void* param;
};

uint32_t ThreadBody(ExeThread* thread) {
    ThreadStart* start = reinterpret_cast<ThreadStart*>(thread->m_param);
    // Both fields are copied out first because the record is freed before the routine runs, which
    // may be for as long as the thread lives.
    AudOsThreadProc proc = start->proc;
    void* param = start->param;
    AudMemFree(start, __FILE__, __LINE__, 0);
    proc(param);
    return 0;
}

// An unknown priority maps to THREAD_PRIORITY_ERROR_RETURN, which no thread can be set to;
// AudOsThreadCreate takes it as the sign to leave the default alone.
int WindowsPriority(int32_t priority) {
    switch (priority) {
        case -2: return THREAD_PRIORITY_LOWEST;
        case -1: return THREAD_PRIORITY_BELOW_NORMAL;
        case 0: return THREAD_PRIORITY_NORMAL;
        case 1: return THREAD_PRIORITY_ABOVE_NORMAL;
        case 2: return THREAD_PRIORITY_HIGHEST;
        case 3: return THREAD_PRIORITY_TIME_CRITICAL;
        default: return THREAD_PRIORITY_ERROR_RETURN;
    }
}

}  // namespace

AudResult AudOsThreadCreate(const char* name, AudOsThreadProc proc, void* param, int32_t priority,
                            uint32_t stackSize, void** handle) {
    (void)stackSize;
    if (!handle)
        return AudResInvalidParam;
    ThreadStart* start = static_cast<ThreadStart*>(AudMemAlloc(sizeof(ThreadStart), __FILE__, __LINE__, 0));
    if (!start)
        return AudResNoMemory;
    start->proc = proc;
    start->param = param;
    wchar_t wideName[32];
    MultiByteToWideChar(CP_ACP, 0, name ? name : "Aud", -1, wideName, 32);
    // A name that does not fit the 32 characters is left without a terminator by the conversion,
    // so the last slot is always closed here.
    wideName[31] = 0;
    // Executive threads are listed for the watchdog's thread dumps like every other thread.
    void* thread = ExeThreadCreate(ThreadBody, reinterpret_cast<uintptr_t>(start), wideName);
    int windowsPriority = WindowsPriority(priority);
    if (windowsPriority != THREAD_PRIORITY_ERROR_RETURN)
        SetThreadPriority(thread, windowsPriority);
    *handle = thread;
    return AudResOk;
}

AudResult AudOsThreadClose(void* handle) {
    if (!handle)
        return AudResInvalidParam;
    ExeThreadWait(handle);
    return AudResOk;
}

// --- Semaphores ---

AudResult AudOsSemaphoreCreate(AudOsSemaphore* semaphore) {
    if (!semaphore)
        return AudResInvalidParam;
    // Starting at zero makes the first wait block until a signal has come; signals given before
    // any wait are kept as counts.
    AudMeteredSection* section = AudMeteredSectionCreate(0, 0xFFFF, nullptr);
    if (!section) {
        *semaphore = AUD_OS_SEMAPHORE_INVALID;
        return AudResNoMemory;
    }
    *semaphore = reinterpret_cast<AudOsSemaphore>(section);
    return AudResOk;
}

AudResult AudOsSemaphoreDestroy(AudOsSemaphore semaphore) {
    // Zero is refused as well as the invalid constant, since a variable that was merely cleared
    // would otherwise be used as a null section pointer.
    if (semaphore == AUD_OS_SEMAPHORE_INVALID || !semaphore)
        return AudResInvalidParam;
    AudMeteredSectionClose(reinterpret_cast<AudMeteredSection*>(semaphore));
    return AudResOk;
}

AudResult AudOsSemaphoreWait(AudOsSemaphore semaphore) {
    if (semaphore == AUD_OS_SEMAPHORE_INVALID || !semaphore)
        return AudResInvalidParam;
    AudMeteredSectionEnter(reinterpret_cast<AudMeteredSection*>(semaphore), INFINITE);
    return AudResOk;
}

AudResult AudOsSemaphoreSignal(AudOsSemaphore semaphore) {
    if (semaphore == AUD_OS_SEMAPHORE_INVALID || !semaphore)
        return AudResInvalidParam;
    AudMeteredSectionLeave(reinterpret_cast<AudMeteredSection*>(semaphore), 1, nullptr);
    return AudResOk;
}

// --- Libraries ---

AudResult AudOsLoadLibrary(const char* name, void** library) {
    if (!name || !library)
        return AudResInvalidParam;
    HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module)
        return AudResFileNotFound;
    *library = module;
    return AudResOk;
}

AudResult AudOsGetProcAddress(void* library, const char* name, void** address) {
    if (!library || !name || !address)
        return AudResInvalidParam;
    FARPROC proc = GetProcAddress(static_cast<HMODULE>(library), name);
    if (!proc)
        return AudResFormat;
    *address = reinterpret_cast<void*>(proc);
    return AudResOk;
}

AudResult AudOsFreeLibrary(void* library) {
    if (!library || !FreeLibrary(static_cast<HMODULE>(library)))
        return AudResInvalidParam;
    return AudResOk;
}

uint32_t AudOsAudioDeviceCount() {
    // Adding or removing one device changes the sum, but swapping one for another leaves it equal,
    // so the count alone does not identify the set of devices.
    return waveOutGetNumDevs() + waveInGetNumDevs();
}

uint32_t AudOsWindowsMajorVersion() {
    // Windows may answer with the version the program's manifest declares support for rather than
    // the one running. Zero means the query failed.
    OSVERSIONINFOW info;
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info))
        return 0;
#pragma GCC diagnostic pop
    return info.dwMajorVersion;
}

// COM counts initialisations per thread, so the matching AudOsComUninitialize has to run on the
// same thread with the same flag.
void AudOsComInitialize(bool* initialized) {
    if (*initialized)
        return;
    CoInitialize(nullptr);
    *initialized = true;
}

void AudOsComUninitialize(bool* initialized) {
    if (!*initialized)
        return;
    CoUninitialize();
    *initialized = false;
}

bool AudCpuHasSse() {
    unsigned a, b, c, d;
    // Leaf 1 reports the feature bits, and bit 25 of EDX is the one for SSE. A processor without
    // that leaf counts as having none.
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    return (d & (1u << 25)) != 0;
}

void AudOsTestSetClockMs(uint32_t (*clock)()) {
    s_testClockMs = clock;
}
