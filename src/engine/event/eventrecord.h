// Recording and playback of event contexts: a recording context writes every event it delivers
// to a file, and a playback context feeds such a file back through the same handlers.
#pragma once

#include <cstdint>

struct EventContext;

// Turns on recording of every event that `context` delivers into the file `fileName`.
// Interim: recording is not built yet, so nothing is recorded.
inline void EventRecordStart(EventContext*, const wchar_t*) {}

// Appends one delivered event to the context's recording, if it records.
// Interim: nothing records yet.
inline void EventRecordAppend(EventContext*, uint32_t, bool, const void*, uint32_t) {}

// Writes the recording of an interactive context that ends. Interim: nothing records yet.
inline void EventRecordSave(EventContext*) {}

// Releases the context's playback reader, recorder and ready-file set. Interim: none exists yet.
inline void EventRecordRelease(EventContext*) {}

// One replay step of a context that plays back. Interim: no context plays back yet.
inline void EventReplayStep(EventContext*) {}

// Marks download task `sequence` complete in the context's recording, so that a playback waits for
// the same files at the same event. Interim: nothing records yet.
inline void EventRecordTaskComplete(EventContext*, uint32_t) {}
