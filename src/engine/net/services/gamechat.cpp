/*
 * Checks chat text against script tables per territory and blanks listed words in place.
 * GameChatTextValidate classifies each character through ChatCharRange, whose last lookup is
 * shared by all callers, and writes a cleaned copy with failure flags. ConstFilterChat runs a
 * CChatFilter, which walks a word tree with several cursors at once over a normalised copy of the
 * text. Matches found in that copy are written to the caller's text at the same indexes, so
 * normalisation must turn one character into exactly one character.
 */
#include "engine/net/services/gamechat.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/services/strchar.h"
#include "engine/net/services/gamechatint.h"

namespace {

struct ChatScripts {
    uint32_t rangeMask;  // bit n: script range n (StrCharRange) is allowed
    uint32_t cjkMask;    // an ideograph is allowed when its set flags share a bit with this
};

// Ranges({1, 2, 4}) gives 0x16, bits 1, 2 and 4. A range must lie between 0 and 31 to have a bit.
constexpr uint32_t Ranges(std::initializer_list<int> ranges) {
    uint32_t mask = 0;
    for (int range : ranges)
        mask |= 1u << range;
    return mask;
}

const ChatScripts s_chatScripts[] = {
    {Ranges({1, 2, 3, 4}), 0},
    {Ranges({1, 2, 4, 5, 6, 10, 11, 12, 13, 14, 16}), 0x3},
    {Ranges({1, 2, 3, 4}), 0},
    {Ranges({1, 2, 4, 5, 6, 9, 11, 13, 14, 16}), 0x10},
    {Ranges({1, 2, 3, 4, 5, 6, 7, 8, 11, 13, 14, 15, 16}), 0xC},
    {Ranges({1, 2, 4, 6, 11, 13, 14, 16}), 0xC0},
    {Ranges({1, 2, 4, 6, 11, 13, 14, 16}), 0xC0},
    {~0u, ~0u},
};
const uint32_t CHAT_TERRITORIES = sizeof(s_chatScripts) / sizeof(s_chatScripts[0]);

// The last character the chat check looked up and its range, in one word so that checks on
// several threads share it safely: chat text repeats its characters, and a lookup searches the
// script table. A zero character is never looked up, so the first value matches nothing.
std::atomic<uint32_t> s_lastRange{0};
static_assert(sizeof(wchar_t) == 2, "a character and its range share one word");
std::atomic<uint32_t> s_rangeLookups{0};

// The character sits in the high 16 bits and its range in the low 16. A range of -1 is kept as
// 0xFFFF, and the int16_t cast brings it back as -1; without it the caller's test for negative
// ranges would miss it.
int ChatCharRange(wchar_t ch) {
    uint32_t last = s_lastRange.load(std::memory_order_relaxed);
    if (last >> 16 == uint32_t(ch))
        return int16_t(last & 0xFFFF);
    int range = StrCharRange(ch);
    s_rangeLookups.fetch_add(1, std::memory_order_relaxed);
    // Relaxed order is enough because the word carries the whole result: a thread sees either the
    // old pair or the new one, and a lost update costs only another lookup.
    s_lastRange.store(uint32_t(ch) << 16 | uint16_t(range), std::memory_order_relaxed);
    return range;
}

const int RANGE_CONTROL = 0;
const int RANGE_IDEOGRAPHS = 11;

const wchar_t CHAT_REJECTED = '#';
const wchar_t FILTERED = '-';

// Cursors of words being matched at once; a new start beyond them takes the oldest's place.
const uint32_t FILTER_CURSORS = 17;
const uint32_t FILTER_LEVELS = 3;
const uint32_t NO_MATCH = ~0u;

enum FilterAction : uint8_t {
    FILTER_NONE = 0,
    FILTER_UNSPACED = 1,     // the word spelled without spaces
    FILTER_ANYWHERE = 2,     // even spelled with spaces between its letters
    FILTER_WORD_START = 3,   // unspaced, at the start of a word
    FILTER_WHOLE_WORD = 4,   // unspaced, a whole word
};

// `start` and `matchEnd` are inclusive indexes into the text. `matchEnd` stays NO_MATCH until a
// node's action accepts, while the cursor goes on looking for a longer word.
struct FilterCursor {
    uint32_t node;  // 0 when the cursor is not live
    uint32_t start;
    bool wordStart;
    bool spaced;  // a space lies inside the span from the start
    uint32_t matchEnd;
};

bool InRange(wchar_t ch, uint32_t first, uint32_t last) {
    return ch >= first && ch <= last;
}

// A node's children lie side by side and must be sorted by character for the binary search.
// `*index` is written only when a child is found.
const GameFilterNode* FindChild(const GameFilterNode* nodes, uint32_t parent, wchar_t ch, uint32_t* index) {
    const GameFilterNode* first = nodes + nodes[parent].firstChild;
    const GameFilterNode* end = first + nodes[parent].childCount;
    const GameFilterNode* child = std::lower_bound(
        first, end, ch, [](const GameFilterNode& node, wchar_t c) { return node.character < c; });
    if (child == end || child->character != ch)
        return nullptr;
    *index = uint32_t(child - nodes);
    return child;
}

class CChatFilter {
public:
    CChatFilter(wchar_t* text, uint32_t level) : m_text(text), m_level(level) {
        uint32_t nodeCount;
        m_nodes = IGameFilterGetNodes(&nodeCount);
        size_t length = 0;
        while (text[length])
            ++length;
        m_length = uint32_t(length);
        m_normal = static_cast<wchar_t*>(MemAlloc((length + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__));
        for (uint32_t i = 0; i <= m_length; ++i)
            m_normal[i] = i < m_length ? IGameFilterNormalize(text[i]) : 0;
    }
    ~CChatFilter() { MemFree(m_normal); }

    // Each character other than a space starts a cursor of its own, so a word is found wherever it
    // begins. Spaces do not move the cursors: "f r i c k" takes the same path through the tree as
    // "frick", only marked as spaced.
    void Run() {
        bool wordStart = true;
        uint32_t oldest = 0;
        for (uint32_t i = 0; i < m_length; ++i) {
            wchar_t ch = m_normal[i];
            if (ch == ' ') {
                wordStart = true;
                for (FilterCursor& cursor : m_cursors)
                    cursor.spaced = true;
                continue;
            }
            FilterCursor& fresh = m_cursors[oldest];
            oldest = (oldest + 1) % FILTER_CURSORS;
            // The slot may still hold a live cursor with a match, which must be written before it
            // is reused. A cursor started at letter 0 is ended here when letter 17 arrives.
            End(&fresh);
            fresh = {ROOT_LIVE, i, wordStart, false, NO_MATCH};
            wordStart = false;
            // The fresh cursor is stepped too, so it consumes the character it starts at.
            for (FilterCursor& cursor : m_cursors) {
                if (cursor.node)
                    Step(&cursor, i, ch);
            }
        }
        // Words still being followed when the text ends get their matches written here.
        for (FilterCursor& cursor : m_cursors)
            End(&cursor);
    }

private:
    // The root is node 0, so a live cursor at the root is marked apart from a dead one.
    static const uint32_t ROOT_LIVE = ~0u;

    void Step(FilterCursor* cursor, uint32_t at, wchar_t ch) {
        uint32_t parent = cursor->node == ROOT_LIVE ? 0 : cursor->node;
        uint32_t child;
        const GameFilterNode* node = FindChild(m_nodes, parent, ch, &child);
        if (!node) {
            End(cursor);
            return;
        }
        cursor->node = child;
        bool unspaced = !cursor->spaced;
        // Looks at the normalised text, so punctuation that normalises to a space ends a word as
        // well.
        bool nextEnds = at + 1 >= m_length || m_normal[at + 1] == ' ';
        bool match = false;
        switch (node->action[m_level]) {
        case FILTER_UNSPACED: match = unspaced; break;
        case FILTER_ANYWHERE: match = true; break;
        case FILTER_WORD_START: match = unspaced && cursor->wordStart; break;
        case FILTER_WHOLE_WORD: match = unspaced && cursor->wordStart && nextEnds; break;
        default: break;
        }
        // A later match replaces an earlier one, so the longest accepted word from this start
        // wins.
        if (match)
            cursor->matchEnd = at;
    }

    void End(FilterCursor* cursor) {
        if (cursor->node && cursor->matchEnd != NO_MATCH) {
            // The original text is tested, not the normalised one: real spaces stay, while other
            // separators inside the span are overwritten, so "f.r.i.c.k" becomes nine dashes.
            for (uint32_t i = cursor->start; i <= cursor->matchEnd; ++i) {
                if (m_text[i] != ' ')
                    m_text[i] = FILTERED;
            }
        }
        // A dead cursor is skipped by Run and ignored by a second End.
        cursor->node = 0;
    }

    wchar_t* m_text;
    wchar_t* m_normal;
    uint32_t m_length;
    uint32_t m_level;
    const GameFilterNode* m_nodes;
    FilterCursor m_cursors[FILTER_CURSORS] = {};
};

}  // namespace

// Width is folded first so that the later steps see plain forms: U+FF21 becomes 'A' and then 'a'.
// Half-width kana likewise become katakana and then hiragana, as U+30AB becomes U+304B.
wchar_t IGameFilterNormalize(wchar_t ch) {
    if (InRange(ch, 0xFF01, 0xFF5E))
        ch = wchar_t(ch - 0xFEE0);
    else if (InRange(ch, GAME_FILTER_HALF_KANA_FIRST, GAME_FILTER_HALF_KANA_FIRST + GAME_FILTER_HALF_KANA_COUNT - 1))
        ch = IGameFilterHalfKana(ch);
    if (InRange(ch, 'A', 'Z'))
        return wchar_t(ch - 'A' + 'a');
    if (InRange(ch, 0x20, 0x2F) || InRange(ch, 0x3A, 0x40) || InRange(ch, 0x5B, 0x60) || InRange(ch, 0x7B, 0xBF))
        return ' ';
    if (InRange(ch, 0x3000, 0x301F) || InRange(ch, 0x2010, 0x2670) || InRange(ch, 0xFF61, 0xFF65))
        return ' ';
    if (InRange(ch, 0x30A1, 0x30F6))
        return wchar_t(ch - 0x60);
    return ch;
}

uint32_t GameChatTextValidate(wchar_t* dst, const wchar_t* src, uint32_t maxDstChars, uint32_t territory,
                              uint32_t unrestricted, uint32_t* failureFlags) {
    ASSERT(dst);
    ASSERT(maxDstChars);
    ASSERT(src);
    ASSERT(failureFlags);
    const ChatScripts& scripts = s_chatScripts[territory < CHAT_TERRITORIES ? territory : 0];
    uint32_t rangeMask = unrestricted ? ~0u : scripts.rangeMask;
    uint32_t cjkMask = unrestricted ? ~0u : scripts.cjkMask;
    uint32_t failed = 0;
    uint32_t i = 0;
    for (; src[i]; ++i) {
        // The last place is kept for the terminator: with maxDstChars 4, "hello" is cut to "hel".
        if (i == maxDstChars - 1) {
            failed |= GAME_CHAT_FAIL_CUT;
            break;
        }
        wchar_t ch = src[i];
        int range = ChatCharRange(ch);
        // Tested before the masks, so `unrestricted` does not let these characters through, and a
        // negative range never reaches the shift below. Ideographs are then judged by their set
        // flags alone, whatever bit 11 of rangeMask says.
        if (range == RANGE_CONTROL || range < 0) {
            ch = CHAT_REJECTED;
            failed |= GAME_CHAT_FAIL_CONTROL;
        } else if (range == RANGE_IDEOGRAPHS ? !(StrCjkSetFlags(ch) & cjkMask) : !(rangeMask & (1u << range))) {
            ch = CHAT_REJECTED;
            failed |= GAME_CHAT_FAIL_SCRIPT;
        }
        dst[i] = ch;
    }
    dst[i] = 0;
    *failureFlags = failed;
    return failed ? GAME_CHAT_ERROR_INVALID : 0;
}

void ConstFilterChat(wchar_t* text, uint32_t filterLevel) {
    ASSERT(text);
    if (filterLevel < 1 || filterLevel > FILTER_LEVELS)
        return;
    // Levels count from 1, a node's action array from 0.
    uint32_t filterLevelIndex = filterLevel - 1;
    CChatFilter filter(text, filterLevelIndex);
    filter.Run();
}

uint32_t GameChatTestRangeLookups() {
    return s_rangeLookups.load(std::memory_order_relaxed);
}
