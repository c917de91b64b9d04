// Mission manifests through the mission client's receive entries: the delta decoding (checked
// against an encoder in Python), which manifest wins a download, the mission cache in archive
// file 5 (built and read back with Python's struct) with its day-long mask, and the requests the
// server receives.
#include "client/mission/missionmanifest.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/download/dnapi.h"
#include "client/download/dnarchive_test.h"
#include "client/mission/missioncliint.h"
#include "client/mission/missionmsg.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Drives the manifest code by dispatching unpacked message records through the receive table, then
// looks at what comes out: download requests, server records, the skill broadcast and the cache
// file. The fixture puts a fake file client, a send hook and a listening frame around the mission
// client, and these write into one ManifestWorld reached through s_world. A usual test sets the
// map information, sends a manifest, lets the download arrive and checks the recorded output.
// Python scripts build or read the same bytes independently, so encoder and decoder cannot share a
// mistake. The clock is fixed at this value, which keeps stamp comparisons exact.
const uint64_t MANIFEST_NOW = 133000000000000000ull;
// One day in the clock's units: 864000000000 / 86400 seconds gives 10000000 units a second.
const uint64_t MANIFEST_DAY = 864000000000ull;
const uint32_t MANIFEST_MAP = 300;

struct ManifestRequest {
    std::vector<uint32_t> ids;
    uint32_t flags;
};

// The record of one test. `total` grows with each request and is not lowered again, so a download
// counts as finished once `arrived` has been raised to it.
struct ManifestWorld {
    std::vector<ManifestRequest> requests;
    std::vector<std::vector<uint8_t>> sent;  // records the server would get
    std::vector<std::vector<uint32_t>> skillsHeard;
    uint32_t nextTask = 1;
    uint32_t total = 0;
    uint32_t arrived = 0;
};

// The file client and send hook are plain functions without a context argument, so they find the
// running test here. Set in SetUp and null again after TearDown.
ManifestWorld* s_world = nullptr;

// Copies the ids, since the caller's array need not outlive the call. Task numbers start at 1, so
// a request never returns 0.
uint32_t ManifestFcRequest(const uint32_t* ids, uint32_t count, uint32_t flags) {
    s_world->requests.push_back({std::vector<uint32_t>(ids, ids + count), flags});
    s_world->total += count;
    return s_world->nextTask++;
}
// A cancelled request stays recorded and stays in `total`: when one manifest replaces another, the
// test still sees both requests, and Arrive covers the files of both.
void ManifestFcCancel(uint32_t) {}
uint32_t ManifestFcTaskState(uint32_t) {
    return FC_STATE_CONNECTED;
}
// Reports done when the counters are equal, which includes 0 of 0 before the first request. With 3
// files asked for and 0 arrived it reports connected.
uint32_t ManifestFcProgress(FcProgress* progress) {
    *progress = {};
    progress->downloadIndex = s_world->arrived;
    progress->indexTotal = s_world->total;
    return s_world->arrived == s_world->total ? FC_STATE_DONE : FC_STATE_CONNECTED;
}
void ManifestFcSetMode(uint32_t) {}
uint32_t ManifestFcPoll() {
    return 0;
}
const DownloadFileClient s_manifestFc = {ManifestFcRequest, ManifestFcCancel,   ManifestFcTaskState,
                                         ManifestFcProgress, ManifestFcSetMode, ManifestFcPoll};

// Keeps a copy of the record and claims success, so the mission client goes on as if the server
// had been reached.
bool ManifestSend(uint32_t bytes, const void* record) {
    const uint8_t* at = static_cast<const uint8_t*>(record);
    s_world->sent.emplace_back(at, at + bytes);
    return true;
}

// Takes the skill message only while a world is set; the frame is created before s_world is filled
// in and destroyed after it is cleared. The ids are copied because the message carries just a
// pointer to them.
uint32_t ManifestListen(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != UI_MSG_MANIFEST_SKILLS_READY || !s_world)
        return FrameDefProc(hdr, data, result);
    const MissionManifestSkills* skills = static_cast<const MissionManifestSkills*>(data);
    s_world->skillsHeard.emplace_back(skills->fileIds, skills->fileIds + skills->count);
    return 0;
}

// The manifest encoding of `ids` (ascending from the first), as the server writes it.
std::vector<uint8_t> EncodeManifest(const std::vector<uint32_t>& ids) {
    // The count is 16 bits, low byte first; 300 ids begin with 0x2C, 0x01.
    std::vector<uint8_t> out = {uint8_t(ids.size()), uint8_t(ids.size() >> 8)};
    if (ids.empty())
        return out;
    // Appends the low `bytes` bytes of the value, least significant first.
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    };
    put(ids[0], 4);
    for (size_t i = 1; i < ids.size(); ++i) {
        // Unsigned subtraction wraps, so a descending id gives a huge delta and a repeated id
        // gives 0; both fall through to the 32-bit form.
        uint32_t delta = ids[i] - ids[i - 1];
        // The byte holds the delta less one and ends at 253, because 254 and 255 are the markers
        // of the longer forms. A delta of 254 is written as 253.
        if (delta >= 1 && delta <= 254) {
            out.push_back(uint8_t(delta - 1));
        } else if (delta >= 255 && delta <= 255 + 0xFFFF) {
            // The 16-bit form starts where the single byte ends: delta 255 is stored as 0 and
            // delta 65790 as 0xFFFF.
            out.push_back(254);
            put(delta - 255, 2);
        } else {
            // The 32-bit form stores the delta itself, with nothing subtracted.
            out.push_back(255);
            put(delta, 4);
        }
    }
    return out;
}

class MissionManifestTest : public ::testing::Test {
protected:
    // The context must be current before its clock is set and before frames are created in it. The
    // fake file client is in place before downloads are enabled, so no request goes to a real one.
    void SetUp() override {
        m_archive.emplace(L"manifest.dat");
        // The cache's day is measured on the context's clock.
        TimeSetMode();
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetContextTime(MANIFEST_NOW, 0);
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
        m_listener = FrameCreate(0, 0, 0, ManifestListen, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_MANIFEST_SKILLS_READY);
        s_world = &m_world;
        DownloadTestSetFileClient(&s_manifestFc);
        DownloadEnable(true);
        DownloadSetMode(0);
        MissionCliTestSetSend(ManifestSend);
    }
    // Lets a download still in flight finish against the fake before the fake is removed. s_world
    // is cleared only after the file client is gone, because the fakes read through it without a
    // check; the frames go before the context that holds them.
    void TearDown() override {
        MissionCliTestSetSend(nullptr);
        m_world.arrived = m_world.total;
        DownloadGetTrackProgress();
        DownloadCancelAll();
        DownloadTestSetFileClient(nullptr);
        s_world = nullptr;
        FrameDestroy(m_listener);
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        TimeClearMode();
        m_archive.reset();
    }

    // Dispatches a record in its unpacked form, one 32-bit word per integer field, to the handler
    // whose definition starts with the same message number. Padding to 512 words gives handlers of
    // long records zeros to read instead of memory past the vector.
    static void Receive(std::vector<uint32_t> words) {
        words.resize(512);
        const MsgTables* tables = MissionMsgGetTables();
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0]) {
                EXPECT_EQ(tables->recvDefs[i].dispatch(words.data(), nullptr), 1) << words[0];
                return;
            }
        }
        ADD_FAILURE() << "no receive entry " << words[0];
    }
    // Buffer `phase` receives `bytes` in one piece.
    static void Buffer(uint32_t phase, const std::vector<uint8_t>& bytes) {
        // 0x197 is message 407, which selects and empties the buffer; 0x195 is message 405, which
        // fills it. The selection must come first or the data is dropped.
        Receive({0x197, phase});
        // Two header words and 256 words of data make room for 1024 bytes, the most one message
        // 405 carries, so `bytes` must not be longer.
        std::vector<uint32_t> words(2 + 256);
        words[0] = 0x195;
        words[1] = uint32_t(bytes.size());
        std::memcpy(&words[2], bytes.data(), bytes.size());
        Receive(words);
    }
    // Sends a whole manifest: phase, data, then message 406, which completes it with type, mission
    // and version.
    static void Manifest(uint32_t type, const std::vector<uint32_t>& files, uint32_t mission = 12,
                         uint32_t value = 5) {
        Buffer(1, EncodeManifest(files));
        Receive({0x196, type, mission, value});
    }
    // Marks the requested files as arrived and polls once. The poll is needed: the front end
    // learns of the completion only by asking the file client.
    void Arrive() {
        m_world.arrived = m_world.total;
        DownloadGetTrackProgress();
    }
    // The ids of the server requests sent so far, forgotten then.
    std::vector<uint32_t> SentIds() {
        std::vector<uint32_t> ids;
        for (const auto& record : m_world.sent) {
            uint32_t id;
            // The first word of a sent record is its message number.
            std::memcpy(&id, record.data(), 4);
            ids.push_back(id);
        }
        m_world.sent.clear();
        return ids;
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return.
    static void WriteCache(const std::string& bytes) {
        HFile file = FileOpenId(MISSION_CACHE_FILE_ID, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        EXPECT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(file);
    }
    // An absent file reads as an empty string. The bytes are copied before the lock on them is
    // released.
    static std::string ReadCache() {
        HFile file = FileOpenId(MISSION_CACHE_FILE_ID, FILE_OPEN_READ, nullptr);
        if (!file)
            return std::string();
        uint32_t bytes = 0;
        const void* data = FileLockData(file, &bytes);
        std::string out(static_cast<const char*>(data), bytes);
        FileUnlockData(file, data);
        HandleClose(file);
        return out;
    }

    ManifestWorld m_world;
    std::optional<CTestContentArchive> m_archive;
    PropContext* m_context = nullptr;
    uint32_t m_listener = 0;
};

// A cache file as Python's struct writes it: time stamp, mask bit of mission 9, version 44 of
// mission 9.
std::string PythonCache(uint64_t stamp) {
    // The layout is five header bytes, then chunks of id, length and data. Mission 9 is bit 1 of
    // mask byte 1, as 9 / 8 is 1 and 9 % 8 is 1. The '<' formats add no padding, so chunk 0 is 12
    // bytes and the 877 versions are 3508.
    const char* script =
        "import struct, sys\n"
        "stamp = int(sys.argv[1])\n"
        "mask = bytearray(112); mask[1] |= 1 << 1\n"
        "versions = [0] * 877; versions[9] = 44\n"
        "chunks = [(0, struct.pack('<QI', stamp, 877)), (1, bytes(mask)), (2, struct.pack('<877I', *versions))]\n"
        "out = b'ffvt' + bytes([4]) + b''.join(struct.pack('<II', i, len(d)) + d for i, d in chunks)\n"
        "sys.stdout.write(out.hex())\n";
    // The bytes travel as hex, which passes through the text output unchanged.
    LinuxResult result =
        LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script) + " " + std::to_string(stamp));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return TestUnhex(result.out);
}

}  // namespace

// The cases sit on the edges of each delta form and on buffers cut at each kind of field. In the
// 0x0101 case the delta is 255 + 257 = 512, so 9 is followed by 521.
TEST(MissionManifestDecode, DeltasAddOneMoreThanTheirByteOrTheirWidth) {
    const struct {
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> ids;
    } cases[] = {
        {{}, {}},
        {{0, 0, 9, 0, 0, 0}, {}},                                   // count 0: no list
        {{1, 0}, {}},                                               // cut before the first id
        {{1, 0, 9, 0, 0}, {}},                                      // cut inside the first id
        {{1, 0, 9, 0, 0, 0, 0}, {9, 10}},                          // delta byte 0 adds 1
        {{1, 0, 9, 0, 0, 0, 253}, {9, 263}},                       // 253 adds 254
        {{1, 0, 9, 0, 0, 0, 254, 0, 0}, {9, 264}},                 // 254 and 0x0000 add 255
        {{1, 0, 9, 0, 0, 0, 254, 1, 1}, {9, 9 + 255 + 257}},       // 254 and 0x0101
        {{1, 0, 9, 0, 0, 0, 255, 0xF7, 0xFF, 0xFF, 0xFF}, {9, 0}},  // 255 adds 32 bits, wrapping
        {{1, 0, 9, 0, 0, 0, 254, 1}, {9}},                          // cut inside a delta
        {{1, 0, 9, 0, 0, 0, 255, 1, 2, 3}, {9}},
        {{1, 0, 9, 0, 0, 0, 2, 2, 2}, {9, 12, 15, 18}},             // more ids than the count
    };
    for (const auto& c : cases) {
        TArray<uint32_t> ids;
        MissionManifestDecode(uint32_t(c.bytes.size()), c.bytes.data(), &ids);
        EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), c.ids) << TestHex(
            std::string(c.bytes.begin(), c.bytes.end()));
    }
}

TEST(MissionManifestDecode, AgreesWithAnEncoderWrittenInPython) {
    // The steps are the edges of the three forms: 254 is the last for one byte, 255 and 65790 the
    // first and last for 16 bits, and 2^32 - 1 goes back by one through wrapping. The fixed seed
    // repeats the same 20 lists of 2 to 60 ids.
    const char* script =
        "import random, struct, sys\n"
        "random.seed(51)\n"
        "for n in range(20):\n"
        "    ids = [random.randrange(1 << 32)]\n"
        "    for k in range(random.randrange(1, 60)):\n"
        "        step = random.choice([1, 2, 254, 255, 256, 65789, 65790, 1 << 20, (1 << 32) - 1])\n"
        "        ids.append((ids[-1] + step) % (1 << 32))\n"
        "    out = struct.pack('<HI', len(ids), ids[0])\n"
        "    for a, b in zip(ids, ids[1:]):\n"
        "        d = (b - a) % (1 << 32)\n"
        "        if 1 <= d <= 254: out += struct.pack('<B', d - 1)\n"
        "        elif 255 <= d <= 255 + 65535: out += struct.pack('<BH', 254, d - 255)\n"
        "        else: out += struct.pack('<BI', 255, d)\n"
        "    print(out.hex(), ' '.join(map(str, ids)))\n";
    LinuxResult result = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    size_t at = 0;
    int lines = 0;
    while (at < result.out.size()) {
        size_t end = result.out.find('\n', at);
        std::string line = result.out.substr(at, end - at);
        at = end + 1;
        size_t space = line.find(' ');
        std::string bytes = TestUnhex(line.substr(0, space));
        std::vector<uint32_t> expected;
        // `p` stands on the space before each number; the first space also separates the hex from
        // the ids.
        for (size_t p = space; p != std::string::npos && p < line.size(); p = line.find(' ', p + 1))
            expected.push_back(uint32_t(std::stoul(line.substr(p + 1))));
        TArray<uint32_t> ids;
        MissionManifestDecode(uint32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()), &ids);
        EXPECT_EQ(std::vector<uint32_t>(ids.begin(), ids.end()), expected) << line;
        ++lines;
    }
    // Without this count an empty script output would pass without comparing anything.
    EXPECT_EQ(lines, 20);
}

TEST_F(MissionManifestTest, AManifestAsksForItsFilesWithTheFlagsOfItsType) {
    // The map has to be known first; a manifest that arrives without one is dropped.
    MissionCliSetMapInfo(12, MANIFEST_MAP, MISSION_MAP_GAME, 1, 0, 0);
    const struct {
        uint32_t type;
        uint32_t flags;
    } cases[] = {{0, FC_PRIORITY_NORMAL}, {1, FC_PRIORITY_URGENT}, {2, FC_PRIORITY_NORMAL}, {3, FC_PRIORITY_LOW}};
    for (const auto& c : cases) {
        m_world.requests.clear();
        Manifest(c.type, {1000, 1001, 2000});
        ASSERT_EQ(m_world.requests.size(), 1u) << c.type;
        EXPECT_EQ(m_world.requests[0].ids, (std::vector<uint32_t>{1000, 1001, 2000}));
        EXPECT_EQ(m_world.requests[0].flags, c.flags) << c.type;
        // Ends this download so that its priority cannot hold back the next type; type 3 in
        // particular would lose to an unfinished one.
        Arrive();
    }
}

TEST_F(MissionManifestTest, TheHigherPriorityWinsAndALowPriorityManifestWaitsForNoLoadingScreen) {
    MissionCliSetMapInfo(12, MANIFEST_MAP, MISSION_MAP_GAME, 1, 0, 0);
    // Stands for the loading screen, during which a type 3 manifest is refused even with no other
    // download in flight.
    DownloadTrackBegin(false, true);
    Manifest(3, {3000});
    EXPECT_TRUE(m_world.requests.empty());  // dropped during the loading screen
    DownloadTrackEnd();

    Manifest(3, {3001});
    Manifest(1, {3002});  // replaces the type 3 download
    Manifest(3, {3003});  // lower than type 1: dropped
    // The two are 3001 and its replacement 3002; 3003 left no request.
    ASSERT_EQ(m_world.requests.size(), 2u);
    EXPECT_EQ(m_world.requests[1].ids, (std::vector<uint32_t>{3002}));
    Arrive();

    // A type 2 download, once arrived, no longer outranks a type 3 manifest.
    m_world.requests.clear();
    Manifest(2, {3007});
    Arrive();
    Manifest(3, {3008});
    // Both 3007 and 3008 were requested, so a finished download's priority no longer counts.
    ASSERT_EQ(m_world.requests.size(), 2u);
    Arrive();

    m_world.requests.clear();
    Manifest(0, {3004});
    Manifest(3, {3005});  // dropped during a type 0 download
    Manifest(0, {3006});  // equal priority: both go
    ASSERT_EQ(m_world.requests.size(), 2u);
    EXPECT_EQ(m_world.requests[1].ids, (std::vector<uint32_t>{3006}));
}

TEST_F(MissionManifestTest, ACompletedGameMapManifestMarksItsMissionAndTellsTheServer) {
    // A file that a constant skill names.
    uint32_t skillFile = 0;
    // Stops at the first skill with a non-zero file id, so the test depends on no particular
    // skill.
    for (uint32_t id = 0; id < CONST_SKILLS && !skillFile; ++id)
        skillFile = ConstSkillGet(id)->fileId;
    ASSERT_NE(skillFile, 0u);
    // The set must exist before the manifest completes, since the manifest's ids are matched
    // against it.
    MissionCliBuildSkillIdSet();
    MissionCliSetMapInfo(12, MANIFEST_MAP, MISSION_MAP_GAME, 1, 0, 0);
    // The second id is far from the first and is expected not to belong to a skill, so only the
    // first may be announced.
    Manifest(0, {skillFile, skillFile + 0x10000000}, 40, 77);
    // Nothing is sent at the request; marking the mission and telling the server wait for the
    // arrival.
    EXPECT_TRUE(SentIds().empty());
    Arrive();
    EXPECT_EQ(SentIds(), (std::vector<uint32_t>{0x86}));
    EXPECT_EQ(MissionCliTestGetVersion(40), 77u);
    // Mission 40 is bit 0 of byte 5.
    EXPECT_TRUE(MissionCliTestGetMask()[40 / 8] & (1 << (40 % 8)));
    ASSERT_EQ(m_world.skillsHeard.size(), 1u);
    EXPECT_EQ(m_world.skillsHeard[0], (std::vector<uint32_t>{skillFile}));
}

TEST_F(MissionManifestTest, StoredVersionsSendTheMaskAtOnceAndOthersAreAskedForInTurn) {
    WriteCache(PythonCache(MANIFEST_NOW));
    // Message 414 with one entry, mission 9 at version 44. That equals the stored version, so
    // nothing is missing and the mask, message 144 (0x90), goes out at once.
    Receive({0x19E, 1, 9, 44});  // as stored
    EXPECT_EQ(SentIds(), (std::vector<uint32_t>{0x90}));

    MissionCliSetMapInfo(12, MANIFEST_MAP, MISSION_MAP_OUTPOST, 1, 0, 0);
    // Neither version is stored, so message 145 (0x91) asks for the first one, and only for that.
    Receive({0x19E, 2, 20, 1, 21, 2});
    EXPECT_EQ(SentIds(), (std::vector<uint32_t>{0x91}));
    Manifest(3, {5000}, 20, 1);
    Arrive();  // marks 20 and asks for 21
    ASSERT_EQ(m_world.sent.size(), 1u);
    uint32_t asked[2];
    std::memcpy(asked, m_world.sent[0].data(), 8);
    EXPECT_EQ(asked[0], 0x91u);
    EXPECT_EQ(asked[1], 21u);
    m_world.sent.clear();
    Manifest(3, {5001}, 21, 2);
    Arrive();
    ASSERT_EQ(m_world.sent.size(), 1u);
    const std::vector<uint8_t>& mask = m_world.sent[0];
    // The message number and the byte count come before the mask: 8 + 112 = 120 bytes.
    ASSERT_EQ(mask.size(), 8u + MISSION_MASK_BYTES);
    EXPECT_EQ(mask[8 + 1], 0x02);                 // mission 9
    EXPECT_EQ(mask[8 + 2], (1 << 4) | (1 << 5));  // missions 20 and 21
    // The mask request is the size the catalogue sends.
    const MsgTables* tables = MissionMsgGetTables();
    for (uint32_t i = 0; i < tables->sendCount; ++i) {
        if (tables->sendDefs[i].fields[0] == 0x90) {
            // Compares the bytes handed to the send hook with the size computed from the
            // definition of message 144, so record and definition cannot drift apart.
            EXPECT_EQ(MsgDefValidate(tables->sendDefs[i].fields, tables->sendDefs[i].count, 512), mask.size());
        }
    }
}

// The limit is inclusive: an age of exactly one day is kept and one unit more is not. A stamp
// ahead of the clock does not count as fresh either.
TEST_F(MissionManifestTest, AMaskADayOldIsKeptAndAnOlderOrFutureOneCleared) {
    const struct {
        uint64_t stamp;
        bool kept;
    } cases[] = {
        {MANIFEST_NOW, true},
        {MANIFEST_NOW - MANIFEST_DAY, true},
        {MANIFEST_NOW - MANIFEST_DAY - 1, false},
        {MANIFEST_NOW + 1, false},
    };
    for (const auto& c : cases) {
        WriteCache(PythonCache(c.stamp));
        MissionCliManifestEnd();  // forgets what was loaded
        EXPECT_EQ(MissionCliTestGetMask()[1] == 0x02, c.kept) << c.stamp;
        // Only the mask expires; the versions survive in each case.
        EXPECT_EQ(MissionCliTestGetVersion(9), 44u) << c.stamp;
    }
}

TEST_F(MissionManifestTest, TheSavedCacheReadsBackWithPythonStruct) {
    WriteCache("not a cache");
    MissionCliSetMapInfo(12, MANIFEST_MAP, MISSION_MAP_GAME, 1, 0, 0);
    // Mission 876 is the last of the 877, so it tests the far end of both the mask and the version
    // table.
    Manifest(0, {6000}, 876, 0xABCDEF01);
    Arrive();
    MissionCliManifestEnd();
    std::string saved = ReadCache();
    // Reads chunks by their id, so their order in the file does not matter. The two sums show that
    // no other version or mask bit was set.
    const char* script =
        "import struct, sys\n"
        "b = bytes.fromhex(sys.stdin.read())\n"
        "assert b[:5] == b'ffvt\\x04', b[:5]\n"
        "at, chunks = 5, {}\n"
        "while at < len(b):\n"
        "    i, n = struct.unpack_from('<II', b, at); chunks[i] = b[at + 8:at + 8 + n]; at += 8 + n\n"
        "stamp, count = struct.unpack('<QI', chunks[0])\n"
        "versions = struct.unpack('<877I', chunks[2])\n"
        "mask = chunks[1]\n"
        "print(stamp, count, len(mask), mask[109], hex(versions[876]), sum(versions) - versions[876], sum(mask))\n";
    LinuxResult result = LinuxRun({"python3"}, "python3 -c " + LinuxQuote(script), TestHex(saved));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A damaged file gives an empty cache stamped 0; mission 876 is bit 4 of byte 109.
    EXPECT_EQ(result.out, "0 877 112 16 0xabcdef01 0 16\n");
}

TEST_F(MissionManifestTest, ALanguageChangeClearsTheMaskAndStampsTheCache) {
    WriteCache(PythonCache(MANIFEST_NOW - 5));
    // 10 is the last language accepted, so 11 must leave the mask alone.
    MissionCliTextLanguageChanged(11);  // no such language: nothing
    EXPECT_EQ(MissionCliTestGetMask()[1], 0x02);
    MissionCliAudioLanguageChanged(3);
    EXPECT_EQ(MissionCliTestGetMask()[1], 0);
    EXPECT_TRUE(SentIds().empty());  // not connected
    MissionCliManifestEnd();
    std::string saved = ReadCache();
    uint64_t stamp = 0;
    // The stamp follows 5 header bytes and the 8-byte head of chunk 0, so it occupies bytes 13 to
    // 20.
    ASSERT_GT(saved.size(), 5u + 8 + 8);
    std::memcpy(&stamp, saved.data() + 5 + 8, 8);
    // The file held a stamp 5 units older, so this value can only come from the language change.
    EXPECT_EQ(stamp, MANIFEST_NOW);
}

TEST_F(MissionManifestTest, DataWithoutAPhaseAndAManifestWithoutAMapAreDropped) {
    CTestLogCapture log;
    std::vector<uint32_t> words(2 + 256);
    words[0] = 0x195;
    words[1] = 6;
    // No phase message has come in this test's context, so there is no buffer to take the six
    // bytes.
    Receive(words);
    Receive({0x196, 0, 12, 5});
    EXPECT_TRUE(m_world.requests.empty());
    int dropped = 0;
    for (const std::wstring& line : log.Lines())
        dropped += line.find(L"without a phase") != std::wstring::npos || line.find(L"without a map") != std::wstring::npos;
    EXPECT_EQ(dropped, 2);
}

TEST_F(MissionManifestTest, MutatedManifestsAndCachesDoNoHarm) {
    MissionCliBuildSkillIdSet();
    // These ids use each delta form: 1 fits a byte, 392 takes 16 bits, and 69600 and the last step
    // take 32.
    std::vector<uint8_t> files = EncodeManifest({7, 8, 400, 70000, 0x7FFFFFFF});
    std::vector<uint8_t> composites = EncodeManifest({1, 2, 3});
    std::string cache = PythonCache(MANIFEST_NOW);
    std::vector<std::string> samples = {std::string(files.begin(), files.end()),
                                        std::string(composites.begin(), composites.end()), cache};
    uint32_t round = 0;
    TestFuzz(samples, 51, 300, [&](const uint8_t* data, size_t bytes) {
        ++round;
        // Alternates the two map kinds, because a finished manifest leads to different steps on
        // each.
        MissionCliSetMapInfo(12, MANIFEST_MAP, round % 2 ? MISSION_MAP_GAME : MISSION_MAP_OUTPOST, 1, 0, 0);
        WriteCache(std::string(reinterpret_cast<const char*>(data), bytes));
        MissionCliManifestEnd();
        // The remainder keeps the mission in range; otherwise the handler would refuse the list
        // and the version check would go untested.
        Receive({0x19E, 1, round % MISSIONS, round});
        for (uint32_t phase = 0; phase < 2; ++phase) {
            Receive({0x197, phase});
            // Splits the input into pieces of at most 1024 bytes; 1500 bytes go as 1024 and 476.
            // An empty input sends no piece.
            for (size_t at = 0; at < bytes; at += 1024) {
                std::vector<uint32_t> words(2 + 256);
                words[0] = 0x195;
                words[1] = uint32_t(std::min<size_t>(1024, bytes - at));
                std::memcpy(&words[2], data + at, words[1]);
                Receive(words);
            }
        }
        // The type stays valid while the mission may reach MISSIONS + 2, so numbers past the last
        // mission are tried as well.
        Receive({0x196, round % MANIFEST_TYPES, round % (MISSIONS + 3), round});
        // Finishes the download so that a high priority from this round does not block the next.
        Arrive();
        m_world.requests.clear();
        m_world.sent.clear();
        m_world.skillsHeard.clear();
    });
}
