/*
 * Runs script byte code against a recording host and checks what it asked for. Tests build
 * instructions with Code, wrap them with ScriptFile in the chunked container, and let Script open
 * that into a code handle and a context. After a run they read back keyed script values, which
 * show how far the script got, and the host's lists of calls. The host must be constructed before
 * the first Script and destroyed after it, because it installs itself as the global host. The last
 * part instead plays a script file by name through the real sound system, on a mute device and a
 * clock that the test advances.
 */
#include "sound/sndscript.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/file.h"
#include "base/rtl/mem.h"
#include "sound/sndcache.h"
#include "sound/sndint.h"
#include "sound/sndsound.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"

namespace {

// Bits of SndInfo::flags that scripts are expected to set. The low four bits of the same word hold
// the sound type, which the tests read with a mask of 0xF.
const uint32_t FLAG_PAN = 0x100;
const uint32_t FLAG_3D = 0x400;
const uint32_t FLAG_MOVABLE = 0x800;
const uint32_t FLAG_DISTANCE = 0x1000;
const uint32_t FLAG_VOLUME_ENV = 0x80000;
const uint32_t FLAG_NO_LIBRARY = 0x10000000;

// Stands behind the handles of both sounds and music; its one piece of state is whether it still
// counts as playing.
class CFakeSound : public CHandleObject {
public:
    bool m_active = true;
};

// A host that records what scripts ask of the sound system; its sounds play until told to end.
class CRecordingHost : public CSndScriptHost {
public:
    // One entry per create call, in call order. Sounds leave the block at zeros and music leaves
    // volumeKeys at 0, so those fields mean something only for their own kind.
    struct Played {
        std::wstring path;
        uint32_t flags;
        int32_t volumeDb;
        uint32_t volumeKeys;
        bool music;
        int32_t block[3];
    };

    // Seeds the generator with a fixed number so that random choices repeat from one test run to
    // the next, then becomes the global host.
    CRecordingHost() {
        RandomMinStdSeed(&m_random, 7);
        SndScriptSetHost(this);
    }
    // Puts the sound system back as host, then gives up the references NewHandle took. Contexts
    // must be gone by now, since closing one may still call the host; a Script declared after the
    // host is destroyed first.
    ~CRecordingHost() override {
        SndScriptSetHost(nullptr);
        for (CFakeSound* sound : m_objects)
            sound->Release();
    }

    // Always answers an open handle, so a script here sees each create succeed.
    HHandle SoundCreate(const wchar_t* path, const SndInfo& request) override {
        m_played.push_back({path, request.flags, request.volumeDb, request.volumeEnvelope.m_keys.Count(), false, {}});
        return NewHandle("HSound");
    }
    bool SoundIsActive(HHandle sound) override { return Get(sound)->m_active; }
    // Ends the sound at once whatever the fade; the fade time is only noted for the test to
    // compare.
    void SoundStop(HHandle sound, uint32_t fadeMs) override {
        m_stops.push_back(fadeMs);
        Get(sound)->m_active = false;
    }
    // Closing gives up the script's handle but not the object, which m_objects still refers to.
    void SoundClose(HHandle sound) override {
        --m_open;
        HandleClose(sound);
    }
    void SoundSetPosition(HHandle, const SndVector&) override {}
    void SoundSetVolume(HHandle, float) override {}
    float SoundGetLevel(HHandle) override { return 0.0f; }
    HHandle MusicCreate(const wchar_t* path, const SndInfo& request, const int32_t block[3]) override {
        m_played.push_back({path, request.flags, request.volumeDb, 0, true, {block[0], block[1], block[2]}});
        return NewHandle("HMusic");
    }
    bool MusicIsActive(HHandle music) override { return Get(music)->m_active; }
    void MusicClose(HHandle music) override {
        --m_open;
        HandleClose(music);
    }
    void MusicSetVolume(HHandle, float) override {}
    void MusicStopAll() override {}
    void MusicFadeAll(uint32_t fadeMs) override { m_musicFades.push_back(fadeMs); }
    // Only music parameter B has a value to test with; other keys read 0.
    int32_t ParamGet(uint32_t key) override { return key == SND_PARAM_MUSIC_B ? m_paramB : 0; }
    void ParamSet(uint32_t, int32_t) override {}
    // Gives the same type for every category key, so a test chooses the type through
    // m_categoryType and may push any key.
    uint32_t CategorySoundType(uint32_t) override { return m_categoryType; }
    uint32_t Category3dMode(uint32_t) override { return m_category3d; }
    void CallScriptFunc(uint32_t) override {}
    void SetTypeScale(uint32_t type, float, uint32_t) override { m_typeScales.push_back(type); }
    void SetReverbLevel(float level, uint32_t ms) override { m_reverbFades.push_back({level, ms}); }
    RandomMinStd* Random() override { return &m_random; }

    // Lets every sound and music made so far finish by itself, without a stop call. The list
    // includes those whose handles are already closed, which is why the host keeps its own
    // references.
    void EndAll() {
        for (CFakeSound* sound : m_objects)
            sound->m_active = false;
    }

    std::vector<Played> m_played;
    std::vector<uint32_t> m_stops;
    std::vector<uint32_t> m_musicFades;
    std::vector<uint32_t> m_typeScales;
    std::vector<std::pair<float, uint32_t>> m_reverbFades;
    std::vector<CFakeSound*> m_objects;
    uint32_t m_category3d = 0;
    // Type 3 makes a category play as music; the default 4 does not.
    uint32_t m_categoryType = 4;
    int32_t m_paramB = 0;
    // Handles created minus handles closed. A 0 at the end of a test means the script gave back as
    // many as it was given.
    int m_open = 0;

private:
    // Counts the handle as open and keeps the object in m_objects; the matching close is
    // SoundClose or MusicClose, and the extra reference goes in the destructor.
    HHandle NewHandle(const char* type) {
        CFakeSound* sound = MemNewObject<CFakeSound>(__FILE__, __LINE__);
        // Kept alive by the test so that it can end the sounds after the script closed them.
        sound->AddRef();
        m_objects.push_back(sound);
        ++m_open;
        return HandleCreate(sound, type, 0, nullptr, nullptr);
    }
    CFakeSound* Get(HHandle handle) { return static_cast<CFakeSound*>(HandleGet(handle, 0)); }

    RandomMinStd m_random;
};

// Byte-code builder.
struct Code {
    // The finished program: each instruction is one opcode byte followed by its operand bytes, if
    // it has some. Stack arguments are pushed beforehand, the one popped first being pushed last.
    // The methods return the builder so that calls chain.
    std::string bytes;
    Code& Op(uint8_t op) {
        bytes += char(op);
        return *this;
    }
    // Opcode 2 with a 32-bit operand, low byte first: Push(5000) appends 02 88 13 00 00. An
    // instruction thus takes five bytes, which matters when working out jump targets.
    Code& Push(int32_t value) {
        bytes += char(2);
        // Shifting the unsigned form keeps the bytes of negative values in two's complement, so
        // Push(-1) appends four FF bytes.
        for (int i = 0; i < 4; ++i)
            bytes += char(uint32_t(value) >> (8 * i));
        return *this;
    }
    // The 16-bit target is a byte offset from the start of the code, low byte first, not a
    // distance from the jump; target 0 goes back to the first instruction.
    Code& Jump(uint8_t op, uint16_t target) {
        bytes += char(op);
        bytes += char(target & 0xFF);
        bytes += char(target >> 8);
        return *this;
    }
    // The index is a single byte. Opcode 0 pushes the local; opcode 1 stores the top of the stack
    // into it and leaves the value on the stack.
    Code& Local(uint8_t op, uint8_t index) {
        bytes += char(op);
        bytes += char(index);
        return *this;
    }
    // script value[key] = value
    Code& SetValue(uint32_t key, int32_t value) { return Push(value).Push(int32_t(key)).Op(44); }
};

// Builds the file chunk: names in two-byte characters, low byte first, separated by a zero
// character. A terminator after the last name reads as one more, empty name, so two names give
// three files by default and two when lastTerminated is false.
std::string Names(std::initializer_list<const wchar_t*> names, bool lastTerminated = true) {
    std::string bytes;
    size_t index = 0;
    for (const wchar_t* name : names) {
        for (const wchar_t* c = name; *c; ++c) {
            bytes += char(*c & 0xFF);
            bytes += char(*c >> 8);
        }
        // Separators between names are always written; only the one after the last name depends on
        // the argument.
        if (++index < names.size() || lastTerminated)
            bytes += std::string(2, '\0');
    }
    return bytes;
}

// Answers the bytes of a saved container. Null names leave the file chunk out altogether, which
// differs from a chunk that is present but holds one empty name.
std::string ScriptFile(const std::string& code, const std::string* names) {
    HRiff riff = RiffCreate(SND_SCRIPT_RIFF_TYPE);
    if (names) {
        TArray<uint8_t>* chunk = RiffChunkWriteLock(riff, SND_SCRIPT_CHUNK_FILES);
        chunk->AddRange(reinterpret_cast<const uint8_t*>(names->data()), uint32_t(names->size()));
        RiffChunkWriteUnlock(riff, SND_SCRIPT_CHUNK_FILES);
    }
    TArray<uint8_t>* chunk = RiffChunkWriteLock(riff, SND_SCRIPT_CHUNK_CODE);
    chunk->AddRange(reinterpret_cast<const uint8_t*>(code.data()), uint32_t(code.size()));
    RiffChunkWriteUnlock(riff, SND_SCRIPT_CHUNK_CODE);
    TArray<uint8_t> saved;
    RiffSave(riff, &saved);
    HandleClose(riff);
    return std::string(reinterpret_cast<const char*>(saved.Ptr()), saved.Count());
}

// A running script made from code and names, as the sound cache would make it.
struct Script {
    HSndScriptCode code = nullptr;
    HSndScriptContext context = nullptr;

    // Saves and reopens the container rather than passing it on directly, so each script also goes
    // through the loading of a file image.
    Script(const std::string& bytes, const std::string* names = nullptr, const wchar_t* fileName = L"sfx\\steps.scr",
           uint32_t flags = 0) {
        std::string file = ScriptFile(bytes, names);
        HRiff riff = RiffOpen(0, uint32_t(file.size()), file.data());
        code = SndScriptCodeCreate(fileName, riff);
        // The container is given up before the context exists, so running the script cannot depend
        // on the test's handle to it.
        HandleClose(riff);
        context = SndScriptContextCreate(code, SndVector{1.0f, 2.0f, 3.0f}, 0.0f, flags);
    }
    ~Script() {
        HandleClose(context);
        HandleClose(code);
    }
    uint32_t Run() { return SndScriptRun(context); }
    int32_t Value(uint32_t key) { return SndScriptContextGetValue(context, key); }
};

}  // namespace

// The bytes are push 5000 (hex 1388, low byte first), opcode 11 to wait and opcode 10 to end. The
// length 7 is given because the string holds zero bytes. The first run stops at the wait and
// answers its time, the second reaches the end, and later runs keep answering 0.
TEST(SndScriptTest, WaitsThenEnds) {
    CRecordingHost host;
    Script script(std::string("\x02\x88\x13\x00\x00\x0B\x0A", 7));
    EXPECT_EQ(5000u, script.Run());
    EXPECT_FALSE(SndScriptContextHasEnded(script.context));
    EXPECT_EQ(0u, script.Run());
    EXPECT_TRUE(SndScriptContextHasEnded(script.context));
    EXPECT_EQ(0u, script.Run());
}

TEST(SndScriptTest, SelfLoopEndsAtTheInstructionLimit) {
    CRecordingHost host;
    // A jump to its own offset never leaves the instruction, so only the limit can end this run.
    Script bare(Code().Jump(9, 0).bytes);
    EXPECT_EQ(0u, bare.Run());
    EXPECT_TRUE(SndScriptContextHasEnded(bare.context));

    // Seven instructions a turn, the sixth of which stores the turn count: 71 turns fit in 499.
    Code counting;
    // 71 turns take 497 instructions. The two that remain only load the local and push 1, so the
    // stored count stays 71. Opcode 1 must leave its value on the stack, as opcode 44 takes it as
    // the value to store under key 7.
    counting.Local(0, 0).Push(1).Op(4).Local(1, 0).Push(7).Op(44).Jump(9, 0);
    Script counter(counting.bytes);
    EXPECT_EQ(0u, counter.Run());
    EXPECT_EQ(71, counter.Value(7));
}

// Places a store as the last instruction of programs of 498, 499 and 500 instructions. In the
// longest one the store would be number 500, so it never runs and the absent key reads 0.
TEST(SndScriptTest, TheFourHundredNinetyNinthInstructionIsTheLast) {
    struct Case {
        uint32_t instructions;
        int32_t stored;
    } cases[] = {{498, 1}, {499, 1}, {500, 0}};
    for (const Case& c : cases) {
        CRecordingHost host;
        // Padding of "set level" instructions, then push, push, store.
        Code code;
        // Adds three fewer than the wanted count, leaving room for the two pushes and the store;
        // for 499 that is 496 padding instructions.
        for (uint32_t i = 0; i + 3 < c.instructions; ++i)
            code.Op(36);
        code.SetValue(9, 1);
        Script script(code.bytes);
        EXPECT_EQ(0u, script.Run()) << c.instructions;
        EXPECT_EQ(c.stored, script.Value(9)) << c.instructions;
    }
}

// With 497 padding instructions the push is number 498 and the wait number 499. The run still
// answers the 1000 ms of the wait, but the script has ended, so the next run does not go on to the
// store.
TEST(SndScriptTest, AWaitAsTheLastInstructionEndsTheScript) {
    CRecordingHost host;
    Code code;
    for (int i = 0; i < 497; ++i)
        code.Op(36);
    code.Push(1000).Op(11).SetValue(9, 5).Op(10);
    Script script(code.bytes);
    EXPECT_EQ(1000u, script.Run());
    EXPECT_TRUE(SndScriptContextHasEnded(script.context));
    EXPECT_EQ(0u, script.Run());
    EXPECT_EQ(0, script.Value(9));
}

TEST(SndScriptTest, ErrorsEndTheScript) {
    // Each prefix either errs (the value after it is never stored) or is fine (control rows).
    struct Case {
        const char* name;
        std::string prefix;
        // What the run answers. A rejected wait answers 1 rather than 0, although the script has
        // ended by then.
        uint32_t result;
        // Whether the prefix ends the script before the store that follows it.
        bool ends;
    };
    // The stack holds 32 values, so the 33rd push fails.
    std::string overflow;
    for (int i = 0; i < 33; ++i)
        overflow += Code().Push(i).bytes;
    // Thirty values plus the value and key pushed by SetValue fill the stack to exactly 32, which
    // is still allowed.
    std::string full;
    for (int i = 0; i < 30; ++i)
        full += Code().Push(i).bytes;
    Case cases[] = {
        {"pop of an empty stack", Code().Op(3).bytes, 0, true},
        {"add on an empty stack", Code().Op(4).bytes, 0, true},
        {"push onto a full stack", overflow, 0, true},
        {"thirty pushes leave room", full, 0, false},
        {"local 32", Code().Local(0, 32).bytes, 0, true},
        {"local 31", Code().Local(0, 31).Op(3).bytes, 0, false},
        {"wait of 0 answers 1", Code().Push(0).Op(11).bytes, 1, true},
        {"wait above the longest", Code().Push(300001).Op(11).bytes, 1, true},
        {"pan of 1.01", Code().Push(101).Op(14).bytes, 0, true},
        {"pan of -1", Code().Push(-100).Op(14).bytes, 0, false},
        {"volume key above 0", Code().Push(10).Push(1).Op(20).bytes, 0, true},
        {"pitch of 0.1", Code().Push(10).Op(16).bytes, 0, true},
        {"category mode 5", Code().Push(5).Op(18).bytes, 0, true},
        {"type scale of type 5", Code().Push(0).Push(50).Push(5).Op(41).bytes, 0, true},
        {"type scale of 1.5", Code().Push(0).Push(150).Push(1).Op(41).bytes, 0, true},
        {"type scale in range", Code().Push(0).Push(50).Push(1).Op(41).bytes, 0, false},
        {"play without files", Code().Push(0).Op(13).bytes, 0, true},
        {"invalid opcode", std::string(1, char(48)), 0, true},
    };
    for (const Case& c : cases) {
        CRecordingHost host;
        Code code;
        code.bytes = c.prefix;
        // The store serves as a marker: key 3 reads 1 only if the script survived the prefix.
        code.SetValue(3, 1);
        Script script(code.bytes);
        uint32_t result = script.Run();
        EXPECT_EQ(c.result, result) << c.name;
        // Holds for the control rows too, since a script that runs off the end of its code has
        // ended. Only the stored value tells an error from a normal finish.
        EXPECT_TRUE(SndScriptContextHasEnded(script.context)) << c.name;
        EXPECT_EQ(c.ends ? 0 : 1, script.Value(3)) << c.name;
    }
}

TEST(SndScriptTest, TruncatedInstructionsEndTheScript) {
    // A push with two of its four operand bytes, opcode 7 without its operand, and a local access
    // without its index. The lengths are explicit because the strings contain zero bytes; the last
    // would otherwise be empty.
    const std::string cases[] = {std::string("\x02\x01\x00", 3), std::string("\x07", 1), std::string("\x00", 1)};
    for (const std::string& code : cases) {
        CRecordingHost host;
        Script script(code);
        EXPECT_EQ(0u, script.Run());
        EXPECT_TRUE(SndScriptContextHasEnded(script.context));
    }
}

// The value pushed first is the left operand: -7, then 3, with opcode 5 gives -10. Results beyond
// 32 bits wrap around, so the smallest integer minus 1 is the largest.
TEST(SndScriptTest, AddAndSubtractWrapInTwosComplement) {
    struct Case {
        int32_t a;
        int32_t b;
        uint8_t op;
        int32_t expected;
    } cases[] = {
        {INT32_MAX, 1, 4, INT32_MIN}, {INT32_MIN, -1, 4, INT32_MAX}, {INT32_MIN, 1, 5, INT32_MAX},
        {INT32_MAX, -1, 5, INT32_MIN}, {-7, 3, 5, -10},              {40, 2, 4, 42},
    };
    for (const Case& c : cases) {
        CRecordingHost host;
        // The result stays on the stack and becomes the value of the store; only the key 1 is
        // pushed after it.
        Script script(Code().Push(c.a).Push(c.b).Op(c.op).Push(1).Op(44).bytes);
        EXPECT_EQ(0u, script.Run());
        EXPECT_EQ(c.expected, script.Value(1)) << c.a << " op " << int(c.op) << " " << c.b;
    }
}

// The operand pushed first is on the left: 1 then 2 with opcode 6 asks whether 1 is less than 2
// and gives 1. Opcode 28 tests for equal and 40 for not equal.
TEST(SndScriptTest, ComparisonsCompareTheTopWithThePopped) {
    struct Case {
        int32_t top;
        int32_t x;
        uint8_t op;
        int32_t expected;
    } cases[] = {{1, 2, 6, 1}, {2, 1, 6, 0}, {2, 2, 6, 0}, {5, 5, 28, 1}, {5, 6, 28, 0}, {5, 6, 40, 1}, {5, 5, 40, 0}};
    for (const Case& c : cases) {
        CRecordingHost host;
        Script script(Code().Push(c.top).Push(c.x).Op(c.op).Push(1).Op(44).bytes);
        script.Run();
        EXPECT_EQ(c.expected, script.Value(1)) << c.top << " op " << int(c.op) << " " << c.x;
    }
}

// Opcode 39 draws between two bounds, both included and given in either order, and avoids the last
// value. The full integer range is among the rows because its 2^32 values do not fit a 32-bit
// count. With bounds one apart and the last value equal to one of them, just the other can come
// out.
TEST(SndScriptTest, RandomButNotTheLast) {
    struct Case {
        int32_t x;
        int32_t y;
        int32_t last;
    } cases[] = {{1, 2, 1}, {2, 1, 1}, {5, 5, 5}, {0, 9, 3}, {INT32_MIN, INT32_MAX, 0},
                 {INT32_MIN, INT32_MAX, INT32_MAX}, {INT32_MAX, INT32_MAX - 1, INT32_MAX}, {-3, 3, -3}};
    for (const Case& c : cases) {
        CRecordingHost host;
        int32_t low = c.x < c.y ? c.x : c.y;
        int32_t high = c.x < c.y ? c.y : c.x;
        // One draw could miss the excluded value by chance. The scripts of a row share one host,
        // so the generator moves on between draws instead of repeating the first.
        for (int i = 0; i < 200; ++i) {
            Script script(Code().Push(c.last).Push(c.y).Push(c.x).Op(39).Push(1).Op(44).bytes);
            script.Run();
            int32_t value = script.Value(1);
            EXPECT_GE(value, low);
            EXPECT_LE(value, high);
            // With equal bounds there is just one value to give, even if it was the last: 5, 5
            // with last 5 must still give 5.
            if (low != high) {
                EXPECT_NE(c.last, value) << c.x << ".." << c.y;
            }
        }
    }
}

// The first draw spans all 2^32 integers, a count that wraps to 0 in 32 bits. The second draw,
// from 3 to 3, must give 3, and its stored value also shows that the script went on after the
// first.
TEST(SndScriptTest, RandomCoversItsWholeSpan) {
    CRecordingHost host;
    for (int i = 0; i < 50; ++i) {
        Script script(Code().Push(INT32_MAX).Push(INT32_MIN).Op(12).Push(1).Op(44).Push(3).Push(3).Op(12).Push(2).Op(44).bytes);
        EXPECT_EQ(0u, script.Run());
        EXPECT_EQ(3, script.Value(2));
    }
}

// The number of files is the number of separators plus one, so two terminated names count as
// three. An odd byte left at the end is ignored, and a missing chunk gives no files.
TEST(SndScriptTest, FileTableCountsAnEmptyLastName) {
    struct Case {
        std::string names;
        bool present;
        uint32_t files;
    } cases[] = {
        {"", false, 0},
        {Names({L"a.mp3", L"b.mp3"}), true, 3},
        {Names({L"a.mp3", L"b.mp3"}, false), true, 2},
        {Names({L"a.mp3"}, false) + "x", true, 1},
    };
    CRecordingHost host;
    for (const Case& c : cases) {
        Script script(Code().Push(0).Op(13).bytes, c.present ? &c.names : nullptr);
        EXPECT_EQ(c.files, SndScriptCodeGetFileCount(script.code));
    }
    // Without files index 0 is already out of range, so the play ends the script before the store.
    // The scripts in the loop above were never run, so the host's list is still empty here.
    Script none(Code().Push(0).Op(13).SetValue(1, 1).bytes);
    none.Run();
    EXPECT_TRUE(host.m_played.empty());
    EXPECT_EQ(0, none.Value(1));
    // The empty last name is a file like the others: it names the script's folder.
    std::string terminated = Names({L"a.mp3", L"b.mp3"});
    Script empty(Code().Push(2).Op(13).SetValue(1, 1).bytes, &terminated);
    empty.Run();
    ASSERT_EQ(1u, host.m_played.size());
    EXPECT_EQ(L"sfx\\", host.m_played[0].path);
    EXPECT_EQ(1, empty.Value(1));
}

// An ordinary script has its names joined to its folder. A name made from an archive id stays as
// it is, and an archive script has no folder, so its names stay as they stand. Rooted names,
// drives and parent steps are refused in both cases. Two dots count only as a whole path part, so
// "..foo.mp3" is an ordinary name.
TEST(SndScriptTest, FileNamesNeverLeaveTheScriptsFolder) {
    wchar_t id[FILE_ID_NAME_CHARS];
    FileMakeIdName(0x1234, id);
    std::wstring idName = id;
    struct Case {
        const wchar_t* scriptName;
        std::wstring name;
        const wchar_t* expected;  // null: not a file
    } cases[] = {
        {L"sfx\\steps.scr", L"stone.mp3", L"sfx\\stone.mp3"},
        {L"sfx\\steps.scr", L"sub\\stone.mp3", L"sfx\\sub\\stone.mp3"},
        {L"sfx\\steps.scr", L"..\\secret.txt", nullptr},
        {L"sfx\\steps.scr", L"sub\\..\\..\\x", nullptr},
        {L"sfx\\steps.scr", L"C:\\windows\\win.ini", nullptr},
        {L"sfx\\steps.scr", L"C:x", nullptr},
        {L"sfx\\steps.scr", L"\\\\server\\share\\x", nullptr},
        {L"sfx\\steps.scr", L"\\root.mp3", nullptr},
        {L"sfx\\steps.scr", L"/root.mp3", nullptr},
        {L"sfx\\steps.scr", L"", L"sfx\\"},
        {L"sfx\\steps.scr", L"..foo.mp3", L"sfx\\..foo.mp3"},
        {L"sfx\\steps.scr", idName, idName.c_str()},
        {idName.c_str(), idName, idName.c_str()},
        {idName.c_str(), L"stone.mp3", L"stone.mp3"},
        {idName.c_str(), L"sfx\\stone.mp3", L"sfx\\stone.mp3"},
        {idName.c_str(), L"", L""},
        {idName.c_str(), L"..\\secret.txt", nullptr},
        {idName.c_str(), L"sfx\\..\\..\\x", nullptr},
        {idName.c_str(), L"C:\\windows\\win.ini", nullptr},
        {idName.c_str(), L"\\root.mp3", nullptr},
    };
    for (const Case& c : cases) {
        CRecordingHost host;
        // The terminator adds an empty second file, so indexes 0 and 1 exist and 2 is the first
        // one out of range.
        std::string names = Names({c.name.c_str()});
        Script script(Code().bytes, &names, c.scriptName);
        wchar_t path[SND_SCRIPT_PATH_CHARS];
        bool found = SndScriptGetFile(script.context, 0, path, SND_SCRIPT_PATH_CHARS);
        EXPECT_EQ(c.expected != nullptr, found) << c.name;
        if (c.expected && found) {
            EXPECT_EQ(std::wstring(c.expected), std::wstring(path));
        }
        EXPECT_FALSE(SndScriptGetFile(script.context, 2, path, SND_SCRIPT_PATH_CHARS));
        // The largest index checks that the range test does not wrap around to a valid entry.
        EXPECT_FALSE(SndScriptGetFile(script.context, UINT32_MAX, path, SND_SCRIPT_PATH_CHARS));
    }
}

// Names are unterminated here, so there are exactly two files. As unsigned numbers -1 and the
// smallest integer are far above 2, so they fail the same check as index 2 and end the script.
TEST(SndScriptTest, PlayIndexesCompareUnsigned) {
    struct Case {
        int32_t index;
        bool plays;
    } cases[] = {{0, true}, {1, true}, {2, false}, {-1, false}, {INT32_MIN, false}};
    for (const Case& c : cases) {
        CRecordingHost host;
        std::string names = Names({L"a.mp3", L"b.mp3"}, false);
        Script script(Code().Push(c.index).Op(13).SetValue(1, 1).bytes, &names);
        // The script itself is over after a successful play, but its sound is not, so the run asks
        // to be called again in 100 ms.
        EXPECT_EQ(c.plays ? 100u : 0u, script.Run()) << c.index;
        EXPECT_EQ(c.plays ? 1u : 0u, host.m_played.size()) << c.index;
        EXPECT_EQ(c.plays ? 1 : 0, script.Value(1)) << c.index;
    }
}

// A bad index ends the script for an effect but not for music: the play is skipped and the store
// after it still runs. This goes both for a play under a music category and for the music command.
TEST(SndScriptTest, MusicOnABadIndexIsIgnored) {
    std::string names = Names({L"theme.mp3"}, false);
    struct Case {
        const char* name;
        std::string code;
        bool plays;
    } cases[] = {
        {"play as music, index 1", Code().Push(24).Op(24).Push(1).Op(13).bytes, false},
        {"play as music, index -1", Code().Push(24).Op(24).Push(-1).Op(13).bytes, false},
        {"play as music, index 0", Code().Push(24).Op(24).Push(0).Op(13).bytes, true},
        {"music command, index 5", Code().Push(0).Push(0).Push(0).Push(5).Op(26).bytes, false},
        {"music command, index -2", Code().Push(0).Push(0).Push(0).Push(-2).Op(26).bytes, false},
        {"music command, index 0", Code().Push(33).Push(22).Push(11).Push(0).Op(26).bytes, true},
    };
    for (const Case& c : cases) {
        CRecordingHost host;
        host.m_categoryType = 3;
        Code code;
        code.bytes = c.code;
        code.SetValue(1, 1);
        Script script(code.bytes, &names);
        script.Run();
        EXPECT_EQ(1, script.Value(1)) << c.name;
        EXPECT_EQ(c.plays ? 1u : 0u, host.m_played.size()) << c.name;
        // The last byte of the row tells the music command, opcode 26, from a plain play, opcode
        // 13. The command pops the index and then the three block words, so pushing 33, 22, 11
        // gives the block 11, 22, 33.
        if (c.plays && c.code.back() == 26) {
            EXPECT_TRUE(host.m_played[0].music);
            EXPECT_EQ(3u, host.m_played[0].flags & 0xF);
            EXPECT_EQ(11, host.m_played[0].block[0]);
            EXPECT_EQ(22, host.m_played[0].block[1]);
            EXPECT_EQ(33, host.m_played[0].block[2]);
        }
    }
}

TEST(SndScriptTest, MusicTypePlaysThroughTheMusicWithoutLibrary) {
    std::string names = Names({L"theme.mp3"}, false);
    // A category whose sound type is music.
    CRecordingHost musicHost;
    musicHost.m_categoryType = 3;
    // Opcode 24 selects the category by key, and the host answers type 3, music, for it. The
    // selection covers the next play only, so the second one goes out as an effect of type 1.
    Script script(Code().Push(77).Op(24).Push(0).Op(13).Push(0).Op(13).bytes, &names);
    EXPECT_EQ(100u, script.Run());
    ASSERT_EQ(2u, musicHost.m_played.size());
    EXPECT_TRUE(musicHost.m_played[0].music);
    EXPECT_TRUE(musicHost.m_played[0].flags & FLAG_NO_LIBRARY);
    // The flags went back to the base flags: the second play is an effect.
    EXPECT_FALSE(musicHost.m_played[1].music);
    EXPECT_EQ(1u, musicHost.m_played[1].flags & 0xF);
}

// Mode 1 gives a 3D sound with distance and mode 2 a movable one as well. A mode set with opcode
// 17 replaces the category's, so 0 turns it off. A pan set earlier keeps the sound out of 3D, and
// an unknown category mode such as 7 counts as none.
TEST(SndScriptTest, CategoryModeAppliesToTheFirstSoundOnly) {
    struct Case {
        uint32_t categoryMode;
        std::string prefix;
        uint32_t first;
        uint32_t second;
    } cases[] = {
        {1, "", FLAG_3D | FLAG_DISTANCE, 0},
        {2, "", FLAG_3D | FLAG_DISTANCE | FLAG_MOVABLE, 0},
        {0, Code().Push(2).Op(17).bytes, FLAG_3D | FLAG_DISTANCE | FLAG_MOVABLE, 0},
        {2, Code().Push(0).Op(17).bytes, 0, 0},
        {1, Code().Push(0).Op(14).Push(1).Op(17).bytes, 0, 0},
        {7, "", 0, 0},
    };
    for (const Case& c : cases) {
        CRecordingHost host;
        host.m_category3d = c.categoryMode;
        std::string names = Names({L"a.mp3"}, false);
        Code code;
        code.bytes = c.prefix;
        code.Push(0).Op(13).Push(0).Op(13);
        Script script(code.bytes, &names);
        script.Run();
        ASSERT_EQ(2u, host.m_played.size());
        const uint32_t mask = FLAG_3D | FLAG_DISTANCE | FLAG_MOVABLE;
        EXPECT_EQ(c.first, host.m_played[0].flags & mask) << c.categoryMode;
        EXPECT_EQ(c.second, host.m_played[1].flags & mask) << c.categoryMode;
        // A push takes five bytes, so byte 5 is the opcode after the first push, and 14 there
        // marks the row that sets a pan. The size is checked first because the prefix may be
        // empty.
        EXPECT_EQ(c.prefix.size() > 5 && c.prefix[5] == 14 ? FLAG_PAN : 0u, host.m_played[0].flags & FLAG_PAN);
    }
}

TEST(SndScriptTest, EnvelopesGoWithOnePlayOnly) {
    CRecordingHost host;
    std::string names = Names({L"a.mp3"}, false);
    // Each key is pushed as time, then volume: -600 at 100 ms and 0 at 200 ms. With the added key
    // at 0 ms the first play carries three keys, and the second play none.
    Script script(Code().Push(100).Push(-600).Op(20).Push(200).Push(0).Op(20).Push(0).Op(13).Push(0).Op(13).bytes,
                  &names);
    script.Run();
    ASSERT_EQ(2u, host.m_played.size());
    // The first key comes at 100 ms: the envelope starts with it at 0 ms.
    EXPECT_EQ(3u, host.m_played[0].volumeKeys);
    EXPECT_TRUE(host.m_played[0].flags & FLAG_VOLUME_ENV);
    EXPECT_EQ(0u, host.m_played[1].volumeKeys);
    EXPECT_FALSE(host.m_played[1].flags & FLAG_VOLUME_ENV);
}

// A pop that meets an empty stack reads the bottom entry: the instruction still makes its call with
// it, and the script ends after it.
TEST(SndScriptTest, CallsGoOutWithTheSubstituteOfAFailedPop) {
    // In the music row the index takes the only 0 and the three block words fall back on it. In
    // the fade row opcode 3 has already removed 1200, but the bottom slot still holds it. In the
    // reverb row 30 is popped as the level, 0.3, and read again as the time, 30 ms.
    std::string names = Names({L"theme.mp3"}, false);
    struct Case {
        const char* name;
        std::string code;
        std::function<void(const CRecordingHost&)> check;
    } cases[] = {
        {"music", Code().Push(0).Op(26).bytes,
         [](const CRecordingHost& host) {
             ASSERT_EQ(1u, host.m_played.size());
             EXPECT_TRUE(host.m_played[0].music);
             EXPECT_EQ(L"sfx\\theme.mp3", host.m_played[0].path);
         }},
        {"music fade", Code().Push(1200).Op(3).Op(38).bytes,
         [](const CRecordingHost& host) { EXPECT_EQ(std::vector<uint32_t>{1200}, host.m_musicFades); }},
        {"reverb fade", Code().Push(30).Op(42).bytes,
         [](const CRecordingHost& host) {
             ASSERT_EQ(1u, host.m_reverbFades.size());
             EXPECT_EQ(0.3f, host.m_reverbFades[0].first);
             EXPECT_EQ(30u, host.m_reverbFades[0].second);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRecordingHost host;
        Code code;
        code.bytes = c.code;
        code.SetValue(1, 1);
        Script script(code.bytes, &names);
        script.Run();
        c.check(host);
        EXPECT_TRUE(SndScriptContextHasEnded(script.context));
        // The store after the failed pop does not run, so the error takes effect once the
        // instruction's own call is made.
        EXPECT_EQ(0, script.Value(1));
    }
}

// Opcode 38 limits the fade to 3500 ms and turns negative times into 0. Even a time of 0 goes out
// as a MusicFadeAll call, not as MusicStopAll.
TEST(SndScriptTest, MusicFadesAreCappedAndNoFadeStopsAtOnce) {
    struct Case {
        int32_t ms;
        uint32_t expected;
    } cases[] = {{10000, 3500}, {3500, 3500}, {1200, 1200}, {1, 1}, {0, 0}, {-250, 0}, {INT32_MIN, 0}};
    for (const Case& c : cases) {
        CRecordingHost host;
        Script script(Code().Push(c.ms).Op(38).bytes);
        script.Run();
        ASSERT_EQ(1u, host.m_musicFades.size());
        EXPECT_EQ(c.expected, host.m_musicFades[0]) << c.ms;
    }
}

// While a sound still plays opcode 27 answers 500 and stays where it is, so the next run tries it
// again and the store behind it waits.
TEST(SndScriptTest, BusyWaitHoldsWhileSoundsPlay) {
    CRecordingHost host;
    std::string names = Names({L"a.mp3"}, false);
    Script script(Code().Push(0).Op(13).Op(27).SetValue(1, 1).bytes, &names);
    EXPECT_EQ(500u, script.Run());
    EXPECT_EQ(500u, script.Run());
    EXPECT_EQ(0, script.Value(1));
    host.EndAll();
    EXPECT_EQ(0u, script.Run());
    EXPECT_EQ(1, script.Value(1));
    // The ended sound's handle was closed during the run, not when the context is destroyed, since
    // the script is still open here.
    EXPECT_EQ(0, host.m_open);
}

// Ending the script does not stop its sounds. The run keeps answering 100 until they finish, and
// only then closes them and answers 0, which tells the scheduler to destroy it.
TEST(SndScriptTest, AnEndedScriptWaitsForItsSounds) {
    CRecordingHost host;
    std::string names = Names({L"a.mp3"}, false);
    Script script(Code().Push(0).Op(13).Op(10).bytes, &names);
    EXPECT_EQ(100u, script.Run());
    EXPECT_EQ(100u, script.Run());
    host.EndAll();
    EXPECT_EQ(0u, script.Run());
    EXPECT_EQ(0, host.m_open);
}

// Stop passes the fade to both sounds and closes their handles without waiting for it. The stopped
// script answers 0 until Reset starts it from its first instruction, where it plays its two sounds
// again, making four in all.
TEST(SndScriptTest, StopStopsEverySoundWithItsFadeAndResetStartsOver) {
    CRecordingHost host;
    std::string names = Names({L"a.mp3"}, false);
    Script script(Code().Push(0).Op(13).Push(0).Op(13).Push(50).Op(11).bytes, &names);
    EXPECT_EQ(50u, script.Run());
    SndScriptContextStop(script.context, 300);
    EXPECT_EQ((std::vector<uint32_t>{300, 300}), host.m_stops);
    EXPECT_EQ(0, host.m_open);
    EXPECT_EQ(0u, script.Run());
    SndScriptContextReset(script.context);
    EXPECT_EQ(50u, script.Run());
    EXPECT_EQ(4u, host.m_played.size());
}

TEST(SndScriptTest, EnvironmentSelection) {
    CRecordingHost host;
    Script script(Code().Push(3).Op(29).bytes);
    EXPECT_EQ(-1, SndScriptContextGetEnvironment(script.context));
    script.Run();
    EXPECT_EQ(3, SndScriptContextGetEnvironment(script.context));
    // Taking clears the flag but not the index, so one selection is reported once.
    EXPECT_TRUE(SndScriptContextTakeEnvironmentFlag(script.context));
    EXPECT_FALSE(SndScriptContextTakeEnvironmentFlag(script.context));
}

// The bit number is taken modulo 32, so 35 means bit 3 and -1 means bit 31. The result is the
// masked bit itself, not 0 or 1: bit 3 gives 8.
TEST(SndScriptTest, MusicBitsTestParameterB) {
    struct Case {
        int32_t bit;
        int32_t expected;
    } cases[] = {{0, 1}, {1, 0}, {3, 8}, {35, 8}, {31, int32_t(0x80000000u)}, {-1, int32_t(0x80000000u)}};
    for (const Case& c : cases) {
        CRecordingHost host;
        // Sets bits 0, 3 and 31, leaving bit 1 clear for the row that expects 0.
        host.m_paramB = int32_t(0x80000009u);
        Script script(Code().Push(c.bit).Op(35).Push(1).Op(44).bytes);
        script.Run();
        EXPECT_EQ(c.expected, script.Value(1)) << c.bit;
    }
}

// Mutated scripts, run as the scheduler would until they end, never crash, hang or assert.
TEST(SndScriptTest, FuzzedScriptsRunSafely) {
    // One name steps out of the folder, so runs also meet a file that exists in the table but is
    // refused.
    std::string names = Names({L"a.mp3", L"sub\\b.mp3", L"..\\c.mp3"});
    Code loop;
    loop.Local(0, 0).Push(1).Op(4).Local(1, 0).Push(3).Op(6).Jump(8, 0);
    Code busy;
    busy.Push(0).Op(13).Push(30).Op(11).Push(1).Op(13).Op(27).Push(2).Push(1).Push(7).Op(39).Op(13).Op(10);
    Code music;
    music.Push(1).Push(2).Push(3).Push(0).Op(26).Op(30).Push(20).Op(38).Push(50).Push(5).Op(42).Push(4).Op(29)
        .Push(2).Push(1).Op(12).Op(13).Push(-500).Op(23).Push(100).Push(50).Op(22).Push(0).Op(19).Op(13);
    std::vector<std::string> samples = {ScriptFile(loop.bytes, &names), ScriptFile(busy.bytes, &names),
                                        ScriptFile(music.bytes, &names)};
    CRecordingHost host;
    TestFuzz(samples, 0x5C41, 800, [&host](const uint8_t* data, size_t bytes) {
        HRiff riff = RiffOpen(RIFF_OPEN_IN_PLACE, uint32_t(bytes), data);
        // A mutation may damage the container itself, in which case there is no script to run.
        if (!riff)
            return;
        HSndScriptCode code = SndScriptCodeCreate(L"sfx\\fuzz.scr", riff);
        HandleClose(riff);
        HSndScriptContext context = SndScriptContextCreate(code, SndVector{}, 0.0f, 0x8001A000);
        // The number of runs is bounded because a mutated script can wait again and again. Halfway
        // through, the sounds are ended so that scripts held up by them can go on.
        for (int run = 0; run < 40; ++run) {
            if (SndScriptRun(context) == 0)
                break;
            if (run == 20)
                host.EndAll();
            wchar_t path[SND_SCRIPT_PATH_CHARS];
            // Asks for files past the end of the table as well, as the run number grows beyond the
            // names.
            SndScriptGetFile(context, uint32_t(run), path, SND_SCRIPT_PATH_CHARS);
        }
        // A script that used up its runs may still hold sounds; stopping closes them, so the count
        // of open handles after all rounds must be 0.
        SndScriptContextStop(context, 0);
        HandleClose(context);
        HandleClose(code);
    });
    EXPECT_EQ(0, host.m_open);
}

// --- Scripts played by name through the sound system ---

namespace {

// Time in milliseconds as the sound system sees it. It moves only when Frame adds to it, so waits
// are measured exactly, however slow the machine.
uint32_t s_scriptClock = 1000;
uint32_t ScriptClock() {
    return s_scriptClock;
}

class ScriptedSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The script file is read by the file manager, whose reads complete on the executive's workers.
        static bool s_executive = (ExeInitialize(), true);
        (void)s_executive;
        // The clock and the device type are set before SndInitialize, so the system starts on the
        // test's time and the mute device from its first update.
        s_scriptClock = 1000;
        SndTestSetClock(ScriptClock);
        SndCategorySetProfileLoaded(false);
        SndSetDeviceType(SND_DEVICE_MUTE);
        SndInitialize(1);
        SndSetMasterVolume(1.0f);
        SndUpdate();
    }
    void TearDown() override {
        // Shuts the system down while its clock is still installed, then restores the default
        // device and clock for later tests.
        SndShutdown();
        SndSetDeviceType(SND_DEVICE_AUTO);
        SndTestSetClock(nullptr);
    }
    void Frame(uint32_t ms) {
        // A short real sleep lets the workers make progress with file reads, which the test's
        // clock does not drive.
        ExeSleep(1);
        s_scriptClock += ms;
        // The mute device plays on as the listener is sent, which the game does every frame.
        SndSetListener({0, 0, 0}, {0, 1, 0});
        SndUpdate();
    }
};

}  // namespace

TEST_F(ScriptedSoundTest, TheSchedulerRunsScriptsWhenDueAndEndsThem) {
    // A two-second tone beside the script, which plays it, waits five seconds and ends.
    SndWaveFormat format = {SND_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
    std::wstring script = TestScratchFile(L"steps.scr");
    // Forms the same path that the script's name "tone" resolves to in its own folder, so the play
    // finds the cache entry inserted below and needs no file on disk.
    std::wstring tone = script.substr(0, script.rfind(L'\\') + 1) + L"tone";
    // 44100 samples a second at 4 bytes each are 176400 bytes a second, so twice that is two
    // seconds. The tone is over well before the five-second wait and does not delay the end.
    ASSERT_TRUE(SndCacheTestInsert(tone.c_str(), 0, format, nullptr, 2 * 176400));
    std::string names = Names({L"tone"}, false);
    ASSERT_TRUE(TestWriteFile(script, ScriptFile(Code().Push(3).Op(29).Push(0).Op(13).Push(5000).Op(11).Op(10).bytes,
                                                 &names)));
    HSound sound = SndPlay(script.c_str(), 1);
    ASSERT_TRUE(sound);
    // The script's first run waits for its file, which the executive's workers read in real time,
    // however long a loaded machine keeps them: the five seconds count from the update that played
    // the tone. The frames are bounded, not the clock, which runs on while the read waits.
    uint32_t ran = 0;
    bool toneSeen = false;
    for (uint32_t frame = 0; frame < 5000 && SndIsActive(sound); ++frame) {
        Frame(100);
        // The count reaches 2 once the tone plays beside the scripted sound itself, which marks
        // the update in which the script ran.
        if (!toneSeen && SndGetStat(0) >= 2) {
            toneSeen = true;
            ran = s_scriptClock;
        }
    }
    EXPECT_FALSE(SndIsActive(sound));
    ASSERT_TRUE(toneSeen);
    // Waits 5000 ms from that update, and ends at the first update after them.
    EXPECT_GE(s_scriptClock - ran, 5000u);
    // The clock moves in steps of 100 ms, so the end may come at most one step after the wait is
    // over.
    EXPECT_LE(s_scriptClock - ran, 5100u);
    EXPECT_EQ(0u, SndGetStat(2));
    HandleClose(sound);
}
