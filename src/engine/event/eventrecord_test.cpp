/*
 * Checks recording and playback of event contexts, both as whole sessions and on records built by
 * hand. Session tests run the recording and then the playback in child processes that print a
 * trace of their handlers, while the parent compares the traces and reads the file left between
 * the two. Other tests feed bytes straight to EventStreamData and drain the context's streamQueue,
 * or call the recorder on a context of their own. The small builders at the head of each group
 * write the record layout by hand, so a change of the format shows up here as a difference in
 * bytes.
 */
#include "engine/event/eventrecord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/oskeys.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/mem.h"
#include "base/rtl/product.h"
#include "engine/event/event_test.h"
#include "engine/event/eventcontext.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

// Shared by the recording child, the playback child and the parent, which are separate processes.
std::wstring RecordPath(const wchar_t* name) {
    return TestProgramFolder() + name;
}

// The words keep the machine's byte order, as the recorder's own header does: Words({7}) is 07 00
// 00 00.
std::string Words(std::initializer_list<uint32_t> words) {
    std::string bytes;
    for (uint32_t word : words)
        bytes.append(reinterpret_cast<const char*>(&word), 4);
    return bytes;
}

std::string Header(uint32_t build = ProductGetBuild()) {
    return Words({EVENT_RECORD_SIGNATURE, build});
}

// Runs in the child of an EXPECT_EXIT, which matches against stderr; the trace therefore goes
// there and is flushed before the exit. Once the child has ended, the parent can read the
// recording from `path`.
[[noreturn]] void RunRecording(EventHandler onStart, const std::string& startData, const std::wstring& path) {
    EventContextCreate(onStart, uint32_t(startData.size()), startData.data(), path.c_str());
    ExeRun();
    std::fprintf(stderr, "trace: %s\n", TestTrace().c_str());
    std::fflush(stderr);
    std::exit(0);
}

// A refused file also exits with 0 but puts "refused" before the trace, so an empty replay and a
// refused one can be told apart.
[[noreturn]] void RunPlayback(EventHandler onStart, const std::wstring& path) {
    bool created = EventContextCreatePlayback(onStart, path.c_str());
    if (created)
        ExeRun();
    std::fprintf(stderr, "trace: %s%s\n", created ? "" : "refused ", TestTrace().c_str());
    std::fflush(stderr);
    std::exit(0);
}

// --- A session: start data holding a password, an application message, three frames, quit ---

const char SESSION_PASSWORD[] = "hunter2!";
// Each session has a child process to itself, so this starts at 0 in the recording and in the
// playback.
int s_recordedFrames;

void SessionTime(const EventHdr*, const void*) {
    TestTraceAdd("T ");
}

void SessionApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    // The text has no terminator, so the head's byte count limits what is printed.
    TestTraceAdd("A%u:%.*s ", head.code, int(head.bytes), static_cast<const char*>(data) + sizeof(head));
}

// The third frame ends the recording session. The playback runs the same handler, so it too asks
// to quit at its third frame.
void SessionFrame(const EventHdr*, const void*) {
    TestTraceAdd("F ");
    if (++s_recordedFrames == 3)
        EventContextQuit();
}

void SessionQuit(const EventHdr*, const void*) {
    TestTraceAdd("Q ");
}

// The trace tells the size of the start data: a head of 16 bytes and 8 characters make S24. The
// replay must show the same number, which it can only do if the wiped characters still take their
// place in the record.
void SessionStart(const EventHdr* hdr, const void* data) {
    TestTraceAdd("S%u ", hdr->bytes);
    // As the program's start handler does: the password leaves the event's data once read.
    MemWipe(const_cast<uint8_t*>(static_cast<const uint8_t*>(data)) + sizeof(EventStartHead),
            hdr->bytes - sizeof(EventStartHead));
    // The handlers are registered from the start event, so recording and playback set themselves
    // up in the same way.
    EventRegisterHandler(EVENT_TIME, SessionTime, 0);
    EventRegisterHandler(EVENT_APP, SessionApp, 0);
    EventRegisterHandler(EVENT_FRAME, SessionFrame, 0);
    EventRegisterHandler(EVENT_QUIT, SessionQuit, 0);
    // Source id 0 is the network's: a replay drops the live post and delivers the recorded one.
    EventPost(EventContextGetActive(), 0, 7, "net", 3);
}

}  // namespace

TEST(EventRecordTest, ARecordedSessionReplaysToTheSameTraceAndKeepsNoPassword) {
    std::wstring path = RecordPath(L"session.rec");
    // The third frame asks to quit, yet one more time event is delivered before the quit event.
    const std::string trace = "S24 T A7:net F T F T F T Q ";
    EXPECT_EXIT(RunRecording(SessionStart, SESSION_PASSWORD, path), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: " + trace + "\n"));
    std::string file = TestReadFile(path);
    ASSERT_GT(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 8), Header());
    // The start event was posted with the password in its data, so this holds only if the
    // handler's wipe comes before the data is recorded.
    EXPECT_EQ(file.find("hunter2"), std::string::npos);
    // A7:net must appear once. The start handler posts it again during the replay, and a live post
    // that was let through would show up as a second one.
    EXPECT_EXIT(RunPlayback(SessionStart, path), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: " + trace + "\n"));
}

// --- Key material: a message posted as secret is recorded at its length, its data zeroed ---

namespace {

const uint8_t KEY_SEED[20] = {0x5E, 0xED, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                              0xFE, 0xDC, 0xBA, 0x98, 0x76, 0x54, 0x32, 0x10, 0xC0, 0xDE};
const uint32_t KEY_CODE = 5;
// Points into the delivered message itself, not at a copy, since the test looks at what becomes of
// those very bytes.
const uint8_t* s_seedAt;

// Classes the data as the seed, all zeros or anything else, which lets one handler serve both the
// recording and the replay. A mode bit other than source and replayed adds a question mark, and
// the expected traces have none.
void KeyApp(const EventHdr* hdr, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    const uint8_t* bytes = static_cast<const uint8_t*>(data) + sizeof(head);
    bool seed = head.bytes == sizeof(KEY_SEED) && !std::memcmp(bytes, KEY_SEED, sizeof(KEY_SEED));
    bool zeroed = std::all_of(bytes, bytes + head.bytes, [](uint8_t byte) { return byte == 0; });
    TestTraceAdd("A%u:%u:%s%s ", head.code, head.bytes, seed ? "seed" : zeroed ? "zeroed" : "other",
                 hdr->mode & ~(EVENT_MODE_SOURCE | EVENT_MODE_REPLAYED) ? "?" : "");
    if (seed)
        s_seedAt = bytes;
}

// Runs in the pump that delivered the seed, while its queue chunk still waits for reuse.
void KeyFrame(const EventHdr* hdr, const void* data) {
    // Set only by a message that carried the real seed, so the replay, which gets zeros, prints
    // neither word.
    if (s_seedAt)
        TestTraceAdd(std::all_of(s_seedAt, s_seedAt + sizeof(KEY_SEED), [](uint8_t byte) { return byte == 0; })
                         ? "wiped "
                         : "kept ");
    // Cleared at the first frame, because the chunk it points into may be reused or freed after
    // this pump.
    s_seedAt = nullptr;
    SessionFrame(hdr, data);
}

void KeyStart(const EventHdr*, const void*) {
    EventRegisterHandler(EVENT_APP, KeyApp, 0);
    EventRegisterHandler(EVENT_FRAME, KeyFrame, 0);
    EventContext* context = EventContextGetActive();
    // The ordinary message after it is the control: it must keep its data in the recording and in
    // the replay.
    EventPostSecret(context, 0, KEY_CODE, KEY_SEED, sizeof(KEY_SEED));
    EventPost(context, 0, 7, "net", 3);
}

}  // namespace

TEST(EventRecordTest, KeyMaterialIsRecordedZeroedAtItsLengthAndReplaysAsSuch) {
    std::wstring path = RecordPath(L"key.rec");
    EXPECT_EXIT(RunRecording(KeyStart, "", path), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: A5:20:seed A7:3:other wiped F F F \n"));
    std::string file = TestReadFile(path);
    std::string seed(reinterpret_cast<const char*>(KEY_SEED), sizeof(KEY_SEED));
    // Four bytes are enough to search for, so part of the seed in the file fails as well.
    EXPECT_EQ(file.find(seed.substr(0, 4)), std::string::npos);
    // The record spelled out: 0xA3 is the source bit with id 35, and the length 0x0020 is 32, a
    // head of 12 bytes and 20 of data. The head keeps the source id, code and count, and the data
    // is zeros. The lengths given to the strings are needed because the literal holds a zero byte.
    std::string record = std::string("\xA3\x20\x00", 3) + Words({0, KEY_CODE, 20}) + std::string(20, '\0');
    EXPECT_NE(file.find(record), std::string::npos);
    EXPECT_EXIT(RunPlayback(KeyStart, path), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: A5:20:zeroed A7:3:other F F F \n"));
}

// --- Files a playback refuses, and damaged records ---

TEST(EventRecordTest, MissingDamagedAndForeignFilesAreRefusedWithTheirMessage) {
    std::wstring path = RecordPath(L"refused.rec");
    uint32_t build = ProductGetBuild();
    std::wstring name = path;
    // Each case stops at another check: the file cannot be opened, 3 bytes are too few for the
    // 8-byte header, the signature is one off, or the build is not the running program's. The last
    // message has to name both builds.
    const struct {
        const char* what;
        bool write;
        std::string bytes;
        std::wstring message;
    } cases[] = {
        {"missing", false, "", L"Failed to open playback file '" + name + L"'"},
        {"short", true, "rtv", L"Invalid playback file '" + name + L"'"},
        {"another signature", true, Words({0x65767473, build}), L"Invalid playback file '" + name + L"'"},
        {"another build", true, Header(build + 1) + "\x02\x01\x00\x00\x00",
         L"Incorrect build id for playback file '" + name + L"': found " + std::to_wstring(build + 1) +
             L", expected " + std::to_wstring(build)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a file, so the missing one is truly missing even if an earlier
        // run left its own behind.
        PathDeleteFile(path.c_str());
        if (c.write) {
            ASSERT_TRUE(TestWriteFile(path, c.bytes));
        }
        CTestLogCapture log;
        // A refusal returns before anything runs, so this needs no child process.
        EXPECT_FALSE(EventContextCreatePlayback(SessionStart, path.c_str()));
        EXPECT_TRUE(log.Has(c.message));
    }
}

namespace {

// Does not ask to quit, unlike SessionFrame: the run has to end by itself when the replay stops.
void TraceRecordedFrame(const EventHdr*, const void*) {
    TestTraceAdd("F ");
}

void StartTracingFrames(const EventHdr*, const void*) {
    TestTraceAdd("S ");
    EventRegisterHandler(EVENT_FRAME, TraceRecordedFrame, 0);
}

// `startBytes` is what the head claims and `length` what the record holds. They are given
// separately so that a test can make them disagree.
std::string StartRecord(uint32_t startBytes, uint32_t length) {
    std::string record = "\x84";
    record += char(length & 0xFF);
    record += char(length >> 8);
    // A file time in 2001, the clock at 5 s.
    record += Words({0xC89DC000, 0x01C07385, 5000, startBytes});
    // Cuts the 16 bytes of the head or adds zeros after them: a length of 8 keeps only the file
    // time, and 24 leaves 8 bytes of start data.
    record.resize(3 + length);
    return record;
}

// 0x82 is the source bit with id 2. The event has a fixed size of 4 bytes, so no length follows
// the id.
std::string FrameRecord(uint32_t elapsed) {
    return "\x82" + Words({elapsed});
}

}  // namespace

TEST(EventRecordTest, AReplayStopsAtTheFirstDamagedRecord) {
    std::wstring path = RecordPath(L"damaged.rec");
    // The trace shows how far each replay got. 0x32 is id 50, and 0x82 0x01 is a frame with one of
    // its four bytes. 600001 ms is one past the limit. The zeros for the file time start at 3,
    // after the id and length. The second start is the exception: it is not delivered again, but
    // the frame behind it still is.
    const struct {
        const char* what;
        std::string records;
        std::string trace;
    } cases[] = {
        {"only the header", "", ""},
        {"whole", StartRecord(0, 16) + FrameRecord(16) + FrameRecord(16), "S F F "},
        {"an id of 42 or more", StartRecord(0, 16) + FrameRecord(16) + "\x32" + FrameRecord(16), "S F "},
        {"a start head longer than its record", StartRecord(100, 16) + FrameRecord(16), ""},
        {"a start record shorter than its head", StartRecord(0, 8) + FrameRecord(16), ""},
        {"an elapsed time past ten minutes", StartRecord(0, 16) + FrameRecord(16) + FrameRecord(600001), "S F "},
        {"a record cut short", StartRecord(0, 16) + FrameRecord(16) + "\x82\x01", "S F "},
        {"a start at file time 0", StartRecord(0, 16).replace(3, 8, 8, '\0') + FrameRecord(16), ""},
        {"a second start", StartRecord(0, 16) + FrameRecord(16) + StartRecord(0, 16) + FrameRecord(16), "S F F "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TestWriteFile(path, Header() + c.records));
        // The header is good in every case, so none of the files is refused; a damaged first
        // record gives an empty trace.
        EXPECT_EXIT(RunPlayback(StartTracingFrames, path), ::testing::ExitedWithCode(0),
                    TestLiteralPattern("trace: " + c.trace + "\n"));
    }
}

namespace {

// An input-method record of a replay: `id`, the variable length, then `data`.
std::string ImeRecord(uint32_t id, const std::string& data) {
    return std::string(1, char(0x80 | id)) + char(data.size() & 0xFF) + char(data.size() >> 8) + data;
}

// Two bytes a character and no terminator, which the callers add where they want one.
std::string Units(const std::u16string& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

// A composition as the live input step posts it: the head, the bytes after it, text, runs.
std::string Composition(uint32_t runCount, uint32_t textBytes, uint32_t runBytes, const std::string& textAndRuns) {
    // The last word of the head is always the true size of what follows, so the case in which it
    // disagrees builds its words by hand. A run takes 12 bytes.
    return Words({2, 3, 3, 1, 0, runCount, textBytes, runBytes, uint32_t(textAndRuns.size())}) + textAndRuns;
}

// Without `stringBytes` the head tells the true size of the strings; giving it makes the two
// disagree.
std::string Candidates(uint32_t count, const std::string& strings, uint32_t stringBytes = ~0u) {
    uint32_t told = stringBytes == ~0u ? uint32_t(strings.size()) : stringBytes;
    return Words({1, 12, 1, 0, 0, 10, count, told}) + strings;
}

// A character takes 4 bytes here, one unit and its terminator, so two characters go with a
// `charBytes` of 8.
std::string Reading(uint32_t chars, uint32_t charBytes, const std::string& units) {
    return Words({1, chars, uint32_t(-1), charBytes}) + units;
}

}  // namespace

TEST(EventRecordTest, InputMethodRecordsWhoseCountsDisagreeWithTheirBytesAreDroppedAlone) {
    // Six bytes, two characters and the terminator, which is the 6 given as text bytes in the good
    // compositions.
    const std::string text = Units(u"ab") + std::string(2, '\0');
    const std::string run = Words({2, 3, 1});
    const std::string twoStrings = Units(u"ka") + std::string(2, '\0') + Units(u"na") + std::string(2, '\0');
    const std::string longString = Units(std::u16string(256, u'x')) + std::string(2, '\0');
    const std::string reading = Units(u"a") + std::string(2, '\0') + Units(u"b") + std::string(2, '\0');
    // Most bad rows change one count of a good one. Two are chosen to wrap in 32 bits: 0x40000000
    // runs of 12 bytes come to 0, and 0x40000002 characters of 4 bytes come to 8, so both would
    // match the told size if multiplied without care. 257 runs bring all their bytes and are
    // refused for their number alone. The candidate without its terminator keeps the full 12
    // bytes, with a letter in the last place.
    const struct {
        const char* what;
        uint32_t id;
        std::string data;
        bool kept;
    } cases[] = {
        {"a composition", 23, Composition(1, 6, 12, text + run), true},
        {"a composition without runs", 23, Composition(0, 6, 0, text), true},
        {"more runs than it holds", 23, Composition(2, 6, 12, text + run), false},
        {"run bytes of more runs", 23, Composition(2, 6, 24, text + run), false},
        {"a run count whose bytes wrap", 23, Composition(0x40000000, 6, 0, text + run), false},
        {"more runs than an input method makes", 23,
         Composition(257, 6, 257 * 12, text + std::string(257 * 12, '\0')), false},
        {"text bytes past the record", 23, Composition(1, 18, 12, text + run), false},
        {"odd text bytes", 23, Composition(0, 5, 0, text.substr(0, 5)), false},
        {"no text at all", 23, Composition(0, 0, 0, ""), false},
        {"a text without its terminator", 23, Composition(0, 4, 0, Units(u"ab")), false},
        {"a rest word that disagrees", 23, Words({2, 3, 3, 1, 0, 0, 6, 0, 8}) + text, false},
        {"a composition head cut short", 23, Words({2, 3, 3, 1}), false},
        {"two candidates", 15, Candidates(2, twoStrings), true},
        {"no candidates", 17, Candidates(0, ""), true},
        {"a candidate of 255 characters", 17,
         Candidates(1, Units(std::u16string(255, u'x')) + std::string(2, '\0')), true},
        {"more candidates than strings", 15, Candidates(3, twoStrings), false},
        {"fewer candidates than strings", 15, Candidates(1, twoStrings), false},
        {"more candidates than a page", 17, Candidates(11, twoStrings + std::string(9 * 2, '\0')), false},
        {"a candidate without its terminator", 15, Candidates(2, twoStrings.substr(0, 10) + Units(u"a")), false},
        {"string bytes that disagree", 15, Candidates(2, twoStrings, 4), false},
        {"a candidate of 256 characters", 17, Candidates(1, longString), false},
        {"a candidate head cut short", 15, Words({1, 12, 1, 0}), false},
        {"a reading", 20, Reading(2, 8, reading), true},
        {"an empty reading", 20, Reading(0, 0, ""), true},
        {"more reading characters than it holds", 20, Reading(3, 8, reading), false},
        {"a reading count whose bytes wrap", 20, Reading(0x40000002, 8, reading), false},
        {"character bytes that disagree", 20, Reading(2, 12, reading), false},
        {"a reading head cut short", 20, Words({1, 2}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The records around it replay whatever becomes of it.
        std::string records = FrameRecord(16) + ImeRecord(c.id, c.data) + FrameRecord(17);
        EventContext context;
        CTestLogCapture log;
        // Goes in as the bytes on offer and comes back as the bytes used.
        uint32_t consumed = uint32_t(records.size());
        EXPECT_TRUE(EventStreamData(&context, records.data(), &consumed));
        // A dropped record counts as used, or the stream would stay stuck in front of it.
        EXPECT_EQ(consumed, records.size());
        std::vector<Message> replayed = Drain(&context.streamQueue);
        std::vector<Message> expected = {{EVENT_FRAME, Words({16}), true}};
        if (c.kept)
            expected.push_back({c.id, c.data, true});
        // The second frame has another elapsed time, so a lost frame cannot be taken for the other
        // one.
        expected.push_back({EVENT_FRAME, Words({17}), true});
        EXPECT_EQ(replayed, expected);
        // The warning is checked both ways: it must be there for a dropped record and must not be
        // there for a good one.
        EXPECT_EQ(log.Has(L"Event log: damaged input-method record " + std::to_wstring(c.id) + L" dropped"), !c.kept);
    }
}

namespace {

// Posts the arrival live during the replay, for the same file number 7 that the recorded arrival
// names.
void FrameMakesFileReady(const EventHdr*, const void*) {
    TestTraceAdd("F ");
    EventPostFileReady(EventContextGetActive(), 7);
}

void StartWaitingForAFile(const EventHdr*, const void*) {
    TestTraceAdd("S ");
    EventRegisterHandler(EVENT_FRAME, FrameMakesFileReady, 0);
}

}  // namespace

TEST(EventRecordTest, AReplayGoesPastARecordedArrivalOnceTheFileHasArrived) {
    std::wstring path = RecordPath(L"file.rec");
    // 0xA8 is the source bit with id 40, whose data is a fixed 4 bytes. The second F in the trace
    // proves that the replay got past this record.
    std::string fileReady = "\xA8" + Words({7});
    ASSERT_TRUE(TestWriteFile(path, Header() + StartRecord(0, 16) + FrameRecord(16) + fileReady + FrameRecord(16)));
    EXPECT_EXIT(RunPlayback(StartWaitingForAFile, path), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: S F F \n"));
}

// --- The recorder ---

TEST(EventRecordTest, RecordsUpToTheBudgetAreKeptAndOneMoreDropsTheRecording) {
    std::wstring path = RecordPath(L"budget.rec");
    for (bool over : {false, true}) {
        SCOPED_TRACE(over);
        // The round that drops the recording must not find the file of the round before, since it
        // expects none.
        PathDeleteFile(path.c_str());
        EventContext context;
        EventRecordStart(&context, path.c_str());
        const uint32_t elapsed = 16;
        // Five bytes a frame record.
        for (uint32_t i = 0; i < EVENT_RECORD_BUDGET / 5; ++i)
            EventRecordAppend(&context, EVENT_FRAME, true, false, &elapsed, sizeof(elapsed));
        // The budget of 5242880 bytes is exactly 1048576 frame records, so the recording is full
        // to the last byte. The quit event has no data and adds one byte, the smallest possible
        // excess.
        if (over)
            EventRecordAppend(&context, EVENT_QUIT, true, false, nullptr, 0);
        EXPECT_EQ(EventRecordSave(&context), !over);
        EventRecordRelease(&context);
        std::string file = TestReadFile(path);
        // The budget counts records only; the 8 bytes of the header come on top.
        EXPECT_EQ(file.size(), over ? 0u : 8u + EVENT_RECORD_BUDGET);
        if (!over) {
            EXPECT_EQ(file.substr(8, 5), FrameRecord(16));
        }
    }
}

TEST(EventRecordTest, WhileSecretTypedTextIsMaskedOrLeftOut) {
    std::wstring path = RecordPath(L"secret.rec");
    EventContext context;
    EventRecordStart(&context, path.c_str());
    // Appends a key event and, with keyRecord below, gives the bytes expected for it; both use the
    // same two other fields, so only the code can differ.
    auto key = [&](uint32_t id, uint32_t code) {
        EventKey record = {code, 0, 4};
        EventRecordAppend(&context, id, true, false, &record, sizeof(record));
    };
    auto keyRecord = [](uint32_t id, uint32_t code) { return std::string(1, char(0x80 | id)) + Words({code, 0, 4}); };
    // Assumes that the letter keys follow each other in alphabetical order from KEY_A.
    const uint32_t keyP = KEY_A + ('P' - 'A');
    // The setting applies to events appended while it is on. The x typed after it is turned off is
    // recorded as it is.
    IEventRecordSetSecret(&context, true);
    key(EVENT_KEY_DOWN, keyP);
    key(EVENT_CHAR, 'p');
    key(EVENT_KEY_UP, keyP);
    key(EVENT_IME_CHAR, 0x3042);
    // As long as a composition's head. The event is left out by its id alone, so the content does
    // not matter.
    const uint8_t composition[36] = {};
    EventRecordAppend(&context, 23, true, false, composition, sizeof(composition));
    key(EVENT_KEY_DOWN, KEY_ENTER);
    IEventRecordSetSecret(&context, false);
    key(EVENT_CHAR, 'x');
    ASSERT_TRUE(EventRecordSave(&context));
    EventRecordRelease(&context);
    // Both P key events are missing, as they would tell the letter, and so is the composition. The
    // two characters stay as asterisks, so their number survives, and Enter is kept because it
    // types nothing.
    std::string expected = Header() + keyRecord(EVENT_CHAR, '*') + keyRecord(EVENT_IME_CHAR, '*') +
                           keyRecord(EVENT_KEY_DOWN, KEY_ENTER) + keyRecord(EVENT_CHAR, 'x');
    EXPECT_EQ(TestReadFile(path), expected);
}

TEST(EventRecordTest, ParsingMutatedRecordsNeverPassesTheirBounds) {
    // The start has 8 bytes of data behind its head, and the application record's length of 15 is
    // a 12-byte head and "net". The frame of 600000 ms sits right on the limit, so small changes
    // land on either side of it.
    const std::string session = StartRecord(8, 24) + FrameRecord(16) + "\x83" + Words({'a', 0, 0}) + "\xA3" +
                                std::string("\x0F\x00", 2) + Words({'n', 0, 3}) + "net" + FrameRecord(600000) +
                                "\x06";
    const std::string terminated = Units(u"ab") + std::string(2, '\0');
    const std::string input = ImeRecord(23, Composition(1, 6, 12, terminated + Words({2, 3, 1}))) +
                              ImeRecord(15, Candidates(2, terminated + terminated)) +
                              ImeRecord(20, Reading(1, 4, terminated));
    TestFuzz({session, FrameRecord(1) + "\x28" + Words({7}), input}, 0x7E7E, 2000, [](const uint8_t* data, size_t bytes) {
        // A new context for each input, so that nothing left from one can affect the next.
        EventContext context;
        uint32_t consumed = uint32_t(bytes);
        // The result is ignored, since refusing a mutated input is as good as taking it. What
        // counts is the bytes used and the messages let through.
        EventStreamData(&context, data, &consumed);
        ASSERT_LE(consumed, bytes);
        // What was let through must meet the rules the recorder asserts for live events, a known
        // id and the exact size for a fixed one, and input-method data must agree with its own
        // counts. Handlers that read the data by those counts then stay inside it.
        for (const Message& message : Drain(&context.streamQueue)) {
            ASSERT_LT(message.id, EVENT_RECORD_IDS);
            uint32_t size = IEventRecordSize(message.id);
            ASSERT_TRUE(size == EVENT_RECORD_VARIABLE || size == message.data.size());
            ASSERT_TRUE(IEventImeRecordFits(message.id, reinterpret_cast<const uint8_t*>(message.data.data()),
                                            uint32_t(message.data.size())));
        }
    });
}
