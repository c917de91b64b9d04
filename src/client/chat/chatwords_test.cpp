// The chat filter's word lists against the plain way of matching them, one StrStrI per word on
// the text as it reads by then, over seeded random lists and lines and the edge cases; words are
// shorter and longer than the letters that index them.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "client/chat/chatwords.h"

namespace {

struct TestWord {
    wchar_t mode;
    std::wstring word;
};

bool TestIsDelimiter(wchar_t c) {
    return c == 0 || std::wstring(L" \",-.:;<>").find(c) != std::wstring::npos;
}

// The filter's matching as one search per word.
void PlainApply(const std::vector<TestWord>& words, wchar_t* text, bool suppress) {
    for (const TestWord& entry : words) {
        size_t length = entry.word.size();
        if (!length)
            continue;
        wchar_t* found = const_cast<wchar_t*>(StrStrI(text, entry.word.c_str()));
        if (!found)
            continue;
        if (entry.mode == CHAT_WORD_WHOLE &&
            ((found > text && !TestIsDelimiter(found[-1])) || !TestIsDelimiter(found[length])))
            continue;
        if (suppress) {
            text[0] = 0;
            return;
        }
        for (size_t i = 0; i < length; ++i)
            found[i] = L'-';
    }
}

std::wstring Applied(CChatWordList& list, const std::wstring& text, bool suppress) {
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(0);
    list.Apply(buffer.data(), suppress);
    return buffer.data();
}

std::wstring PlainApplied(const std::vector<TestWord>& words, const std::wstring& text, bool suppress) {
    std::vector<wchar_t> buffer(text.begin(), text.end());
    buffer.push_back(0);
    PlainApply(words, buffer.data(), suppress);
    return buffer.data();
}

void Fill(CChatWordList& list, const std::vector<TestWord>& words) {
    list.Reset();
    for (const TestWord& entry : words)
        list.Add(entry.mode, entry.word.c_str());
    list.Terminate();
}

// Letters of few kinds, so that words overlap, repeat and stand inside one another; besides them
// delimiters, a dash as censoring leaves, and characters whose low byte is a letter's.
std::wstring RandomText(std::mt19937& random, size_t maxLength) {
    static const wchar_t CHARS[] = L"abAB c-.,\u0161\u0141\u4e61";
    std::wstring text;
    for (size_t length = random() % (maxLength + 1); text.size() < length;)
        text += CHARS[random() % (sizeof(CHARS) / sizeof(CHARS[0]) - 1)];
    return text;
}

}  // namespace

TEST(ChatWordsTest, MatchesAsOneSearchPerWordOnRandomListsAndLines) {
    std::mt19937 random(0xF117E4);
    CChatWordList list;
    for (int round = 0; round < 3000; ++round) {
        std::vector<TestWord> words(random() % 12);
        for (TestWord& entry : words) {
            entry.mode = random() % 2 ? CHAT_WORD_WHOLE : CHAT_WORD_ANYWHERE;
            entry.word = RandomText(random, 6);
        }
        Fill(list, words);
        for (int line = 0; line < 20; ++line) {
            std::wstring text = RandomText(random, 40);
            bool suppress = random() % 4 == 0;
            ASSERT_EQ(Applied(list, text, suppress), PlainApplied(words, text, suppress))
                << "round " << round << " line " << line;
        }
    }
}

// Lists too long for the automaton to hold every word's first letters, of words longer than the
// letters it takes, in lines made of their words, cased otherwise, and of characters beside them.
TEST(ChatWordsTest, LongListsOfLongWordsMatchAsOneSearchPerWord) {
    static const wchar_t LETTERS[] = L"abcdefghijklmnopqrstuvwxyz0123456789\u0161\u0141\u4e61";
    const size_t letterCount = sizeof(LETTERS) / sizeof(LETTERS[0]) - 1;
    std::mt19937 random(0x10C6);
    CChatWordList list;
    for (int round = 0; round < 4; ++round) {
        std::vector<TestWord> words(3000);
        for (TestWord& entry : words) {
            entry.mode = random() % 2 ? CHAT_WORD_WHOLE : CHAT_WORD_ANYWHERE;
            for (size_t length = 1 + random() % 24; entry.word.size() < length;)
                entry.word += LETTERS[random() % letterCount];
        }
        Fill(list, words);
        for (int line = 0; line < 50; ++line) {
            std::wstring text;
            while (text.size() < 120) {
                std::wstring piece = words[random() % words.size()].word;
                for (wchar_t& c : piece)
                    c = c >= L'a' && c <= L'z' && random() % 3 == 0 ? wchar_t(c - (L'a' - L'A')) : c;
                text += piece + RandomText(random, 2);
            }
            bool suppress = random() % 4 == 0;
            ASSERT_EQ(Applied(list, text, suppress), PlainApplied(words, text, suppress))
                << "round " << round << " line " << line;
        }
    }
}

TEST(ChatWordsTest, EdgeCasesMatchAsOneSearchPerWord) {
    const struct {
        std::vector<TestWord> words;
        const wchar_t* text;
    } cases[] = {
        {{}, L"any text"},
        {{{CHAT_WORD_ANYWHERE, L"a"}}, L""},
        {{{CHAT_WORD_ANYWHERE, L""}}, L"empty words match nothing"},
        {{{CHAT_WORD_ANYWHERE, L"a"}}, L"a"},
        {{{CHAT_WORD_WHOLE, L"a"}}, L"a"},
        {{{CHAT_WORD_ANYWHERE, L"ab"}, {CHAT_WORD_ANYWHERE, L"ab"}}, L"ab ab ab"},
        {{{CHAT_WORD_ANYWHERE, L"ab"}, {CHAT_WORD_ANYWHERE, L"bc"}}, L"abc bc"},
        {{{CHAT_WORD_WHOLE, L"ant"}}, L"giant ant"},
        {{{CHAT_WORD_ANYWHERE, L"ANT"}, {CHAT_WORD_WHOLE, L"-"}}, L"an ant"},
        {{{CHAT_WORD_ANYWHERE, L"ab"}, {CHAT_WORD_ANYWHERE, L"--b"}}, L"abab"},
        {{{CHAT_WORD_ANYWHERE, L"\u0161"}, {CHAT_WORD_ANYWHERE, L"a"}}, L"\u4e61a\u0161"},
    };
    CChatWordList list;
    for (const auto& c : cases) {
        Fill(list, c.words);
        for (bool suppress : {false, true})
            EXPECT_EQ(Applied(list, c.text, suppress), PlainApplied(c.words, c.text, suppress)) << c.text;
    }
}

TEST(ChatWordsTest, AResetListTakesOnlyTheNewWords) {
    CChatWordList list;
    Fill(list, {{CHAT_WORD_ANYWHERE, L"old"}});
    Fill(list, {{CHAT_WORD_ANYWHERE, L"new"}});
    EXPECT_EQ(Applied(list, L"old new", false), L"old ---");
}
