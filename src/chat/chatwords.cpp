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

// The letters of a word that choose its bucket: enough to tell most words apart at the first
// look, few enough that short words have them.
const uint32_t CHAT_WORD_KEY_CHARS = 4;
const uint32_t CHAT_WORD_CHAR_BITS = 16;

// The key of a word's first `keyLength` letters, folded as the comparison folds them, the first
// in the highest bits: what the window of the text's next letters reads shifted down.
inline uint64_t ChatWordKey(const wchar_t* word, uint32_t keyLength) {
    uint64_t key = 0;
    for (uint32_t c = 0; c < keyLength; ++c)
        key = key << CHAT_WORD_CHAR_BITS | ChatWordFold(word[c]);
    return key;
}

inline uint32_t ChatWordBucket(uint64_t key) {
    return uint32_t((key * 0x9E3779B97F4A7C15ull) >> 54);
}
static_assert(CHAT_WORD_BUCKETS == 1u << (64 - 54), "a key's bucket is its hash's top bits");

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
    Reset();
}

void CChatWordList::Reset() {
    m_chars.SetCount(0);
    m_entries.SetCount(0);
    for (uint32_t& first : m_bucketFirst)
        first = CHAT_WORD_NONE;
    m_keyLengths = 0;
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
    m_keyLengths = 0;
    // Each bucket chains its entries from the last to the first; the order within one does not
    // matter, as every entry keeps its own first occurrence.
    uint32_t at = 0;
    while (m_chars[at]) {
        wchar_t mode = m_chars[at++];
        const wchar_t* word = &m_chars[at];
        uint32_t length = uint32_t(StrLen(word));
        // An empty word would match every text.
        if (length) {
            uint32_t keyLength = length < CHAT_WORD_KEY_CHARS ? length : CHAT_WORD_KEY_CHARS;
            uint32_t bucket = ChatWordBucket(ChatWordKey(word, keyLength));
            m_entries.Add({at, length, m_bucketFirst[bucket], mode, StrChr(word, L'-') != nullptr});
            m_bucketFirst[bucket] = m_entries.Count() - 1;
            m_keyLengths |= 1u << keyLength;
        }
        at += length + 1;
    }
    m_found.SetCount(m_entries.Count());
}

// Finds the first occurrence of every entry in one pass over `text`.
void CChatWordList::FindAll(const wchar_t* text) {
    uint32_t count = m_entries.Count();
    uint32_t* found = m_found.Ptr();
    for (uint32_t i = 0; i < count; ++i)
        found[i] = CHAT_WORD_NONE;
    uint32_t missing = count;
    const Entry* entries = m_entries.Ptr();
    const wchar_t* chars = m_chars.Ptr();
    // The window holds the folded letters from `at` on, the first in its top letter, as far as
    // `ahead`, which stops at the text's terminator.
    uint64_t window = 0;
    uint32_t ahead = 0;
    for (; ahead < CHAT_WORD_KEY_CHARS && text[ahead]; ++ahead)
        window |= uint64_t(ChatWordFold(text[ahead])) << (CHAT_WORD_CHAR_BITS * (CHAT_WORD_KEY_CHARS - 1 - ahead));
    for (uint32_t at = 0; at < ahead && missing; ++at) {
        // The key lengths the words have that the window holds, shortest first.
        for (uint32_t lengths = m_keyLengths & ((2u << (ahead - at)) - 1); lengths; lengths &= lengths - 1) {
            uint32_t keyLength = uint32_t(__builtin_ctz(lengths));
            uint64_t key = window >> (CHAT_WORD_CHAR_BITS * (CHAT_WORD_KEY_CHARS - keyLength));
            for (uint32_t i = m_bucketFirst[ChatWordBucket(key)]; i != CHAT_WORD_NONE; i = entries[i].nextSame) {
                if (found[i] == CHAT_WORD_NONE &&
                    ChatWordStandsAt(text + at, chars + entries[i].offset, entries[i].length)) {
                    found[i] = at;
                    --missing;
                }
            }
        }
        window <<= CHAT_WORD_CHAR_BITS;
        if (text[ahead])
            window |= ChatWordFold(text[ahead++]);
    }
}

// Finds the first occurrence of entry `entry` at or after `from`, which is within the text.
void CChatWordList::FindOne(const wchar_t* text, uint32_t entry, uint32_t from) {
    const Entry& word = m_entries[entry];
    m_found[entry] = CHAT_WORD_NONE;
    for (uint32_t at = from; text[at]; ++at) {
        if (ChatWordStandsAt(text + at, m_chars.Ptr() + word.offset, word.length)) {
            m_found[entry] = at;
            return;
        }
    }
}

// Brings the first occurrences of the entries from `fromEntry` on up to date after the characters
// at `censoredAt` were overwritten with dashes. A word without a dash matches no dash, so its
// occurrences in the text as it now reads are those it had that the dashes did not touch: only a
// first occurrence the dashes overlap is looked for again, after itself. A word with a dash may
// now stand where it did not, so it is looked for from the start.
void CChatWordList::Refind(const wchar_t* text, uint32_t fromEntry, uint32_t censoredAt, uint32_t censoredLength) {
    uint32_t count = m_entries.Count();
    for (uint32_t i = fromEntry; i < count; ++i) {
        const Entry& entry = m_entries[i];
        uint32_t at = m_found[i];
        if (entry.hasDash)
            FindOne(text, i, 0);
        else if (at != CHAT_WORD_NONE && at < censoredAt + censoredLength && censoredAt < at + entry.length)
            FindOne(text, i, at + 1);
    }
}

void CChatWordList::Apply(wchar_t* text, bool suppress) {
    ASSERT_MSG(m_chars.Count() != 0, "matches.Count() != 0");
    uint32_t count = m_entries.Count();
    if (!count)
        return;
    FindAll(text);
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
        Refind(text, i + 1, at, entry.length);
    }
}
