// The game server's catalogue on the wire: messages of every field shape coded and decoded as
// Python's reference coder (tools/peers/kvproto.py) codes them, values out of range ignored with a
// warning, mutated messages of every definition taken without harm, and a scripted loopback game
// server whose messages of every module reach the modules' interim operations.
#include <gtest/gtest.h>

#include "main/mainprefs_test.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "base/crypt/rc4.h"
#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "engine/event/event_test.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/msg/msgint.h"
#include "main/clientmsg.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "testkit/peer.h"

namespace {

// --- A game connection without a socket ---

// The server's key bytes; with no parameter block the ciphers are keyed with them alone.
const uint8_t SERVER_KEY[MSG_KEY_BYTES] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100};

// The archive that the client modules keep their files in, and the login server their travel
// requests go to, which is not there.
void SetUpClientsOnce() {
    static bool s_setUp = [] {
        uint32_t error = 0;
        ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
        GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
        return true;
    }();
    (void)s_setUp;
}

// The client modules keep their state in the property context of the thread that receives.
struct TestGameConn {
    TestGameConn() {
        SetUpClientsOnce();
        context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(context);
        TimeSetContextTime(TIME_FILE_TIME_2001 + 1000000000ull, 1000);
        conn = MsgConnCreate(nullptr, MSG_CHANNEL_GAME, [](void*, uint32_t) { return 1; }, 0, nullptr, 0, nullptr);
        EXPECT_TRUE(conn);
        std::string record = std::string("\x01\x16", 2) + std::string(reinterpret_cast<const char*>(SERVER_KEY), 20);
        EXPECT_EQ(MsgConnReceive(conn, record.data(), uint32_t(record.size()), nullptr), 1u);
        IMsgKeyInit(&server, MSG_KEY_BYTES, SERVER_KEY);
    }
    ~TestGameConn() {
        MsgConnDestroy(conn, 0, 0);
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }

    // Encrypts `plain` as the server would and hands it over in one receive.
    uint32_t Feed(const std::string& plain) {
        std::string cipher(plain.size(), '\0');
        ICryptRc4Apply(&server, &cipher[0], plain.data(), uint32_t(plain.size()));
        return MsgConnReceive(conn, cipher.data(), uint32_t(cipher.size()), nullptr);
    }
    // What the client encoded and has not sent, in clear.
    std::string Pending() const { return std::string(reinterpret_cast<const char*>(conn->sendBuffer), conn->sendBytes); }

    PropContext* context = nullptr;
    MsgConn* conn = nullptr;
    ICryptRc4 server = {};
};

// A message record, field slot by field slot.
class CRecord {
public:
    explicit CRecord(uint32_t id) { Word(id); }
    CRecord& Word(uint32_t value) { return Raw(&value, 4); }
    CRecord& Float(float value) { return Raw(&value, 4); }
    CRecord& Words(std::initializer_list<uint32_t> values, size_t slots) {
        for (uint32_t value : values)
            Word(value);
        return Zeros(4 * (slots - values.size()));
    }
    CRecord& Bytes(const std::string& bytes) { return Raw(bytes.data(), bytes.size()); }
    CRecord& Text(const std::wstring& text, size_t slotChars) {
        for (size_t i = 0; i < slotChars; ++i) {
            uint16_t unit = i < text.size() ? uint16_t(text[i]) : 0;
            Raw(&unit, 2);
        }
        return *this;
    }
    CRecord& Zeros(size_t bytes) { return Bytes(std::string(bytes, '\0')); }
    const std::string& Str() const { return m_bytes; }

private:
    CRecord& Raw(const void* data, size_t bytes) {
        m_bytes.append(static_cast<const char*>(data), bytes);
        return *this;
    }
    std::string m_bytes;
};

// The messages Python's reference coder makes of `cases`, a Python list of (id, sent by the
// client, field tokens, values), one hexadecimal line each.
std::vector<std::string> PythonEncode(const std::string& cases) {
    const std::string script =
        "import struct, sys\n"
        "sys.path.insert(0, sys.argv[1])\n"
        "import kvproto\n"
        "for mid, client, tokens, values in " + cases + ":\n"
        "    word = mid | 0x8000 if client else mid\n"
        "    fields = kvproto.parse_definition(tokens)\n"
        "    print((struct.pack('<H', word) + kvproto.encode_fields(fields, values)).hex())\n";
    LinuxResult result =
        LinuxRun({"python3", "python3-cryptography"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " +
                                                          LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/peers"));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> lines;
    size_t at = 0;
    for (size_t end; (end = result.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(result.out.substr(at, end - at));
    return lines;
}

// PythonEncode of a table of cases, each with its Python tuple in `python`.
template <class Case, size_t N>
std::vector<std::string> PythonEncodeCases(const Case (&cases)[N]) {
    std::string python = "[";
    for (const Case& c : cases)
        python += std::string(c.python) + ",";
    std::vector<std::string> lines = PythonEncode(python + "]");
    EXPECT_EQ(lines.size(), N);
    lines.resize(N);
    return lines;
}

// The lines a capture holds that interim operations or range checks wrote.
std::vector<std::string> CatalogueLines(const CTestLogCapture& capture) {
    std::vector<std::string> lines;
    for (const std::wstring& line : capture.Lines()) {
        if (line.find(L"(interim)") == std::wstring::npos && line.find(L"Game message") == std::wstring::npos &&
            line.find(L"manifest") == std::wstring::npos)
            continue;
        std::string narrow;
        for (wchar_t c : line)
            narrow += char(c);
        lines.push_back(narrow);
    }
    return lines;
}

}  // namespace

// --- Every field shape ---

TEST(GameMsgWireTest, ClientMessagesOfEveryFieldShapeAreCodedAsTheReferenceCodesThem) {
    const struct {
        const char* python;
        std::string record;
    } cases[] = {
        {"(98, True, 'w32.1 s[138]', [5, 'hello'])", CRecord(98).Word(5).Text(L"hello", 138).Str()},
        {"(75, True, 'u8 u32 u32[0-16] u8[0-16] u32 u32[0-16] u8[0-16]', [1, 0x12345678, [3, 4], [5, 6], 7, [], [8]])",
         CRecord(75).Word(1).Word(0x12345678).Word(2).Words({3, 4}, 16).Word(2).Bytes("\x05\x06").Zeros(14).Word(7)
             .Word(0).Zeros(64).Word(1).Bytes("\x08").Zeros(15).Str()},
        {"(111, True, 'u8 {0-6: u8 u32}', [9, [[1, 100], [2, 200]]])",
         CRecord(111).Word(9).Word(2).Words({1, 100, 2, 200}, 12).Str()},
        // A group of no repeats sends its count alone; the record keeps room for every repeat.
        {"(111, True, 'u8 {0-6: u8 u32}', [9, []])", CRecord(111).Word(9).Word(0).Zeros(48).Str()},
        {"(132, True, 'u16 u16 u16[0-4] u8 u8 u8', [1, 2, [3, 65535], 4, 5, 6])",
         CRecord(132).Word(1).Word(2).Word(2).Bytes(std::string("\x03\x00\xff\xff", 4)).Zeros(4).Word(4).Word(5)
             .Word(6).Str()},
        {"(137, True, 's[20] b[8]', ['district', b'abcdefgh'])",
         CRecord(137).Text(L"district", 20).Bytes("abcdefgh").Str()},
        {"(24, True, 'w32.1 v2.1 u32', [10, [1.5, -2.5], 3])",
         CRecord(24).Word(10).Float(1.5f).Float(-2.5f).Word(3).Str()},
        {"(44, True, '', [])", CRecord(44).Str()},
    };
    std::vector<std::string> expected = PythonEncodeCases(cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
        TestGameConn conn;
        EXPECT_TRUE(MsgSend(conn.conn, uint32_t(cases[i].record.size()), cases[i].record.data())) << cases[i].python;
        EXPECT_EQ(TestHex(conn.Pending()), expected[i]) << cases[i].python;
    }
}

TEST(GameMsgWireTest, ServerMessagesOfEveryFieldShapeReachTheirModuleDecoded) {
    const struct {
        const char* python;
        const char* line;  // what the module logs: its interim operation, or a warning; empty for a built one
    } cases[] = {
        {"(32, False, 'u32 u32 u8 u8 v2.1 u16 v2 u8 f32.2 f32 u32 u32 u32 u32 u32 u32 u32 v2 v2.1 u16 u32 v2.1 u16', "
         "[1, 2, 7, 4, [0.5, -0.25], 5, [6.0, 7.0], 8, 0.75, -9.5, 10, 11, 12, 13, 14, 15, 4294967295, [1.0, 2.0], "
         "[3.0, 4.0], 65535, 17, [5.0, 6.0], 18])",
         "Game message 32: definition 7 out of range; ignored"},
        {"(136, False, 'u8 v3 v2.1', [1, [1.0, 2.0, 3.0], [-1.5, 2.25]])", ""},
        // The map information reaches the mission client, which keeps it (checked below).
        {"(408, False, 'w32.5 u16 u8 u32 u8 u8', [12, 300, 1, 4, 2, 0])", ""},
        {"(391, False, 'b[16] s[20] u16 u8[0-1024]', [bytes(range(16)), 'abc', 7, [1, 2, 255]])", ""},
        {"(119, False, 'u8 {0-32: u16 u8 u32 u32 u8}', [1, [[2, 3, 4, 5, 6], [7, 8, 9, 10, 11]]])",
         ""},
        {"(147, False, 'u32[0-32] u32[0-32] u32[0-32] u32[0-32] u32[0-32]', [[1], [], [2, 3], [4], [5]])",
         ""},
        {"(470, False, 'u16[0-16] {0-16: u32 u32 u32}', [[1, 2, 3], [[1, 2, 3], [4, 5, 6]]])",
         ""},
        {"(470, False, 'u16[0-16] {0-16: u32 u32 u32}', [[], []])", ""},
        {"(261, False, 'u32', [42])", ""},
        {"(257, False, 'u32 u16 s[80]', [9, 8, 'scene'])", ""},
        // Names travel as coded literals; the longest that fits its 32 characters with the end.
        {"(262, False, 'w32.1 u32 u32 u8 s[32]', [100, 1, 2, 3, '\\u0108\\u0107' + 'g' * 28 + '\\u0001'])", ""},
        {"(296, False, 's[20]', ['member'])", ""},
        {"(355, False, '', [])", ""},
        {"(9, False, '', [])", ""},
        {"(27, False, '', [])", ""},
    };
    std::vector<std::string> wire = PythonEncodeCases(cases);
    TestGameConn conn;
    for (size_t i = 0; i < std::size(cases); ++i) {
        CTestLogCapture capture;
        EXPECT_EQ(conn.Feed(TestUnhex(wire[i])), 1u) << cases[i].python;
        std::vector<std::string> expected;
        if (*cases[i].line)
            expected.push_back(cases[i].line);
        EXPECT_EQ(CatalogueLines(capture), expected) << cases[i].python;
    }
    EXPECT_EQ(MissionCliGetPlayerId(), 12u);
    EXPECT_EQ(MissionCliGetMapId(), 300u);
    EXPECT_EQ(MissionCliGetMap(), 1u);
    EXPECT_EQ(MissionCliGetDistrict(), 4);
    EXPECT_EQ(MissionCliGetDistrictLanguage(), 2u);
}

TEST(GameMsgWireTest, CountsAndLengthsBeyondTheirFieldsFailTheConnection) {
    const struct {
        const char* python;
        uint32_t result;
    } cases[] = {
        // A repeat group at its largest fills the whole record (the index past the table shows it arrived).
        {"(25, False, 'u16 u8 {0-64: u32}', [390, 2, [[i] for i in range(64)]])", 1},
        // The reference coder writes what it is given, beyond the field or not.
        {"(25, False, 'u16 u8 {0-64: u32}', [1, 2, [[i] for i in range(65)]])", 0},
        {"(119, False, 'u8 {0-32: u16 u8 u32 u32 u8}', [1, [[2, 3, 4, 5, 6]] * 33])", 0},
        // A string of N characters in an s[N] field is refused, one less is taken.
        {"(274, False, 'u32 s[32]', [0, 'n' * 31])", 1},  // taken: agent 0 is then warned about
        {"(274, False, 'u32 s[32]', [0, 'n' * 32])", 0},
        {"(259, False, 'u8[0-1024]', [[1] * 1025])", 0},
        {"(78, False, '', [])", 0},
        {"(485, False, '', [])", 0},
    };
    std::vector<std::string> wire = PythonEncodeCases(cases);
    for (size_t i = 0; i < std::size(cases); ++i) {
        CTestLogCapture capture;
        TestGameConn conn;
        EXPECT_EQ(conn.Feed(TestUnhex(wire[i])), cases[i].result) << cases[i].python;
        EXPECT_EQ(CatalogueLines(capture).size(), size_t(cases[i].result)) << cases[i].python;
    }
}

// --- Values out of range ---

TEST(GameMsgRangeTest, ValuesThatIndexATableAreCheckedAndTheMessageIgnoredWithAWarning) {
    const struct {
        const char* python;
        const char* line;  // the warning, or what the module received
    } cases[] = {
        {"(43, False, 'u32 f32 u8', [7, 0.5, 3])", "Game message 43: agent 7 is absent; ignored"},
        {"(43, False, 'u32 f32 u8', [7, 2.0, 3])", "Game message 43: move speed 2 out of range; ignored"},
        {"(43, False, 'u32 f32 u8', [7, 0.005, 3])", "Game message 43: move speed 0.004999999888 out of range; ignored"},
        {"(43, False, 'u32 f32 u8', [7, float('nan'), 3])", "Game message 43: move speed nan out of range; ignored"},
        {"(25, False, 'u16 u8 {0-64: u32}', [1, 2, [[5], [389]]])", nullptr},
        {"(25, False, 'u16 u8 {0-64: u32}', [390, 2, [[5]]])", "Game message 25: unlock index 390 out of range; ignored"},
        {"(121, False, 'u32 s[8] u32 u32 u32', [0x10000001, 'h', 1, 2, 3])",
         "Game message 121: hint id 268435457 out of range; ignored"},
        {"(121, False, 'u32 s[8] u32 u32 u32', [0x0FFFFFFF, 'h', 1, 2, 3])",
         nullptr},
        // The source field of value types 14 and 15 is an equipment slot; maxima are never 0.
        {"(158, False, 'u32 w32.1 u32', [4, 1, 2])", nullptr},
        {"(158, False, 'u32 w32.1 u32', [41, 1, 0])", "Game message 158: pool maximum 0 out of range; ignored"},
        {"(159, False, 'u32 w32.1 w32.1 u32', [9, 1, 2, 3])", nullptr},
        {"(159, False, 'u32 w32.1 w32.1 u32', [14, 1, 5, 3])",
         "Game message 159: equipment slot 5 out of range; ignored"},
        {"(237, False, 'u32 u32', [14, 1])", nullptr},
        {"(237, False, 'u32 u32', [15, 1])", "Game message 237: stat index 15 out of range; ignored"},
        {"(134, False, 'u8 u32 u32 u32 u32 u32 u32 u32 u16 u16 u16 u16 u16 u8 u8 u8 u8 u8', "
         "[1, 2, 6, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 1, 2, 3, 4, 5])",
         "Game message 134: mannequin item count 6 out of range; ignored"},
        {"(168, False, 'w32.1 u32', [4, 0])", "Game message 168: sound file 0 out of range; ignored"},
        {"(270, False, 'u16 u8', [3, 0])", nullptr},  // colour 0 puts the prop's textures back
        {"(270, False, 'u16 u8', [3, 200])", nullptr},
        {"(331, False, 'u16 u8 u8', [1, 0, 4])", "Game message 331: inventory 1 unknown; ignored"},
        {"(331, False, 'u16 u8 u8', [1, 5, 4])", "Game message 331: bag slot 5 out of range; ignored"},
        {"(331, False, 'u16 u8 u8', [1, 0, 255])", "Game message 331: bag slot 255 out of range; ignored"},
        {"(400, False, 'u16', [876])", nullptr},  // taken: the mission client redirects
        {"(400, False, 'u16', [877])", "Game message 400: map 877 out of range; ignored"},
        {"(406, False, 'u8 u16 u32', [4, 1, 2])", "Game message 406: manifest type 4 out of range; ignored"},
        {"(406, False, 'u8 u16 u32', [3, 1, 2])", nullptr},
        {"(407, False, 'u8', [1])", nullptr},
        {"(414, False, '{0-16: u16 u32}', [[[876, 1], [877, 2]]])", "Game message 414: mission 877 out of range; ignored"},
        {"(2, False, 'u8 u32', [0, 3])", nullptr},
        {"(2, False, 'u8 u32', [1, 3])", "Game message 2: trade status 1 out of range; ignored"},
        // Taken and ignored by their handlers.
        {"(316, False, 'u32 u16 u8', [1, 2, 3])", nullptr},
        {"(396, False, 'u16', [1])", nullptr},
    };
    std::vector<std::string> wire = PythonEncodeCases(cases);
    TestGameConn conn;
    for (size_t i = 0; i < std::size(cases); ++i) {
        CTestLogCapture capture;
        EXPECT_EQ(conn.Feed(TestUnhex(wire[i])), 1u) << cases[i].python;
        std::vector<std::string> expected;
        if (cases[i].line)
            expected.push_back(cases[i].line);
        EXPECT_EQ(CatalogueLines(capture), expected) << cases[i].python;
    }

    // An unknown manifest phase says so in the system's words as well.
    CTestLogCapture capture;
    EXPECT_EQ(conn.Feed(std::string("\x97\x01\x02", 3)), 1u);
    EXPECT_EQ(CatalogueLines(capture), (std::vector<std::string>{
                                           "Invalid manifest phase",
                                           "Game message 407: manifest phase 2 out of range; ignored"}));
}

// --- Mutated messages ---

namespace {

// A valid wire message of the receive definition `def`: every integer a pattern of its width,
// counted arrays and groups of up to two elements, strings of up to three characters.
std::string SampleOf(const MsgRecvDef& def) {
    std::string out;
    auto le = [&](uint32_t value, uint32_t bytes) {
        for (uint32_t i = 0; i < bytes; ++i)
            out += char(value >> (8 * i));
    };
    le(def.fields[0], 2);
    const uint32_t* end = def.fields + def.count;
    const uint32_t* groupStart = nullptr;
    uint32_t repeats = 1;
    uint32_t arrayBytes = 0;
    for (const uint32_t* desc = def.fields + 1;; ++desc) {
        if (desc == end) {
            if (!groupStart || --repeats == 0)
                break;
            desc = groupStart;
        }
        uint32_t count = MSG_FIELD_COUNT_GET(*desc);
        switch (MSG_FIELD_TYPE_GET(*desc)) {
        case MSG_FIELD_WORD:
        case MSG_FIELD_FLOAT:
            le(0x3FC00000, 4);
            break;
        case MSG_FIELD_VEC2:
            le(0x3FC00000, 4);
            le(0xBF800000, 4);
            break;
        case MSG_FIELD_VEC3:
            le(1, 4);
            le(2, 4);
            le(3, 4);
            break;
        case MSG_FIELD_INT:
            le(0x04030201, count);
            break;
        case MSG_FIELD_BYTES:
            out += std::string(count, '\xAB');
            break;
        case MSG_FIELD_COUNT: {
            uint32_t elements = count < 2 ? count : 2;
            le(elements, 2);
            arrayBytes = elements << MSG_FIELD_INDEX_GET(*desc);
            break;
        }
        case MSG_FIELD_ARRAY:
            out += std::string(arrayBytes, '\x07');
            break;
        case MSG_FIELD_STRING: {
            uint32_t chars = count - 1 < 3 ? count - 1 : 3;
            le(chars, 2);
            for (uint32_t i = 0; i < chars; ++i)
                le('a' + i, 2);
            break;
        }
        case MSG_FIELD_STRUCT:
            repeats = count < 2 ? count : 2;
            le(repeats, 1);
            groupStart = desc + 1;
            break;
        default:
            ADD_FAILURE() << "field type of " << def.fields[0];
        }
    }
    return out;
}

}  // namespace

TEST(GameMsgFuzzTest, MutatedMessagesOfEveryDefinitionNeverCrashTheDecoder) {
    // Character messages store preferences, which the program has ready before any message.
    InitializePreferencesOnce();
    std::vector<std::string> samples;
    uint32_t modules = 0;
    const MsgTables* const* tables = ClientMsgTestGetTables(&modules);
    for (uint32_t m = 0; m < modules; ++m) {
        for (uint32_t i = 0; i < tables[m]->recvCount; ++i)
            samples.push_back(SampleOf(tables[m]->recvDefs[i]));
    }
    ASSERT_EQ(samples.size(), 476u);
    // Each sample is a whole message: the decoder takes every one of them unmutated.
    {
        TestGameConn conn;
        for (const std::string& sample : samples)
            ASSERT_EQ(conn.Feed(sample), 1u) << TestHex(sample.substr(0, 2));
    }
    // The decoder itself over the mutated bytes in clear, from no message in progress each time.
    TestGameConn conn;
    MsgConn* mc = conn.conn;
    size_t taken = 0;
    TestFuzz(samples, 0x18CA7, 100000, [&](const uint8_t* data, size_t bytes) {
        mc->recvDef = nullptr;
        mc->nextDesc = nullptr;
        mc->structStart = nullptr;
        mc->recvStructCount = 0;
        mc->recvFieldOffset = 0;
        mc->recvFieldBytes = 0;
        mc->recvFieldMaxBytes = 0;
        mc->rack = 0;
        mc->bitCount = 0;
        mc->readData = data;
        mc->readEnd = data + bytes;
        if (IMsgConnDispatch(mc, nullptr) && !mc->recvDef)
            ++taken;
        mc->readData = nullptr;
        mc->readEnd = nullptr;
    });
    EXPECT_GT(taken, 0u);
}

// --- The scripted game server ---

namespace {

const float SCENARIO_SECONDS = 40.0f;

struct Scenario {
    TestPeer peer;
    CTestLogCapture* log = nullptr;
    std::vector<std::string> trace;
};

Scenario* s_scenario = nullptr;

void OnTimeout(const EventHdr*, const void*);

void Finish() {
    EventKillTimer(OnTimeout, 0);
    GcApiShutdown();
    for (const std::string& line : s_scenario->trace)
        TestTraceAdd("%s|", line.c_str());
    EventContextQuit();
}

void OnTimeout(const EventHdr*, const void*) {
    s_scenario->trace.push_back("timeout");
    Finish();
}

// What the game server received of the client, summed up on the Linux side: the chat line's
// target and length, the move request's values.
std::string PeerSummary() {
    const char* script =
        "import json, sys\n"
        "out = []\n"
        "for line in open(sys.argv[1]):\n"
        "    e = json.loads(line)\n"
        "    if e.get('msg') == 98:\n"
        "        out.append('chat %d %d %s' % (e['values'][0], len(e['values'][1]), e['values'][1][:3]))\n"
        "    elif e.get('msg') == 70:\n"
        "        out.append('move %s %d' % (e['values'][0], e['values'][1]))\n"
        "print(' '.join(out))\n";
    std::string path = LinuxPathOf(s_scenario->peer.folder + L"events");
    LinuxResult result = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(script) + " " + LinuxQuote(path));
    return result.out.substr(0, result.out.find('\n'));
}

void OnApp(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId)
        return;
    Scenario& scenario = *s_scenario;
    if (head.code == GC_EVENT_GAME_TRANSFER) {
        // A line longer than the field goes out cut to 137 characters.
        std::wstring line = L"#" + std::wstring(299, L'x');
        scenario.trace.push_back(std::string("chat sent ") + (CommCliSend(line.c_str(), 77) ? "yes" : "no"));
        scenario.trace.push_back(std::string("move sent ") + (CharCliMoveToPoint(1.5f, -2.0f, 3) ? "yes" : "no"));
    } else if (head.code == GC_EVENT_SERVER_TEXT) {
        for (const std::string& line : CatalogueLines(*scenario.log))
            scenario.trace.push_back(line);
        scenario.trace.push_back("mission player " + std::to_string(MissionCliGetPlayerId()) + " map " +
                                 std::to_string(MissionCliGetMapId()));
        scenario.trace.push_back("peer " + PeerSummary());
        Finish();
    }
}

void OnFrame(const EventHdr*, const void*) {
    GcFlushOutgoing(16);
}

void OnStart(const EventHdr*, const void*) {
    GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
    uint32_t gamePort = uint32_t(std::atoi(s_scenario->peer.File(L"gameport", 5000).c_str()));
    EXPECT_TRUE(GcApiInitialize(gamePort));
    EventRegisterHandler(EVENT_APP, OnApp, 0);
    EventRegisterHandler(EVENT_FRAME, OnFrame, 0);
    EventSetTimer(SCENARIO_SECONDS, OnTimeout, 0);
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"127.0.0.1", 1);
    GcGameTransfer(1, 2, &address, 3, 4, 5);
}

}  // namespace

TEST(GameMsgPeerTest, AScriptedGameServersMessagesOfEveryModuleReachTheModulesDecoded) {
    auto statement = [] {
        static Scenario scenario;
        s_scenario = &scenario;
        scenario.log = new CTestLogCapture;
        // The peer plays the loopback group, which the client takes for its loopback login server.
        scenario.peer = TestPeerStart({"python3", "python3-cryptography", "openssl"}, KV_SOURCE_ROOT, "loginpeer.py",
                                      "--game --game-script catalogue --seconds 60");
        // The client runs without the login-client library: an archive without it.
        uint32_t error = 0;
        ArchiveSetDefault(
            ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
        TestRunProgram(OnStart);
    };
    EXPECT_EXIT(statement(), ::testing::ExitedWithCode(0),
                TestLiteralPattern(std::string("trace: ") +
                                   "chat sent yes|move sent yes|"
                                   "Game message 43: agent 7 is absent; ignored|"
                                   "Game message 43: move speed 2 out of range; ignored|"
                                   "Game message 25: unlock index 390 out of range; ignored|"
                                   "Game message 290: invitation kind 3; ignored|"
                                   "Game message 331: inventory 1 unknown; ignored|"
                                   "Game message 331: bag slot 5 out of range; ignored|"
                                   "Game message 414: mission 877 out of range; ignored|"
                                   "Game message 2: trade status 1 out of range; ignored|"
                                   "mission player 12 map 300|peer chat 77 137 #xx move [1.5, -2.0] 3|\n"));
}
