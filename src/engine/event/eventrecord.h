// Recording and playback of event contexts: a recording context writes every event it delivers
// to a file, and a playback context feeds such a file back through the same handlers. For the
// event layer's own files.
#pragma once

#include <cstdint>

struct EventContext;

// The record file: the signature "rtve", the writer's build, then the records back to back.
const uint32_t EVENT_RECORD_SIGNATURE = 0x65767472;
const uint32_t EVENT_RECORD_HEADER_BYTES = 8;
// Ids a record may hold, and the header bit of a record whose event carried the source bit.
const uint32_t EVENT_RECORD_IDS = 42;
const uint8_t EVENT_RECORD_SOURCE = 0x80;
// The most record bytes a recording holds; one that would grow past it is dropped.
const uint32_t EVENT_RECORD_BUDGET = 0x500000;
// Characters of a record file's name.
const uint32_t EVENT_RECORD_PATH_CHARS = 260;

// The data size of event `id` (below EVENT_RECORD_IDS); EVENT_RECORD_VARIABLE for the events
// whose records carry their length.
const uint32_t EVENT_RECORD_VARIABLE = 0xFFFFFFFF;
uint32_t IEventRecordSize(uint32_t id);

// Whether the data of a replayed event `id` agrees with the counts its input-method head gives
// (composition, candidate lists, reading string); true for every other event.
bool IEventImeRecordFits(uint32_t id, const uint8_t* data, uint32_t bytes);

// Turns on recording of every event that `context` delivers into the file `fileName`.
void EventRecordStart(EventContext* context, const wchar_t* fileName);

// Appends one delivered event to the context's recording, if it records; a recording that would
// pass the budget is dropped for good. A `secret` event (key material) is written at its length
// with its data zeroed, an application message keeping its head.
void EventRecordAppend(EventContext* context, uint32_t id, bool source, bool secret, const void* data,
                       uint32_t bytes);

// EventSetRecordSecret for `context`.
void IEventRecordSetSecret(EventContext* context, bool on);

// Writes the recording of an interactive context that ends; false when nothing was written or a
// write failed.
bool EventRecordSave(EventContext* context);

// Releases the context's playback reader and recorder.
void EventRecordRelease(EventContext* context);

// Releases the context's playback reader, if it has one.
void IEventPlaybackDestroy(EventContext* context);

// One replay step of a context whose recording is being played back, then the reader's refill.
void EventReplayStep(EventContext* context);
