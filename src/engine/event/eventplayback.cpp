// Playback of event recordings: the reader that hands a record file to the stream of replayed
// events, the parsing of records, and the replay step that delivers them.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/product.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/event/eventcontext.h"
#include "engine/event/eventrecord.h"

// The file stays open and locked for the life of this object, because curr and term are byte
// offsets into the locked data. IEventPlaybackDestroy ends all of it together.
struct EventPlayback {
    EventContext* context = nullptr;
    wchar_t fileName[EVENT_RECORD_PATH_CHARS];
    HFile file = nullptr;
    const uint8_t* data = nullptr;  // the file's whole contents, locked
    uint32_t curr = 0;
    uint32_t term = 0;
};

namespace {

const uint32_t EVENT_CREATED = 24;
// Ten minutes in milliseconds. ReadRecord treats a time or frame record above this as invalid,
// which ends the replay of the file.
const uint32_t EVENT_MAX_ELAPSED = 600000;

// A damaged record is whole but its data disagrees with itself: it is dropped alone.
enum RecordRead { RECORD_COMPLETE, RECORD_INCOMPLETE, RECORD_INVALID, RECORD_DAMAGED };

// A view into the caller's buffer, not a copy, so it is good only while that buffer stays locked.
// The data and total fields are set once the whole record is known to be present.
struct Record {
    uint32_t id;
    bool source;
    const uint8_t* data;
    uint32_t bytes;
    uint32_t total;  // header included
};

// The index counts 32-bit words. Records follow a head of one or three bytes, so their data may be
// unaligned, hence the memcpy instead of a cast.
uint32_t WordAt(const uint8_t* data, uint32_t index) {
    uint32_t value;
    std::memcpy(&value, data + 4 * index, sizeof(value));
    return value;
}

// Whether the head of a variable-size record agrees with its length: every such head ends with
// the size of what follows it.
bool HeadFits(uint32_t id, const uint8_t* data, uint32_t bytes) {
    uint32_t headWords;
    switch (id) {
    case EVENT_START: headWords = sizeof(EventStartHead) / 4; break;
    case EVENT_APP: headWords = sizeof(EventAppHead) / 4; break;
    default: return true;
    }
    // With a head of 3 words and 20 bytes of data, word 2 must hold 20 - 12 = 8. The length is
    // tested first so that WordAt cannot read past a short record.
    return bytes >= 4 * headWords && WordAt(data, headWords - 1) == bytes - 4 * headWords;
}

// Reads the record at `at`; the file is outside input, so whatever does not fit the event table
// is invalid.
RecordRead ReadRecord(const uint8_t* at, const uint8_t* end, Record* record) {
    if (at >= end)
        return RECORD_INCOMPLETE;
    record->id = *at & ~EVENT_RECORD_SOURCE;
    record->source = (*at & EVENT_RECORD_SOURCE) != 0;
    // The id is checked before it is used to look up a size.
    if (record->id >= EVENT_RECORD_IDS)
        return RECORD_INVALID;
    uint32_t head = 1;
    record->bytes = IEventRecordSize(record->id);
    if (record->bytes == EVENT_RECORD_VARIABLE) {
        if (end - at < 3)
            return RECORD_INCOMPLETE;
        // The length is stored low byte first: bytes 0x34 0x12 give 0x1234, or 4660, and a total
        // of 4663 with the three-byte head.
        record->bytes = uint32_t(at[1]) | uint32_t(at[2]) << 8;
        head = 3;
    }
    if (uint64_t(end - at) < uint64_t(head) + record->bytes)
        return RECORD_INCOMPLETE;
    record->data = at + head;
    // Set before the remaining checks, since EventStreamData needs the total to step over a
    // damaged record.
    record->total = head + record->bytes;
    if (!HeadFits(record->id, record->data, record->bytes))
        return RECORD_INVALID;
    if (!IEventImeRecordFits(record->id, record->data, record->bytes))
        return RECORD_DAMAGED;
    if ((record->id == EVENT_TIME || record->id == EVENT_FRAME) && WordAt(record->data, 0) > EVENT_MAX_ELAPSED)
        return RECORD_INVALID;
    // The game clocks start from the recorded file time, which a live start never leaves at 0.
    if (record->id == EVENT_START && !(WordAt(record->data, 0) | WordAt(record->data, 1)))
        return RECORD_INVALID;
    return RECORD_COMPLETE;
}

// Makes the context due at the time of its last pump. It takes the scheduler's state lock itself.
void Wake(EventContext* context) {
    EventState& state = IEventState();
    CScopedLock lock(&state.lock);
    IEventSetDue(context, context->now);
}

EventPlayback* OpenPlayback(const wchar_t* fileName) {
    HFile file = FileOpen(fileName, FILE_OPEN_READ, nullptr);
    if (!file) {
        LogMsg(3, "Failed to open playback file '%S'", fileName);
        return nullptr;
    }
    uint32_t bytes = 0;
    const uint8_t* data = static_cast<const uint8_t*>(FileLockData(file, &bytes));
    // A file that could not be locked or is shorter than the header leaves zeros here, so the
    // checks below still read defined values.
    uint32_t header[2] = {0, 0};
    if (data && bytes >= EVENT_RECORD_HEADER_BYTES)
        std::memcpy(header, data, sizeof(header));
    const char* refusal = nullptr;
    if (header[0] != EVENT_RECORD_SIGNATURE) {
        refusal = "Invalid playback file '%S'";
        LogMsg(3, refusal, fileName);
    } else if (header[1] != ProductGetBuild()) {
        refusal = "Incorrect build id";
        LogMsg(3, "Incorrect build id for playback file '%S': found %u, expected %u", fileName, unsigned(header[1]),
               unsigned(ProductGetBuild()));
    }
    if (refusal) {
        if (data)
            FileUnlockData(file, data);
        HandleClose(file);
        return nullptr;
    }
    EventPlayback* playback = MemNewObject<EventPlayback>(__FILE__, __LINE__);
    StrCopy(playback->fileName, fileName, EVENT_RECORD_PATH_CHARS);
    playback->file = file;
    playback->data = data;
    playback->curr = EVENT_RECORD_HEADER_BYTES;
    playback->term = bytes;
    return playback;
}

// Moves what is left of the file into the stream queue; whether anything was consumed.
bool Refill(EventPlayback* playback) {
    ASSERT_MSG(playback->context, "m_context");
    ASSERT_MSG(playback->file, "m_file");
    uint32_t bytes = playback->term - playback->curr;
    // The count goes in as what is left and comes back as what was consumed. With curr 1000 and
    // term 5000, 4000 goes in; if 3000 comes back, curr becomes 4000 and the last 1000 bytes are
    // offered again next time.
    bool valid = EventStreamData(playback->context, playback->data + playback->curr, &bytes);
    playback->curr += bytes;
    ASSERT_MSG(playback->curr <= playback->term, "m_curr <= m_term");
    // The rest of a damaged file is not replayed.
    if (!valid)
        playback->curr = playback->term;
    // False makes EventReplayStep close the playback. An invalid file whose earlier records were
    // consumed still returns true once, then has nothing left on the next call.
    return bytes != 0;
}

// Whether the replay may go past the recorded arrival of `fileId`; until then it waits for it.
bool FileArrived(EventContext* context, uint32_t fileId) {
    CScopedLock lock(&context->readyLock);
    // Set under the same lock as the search: an arrival posted from another thread is either found
    // in the list below or sees the awaited id and wakes the context.
    context->awaitedFile = fileId;
    for (uint32_t ready : context->readyFiles) {
        if (ready == fileId) {
            context->awaitedFile = 0;
            return true;
        }
    }
    return false;
}

// Delivers queued records until the queue is empty, a frame has been delivered, or a record has to
// wait. A waiting record is put back, so the next pump tests it again.
void Step(EventContext* context) {
    CEventQueueReader reader(&context->streamQueue);
    uint32_t id;
    uint32_t bytes;
    bool source;
    while (const void* data = reader.Next(&id, &bytes, &source)) {
        if ((context->flags & EVENT_CONTEXT_SOURCE_ONLY) && !source)
            continue;
        uint32_t mode = EVENT_MODE_REPLAYED | (source ? EVENT_MODE_SOURCE : 0);
        switch (id) {
        case EVENT_TIME:
            context->flags &= ~EVENT_CONTEXT_REPLAY_WAITS;
            if (!(context->flags & EVENT_CONTEXT_FAST_PLAYBACK)) {
                // The game time has not yet been advanced by this record, so its elapsed time is
                // added here. With a game time of 5000 started at 1000 and 50 elapsed, recorded is
                // 4050; if 4000 ms have really passed, the replay waits 50 ms.
                uint32_t recorded = context->gameTime - context->gameTimeStart + WordAt(static_cast<const uint8_t*>(data), 0);
                uint32_t real = context->now - context->createTime;
                if (recorded > real) {
                    context->wake.maxSleep = recorded - real;
                    context->flags |= EVENT_CONTEXT_REPLAY_WAITS;
                    reader.PutBack(id, bytes, source);
                    return;
                }
            }
            break;
        case EVENT_FRAME:
            // One recorded frame per pump, after what was posted meanwhile.
            IEventDrain(context);
            // A drained event may have ended the context; its frame is then not delivered.
            if (context->flags & EVENT_CONTEXT_QUITTING) {
                reader.PutBack(id, bytes, source);
                return;
            }
            IEventDeliver(context, mode, id, data, bytes);
            return;
        case EVENT_START:
            // The clocks start once: a second start comes only from a damaged file.
            if (context->flags & EVENT_CONTEXT_STARTED) {
                LogMsg(2, "Event log file invalid");
                continue;
            }
            break;
        // These are not replayed: delivering them would set the quitting or live-again flag from
        // the recording, while PumpLive decides both once the stream has run out.
        case EVENT_QUIT:
        case EVENT_CREATED:
        case EVENT_PLAYBACK_LIVE: continue;
        case EVENT_FILE_READY:
            if (!FileArrived(context, WordAt(static_cast<const uint8_t*>(data), 0))) {
                reader.PutBack(id, bytes, source);
                return;
            }
            break;
        default: break;
        }
        IEventDeliver(context, mode, id, data, bytes);
    }
}

}  // namespace

// On return the count covers whole records only, so the caller must offer an unfinished tail again
// with more data behind it. False means an invalid record was met; the records before it stay
// queued.
bool EventStreamData(EventContext* context, const void* data, uint32_t* bytes) {
    ASSERT(context && bytes && (data || !*bytes));
    const uint8_t* begin = static_cast<const uint8_t*>(data);
    const uint8_t* at = begin;
    const uint8_t* end = begin + *bytes;
    bool valid = true;
    Record record;
    // The advance also runs on continue, so a dropped damaged record counts as consumed. A break
    // skips it, leaving the current record unconsumed.
    for (RecordRead read; (read = ReadRecord(at, end, &record)) != RECORD_INCOMPLETE; at += record.total) {
        if (read == RECORD_INVALID) {
            LogMsg(2, "Event log file invalid");
            valid = false;
            break;
        }
        if (read == RECORD_DAMAGED) {
            LogMsg(2, "Event log: damaged input-method record %u dropped", unsigned(record.id));
            continue;
        }
        if (!context->streamQueue.Post(record.id, record.data, record.bytes, nullptr, 0, record.source))
            break;
    }
    *bytes = uint32_t(at - begin);
    Wake(context);
    return valid;
}

// Queued records go first, and refilled ones wait for a later pump. Without a file, the queue
// holds only what EventStreamData was given directly.
void EventReplayStep(EventContext* context) {
    Step(context);
    if (context->playback && !Refill(context->playback))
        IEventPlaybackDestroy(context);
}

void IEventPlaybackDestroy(EventContext* context) {
    EventPlayback* playback = context->playback;
    if (!playback)
        return;
    // With this cleared and the stream queue empty, EventContextPump turns to PumpLive.
    context->playback = nullptr;
    if (playback->data)
        FileUnlockData(playback->file, playback->data);
    HandleClose(playback->file);
    MemDeleteObject(playback);
}

bool EventContextCreatePlayback(EventHandler createHandler, const wchar_t* recordFile) {
    ASSERT_MSG(!PropContextGet(), "PropIsDefault()");
    ASSERT_MSG(createHandler, "createHandler");
    ASSERT_MSG(recordFile, "recordFilename");
    // Opened before any context exists, so a refused file leaves nothing to undo.
    EventPlayback* playback = OpenPlayback(recordFile);
    if (!playback)
        return false;
    PropContext* properties = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(properties);
    EventContext* context = static_cast<EventContext*>(PropGet(PROP_SLOT_EVENTS));
    // Unlike a live context it posts no start event: the recorded one starts it.
    context->flags = EVENT_CONTEXT_INTERACTIVE | EVENT_CONTEXT_PLAYBACK | EVENT_CONTEXT_QUIT_AT_END |
                     EVENT_CONTEXT_FAST_PLAYBACK;
    context->propContext = properties;
    // Step measures real elapsed time from createTime.
    context->now = context->createTime = TimeGetExeMs();
    EventRegisterHandler(EVENT_START, createHandler, 0);
    playback->context = context;
    context->playback = playback;
    // Comes last, so that the context is complete before it can be pumped.
    IEventContextSchedule(context, properties);
    return true;
}

// A live context gets the arrival as an event. A playback context only remembers it, since the
// recorded event decides when handlers see it.
void EventPostFileReady(EventContext* context, uint32_t fileId) {
    ASSERT(context);
    if (!(context->flags & EVENT_CONTEXT_PLAYBACK)) {
        context->queue.Post(EVENT_FILE_READY, &fileId, sizeof(fileId));
        return;
    }
    CScopedLock lock(&context->readyLock);
    bool known = false;
    for (uint32_t ready : context->readyFiles)
        known |= ready == fileId;
    if (!known)
        context->readyFiles.Add(fileId);
    bool awaited = context->awaitedFile == fileId;
    // Released first, so that readyLock is not held while Wake takes the state lock.
    lock.Leave();
    if (awaited)
        Wake(context);
}

// Stops Step from holding time records back to the real clock. Needs an active context.
void EventSetFastPlayback() {
    EventContext* context = EventContextGetActive();
    ASSERT(context);
    context->flags |= EVENT_CONTEXT_FAST_PLAYBACK;
}
