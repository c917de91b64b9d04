// The engine's locks and threads: critical sections that answer result codes, the thread object
// that runs a callback in a loop (stream, mixer, file and non-blocking threads), and the check
// whether the set of audio devices changed. The semaphores are the OS layer's (aud_os_misc.h).
#pragma once

#include <atomic>
#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

// --- Critical sections ---

struct AudCritSect;

// Makes a section into `*section`. With `useStatic` the engine's one static storage is used (the
// memory manager's own lock, which must exist before anything can be allocated); otherwise the
// storage comes from engine memory (AudResNoMemory). AudResInvalidParam for a null out pointer.
AudResult AudCritSectCreate(AudCritSect** section, bool useStatic);
// Makes a section from engine memory into `*section` unless one is there, safely for threads that
// race to the first use of a lock kept in a static: one section is kept, the others are deleted
// again. AudResNoMemory.
AudResult AudCritSectCreateOnce(std::atomic<AudCritSect*>* section);
// Each gives AudResInvalidParam for a null section.
AudResult AudCritSectDelete(AudCritSect* section);
AudResult AudCritSectEnter(AudCritSect* section);
AudResult AudCritSectLeave(AudCritSect* section);

// Holds a section for a scope; a null section is not taken.
class CAudScopedLock {
public:
    explicit CAudScopedLock(AudCritSect* section) : m_section(section) {
        if (m_section)
            AudCritSectEnter(m_section);
    }
    ~CAudScopedLock() {
        if (m_section)
            AudCritSectLeave(m_section);
    }
    CAudScopedLock(const CAudScopedLock&) = delete;
    CAudScopedLock& operator=(const CAudScopedLock&) = delete;

private:
    AudCritSect* m_section;
};

// --- Threads ---

typedef void (*AudThreadCallback)(void* userData);

const int32_t AUD_THREAD_PRIORITY_LOWEST = -2;
const int32_t AUD_THREAD_PRIORITY_HIGHEST = 2;
const int32_t AUD_THREAD_PRIORITY_TIME_CRITICAL = 3;
const uint32_t AUD_THREAD_NAME_CHARS = 256;

struct AudThread {
    char name[AUD_THREAD_NAME_CHARS];
    void* handle;
    volatile bool running;
    void* userData;
    AudOsSemaphore wakeSemaphore;  // AUD_OS_SEMAPHORE_INVALID unless asked for
    AudOsSemaphore doneSemaphore;  // made only while the thread is being stopped
    AudThreadCallback callback;
    uint32_t intervalMs;  // sleep after each call; 0 = none
};

// A thread record that is not running.
void AudThreadConstruct(AudThread* thread);

// Starts `callback(userData)` in a loop on a new thread: with `wakeSemaphore` each round first
// waits to be woken; with an interval each round ends with that sleep. Returns once the thread
// runs. AudResInvalidParam for a priority outside -2..3 (nothing is made).
AudResult AudThreadStart(AudThread* thread, const char* name, AudThreadCallback callback, void* userData,
                         int32_t priority, void* stack, uint32_t stackSize, bool wakeSemaphore, uint32_t intervalMs);
// A worker with a lock of its own: makes `*lock`, sets `*running` and starts `callback(userData)` as
// AudThreadStart does with priority 1, woken by AudThreadWake. On failure the lock is gone again
// and the result says why.
AudResult AudThreadStartWorker(AudThread* thread, AudCritSect** lock, volatile bool* running, const char* name,
                               AudThreadCallback callback, void* userData);
// Stops the thread and waits until its callback has returned for the last time; a thread that is
// not running is left alone (AudResOk).
AudResult AudThreadStop(AudThread* thread);
// Wakes a thread that waits for a signal; nothing for one that does not.
AudResult AudThreadWake(AudThread* thread);

// --- Devices ---

// Whether the number of audio devices changed since the last call; the first call reports no
// change. Always AudResOk.
AudResult AudDeviceCheckChanged(bool* changed);
