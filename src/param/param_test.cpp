/*
 * Checks the parameter module by parsing made-up command lines through its inner entry and reading
 * the results back by id. Since the inner parse rewrites every option of the table, a test can
 * parse again and again without cleaning up in between. Whole sets of flags are compared, not
 * single ones, so an option that reaches a second flag fails as well. The once-only parse of the
 * process's own command line and the fatal range checks have tests of their own.
 */
#include "param/param.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/child.h"
#include "testkit/death.h"
#include "param/paramint.h"

namespace {

// An option's name, without its dash, beside the id it must reach.
struct NamedId {
    const wchar_t* name;
    uint32_t id;
};

// Repeats the names and ids apart from the module's own table, so that a row there with the wrong
// id shows up as a difference.
const NamedId FLAGS[] = {
    {L"bmp", PARAM_FLAG_BMP},
    {L"diag", PARAM_FLAG_DIAG},
    {L"dsound", PARAM_FLAG_DSOUND},
    {L"exit", PARAM_FLAG_EXIT},
    {L"fqdn", PARAM_FLAG_FQDN},
    {L"image", PARAM_FLAG_IMAGE},
    {L"lodfull", PARAM_FLAG_LODFULL},
    {L"mce", PARAM_FLAG_MCE},
    {L"mute", PARAM_FLAG_MUTE},
    {L"nofqdn", PARAM_FLAG_NOFQDN},
    {L"noshaders", PARAM_FLAG_NOSHADERS},
    {L"nosound", PARAM_FLAG_NOSOUND},
    {L"noui", PARAM_FLAG_NOUI},
    {L"oldfov", PARAM_FLAG_OLDFOV},
    {L"perf", PARAM_FLAG_PERF},
    {L"prefresetlocal", PARAM_FLAG_PREFRESETLOCAL},
    {L"repair", PARAM_FLAG_REPAIR},
    {L"resetmap", PARAM_FLAG_RESETMAP},
    {L"sndasio", PARAM_FLAG_SNDASIO},
    {L"sndfastbuf", PARAM_FLAG_SNDFASTBUF},
    {L"sndwinmm", PARAM_FLAG_SNDWINMM},
    {L"uninstall", PARAM_FLAG_UNINSTALL},
    {L"update", PARAM_FLAG_UPDATE},
    {L"windowed", PARAM_FLAG_WINDOWED},
};

const NamedId STRINGS[] = {
    {L"authsrv", PARAM_STRING_AUTHSRV},   {L"character", PARAM_STRING_CHARACTER},
    {L"email", PARAM_STRING_EMAIL},       {L"map", PARAM_STRING_MAP},
    {L"password", PARAM_STRING_PASSWORD}, {L"portal", PARAM_STRING_PORTAL},
    {L"portaldll", PARAM_STRING_PORTALDLL},
};

// Every parameter that no option names, in id order.
const uint32_t UNNAMED[] = {0, 2, 6, 9, 10, 12, 13, 15, 16, 22, 29, 30, 36, 41, 43, 44, 47, 49, 51};

// Flags as a set of ids, for comparing whole parses.
std::vector<uint32_t> FlagsOn() {
    std::vector<uint32_t> on;
    // Ids are visited in ascending order, so an expected list must be written in id order: nosound
    // and windowed give {18, 33} whichever of them comes first on the command line.
    for (uint32_t flag = PARAM_FLAG_FIRST; flag < PARAM_FLAG_FIRST + PARAM_FLAGS; ++flag) {
        if (ParamGetFlag(flag))
            on.push_back(flag);
    }
    return on;
}

// Covers all 52 ids, those without an option included; `line` only labels a failure.
void ExpectAllZero(const wchar_t* line) {
    EXPECT_TRUE(FlagsOn().empty()) << line;
    for (uint32_t string = PARAM_STRING_FIRST; string < PARAM_STRING_FIRST + PARAM_STRINGS; ++string)
        EXPECT_STREQ(ParamGetString(string), L"") << line << " string " << string;
    for (uint32_t value = PARAM_VALUE_FIRST; value < PARAM_VALUE_FIRST + PARAM_VALUES; ++value)
        EXPECT_EQ(ParamGetValue(value), 0u) << line << " value " << value;
}

}  // namespace

// Gives one flag or string option at a time and checks that nothing else of its kind changed.
TEST(ParamTest, EveryOptionReachesItsOwnParameter) {
    for (const NamedId& flag : FLAGS) {
        IParamParseCommandLine((std::wstring(L"-") + flag.name).c_str());
        EXPECT_EQ(FlagsOn(), std::vector<uint32_t>({flag.id})) << flag.name;
    }
    for (const NamedId& string : STRINGS) {
        // The value is the option's own name with a mark, such as -portal=portal!, so a mix-up is
        // visible, also between portal and portaldll, where one name begins the other.
        IParamParseCommandLine((std::wstring(L"-") + string.name + L"=" + string.name + L"!").c_str());
        for (const NamedId& other : STRINGS)
            EXPECT_EQ(ParamGetString(other.id), other.id == string.id ? std::wstring(string.name) + L"!" : L"")
                << string.name << " " << other.name;
    }
    IParamParseCommandLine(L"-port 6112 -fps 60");
    EXPECT_EQ(ParamGetValue(PARAM_VALUE_PORT), 6112u);
    EXPECT_EQ(ParamGetValue(PARAM_VALUE_FPS), 60u);
    EXPECT_TRUE(FlagsOn().empty());
}

// Each case is parsed on top of the one before it, so a value that failed to be reset would show
// in the next row.
TEST(ParamTest, CommandLinesSetFlagsStringsAndValues) {
    struct Case {
        const wchar_t* line;
        std::vector<uint32_t> flags;
        uint32_t fps;
        const wchar_t* email;
    };
    // The fps rows write 30 in several ways: 0x1E is 16 + 14 and 036 is octal, 24 + 6. One
    // argument, -sndasiowinmm, turns on two flags, a trailing minus turns a flag off again, and 3x
    // leaves the digits read before the x, 3.
    const Case cases[] = {
        {L"", {}, 0, L""},
        {L"-windowed -nosound", {PARAM_FLAG_NOSOUND, PARAM_FLAG_WINDOWED}, 0, L""},
        {L"-WINDOWED /NoSound", {PARAM_FLAG_NOSOUND, PARAM_FLAG_WINDOWED}, 0, L""},
        {L"-fps 30", {}, 30, L""},
        {L"-fps=30", {}, 30, L""},
        {L"-fps:30", {}, 30, L""},
        {L"-fps30", {}, 30, L""},
        {L"-fps 0x1E", {}, 30, L""},
        {L"-fps=036", {}, 30, L""},
        {L"-sndasiowinmm", {PARAM_FLAG_SNDASIO, PARAM_FLAG_SNDWINMM}, 0, L""},
        {L"-mute -mute-", {}, 0, L""},
        {L"-email \"first last@example.com\" -mute+", {PARAM_FLAG_MUTE}, 0, L"first last@example.com"},
        // The first argument the table cannot use ends the parse; what came before stands.
        {L"-bogus -windowed", {}, 0, L""},
        {L"-wind -windowed", {}, 0, L""},
        {L"word -windowed", {}, 0, L""},
        {L"-nosound -bogus -windowed -fps 30", {PARAM_FLAG_NOSOUND}, 0, L""},
        // A bad value is skipped and the parse goes on.
        {L"-fps 3x -windowed", {PARAM_FLAG_WINDOWED}, 3, L""},
    };
    for (const Case& c : cases) {
        IParamParseCommandLine(c.line);
        EXPECT_EQ(FlagsOn(), c.flags) << c.line;
        EXPECT_EQ(ParamGetValue(PARAM_VALUE_FPS), c.fps) << c.line;
        EXPECT_STREQ(ParamGetString(PARAM_STRING_EMAIL), c.email) << c.line;
    }
    // An empty line still runs the copy loop, so the values of the last case go back to zero.
    IParamParseCommandLine(L"");
    ExpectAllZero(L"");
}

TEST(ParamTest, ResponseFilesCarryOptions) {
    std::wstring text = L"\xFEFF-windowed\r\n-character \"Kest Ravel\"\r\n";
    std::wstring path = TestScratchFile(L"options.txt");
    // The file is written as raw two-byte units behind a byte order mark, hence the size times 2.
    ASSERT_TRUE(TestWriteFile(path, std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2)));
    // The file's options take effect between those around it: nosound before and fps after the
    // file both count.
    IParamParseCommandLine((L"-nosound \"@" + path + L"\" -fps 20").c_str());
    EXPECT_EQ(FlagsOn(), std::vector<uint32_t>({PARAM_FLAG_NOSOUND, PARAM_FLAG_WINDOWED}));
    EXPECT_STREQ(ParamGetString(PARAM_STRING_CHARACTER), L"Kest Ravel");
    EXPECT_EQ(ParamGetValue(PARAM_VALUE_FPS), 20u);

    // An unreadable one ends the parse like any other unusable argument.
    IParamParseCommandLine((L"-nosound \"@" + TestScratchFile(L"missing.txt") + L"\" -windowed").c_str());
    EXPECT_EQ(FlagsOn(), std::vector<uint32_t>({PARAM_FLAG_NOSOUND}));
}

// Of 300 letters, 259 stay, which leaves one of the 260 places for the terminator. The setter cuts
// at the same length: m and 300 letters become m and 258 letters.
TEST(ParamTest, StringsAreCutTo259Characters) {
    std::wstring longText(300, L'p');
    IParamParseCommandLine((L"-password=" + longText).c_str());
    EXPECT_EQ(ParamGetString(PARAM_STRING_PASSWORD), longText.substr(0, PARAM_STRING_CHARS - 1));
    EXPECT_TRUE(ParamSetString(PARAM_STRING_MAP, (L"m" + longText).c_str()));
    EXPECT_EQ(ParamGetString(PARAM_STRING_MAP), (L"m" + longText).substr(0, PARAM_STRING_CHARS - 1));
    EXPECT_TRUE(ParamSetString(PARAM_STRING_MAP, L"short"));
    EXPECT_STREQ(ParamGetString(PARAM_STRING_MAP), L"short");
    // A parse also wipes a string that the setter stored, since map is an option of the table.
    IParamParseCommandLine(L"");
    EXPECT_STREQ(ParamGetString(PARAM_STRING_MAP), L"");
}

TEST(ParamTest, ParametersWithoutAnOptionStayOffAndEmpty) {
    IParamParseCommandLine(L"-windowed -email=a -fps=1 -port=2");
    for (uint32_t id : UNNAMED) {
        // The id's range picks the getter: 30 is read as a flag, 36 to 47 as strings, 49 and 51 as
        // values. A getter of the wrong kind would assert.
        if (id < PARAM_STRING_FIRST)
            EXPECT_EQ(ParamGetFlag(id), 0) << id;
        else if (id < PARAM_VALUE_FIRST)
            EXPECT_STREQ(ParamGetString(id), L"") << id;
        else
            EXPECT_EQ(ParamGetValue(id), 0u) << id;
    }
}

TEST(ParamTest, OnlyTheFirstParseOfTheOwnCommandLineCounts) {
    // The test program's own arguments name no option of the table.
    ParamParseCommandLine();
    ExpectAllZero(L"own command line");
    // The flag is a marker: a second real parse would put fqdn back to 0, so finding 1 afterwards
    // proves that the call returned early.
    EXPECT_TRUE(ParamSetFlag(PARAM_FLAG_FQDN, 1));
    ParamParseCommandLine();
    EXPECT_EQ(ParamGetFlag(PARAM_FLAG_FQDN), 1);
    // Turned off again by hand, because the state is shared by the tests of the process.
    EXPECT_TRUE(ParamSetFlag(PARAM_FLAG_FQDN, 0));
}

// The ids lie just past the ends of the ranges: 36 for flags, 35 and 48 for strings, 47 and 52 for
// values. Those below a range are caught because the unsigned difference wraps.
TEST(ParamTest, IdsOutsideTheirRangeAreFatal) {
    // These texts must match the assertion messages of the module letter for letter.
    const char* flagCheck = "flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0]))";
    const char* stringCheck = "string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0]))";
    const char* valueCheck = "value - PARAM_VALUE_FIRST < (sizeof(s_values) / sizeof((s_values)[0]))";
    EXPECT_ASSERTION(ParamGetFlag(PARAM_STRING_FIRST), flagCheck);
    EXPECT_ASSERTION(ParamSetFlag(PARAM_STRING_FIRST, 1), flagCheck);
    EXPECT_ASSERTION(ParamGetString(PARAM_STRING_FIRST - 1), stringCheck);
    EXPECT_ASSERTION(ParamGetString(PARAM_VALUE_FIRST), stringCheck);
    EXPECT_ASSERTION(ParamSetString(PARAM_VALUE_FIRST, L"x"), stringCheck);
    EXPECT_ASSERTION(ParamGetValue(PARAM_VALUE_FIRST - 1), valueCheck);
    EXPECT_ASSERTION(ParamGetValue(PARAM_VALUE_FIRST + PARAM_VALUES), valueCheck);
}
