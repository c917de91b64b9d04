// The encoder of text.h: coded strings of ids with parameters, in temporary or caller buffers.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "engine/text/textint.h"

namespace {

// The item written in place of one that may not be encoded or could not be resolved.
const TextId TEXT_ID_ZERO = 0;

// Writes the value in base TEXT_VALUE_RADIX, most significant digit first. Each digit is shifted
// up by WORD_VALUE_BASE, which keeps it apart from the small control words such as terminators and
// joins. WORD_BIT_MORE marks a digit that has another after it, so a number needs no terminator.
// 100000 is 3 * 0x7F00 + 0x9A0 and becomes 0x8103, 0x0AA0.
void WriteValue(TArray<wchar_t>* buffer, uint32_t value) {
    if (value < TEXT_VALUE_RADIX) {
        buffer->Add(wchar_t(value + WORD_VALUE_BASE));
        return;
    }
    uint64_t power = TEXT_VALUE_RADIX;
    // Finds the place value of the leading digit. Dividing the value, not multiplying up to it,
    // keeps the comparison free of overflow.
    while (value / power >= TEXT_VALUE_RADIX)
        power *= TEXT_VALUE_RADIX;
    for (; power != 1; power /= TEXT_VALUE_RADIX)
        buffer->Add(wchar_t(((value / power) % TEXT_VALUE_RADIX) + WORD_VALUE_BASE + WORD_BIT_MORE));
    buffer->Add(wchar_t(value % TEXT_VALUE_RADIX + WORD_VALUE_BASE));
}

// Literal text is escaped so that the fix-up pass takes its brackets and backslashes as plain
// characters, and so that a '<' from a player cannot open markup.
bool NeedsEscape(wchar_t ch) {
    return ch == '[' || ch == '\\' || ch == ']' || ch == '<';
}

// One past the last word, TERM_FINAL included; the parser's end pointers are compared with this
// position.
const wchar_t* Term(const TArray<wchar_t>* buffer) {
    return buffer->Ptr() + buffer->Count();
}

// Makes room for another item by turning the final terminator into the join word. An empty buffer
// has nothing to join, so the first item starts without one.
void Join(TArray<wchar_t>* buffer) {
    if (!buffer->Count())
        return;
    ASSERT_MSG(buffer->Top() == TERM_FINAL, "*buffer->Top() == TERM_FINAL");
    buffer->Top() = CONCAT_CODED;
}

// Closes the string. A terminator already on top would end it twice, and a join on top would have
// no item after it.
void Finish(TArray<wchar_t>* buffer) {
    ASSERT_MSG(buffer->Count(), "m_buffer->Count()");
    ASSERT_MSG(buffer->Top() != TERM_FINAL, "*m_buffer->Top() != TERM_FINAL");
    ASSERT_MSG(buffer->Top() != CONCAT_CODED, "*m_buffer->Top() != CONCAT_CODED");
    ASSERT_MSG(buffer->Top() != CONCAT_LITERAL, "*m_buffer->Top() != CONCAT_LITERAL");
    buffer->Add(TERM_FINAL);
}

// Copies the words of a coded string before its TERM_FINAL.
void CopyBody(TArray<wchar_t>* buffer, const wchar_t* coded) {
    // ITextTerm points past TERM_FINAL, hence the minus one: the caller closes the copy with the
    // terminator that suits its place.
    const wchar_t* term = ITextTerm(coded);
    buffer->AddRange(coded, uint32_t(term - coded - 1));
}

// Reads pairs of type and value up to TEXT_PARAM_END; a list without it is read past its end.
// Numbers are fetched as unsigned, so a wider argument would put the rest of the list out of step.
void WriteParams(TArray<wchar_t>* buffer, va_list args) {
    for (;;) {
        uint32_t type = va_arg(args, unsigned);
        if (type == TEXT_PARAM_END)
            return;
        ASSERT_MSG(type < TEXT_PARAM_TYPES, "type < TEXT_PARAM_TYPES");
        buffer->Add(wchar_t(WORD_VALUE_BASE + type));
        if (type >= TEXT_PARAM_STR1 && type <= TEXT_PARAM_STR3) {
            const wchar_t* string = va_arg(args, const wchar_t*);
            ASSERT(string);
            for (; *string; ++string) {
                if (NeedsEscape(*string))
                    buffer->Add(L'\\');
                buffer->Add(*string);
            }
            // Literals and nested strings vary in length and need this end mark. An empty literal
            // is just its tag and the mark.
            buffer->Add(TERM_INTERMEDIATE);
        } else if (type >= TEXT_PARAM_SEG1 && type <= TEXT_PARAM_SEG3) {
            const wchar_t* nested = va_arg(args, const wchar_t*);
            ASSERT(nested);
            // The nested body loses its TERM_FINAL and gets TERM_INTERMEDIATE instead, since a
            // TERM_FINAL here would end the outer string early.
            CopyBody(buffer, nested);
            buffer->Add(TERM_INTERMEDIATE);
        } else {
            WriteValue(buffer, va_arg(args, unsigned));
        }
    }
}

// Encrypted strings need a key that these encoders do not write, so such an id is logged and
// replaced by id 0. The table has one bit per id: id 37 is bit 5 of word 1. The comparison with
// strCount comes first because ids past the table have no bit to read.
TextId SecureCheck(ITextContext* context, TextId id) {
    if (context->m_secureBits && id < context->strCount && (context->m_secureBits[id / 32] & (1u << (id % 32)))) {
        LogMsg(2, "Text: Encoding encrypted string (%u). Check this string's security field.", id);
        return TEXT_ID_ZERO;
    }
    return id;
}

// The order matters: Join must see the old terminator on top before any new word is added, and
// Finish must come after the last parameter.
void EncodeItem(ITextContext* context, TArray<wchar_t>* buffer, TextId id, va_list args) {
    Join(buffer);
    WriteValue(buffer, SecureCheck(context, id));
    WriteParams(buffer, args);
    Finish(buffer);
}

void EncodeItemNoArgs(ITextContext* context, TArray<wchar_t>* buffer, TextId id) {
    Join(buffer);
    WriteValue(buffer, SecureCheck(context, id));
    Finish(buffer);
}

// Appending relies on what is already there being a complete string, because Join overwrites its
// last word. The strict parse must end exactly at the buffer's end, which also catches words left
// after a terminator.
void CheckExisting(const TArray<wchar_t>* buffer) {
    if (!buffer->Count())
        return;
    const wchar_t* end = CParser::Validate(buffer->Ptr(), Term(buffer), true);
    ASSERT_MSG(end == Term(buffer),
               "!buffer->Count() || (CParser::Validate(buffer->Ptr(), buffer->Term(), true ) == buffer->Term())");
}

// The common exit: the result is parsed strictly, so a bad character in a parameter is caught here
// at the encoder. The pointer refers to the buffer's own storage and holds until that buffer is
// changed or reused.
const wchar_t* Done(TArray<wchar_t>* buffer) {
    ITextValidateStrict(buffer->Ptr(), Term(buffer));
    return buffer->Ptr();
}

// A fresh temporary buffer holding `existing` with its terminator, which becomes the join.
TArray<wchar_t>* ConcatStart(ITextContext* context, const wchar_t* existing) {
    ASSERT(existing);
    TArray<wchar_t>* buffer = ITextTakeTempBuffer(context);
    // The buffer is emptied before `existing` is read, so `existing` must not lie in this same
    // buffer.
    buffer->SetCount(0);
    if (!existing[0])
        return buffer;
    const wchar_t* term = ITextTerm(existing);
    ASSERT_MSG(CParser::Validate(existing, term, true) == term,
               "!existing[0] || (CParser::Validate(existing, existingTerm, true ) == existingTerm)");
    // The terminator is copied too, since Join expects to find it on top.
    buffer->AddRange(existing, uint32_t(term - existing));
    return buffer;
}

void AppendCoded(TArray<wchar_t>* buffer, const wchar_t* coded) {
    ASSERT_MSG(coded, "codedString");
    ASSERT_MSG(coded[0], "codedString[0]");
    // Checked before Join touches the buffer. The string must not be the buffer's own content,
    // because Join overwrites the terminator that CopyBody then searches for.
    ITextValidateStrict(coded, ITextTerm(coded));
    Join(buffer);
    CopyBody(buffer, coded);
    Finish(buffer);
}

// Steps past one number: the digits carrying WORD_BIT_MORE and the one without it that ends them.
const wchar_t* SkipDigits(const wchar_t* data) {
    while (*data++ & WORD_BIT_MORE) {
    }
    return data;
}

// Copies the body at `source`, its terminator included, turning numeric parameters of the types
// from `low` to `high` into what `resolver` answers for their values.
const wchar_t* ResolveBody(TArray<wchar_t>* out, const wchar_t* source, uint32_t low, uint32_t high,
                           TextResolveFunc resolver) {
    for (;;) {
        wchar_t word = *source;
        if (word == TERM_FINAL || word == TERM_INTERMEDIATE) {
            out->Add(word);
            return source + 1;
        }
        const wchar_t* start = source;
        // A literal run is copied whole, from its opening word through its end mark, because its
        // characters must not be read as tags.
        if (word == CONCAT_LITERAL) {
            while (*++source != TERM_INTERMEDIATE) {
            }
            ++source;
            out->AddRange(start, uint32_t(source - start));
            continue;
        }
        if (word == CONCAT_CODED)
            ++source;
        source = SkipDigits(source);
        // A parameter tag does not carry WORD_BIT_MORE, so a word that has it right after the id
        // is the first digit of a key.
        if (*source & WORD_BIT_MORE)
            source = SkipDigits(source);
        out->AddRange(start, uint32_t(source - start));
        // Words up to CONCAT_LITERAL are terminators and joins, which the outer loop handles;
        // anything above is a parameter tag.
        while (*source > CONCAT_LITERAL) {
            wchar_t tag = *source;
            uint32_t type = uint32_t(tag - WORD_VALUE_BASE);
            if (type >= TEXT_PARAM_SEG1 && type <= TEXT_PARAM_SEG3) {
                out->Add(tag);
                // The inner call also copies the TERM_INTERMEDIATE that closes the nested body, so
                // nothing is added here.
                source = ResolveBody(out, source + 1, low, high, resolver);
                continue;
            }
            const wchar_t* param = source++;
            if (type >= TEXT_PARAM_STR1 && type <= TEXT_PARAM_STR3) {
                while (*source++ != TERM_INTERMEDIATE) {
                }
                out->AddRange(param, uint32_t(source - param));
                continue;
            }
            // The value has to be read even if the type is out of range, as this is what moves
            // `source` to the next tag.
            uint32_t value = ITextReadValue(&source);
            if (type < low || type > high) {
                out->AddRange(param, uint32_t(source - param));
                continue;
            }
            // A null answer is allowed and leaves an empty literal, so the placeholder shows
            // nothing.
            const wchar_t* resolved = resolver(value);
            if (resolved) {
                out->Add(wchar_t(WORD_VALUE_BASE + TEXT_PARAM_SEG1 + type - low));
                CopyBody(out, resolved);
            } else {
                out->Add(wchar_t(WORD_VALUE_BASE + TEXT_PARAM_STR1 + type - low));
            }
            out->Add(TERM_INTERMEDIATE);
        }
    }
}

}  // namespace

const wchar_t* TextEncode(TextId id) {
    ITextContext* context = ITextContextGet();
    TArray<wchar_t>* buffer = ITextTakeTempBuffer(context);
    buffer->SetCount(0);
    EncodeItemNoArgs(context, buffer, id);
    return Done(buffer);
}

// The arguments are read after the buffer is emptied, so a nested string passed among them must
// not lie in the buffer just taken.
const wchar_t* TextEncodeArgsV(TextId id, va_list args) {
    ITextContext* context = ITextContextGet();
    TArray<wchar_t>* buffer = ITextTakeTempBuffer(context);
    buffer->SetCount(0);
    EncodeItem(context, buffer, id, args);
    return Done(buffer);
}

const wchar_t* TextEncodeArgs(TextId id, ...) {
    va_list args;
    va_start(args, id);
    const wchar_t* result = TextEncodeArgsV(id, args);
    va_end(args);
    return result;
}

const wchar_t* TextEncodeTo(TArray<wchar_t>* buffer, TextId id) {
    ASSERT(buffer);
    buffer->SetCount(0);
    EncodeItemNoArgs(ITextContextGet(), buffer, id);
    return Done(buffer);
}

// Replaces whatever the buffer held. Its old content cannot serve as an argument, since it is
// dropped before the arguments are read.
const wchar_t* TextEncodeArgsTo(TArray<wchar_t>* buffer, TextId id, ...) {
    ASSERT(buffer);
    buffer->SetCount(0);
    va_list args;
    va_start(args, id);
    EncodeItem(ITextContextGet(), buffer, id, args);
    va_end(args);
    return Done(buffer);
}

// Keeps the id, and the key if there is one, of the first item and writes new parameters behind
// them. Its old parameters and any joined items are not read. For 0x105, 0x8200, 0x300, 0x101,
// 0x109 the words kept are the first three.
const wchar_t* TextEncodeCodedArgs(const wchar_t* coded, ...) {
    ASSERT_MSG(coded, "codedString");
    TArray<wchar_t>* buffer = ITextTakeTempBuffer(ITextContextGet());
    buffer->SetCount(0);
    // The id, then the key when the word after the id's last digit carries the continuation bit.
    const wchar_t* word = coded;
    for (uint32_t value = 0; value < 2; ++value) {
        // The second round is for the key. Without WORD_BIT_MORE the word is already a tag, a join
        // or the terminator.
        if (value && !(*word & WORD_BIT_MORE))
            break;
        for (;;) {
            ASSERT_MSG((*word & ~WORD_BIT_MORE) >= WORD_VALUE_BASE, "(value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
            buffer->Add(*word);
            if (!(*word++ & WORD_BIT_MORE))
                break;
        }
    }
    va_list args;
    va_start(args, coded);
    WriteParams(buffer, args);
    va_end(args);
    Finish(buffer);
    return Done(buffer);
}

const wchar_t* TextAppendTo(TArray<wchar_t>* buffer, TextId id) {
    ASSERT(buffer);
    CheckExisting(buffer);
    EncodeItemNoArgs(ITextContextGet(), buffer, id);
    return Done(buffer);
}

const wchar_t* TextAppendArgsTo(TArray<wchar_t>* buffer, TextId id, ...) {
    ASSERT(buffer);
    CheckExisting(buffer);
    va_list args;
    va_start(args, id);
    EncodeItem(ITextContextGet(), buffer, id, args);
    va_end(args);
    return Done(buffer);
}

const wchar_t* TextAppendCodedTo(TArray<wchar_t>* buffer, const wchar_t* coded) {
    ASSERT(buffer);
    CheckExisting(buffer);
    AppendCoded(buffer, coded);
    return Done(buffer);
}

// Adds the program's own tags as a literal run marked with MARKUP_RUN, which tells the decoder not
// to quote their '<'. On an empty buffer the result is CONCAT_LITERAL, MARKUP_RUN, the characters,
// TERM_INTERMEDIATE, TERM_FINAL.
const wchar_t* TextAppendMarkupTo(TArray<wchar_t>* buffer, const wchar_t* markup) {
    ASSERT(buffer);
    ASSERT_MSG(markup && markup[0], "markup && markup[0]");
    CheckExisting(buffer);
    // A literal run cannot follow a join: the terminator itself opens the run.
    if (buffer->Count())
        buffer->Top() = CONCAT_LITERAL;
    else
        buffer->Add(CONCAT_LITERAL);
    buffer->Add(MARKUP_RUN);
    for (; *markup; ++markup) {
        // The fix-up pass would take a bracket or backslash for its own tag.
        ASSERT_MSG(*markup >= STRING_CHAR_FIRST && (*markup == '<' || !NeedsEscape(*markup)), "markup character");
        buffer->Add(*markup);
    }
    buffer->Add(TERM_INTERMEDIATE);
    // The run's own end mark does not end the string; this terminator does, and a later append
    // turns it into its join.
    buffer->Add(TERM_FINAL);
    return Done(buffer);
}

const wchar_t* TextConcat(const wchar_t* existing, TextId id) {
    ITextContext* context = ITextContextGet();
    TArray<wchar_t>* buffer = ConcatStart(context, existing);
    EncodeItemNoArgs(context, buffer, id);
    return Done(buffer);
}

const wchar_t* TextConcatArgs(const wchar_t* existing, TextId id, ...) {
    ITextContext* context = ITextContextGet();
    TArray<wchar_t>* buffer = ConcatStart(context, existing);
    va_list args;
    va_start(args, id);
    EncodeItem(context, buffer, id, args);
    va_end(args);
    return Done(buffer);
}

const wchar_t* TextConcatCoded(const wchar_t* existing, const wchar_t* coded) {
    TArray<wchar_t>* buffer = ConcatStart(ITextContextGet(), existing);
    AppendCoded(buffer, coded);
    return Done(buffer);
}

// Unlike the encoders, this one does not assert on a malformed string: the lenient parser is used
// and a failure yields id 0. An empty string passes both checks and comes back empty.
const wchar_t* TextResolveParams(const wchar_t* coded, uint32_t low, uint32_t high, TextResolveFunc resolver) {
    ASSERT_MSG(coded, "codedString");
    ASSERT(resolver);
    ITextContext* context = ITextContextGet();
    TArray<wchar_t>* buffer = ITextTakeTempBuffer(context);
    buffer->SetCount(0);
    // The walk trusts what it reads, so the string is checked first like the result.
    const wchar_t* term = ITextTerm(coded);
    // Compared with `term`, not with null, because the parser can also stop early at a stray end
    // mark.
    if (CParser::Validate(coded, term, false) == term) {
        ResolveBody(buffer, coded, low, high, resolver);
        // The resolver's strings were copied in unchecked, so the whole result is parsed once more
        // before it is handed out.
        if (CParser::Validate(buffer->Ptr(), Term(buffer), false) == Term(buffer))
            return buffer->Ptr();
    }
    buffer->SetCount(0);
    EncodeItemNoArgs(context, buffer, TEXT_ID_ZERO);
    return buffer->Ptr();
}
