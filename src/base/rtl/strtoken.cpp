/*
 * Cuts wide text into tokens, moving the caller's cursor past what was read so that repeated calls
 * walk the string. Both public functions share NextToken and differ in where the characters go: a
 * bounded buffer that drops the excess of a long token, or an array that must start empty.
 */
#include "base/rtl/str.h"

namespace {

const wchar_t TOKEN_QUOTE = L'"';

bool IsSeparator(wchar_t ch, const wchar_t* separators) {
    return ch && StrChr(separators, ch);
}

// Walks one token, handing each of its characters to `take`; answers whether a token was found.
template <class Take>
bool NextToken(const wchar_t** cursor, const wchar_t* separators, Take take) {
    const wchar_t* at = *cursor;
    bool quoted = false;
    while (IsSeparator(*at, separators)) {
        // A quote opens a quoted token only if the separators include it. Separators inside are
        // then kept, and an empty pair still counts as found.
        if (*at++ == TOKEN_QUOTE) {
            quoted = true;
            break;
        }
    }
    bool took = false;
    while (*at) {
        if (quoted ? *at == TOKEN_QUOTE : IsSeparator(*at, separators))
            break;
        take(*at++);
        took = true;
    }
    if (quoted && *at == TOKEN_QUOTE)
        ++at;
    *cursor = at;
    return took || quoted;
}

}  // namespace

bool StrTokenize(const wchar_t** cursor, wchar_t* dst, size_t count, const wchar_t* separators) {
    size_t offset = 0;
    bool found = NextToken(cursor, separators, [&](wchar_t ch) {
        if (offset + 1 < count)
            dst[offset++] = ch;
    });
    if (count) {
        ASSERT_MSG(offset < count, "offset < chars");
        dst[offset] = 0;
    }
    return found;
}

bool StrTokenizeArray(const wchar_t** cursor, TArray<wchar_t>* array, const wchar_t* separators) {
    ASSERT_MSG(!array->Count(), "!destArray->Count()");
    bool found = NextToken(cursor, separators, [&](wchar_t ch) { array->Add(ch); });
    array->Add(0);
    return found;
}
