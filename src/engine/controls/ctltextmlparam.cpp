// The tag parameters of ctltextml.h: values, coordinates, parameter series and the parser's log.
#include <cstdarg>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "base/services/token.h"
#include "engine/controls/ctltextml.h"
#include "engine/frame/frtext.h"

namespace CtlTextMl {

namespace {

// Parses the parameter part of a markup tag into a TagParams record and logs what it cannot read.
// ConvertParamSeries drives it: it matches a parameter name, then ReadValue looks up the value's
// type and calls ConvertParamCoordinateFloat or ConvertParamUnsigned, and the latter picks a
// reader by the first characters. The readers share one convention: they return the position after
// what they consumed, or null on failure. A bad parameter is logged and skipped, so the remaining
// ones still count. Log lines quote the markup through CContext, which copies it up to the end of
// the tag.
const uint32_t LOG_CHARS = 1024;
const uint32_t COLOR_NAME_CHARS = 80;
// The alpha byte added to six-digit colors, which carry no alpha: #32F00d becomes 0xFF32F00D.
const uint32_t OPAQUE = 0xFF000000;

enum ParamType { TYPE_ALIGNMENT, TYPE_COORDINATE, TYPE_UNSIGNED, TYPE_COLOR, TYPE_TEXT };

// Longer tokens first: of tokens sharing their hashed start the first listed wins.
const TokenTableEntry s_paramTokens[] = {
    {L"halign=", PARAM_HALIGN},
    {L"artSize=", PARAM_ART_SIZE},
    {L"consumeV=", PARAM_CONSUME_V},
    {L"fileId=", PARAM_FILE_ID},
    {L"color=", PARAM_COLOR},
    {L"size=", PARAM_SIZE},
    {L"hoverColor=", PARAM_HOVER_COLOR},
    {L"textFlow=", PARAM_TEXT_FLOW},
    {L"viewPos=", PARAM_VIEW_POS},
    {L"viewSize=", PARAM_VIEW_SIZE},
    {L"=", PARAM_VALUE},
    {L"text=", PARAM_TEXT},
};

// Indexed by TagParam, so an entry must move together with its enum value. The type decides how
// ReadValue parses the text; its second switch decides where the result goes.
const ParamType s_paramTypes[TAG_PARAMS] = {TYPE_ALIGNMENT,  TYPE_COORDINATE, TYPE_UNSIGNED, TYPE_UNSIGNED,
                                            TYPE_COLOR,      TYPE_COORDINATE, TYPE_COLOR,    TYPE_UNSIGNED,
                                            TYPE_COORDINATE, TYPE_COORDINATE, TYPE_UNSIGNED, TYPE_TEXT};

const TokenTableEntry s_alignments[] = {{L"center", HALIGN_CENTER}, {L"left", HALIGN_LEFT}, {L"right", HALIGN_RIGHT}};

struct NamedColor {
    const wchar_t* name;
    uint32_t color;
};

// Searched from the top without regard to case; each color is a full ARGB value with its alpha
// already set.
const NamedColor s_colors[] = {
    {L"CinName", 0xFFFFD373},       {L"ItemBasic", 0xFFFFFFFF},   {L"ItemCommon", 0xFFFFFFFF},
    {L"ItemBonus", 0xFFA0F5F8},     {L"ItemEnhance", 0xFFA0F5F8}, {L"ItemAssign", 0xFF6CC16D},
    {L"ItemUncommon", 0xFFB38AEC},  {L"ItemCustom", 0xFFA0A0A0},  {L"ItemRare", 0xFFFFD24F},
    {L"ItemRestrict", 0xFFF67D4D},  {L"ItemUnique", 0xFF00FF00},  {L"ItemSell", 0xFFFFFF00},
    {L"ItemUniquePvp", 0xFFED1C24}, {L"Label", 0xFFFFEAB8},       {L"ItemDull", 0xFFA0A0A0},
    {L"Quest", 0xFF00FF00},         {L"SkillDull", 0xFFA0A0A0},   {L"Warning", 0xFFED0002},
};

struct Tables {
    CTokenTable params;
    CTokenTable alignments;
    Tables() {
        TokenTableInit(&params, TAG_PARAMS, s_paramTokens);
        TokenTableInit(&alignments, 3, s_alignments);
    }
};

const Tables& GetTables() {
    static const Tables s_tables;
    return s_tables;
}

bool IsSpace(wchar_t c) {
    return c == L' ' || (c >= L'\t' && c <= L'\r');
}

const wchar_t* SkipSpace(const wchar_t* text) {
    while (IsSpace(*text))
        ++text;
    return text;
}

const wchar_t* SkipToSpaceOrEnd(const wchar_t* text) {
    while (*text && *text != L'>' && !IsSpace(*text))
        ++text;
    return text;
}

// Gives -1 for anything but a hex digit, the terminator included, which is how the hex readers
// stop without running past the end of the text.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// A name ended by a space, ">" or the end, copied into `name` of `chars`; null when longer.
const wchar_t* ReadName(const wchar_t* text, wchar_t* name, uint32_t chars) {
    uint32_t length = 0;
    // Of the white space only the plain space ends a name here, unlike IsSpace, so a tab or a
    // comma becomes part of the name.
    while (text[length] && text[length] != L'>' && text[length] != L' ') {
        // Keeps one place for the terminator: with room for 81 characters, a name of 80 fits and
        // one more character makes the read fail.
        if (length + 1 >= chars)
            return nullptr;
        name[length] = text[length];
        ++length;
    }
    name[length] = 0;
    return text + length;
}

const wchar_t* ReadHexColor(const wchar_t* text, uint32_t* value) {
    uint32_t rgb = 0;
    // Index 0 is the "#". All six digits are needed, and a shorter text fails at its terminator
    // before a later character is read.
    for (uint32_t i = 1; i <= 6; ++i) {
        int digit = HexDigit(text[i]);
        if (digit < 0) {
            CContext context(text);
            LogMarkup(
                L"CtlTextMl::ConvertParamUnsigned() ERROR: A non-hex character was found in some text that should "
                L"be a set of six hex digits. Both upper and lower case letters are accepted. Example of a correct "
                L"number: \"#32F00d\". Context: \"%s\".",
                context.Text());
            return nullptr;
        }
        rgb = rgb << 4 | uint32_t(digit);
    }
    *value = OPAQUE | rgb;
    return text + 7;
}

const wchar_t* ReadNamedColor(const wchar_t* text, uint32_t* value) {
    wchar_t name[COLOR_NAME_CHARS + 1];
    const wchar_t* end = ReadName(text + 1, name, COLOR_NAME_CHARS + 1);
    if (!end)
        return nullptr;
    // An unknown name ends in null without a log line of its own; ReadValue then logs the failure
    // under the parameter's type.
    for (const NamedColor& color : s_colors) {
        if (StrCmpI(color.name, name) == 0) {
            *value = color.color;
            return end;
        }
    }
    return nullptr;
}

const wchar_t* ReadStyleName(const wchar_t* text, uint32_t* value) {
    wchar_t name[COLOR_NAME_CHARS + 1];
    const wchar_t* end = ReadName(text + 1, name, COLOR_NAME_CHARS + 1);
    if (!end)
        return nullptr;
    int32_t style = FrameTextStyleFind(name);
    if (style < 0)
        return nullptr;
    *value = uint32_t(style);
    return end;
}

const wchar_t* ReadHex(const wchar_t* text, uint32_t* value) {
    uint32_t result = 0;
    text += 2;
    // Takes at most eight digits, as many as 32 bits hold, and leaves a ninth unread. "0x1F" gives
    // 31, and "0x" with no digit gives 0 rather than a failure. No alpha is added, so a color
    // written this way must bring its own.
    for (uint32_t i = 0; i < 8; ++i, ++text) {
        int digit = HexDigit(*text);
        if (digit < 0)
            break;
        result = result << 4 | uint32_t(digit);
    }
    *value = result;
    return text;
}

const wchar_t* ReadDecimal(const wchar_t* text, uint32_t* value, bool warn) {
    uint32_t result = 0;
    // The sum is unsigned and has no range check: past 4294967295 it wraps, so "4294967296" gives
    // 0.
    while (*text >= L'0' && *text <= L'9')
        result = result * 10 + uint32_t(*text++ - L'0');
    // A separator ends the number: "1,234" gives 1 and leaves the text at the comma. The
    // coordinate reader turns the warning off because there a comma is the expected delimiter.
    if (warn && (*text == L',' || *text == L'.')) {
        CContext context(text);
        LogMarkup(
            L"CtlTextMl::ConvertParamUnsigned() WARNING: An unexpected digit separator was found inside of text "
            L"for an unsigned integer. If this is because of a numerical substitution being made during text "
            L"decoding, please use \"[nosep]\" to remove these digit serperators. Context: \"%s\".",
            context.Text());
    }
    *value = result;
    return text;
}

void LogSeries(const wchar_t* format, const wchar_t* at) {
    CContext context(at);
    LogMarkup(format, context.Text());
}

// Reads one parameter's value into `params`; null on failure, logged.
const wchar_t* ReadValue(TagParam param, const wchar_t* text, const wchar_t* name, TagParams* params) {
    const wchar_t* end = nullptr;
    float coordinate[2] = {0, 0};
    uint32_t value = 0;
    switch (s_paramTypes[param]) {
    case TYPE_ALIGNMENT: {
        int32_t alignment = -1;
        const wchar_t* at = text;
        // The name must end where the match ends, or "leftover" would pass as "left".
        if (TokenTableMatchPrefix(&GetTables().alignments, &at, &alignment) && (!*at || *at == L'>' || IsSpace(*at))) {
            params->halign = uint32_t(alignment);
            return at;
        }
        LogSeries(L"CtlTextMl::ConvertParamSeries() ERROR: Unknown alignment name detected. Context: \"%s\".", name);
        return nullptr;
    }
    case TYPE_COORDINATE:
        end = ConvertParamCoordinateFloat(text, 2, coordinate);
        if (!end) {
            LogSeries(L"CtlTextMl::ConvertParamSeries() ERROR: Invalid coordinate format detected. Context: \"%s\".",
                      name);
            return nullptr;
        }
        break;
    case TYPE_UNSIGNED:
    case TYPE_COLOR:
        // Both types accept every notation of ConvertParamUnsigned, so a color may be a decimal
        // and an integer may be a named color; the type only changes the error text.
        end = ConvertParamUnsigned(text, &value, true);
        if (!end) {
            LogSeries(
                s_paramTypes[param] == TYPE_COLOR
                    ? L"CtlTextMl::ConvertParamSeries() ERROR: Invalid color detected. Context: \"%s\"."
                    : L"CtlTextMl::ConvertParamSeries() ERROR: Invalid unsigned integer detected. Context: \"%s\".",
                name);
            return nullptr;
        }
        break;
    case TYPE_TEXT:
        params->text[0] = 0;
        if (*text == L'>')
            return text;
        end = text;
        if (!StrTokenize(&end, params->text, TEXT_CHARS, L" \t\n\r\">")) {
            LogSeries(L"CtlTextMl::ConvertParamSeries() ERROR: Invalid text param. Context: \"%s\".", name);
            return nullptr;
        }
        return end;
    }
    // Only the local matching the parameter's type was filled; the other is still zero and is not
    // stored by the case that runs.
    Vec2 point = {coordinate[0], coordinate[1]};
    switch (param) {
    case PARAM_ART_SIZE:
        params->artSize = point;
        break;
    case PARAM_SIZE:
        params->size = point;
        break;
    case PARAM_VIEW_POS:
        params->viewPos = point;
        break;
    case PARAM_VIEW_SIZE:
        params->viewSize = point;
        break;
    case PARAM_CONSUME_V:
        params->consumeV = value;
        break;
    case PARAM_FILE_ID:
        params->fileId = value;
        break;
    case PARAM_COLOR:
        params->color = value;
        break;
    case PARAM_HOVER_COLOR:
        params->hoverColor = value;
        break;
    case PARAM_TEXT_FLOW:
        params->textFlow = value;
        break;
    case PARAM_VALUE:
        params->value = value;
        break;
    default:
        ASSERT(param < TAG_PARAMS);
        break;
    }
    return end;
}

}  // namespace

CContext::CContext(const wchar_t* text) {
    uint32_t length = 0;
    // Stops after the first ">" or at 1023 characters, whichever comes first, which leaves room
    // for the terminator; m_text must hold LOG_CHARS characters.
    while (text[length] && length + 1 < LOG_CHARS) {
        m_text[length] = text[length];
        if (text[length++] == L'>')
            break;
    }
    m_text[length] = 0;
}

void LogMarkup(const wchar_t* format, ...) {
    wchar_t message[LOG_CHARS];
    va_list args;
    va_start(args, format);
    StrPrintfV(message, LOG_CHARS, format, args);
    va_end(args);
    // The finished message goes through "%s" because it quotes markup, where a percent sign would
    // otherwise be read as a format.
    LogMsgUnicode(2, L"%s", message);
}

const wchar_t* ConvertParamUnsigned(const wchar_t* text, uint32_t* value, bool warn) {
    ASSERT(text);
    ASSERT(value);
    const wchar_t* end = nullptr;
    // The start of the text picks the reader: "#" six hex digits, "@" a named color, "$" a text
    // style. "0x" is tested before the decimal case, which would otherwise read "0x10" as 0 and
    // stop at the "x".
    if (text[0] == L'#')
        end = ReadHexColor(text, value);
    else if (text[0] == L'@')
        end = ReadNamedColor(text, value);
    else if (text[0] == L'$')
        end = ReadStyleName(text, value);
    else if (text[0] == L'0' && text[1] == L'x')
        end = ReadHex(text, value);
    else if (text[0] >= L'0' && text[0] <= L'9')
        end = ReadDecimal(text, value, warn);
    // Any failure, including a first character no reader takes, leaves all bits set in the value;
    // callers tell it from a real 0xFFFFFFFF by the null return.
    if (!end)
        *value = 0xFFFFFFFF;
    return end;
}

// Reads the given count of numbers between parentheses: "(200, 100)" gives 200 and 100, and the
// result points past the ")". Each number goes through ConvertParamUnsigned, so a sign is refused,
// and "1.5" fails at the point. After a failure, numbers read earlier may remain in the output.
const wchar_t* ConvertParamCoordinateFloat(const wchar_t* text, uint32_t dimensions, float* values) {
    ASSERT(values);
    for (uint32_t i = 0; i < dimensions; ++i)
        values[i] = 0;
    if (*text != L'(') {
        CContext context(text);
        LogMarkup(
            L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: Coordinates must begin with a left parenthesis. "
            L"Example: \"(200, 100)\" Context: \"%s\".",
            context.Text());
        return nullptr;
    }
    const wchar_t* at = text + 1;
    for (uint32_t read = 0; read < dimensions; ++read) {
        at = SkipSpace(at);
        if (*at == L')' || *at == L'>' || !*at) {
            CContext context(text);
            LogMarkup(
                L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but only %u "
                L"dimension(s) could be parsed out. Context: \"%s\".",
                dimensions, read, context.Text());
            return nullptr;
        }
        uint32_t value = 0;
        at = ConvertParamUnsigned(at, &value, false);
        if (!at) {
            for (uint32_t rest = read; rest < dimensions; ++rest)
                values[rest] = 0;
            return nullptr;
        }
        values[read] = float(value);
        at = SkipSpace(at);
        if (read + 1 == dimensions)
            break;
        if (*at == L')' || *at == L'>' || !*at)
            continue;  // the next round reports the missing dimensions
        if (*at != L',') {
            CContext context(text);
            LogMarkup(
                L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: A dimension delimeter was expected, but could "
                L"not be found. Context: \"%s\".",
                context.Text());
            return nullptr;
        }
        ++at;
    }
    if (*at != L')') {
        CContext context(text);
        LogMarkup(
            L"CtlTextMl::ConvertParamCoordinateFloat() ERROR: %u dimensions were expected, but the coordinate's "
            L"end was not found after %u dimensions were parsed out. Context: \"%s\".",
            dimensions, dimensions, context.Text());
        return nullptr;
    }
    return at + 1;
}

// Reads parameters until ">" or the end and returns that position, never null. With "size=(10, 20)
// color=#FF0000>" the first round stores the size and sets its bit, the second stores 0xFFFF0000,
// and the third stops at ">".
const wchar_t* ConvertParamSeries(const wchar_t* text, TagParams* params) {
    ASSERT(params);
    *params = TagParams{};
    const wchar_t* start = text;
    for (;;) {
        text = SkipSpace(text);
        if (!*text || *text == L'>')
            return text;
        const wchar_t* name = text;
        int32_t param = -1;
        if (!TokenTableMatchPrefix(&GetTables().params, &text, &param)) {
            LogSeries(L"CtlTextMl::ConvertParamSeries() ERROR: Invalid parameter name detected. Context: \"%s\".",
                      name);
            text = SkipToSpaceOrEnd(text);
            continue;
        }
        ASSERT(uint32_t(param) < TAG_PARAMS);
        // Only a successful read sets the bit, so the first valid value wins and a parameter whose
        // value failed may be given again.
        if (params->Has(TagParam(param))) {
            LogSeries(
                L"CtlTextMl::ConvertParamSeries() WARNING: Redundant tag parameter found and ignored. Full "
                L"Context: \"%s\".",
                start);
            continue;
        }
        const wchar_t* end = ReadValue(TagParam(param), text, name, params);
        if (!end) {
            // Skips only to the next space, so the rest of a broken "(10 20)" comes round again
            // and is reported as an invalid parameter name.
            text = SkipToSpaceOrEnd(text);
            continue;
        }
        params->specifiedParams |= 1u << param;
        text = end;
    }
}

}  // namespace CtlTextMl
