// The event layer: event contexts, the units in which the game runs. Each context owns a property
// context, a queue of events, handlers by event id, one-shot timers and clocks. One scheduler,
// an idle procedure of the executive, pumps every context on a worker thread; the interactive
// context is pumped once per frame at the target frame rate: input, the time event, the queued
// events, the due timers and the frame event. Start-up creates the main context; the frame
// toolkit, the network and every client module register handlers on it or post into it. When
// the last context is gone the executive stops and the program ends.
#pragma once

#include <cstdint>

#include "engine/gr/grdevice.h"

struct EventContext;

// --- Events ---

// Event ids that can have handlers are below EVENTS; 40 and 41 are recorded only. Input events
// carry EventKey or EventMouse records; their positions are fractions of the client area, x from
// its left edge and y from its bottom row.
const uint32_t EVENT_APP_ACTIVATE = 0;      // {u32 1 active, 0 not}
const uint32_t EVENT_TIME = 1;              // {u32 elapsed ms, 0 to 600000}
const uint32_t EVENT_FRAME = 2;             // {u32 elapsed ms}; out: the context's EventWake
const uint32_t EVENT_CHAR = 3;              // EventKey of a UTF-16 unit
const uint32_t EVENT_START = 4;             // EventStartHead, then the start data
const uint32_t EVENT_MOUSE_LOOK = 5;        // {u32 0 began, 1 ended}
const uint32_t EVENT_QUIT = 6;              // no data
const uint32_t EVENT_REPLAY_MISMATCH = 7;   // {recorded value 1, 2, current value 1, 2}
const uint32_t EVENT_DEVICE_LOST = 8;       // no data: the back end met a driver error in a frame
const uint32_t EVENT_DEVICE_RESET = 9;      // no data: the graphics device was reset
const uint32_t EVENT_GAMEPAD_ADDED = 10;    // {u32 pad}
const uint32_t EVENT_GAMEPAD_REMOVED = 11;  // {u32 pad}
const uint32_t EVENT_GAMEPAD_AXES = 12;     // EventGamepadAxes
const uint32_t EVENT_GAMEPAD_DOWN = 13;     // EventGamepadButton
const uint32_t EVENT_GAMEPAD_UP = 14;       // EventGamepadButton
// Input-method events carry the input method's payloads (base/os/win32/osimerecord.h) as they are.
const uint32_t EVENT_IME_CANDIDATES_CHANGED = 15;  // candidate head (32 bytes), then its strings
const uint32_t EVENT_IME_CANDIDATES_CLOSED = 16;   // no data
const uint32_t EVENT_IME_CANDIDATES_OPENED = 17;   // as EVENT_IME_CANDIDATES_CHANGED
const uint32_t EVENT_IME_CHAR = 18;         // EventKey of a UTF-16 unit the input method made
const uint32_t EVENT_IME_STATE = 19;        // {i32 x, u32 code, u32 flag} of the state record
const uint32_t EVENT_IME_READING = 20;      // reading head (16 bytes), then its characters
const uint32_t EVENT_IME_READING_CLOSED = 21;  // no data
const uint32_t EVENT_IME_SELECTION = 22;    // {i32 caret, u32 selection start, u32 selection end}
const uint32_t EVENT_IME_COMPOSITION = 23;  // composition head (32 bytes), u32 bytes after it, text, runs
const uint32_t EVENT_KEY_DOWN = 25;         // EventKey
const uint32_t EVENT_KEY_UP = 26;           // EventKey
const uint32_t EVENT_FOCUS_LOST = 27;       // no data
const uint32_t EVENT_MOUSE_LOOK_MOVE = 28;  // EventMouse: movement in fractions of the client size
const uint32_t EVENT_BUTTON_DOWN = 29;      // EventMouse
const uint32_t EVENT_MOUSE_LEAVE = 30;      // no data
const uint32_t EVENT_MOUSE_MOVE = 31;       // EventMouse
const uint32_t EVENT_BUTTON_UP = 32;        // EventMouse
const uint32_t EVENT_WHEEL = 33;            // EventMouse whose code is the signed wheel delta
const uint32_t EVENT_WINDOW_MOVE = 34;      // {i32 x, i32 y} of the client area on the screen
const uint32_t EVENT_APP = 35;              // EventAppHead, then the data
const uint32_t EVENT_FOCUS_GAINED = 36;     // no data
const uint32_t EVENT_WINDOW_SIZE = 37;      // {u32 client width, u32 client height} in pixels
const uint32_t EVENT_PLAYBACK_LIVE = 38;    // no data: a playback context goes on live
const uint32_t EVENT_TIMER = 39;            // the id with which timer handlers are called
const uint32_t EVENTS = 40;
const uint32_t EVENT_FILE_READY = 40;       // {u32 file id}
const uint32_t EVENT_CHECK_VALUES = 41;     // {u32 value 1, u32 value 2} of the EventWake

// Bits of EventHdr::mode.
const uint32_t EVENT_MODE_REPLAYED = 1;  // replayed from a recording
const uint32_t EVENT_MODE_SOURCE = 2;    // arose on this machine in a live context

// What a handler is told about the event it is called for.
struct EventHdr {
    uint32_t mode;
    uint32_t id;
    uint32_t bytes;      // of the data
    uint32_t* consumed;  // set *consumed nonzero to stop handlers of lower priority; null for timers
    void* out;           // the frame event's EventWake, else null
};

// Runs on the thread that pumps the context, with its property context current. Event data
// lies at 4-byte alignment: read wider fields with memcpy.
typedef void (*EventHandler)(const EventHdr* hdr, const void* data);

// The frame event's out record, reset to {0, 0, 600000} before every frame event. The check
// values serve recording and replay.
struct EventWake {
    uint32_t check1;
    uint32_t check2;
    uint32_t maxSleep;  // milliseconds
};

// A key or a character: the key (below KEYS) or UTF-16 unit, 0x4000 when it repeats a key held
// down, and the modifier mask (1 Alt, 2 Ctrl, 4 Shift).
struct EventKey {
    uint32_t code;
    uint32_t flag;
    uint32_t modifiers;
};

// A mouse event: the button (5 for a move, the delta for the wheel), 1 for a double-click, the
// position, the buttons held (a bit per button) and the modifier mask.
struct EventMouse {
    uint32_t code;
    uint32_t flag;
    float x;
    float y;
    uint32_t buttons;
    uint32_t modifiers;
};

// The sticks (-1..1, y up) and triggers (0..1) of a gamepad.
struct EventGamepadAxes {
    uint32_t pad;
    float leftX;
    float leftY;
    float rightX;
    float rightY;
    float leftTrigger;
    float rightTrigger;
};

struct EventGamepadButton {
    uint32_t pad;
    uint32_t button;  // 1 to 16
};

// The head of the start event's data.
struct EventStartHead {
    uint64_t fileTime;    // when the context was created
    uint32_t msTime;      // the context's millisecond clock at creation
    uint32_t startBytes;  // of the start data that follows
};
static_assert(sizeof(EventStartHead) == 16, "the start head is 16 bytes on both targets");

// The head of an application message.
struct EventAppHead {
    uint32_t sourceId;
    uint32_t code;
    uint32_t bytes;  // of the data that follows
};

// The data of a timer handler's call.
struct EventTimerData {
    uint32_t param;
    float seconds;       // since the timer was set
    float milliseconds;  // the same in milliseconds
};

// --- Contexts ---

// Creates the interactive event context and schedules it. Call it with no property context
// current. `createHandler` handles its start event, the first of the context, with an
// EventStartHead followed by a copy of the `startBytes` bytes at `startData`. A non-empty
// `recordFile` records every delivered event into that file. Once every context was told to quit,
// the new context is destroyed at once.
void EventContextCreate(EventHandler createHandler, uint32_t startBytes, const void* startData,
                        const wchar_t* recordFile);

// Creates and schedules a context that plays back the recording `recordFile` through the same
// handlers, `createHandler` handling the recorded start event, as fast as the pumps allow; it
// quits when the recording ends. Call it with no property context current. False, logging why
// and creating nothing, for a file that is missing, damaged or written by another build.
bool EventContextCreatePlayback(EventHandler createHandler, const wchar_t* recordFile);

// Tells `context` that the downloaded file `fileId` has arrived: a live context records it, a
// playback context lets its replay go on past the recorded arrival. Any thread.
void EventPostFileReady(EventContext* context, uint32_t fileId);

// Posts the records of the record-file bytes `data` into the replayed events of `context`, up to
// the first incomplete record; `*bytes` holds the byte count and answers the bytes consumed. False
// when a damaged record stopped the reading (logged "Event log file invalid"); an input-method
// record whose counts disagree with its bytes is dropped alone, logged. Wakes the context.
bool EventStreamData(EventContext* context, const void* data, uint32_t* bytes);

// Replays the active context's recording as fast as the pumps allow.
void EventSetFastPlayback();

// While on, the active context's recording keeps no typed text: characters are recorded as '*',
// and the keys that type text and the input method's events are left out. For password fields.
void EventSetRecordSecret(bool on);

// The event context of the current property context, which must exist; null when it has none.
EventContext* EventContextGetActive();

// Posts the quit event into the active context's queue, which takes no posts after it, and makes
// the context due at once. The context ends after the pump that delivers it.
void EventContextQuit();

// Tells every context to quit at its next pump; with no context left, stops the executive at
// once. Does nothing on a playback context.
void EventQuitAll();

// Whether the active context replays a recording (never in live play); false on threads
// without one.
bool EventContextIsPlayback();

// Stores the current map id in the active context, for crash reports.
void EventContextSetMapId(uint32_t mapId);

// Sets the target frame rate of interactive contexts in frames per second; 0 means no cap.
void EventSetFrameRate(uint32_t fps);

// Stores `callback`, called once on its thread when the interactive context is destroyed.
void EventSetInteractiveEndCallback(void (*callback)());

// Posts an application message (EVENT_APP) from any thread: `sourceId`, `code` and the `bytes`
// at `data`. False when the context refuses posts, its queue is closed, or the message would
// pass 65535 bytes of data (logged). During playback a post with source id 0 is dropped and
// answers true.
bool EventPost(EventContext* context, uint32_t sourceId, uint32_t code, const void* data, uint32_t bytes);

// EventPost for data that holds key material: a recording keeps the message at its length with
// its data zeroed, so that no record file ever holds the key while a replay stays in step.
bool EventPostSecret(EventContext* context, uint32_t sourceId, uint32_t code, const void* data, uint32_t bytes);

// The scheduler: the executive's idle procedure that pumps every due context, registered while
// any context exists. Answers the milliseconds until it wants to run again.
uint32_t EventSchedule(uint32_t now, uint32_t worker);

// One pump of `context` at `now` (ExeClockMs scale). Answers false when it destroyed the context.
bool EventContextPump(EventContext* context, uint32_t now);

// Makes frame pacing read `counterUs`, a counter in microseconds, instead of the high-resolution
// counter; null goes back to that. For tests that pace frames on time of their own.
void EventTestSetCounter(uint64_t (*counterUs)());

// For tests that step time themselves: advances the active context's game clock (and with it
// TimeGetMs) by `ms` and runs the timers that are then due, as a pump does before its frame. A
// call with 0 first takes the game clock up from where the test set it.
void EventTestAdvance(uint32_t ms);

// --- Graphics device ---

// Keeps a reference of its own to `device` (not null, once per run) until the interactive context
// ends, and applies the device's pending settings; a device that refuses them is fatal.
void EventSetGrDevice(HGrDevice device);

// --- Input state: as the events delivered so far tell it, on the interactive context's thread ---

// Whether mouse button `button` (below BUTTONS), respectively key `key` (below KEYS), is down.
bool EventIsButtonDown(uint32_t button);
bool EventIsKeyDown(uint32_t key);

// Whether `key` (below KEYS; the system answers for Caps Lock only) is toggled on.
bool EventIsKeyToggled(uint32_t key);

// The window's client size in pixels; 0 x 0 before any size event.
void EventGetClientSize(uint32_t* width, uint32_t* height);

// While `button`, which must be down, stays down the cursor is hidden and mouse moves arrive as
// EVENT_MOUSE_LOOK_MOVE movements; EVENT_MOUSE_LOOK tells when this begins and ends. Nothing
// during playback, or when the cursor cannot be hidden.
void EventBeginMouseLook(uint32_t button);

// The input method's code and flag as its last state message left them; the edit control may set
// them.
void EventSetImeState(uint32_t code, uint32_t flag);
uint32_t EventGetImeCode();
uint32_t EventGetImeFlag();

// --- Handlers ---

// Registers `handler` for `id` (below EVENTS, not EVENT_TIMER) on the active context, after the
// handlers of the same or higher priority and before those of lower priority.
void EventRegisterHandler(uint32_t id, EventHandler handler, int32_t priority);

// Removes the first registration of `handler` for `id` on the active context; an absent one is
// ignored. A handler may register and unregister handlers, itself included, while it runs.
void EventUnregisterHandler(uint32_t id, EventHandler handler);

// --- Timers ---

// Calls `handler` once with EVENT_TIMER and EventTimerData when the active context's game time
// has advanced `seconds` (truncated to whole milliseconds) from now, just before a frame event.
void EventSetTimer(float seconds, EventHandler handler, uint32_t param);

// Removes one pending timer of the active context with `handler` and `param`; none is ignored.
void EventKillTimer(EventHandler handler, uint32_t param);
