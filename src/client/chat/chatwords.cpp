// The chat filter's word lists of chatwords.h.
#include "client/chat/chatwords.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"

namespace {

const uint32_t CHAT_WORD_NONE = 0xFFFFFFFF;

// The case folding of the filter's comparison: A-Z only, as StrStrI folds.
inline wchar_t ChatWordFold(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? wchar_t(c + (L'a' - L'A')) : c;
}

// The automaton takes a word's first letters up to this many; the rest is compared at a candidate.
const uint32_t CHAT_WORD_KEY_CHARS = 16;
// The automaton's table grows past this many steps only for the words' first letters: a longer
// list keeps fewer letters of its later words, and compares more of them at each candidate.
const uint32_t CHAT_WORD_MAX_STEPS = 1u << 16;
// Set in a step that enters a state where some entry's first letters end.
const uint32_t CHAT_WORD_ENDS = 0x80000000u;

// What the automaton reads of a character: its low byte, A-Z folded as ChatWordFold folds them,
// so that two characters the comparison takes as equal always read alike.
inline uint32_t ChatWordByte(wchar_t c) {
    uint32_t byte = uint32_t(c) & 0xFF;
    return byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte;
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
    Reset();
}

void CChatWordList::Reset() {
    m_chars.SetCount(0);
    m_entries.SetCount(0);
    BuildAutomaton();
}

void CChatWordList::Add(wchar_t mode, const wchar_t* word) {
    m_chars.Add(mode);
    m_chars.AddRange(word, uint32_t(StrLen(word) + 1));
}

void CChatWordList::Terminate() {
    m_chars.Add(0);
    m_entries.SetCount(0);
    uint32_t at = 0;
    while (m_chars[at]) {
        wchar_t mode = m_chars[at++];
        const wchar_t* word = &m_chars[at];
        uint32_t length = uint32_t(StrLen(word));
        // An empty word would match every text.
        if (length)
            m_entries.Add({at, length, 0, CHAT_WORD_NONE, mode, StrChr(word, L'-') != nullptr});
        at += length + 1;
    }
    m_found.SetCount(m_entries.Count());
    BuildAutomaton();
}

// Builds the automaton that FindAll runs over a line, from the terminated entries.
void CChatWordList::BuildAutomaton() {
    ClassifyBytes();
    BuildTrie();
    LinkSuffixes();
}

// Gives each byte that the entries' first letters read a class of its own; class 0 stands for
// every other byte.
void CChatWordList::ClassifyBytes() {
    for (uint16_t& byteClass : m_classOf)
        byteClass = 0;
    m_classes = 1;
    for (const Entry& entry : m_entries) {
        const wchar_t* word = m_chars.Ptr() + entry.offset;
        for (uint32_t c = 0; c < entry.length && c < CHAT_WORD_KEY_CHARS; ++c) {
            uint16_t& byteClass = m_classOf[ChatWordByte(word[c])];
            if (!byteClass)
                byteClass = uint16_t(m_classes++);
        }
    }
    for (uint32_t byte = 'A'; byte <= 'Z'; ++byte)
        m_classOf[byte] = m_classOf[byte + ('a' - 'A')];
}

// Builds the trie of the entries' first letters, a row of children by class per state, 0 marking
// a missing child as the root is no one's child, and puts each entry in the state it reaches.
void CChatWordList::BuildTrie() {
    uint32_t classes = m_classes;
    uint32_t maxStates = CHAT_WORD_MAX_STEPS / classes;
    m_steps.SetCount(classes);
    m_steps.ZeroRange(0, classes);
    m_stateFirst.SetCount(1);
    m_stateFirst[0] = CHAT_WORD_NONE;
    // Entries are chained from the last to the first; the order within a state does not matter,
    // as every entry keeps its own first occurrence.
    for (uint32_t i = 0; i < m_entries.Count(); ++i) {
        Entry& entry = m_entries[i];
        const wchar_t* word = m_chars.Ptr() + entry.offset;
        uint32_t state = 0;
        uint32_t depth = 0;
        for (; depth < entry.length && depth < CHAT_WORD_KEY_CHARS; ++depth) {
            uint32_t step = state * classes + m_classOf[ChatWordByte(word[depth])];
            if (!m_steps[step]) {
                // The first letters always get a state, so that every entry has one.
                uint32_t states = m_stateFirst.Count();
                if (depth && states >= maxStates)
                    break;
                m_steps[step] = states;
                m_steps.SetCount((states + 1) * classes);
                m_steps.ZeroRange(states * classes, classes);
                m_stateFirst.Add(CHAT_WORD_NONE);
            }
            state = m_steps[step];
        }
        entry.keyLength = depth;
        entry.nextSame = m_stateFirst[state];
        m_stateFirst[state] = i;
    }
}

// Completes the trie breadth first into an automaton of one step per character: a missing child
// leads where the state's longest proper suffix that is also in the trie leads. Each state learns
// its longest suffix that holds entries, and the steps turn into rows, flagged where entries end.
void CChatWordList::LinkSuffixes() {
    uint32_t classes = m_classes;
    uint32_t states = m_stateFirst.Count();
    TArray<uint32_t> suffixOf;
    suffixOf.SetCount(states);
    suffixOf[0] = 0;
    m_stateSuffix.SetCount(states);
    m_stateSuffix[0] = CHAT_WORD_NONE;
    TArray<uint32_t> queue;
    queue.Add(0);
    for (uint32_t next = 0; next < queue.Count(); ++next) {
        uint32_t state = queue[next];
        uint32_t* row = &m_steps[state * classes];
        // A shallower state's row, complete by now; the root's missing children lead to itself.
        const uint32_t* suffixRow = &m_steps[suffixOf[state] * classes];
        for (uint32_t c = 0; c < classes; ++c) {
            uint32_t child = row[c];
            uint32_t suffixStep = state ? suffixRow[c] : 0;
            if (!child) {
                row[c] = suffixStep;
                continue;
            }
            suffixOf[child] = suffixStep;
            m_stateSuffix[child] = m_stateFirst[suffixStep] != CHAT_WORD_NONE ? suffixStep : m_stateSuffix[suffixStep];
            queue.Add(child);
        }
    }
    for (uint32_t& step : m_steps) {
        bool ends = m_stateFirst[step] != CHAT_WORD_NONE || m_stateSuffix[step] != CHAT_WORD_NONE;
        step = step * classes | (ends ? CHAT_WORD_ENDS : 0);
    }
}

// Finds the first occurrence of every entry in one pass over `text`: where the automaton reaches
// a state where first letters end, the entries of that state and of its suffixes are compared in
// full, and the first that stands is each entry's first occurrence, as candidates come in order.
void CChatWordList::FindAll(const wchar_t* text) {
    uint32_t count = m_entries.Count();
    uint32_t* found = m_found.Ptr();
    for (uint32_t i = 0; i < count; ++i)
        found[i] = CHAT_WORD_NONE;
    uint32_t missing = count;
    const Entry* entries = m_entries.Ptr();
    const wchar_t* chars = m_chars.Ptr();
    const uint32_t* steps = m_steps.Ptr();
    uint32_t row = 0;
    for (uint32_t at = 0; text[at]; ++at) {
        uint32_t step = steps[row + m_classOf[uint32_t(text[at]) & 0xFF]];
        row = step & ~CHAT_WORD_ENDS;
        if (!(step & CHAT_WORD_ENDS))
            continue;
        for (uint32_t state = row / m_classes; state != CHAT_WORD_NONE; state = m_stateSuffix[state]) {
            for (uint32_t i = m_stateFirst[state]; i != CHAT_WORD_NONE; i = entries[i].nextSame) {
                uint32_t start = at + 1 - entries[i].keyLength;
                if (found[i] == CHAT_WORD_NONE &&
                    ChatWordStandsAt(text + start, chars + entries[i].offset, entries[i].length)) {
                    found[i] = start;
                    if (!--missing)
                        return;
                }
            }
        }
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
