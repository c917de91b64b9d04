/*
 * Wraps the OS critical sections, semaphores and threads behind result codes. A started thread
 * runs ThreadBody, which repeats the callback until `running` drops. The same flag is the start
 * handshake: a successful AudThreadStart returns only after the body has raised it. Stopping goes
 * the other way, as AudThreadStop clears the flag, wakes a waiting body and then waits for the
 * done semaphore, which the body signals last. A record must pass through AudThreadConstruct
 * before its first start, because the invalid semaphore values set there decide whether a round
 * waits.
 */
#include "External/Src/Aud/src/aud_thread.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "base/os/win32/oscritsect.h"

struct AudCritSect {
    OsCritSect section;
};

namespace {

// Needs no allocation, and AudCritSectDelete recognises it by its address so that it is not handed
// to AudMemFree.
AudCritSect s_staticSection;
int32_t s_lastDeviceCount = -1;

}  // namespace

AudResult AudCritSectCreate(AudCritSect** section, bool useStatic) {
    if (!section)
        return AudResInvalidParam;
    AudCritSect* made = useStatic ? &s_staticSection
                                  : static_cast<AudCritSect*>(AudMemAlloc(sizeof(AudCritSect), __FILE__, __LINE__, 0));
    if (!made)
        return AudResNoMemory;
    OsCritSectInit(&made->section);
    *section = made;
    return AudResOk;
}

AudResult AudCritSectCreateOnce(std::atomic<AudCritSect*>* section) {
    if (section->load(std::memory_order_acquire))
        return AudResOk;
    AudCritSect* made = nullptr;
    AudResult result = AudCritSectCreate(&made, false);
    if (result != AudResOk)
        return result;
    AudCritSect* none = nullptr;
    // Only the thread that still finds null here publishes its section. A loser deletes its own,
    // which no other thread has seen, and callers then use the one stored in `*section`.
    if (!section->compare_exchange_strong(none, made, std::memory_order_acq_rel))
        AudCritSectDelete(made);
    return AudResOk;
}

AudResult AudCritSectDelete(AudCritSect* section) {
    if (!section)
        return AudResInvalidParam;
    OsCritSectDestroy(&section->section);
    if (section != &s_staticSection)
        AudMemFree(section, __FILE__, __LINE__, 0);
    return AudResOk;
}

AudResult AudCritSectEnter(AudCritSect* section) {
    if (!section)
        return AudResInvalidParam;
    OsCritSectEnter(&section->section);
    return AudResOk;
}

AudResult AudCritSectLeave(AudCritSect* section) {
    if (!section)
        return AudResInvalidParam;
    OsCritSectLeave(&section->section);
    return AudResOk;
}

void AudThreadConstruct(AudThread* thread) {
    memset(thread, 0, sizeof(*thread));
    thread->wakeSemaphore = AUD_OS_SEMAPHORE_INVALID;
    thread->doneSemaphore = AUD_OS_SEMAPHORE_INVALID;
}

namespace {

void ThreadBody(void* param) {
    AudThread* thread = static_cast<AudThread*>(param);
    AudMemRegisterThread(0);
    thread->running = true;
    do {
        if (thread->wakeSemaphore != AUD_OS_SEMAPHORE_INVALID)
            AudOsSemaphoreWait(thread->wakeSemaphore);
        // Checked again after the wait because AudThreadStop clears the flag before it signals;
        // that wake-up must end the loop without another callback.
        if (!thread->running)
            break;
        thread->callback(thread->userData);
        if (thread->intervalMs)
            AudOsSleep(thread->intervalMs);
    } while (thread->running);
    AudMemUnregisterThread(0);
    // Comes last, after the memory manager has let go of this thread, since AudThreadStop destroys
    // the semaphores and closes the handle once it gets this signal.
    AudOsSemaphoreSignal(thread->doneSemaphore);
}

}  // namespace

AudResult AudThreadStart(AudThread* thread, const char* name, AudThreadCallback callback, void* userData,
                         int32_t priority, void* stack, uint32_t stackSize, bool wakeSemaphore, uint32_t intervalMs) {
    (void)stack;
    if (priority < AUD_THREAD_PRIORITY_LOWEST || priority > AUD_THREAD_PRIORITY_TIME_CRITICAL || !callback)
        return AudResInvalidParam;
    thread->callback = callback;
    thread->userData = userData;
    thread->intervalMs = intervalMs;
    // Must be false before the thread exists, so that the wait at the end sees the write made by
    // the new thread itself.
    thread->running = false;
    if (wakeSemaphore) {
        AudResult result = AudOsSemaphoreCreate(&thread->wakeSemaphore);
        if (result != AudResOk)
            return result;
    }
    strncpy(thread->name, name ? name : "?????", AUD_THREAD_NAME_CHARS - 1);
    thread->name[AUD_THREAD_NAME_CHARS - 1] = 0;
    AudResult result = AudOsThreadCreate(thread->name, ThreadBody, thread, priority, stackSize, &thread->handle);
    if (result != AudResOk) {
        AudOsSemaphoreDestroy(thread->wakeSemaphore);
        thread->wakeSemaphore = AUD_OS_SEMAPHORE_INVALID;
        return result;
    }
    while (!thread->running)
        AudOsSleep(1);
    return AudResOk;
}

AudResult AudThreadStartWorker(AudThread* thread, AudCritSect** lock, volatile bool* running, const char* name,
                               AudThreadCallback callback, void* userData) {
    // The lock and the flag are set up before the thread starts, because the callback may use both
    // as soon as it is woken.
    AudResult result = AudCritSectCreate(lock, false);
    if (result != AudResOk)
        return result;
    *running = true;
    result = AudThreadStart(thread, name, callback, userData, 1, nullptr, 0, true, 0);
    if (result != AudResOk) {
        AudCritSectDelete(*lock);
        *lock = nullptr;
    }
    return result;
}

AudResult AudThreadStop(AudThread* thread) {
    if (!thread->running)
        return AudResOk;
    // Made before the flag drops: the body may leave its loop right after that and needs a
    // semaphore to signal. If it can't be made, the thread simply keeps running.
    AudResult result = AudOsSemaphoreCreate(&thread->doneSemaphore);
    if (result != AudResOk)
        return result;
    thread->running = false;
    if (thread->wakeSemaphore != AUD_OS_SEMAPHORE_INVALID)
        AudOsSemaphoreSignal(thread->wakeSemaphore);
    AudOsSemaphoreWait(thread->doneSemaphore);
    if (thread->wakeSemaphore != AUD_OS_SEMAPHORE_INVALID)
        AudOsSemaphoreDestroy(thread->wakeSemaphore);
    AudOsSemaphoreDestroy(thread->doneSemaphore);
    thread->wakeSemaphore = AUD_OS_SEMAPHORE_INVALID;
    thread->doneSemaphore = AUD_OS_SEMAPHORE_INVALID;
    AudOsThreadClose(thread->handle);
    thread->handle = nullptr;
    return AudResOk;
}

AudResult AudThreadWake(AudThread* thread) {
    if (thread->wakeSemaphore != AUD_OS_SEMAPHORE_INVALID)
        return AudOsSemaphoreSignal(thread->wakeSemaphore);
    return AudResOk;
}

AudResult AudDeviceCheckChanged(bool* changed) {
    // -1 stands for no count yet. Successive counts of 2, 2 and 3 report false, false and true.
    int32_t count = int32_t(AudOsAudioDeviceCount());
    *changed = s_lastDeviceCount >= 0 && count != s_lastDeviceCount;
    s_lastDeviceCount = count;
    return AudResOk;
}
