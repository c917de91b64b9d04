/*
 * Checks the way from a coded string to the text a player reads. The tests write string files for
 * a language, encode ids with parameters or spell out the coded words by hand, and compare what
 * Decode gives back. Where timing matters they call TextDecode with a callback and a TestDecoded
 * record, then run TextUpdate or Await while the files arrive. Several tests also capture the log,
 * because a string that cannot be shown decodes to an empty text and the reason is found there.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/rtl/logmissing.h"
#include "engine/text/text_test.h"
#include "testkit/logcapture.h"

namespace {

// English is the language strings decode in until a test calls TextSetLanguage; German is
// installed for the test that switches to it.
class TextDecodeTest : public CTextTest {
protected:
    void SetUp() override {
        CTextTest::SetUp();
        InstallLanguage(LANGUAGE_ENGLISH);
        InstallLanguage(LANGUAGE_GERMAN);
    }

    // Searches the recorded downloads, which lets a test tell a file that was asked for from one
    // whose turn has not come.
    static bool Downloaded(uint32_t fileId) {
        return std::count(s_downloads.begin(), s_downloads.end(), fileId) != 0;
    }
};

}  // namespace

// One row for each feature of the fix-up pass: digit grouping, the plural [s] chosen by the number
// before it (1 gives "item", 0 gives "items"), articles, %% and all three kinds of string
// parameter.
TEST_F(TextDecodeTest, EncodedStringsComeBackThroughStringFiles) {
    WriteStrings(LANGUAGE_ENGLISH, {{5, L"You have %num1% item[s]."},
                                    {6, L"%str1% gives %str2% to %str3%"},
                                    {7, L"[the] sword"},
                                    {40, L"%% done: %num1%%%"},
                                    {41, L"[an] %str1%"}});
    WriteStrings(LANGUAGE_GERMAN, {{5, L"Du hast %num1% Gegenst\u00E4nd[e]."}});
    // The rows hold pointers into temporary buffers, not copies, so those buffers must not be
    // reused before the loop has decoded the last row.
    const struct {
        const wchar_t* coded;
        const wchar_t* english;
    } cases[] = {
        {TextEncodeArgs(5, TEXT_PARAM_NUM1, 1234567, TEXT_PARAM_END), L"You have 1,234,567 items."},
        {TextEncodeArgs(5, TEXT_PARAM_NUM1, 1, TEXT_PARAM_END), L"You have 1 item."},
        {TextEncodeArgs(5, TEXT_PARAM_NUM1, 0, TEXT_PARAM_END), L"You have 0 items."},
        {TextEncodeArgs(6, TEXT_PARAM_STR1, L"Ann [sep]", TEXT_PARAM_SEG2, TextEncode(7), TEXT_PARAM_STR3, L"<Bo>",
                        TEXT_PARAM_END),
         L"Ann [sep] gives the sword to <quote=1><Bo>"},
        {TextEncodeArgs(40, TEXT_PARAM_NUM1, 50, TEXT_PARAM_END), L"% done: 50%"},
        {TextEncodeArgs(41, TEXT_PARAM_SEG1, TextEncodeArgs(6, TEXT_PARAM_STR2, L"apple", TEXT_PARAM_END),
                        TEXT_PARAM_END),
         L"a  gives apple to "},
        {TextConcat(TextEncode(7), 7), L"the swordthe sword"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Decode(c.coded), c.english) << ::testing::PrintToString(TestWords(c.coded));
    // Coded strings carry ids and numbers but no language, so the switch changes both the text and
    // the grouping mark: 1234 becomes 1.234.
    TextSetLanguage(LANGUAGE_GERMAN);
    EXPECT_EQ(Decode(TextEncodeArgs(5, TEXT_PARAM_NUM1, 1234, TEXT_PARAM_END)), L"Du hast 1.234 Gegenst\u00E4nde.");
}

TEST_F(TextDecodeTest, LiteralTextNeverOpensATagAndReadsAsWrittenWithoutMarkup) {
    // The [the] after the parameter is the probe: if a bracket from the literal opened a tag, it
    // would swallow this one and "the end" would not come out.
    WriteStrings(LANGUAGE_ENGLISH, {{5, L"open"}, {6, L"%str1% [the] end"}, {7, L"1 < 2 [the] end"}});
    const struct {
        std::wstring coded;
        const wchar_t* decoded;
        const wchar_t* plain;
    } cases[] = {
        // The encoder escapes the bracket; '<' is quoted for the markup, whoever wrote the literal.
        {TestWords(TextEncodeArgs(6, TEXT_PARAM_STR1, L"a [b <c", TEXT_PARAM_END)), L"a [b <quote=1><c the end",
         L"a [b <c the end"},
        // A server's literal left unescaped is escaped as the encoder would have: its open bracket
        // cannot reach the tag after it.
        {TestWords({0x106, 0x107, 'a', ' ', '[', 'b', ' ', '<', 'c', 1, 0}), L"a [b <quote=1><c the end",
         L"a [b <c the end"},
        {TestWords({0x106, 0x107, 'a', ']', '\\', '[', 1, 0}), L"a][ the end", L"a][ the end"},
        // A literal run after an item: an open bracket or '<' at its end stays a character.
        {TestWords({0x105, 3, '[', 'x', ' ', '<', 1, 0}), L"open[x <quote=1><", L"open[x <"},
        // A string's own '<' is its markup, even unclosed: it is not quoted.
        {TestWords(TextEncode(7)), L"1 < 2 the end", L"1 < 2 the end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.coded));
        CTestLogCapture log;
        std::wstring decoded = Decode(c.coded.c_str());
        EXPECT_EQ(decoded, c.decoded);
        // An unbalanced bracket in a literal is ordinary text, so it must not be logged as a
        // broken string either.
        EXPECT_TRUE(log.Lines().empty());
        TArray<wchar_t> plain;
        TextAppendPlain(&plain, decoded.c_str());
        EXPECT_EQ(std::wstring(plain.Ptr()), c.plain);
    }
}

// The program wraps a value in a colour of its own: its tags open, the value's literal '<' is still
// quoted, and the same words arriving from outside are refused before anything shows them.
TEST_F(TextDecodeTest, TheProgramsOwnMarkupOpensItsTagsAndNoOutsideTextCarriesIt) {
    WriteStrings(LANGUAGE_ENGLISH, {{5, L"%num1%"}, {6, L"%str1% [the] end"}, {7, L"[the] %str1%"}});
    // Built in the order it is read: opening tag, two items, closing tag. The string is then
    // passed as a nested parameter, so the markup has to survive inside another item as well as at
    // the top level.
    TArray<wchar_t> value;
    TextAppendMarkupTo(&value, L"<c=#8fff8f>");
    TextAppendArgsTo(&value, 5, TEXT_PARAM_NUM1, 12, TEXT_PARAM_END);
    TextAppendArgsTo(&value, 7, TEXT_PARAM_STR1, L"<b>", TEXT_PARAM_END);
    TextAppendMarkupTo(&value, L"</c>");
    const std::wstring wrapped = TestWords(TextEncodeArgs(6, TEXT_PARAM_SEG1, value.Ptr(), TEXT_PARAM_END));
    EXPECT_EQ(Decode(wrapped.c_str()), L"<c=#8fff8f>12the <quote=1><b></c> the end");
    // Markup between two items: the run takes the place of the first item's terminator, and the
    // next append joins behind the run.
    TArray<wchar_t> after;
    TextAppendArgsTo(&after, 5, TEXT_PARAM_NUM1, 3, TEXT_PARAM_END);
    TextAppendMarkupTo(&after, L"<br>");
    TextAppendArgsTo(&after, 5, TEXT_PARAM_NUM1, 4, TEXT_PARAM_END);
    EXPECT_EQ(Decode(after.Ptr()), L"3<br>4");

    // In this string the marked run sits inside a nested parameter, so the refusal shows that
    // validation looks into nested bodies too.
    EXPECT_EQ(TextValidateCoded(wrapped.c_str()), 0u);
    EXPECT_EQ(TextValidateCoded(after.Ptr()), 0u);
    // Without its mark the run is a server's plain literal: valid, and quoted.
    std::wstring plain = wrapped;
    // Taking out the mark word leaves the rest of each run as it was, so the same characters now
    // form a plain literal.
    plain.erase(std::remove(plain.begin(), plain.end(), MARKUP_RUN), plain.end());
    // An ASSERT, since the decode below means nothing if the string was refused.
    ASSERT_EQ(TextValidateCoded(plain.c_str()), 1u);
    EXPECT_EQ(Decode(plain.c_str()), L"<quote=1><c=#8fff8f>12the <quote=1><b><quote=1></c> the end");
}

// A quote tag is dropped together with its meaning when one character follows it, and that
// character is copied without being looked at again. In "<quote=1><quote=1><" the first tag
// protects the '<' of the second, so the second stays as text. A quote of another length, one at
// the end of the text and one left unclosed are copied unchanged.
TEST(TextPlainTest, OnlyTheQuoteOfOneCharacterGoesAndWhatItQuotesStays) {
    const struct {
        const wchar_t* decoded;
        const wchar_t* plain;
    } cases[] = {
        {L"", L""},
        {L"<quote=1><b>", L"<b>"},
        {L"<quote=1><quote=1><", L"<quote=1><"},
        {L"<b>bold</b> <quote=2>ab", L"<b>bold</b> <quote=2>ab"},
        {L"end <quote=1>", L"end <quote=1>"},
        {L"<quote=1", L"<quote=1"},
    };
    for (const auto& c : cases) {
        TArray<wchar_t> plain;
        // Starting with a character in the array shows that the text is added behind what is
        // there.
        plain.Add(L'>');
        TextAppendPlain(&plain, c.decoded);
        EXPECT_EQ(std::wstring(plain.Ptr()), std::wstring(L">") + c.plain)
            << ::testing::PrintToString(std::wstring(c.decoded));
        // The count includes a single terminator and nothing after it.
        EXPECT_EQ(plain.Count(), StrLen(plain.Ptr()) + 1);
    }
}

TEST_F(TextDecodeTest, CachedStringsAreDeliveredBeforeTheDecodeReturns) {
    WriteStrings(LANGUAGE_ENGLISH, {{3, L"three"}});
    // This first decode reads the file and fills the cache that the next call relies on.
    EXPECT_EQ(Decode(TextEncode(3)), L"three");
    TestDecoded decoded;
    // No TextUpdate runs between this call and the checks, so the callback must have come from
    // inside TextDecode.
    TextDecode(TextEncode(3), TestOnDecoded, &decoded);
    EXPECT_EQ(decoded.calls, 1);
    EXPECT_EQ(decoded.text, L"three");
}

TEST_F(TextDecodeTest, NestedItemsAreAskedForBeforeTheirParent) {
    // The parent's file (file 0) is only wanted once the nested string (file 2) has arrived.
    WriteFile(LANGUAGE_ENGLISH, 0, StrFileBuild({{3, L"outer %str1%"}}, 0, PER_FILE));
    TestDecoded decoded;
    TextDecode(TextEncodeArgs(3, TEXT_PARAM_SEG1, TextEncode(2 * PER_FILE), TEXT_PARAM_END), TestOnDecoded, &decoded);
    // Twenty updates give a request for the parent's file ample time to appear if it were made too
    // early.
    for (int i = 0; i < 20; ++i)
        TextUpdate(32);
    EXPECT_TRUE(Downloaded(FileId(LANGUAGE_ENGLISH, 2)));
    EXPECT_FALSE(Downloaded(FileId(LANGUAGE_ENGLISH, 0)));
    EXPECT_EQ(decoded.calls, 0);
    // The arrival of the nested string is what lets the parent's file be requested, and Await then
    // runs until the callback has come.
    WriteFile(LANGUAGE_ENGLISH, 2, StrFileBuild({{2 * PER_FILE, L"inner"}}, 2 * PER_FILE, PER_FILE));
    Await(decoded);
    EXPECT_EQ(decoded.text, L"outer inner");
    EXPECT_TRUE(Downloaded(FileId(LANGUAGE_ENGLISH, 0)));
}

// Three levels use the same id. The innermost has no parameter and gives "<>", the next wraps it
// to "<<>>" and the outer one to "<<<>>>", so a level waiting for id 4 must not be mistaken for
// the level it waits on.
TEST_F(TextDecodeTest, AnItemWithTheIdOfItsNestedItemStillFinishes) {
    WriteStrings(LANGUAGE_ENGLISH, {{4, L"<%str1%>"}});
    EXPECT_EQ(Decode(TextEncodeArgs(4, TEXT_PARAM_SEG1, TextEncodeArgs(4, TEXT_PARAM_SEG1, TextEncode(4), TEXT_PARAM_END),
                                    TEXT_PARAM_END)),
              L"<<<>>>");
}

// The string is written by hand because TextEncode writes no key. The words are id 9, the key's
// digits, then the tag of num1 with the value 7.
TEST_F(TextDecodeTest, EncryptedStringsNeedTheServersKey) {
    const uint64_t key = 0x0123456789ABCDEFull;
    WriteStrings(LANGUAGE_ENGLISH, {{9, L"secret %num1%"}}, {{9, key}});
    TArray<wchar_t> keyed;
    keyed.Add(0x109);
    // The key as base-0x7F00 digits, most significant first.
    wchar_t digits[8];
    uint32_t count = 0;
    // Division yields the least significant digit first, so the digits are collected here and
    // added in reverse below. A 64-bit key needs at most five digits, which fits the array.
    for (uint64_t rest = key; rest; rest /= TEXT_VALUE_RADIX)
        digits[count++] = wchar_t(rest % TEXT_VALUE_RADIX + WORD_VALUE_BASE);
    // All digits but the last carry WORD_BIT_MORE; the word without it ends the key, and the next
    // word is read as a parameter tag.
    for (uint32_t i = count; i-- > 0;)
        keyed.Add(wchar_t(digits[i] | (i ? WORD_BIT_MORE : 0)));
    keyed.Add(0x101);
    keyed.Add(0x107);
    keyed.Add(0);
    ASSERT_EQ(TextValidateCoded(keyed.Ptr()), 1u);
    EXPECT_EQ(Decode(keyed.Ptr()), L"secret 7");
}

TEST_F(TextDecodeTest, PlaceholdersWithoutParametersOrNamesExpandToNothing) {
    // Names match whatever their case, so %STR1% finds str1. The unclosed %str3 takes the ']' with
    // it, which leaves the '[' without a partner and therefore a plain character.
    WriteStrings(LANGUAGE_ENGLISH, {{8, L"[%num2%|%bogus%|%STR1%|%str3]"}});
    EXPECT_EQ(Decode(TextEncodeArgs(8, TEXT_PARAM_STR1, L"x", TEXT_PARAM_END)), L"[||x|");
}

// The whole text is given up, not just the bad character, and the log shows the words in
// hexadecimal so that the invisible one, 001b here, can be found. A tab counts as a control
// character too.
TEST_F(TextDecodeTest, ControlCharactersInAStringEmptyTheResult) {
    WriteStrings(LANGUAGE_ENGLISH, {{10, L"bad \x1B here"}, {11, L"tab\there"}});
    CTestLogCapture log;
    EXPECT_EQ(Decode(TextEncode(10)), L"");
    EXPECT_TRUE(log.Has(L"Invalid string:"));
    EXPECT_TRUE(log.Has(L"0062 0061 0064 0020 001b 0020 0068 0065 "));
    EXPECT_EQ(Decode(TextEncode(11)), L"");
}

TEST_F(TextDecodeTest, IdsBeyondTheStringFilesShowAsEmpty) {
    CTestLogCapture log;
    // The files hold ids 0 to 63, so this is the first id past them.
    EXPECT_EQ(Decode(TextEncode(FILES * PER_FILE)), L"");
    EXPECT_TRUE(log.Has(L"Text: string 64 lies beyond the string files of language 0"));
    // Language 7 was not installed, and a string in it is empty as well.
    TextSetLanguage(7);
    EXPECT_EQ(Decode(TextEncode(1)), L"");
}

// Every id a decode finds no text for is reported once, as asked for by the function that started
// the decode; the ids that stand for no text, the empty text and an invalid string are none.
TEST_F(TextDecodeTest, StringsWithoutTextAreReportedMissingOnceWithTheirCaller) {
    // An id is reported once until this reset, so reports left by earlier tests would hide the
    // ones expected here.
    LogMissingTestReset();
    WriteStrings(LANGUAGE_ENGLISH, {{5, L"five"}});
    CTestLogCapture log(CTestLogCapture::WITH_MISSING_CONTENT);
    EXPECT_EQ(Decode(TextConcat(TextConcat(TextEncode(5), 6), FILES * PER_FILE)), L"five");
    // Id 6 comes up a second time and must not add another line.
    EXPECT_EQ(Decode(TextConcat(TextConcat(TextConcat(TextEncode(6), TEXTSTRS), TEXT_ID_EMPTY), TEXT_ID_INVALID)),
              L"");
    std::vector<std::wstring> missing;
    // The capture also holds other messages, such as the one about an id beyond the files, so the
    // reports are picked out by their prefix.
    for (const std::wstring& line : log.Lines()) {
        if (line.starts_with(L"Missing content: "))
            missing.push_back(line);
    }
    const std::wstring caller = L", asked for by std::wstring CTextTest::Decode(const wchar_t*)";
    // The id beyond the string files is known empty at once, before the file of id 6 is read.
    EXPECT_EQ(missing,
              (std::vector<std::wstring>{L"Missing content: text 64" + caller, L"Missing content: text 6" + caller}));
    LogMissingTestReset();
}

TEST_F(TextDecodeTest, CancelledDecodesCallNothing) {
    TestDecoded first;
    TestDecoded second;
    TextDecode(TextEncode(12), TestOnDecoded, &first);
    TextDecode(TextEncode(12), TestOnDecoded, &second);
    // Both requests use the same callback, so the data pointer decides which one is cancelled. The
    // string is still absent at this point, which keeps both of them waiting.
    TextCancelDecode(TestOnDecoded, &first);
    WriteStrings(LANGUAGE_ENGLISH, {{12, L"twelve"}});
    Await(second);
    EXPECT_EQ(second.text, L"twelve");
    EXPECT_EQ(first.calls, 0);
}

TEST_F(TextDecodeTest, ExpansionsThatMultiplyAreCutOff) {
    // Every level quotes its parameter eight times: 32 levels would need 8^32 characters.
    WriteStrings(LANGUAGE_ENGLISH, {{13, L"%str1%%str1%%str1%%str1%%str1%%str1%%str1%%str1%"}, {14, L"x"}});
    const wchar_t* coded = TextEncode(14);
    // The depth is exactly TEXT_NESTING_MAX, so the coded string itself is still valid and the
    // size limit is what stops it.
    for (uint32_t i = 0; i < TEXT_NESTING_MAX; ++i)
        coded = TextEncodeArgs(13, TEXT_PARAM_SEG1, coded, TEXT_PARAM_END);
    CTestLogCapture log;
    EXPECT_EQ(Decode(coded), L"");
    EXPECT_TRUE(log.Has(L"Text: decoded string cut at 65536 words"));
}
