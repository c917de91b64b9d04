#include "base/rtl/cmd.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/os/win32/ossys.h"
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

const char* const CMD_ALLOC_TAG = "p:\\code\\base\\rtl\\cmd.cpp";
const uint32_t CMD_LINE_PARSER = 563;
const uint32_t CMD_LINE_MESSAGE = 157;

// Room for a message beyond the texts it names.
const size_t CMD_MESSAGE_EXTRA_CHARS = 256;

// Tokens and switch names are gathered in arrays of this size that grow by this chunk.
const uint32_t CMD_TOKEN_CHARS = 260;
const uint32_t CMD_TOKEN_CHUNK = 128;

// Response files may name further response files this deep; a file that names itself, or a cycle,
// is refused there instead of recursing without end.
const uint32_t CMD_RESPONSE_DEPTH = 8;

const uint32_t CMD_NONE = UINT32_MAX;
const wchar_t CMD_UNICODE_BOM = 0xFEFF;

const wchar_t* const CMD_SEPARATORS = L"' \"\t\r\n\x1A";
const wchar_t* const CMD_SWITCH_SEPARATORS = L"' \"\t\r\n\x1A-/=:+";

struct CmdArg {
    uint32_t flags;
    const wchar_t* name;
    uint32_t id;
    uintptr_t value;
    wchar_t* owned;  // the copy a string value points at, or null
    uint32_t nameChars;
};

class CCmdParser : public CHandleObject {
public:
    ~CCmdParser() override {
        for (CmdArg& arg : m_args)
            MemFree(arg.owned);
    }

    TArray<CmdArg> m_args;         // one per definition, in definition order
    TFArray<uint32_t> m_idMap;     // entry index by id, CMD_NONE where no definition has the id
    TFArray<uint32_t> m_positional;  // entry indexes: the required ones first, then the optional ones
    uint32_t m_required = 0;
};

// One run of CmdParse, carried through nested response files.
struct CmdParseState {
    CCmdParser* parser;
    CmdExtraProc extraProc;
    CmdErrorProc errorProc;
    void* userData;
    uint32_t pending;      // the switch waiting for its value in the next token, or CMD_NONE
    uint32_t positionals;  // positional tokens taken so far
    uint32_t depth;        // response files open
    bool reported;         // an error was reported
};

uint32_t KindOf(const CmdArg& arg) {
    return arg.flags & CMD_KIND_MASK;
}

uint32_t TypeOf(const CmdArg& arg) {
    return arg.flags & CMD_TYPE_MASK;
}

CCmdParser* GetParser(HCmdParser parser) {
    CCmdParser* object = static_cast<CCmdParser*>(HandleGet(parser, CMD_HANDLE_KEY));
    ASSERT_MSG(object, "parser");
    return object;
}

// --- Errors ---

void Report(CmdParseState* state, uint32_t errorCode, const wchar_t* argument, const wchar_t* value) {
    state->reported = true;
    if (!state->errorProc)
        return;
    size_t chars = StrLen(argument) + StrLen(value) + CMD_MESSAGE_EXTRA_CHARS;
    wchar_t* message = static_cast<wchar_t*>(MemAlloc(chars * sizeof(wchar_t), 0, CMD_ALLOC_TAG, CMD_LINE_MESSAGE));
    switch (errorCode) {
    case CMD_ERROR_INVALID_ARG:
        StrPrintf(message, chars, L"Invalid argument: %s", argument);
        break;
    case CMD_ERROR_INVALID_FILE:
        StrPrintf(message, chars, L"Invalid file: %s", argument);
        break;
    case CMD_ERROR_INVALID_VALUE:
        StrPrintf(message, chars, L"Argument %s invalid value: %s", argument, value);
        break;
    case CMD_ERROR_TOO_FEW_ARGS:
        StrPrintf(message, chars, L"Too few arguments");
        break;
    case CMD_ERROR_TOO_MANY_ARGS:
        StrPrintf(message, chars, L"Too many arguments: %s", argument);
        break;
    default:
        ASSERT_NO_SWITCH_CASE(errorCode);
    }
    state->errorProc(message, errorCode, argument, value, state->userData);
    MemFree(message);
}

const wchar_t* NameOf(const CmdArg& arg) {
    return arg.name ? arg.name : L"";
}

// --- Values ---

// Reports a number followed by other characters; the number read so far stays.
void CheckNumberEnd(CmdParseState* state, const CmdArg& arg, const wchar_t* text, const wchar_t* end) {
    if (*end)
        Report(state, CMD_ERROR_INVALID_VALUE, NameOf(arg), text);
}

// Sets the argument at `index` from `text`, null when the switch came without a value.
void SetValue(CmdParseState* state, uint32_t index, const wchar_t* text) {
    CmdArg& arg = state->parser->m_args[index];
    const wchar_t* end = nullptr;
    switch (TypeOf(arg)) {
    case CMD_TYPE_BOOL:
        if (!text || !*text)
            arg.value = (arg.flags & CMD_DEFAULT_TRUE) ? 0 : 1;
        else if (!StrCmp(text, L"+"))
            arg.value = 1;
        else if (!StrCmp(text, L"-"))
            arg.value = 0;
        else
            Report(state, CMD_ERROR_INVALID_VALUE, NameOf(arg), text);
        return;
    case CMD_TYPE_FLOAT: {
        float number = StrToFloat(text, &end);
        uint32_t bits;
        std::memcpy(&bits, &number, sizeof(bits));
        arg.value = bits;
        CheckNumberEnd(state, arg, text, end);
        return;
    }
    case CMD_TYPE_INT:
        arg.value = uint32_t(StrToInt(text, &end, 0));
        CheckNumberEnd(state, arg, text, end);
        return;
    case CMD_TYPE_UNSIGNED:
        arg.value = StrToUnsigned(text, &end, 0);
        CheckNumberEnd(state, arg, text, end);
        return;
    case CMD_TYPE_STRING:
        MemFree(arg.owned);
        arg.owned = StrDup(text);
        arg.value = uintptr_t(arg.owned);
        return;
    default:
        ASSERT_NO_SWITCH_CASE(TypeOf(arg));
    }
}

// --- Switches ---

int Compare(const CmdArg& arg, const wchar_t* a, const wchar_t* b, size_t chars) {
    return (arg.flags & CMD_CASE_SENSITIVE) ? StrCmp(a, b, chars) : StrCmpI(a, b, chars);
}

// The switch whose name, after its first `shared` characters (which must equal those of
// `previous`), is the longest start of `text`; its matched characters in `*chars`. CMD_NONE when
// none matches.
uint32_t FindLongest(const CCmdParser* parser, const wchar_t* text, uint32_t shared, const wchar_t* previous,
                     uint32_t* chars) {
    size_t textChars = StrLen(text);
    uint32_t best = CMD_NONE;
    uint32_t bestChars = 0;
    for (uint32_t i = 0; i < parser->m_args.Count(); ++i) {
        const CmdArg& arg = parser->m_args[i];
        if (KindOf(arg) != CMD_KIND_SWITCH || arg.nameChars <= shared)
            continue;
        if (shared && Compare(arg, arg.name, previous, shared))
            continue;
        uint32_t tailChars = arg.nameChars - shared;
        if (Compare(arg, arg.name + shared, text, tailChars))
            continue;
        if (tailChars == textChars) {
            *chars = tailChars;
            return i;
        }
        if (tailChars >= bestChars) {
            best = i;
            bestChars = tailChars;
        }
    }
    *chars = bestChars;
    return best;
}

// The switch that matches the start of `text`. After a boolean `previous` the text may leave out
// the start that the next name shares with it (-sndasiowinmm: sndasio, then snd-winmm): names
// sharing all of `previous` are tried first, then one character fewer, down to none.
uint32_t FindSwitch(const CCmdParser* parser, const wchar_t* text, uint32_t previous, uint32_t* chars) {
    if (previous == CMD_NONE)
        return FindLongest(parser, text, 0, nullptr, chars);
    const CmdArg& prior = parser->m_args[previous];
    for (uint32_t shared = prior.nameChars;; --shared) {
        uint32_t found = FindLongest(parser, text, shared, prior.name, chars);
        if (found != CMD_NONE || !shared)
            return found;
    }
}

enum CmdSwitchResult { CMD_SWITCH_NONE, CMD_SWITCH_TAKEN, CMD_SWITCH_FAILED };

// Parses the text of a switch token after its '-' or '/'.
CmdSwitchResult ParseSwitch(CmdParseState* state, const wchar_t* text) {
    CCmdParser* parser = state->parser;
    TArray<wchar_t> name(CMD_TOKEN_CHUNK);
    name.SetAlloc(CMD_TOKEN_CHARS, 0);
    const wchar_t* cursor = text;
    CmdSwitchResult result = CMD_SWITCH_NONE;
    for (;;) {
        name.SetCount(0);
        if (!StrTokenizeArray(&cursor, &name, CMD_SWITCH_SEPARATORS))
            return result;
        result = CMD_SWITCH_TAKEN;

        // A boolean followed by more text sets it and goes on matching there.
        const wchar_t* rest = name.Ptr();
        uint32_t match = CMD_NONE;
        for (;;) {
            uint32_t chars = 0;
            match = FindSwitch(parser, rest, match, &chars);
            if (match == CMD_NONE) {
                Report(state, CMD_ERROR_INVALID_ARG, rest, L"");
                return CMD_SWITCH_FAILED;
            }
            rest += chars;
            if (!*rest || TypeOf(parser->m_args[match]) != CMD_TYPE_BOOL)
                break;
            SetValue(state, match, nullptr);
        }

        // The cursor stands on the character after the name in the token.
        if (*cursor == L'=' || *cursor == L':') {
            SetValue(state, match, cursor + 1);
            return result;
        }
        if (TypeOf(parser->m_args[match]) != CMD_TYPE_BOOL) {
            if (*rest)
                SetValue(state, match, rest);
            else
                state->pending = match;
        } else if (*cursor == L'+' || *cursor == L'-') {
            const wchar_t sign[] = {*cursor++, 0};
            SetValue(state, match, sign);
        } else {
            SetValue(state, match, nullptr);
        }
    }
}

// --- Tokens ---

bool ParseText(CmdParseState* state, const wchar_t* text);

bool ParsePositional(CmdParseState* state, const wchar_t* token) {
    CCmdParser* parser = state->parser;
    if (state->positionals < parser->m_positional.Count()) {
        SetValue(state, parser->m_positional[state->positionals++], token);
        return true;
    }
    if (state->extraProc && state->extraProc(token, state->userData))
        return true;
    Report(state, CMD_ERROR_TOO_MANY_ARGS, token, L"");
    return false;
}

// Parses the response file `path` in place of its token. The file comes from outside: one that
// cannot be read, lacks the byte-order mark or nests too deep is reported, never asserted on.
bool ParseResponseFile(CmdParseState* state, const wchar_t* path) {
    if (state->depth >= CMD_RESPONSE_DEPTH) {
        LogMsg(2, "Cmd: response file %S nested more than %u deep", path, unsigned(CMD_RESPONSE_DEPTH));
        Report(state, CMD_ERROR_INVALID_FILE, path, L"");
        return false;
    }
    // Response files are disk files; an archive id name would reach into the archive instead.
    HFile file = ExtractArchiveFileId(path, nullptr) ? nullptr : FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file) {
        Report(state, CMD_ERROR_INVALID_FILE, path, L"");
        return false;
    }
    uint32_t bytes = 0;
    const wchar_t* text = FileLockText(file, &bytes);
    bool parsed = false;
    if (FileHasFailed(file)) {
        Report(state, CMD_ERROR_INVALID_FILE, path, L"");
    } else if (bytes < sizeof(wchar_t) || text[0] != CMD_UNICODE_BOM) {
        LogMsg(2, "Cmd: response file %S is not Unicode text", path);
        Report(state, CMD_ERROR_INVALID_FILE, path, L"");
    } else {
        ++state->depth;
        parsed = ParseText(state, text + 1);
        --state->depth;
    }
    FileUnlockData(file, text);
    HandleClose(file);
    return parsed;
}

bool ParseText(CmdParseState* state, const wchar_t* text) {
    TArray<wchar_t> token(CMD_TOKEN_CHUNK);
    token.SetAlloc(CMD_TOKEN_CHARS, 0);
    const wchar_t* cursor = text;
    for (;;) {
        token.SetCount(0);
        if (!StrTokenizeArray(&cursor, &token, CMD_SEPARATORS))
            return true;
        const wchar_t* value = token.Ptr();
        if (state->pending != CMD_NONE) {
            uint32_t pending = state->pending;
            state->pending = CMD_NONE;
            SetValue(state, pending, value);
            continue;
        }
        if (value[0] == L'-' || value[0] == L'/') {
            CmdSwitchResult result = ParseSwitch(state, value + 1);
            if (result == CMD_SWITCH_FAILED)
                return false;
            if (result == CMD_SWITCH_TAKEN)
                continue;
        } else if (value[0] == L'@') {
            if (!ParseResponseFile(state, value + 1))
                return false;
            continue;
        }
        if (!ParsePositional(state, value))
            return false;
    }
}

}  // namespace

HCmdParser CmdParserCreate(const CmdArgDef* defs, uint32_t count) {
    ASSERT_MSG(defs || !count, "defs || !count");
    CCmdParser* parser = MemNewObject<CCmdParser>(CMD_ALLOC_TAG, CMD_LINE_PARSER);
    parser->m_args.SetCount(count);
    uint32_t maxId = 0;
    for (uint32_t loop = 0; loop < count; ++loop) {
        const CmdArgDef& def = defs[loop];
        bool flagged = (def.flags & CMD_KIND_MASK) == CMD_KIND_SWITCH;
        ASSERT_MSG(flagged || !def.name, "flagged || !def[loop].name");
        CmdArg& arg = parser->m_args[loop];
        arg = {def.flags, def.name, def.id, 0, nullptr, def.name ? uint32_t(StrLen(def.name)) : 0};
        uint32_t argType = def.flags & CMD_TYPE_MASK;
        switch (argType) {
        case CMD_TYPE_BOOL:
            arg.value = (def.flags & CMD_DEFAULT_TRUE) ? 1 : 0;
            break;
        case CMD_TYPE_FLOAT:
        case CMD_TYPE_INT:
        case CMD_TYPE_UNSIGNED:
            break;
        case CMD_TYPE_STRING:
            arg.value = uintptr_t(L"");
            break;
        default:
            ASSERT_NO_SWITCH_CASE(argType);
        }
        if (def.id > maxId)
            maxId = def.id;
        if ((def.flags & CMD_KIND_MASK) == CMD_KIND_REQUIRED)
            ++parser->m_required;
    }

    uint64_t mapCount = uint64_t(maxId) + 1 < uint64_t(count) * 2 ? uint64_t(maxId) + 1 : uint64_t(count) * 2;
    parser->m_idMap.SetCount(uint32_t(mapCount));
    for (uint32_t& index : parser->m_idMap)
        index = CMD_NONE;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = parser->m_args[i].id;
        if (id < parser->m_idMap.Count() && parser->m_idMap[id] == CMD_NONE)
            parser->m_idMap[id] = i;
    }

    uint32_t positionals = 0;
    for (const CmdArg& arg : parser->m_args)
        positionals += KindOf(arg) != CMD_KIND_SWITCH;
    parser->m_positional.SetCount(positionals);
    uint32_t next = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (KindOf(parser->m_args[i]) == CMD_KIND_REQUIRED)
            parser->m_positional[next++] = i;
    }
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t kind = KindOf(parser->m_args[i]);
        if (kind != CMD_KIND_SWITCH && kind != CMD_KIND_REQUIRED)
            parser->m_positional[next++] = i;
    }
    return HandleCreate(parser, "HCmdParser", CMD_HANDLE_KEY, nullptr, nullptr);
}

bool CmdParse(HCmdParser parser, CmdExtraProc extraProc, CmdErrorProc errorProc, const wchar_t* commandLine,
              void* userData) {
    CmdParseState state = {GetParser(parser), extraProc, errorProc, userData, CMD_NONE, 0, 0, false};
    if (!commandLine)
        commandLine = OsSkipProgramName(OsGetCommandLine());
    if (!ParseText(&state, commandLine))
        return false;
    // A switch left waiting at the very end never got its value.
    if (state.pending != CMD_NONE)
        Report(&state, CMD_ERROR_INVALID_VALUE, NameOf(state.parser->m_args[state.pending]), L"");
    if (state.positionals < state.parser->m_required) {
        Report(&state, CMD_ERROR_TOO_FEW_ARGS, L"", L"");
        return false;
    }
    return !state.reported;
}

uintptr_t CmdGetArgString(HCmdParser parser, uint32_t id) {
    const CCmdParser* object = GetParser(parser);
    uint32_t index = CMD_NONE;
    if (id < object->m_idMap.Count()) {
        index = object->m_idMap[id];
    } else {
        for (uint32_t i = 0; i < object->m_args.Count() && index == CMD_NONE; ++i) {
            if (object->m_args[i].id == id)
                index = i;
        }
    }
    ASSERT_MSG(index != CMD_NONE, "arg");
    return object->m_args[index].value;
}
