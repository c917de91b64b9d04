/*
 * Runs sound opens and sub-sound switches on a worker thread fed by a job list. A sound first gets
 * a record, whose link is then queued on the worker; Pass takes one job per call, does the work
 * the sound's open state asks for and publishes the result through that state and an optional
 * callback. One lock guards the thread list, and a second one, belonging to the thread, guards its
 * jobs.
 */
#include "External/Src/Aud/src/aud_async.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_string.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_thread.h"

struct AudAsyncThread {
    AudLink link;  // the engine-wide list
    AudThread thread;
    volatile bool running;
    AudLink jobs;
    AudCritSect* lock;
    bool finishWhenIdle;  // never set: the thread lives until the last system closes
    volatile bool busy;
    bool finished;
};

namespace {

AudLink s_threads = {&s_threads, &s_threads, nullptr};
// Null until the first GetThread and again after shutdown, which lets the release functions return
// early.
std::atomic<AudCritSect*> s_threadsLock;

void Pass(void* userData) {
    AudAsyncThread* thread = static_cast<AudAsyncThread*>(userData);
    if (!thread->running)
        return;
    AudSound* sound = nullptr;
    {
        // Held only while a job is taken, so a slow open does not block IAudAsyncQueue, which
        // needs the same lock.
        CAudScopedLock guard(thread->lock);
        if (!AudLinkIsEmpty(&thread->jobs)) {
            AudLink* job = thread->jobs.next;
            AudLinkRemove(job);
            sound = static_cast<AudSound*>(job->data);
            // Set under the lock that covers the removal, so a holder of the lock finds the job
            // either listed or marked busy.
            thread->busy = true;
        }
    }
    if (!sound)
        return;
    AudAsyncRecord* record = sound->async;
    AudResult result = AudResOk;
    if (sound->openState == AUD_OPENSTATE_LOADING) {
        bool memory = (sound->mode & (AUD_MODE_MEMORY | AUD_MODE_MEMORY_POINT)) != 0;
        const char* name = memory ? static_cast<const char*>(record->data) : record->name;
        AudSound* filled = sound;
        result = IAudSystemOpenSound(sound->system, name, sound->mode, record->hasInfo ? &record->info : nullptr, true,
                                     &filled);
    } else if (sound->openState == AUD_OPENSTATE_SEEKING) {
        // The switch, the rewind to 0 and the flush form a chain: the first failure skips the rest
        // and becomes the job's result.
        result = IAudSoundSelectSubsound(sound, sound->subsoundIndex, true);
        if (result == AudResOk)
            result = IAudStreamSetPosition(sound, 0, AUD_TIME_PCM);
        if (result == AudResOk)
            result = IAudStreamFlush(sound);
    }
    record->thread = nullptr;
    record->result = result;
    // Covers the span from before the new open state shows until the callback returns, since this
    // thread still uses the sound in between.
    sound->flags |= AUD_SOUND_BUSY;
    // The open state is set last, so that a caller polling it sees 0 only for a complete sound.
    sound->openState = result == AudResOk ? AUD_OPENSTATE_READY : AUD_OPENSTATE_ERROR;
    if (sound->parent)
        sound->parent->openState = sound->openState;
    thread->busy = false;
    if (record->hasInfo && record->info.nonBlocking) {
        // Stored before the call so that the callback can already read it from the sound. It runs
        // on this worker thread, with neither lock held by Pass.
        sound->userData = record->info.userData;
        record->info.nonBlocking(sound, result);
    }
    sound->flags &= ~AUD_SOUND_BUSY;
    if (thread->finishWhenIdle)
        thread->finished = true;
}

void Release(AudAsyncThread* thread) {
    AudLinkRemove(&thread->link);
    // Cleared before the stop so that a pass starting now returns at once; the lock goes only
    // after the stop, because Pass uses it.
    thread->running = false;
    AudThreadStop(&thread->thread);
    AudCritSectDelete(thread->lock);
    AudMemFree(thread, __FILE__, __LINE__, 0);
}

AudResult GetThread(AudAsyncThread** out) {
    AudResult made = AudCritSectCreateOnce(&s_threadsLock);
    if (made != AudResOk)
        return made;
    // Held through creation, so two simultaneous first requests cannot each start a thread.
    CAudScopedLock guard(s_threadsLock);
    if (!AudLinkIsEmpty(&s_threads)) {
        AudAsyncThread* thread = AudLinkData<AudAsyncThread>(s_threads.next);
        // A change of the job list in progress completes first.
        AudCritSectEnter(thread->lock);
        AudCritSectLeave(thread->lock);
        *out = thread;
        return AudResOk;
    }
    AudAsyncThread* thread = static_cast<AudAsyncThread*>(AudMemCalloc(sizeof(AudAsyncThread), __FILE__, __LINE__, 0));
    if (!thread)
        return AudResNoMemory;
    AudLinkInit(&thread->link, thread);
    AudLinkInit(&thread->jobs);
    AudThreadConstruct(&thread->thread);
    // Supplies the thread's lock and running flag. The thread joins the list only after this
    // succeeds, so a failure leaves the list empty and the next request tries again.
    AudResult result =
        AudThreadStartWorker(&thread->thread, &thread->lock, &thread->running, "Aud thread for AUD_NONBLOCKING",
                             Pass, thread);
    if (result != AudResOk) {
        AudMemFree(thread, __FILE__, __LINE__, 0);
        return result;
    }
    AudLinkInsertBefore(&thread->link, &s_threads);
    *out = thread;
    return AudResOk;
}

}  // namespace

AudResult IAudAsyncCreateRecord(AudSound* sound, const char* nameOrData, uint32_t mode,
                                const AudCreateSoundInfo* info) {
    AudAsyncRecord* record = AudMemNew<AudAsyncRecord>(__FILE__, __LINE__);
    if (!record)
        return AudResNoMemory;
    memset(record->name, 0, sizeof(record->name));
    record->thread = nullptr;
    AudLinkInit(&record->job, sound);
    record->data = nullptr;
    memset(&record->info, 0, sizeof(record->info));
    record->hasInfo = false;
    record->result = AudResOk;
    if (mode & (AUD_MODE_MEMORY | AUD_MODE_MEMORY_POINT)) {
        // Only the address is kept, so the caller's data must stay valid until the job has run.
        record->data = nameOrData;
    } else if (nameOrData && (mode & AUD_MODE_UNICODE)) {
        const uint16_t* wide = reinterpret_cast<const uint16_t*>(nameOrData);
        // Copies at most 256 / 2 - 1 = 127 units; the last fills bytes 252 and 253, and the zeroed
        // bytes 254 and 255 end the name.
        for (uint32_t i = 0; i < sizeof(record->name) / 2 - 1 && wide[i]; i++)
            memcpy(record->name + 2 * i, &wide[i], 2);
    } else if (nameOrData) {
        AudStrNCpy(record->name, nameOrData, sizeof(record->name) - 1);
    }
    if (info) {
        record->info = *info;
        record->hasInfo = true;
    }
    sound->async = record;
    return AudResOk;
}

void IAudAsyncFreeRecord(AudAsyncRecord* record) {
    if (!record)
        return;
    AudLinkRemove(&record->job);
    AudMemDelete(record, __FILE__, __LINE__);
}

AudResult IAudAsyncResult(const AudAsyncRecord* record) {
    // Queueing does not reset the result, so while a job waits this still answers the previous
    // one, or AudResOk before the first.
    return record ? AudResult(record->result) : AudResOk;
}

AudResult IAudAsyncQueue(AudSound* sound) {
    AudAsyncRecord* record = sound->async;
    if (!record)
        return AudResInternal;
    AudAsyncThread* thread = nullptr;
    AudResult result = GetThread(&thread);
    if (result != AudResOk)
        return result;
    // Set before the job is listed: the worker may finish at once and clear it, and a later store
    // would undo that.
    record->thread = thread;
    {
        CAudScopedLock guard(thread->lock);
        AudLinkInsertBefore(&record->job, &thread->jobs);
    }
    return AudThreadWake(&thread->thread);
}

void IAudAsyncReleaseFinished() {
    if (!s_threadsLock)
        return;
    CAudScopedLock guard(s_threadsLock);
    for (AudLink* link = s_threads.next; link != &s_threads;) {
        AudAsyncThread* thread = AudLinkData<AudAsyncThread>(link);
        // Read the next link first, as Release frees the thread that holds this one.
        link = link->next;
        if (thread->finished)
            Release(thread);
    }
}

void IAudAsyncShutdown() {
    if (!s_threadsLock)
        return;
    {
        // The inner block ends the guard before the lock itself is deleted below.
        CAudScopedLock guard(s_threadsLock);
        while (!AudLinkIsEmpty(&s_threads))
            Release(AudLinkData<AudAsyncThread>(s_threads.next));
    }
    AudCritSectDelete(s_threadsLock.exchange(nullptr));
}
