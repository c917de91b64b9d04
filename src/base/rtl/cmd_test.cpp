/*
 * Drives the command-line parser through its public calls and compares what comes back. A parse
 * sends its errors and surplus tokens through two callbacks into a CmdRun, while the values stay
 * in the parser and are read afterwards by id. Values persist from one parse to the next, so the
 * table-driven tests create a parser for each case and the fixture creates one for each test.
 * Reads must come before HandleClose, since a string value is a pointer obtained from the parser.
 */
#include "base/rtl/cmd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/ossys.h"
#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

enum : uint32_t {
    ID_PORT = 1,
    ID_MUTE,
    ID_SNDASIO,
    ID_SNDWINMM,
    ID_SNDFASTBUF,
    ID_WINDOWED,
    ID_NOSOUND,
    ID_NOUI,
    ID_OFFSET,
    ID_SCALE,
    ID_EMAIL,
    ID_PORTAL,
    ID_SOUND,
    ID_EXACT,
};

// Several names begin alike, and the cases depend on it: "port" also starts "portal", three names
// share "snd" and two share "no". Renaming an entry can therefore change what a run-together
// switch such as -nosoundui means.
const CmdArgDef SWITCHES[] = {
    {CMD_TYPE_UNSIGNED, L"port", ID_PORT},
    {CMD_TYPE_BOOL, L"mute", ID_MUTE},
    {CMD_TYPE_BOOL, L"sndasio", ID_SNDASIO},
    {CMD_TYPE_BOOL, L"sndwinmm", ID_SNDWINMM},
    {CMD_TYPE_BOOL, L"sndfastbuf", ID_SNDFASTBUF},
    {CMD_TYPE_BOOL, L"windowed", ID_WINDOWED},
    {CMD_TYPE_BOOL, L"nosound", ID_NOSOUND},
    {CMD_TYPE_BOOL, L"noui", ID_NOUI},
    {CMD_TYPE_INT, L"offset", ID_OFFSET},
    {CMD_TYPE_FLOAT, L"scale", ID_SCALE},
    {CMD_TYPE_STRING, L"email", ID_EMAIL},
    {CMD_TYPE_STRING, L"portal", ID_PORTAL},
    {CMD_TYPE_BOOL | CMD_DEFAULT_TRUE, L"sound", ID_SOUND},
    {CMD_TYPE_BOOL | CMD_CASE_SENSITIVE, L"Exact", ID_EXACT},
};
const uint32_t SWITCH_COUNT = sizeof(SWITCHES) / sizeof(SWITCHES[0]);

struct CmdError {
    uint32_t code;
    std::wstring argument;
    std::wstring value;
    bool operator==(const CmdError&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CmdError& error) {
    return out << "{" << error.code << ", " << ::testing::PrintToString(error.argument) << ", "
               << ::testing::PrintToString(error.value) << "}";
}

// What one parse reported.
struct CmdRun {
    std::vector<CmdError> errors;
    std::vector<std::wstring> messages;
    // Includes a token that was refused, because it is stored before the answer is given.
    std::vector<std::wstring> extras;
    bool acceptExtras = false;
};

// `userData` must be the CmdRun passed to the parse. All three texts must be non-null, as each is
// made into a std::wstring; a report without a value passes an empty text, as
// {CMD_ERROR_INVALID_ARG, L"foo", L""} shows.
void CollectError(const wchar_t* message, uint32_t code, const wchar_t* argument, const wchar_t* value,
                  void* userData) {
    CmdRun* run = static_cast<CmdRun*>(userData);
    run->errors.push_back({code, argument, value});
    run->messages.push_back(message);
}

// The result decides whether the parse goes on: when it is false for "d" in `a 7 c d e`, the
// parser reports too many arguments and "e" never gets here.
bool CollectExtra(const wchar_t* text, void* userData) {
    CmdRun* run = static_cast<CmdRun*>(userData);
    run->extras.push_back(text);
    return run->acceptExtras;
}

bool Parse(HCmdParser parser, const wchar_t* line, CmdRun* run) {
    return CmdParse(parser, CollectExtra, CollectError, line, run);
}

float FloatOf(uintptr_t word) {
    uint32_t bits = uint32_t(word);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Only for ids of a string type, whose word is a pointer to the text; for other types it is a
// number. The returned copy stays valid after the parser changes or closes.
std::wstring StringOf(HCmdParser parser, uint32_t id) {
    return reinterpret_cast<const wchar_t*>(CmdGetArgString(parser, id));
}

// The UTF-16LE bytes of `text`, with the byte-order mark unless `marked` is false.
std::string Utf16(const std::wstring& text, bool marked = true) {
    // This relies on a two-byte wchar_t: marked, "-mute" becomes 6 units and 12 bytes. The length
    // comes from size(), so no terminator gets into the file.
    std::wstring all = (marked ? L"\xFEFF" : L"") + text;
    return std::string(reinterpret_cast<const char*>(all.data()), all.size() * sizeof(wchar_t));
}

// A response file of `bytes` in the scratch folder; answers its path.
std::wstring ResponseFile(const std::wstring& name, const std::string& bytes) {
    std::wstring path = TestScratchFile(name);
    EXPECT_TRUE(TestWriteFile(path, bytes));
    return path;
}

class CmdTest : public ::testing::Test {
protected:
    void SetUp() override { m_parser = CmdParserCreate(SWITCHES, SWITCH_COUNT); }
    void TearDown() override { HandleClose(m_parser); }
    uintptr_t Value(uint32_t id) { return CmdGetArgString(m_parser, id); }

    HCmdParser m_parser = nullptr;
    CTestLogCapture m_log;
};

}  // namespace

// Every form of a switch, each parsed into a fresh parser: the values it leaves, the errors it
// reports and whether the parse succeeds.
TEST_F(CmdTest, SwitchFormsSetTheirValues) {
    struct Expect {
        uint32_t id;
        uintptr_t value;
    };
    struct Case {
        const wchar_t* line;
        bool ok;
        std::vector<Expect> values;
        std::vector<CmdError> errors;
    };
    // Three ways to write 80: decimal, 0x50 (5 * 16) and octal 0120 (64 + 16). A bad value and an
    // unknown name both fail the parse, but differ in effect: after `-port x` the later -mute is
    // still applied, while after -bogus nothing is. Digits before the fault are kept, so 8x leaves
    // 8. Run-together names borrow a shared start: in -sndasiowinmm the rest "winmm" is read with
    // the "snd" of sndasio, and in -nosoundui "ui" with "no". A bare -sound gives 0 because its
    // definition starts it at 1.
    const Case cases[] = {
        {L"-port=80", true, {{ID_PORT, 80}}, {}},
        {L"-port:80", true, {{ID_PORT, 80}}, {}},
        {L"-port80", true, {{ID_PORT, 80}}, {}},
        {L"-port 80", true, {{ID_PORT, 80}}, {}},
        {L"/port 0x50", true, {{ID_PORT, 80}}, {}},
        {L"-PORT=0120", true, {{ID_PORT, 80}}, {}},
        {L"-port 8x", false, {{ID_PORT, 8}}, {{CMD_ERROR_INVALID_VALUE, L"port", L"8x"}}},
        {L"-port x -mute", false, {{ID_PORT, 0}, {ID_MUTE, 1}}, {{CMD_ERROR_INVALID_VALUE, L"port", L"x"}}},
        // A value switch at the very end never got its value.
        {L"-mute -port", false, {{ID_PORT, 0}, {ID_MUTE, 1}}, {{CMD_ERROR_INVALID_VALUE, L"port", L""}}},
        // The next token is the value, whatever it looks like.
        {L"-offset -12", true, {{ID_OFFSET, uint32_t(-12)}}, {}},
        {L"-mute", true, {{ID_MUTE, 1}}, {}},
        {L"-mute+", true, {{ID_MUTE, 1}}, {}},
        {L"-mute-", true, {{ID_MUTE, 0}}, {}},
        {L"-mute -mute-", true, {{ID_MUTE, 0}}, {}},
        {L"-mute=+", true, {{ID_MUTE, 1}}, {}},
        {L"-mute=yes", false, {{ID_MUTE, 0}}, {{CMD_ERROR_INVALID_VALUE, L"mute", L"yes"}}},
        {L"-sound", true, {{ID_SOUND, 0}}, {}},
        {L"", true, {{ID_SOUND, 1}, {ID_MUTE, 0}, {ID_PORT, 0}}, {}},
        // Booleans run together; a later name may leave out what it shares with the one before.
        {L"-sndasiowinmm", true, {{ID_SNDASIO, 1}, {ID_SNDWINMM, 1}, {ID_SNDFASTBUF, 0}}, {}},
        {L"-nosoundui", true, {{ID_NOSOUND, 1}, {ID_NOUI, 1}}, {}},
        {L"-mutewindowed", true, {{ID_MUTE, 1}, {ID_WINDOWED, 1}}, {}},
        {L"-mute/windowed-", true, {{ID_MUTE, 1}, {ID_WINDOWED, 0}}, {}},
        {L"-sndasiofoo", false, {{ID_SNDASIO, 1}}, {{CMD_ERROR_INVALID_ARG, L"foo", L""}}},
        // The whole name must start the text: abbreviations match nothing and end the parse.
        {L"-wind -mute", false, {{ID_WINDOWED, 0}, {ID_MUTE, 0}}, {{CMD_ERROR_INVALID_ARG, L"wind", L""}}},
        {L"-mute -bogus -windowed", false, {{ID_MUTE, 1}, {ID_WINDOWED, 0}}, {{CMD_ERROR_INVALID_ARG, L"bogus", L""}}},
        // Names ignore case unless their definition says otherwise.
        {L"-WINDOWED /NoSound", true, {{ID_WINDOWED, 1}, {ID_NOSOUND, 1}}, {}},
        {L"-Exact", true, {{ID_EXACT, 1}}, {}},
        {L"-exact", false, {{ID_EXACT, 0}}, {{CMD_ERROR_INVALID_ARG, L"exact", L""}}},
        // A string switch takes its own text: portal, not port followed by "al".
        {L"-portal=x", true, {{ID_PORT, 0}}, {}},
    };
    for (const Case& c : cases) {
        HCmdParser parser = CmdParserCreate(SWITCHES, SWITCH_COUNT);
        CmdRun run;
        EXPECT_EQ(Parse(parser, c.line, &run), c.ok) << c.line;
        for (const Expect& expect : c.values)
            EXPECT_EQ(CmdGetArgString(parser, expect.id), expect.value) << c.line << " id " << expect.id;
        EXPECT_EQ(run.errors, c.errors) << c.line;
        EXPECT_TRUE(run.extras.empty()) << c.line;
        HandleClose(parser);
    }
}

TEST_F(CmdTest, ValuesOfEveryTypeComeBack) {
    CmdRun run;
    // The quotes keep the space inside the email value, and the ':', '-' and '/' inside the portal
    // value start no new switch.
    EXPECT_TRUE(Parse(m_parser, L"-scale=2.5 -offset=-0x10 -email \"first last@example.com\" -portal=a:b-c/d", &run));
    EXPECT_EQ(FloatOf(Value(ID_SCALE)), 2.5f);
    // Integers come back as 32 unsigned bits: -16 is 0xFFFFFFF0 and needs the signed cast.
    EXPECT_EQ(int32_t(Value(ID_OFFSET)), -16);
    EXPECT_EQ(StringOf(m_parser, ID_EMAIL), L"first last@example.com");
    EXPECT_EQ(StringOf(m_parser, ID_PORTAL), L"a:b-c/d");
    EXPECT_TRUE(run.errors.empty());

    // A string given again replaces the copy; one longer than the token buffer arrives whole.
    std::wstring longValue(1000, L'x');
    EXPECT_TRUE(Parse(m_parser, (L"-email=" + longValue).c_str(), &run));
    EXPECT_EQ(StringOf(m_parser, ID_EMAIL), longValue);
    EXPECT_EQ(StringOf(m_parser, ID_PORTAL), L"a:b-c/d");
}

// Before a parse a string id must already give a pointer to empty text: StringOf builds a
// std::wstring from it, which a null pointer would not allow.
TEST_F(CmdTest, StringsStartEmpty) {
    EXPECT_EQ(StringOf(m_parser, ID_EMAIL), L"");
    EXPECT_EQ(FloatOf(Value(ID_SCALE)), 0.0f);
}

TEST_F(CmdTest, ErrorMessagesNameWhatWentWrong) {
    const CmdArgDef defs[] = {{CMD_KIND_REQUIRED | CMD_TYPE_STRING, nullptr, 1}, {CMD_TYPE_UNSIGNED, L"port", 2}};
    HCmdParser parser = CmdParserCreate(defs, 2);
    CmdRun run;
    // Reports two messages: the bad value does not end the parse, which then finds the required
    // string missing. The unknown switch in the next parse does end it, so that one adds a single
    // message.
    Parse(parser, L"-port 8x", &run);
    Parse(parser, L"-wind", &run);
    Parse(parser, L"a b", &run);
    Parse(parser, L"@", &run);
    HandleClose(parser);
    std::vector<std::wstring> expected = {L"Argument port invalid value: 8x", L"Too few arguments",
                                          L"Invalid argument: wind", L"Too many arguments: b", L"Invalid file: "};
    EXPECT_EQ(run.messages, expected);
}

TEST_F(CmdTest, WithoutAnErrorProcedureErrorsAreSilent) {
    // Without callbacks the return value is the only sign of failure, and the parse still stops at
    // -wind, so -windowed is not applied.
    EXPECT_FALSE(CmdParse(m_parser, nullptr, nullptr, L"-mute -wind -windowed", nullptr));
    EXPECT_EQ(Value(ID_MUTE), 1u);
    EXPECT_EQ(Value(ID_WINDOWED), 0u);
}

TEST(CmdPositionalTest, RequiredArgumentsComeFirstThenOptionalOnesThenExtras) {
    // Definition order puts the optional one first; the required ones still take the first tokens.
    const CmdArgDef defs[] = {
        {CMD_KIND_OPTIONAL | CMD_TYPE_STRING, nullptr, 10},
        {CMD_KIND_REQUIRED | CMD_TYPE_STRING, nullptr, 11},
        {CMD_TYPE_BOOL, L"mute", 12},
        {CMD_KIND_REQUIRED | CMD_TYPE_UNSIGNED, nullptr, 13},
    };
    struct Case {
        const wchar_t* line;
        bool acceptExtras;
        bool ok;
        const wchar_t* first;  // id 11
        uintptr_t second;      // id 13
        const wchar_t* third;  // id 10
        std::vector<std::wstring> extras;
        std::vector<CmdError> errors;
    };
    // In `a 7 c` the tokens go to ids 11, 13 and 10 in turn. For missing arguments there is no
    // token to name, so the error's argument is empty. In the last case the lone '-' is the text
    // for id 11 and the empty quoted token takes the place of id 13, giving 0 without an error, so
    // that "c" reaches id 10.
    const Case cases[] = {
        {L"", false, false, L"", 0, L"", {}, {{CMD_ERROR_TOO_FEW_ARGS, L"", L""}}},
        {L"a", false, false, L"a", 0, L"", {}, {{CMD_ERROR_TOO_FEW_ARGS, L"", L""}}},
        {L"a -mute 7", false, true, L"a", 7, L"", {}, {}},
        {L"a 7 c", false, true, L"a", 7, L"c", {}, {}},
        {L"a 7 c d e", false, false, L"a", 7, L"c", {L"d"}, {{CMD_ERROR_TOO_MANY_ARGS, L"d", L""}}},
        {L"a 7 c d e", true, true, L"a", 7, L"c", {L"d", L"e"}, {}},
        // A token that is no switch at all is a positional one; so is the empty quoted token.
        {L"- \"\" c", false, true, L"-", 0, L"c", {}, {}},
    };
    for (const Case& c : cases) {
        HCmdParser parser = CmdParserCreate(defs, 4);
        CmdRun run;
        run.acceptExtras = c.acceptExtras;
        EXPECT_EQ(Parse(parser, c.line, &run), c.ok) << c.line;
        EXPECT_EQ(StringOf(parser, 11), c.first) << c.line;
        EXPECT_EQ(CmdGetArgString(parser, 13), c.second) << c.line;
        EXPECT_EQ(StringOf(parser, 10), c.third) << c.line;
        EXPECT_EQ(run.extras, c.extras) << c.line;
        EXPECT_EQ(run.errors, c.errors) << c.line;
        HandleClose(parser);
    }
}

TEST(CmdPositionalTest, IdsBeyondTheMapAreFoundAllTheSame) {
    // The ids are the smallest and the largest 32-bit value and one far from both. Each switch
    // gets a different number, so a mix-up between the ids shows.
    const CmdArgDef defs[] = {
        {CMD_TYPE_UNSIGNED, L"low", 0},
        {CMD_TYPE_UNSIGNED, L"high", 100000},
        {CMD_TYPE_UNSIGNED, L"top", UINT32_MAX},
    };
    HCmdParser parser = CmdParserCreate(defs, 3);
    EXPECT_TRUE(CmdParse(parser, nullptr, nullptr, L"-low 1 -high 2 -top 3", nullptr));
    EXPECT_EQ(CmdGetArgString(parser, 0), 1u);
    EXPECT_EQ(CmdGetArgString(parser, 100000), 2u);
    EXPECT_EQ(CmdGetArgString(parser, UINT32_MAX), 3u);
    HandleClose(parser);
}

TEST(CmdPositionalTest, ParsesTheProcesssOwnCommandLineAfterTheProgramName) {
    // Whatever the test runner passed, a null command line reads exactly the parameters.
    HCmdParser parser = CmdParserCreate(nullptr, 0);
    // With no definitions there are no values to carry over, so both parses can share the parser.
    // Accepting extras keeps either from stopping at the first one.
    CmdRun own, given;
    own.acceptExtras = given.acceptExtras = true;
    Parse(parser, nullptr, &own);
    Parse(parser, OsSkipProgramName(OsGetCommandLine()), &given);
    HandleClose(parser);
    EXPECT_EQ(own.errors, given.errors);
    EXPECT_EQ(own.extras, given.extras);
    for (const CmdError& error : own.errors)
        EXPECT_EQ(error.argument.find(L"base_rtl_test"), std::wstring::npos);
    for (const std::wstring& extra : own.extras)
        EXPECT_EQ(extra.find(L"base_rtl_test"), std::wstring::npos);
}

TEST(CmdMisuseTest, ProgrammingErrorsAreFatal) {
    const CmdArgDef named[] = {{CMD_KIND_REQUIRED | CMD_TYPE_STRING, L"file", 1}};
    EXPECT_ASSERTION(CmdParserCreate(named, 1), "flagged || !def[loop].name");
    const CmdArgDef badType[] = {{0x500, L"x", 1}};
    EXPECT_ASSERTION(CmdParserCreate(badType, 1), "No valid case for switch variable 'argType'");
    // Ids 1 and 3 leave two kinds of undefined id to ask for: 2 lies between them, 50 beyond both.
    const CmdArgDef defs[] = {{CMD_TYPE_BOOL, L"a", 1}, {CMD_TYPE_BOOL, L"b", 3}};
    HCmdParser parser = CmdParserCreate(defs, 2);
    EXPECT_ASSERTION(CmdGetArgString(parser, 2), "arg");
    EXPECT_ASSERTION(CmdGetArgString(parser, 50), "arg");
    HandleClose(parser);
}

// --- Response files ---

TEST_F(CmdTest, ResponseFilesAreReadInPlaceOfTheirToken) {
    // The inner file is written first because the outer one contains its path. Line ends separate
    // tokens as spaces do.
    std::wstring inner = ResponseFile(L"inner.txt", Utf16(L"-windowed\r\n-email \"in file\"\r\n"));
    std::wstring outer = ResponseFile(L"outer.txt", Utf16(L"-port=80\r\n\"@" + inner + L"\"\r\n-port 81"));
    CmdRun run;
    EXPECT_TRUE(Parse(m_parser, (L"-mute \"@" + outer + L"\" -nosound").c_str(), &run));
    EXPECT_EQ(Value(ID_MUTE), 1u);
    EXPECT_EQ(Value(ID_WINDOWED), 1u);
    // 81 shows that the outer file was resumed after the inner one and that its later value
    // replaced 80.
    EXPECT_EQ(Value(ID_PORT), 81u);
    EXPECT_EQ(Value(ID_NOSOUND), 1u);
    EXPECT_EQ(StringOf(m_parser, ID_EMAIL), L"in file");
    EXPECT_TRUE(run.errors.empty());
}

TEST_F(CmdTest, ResponseFilesInEveryTextEncodingOfTheFileLayerAreRead) {
    // As iconv writes UTF-16 of either byte order with its mark, and 8-bit text, which the file
    // layer hands over as marked UTF-16.
    struct Case {
        const char* name;
        const char* command;
        const wchar_t* email;
    };
    // iconv adds no mark of its own for UTF-16LE or UTF-16BE, so the first three bytes printed are
    // the UTF-8 mark, which it converts along with the text. The last two bytes are U+00E9 in
    // UTF-8. The third command passes its text through %s because printf could take a leading '-'
    // for an option.
    const Case cases[] = {
        {"le.txt", "printf '\\357\\273\\277-port=1234 -email=caf\\303\\251' | iconv -f UTF-8 -t UTF-16LE", L"caf\xE9"},
        {"be.txt", "printf '\\357\\273\\277-port=1234 -email=caf\\303\\251' | iconv -f UTF-8 -t UTF-16BE", L"caf\xE9"},
        {"ansi.txt", "printf '%s' '-port=1234 -email=caf'", L"caf"},
    };
    for (const Case& c : cases) {
        LinuxResult bytes = LinuxRun({"libc-bin"}, c.command);
        ASSERT_EQ(bytes.exitCode, 0) << bytes.err;
        std::wstring path = ResponseFile(std::wstring(c.name, c.name + std::strlen(c.name)), bytes.out);
        HCmdParser parser = CmdParserCreate(SWITCHES, SWITCH_COUNT);
        CmdRun run;
        EXPECT_TRUE(Parse(parser, (L"\"@" + path + L"\"").c_str(), &run)) << c.name;
        EXPECT_EQ(CmdGetArgString(parser, ID_PORT), 1234u) << c.name;
        EXPECT_EQ(StringOf(parser, ID_EMAIL), c.email) << c.name;
        HandleClose(parser);
    }
}

TEST_F(CmdTest, UnreadableResponseFilesAreReportedAndEndTheParse) {
    std::wstring unmarked = ResponseFile(L"unmarked.txt", Utf16(L"-windowed", false));
    // Holds just the mark, two bytes: it counts as a readable file with no tokens, so the parse
    // goes on.
    std::wstring empty = ResponseFile(L"empty.txt", Utf16(L""));
    wchar_t idName[] = {0x100, 0x100, 0};
    struct Case {
        std::wstring path;
        bool ok;
        bool logged;
    };
    const Case cases[] = {
        {TestScratchFile(L"missing.txt"), false, false},
        {unmarked, false, true},
        {L"", false, false},
        {idName, false, false},
        {TestScratchFolder(), false, false},
        {empty, true, false},
    };
    for (const Case& c : cases) {
        HCmdParser parser = CmdParserCreate(SWITCHES, SWITCH_COUNT);
        CmdRun run;
        m_log.Clear();
        EXPECT_EQ(Parse(parser, (L"-mute \"@" + c.path + L"\" -nosound").c_str(), &run), c.ok) << c.path;
        EXPECT_EQ(CmdGetArgString(parser, ID_MUTE), 1u) << c.path;
        // -nosound stands after the file, so it tells whether the parse went on; -mute stands
        // before it and is kept either way.
        EXPECT_EQ(CmdGetArgString(parser, ID_NOSOUND), c.ok ? 1u : 0u) << c.path;
        EXPECT_EQ(CmdGetArgString(parser, ID_WINDOWED), 0u) << c.path;
        if (c.ok) {
            EXPECT_TRUE(run.errors.empty()) << c.path;
        } else {
            EXPECT_EQ(run.errors, std::vector<CmdError>({{CMD_ERROR_INVALID_FILE, c.path, L""}})) << c.path;
        }
        EXPECT_EQ(m_log.Has(L"Cmd: response file " + c.path + L" is not Unicode text"), c.logged) << c.path;
        HandleClose(parser);
    }
}

TEST_F(CmdTest, ResponseFilesThatNameThemselvesStopAtTheNestingLimit) {
    // The path is needed before the file exists, as the file's text contains it.
    std::wstring self = TestScratchFile(L"self.txt");
    ResponseFile(L"self.txt", Utf16(L"-mute \"@" + self + L"\""));
    std::wstring second = TestScratchFile(L"cycle2.txt");
    std::wstring first = ResponseFile(L"cycle1.txt", Utf16(L"-windowed \"@" + second + L"\""));
    ResponseFile(L"cycle2.txt", Utf16(L"-nosound \"@" + first + L"\""));
    // Files 1 to 8 of a chain are read and the ninth is refused. In the pair the odd levels are
    // cycle1.txt, so the ninth is the path that started the chain and one expected path fits both
    // cases; with an odd limit it would be cycle2.txt.
    for (const std::wstring& path : {self, first}) {
        HCmdParser parser = CmdParserCreate(SWITCHES, SWITCH_COUNT);
        CmdRun run;
        m_log.Clear();
        EXPECT_FALSE(Parse(parser, (L"\"@" + path + L"\" -noui").c_str(), &run)) << path;
        // One error only: the eight levels above the refused file add none of their own as they
        // end.
        EXPECT_EQ(run.errors, std::vector<CmdError>({{CMD_ERROR_INVALID_FILE, path, L""}})) << path;
        EXPECT_TRUE(m_log.Has(L"Cmd: response file " + path + L" nested more than 8 deep")) << path;
        EXPECT_EQ(CmdGetArgString(parser, ID_NOUI), 0u) << path;
        HandleClose(parser);
    }
}
