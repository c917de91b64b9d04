// The non-blocking open: a sound created with AUD_MODE_NONBLOCKING exists at once in open state 1
// and is opened on "Aud thread for AUD_NONBLOCKING", one thread for every system of the process,
// made on the first request and ended when the last initialised system closes. The same thread
// switches the sub-sound of a non-blocking stream (open state 5).
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

struct AudAsyncThread;

// What a non-blocking sound keeps for its job.
struct AudAsyncRecord {
    char name[256];  // the name, or 128 UTF-16 characters
    AudAsyncThread* thread;  // null while no job is queued
    AudLink job;             // in the thread's job list; its data is the sound
    const void* data;        // the data of a memory sound
    AudCreateSoundInfo info;
    bool hasInfo;
    volatile AudResult result;
};

// A record for `sound` keeping `nameOrData` (the address for memory modes, else a copy of the
// name) and a copy of `info`; AudResNoMemory.
AudResult IAudAsyncCreateRecord(AudSound* sound, const char* nameOrData, uint32_t mode, const AudCreateSoundInfo* info);
// Frees a record; null is ignored.
void IAudAsyncFreeRecord(AudAsyncRecord* record);
// The result of the sound's last job.
AudResult IAudAsyncResult(const AudAsyncRecord* record);
// Appends the sound's job to the engine's non-blocking thread (made when missing) and wakes it.
AudResult IAudAsyncQueue(AudSound* sound);
// Releases the threads marked finished (the system update).
void IAudAsyncReleaseFinished();
// Ends every non-blocking thread (the last initialised system closes).
void IAudAsyncShutdown();
