// The decoder of text.h: decode requests that resolve a coded string's ids from the innermost
// nested parameters outwards as their strings arrive, fill each string's placeholders from its
// item's parameters and finish with the fix-up pass.
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/logmissing.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/text/textint.h"

namespace {

// The placeholders %num1% to %num6% and %str1% to %str3%: StrHashI of their name and closing '%'.
const uint32_t PLACEHOLDER_CHARS = 5;

bool IsSegment(wchar_t tag) {
    return ITextIsParamSegment(tag);
}

bool IsLiteral(wchar_t tag) {
    return ITextIsParamLiteral(tag);
}

// --- Walks over validated strings: each answers the position after what it passed ---

const wchar_t* SkipValue(const wchar_t* data) {
    while (*data++ & WORD_BIT_MORE) {
    }
    return data;
}

const wchar_t* SkipLiteral(const wchar_t* data) {
    while (*data++ != TERM_INTERMEDIATE) {
    }
    return data;
}

// The item at `data` (after any join): its id, and its key or 0; answers where its parameters start.
const wchar_t* ReadItemHead(const wchar_t* data, uint32_t* id, uint64_t* key) {
    *id = ITextReadValue(&data);
    *key = (*data & WORD_BIT_MORE) ? ITextReadKey(&data) : 0;
    return data;
}

// Walks the body at `data` up to its terminator, handing each item's id, key and parameters to
// `item`, which answers the position after the parameters.
template <class Item>
const wchar_t* WalkBody(const wchar_t* data, Item item) {
    for (;;) {
        wchar_t word = *data;
        if (word == TERM_FINAL || word == TERM_INTERMEDIATE)
            return data + 1;
        if (word == CONCAT_LITERAL) {
            data = SkipLiteral(data + 1);
            continue;
        }
        if (word == CONCAT_CODED)
            ++data;
        uint32_t id;
        uint64_t key;
        data = ReadItemHead(data, &id, &key);
        data = item(id, key, data);
    }
}

// Walks an item's parameters, handing each nested body to `nested`, which answers the position
// after it.
template <class Nested>
const wchar_t* WalkParams(const wchar_t* data, Nested nested) {
    while (*data > CONCAT_LITERAL) {
        wchar_t tag = *data++;
        if (IsSegment(tag))
            data = nested(data);
        else if (IsLiteral(tag))
            data = SkipLiteral(data);
        else
            data = SkipValue(data);
    }
    return data;
}

const wchar_t* SkipBody(const wchar_t* data) {
    return WalkBody(data, [](uint32_t, uint64_t, const wchar_t* params) { return WalkParams(params, SkipBody); });
}

const wchar_t* SkipParams(const wchar_t* data) {
    return WalkParams(data, SkipBody);
}

bool BodyHoldsItem(const wchar_t* data) {
    for (;;) {
        wchar_t word = *data;
        if (word == TERM_FINAL || word == TERM_INTERMEDIATE)
            return false;
        if (word != CONCAT_LITERAL)
            return true;
        data = SkipLiteral(data + 1);
    }
}

bool ParamsHoldItem(const wchar_t* data) {
    bool holds = false;
    WalkParams(data, [&holds](const wchar_t* body) {
        holds = holds || BodyHoldsItem(body);
        return SkipBody(body);
    });
    return holds;
}

// Adds to `ids`, in walk order, the id of every item none of whose nested parameters holds an
// item; `*holdsItem` tells whether the body holds any item.
const wchar_t* CollectLeaves(TArray<uint32_t>* ids, const wchar_t* data, bool* holdsItem) {
    *holdsItem = false;
    return WalkBody(data, [ids, holdsItem](uint32_t id, uint64_t, const wchar_t* params) {
        *holdsItem = true;
        bool nestedHolds = false;
        const wchar_t* end = WalkParams(params, [ids, &nestedHolds](const wchar_t* body) {
            bool holds;
            const wchar_t* after = CollectLeaves(ids, body, &holds);
            nestedHolds = nestedHolds || holds;
            return after;
        });
        if (!nestedHolds)
            ids->Add(id);
        return end;
    });
}

// The key of the last item of `id` in walk order.
const wchar_t* FindKey(const wchar_t* data, uint32_t id, uint64_t* found) {
    return WalkBody(data, [id, found](uint32_t itemId, uint64_t key, const wchar_t* params) {
        if (itemId == id)
            *found = key;
        return WalkParams(params, [id, found](const wchar_t* body) { return FindKey(body, id, found); });
    });
}

// Copies the body at `source` into `dest` up to and including its terminator, each literal run
// through `literal` (given the words after CONCAT_LITERAL) and each item through `item` (given
// where the item starts, its join included, and where its parameters start); both answer the
// position after what they took.
template <class Literal, class Item>
const wchar_t* CopyBody(TArray<wchar_t>* dest, const wchar_t* source, Literal literal, Item item) {
    for (;;) {
        wchar_t word = *source;
        if (word == TERM_FINAL || word == TERM_INTERMEDIATE) {
            dest->Add(word);
            return source + 1;
        }
        if (word == CONCAT_LITERAL) {
            source = literal(source + 1);
            continue;
        }
        const wchar_t* itemStart = source;
        uint32_t id;
        uint64_t key;
        const wchar_t* params = ReadItemHead(word == CONCAT_CODED ? source + 1 : source, &id, &key);
        source = item(itemStart, params, id);
    }
}

// --- Substitution ---

struct Placeholders {
    uint32_t hash[TEXT_PARAM_STR3 + 1];
    Placeholders() {
        static const wchar_t* const NAMES[] = {L"num1%", L"num2%", L"num3%", L"num4%", L"num5%",
                                               L"num6%", L"str1%", L"str2%", L"str3%"};
        for (uint32_t type = TEXT_PARAM_NUM1; type <= TEXT_PARAM_STR3; ++type)
            hash[type] = StrHashI(NAMES[type - 1]);
    }
};

const Placeholders s_placeholders;

class CSubstitution {
public:
    CSubstitution(ITextContext* context, ITextRequest* request, TArray<wchar_t>* dest, uint32_t id, const wchar_t* text)
        : m_context(context), m_request(request), m_dest(dest), m_id(id), m_text(text) {}

    // Copies the body at `source` into the destination, its terminator included, replacing each
    // leaf item of the id by its expanded text.
    const wchar_t* Body(const wchar_t* source, bool* holdsItem, bool* substituted) {
        *holdsItem = false;
        *substituted = false;
        auto literal = [this](const wchar_t* run) {
            const wchar_t* end = SkipLiteral(run);
            m_dest->AddRange(run - 1, uint32_t(end - run + 1));
            return end;
        };
        auto item = [this, holdsItem, substituted](const wchar_t* itemStart, const wchar_t* params, uint32_t id) {
            if (id == m_id && !ParamsHoldItem(params)) {
                m_dest->Add(CONCAT_LITERAL);
                Expand(params);
                m_dest->Add(TERM_INTERMEDIATE);
                *substituted = true;
                return SkipParams(params);
            }
            *holdsItem = true;
            m_dest->AddRange(itemStart, uint32_t(params - itemStart));
            return Params(params, id);
        };
        return CopyBody(m_dest, source, literal, item);
    }

private:
    // Copies an item's parameters, substituting inside the nested ones; an item whose nested
    // items have all just been replaced becomes a leaf and is asked for.
    const wchar_t* Params(const wchar_t* source, uint32_t id) {
        bool nestedHolds = false;
        bool nestedSubstituted = false;
        while (*source > CONCAT_LITERAL) {
            wchar_t tag = *source;
            if (IsSegment(tag)) {
                m_dest->Add(tag);
                bool holds;
                bool substituted;
                source = Body(source + 1, &holds, &substituted);
                nestedHolds = nestedHolds || holds;
                nestedSubstituted = nestedSubstituted || substituted;
                continue;
            }
            const wchar_t* end = IsLiteral(tag) ? SkipLiteral(source + 1) : SkipValue(source + 1);
            m_dest->AddRange(source, uint32_t(end - source));
            source = end;
        }
        if (!nestedHolds && nestedSubstituted)
            m_context->decodeIdArray.Add(id);
        return source;
    }

    void Emit(const wchar_t* chars, uint32_t count) {
        if (m_request->m_tooLong)
            return;
        if (uint64_t(m_dest->Count()) + count > TEXT_DECODE_MAX_WORDS) {
            m_request->m_tooLong = true;
            return;
        }
        m_dest->AddRange(chars, count);
    }

    void EmitText(const wchar_t* text) { Emit(text, uint32_t(StrLen(text))); }

    // The first parameter that serves placeholder type `type`: its own tag, or for %strN% also
    // the nested tag three above; null when there is none.
    static const wchar_t* FindParam(const wchar_t* params, uint32_t type) {
        while (*params > CONCAT_LITERAL) {
            wchar_t tag = *params;
            if (IsSegment(tag) ? tag == WORD_VALUE_BASE + type + 3 : tag == WORD_VALUE_BASE + type)
                return params;
            ++params;
            params = IsSegment(tag) ? SkipBody(params) : IsLiteral(tag) ? SkipLiteral(params) : SkipValue(params);
        }
        return nullptr;
    }

    void EmitNumber(uint32_t value) {
        wchar_t digits[16];
        uint32_t count = 0;
        do {
            digits[count++] = wchar_t('0' + value % 10);
            value /= 10;
        } while (value);
        bool one = count == 1 && digits[0] == '1';
        for (uint32_t i = count; i-- > 0;) {
            Emit(&digits[i], 1);
            // Separators go between digit groups only, never after the last digit.
            if (i && i % 3 == 0)
                EmitText(L"[sep]");
        }
        EmitText(one ? L"[sing]" : L"[plur]");
    }

    void EmitParam(const wchar_t* param) {
        wchar_t tag = *param++;
        if (IsSegment(tag)) {
            while (*param != TERM_INTERMEDIATE) {
                TEXT_PARSER_CHECK(*param == CONCAT_LITERAL, "*data == CONCAT_LITERAL");
                const wchar_t* end = SkipLiteral(param + 1);
                Emit(param + 1, uint32_t(end - param - 2));
                param = end;
            }
        } else if (IsLiteral(tag)) {
            Emit(param, uint32_t(SkipLiteral(param) - param - 1));
        } else {
            EmitNumber(ITextReadValue(&param));
        }
    }

    void Expand(const wchar_t* params) {
        const wchar_t* text = m_text;
        for (;;) {
            const wchar_t* percent = text;
            while (*percent && *percent != '%')
                ++percent;
            Emit(text, uint32_t(percent - text));
            if (!*percent)
                return;
            if (percent[1] == '%') {
                EmitText(L"%");
                text = percent + 2;
                continue;
            }
            uint32_t hash = StrHashI(percent + 1, PLACEHOLDER_CHARS);
            for (uint32_t type = TEXT_PARAM_NUM1; type <= TEXT_PARAM_STR3; ++type) {
                const wchar_t* param = hash == s_placeholders.hash[type] ? FindParam(params, type) : nullptr;
                if (param)
                    EmitParam(param);
            }
            const wchar_t* close = percent + 1;
            while (*close && *close != '%')
                ++close;
            if (!*close)
                return;
            text = close + 1;
        }
    }

    ITextContext* m_context;
    ITextRequest* m_request;
    TArray<wchar_t>* m_dest;
    uint32_t m_id;
    const wchar_t* m_text;
};

// Literal text, whoever wrote it, must open neither markup nor a fix-up tag: every '<', '[' and
// ']' in a literal run or a literal parameter that is not escaped yet gets its backslash, as the
// encoder gives the brackets, so that a server's stray bracket cannot swallow the tag after it.
const wchar_t* EscapeLiteral(TArray<wchar_t>* dest, const wchar_t* source) {
    bool escaped = false;
    for (;;) {
        wchar_t ch = *source++;
        if (ch == TERM_INTERMEDIATE) {
            dest->Add(ch);
            return source;
        }
        if ((ch == '<' || ch == '[' || ch == ']') && !escaped)
            dest->Add(L'\\');
        escaped = ch == '\\' && !escaped;
        dest->Add(ch);
    }
}

// The program's own markup run goes on as a plain literal run, its tags unquoted.
const wchar_t* CopyMarkup(TArray<wchar_t>* dest, const wchar_t* source) {
    const wchar_t* start = source;
    while (*source++ != TERM_INTERMEDIATE) {
    }
    dest->AddRange(start, uint32_t(source - start));
    return source;
}

const wchar_t* EscapeBody(TArray<wchar_t>* dest, const wchar_t* source) {
    auto literal = [dest](const wchar_t* run) {
        dest->Add(CONCAT_LITERAL);
        return *run == MARKUP_RUN ? CopyMarkup(dest, run + 1) : EscapeLiteral(dest, run);
    };
    auto item = [dest](const wchar_t* itemStart, const wchar_t* params, uint32_t) {
        dest->AddRange(itemStart, uint32_t(params - itemStart));
        while (*params > CONCAT_LITERAL) {
            wchar_t tag = *params++;
            dest->Add(tag);
            if (IsSegment(tag)) {
                params = EscapeBody(dest, params);
            } else if (IsLiteral(tag)) {
                params = EscapeLiteral(dest, params);
            } else {
                const wchar_t* end = SkipValue(params);
                dest->AddRange(params, uint32_t(end - params));
                params = end;
            }
        }
        return params;
    };
    return CopyBody(dest, source, literal, item);
}

const wchar_t* Term(const TArray<wchar_t>& buffer) {
    return buffer.Ptr() + buffer.Count();
}

// Makes the other buffer current, emptied, and answers the one that was.
TArray<wchar_t>& SwitchBuffers(ITextRequest* request) {
    TArray<wchar_t>& source = request->m_buffer[request->m_current];
    request->m_current ^= 1;
    request->m_buffer[request->m_current].SetCount(0);
    return source;
}

void AskForNewLeaves(ITextContext* context, ITextRequest* request) {
    for (uint32_t id : context->decodeIdArray) {
        ++request->m_pendingCount;
        ITextRequestString(context, request->m_language, id, request);
    }
    context->decodeIdArray.SetCount(0);
}

void LogInvalid(const wchar_t* text) {
    LogMsgUnicode(2, L"Invalid string:");
    ITextLogWords(text, text + StrLen(text));
}

bool IsDisplayable(const wchar_t* text) {
    for (; *text; ++text) {
        if (*text < STRING_CHAR_FIRST || (*text > STRING_CHAR_FIRST && *text < 32))
            return false;
    }
    return true;
}

void FreeRequest(ITextContext* context, ITextRequest* request) {
    request->m_hashLink.Unlink();
    context->m_freeRequests.Link(request);
}

void Finish(ITextContext* context, ITextRequest* request) {
    TArray<wchar_t>& source = SwitchBuffers(request);
    TArray<wchar_t>& dest = request->m_buffer[request->m_current];
    ITextFixup(context, &dest, source.Ptr(), request->m_language, request->m_female);
    ASSERT_MSG(dest.Count(), "dest->Count()");
    ASSERT_MSG(!dest.Top(), "!*dest->Top()");
    const wchar_t* text = dest.Ptr();
    if (request->m_tooLong) {
        LogMsg(2, "Text: decoded string cut at %u words", TEXT_DECODE_MAX_WORDS);
        text = L"";
    } else if (!IsDisplayable(text)) {
        LogInvalid(text);
        text = L"";
    }
    // Out of the hash before the call, so that the result function cannot cancel it twice.
    request->m_hashLink.Unlink();
    if (request->m_key.m_value.func)
        request->m_key.m_value.func(request->m_key.m_value.param, text);
    FreeRequest(context, request);
}

void Release(ITextContext* context, ITextRequest* request) {
    ASSERT_MSG(request->m_pendingCount, "m_pendingCount");
    if (!--request->m_pendingCount)
        Finish(context, request);
}

}  // namespace

HTextDecode TextDecode(const wchar_t* coded, TextResultFunc func, void* param, const std::source_location& caller) {
    ASSERT_MSG(coded, "codedString");
    ASSERT_MSG(func, "resultFunc");
    ASSERT_MSG((coded[0] & ~WORD_BIT_MORE) >= WORD_VALUE_BASE, "(codedString[0] & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
    const wchar_t* term = ITextTerm(coded);
    ASSERT_MSG(CParser::Validate(coded, term, true) == term,
               "CParser::Validate(codedString, codedStringTerm, true ) == codedStringTerm");
    ITextContext* context = ITextContextGet();

    ITextRequest* request = context->m_freeRequests.Head();
    if (!request)
        request = MemNewObject<ITextRequest>(__FILE__, __LINE__);
    context->m_requests.Link(request);
    request->m_key.m_value = {func, param};
    context->m_requestHash.Add(request, ITextRequestKeyType::Hash(request->m_key.m_value));

    ASSERT_MSG(!request->m_pendingCount, "!m_pendingCount");
    request->m_current = 0;
    request->m_buffer[0].SetCount(0);
    request->m_buffer[1].SetCount(0);
    EscapeBody(&request->m_buffer[0], coded);
    request->m_language = context->m_language;
    request->m_female = context->m_female;
    request->m_tooLong = false;
    request->m_caller = caller.function_name();
    ITextValidateStrict(request->m_buffer[0].Ptr(), Term(request->m_buffer[0]));

    request->m_pendingCount = 1;
    ASSERT_MSG(!context->decodeIdArray.Count(), "!context->decodeIdArray.Count()");
    bool holdsItem;
    CollectLeaves(&context->decodeIdArray, request->m_buffer[0].Ptr(), &holdsItem);
    ASSERT_MSG(context->decodeIdArray.Count(), "context->decodeIdArray.Count()");
    AskForNewLeaves(context, request);
    TextUpdate(0);
    Release(context, request);
    return request;
}

void ITextRequestArrive(ITextContext* context, ITextRequest* request, uint32_t id, const uint8_t* record) {
    TArray<wchar_t>& source = SwitchBuffers(request);
    TArray<wchar_t>& dest = request->m_buffer[request->m_current];
    ASSERT_MSG(CParser::Validate(source.Ptr(), Term(source), true) == Term(source),
               "CParser::Validate(sourceBuffer.Ptr(), sourceBuffer.Term(), true ) == sourceBuffer.Term()");
    uint64_t key = 0;
    FindKey(source.Ptr(), id, &key);
    ITextDecodeRecord(context, record, key);
    if (!context->m_recordText[0] && id != TEXTSTRS && id != TEXT_ID_EMPTY && id != TEXT_ID_INVALID)
        LogMissingId(LOG_MISSING_TEXT, id, request->m_caller);

    // The substitution is a parse of its own: a fault shows the string and the text expanded.
    ASSERT_MSG(!context->parserDebugDataStart, "!context->parserDebugDataStart");
    context->parserDebugDataStart = source.Ptr();
    context->parserDebugDataTerm = Term(source);
    ITextParserSetSubstitute(context, id, context->m_recordText.Ptr());
    CSubstitution substitution(context, request, &dest, id, context->m_recordText.Ptr());
    bool holdsItem;
    bool substituted;
    substitution.Body(source.Ptr(), &holdsItem, &substituted);
    context->parserDebugDataStart = nullptr;
    context->parserDebugDataTerm = nullptr;
    ITextParserSetSubstitute(context, 0, nullptr);

    ASSERT_MSG(CParser::Validate(dest.Ptr(), Term(dest), true) == Term(dest),
               "CParser::Validate(destBuffer.Ptr(), destBuffer.Term(), true ) == destBuffer.Term()");
    AskForNewLeaves(context, request);
    Release(context, request);
}

void TextCancelDecode(TextResultFunc func, void* param) {
    ITextContext* context = ITextContextGet();
    while (ITextRequest* request = context->m_requestHash.Find({func, param})) {
        request->m_hashLink.Unlink();
        request->m_key.m_value = {nullptr, nullptr};
        if (!request->m_pendingCount)
            FreeRequest(context, request);
    }
}

void ITextFreeRequests(ITextContext* context) {
    for (TList<ITextRequest>* list : {&context->m_requests, &context->m_freeRequests}) {
        while (ITextRequest* request = list->Head()) {
            list->Unlink(request);
            request->m_hashLink.Unlink();
            MemDeleteObject(request);
        }
    }
}
