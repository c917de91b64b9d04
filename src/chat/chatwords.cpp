// The chat filter's word lists of chatwords.h.
#include "chat/chatwords.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"

namespace {

const uint32_t CHAT_WORD_NONE = 0xFFFFFFFF;

// The case folding of the filter's comparison: A-Z only, as StrStrI folds.
inline wchar_t ChatWordFold(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? wchar_t(c + (L'a' - L'A')) : c;
}

inline uint32_t ChatWordBucket(wchar_t c) {
    return uint32_t(ChatWordFold(c)) & 0xFF;
}

bool ChatWordIsDelimiter(wchar_t c) {
    switch (c) {
    case 0:
    case L' ':
    case L'"':
    case L',':
    case L'-':
    case L'.':
    case L':':
    case L';':
    case L'<':
    case L'>':
        return true;
    default:
        return false;
    }
}

// Whether `word` of `length` characters stands at `at`; the text's terminator never matches, as
// no word holds one.
inline bool ChatWordStandsAt(const wchar_t* at, const wchar_t* word, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) {
        if (ChatWordFold(at[i]) != ChatWordFold(word[i]))
            return false;
    }
    return true;
}

}  // namespace

CChatWordList::CChatWordList() {
    for (uint32_t& first : m_bucketFirst)
        first = CHAT_WORD_NONE;
}

void CChatWordList::Reset() {
    m_chars.SetCount(0);
    m_entries.SetCount(0);
    for (uint32_t& first : m_bucketFirst)
        first = CHAT_WORD_NONE;
}

void CChatWordList::Add(wchar_t mode, const wchar_t* word) {
    m_chars.Add(mode);
    m_chars.AddRange(word, uint32_t(StrLen(word) + 1));
}

void CChatWordList::Terminate() {
    m_chars.Add(0);
    m_entries.SetCount(0);
    for (uint32_t& first : m_bucketFirst)
        first = CHAT_WORD_NONE;
    // Each bucket chains its entries from the last to the first; the order within one does not
    // matter, as every entry keeps its own first occurrence.
    uint32_t at = 0;
    while (m_chars[at]) {
        wchar_t mode = m_chars[at++];
        uint32_t length = uint32_t(StrLen(&m_chars[at]));
        // An empty word would match every text.
        if (length) {
            uint32_t bucket = ChatWordBucket(m_chars[at]);
            m_entries.Add({at, length, m_bucketFirst[bucket], mode});
            m_bucketFirst[bucket] = m_entries.Count() - 1;
        }
        at += length + 1;
    }
    m_found.SetCount(m_entries.Count());
}

// Finds the first occurrence of every entry from `fromEntry` on in one pass over `text`.
void CChatWordList::FindFirst(const wchar_t* text, uint32_t fromEntry) {
    uint32_t count = m_entries.Count();
    uint32_t* found = m_found.Ptr();
    for (uint32_t i = fromEntry; i < count; ++i)
        found[i] = CHAT_WORD_NONE;
    uint32_t missing = count - fromEntry;
    const Entry* entries = m_entries.Ptr();
    const wchar_t* chars = m_chars.Ptr();
    for (uint32_t at = 0; text[at] && missing; ++at) {
        for (uint32_t i = m_bucketFirst[ChatWordBucket(text[at])]; i != CHAT_WORD_NONE; i = entries[i].nextSame) {
            if (i < fromEntry || found[i] != CHAT_WORD_NONE)
                continue;
            if (ChatWordStandsAt(text + at, chars + entries[i].offset, entries[i].length)) {
                found[i] = at;
                --missing;
            }
        }
    }
}

void CChatWordList::Apply(wchar_t* text, bool suppress) {
    ASSERT_MSG(m_chars.Count() != 0, "matches.Count() != 0");
    uint32_t count = m_entries.Count();
    if (!count)
        return;
    FindFirst(text, 0);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = m_found[i];
        if (at == CHAT_WORD_NONE)
            continue;
        const Entry& entry = m_entries[i];
        wchar_t* found = text + at;
        if (entry.mode == CHAT_WORD_WHOLE &&
            ((at && !ChatWordIsDelimiter(found[-1])) || !ChatWordIsDelimiter(found[entry.length])))
            continue;
        if (suppress) {
            text[0] = 0;
            return;
        }
        for (uint32_t c = 0; c < entry.length; ++c)
            found[c] = L'-';
        // The later words are looked for in the text as it now reads.
        FindFirst(text, i + 1);
    }
}
