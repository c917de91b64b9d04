// The coded-string parser of text.h: the grammar's readers, strict and lenient, and the
// diagnostic dump that precedes a strict failure.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/text/textint.h"

namespace {

const uint32_t DUMP_WORDS_PER_LINE = 8;
// A full line takes 8 words of 5 characters, 40 in all, plus the terminator. Raising the words per
// line must keep within this size.
const size_t DUMP_LINE_CHARS = 80;

// Tests just the outer bounds of the tags, so it relies on NUM1 being the lowest parameter tag and
// ID3 the highest.
bool IsParam(wchar_t word) {
    return word >= WORD_VALUE_BASE + TEXT_PARAM_NUM1 && word <= WORD_VALUE_BASE + TEXT_PARAM_ID3;
}

bool IsParamSegment(wchar_t word) {
    return ITextIsParamSegment(word);
}

bool IsParamLiteral(wchar_t word) {
    return ITextIsParamLiteral(word);
}

bool IsParamNumeric(wchar_t word) {
    return (word >= WORD_VALUE_BASE + TEXT_PARAM_NUM1 && word <= WORD_VALUE_BASE + TEXT_PARAM_NUM6) ||
           (word >= WORD_VALUE_BASE + TEXT_PARAM_ID1 && word <= WORD_VALUE_BASE + TEXT_PARAM_ID3);
}

// A failed check: fatal when strict, else the reader answers null.
#define PARSE_CHECK(condition, text)                  \
    do {                                              \
        if (!(condition)) {                           \
            if (strict)                               \
                ITextParserFail(text, __FILE__, __LINE__); \
            return nullptr;                           \
        }                                             \
    } while (0)

}  // namespace

// Looks the context up by its property slot and accepts null, so the assertion is still reached on
// a thread that has no text context.
void ITextParserFail(const char* text, const char* file, uint32_t line) {
    ITextContext* context = static_cast<ITextContext*>(PropGet(PROP_SLOT_TEXT));
    if (context && context->parserDebugDataStart && context->parserDebugDataStart < context->parserDebugDataTerm) {
        LogMsg(2, "Text parser data string:");
        ITextLogWords(context->parserDebugDataStart, context->parserDebugDataTerm);
        LogMsg(2, "");
    }
    if (context && context->substituteText) {
        LogMsg(2, "Text parser substitute string %u:", context->substituteId);
        ITextLogWords(context->substituteText, context->substituteText + StrLen(context->substituteText));
        LogMsg(2, "");
    }
    AssertFail(text, file, line);
}

// Keeps the pointer and not a copy: the text must stay alive until the next call replaces it.
// Validate clears it on return, so it has to be set again before each parse that should report it.
void ITextParserSetSubstitute(ITextContext* context, uint32_t id, const wchar_t* text) {
    context->substituteId = id;
    context->substituteText = text;
}

// Steps over one number: every digit but the last carries WORD_BIT_MORE, and the result points
// past the last. The range is checked before each digit, so a number cut off by the end fails
// instead of being read beyond it. The size of the number is not checked here.
const wchar_t* CParser::ReadValue(const wchar_t* data, const wchar_t* term, bool strict) {
    for (;;) {
        PARSE_CHECK(data < term, "data < term");
        wchar_t word = *data++;
        PARSE_CHECK((word & ~WORD_BIT_MORE) >= WORD_VALUE_BASE, "(*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
        if (!(word & WORD_BIT_MORE))
            return data;
    }
}

// The result lies past the TERM_INTERMEDIATE, which belongs to the literal. An empty literal, the
// terminator alone, is accepted.
const wchar_t* CParser::ReadLiteral(const wchar_t* data, const wchar_t* term, bool strict) {
    for (;;) {
        PARSE_CHECK(data < term, "data < term");
        wchar_t word = *data++;
        if (word == TERM_INTERMEDIATE)
            return data;
        PARSE_CHECK(word >= STRING_CHAR_FIRST, "(*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST)");
    }
}

const wchar_t* CParser::ReadParam(const wchar_t* data, const wchar_t* term, bool strict) {
    PARSE_CHECK(data < term, "data < term");
    PARSE_CHECK(IsParam(*data), "IsParam(data)");
    // ReadBody takes nested parameters itself, because they need its depth count.
    PARSE_CHECK(!IsParamSegment(*data), "!IsParamSegment(data)");
    if (IsParamLiteral(*data))
        return ReadLiteral(data + 1, term, strict);
    PARSE_CHECK(IsParamNumeric(*data), "IsParamNumeric(data)");
    return ReadValue(data + 1, term, strict);
}

const wchar_t* CParser::ReadItem(const wchar_t* data, const wchar_t* term, bool strict) {
    data = ReadValue(data, term, strict);
    if (!data)
        return nullptr;
    // The key, when there is one, follows the id at once: the word after the id must exist, as
    // every item is followed at least by a terminator.
    PARSE_CHECK(data < term, "data < term");
    // A parameter tag has no WORD_BIT_MORE, and that alone tells a key from it. A key therefore
    // takes at least two words; a small one needs a leading zero digit, which leaves its value
    // unchanged.
    if (*data & WORD_BIT_MORE)
        data = ReadValue(data, term, strict);
    if (!data)
        return nullptr;
    PARSE_CHECK(data <= term, "data <= term");
    return data;
}

// Reads one body, the whole string or a nested parameter, and returns the position past its
// terminator. For the words id, segment tag, id, TERM_INTERMEDIATE, TERM_FINAL the nested call
// starts at word 2 and returns 4; the outer loop then finds TERM_FINAL at word 4 and returns 5,
// which is term.
const wchar_t* CParser::ReadBody(const wchar_t* data, const wchar_t* term, bool strict, uint32_t depth) {
    // Nested parameters recurse, so this limit bounds the stack that a received string can use.
    PARSE_CHECK(depth <= TEXT_NESTING_MAX, "depth <= TEXT_NESTING_MAX");
    for (;;) {
        PARSE_CHECK(data < term, "data < term");
        wchar_t word = *data;
        if (word == TERM_INTERMEDIATE) {
            // Something must follow an intermediate terminator, if only the final one of the
            // enclosing body. At the top level the result is thus short of term, and callers that
            // compare the two reject the string.
            PARSE_CHECK(data + 1 < term, "data + 1 < term");
            return data + 1;
        }
        if (word == TERM_FINAL) {
            // A final terminator is accepted as the last word of the range only. Inside a nested
            // body it returns term, which the caller's check on the nested result then refuses.
            PARSE_CHECK(data + 1 == term, "data + 1 == term");
            return term;
        }
        if (word == CONCAT_LITERAL) {
            if (data + 1 < term && data[1] == MARKUP_RUN) {
                // Outside text is read leniently: its markup would be a server's tags on screen.
                PARSE_CHECK(strict, "strict || data[1] != MARKUP_RUN");
                ++data;
            }
            data = ReadLiteral(data + 1, term, strict);
            if (!data)
                return nullptr;
            continue;
        }
        if (word == CONCAT_CODED)
            ++data;
        data = ReadItem(data, term, strict);
        if (!data)
            return nullptr;
        for (;;) {
            PARSE_CHECK(data < term, "data < term");
            wchar_t next = *data;
            // Terminators and joins are at or below CONCAT_LITERAL. A higher word must be a
            // parameter tag, so a second item cannot follow directly without a join.
            if (next <= CONCAT_LITERAL)
                break;
            if (IsParamSegment(next)) {
                const wchar_t* nested = ReadBody(data + 1, term, strict, depth + 1);
                if (!nested)
                    return nullptr;
                // A nested body must end in TERM_INTERMEDIATE, never at the string's end.
                PARSE_CHECK(nested[-1] == TERM_INTERMEDIATE && nested < term, "nested[-1] == TERM_INTERMEDIATE");
                data = nested;
            } else {
                data = ReadParam(data, term, strict);
                if (!data)
                    return nullptr;
            }
        }
        // After the parameters: the terminators end the body at the loop's top, the joins continue it.
    }
}

// Brackets ReadBody with the range that ITextParserFail dumps. The asserts forbid a parse within a
// parse on the same context, so the range has to be cleared on every return; a strict failure does
// not return at all. Null means a lenient failure, and a result before term means that the body
// ended early.
const wchar_t* CParser::Validate(const wchar_t* data, const wchar_t* term, bool strict) {
    ITextContext* context = ITextContextGet();
    ASSERT_MSG(!context->parserDebugDataStart, "!context->parserDebugDataStart");
    ASSERT_MSG(!context->parserDebugDataTerm, "!context->parserDebugDataTerm");
    ASSERT(data);
    ASSERT(term);
    context->parserDebugDataStart = data;
    context->parserDebugDataTerm = term;
    const wchar_t* result = ReadBody(data, term, strict);
    ASSERT_MSG(context->parserDebugDataStart, "context->parserDebugDataStart");
    ASSERT_MSG(context->parserDebugDataTerm, "context->parserDebugDataTerm");
    context->parserDebugDataStart = nullptr;
    context->parserDebugDataTerm = nullptr;
    ITextParserSetSubstitute(context, 0, nullptr);
    return result;
}

void ITextValidateStrict(const wchar_t* data, const wchar_t* term) {
    // Strict reading never yields null, so the comparison is left to catch a body closed by
    // TERM_INTERMEDIATE before the end.
    const wchar_t* end = CParser::Validate(data, term, true);
    ASSERT_MSG(end == term, "CParser::Validate(buffer->Ptr(), buffer->Term(), true ) == buffer->Term()");
}

uint32_t TextValidateCoded(const wchar_t* text) {
    // The string must open with an id. ReadBody alone would also take one that opens with a
    // literal or a join, so those are turned away here, as are null and the empty string.
    if (!text || (text[0] & ~WORD_BIT_MORE) < WORD_VALUE_BASE)
        return 0;
    const wchar_t* term = ITextTerm(text);
    return CParser::Validate(text, term, false) == term ? 1 : 0;
}

// Ids and numbers keep the low 32 bits of what the digits give, as 32-bit arithmetic would.
uint32_t ITextReadValue(const wchar_t** data) {
    // All digits are consumed even when the value is too large: 0x100000005 comes out as 5.
    return uint32_t(ITextReadKey(data));
}

void ITextLogWords(const wchar_t* data, const wchar_t* term) {
    wchar_t line[DUMP_LINE_CHARS];
    line[0] = 0;
    uint32_t inLine = 0;
    for (const wchar_t* word = data; word < term; ++word) {
        size_t used = StrLen(line);
        StrPrintf(line + used, DUMP_LINE_CHARS - used, L"%04x ", unsigned(uint16_t(*word)));
        if (++inLine == DUMP_WORDS_PER_LINE) {
            LogMsgUnicode(2, L"%s", line);
            line[0] = 0;
            inLine = 0;
        }
    }
    // Ten words give one line of eight and this one of two; after sixteen nothing is left over.
    if (inLine)
        LogMsgUnicode(2, L"%s", line);
}

// Most significant digit first: the digits 1 and 2 give TEXT_VALUE_RADIX + 2. There is no end to
// check against, so the words must have passed the parser, or the loop could run on. Values past
// 64 bits wrap.
uint64_t ITextReadKey(const wchar_t** data) {
    uint64_t value = 0;
    for (;;) {
        wchar_t word = *(*data)++;
        value = value * TEXT_VALUE_RADIX + uint64_t((word & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
        if (!(word & WORD_BIT_MORE))
            return value;
    }
}

// Uses the same lower bound as ReadLiteral, so text that gets 0 here holds no character that would
// break or end a literal early.
wchar_t TextLiteralUnfit(const wchar_t* text) {
    for (; *text; ++text) {
        if (*text < STRING_CHAR_FIRST)
            return *text;
    }
    return 0;
}

#undef PARSE_CHECK
