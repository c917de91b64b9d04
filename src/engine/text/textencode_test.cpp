/*
 * Pins down the exact words of the coded format from both sides. The encoder tests compare each
 * result word by word with a hand-written list, for fresh, appended, concatenated, re-encoded and
 * resolved strings. The parser tests feed such lists to CParser::Validate and TextValidateCoded,
 * including broken, truncated and too deeply nested ones. In the lists 0 ends the string, 1 ends a
 * parameter or literal run, 2 joins an item and 3 opens a literal run.
 */
#include <gtest/gtest.h>

#include "base/rtl/mem.h"
#include "engine/text/text.h"
#include "engine/text/text_test.h"
#include "testkit/death.h"
#include "testkit/guard.h"
#include "testkit/logcapture.h"

namespace {

using TextEncodeTest = CTextTest;
using TextParserTest = CTextTest;

// Knows a single value, 7, so one test can see both a resolved parameter and one that is not
// found.
const wchar_t* ResolvePlayer(uint32_t value) {
    return value == 7 ? TextEncode(42) : nullptr;
}

}  // namespace

// The rows sit at the edges of the digit count: 0x7EFF is the largest value in one word, 0x7F00
// the first that needs two (digits 1 and 0), and 0xFFFFFFFF takes three, 4, 0x808 and 0x7FF. The
// bit 0x8000 is set on all digits but the last.
TEST_F(TextEncodeTest, IdsAreWrittenInBase0x7F00MostSignificantDigitFirst) {
    const struct {
        TextId id;
        std::wstring words;
    } cases[] = {
        {5, TestWords({0x105, 0})},
        {0, TestWords({0x100, 0})},
        {0x7EFF, TestWords({0x7FFF, 0})},
        {0x7F00, TestWords({0x8101, 0x100, 0})},
        {100000, TestWords({0x8103, 0xAA0, 0})},
        {0xFFFFFFFF, TestWords({0x8104, 0x8908, 0x8FF, 0})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TestWords(TextEncode(c.id)), c.words) << c.id;
}

TEST_F(TextEncodeTest, ParametersFollowTheIdTaggedByType) {
    EXPECT_EQ(TestWords(TextEncodeArgs(7, TEXT_PARAM_NUM1, 3, TEXT_PARAM_END)), TestWords({0x107, 0x101, 0x103, 0}));
    // Brackets and backslashes are escaped for the fix-up pass, '<' so that it cannot open markup.
    EXPECT_EQ(TestWords(TextEncodeArgs(7, TEXT_PARAM_STR1, L"a[b]<", TEXT_PARAM_END)),
              TestWords({0x107, 0x107, 'a', '\\', '[', 'b', '\\', ']', '\\', '<', 1, 0}));
    // 0x7F00 makes the nested number two words long, so the expected list shows that its
    // continuation digit is copied intact and that the nested 0 has become 1.
    const wchar_t* nested = TextEncodeArgs(6, TEXT_PARAM_NUM2, 0x7F00, TEXT_PARAM_END);
    EXPECT_EQ(TestWords(TextEncodeArgs(5, TEXT_PARAM_SEG2, nested, TEXT_PARAM_ID1, 9, TEXT_PARAM_END)),
              TestWords({0x105, 0x10B, 0x106, 0x102, 0x8101, 0x100, 1, 0x10D, 0x109, 0}));
}

// The same buffer grows step by step: each append turns the closing 0 into 2 and adds its item
// behind it.
TEST_F(TextEncodeTest, AppendingJoinsOnlyANonEmptyBuffer) {
    TArray<wchar_t> buffer;
    EXPECT_EQ(TestWords(TextAppendTo(&buffer, 5)), TestWords({0x105, 0}));
    EXPECT_EQ(TestWords(TextAppendArgsTo(&buffer, 6, TEXT_PARAM_NUM1, 1, TEXT_PARAM_END)),
              TestWords({0x105, 2, 0x106, 0x101, 0x101, 0}));
    EXPECT_EQ(TestWords(TextAppendCodedTo(&buffer, TextEncode(7))),
              TestWords({0x105, 2, 0x106, 0x101, 0x101, 2, 0x107, 0}));
    // The "Encode...To" calls start over, so nothing of the three joined items may remain.
    EXPECT_EQ(TestWords(TextEncodeTo(&buffer, 8)), TestWords({0x108, 0}));
    EXPECT_EQ(TestWords(TextEncodeArgsTo(&buffer, 9, TEXT_PARAM_NUM6, 2, TEXT_PARAM_END)),
              TestWords({0x109, 0x106, 0x102, 0}));
}

TEST_F(TextEncodeTest, ConcatenatingOntoAnEmptyStringGivesTheItemAlone) {
    // Holds just the terminator. It must not leave a join in front of the first item.
    const wchar_t empty[] = {0};
    EXPECT_EQ(TestWords(TextConcat(empty, 5)), TestWords({0x105, 0}));
    EXPECT_EQ(TestWords(TextConcat(TextEncode(4), 5)), TestWords({0x104, 2, 0x105, 0}));
    EXPECT_EQ(TestWords(TextConcatArgs(TextEncode(4), 5, TEXT_PARAM_NUM1, 0, TEXT_PARAM_END)),
              TestWords({0x104, 2, 0x105, 0x101, 0x100, 0}));
    EXPECT_EQ(TestWords(TextConcatCoded(empty, TextEncode(4))), TestWords({0x104, 0}));
}

TEST_F(TextEncodeTest, ReencodingKeepsTheIdAndKeyAndDropsTheOldParameters) {
    // Id 5, a key of two digits, then num1 with the value 9, which is the part to be replaced.
    std::wstring keyed = TestWords({0x105, 0x8200, 0x300, 0x101, 0x109, 0});
    EXPECT_EQ(TestWords(TextEncodeCodedArgs(keyed.c_str(), TEXT_PARAM_NUM2, 4, TEXT_PARAM_END)),
              TestWords({0x105, 0x8200, 0x300, 0x102, 0x104, 0}));
    // An id of two digits without a key: the continuation bit on its first digit must not make the
    // following word look like a key.
    EXPECT_EQ(TestWords(TextEncodeCodedArgs(TextEncode(0x7F00), TEXT_PARAM_END)), TestWords({0x8101, 0x100, 0}));
}

TEST_F(TextEncodeTest, SecureIdsAreLoggedAndEncodedAsZero) {
    // Two words of 32 bits cover the 64 ids announced below, and the one bit set marks id 5.
    static const uint32_t bits[2] = {1u << 5, 0};
    TextSetSecureStrings(64, bits);
    CTestLogCapture log;
    EXPECT_EQ(TestWords(TextEncode(5)), TestWords({0x100, 0}));
    EXPECT_TRUE(log.Has(L"Text: Encoding encrypted string (5). Check this string's security field."));
    EXPECT_EQ(TestWords(TextEncode(6)), TestWords({0x106, 0}));
    // Id 64 is the first past the table and must be encoded as it is, without a look at the bits.
    EXPECT_EQ(TestWords(TextEncode(64)), TestWords({0x140, 0}));
}

TEST_F(TextEncodeTest, ResolvingTurnsIdParametersIntoNestedOrEmptyLiterals) {
    // num1 also holds 7, a value the resolver knows, but its type is outside the range asked for
    // and it must stay a number.
    const wchar_t* coded = TextEncodeArgs(5, TEXT_PARAM_ID1, 7, TEXT_PARAM_ID2, 8, TEXT_PARAM_NUM1, 7, TEXT_PARAM_END);
    // id1 becomes seg1 holding string 42 (0x12A), and id2, for which the resolver returns null,
    // becomes an empty str1-style literal tagged str2 (0x108).
    EXPECT_EQ(TestWords(TextResolveParams(coded, TEXT_PARAM_ID1, TEXT_PARAM_ID3, ResolvePlayer)),
              TestWords({0x105, 0x10A, 0x12A, 1, 0x108, 1, 0x101, 0x107, 0}));
}

TEST_F(TextEncodeTest, MisuseIsFatal) {
    // The tab is written like any other character; the strict parse at the end of encoding is what
    // stops it.
    EXPECT_ASSERTION(TextEncodeArgs(5, TEXT_PARAM_STR1, L"a\tb", TEXT_PARAM_END),
                     "(*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST)");
    TArray<wchar_t> buffer;
    const wchar_t empty[] = {0};
    EXPECT_ASSERTION(TextAppendCodedTo(&buffer, empty), "codedString[0]");
    // An id without a terminator is an unfinished string, so the check made before appending runs
    // into the end of the buffer.
    buffer.Add(0x105);
    EXPECT_ASSERTION(TextAppendTo(&buffer, 6), "data < term");
}

// Each row is judged twice, since the two functions differ: the parser accepts an empty string and
// a lone literal run as well formed, while TextValidateCoded answers 0 for both.
TEST_F(TextParserTest, GrammarAcceptsWhatTheEncoderWritesAndNothingElse) {
    // END means the parser reached the end of the words, EARLY that it stopped at an end mark
    // before it, and BAD that it returned null.
    enum Result { END, EARLY, BAD };
    const struct {
        std::wstring words;
        Result result;
        uint32_t validCoded;
    } cases[] = {
        {TestWords({0x105, 0}), END, 1},
        {TestWords({0x105, 1, 0}), EARLY, 0},
        {TestWords({0x105, 0x107, 'A', 1, 0}), END, 1},
        {TestWords({0x105, 0x107, 9, 1, 0}), BAD, 0},
        {TestWords({0x105, 0x10A, 0x106, 1, 0}), END, 1},
        {TestWords({0x105, 0x10A, 1, 0}), END, 1},
        {TestWords({0x105, 0x110, 0}), BAD, 0},
        {TestWords({0x105, 0x100, 0}), BAD, 0},
        {TestWords({0x8105, 0}), BAD, 0},
        {TestWords({0x105, 0x8200, 0x300, 0}), END, 1},
        {TestWords({0}), END, 0},
        {TestWords({3, 'a', 1, 0}), END, 0},
        {TestWords({0x105, 2, 2, 0x106, 0}), BAD, 0},
        {TestWords({0x105, 2, 0}), BAD, 0},
        {TestWords({0x105, 0x10A, 0x106, 0}), BAD, 0},
        {TestWords({0x105, 3, 4, 1, 0}), BAD, 0},
        {TestWords({0x105, 0x101, 0x8101, 0x100, 3, 'x', 1, 2, 0x106, 0}), END, 1},
    };
    for (const auto& c : cases) {
        const wchar_t* data = c.words.c_str();
        // The list's own 0 is counted, so the end lies one past the terminator, as the parser
        // expects.
        const wchar_t* term = data + c.words.size();
        const wchar_t* result = CParser::Validate(data, term, false);
        Result got = result == term ? END : result ? EARLY : BAD;
        EXPECT_EQ(got, c.result) << ::testing::PrintToString(c.words);
        EXPECT_EQ(TextValidateCoded(data), c.validCoded) << ::testing::PrintToString(c.words);
    }
}

TEST_F(TextParserTest, NestingIsBoundedSoThatNoReaderRunsOutOfStack) {
    // The limit itself must pass and one level more must fail.
    for (uint32_t depth : {TEXT_NESTING_MAX, TEXT_NESTING_MAX + 1}) {
        std::wstring words;
        // Opens `depth` levels, each an item 5 with a seg1 parameter; the same number of end marks
        // closes them after the innermost item.
        for (uint32_t i = 0; i < depth; ++i)
            words += TestWords({0x105, 0x10A});
        words += TestWords({0x106});
        for (uint32_t i = 0; i < depth; ++i)
            words += TestWords({1});
        words += TestWords({0});
        EXPECT_EQ(TextValidateCoded(words.c_str()), depth == TEXT_NESTING_MAX ? 1u : 0u) << depth;
    }
}

TEST_F(TextParserTest, LenientReadersStayInsideTheirRange) {
    // Each string ends exactly where a page that must not be read begins, without its terminator.
    const std::wstring cases[] = {
        TestWords({0x105}), TestWords({0x8105}), TestWords({0x105, 0x8200}), TestWords({0x105, 0x107, 'a'}),
        TestWords({0x105, 0x10A, 0x106}), TestWords({3, 'a'}), TestWords({0x105, 2}),
    };
    for (const std::wstring& words : cases) {
        // The block is exactly as long as the words, so reading a single word too many faults
        // instead of going unnoticed.
        size_t bytes = words.size() * sizeof(wchar_t);
        uint8_t* block = TestGuardedAlloc(bytes);
        MemCopy(block, words.data(), bytes);
        const wchar_t* data = reinterpret_cast<const wchar_t*>(block);
        // A string that stops short is refused with null, whether it breaks off in an id, a key, a
        // literal, a nested body or after a join.
        EXPECT_EQ(CParser::Validate(data, data + words.size(), false), nullptr);
        TestGuardedFree(block);
    }
}

// With the last argument true the parser asserts instead of returning null, and the message names
// the rule: 0x110 is no parameter type, and 0x8105 promises another digit where the terminator
// follows.
TEST_F(TextParserTest, StrictFailuresNameTheBrokenRule) {
    std::wstring tag = TestWords({0x105, 0x110, 0});
    EXPECT_ASSERTION(CParser::Validate(tag.c_str(), tag.c_str() + tag.size(), true), "IsParam(data)");
    std::wstring digit = TestWords({0x8105, 0});
    EXPECT_ASSERTION(CParser::Validate(digit.c_str(), digit.c_str() + digit.size(), true),
                     "(*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE");
}
