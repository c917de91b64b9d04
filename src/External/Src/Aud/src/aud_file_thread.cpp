// The read-ahead threads and the disk lock of the file layer (aud_file.h, aud_filei.h).
#include <cstring>

#include "External/Src/Aud/src/aud_filei.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_string.h"
#include "External/Src/Aud/win32/src/aud_net.h"

namespace {

// Runs the read-ahead of buffered files on background threads. IAudFileThreadAttach gives a file
// to a thread, IAudFileThreadWake rouses that thread, and a pass of Step walks its files and fills
// a block for those that asked. Two locks divide the state: the disk lock guards the list
// s_threads, and a thread's own lock guards its list of files and the cursor `next`. A private
// thread ends when its file is detached, while the shared one stays until AudFileShutdown.
const uint32_t KEY_SHARED = 5;
// The search in IAudFileThreadAttach accepts only KEY_SHARED, so a thread with this key is not
// handed to a second file.
const uint32_t KEY_PRIVATE = 3;

// The process-wide list of file threads, empty from the start.
AudLink s_threads = {&s_threads, &s_threads, nullptr};
std::atomic<AudCritSect*> s_diskLock;
volatile bool s_diskBusy;

void Step(void* userData) {
    AudFileThread* thread = static_cast<AudFileThread*>(userData);
    // Release clears `running` before it stops the thread, so a pass that starts after that does
    // nothing.
    if (!thread->running)
        return;
    CAudScopedLock guard(thread->lock);
    AudLink* link = thread->files.next;
    while (link != &thread->files) {
        AudFile* file = AudLinkData<AudFile>(link);
        // The cursor is kept in the thread, not in a local, so that IAudFileThreadDetach can
        // correct it while the lock is open below. With files A, B, C and A being filled,
        // detaching B moves `next` on to C.
        thread->next = link->next != &thread->files ? AudLinkData<AudFile>(link->next) : nullptr;
        if (file->flags & AUD_FILE_READ_AHEAD) {
            // The reader took the block semaphore when it asked; the fill gives it back.
            AudCritSectLeave(thread->lock);
            IAudFileFillBlock(file, false);
            // The lock was open during the fill so that attaching and detaching need not wait for
            // a slow read. `link` may be stale by now, which is why the pass goes on from `next`.
            AudCritSectEnter(thread->lock);
        }
        link = thread->next ? &thread->next->threadLink : &thread->files;
    }
    thread->next = nullptr;
}

AudResult Create(uint32_t key, bool owned, AudFileThread** out) {
    AudFileThread* thread = static_cast<AudFileThread*>(AudMemCalloc(sizeof(AudFileThread), __FILE__, __LINE__, 0));
    if (!thread)
        return AudResNoMemory;
    AudLinkInit(&thread->link, thread);
    AudLinkInit(&thread->files);
    AudThreadConstruct(&thread->thread);
    thread->key = key;
    thread->owned = owned;
    AudResult result =
        AudThreadStartWorker(&thread->thread, &thread->lock, &thread->running, "Aud file thread", Step, thread);
    if (result != AudResOk) {
        AudMemFree(thread, __FILE__, __LINE__, 0);
        return result;
    }
    // Listed only once it has started, so the failure path above can free it without unlinking.
    AudLinkInsertBefore(&thread->link, &s_threads);
    *out = thread;
    return AudResOk;
}

// Ends a thread already taken off the list; never under the disk lock, which its pass may wait for.
void Release(AudFileThread* thread) {
    thread->running = false;
    AudThreadStop(&thread->thread);
    AudCritSectDelete(thread->lock);
    AudMemFree(thread, __FILE__, __LINE__, 0);
}

}  // namespace

AudResult IAudFileThreadAttach(AudFile* file) {
    AudResult result = AudFileInitDiskLock();
    if (result != AudResOk)
        return result;
    AudFileThread* thread = nullptr;
    {
        // The list of threads is shared by every system and thread that opens streams.
        CAudScopedLock guard(s_diskLock);
        if (AudStrNICmp(file->name, "http://", 7) == 0) {
            result = Create(KEY_PRIVATE, true, &thread);
        } else {
            for (AudLink* link = s_threads.next; link != &s_threads && !thread; link = link->next) {
                if (AudLinkData<AudFileThread>(link)->key == KEY_SHARED)
                    thread = AudLinkData<AudFileThread>(link);
            }
            if (!thread)
                result = Create(KEY_SHARED, false, &thread);
        }
    }
    if (result != AudResOk)
        return result;
    // Step walks this list under the same lock, so a file may join only while no pass is reading
    // the links.
    CAudScopedLock guard(thread->lock);
    file->thread = thread;
    AudLinkInsertBefore(&file->threadLink, &thread->files);
    return AudResOk;
}

void IAudFileThreadDetach(AudFile* file) {
    AudFileThread* thread = file->thread;
    // `thread` is null before attaching and after an earlier detach, so a repeated call does
    // nothing.
    if (!thread)
        return;
    {
        CAudScopedLock guard(thread->lock);
        if (thread->next == file) {
            AudLink* after = file->threadLink.next;
            thread->next = after != &thread->files ? AudLinkData<AudFile>(after) : nullptr;
        }
        AudLinkRemove(&file->threadLink);
    }
    file->thread = nullptr;
    if (thread->owned) {
        {
            CAudScopedLock guard(s_diskLock);
            AudLinkRemove(&thread->link);
        }
        Release(thread);
    }
}

void IAudFileThreadWake(AudFile* file) {
    if (file->thread)
        AudThreadWake(&file->thread->thread);
}

AudResult AudFileInitDiskLock() {
    return AudCritSectCreateOnce(&s_diskLock);
}

AudResult AudFileSetDiskBusy(bool busy) {
    if (busy) {
        AudResult result = AudFileInitDiskLock();
        if (result != AudResOk)
            return result;
        // The lock stays held after the return, until the matching call with false. Meanwhile
        // another thread's IAudFileThreadAttach waits.
        AudCritSectEnter(s_diskLock);
        s_diskBusy = true;
        return AudResOk;
    }
    s_diskBusy = false;
    return AudCritSectLeave(s_diskLock);
}

AudResult AudFileShutdown() {
    for (;;) {
        // One thread is taken per round, and the list head is read afresh each time, because the
        // lock is open while Release waits for the thread to stop.
        AudFileThread* thread = nullptr;
        {
            CAudScopedLock guard(s_diskLock);
            if (s_threads.next != &s_threads) {
                thread = AudLinkData<AudFileThread>(s_threads.next);
                AudLinkRemove(&thread->link);
            }
        }
        if (!thread)
            break;
        Release(thread);
    }
    AudNetShutdown();
    // The pointer is cleared before the lock is deleted, and only after the last thread has ended,
    // since a running pass may still want the lock.
    AudCritSect* lock = s_diskLock.exchange(nullptr);
    if (lock)
        AudCritSectDelete(lock);
    return AudResOk;
}
