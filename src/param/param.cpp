/*
 * Turns a command line into three static arrays, of flags, strings and unsigned values, and serves
 * them by id. One option table drives both halves of a parse: the command parser matches arguments
 * against it, then a loop over the same table copies the parser's word for each option into the
 * array its type selects. An id minus the first id of its range is the array index. The setters
 * write to the same arrays, so a later parse replaces what they stored for an option of the table.
 */
#include "param/param.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/cmd.h"
#include "base/rtl/str.h"
#include "param/paramint.h"

namespace {

// The type of a row must agree with the range of its id, since the type picks the array and the id
// the slot: port is unsigned with id 48, so it lands in s_values[0], and fps with id 50 in
// s_values[2].
const CmdArgDef PARAM_OPTIONS[] = {
    {CMD_TYPE_STRING, L"authsrv", PARAM_STRING_AUTHSRV},
    {CMD_TYPE_BOOL, L"bmp", PARAM_FLAG_BMP},
    {CMD_TYPE_STRING, L"character", PARAM_STRING_CHARACTER},
    {CMD_TYPE_BOOL, L"diag", PARAM_FLAG_DIAG},
    {CMD_TYPE_BOOL, L"dsound", PARAM_FLAG_DSOUND},
    {CMD_TYPE_STRING, L"email", PARAM_STRING_EMAIL},
    {CMD_TYPE_BOOL, L"exit", PARAM_FLAG_EXIT},
    {CMD_TYPE_UNSIGNED, L"fps", PARAM_VALUE_FPS},
    {CMD_TYPE_BOOL, L"fqdn", PARAM_FLAG_FQDN},
    {CMD_TYPE_BOOL, L"lodfull", PARAM_FLAG_LODFULL},
    {CMD_TYPE_BOOL, L"image", PARAM_FLAG_IMAGE},
    {CMD_TYPE_STRING, L"map", PARAM_STRING_MAP},
    {CMD_TYPE_BOOL, L"mce", PARAM_FLAG_MCE},
    {CMD_TYPE_BOOL, L"mute", PARAM_FLAG_MUTE},
    {CMD_TYPE_BOOL, L"oldfov", PARAM_FLAG_OLDFOV},
    {CMD_TYPE_STRING, L"password", PARAM_STRING_PASSWORD},
    {CMD_TYPE_BOOL, L"perf", PARAM_FLAG_PERF},
    {CMD_TYPE_UNSIGNED, L"port", PARAM_VALUE_PORT},
    {CMD_TYPE_STRING, L"portal", PARAM_STRING_PORTAL},
    {CMD_TYPE_STRING, L"portaldll", PARAM_STRING_PORTALDLL},
    {CMD_TYPE_BOOL, L"prefresetlocal", PARAM_FLAG_PREFRESETLOCAL},
    {CMD_TYPE_BOOL, L"repair", PARAM_FLAG_REPAIR},
    {CMD_TYPE_BOOL, L"resetmap", PARAM_FLAG_RESETMAP},
    {CMD_TYPE_BOOL, L"nofqdn", PARAM_FLAG_NOFQDN},
    {CMD_TYPE_BOOL, L"noshaders", PARAM_FLAG_NOSHADERS},
    {CMD_TYPE_BOOL, L"nosound", PARAM_FLAG_NOSOUND},
    {CMD_TYPE_BOOL, L"noui", PARAM_FLAG_NOUI},
    {CMD_TYPE_BOOL, L"sndasio", PARAM_FLAG_SNDASIO},
    {CMD_TYPE_BOOL, L"sndfastbuf", PARAM_FLAG_SNDFASTBUF},
    {CMD_TYPE_BOOL, L"sndwinmm", PARAM_FLAG_SNDWINMM},
    {CMD_TYPE_BOOL, L"uninstall", PARAM_FLAG_UNINSTALL},
    {CMD_TYPE_BOOL, L"update", PARAM_FLAG_UPDATE},
    {CMD_TYPE_BOOL, L"windowed", PARAM_FLAG_WINDOWED},
};

int32_t s_flags[PARAM_FLAGS];
wchar_t s_strings[PARAM_STRINGS][PARAM_STRING_CHARS];
uint32_t s_values[PARAM_VALUES];
// Guards ParamParseCommandLine only; the inner parse neither reads nor sets it.
bool s_parsed;

// 24 flags, 7 strings and 2 values; adding an option means raising this number too.
static_assert(std::size(PARAM_OPTIONS) == 33, "the option table has 33 options");

}  // namespace

// The whole table is copied even when the parse stopped early, which is what clears the options of
// a former parse. Ids that no option names are not touched here.
void IParamParseCommandLine(const wchar_t* commandLine) {
    HCmdParser parser = CmdParserCreate(PARAM_OPTIONS, uint32_t(std::size(PARAM_OPTIONS)));
    ASSERT_MSG(parser, "parser");
    // No error is reported anywhere: an option the table lacks ends the parse, and what came
    // before it stands.
    CmdParse(parser, nullptr, nullptr, commandLine, nullptr);

    for (const CmdArgDef* ptr = PARAM_OPTIONS; ptr != PARAM_OPTIONS + std::size(PARAM_OPTIONS); ++ptr) {
        // The meaning of the word depends on the option's type: a number for flags and values, a
        // pointer to the text for strings.
        uintptr_t word = CmdGetArgString(parser, ptr->id);
        switch (ptr->flags & CMD_TYPE_MASK) {
        case CMD_TYPE_BOOL:
            ASSERT_MSG(ptr->id - PARAM_FLAG_FIRST < PARAM_FLAGS, "ptr->id - PARAM_FLAG_FIRST < arrsize(s_flags)");
            s_flags[ptr->id - PARAM_FLAG_FIRST] = int32_t(word);
            break;
        case CMD_TYPE_STRING:
            ASSERT_MSG(ptr->id - PARAM_STRING_FIRST < PARAM_STRINGS,
                       "ptr->id - PARAM_STRING_FIRST < arrsize(s_strings)");
            StrCopy(s_strings[ptr->id - PARAM_STRING_FIRST], reinterpret_cast<const wchar_t*>(word),
                    PARAM_STRING_CHARS);
            break;
        case CMD_TYPE_UNSIGNED:
            // The subtraction is unsigned, so an id below the range wraps to a huge number and
            // this one comparison checks both ends.
            ASSERT_MSG(ptr->id - PARAM_VALUE_FIRST < PARAM_VALUES,
                       "ptr->id - PARAM_VALUE_FIRST < arrsize(s_values)");
            s_values[ptr->id - PARAM_VALUE_FIRST] = uint32_t(word);
            break;
        default:
            ASSERT_NO_SWITCH_CASE(ptr->flags & CMD_TYPE_MASK);
        }
    }
    // The parser is closed only after the loop, because the words are fetched from it and the
    // strings copied through their pointers.
    HandleClose(parser);
}

void ParamParseCommandLine() {
    // Values stored by the setters since the first call survive because a repeated call leaves
    // here.
    if (s_parsed)
        return;
    s_parsed = true;
    IParamParseCommandLine(nullptr);
}

int32_t ParamGetFlag(uint32_t flag) {
    ASSERT_MSG(flag - PARAM_FLAG_FIRST < PARAM_FLAGS,
               "flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0]))");
    return s_flags[flag - PARAM_FLAG_FIRST];
}

// The pointer leads into the static array, so a later ParamSetString or parse changes the text
// behind it.
const wchar_t* ParamGetString(uint32_t string) {
    ASSERT_MSG(string - PARAM_STRING_FIRST < PARAM_STRINGS,
               "string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0]))");
    return s_strings[string - PARAM_STRING_FIRST];
}

uint32_t ParamGetValue(uint32_t value) {
    ASSERT_MSG(value - PARAM_VALUE_FIRST < PARAM_VALUES,
               "value - PARAM_VALUE_FIRST < (sizeof(s_values) / sizeof((s_values)[0]))");
    return s_values[value - PARAM_VALUE_FIRST];
}

bool ParamSetFlag(uint32_t flag, int32_t value) {
    ASSERT_MSG(flag - PARAM_FLAG_FIRST < PARAM_FLAGS,
               "flag - PARAM_FLAG_FIRST < (sizeof(s_flags) / sizeof((s_flags)[0]))");
    // The number is kept as given, not reduced to 0 or 1.
    s_flags[flag - PARAM_FLAG_FIRST] = value;
    return true;
}

void ParamTestSetValue(uint32_t value, uint32_t number) {
    ASSERT(value - PARAM_VALUE_FIRST < PARAM_VALUES);
    s_values[value - PARAM_VALUE_FIRST] = number;
}

bool ParamSetString(uint32_t string, const wchar_t* str) {
    ASSERT_MSG(string - PARAM_STRING_FIRST < PARAM_STRINGS,
               "string - PARAM_STRING_FIRST < (sizeof(s_strings) / sizeof((s_strings)[0]))");
    ASSERT(str);
    StrCopy(s_strings[string - PARAM_STRING_FIRST], str, PARAM_STRING_CHARS);
    return true;
}
