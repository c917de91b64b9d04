// The recorder of event contexts: every delivered event appended to one block that starts with
// the file header, written out when the interactive context ends.
#include "engine/event/eventrecord.h"

#include <cstring>

#include "base/os/win32/oskeys.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/mem.h"
#include "base/rtl/product.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/event/event.h"
#include "engine/event/eventcontext.h"

struct EventRecorder {
    wchar_t fileName[EVENT_RECORD_PATH_CHARS];
    TArray<uint8_t> bytes;  // the header, then the records
    bool secret = false;
};

namespace {

const uint32_t V = EVENT_RECORD_VARIABLE;
// The data size of each event id, from the event table.
const uint32_t s_sizeof[EVENT_RECORD_IDS] = {4,  4, 4,  12, V,  4,  0,  16, 0,  0,  4, 4,  28, 8,
                                             8,  V, 0,  V,  12, 12, V,  0,  12, V,  4, 12, 12, 0,
                                             24, 24, 0, 24, 24, 24, 8,  V,  0,  8,  0, 8,  4,  8};

const uint32_t EVENT_RECORD_FIRST_BYTES = 8192;
const uint16_t EVENT_RECORD_MASK_CHAR = '*';
// The input method's events, its characters among them.
const uint32_t EVENT_IME_FIRST = 15;
const uint32_t EVENT_IME_LAST = 23;

// Keys that type nothing: a password field's record keeps them.
bool TypesNothing(uint32_t key) {
    switch (key) {
    case KEY_ALT: case KEY_CTRL: case KEY_SHIFT: case KEY_CAPS_LOCK: case KEY_ESCAPE: case KEY_NUM_LOCK:
    case KEY_BACKSPACE: case KEY_DELETE: case KEY_ENTER: case KEY_TAB: case KEY_END: case KEY_HOME:
    case KEY_INSERT: case KEY_PAGE_DOWN: case KEY_PAGE_UP: case KEY_DOWN: case KEY_LEFT: case KEY_RIGHT:
    case KEY_UP: case KEY_NUMPAD_ENTER: case KEY_KANA: case KEY_KANJI: case KEY_RALT: case KEY_RCTRL:
        return true;
    default: return key >= KEY_F1 && key <= KEY_F12;
    }
}

// What a secret recording keeps of an event: null to leave it out, else the data to record
// (`masked` holds a character event's copy).
const void* SecretData(uint32_t id, const void* data, uint32_t bytes, EventKey* masked) {
    switch (id) {
    case EVENT_CHAR:
    case EVENT_IME_CHAR:
        ASSERT(bytes == sizeof(EventKey));
        std::memcpy(masked, data, sizeof(*masked));
        masked->code = EVENT_RECORD_MASK_CHAR;
        return masked;
    case EVENT_KEY_DOWN:
    case EVENT_KEY_UP: {
        EventKey key;
        std::memcpy(&key, data, sizeof(key));
        return TypesNothing(key.code) ? data : nullptr;
    }
    default:
        // The input method's composition and candidate events carry the text being typed.
        return id >= EVENT_IME_FIRST && id <= EVENT_IME_LAST ? nullptr : data;
    }
}

}  // namespace

uint32_t IEventRecordSize(uint32_t id) {
    ASSERT(id < EVENT_RECORD_IDS);
    return s_sizeof[id];
}

void EventRecordStart(EventContext* context, const wchar_t* fileName) {
    ASSERT(!context->recorder);
    EventRecorder* recorder = MemNewObject<EventRecorder>(__FILE__, __LINE__);
    StrCopy(recorder->fileName, fileName, EVENT_RECORD_PATH_CHARS);
    recorder->bytes.SetChunk(EVENT_RECORD_FIRST_BYTES);
    const uint32_t header[2] = {EVENT_RECORD_SIGNATURE, ProductGetBuild()};
    recorder->bytes.AddRange(reinterpret_cast<const uint8_t*>(header), sizeof(header));
    context->recorder = recorder;
}

void EventRecordAppend(EventContext* context, uint32_t id, bool source, bool secret, const void* data,
                       uint32_t bytes) {
    EventRecorder* recorder = context->recorder;
    if (!recorder)
        return;
    ASSERT_MSG(id < EVENT_RECORD_IDS, "id < arrsize(s_sizeof)");
    ASSERT_MSG(s_sizeof[id] == V || s_sizeof[id] == bytes, "s_sizeof[id] == (unsigned)-1 || s_sizeof[id] == bytes");
    ASSERT_MSG(id < EVENT_RECORD_SOURCE, "id < HDR_ID_FLAG_SOURCE");
    EventKey masked;
    if (recorder->secret && !(data = SecretData(id, data, bytes, &masked)))
        return;
    // Key material keeps its length, and an application message its head, so that a replay hands
    // the same messages to the same handlers; none of the data itself is written.
    uint32_t kept = bytes;
    if (secret)
        kept = id == EVENT_APP && bytes >= sizeof(EventAppHead) ? uint32_t(sizeof(EventAppHead)) : 0;
    bool variable = s_sizeof[id] == V;
    uint32_t recordBytes = 1 + (variable ? 2 : 0) + bytes;
    if (recorder->bytes.Count() - EVENT_RECORD_HEADER_BYTES + uint64_t(recordBytes) > EVENT_RECORD_BUDGET) {
        // Too long a session: nothing will be saved.
        MemDeleteObject(recorder);
        context->recorder = nullptr;
        return;
    }
    uint8_t head[3] = {uint8_t(id | (source ? EVENT_RECORD_SOURCE : 0)), uint8_t(bytes), uint8_t(bytes >> 8)};
    recorder->bytes.AddRange(head, variable ? 3 : 1);
    if (kept)
        recorder->bytes.AddRange(static_cast<const uint8_t*>(data), kept);
    uint32_t zeroed = recorder->bytes.Count();
    recorder->bytes.SetCount(zeroed + bytes - kept);
    recorder->bytes.ZeroRange(zeroed, bytes - kept);
}

bool EventRecordSave(EventContext* context) {
    EventRecorder* recorder = context->recorder;
    if (!recorder)
        return false;
    HFile file = FileOpen(recorder->fileName, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    // The contents reach the disk before the close returns.
    bool written = FileWrite(file, recorder->bytes.Ptr(), recorder->bytes.Count()) && !FileHasFailed(file);
    HandleClose(file);
    return written;
}

void EventRecordRelease(EventContext* context) {
    if (context->recorder)
        MemDeleteObject(context->recorder);
    context->recorder = nullptr;
    IEventPlaybackDestroy(context);
}

void IEventRecordSetSecret(EventContext* context, bool on) {
    if (context->recorder)
        context->recorder->secret = on;
}

void EventSetRecordSecret(bool on) {
    EventContext* context = EventContextGetActive();
    ASSERT(context);
    IEventRecordSetSecret(context, on);
}
