// The cut-scene script's parse: scripts built by Python (header bytes 0 and 1) against the records
// and scene ranges Python expects, angles and floats computed with numpy.float32, tokens, and
// what a cut or unknown statement leaves.
#include "client/cinematic/cinescript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "client/cinematic/cine_test.h"
#include "testkit/fuzz.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Writes a script with header byte argv[1] and prints its bytes in hexadecimal, then one line per
// record (statement group scene, then time and a0..a3 as the 32-bit words the client keeps) and
// one line per scene range; floats and angles by numpy.float32.
const char* const SCRIPT_WRITER = R"PY(
import struct, sys
import numpy as np
f32 = np.float32
header = int(sys.argv[1])
PI, TWO_PI = f32(3.1415927), f32(6.2831855)
def bits(x): return struct.unpack('<I', struct.pack('<f', float(f32(x))))[0]
def angle(v, width):
    v -= (1 << width) if v >= 1 << (width - 1) else 0
    r = f32(v) * (PI / f32(180))
    r = np.fmod(r, TWO_PI)
    if r > PI: r = r - TWO_PI
    elif r < -PI: r = r + TWO_PI
    return bits(r)
def flt(v): return bits(f32(struct.unpack('<i', struct.pack('<I', v))[0]))
pool = []
def text(s):
    off = len(pool); pool.extend(list(s) + ['\0']); return off
out = bytearray([header]); records = []
def timed(st, group, scene, ms, fields, args):
    global out
    out += bytes([st]) + (bytes([group]) if header else b'') + bytes([scene]) + struct.pack('<I', ms)
    for f in fields: out += f
    records.append([st, group if header else 0, scene, bits(f32(ms) / f32(1000))] + args)
timed(10, 3, 0, 1500, [struct.pack('<H', 700)], [700, 0, 0, 0])
timed(23, 4, 0, 250, [struct.pack('<H', 300), struct.pack('<H', 0xFFA6), bytes([200]), bytes([0x2A])],
      [flt(300), angle(0xFFA6, 16), angle(200, 8), 0x2A])
timed(23, 4, 1, 0, [struct.pack('<H', 65535), struct.pack('<H', 270), bytes([90]), bytes([0])],
      [flt(65535), angle(270, 16), angle(90, 8), 0])
out += bytes([8, 3]) + struct.pack('<III', 0xFFFFFFF6, 5, 0x80000000)
timed(25, 0, 1, 4294967295, [bytes([20]), bytes([8])], [angle(20, 8), 8, 0, 0])
timed(34, 0, 1, 10, [('Hi' + '\0').encode('utf-16-le'), bytes([4])], [text('Hi'), 4, 0, 0])
timed(41, 1, 1, 20, [struct.pack('<I', 9), 'a\0'.encode('utf-16-le'), 'bc\0'.encode('utf-16-le')],
      [9, text('a'), text('bc'), 0])
timed(90, 1, 0, 30, [bytes([3])], [3, 0, 0, 0])
timed(24, 0, 0, 40, [bytes([0x18])], [0, 0, 0, 0x18])
timed(12, 0, 2, 50, [struct.pack('<H', 9), bytes([12])], [9, 12, 0, 0])
print(out.hex())
for r in records: print(' '.join(str(v) for v in r))
ranges, current, first = {}, 0, 0
for i, r in enumerate(records):
    if r[2] != current:
        ranges[current] = (first, i - first); current, first = r[2], i
ranges[current] = (first, len(records) - first)
for s in range(max(r[2] for r in records) + 1):
    print('scene', s, *ranges.get(s, (0, 0)))
)PY";

// The time is copied as its bit pattern, so a difference in the last bit shows as another number
// that decimal output could round away; 1500 ms is kept as 1.5 and printed as 1069547520. The
// order of the values must stay that of the lists the Python script appends.
std::string RecordLine(const CineRecord& record) {
    uint32_t time;
    std::memcpy(&time, &record.time, 4);
    std::ostringstream line;
    line << record.statement << ' ' << record.group << ' ' << record.scene << ' ' << time << ' ' << record.a[0]
         << ' ' << record.a[1] << ' ' << record.a[2] << ' ' << record.a[3];
    return line.str();
}

}  // namespace

class CineScriptParse : public CineTest {};

TEST_F(CineScriptParse, PythonWrittenScriptsGiveItsRecordsScenesAndAngles) {
    // Header 0 leaves the group byte out of every timed statement and Python then expects group 0;
    // header 1 puts it before the scene.
    for (int header : {0, 1}) {
        LinuxResult result = LinuxRun({"python3", "python3-numpy"},
                                      "python3 -c " + LinuxQuote(SCRIPT_WRITER) + " " + std::to_string(header));
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::istringstream lines(result.out);
        std::string hex;
        // The first output line is the script itself in hexadecimal. All lines after it are the
        // expected text, compared as one string.
        std::getline(lines, hex);
        std::string bytes = TestUnhex(hex);
        std::string expected, line;
        while (std::getline(lines, line))
            expected += line + "\n";
        CineScript* script = CineScriptCreate(uint32_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.data()));
        std::string got;
        // Records first, then scene ranges, in the order Python prints them. Its records have the
        // scenes 0 0 1 1 1 1 0 0 2, so scene 0 ends up as its second run (first 6, count 2), scene
        // 1 as 2 and 4, scene 2 as 8 and 1.
        for (const CineRecord& record : script->records)
            got += RecordLine(record) + "\n";
        for (uint32_t scene = 0; scene < script->scenes.Count(); ++scene) {
            got += "scene " + std::to_string(scene) + " " + std::to_string(script->scenes[scene].first) + " " +
                   std::to_string(script->scenes[scene].count) + "\n";
        }
        EXPECT_EQ(got, expected) << "header " << header;
        // Token 3 comes from the statement 8 that Python writes between timed statements. Its
        // words are read as signed integers and then turned into floats: 0xFFFFFFF6 gives -10.
        ASSERT_TRUE(script->positionTokens[3].defined);
        EXPECT_EQ(script->positionTokens[3].point.x, -10.0f);
        EXPECT_EQ(script->positionTokens[3].point.z, float(INT32_MIN));
        // Statement 8 leaves no record, so index 5 is statement 41. Its third argument is a pool
        // offset: "Hi" takes 0 to 2 and "a" 3 and 4, terminators included, so "bc" starts at 5.
        EXPECT_EQ(std::wstring(CineScriptGetText(script, script->records[5].a[2])), L"bc");
        CineScriptDestroy(script);
    }
}

// Fixed values that can be checked without Python. They cover an angle in range, one that wraps, a
// negative one and the upper bound.
TEST(CineAngle, TheConversionTable) {
    EXPECT_EQ(CineDegreesToRadians(-90), -1.5707964f);
    // 270 degrees goes past pi and has 2 pi taken off, which adds a rounding step, so this check
    // allows a few units in the last place.
    EXPECT_FLOAT_EQ(CineDegreesToRadians(270), -1.5707964f);  // the exact bits are numpy's, above
    // -56 is what the byte 200 of the Python script means once its sign is extended (200 - 256).
    EXPECT_NEAR(CineDegreesToRadians(-56), -0.977f, 0.001f);
    // Half a turn keeps its positive sign because only values strictly above pi are wrapped.
    EXPECT_EQ(CineDegreesToRadians(180), 3.1415927f);
}

// Each tail follows two whole statements. Whatever the tail is, those two must stay as records and
// their two scenes must exist.
TEST_F(CineScriptParse, ACutStatementOrAnUnknownOneEndsTheParseKeepingWhatCameBefore) {
    const struct {
        // The bytes put after the valid statements, and a piece of the log line that they must
        // cause.
        std::vector<uint8_t> tail;
        const wchar_t* log;
    } cases[] = {
        {{10, 0, 0, 0}, L"Invalid cinematic script received"},            // cut in its time
        {{34, 0, 1, 0, 0, 0, 'a', 0}, L"Invalid cinematic script received"},  // text without its end
        {{2, 0, 0, 0, 0, 0}, L"has no definition"},
        {{95}, L"has no definition"},
        {{255}, L"has no definition"},
    };
    for (const auto& c : cases) {
        CCineBytes bytes;
        // Statement 10 in scene 0 takes a 16-bit value and statement 1 in scene 1 a 32-bit one.
        // Neither has a text, so anything found in the pool later could only come from the tail.
        bytes.Timed(10, 0, 0).U16(5).Timed(1, 1, 7).U32(9);
        std::vector<uint8_t> data = bytes.Bytes();
        data.insert(data.end(), c.tail.begin(), c.tail.end());
        CTestLogCapture log;
        CineScript* script = CineScriptCreate(uint32_t(data.size()), data.data());
        EXPECT_EQ(script->records.Count(), 2u);
        EXPECT_EQ(script->scenes.Count(), 2u);
        // The cut text had already put its 'a' in the pool when the data ran out; the count of 0
        // shows that the reader took it back.
        EXPECT_EQ(script->pool.Count(), 0u);
        bool logged = false;
        // All lines are searched because an unknown statement logs two: the one that names it,
        // then the general one about the script.
        for (const std::wstring& line : log.Lines())
            logged |= line.find(c.log) != std::wstring::npos;
        EXPECT_TRUE(logged) << c.log;
        CineScriptDestroy(script);
    }
    CTestLogCapture log;
    // No data at all still gives a script object, empty and to be destroyed like the others, with
    // the message logged.
    CineScript* empty = CineScriptCreate(0, nullptr);
    EXPECT_EQ(empty->records.Count(), 0u);
    // Stops the test here when nothing was logged, since the next check reads the first line.
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines()[0].find(L"Invalid cinematic script received"), std::wstring::npos);
    CineScriptDestroy(empty);
}

// Pins how a scene number that comes back is treated, and what numbers without records get.
TEST_F(CineScriptParse, ScenesAreTheLastRunOfTheirNumber) {
    // The scene number of each record in order, then the expected first index and count for each
    // scene. In the second case scene 1 has records 0 and 2 and keeps only the run at 2; in the
    // third, scenes 0 and 1 have no records and stay {0, 0}.
    const struct {
        std::vector<uint8_t> scenes;
        std::vector<CineScene> ranges;
    } cases[] = {
        {{0, 0, 1, 1, 1}, {{0, 2}, {2, 3}}},
        {{1, 0, 1}, {{1, 1}, {2, 1}}},
        {{2}, {{0, 0}, {0, 0}, {0, 1}}},
    };
    for (const auto& c : cases) {
        CCineBytes bytes;
        // Statement 28 has no fields, so the scene and the time alone make a complete record.
        for (uint8_t scene : c.scenes)
            bytes.Timed(28, scene, 0);
        CineScript* script = CineScriptCreate(bytes.Size(), bytes.Data());
        // The sizes must agree before the loop indexes both lists.
        ASSERT_EQ(script->scenes.Count(), c.ranges.size());
        for (uint32_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(script->scenes[i].first, c.ranges[i].first) << i;
            EXPECT_EQ(script->scenes[i].count, c.ranges[i].count) << i;
        }
        CineScriptDestroy(script);
    }
}

// Both kinds of token follow the same rule by different means: a position token is overwritten in
// its slot, a character token is deleted and added again.
TEST_F(CineScriptParse, ALaterTokenReplacesTheEarlierOfItsNumber) {
    CCineBytes bytes;
    bytes.U8(8).U8(3).U32(1).U32(2).U32(3).U8(8).U8(3).U32(4).U32(5).U32(6);
    CineScript* script = CineScriptCreate(bytes.Size(), bytes.Data());
    EXPECT_EQ(script->positionTokens[3].point.x, 4.0f);
    // Position statements go to the token table alone and leave no record for playback.
    EXPECT_EQ(script->records.Count(), 0u);
    CineScriptAddCharToken(script, 3, 100, L"First");
    CineScriptAddCharToken(script, 3, 200, L"Second");
    const CineCharToken* token = CineScriptFindCharToken(script, 3);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->agent, 200u);
    EXPECT_EQ(std::wstring(CineScriptGetText(script, token->name)), L"Second");
    // One entry remains after two registrations, so a lookup cannot meet the older agent.
    EXPECT_EQ(script->charTokens.Count(), 1u);
    CineScriptDestroy(script);
}

// Drives changed scripts through a whole life: parse, token, start, scenes, frames, skip, destroy.
// The body compares no results; it is there to reach the code with odd input.
TEST_F(CineScriptParse, MutatedScriptsParseAndPlayWithoutHarm) {
    // Header byte 1, so these statements carry a group. The second sample leaves it out, and
    // between them they cover both layouts.
    CCineBytes grouped(1);
    grouped.Timed(10, 0, 0, 2).U16(5).Timed(23, 1, 10, 2).U16(300).U16(45).U8(20).U8(0x2A);
    grouped.Timed(90, 1, 20, 2).U8(2).Timed(34, 1, 5).Text(L"x").U8(1).Timed(33, 1, 0).U8(4);
    // The bytes after statement 30 are an untimed statement 8 that defines position token 7, the
    // number statement 30 has as its first argument.
    grouped.Timed(30, 2, 0).U8(7).U8(0x19).U8(8).U8(7).U32(1).U32(2).U32(3);
    CCineBytes plain;
    plain.Timed(24, 0, 0).U8(0x12).Timed(26, 0, 100).U8(8).Timed(12, 1, 5).U16(9).U8(3).Timed(89, 0, 10).U8(1);
    plain.Timed(41, 1, 1).U32(3).Text(L"a").Text(L"b").Timed(31, 1, 9).U8(1).U8(0x8).U8(3);
    std::vector<std::string> samples = {std::string(grouped.Bytes().begin(), grouped.Bytes().end()),
                                        std::string(plain.Bytes().begin(), plain.Bytes().end())};
    TestFuzz(samples, 182, 400, [&](const uint8_t* data, size_t bytes) {
        CineScript* script = CineScriptCreate(uint32_t(bytes), data);
        CineScriptAddCharToken(script, 3, 7, L"N");
        CineScriptStart(script);
        // The unchanged samples use scenes 0 to 2, so scene 3 also asks for a number past their
        // ranges.
        for (uint32_t scene = 0; scene < 4; ++scene)
            CineScriptStartScene(script, scene);
        Vec3 position, lookAt;
        float fov;
        // Twenty steps of 0.25 make 5 seconds, far past the largest time in the unchanged samples,
        // 100 ms.
        for (int frame = 0; frame < 20; ++frame) {
            CineScriptAdvance(script, 0.25f);
            uint32_t flags = 0;
            CineCameraGet(script, &position, &lookAt, &fov, &flags);
        }
        CineScriptSkip(script);
        CineScriptDestroy(script);
        // The fixture outlives each call of this function, so what one script left there is
        // dropped before the next.
        m_heard.clear();
    });
}
