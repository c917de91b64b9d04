// The audio engine's corner of the operating system: default memory functions, files, the two
// clocks, sleep, thread identity and creation, the counting semaphore, library loading, the count
// of audio devices and the processor's vector unit. Every function answers an engine result code;
// nothing here retries. The rest of the engine reaches Windows only through these.
#pragma once

#include <cstddef>
#include <cstdint>

#include "External/Src/Aud/src/aud.h"

// --- Memory: the memory manager's default functions (the client heap) ---

// Null when the request cannot be met.
void* AudOsMemAlloc(size_t bytes);
void* AudOsMemRealloc(void* block, size_t bytes);
void AudOsMemFree(void* block);

// --- Files, read only ---

// Opens an existing file for reading (shared read) by its 8-bit name or, with `wide`, its UTF-16
// name, made a full path first. AudResInvalidParam when the full path has more than 2047
// characters, AudResFileNotFound for a missing file or path or a bad name, AudResFileBad otherwise.
AudResult AudOsFileOpen(const void* name, bool wide, uint32_t* size, void** handle);
AudResult AudOsFileClose(void* handle);
// AudResFileEnd when fewer bytes than asked were there (the count read is still written).
AudResult AudOsFileRead(void* handle, void* buffer, uint32_t length, uint32_t* read);
// Positions the file `position` bytes from its start.
AudResult AudOsFileSeek(void* handle, uint32_t position);

// --- Clocks and threads ---

// The performance counter in microseconds, kept in 32 bits (it wraps after about 71.6 minutes).
AudResult AudOsTimeUs(uint32_t* us);
// The multimedia timer's milliseconds.
AudResult AudOsTimeMs(uint32_t* ms);
AudResult AudOsSleep(uint32_t ms);
AudResult AudOsThreadId(uint32_t* id);

typedef void (*AudOsThreadProc)(void* param);
// Starts `proc` on a new thread named `name` at the engine priority `priority` (-2 lowest .. 3
// time-critical; other values keep the default). The stack size is not applied. AudResInvalidParam
// without an out handle, AudResNoMemory when the thread cannot be made.
AudResult AudOsThreadCreate(const char* name, AudOsThreadProc proc, void* param, int32_t priority,
                            uint32_t stackSize, void** handle);
// Waits for the thread to end and closes its handle.
AudResult AudOsThreadClose(void* handle);

// --- Counting semaphores over the metered section: initial 0, maximum 0xFFFF ---

typedef uintptr_t AudOsSemaphore;
const AudOsSemaphore AUD_OS_SEMAPHORE_INVALID = ~AudOsSemaphore(0);

// AudResInvalidParam for a null out reference; AudResNoMemory when none can be made.
AudResult AudOsSemaphoreCreate(AudOsSemaphore* semaphore);
// Each of these gives AudResInvalidParam for AUD_OS_SEMAPHORE_INVALID.
AudResult AudOsSemaphoreDestroy(AudOsSemaphore semaphore);
AudResult AudOsSemaphoreWait(AudOsSemaphore semaphore);
AudResult AudOsSemaphoreSignal(AudOsSemaphore semaphore);

// --- Libraries: system libraries come from the system folder only ---

AudResult AudOsLoadLibrary(const char* name, void** library);
AudResult AudOsGetProcAddress(void* library, const char* name, void** address);
AudResult AudOsFreeLibrary(void* library);

// The number of wave-output plus wave-input devices.
uint32_t AudOsAudioDeviceCount();

// --- COM, for the outputs whose interfaces need it ---

// Initialises COM on this thread unless `*initialized` says it was, and sets it.
void AudOsComInitialize(bool* initialized);
// Uninitialises COM when `*initialized` says it was initialised, and clears it.
void AudOsComUninitialize(bool* initialized);

// The operating system's major version.
uint32_t AudOsWindowsMajorVersion();

// True when the processor has the streaming SIMD extensions.
bool AudCpuHasSse();

// --- Hooks for tests ---

// Replaces the millisecond clock by `clock` (null restores the multimedia timer), so that time
// driven work can be stepped.
void AudOsTestSetClockMs(uint32_t (*clock)());
