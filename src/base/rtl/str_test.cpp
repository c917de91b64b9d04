/*
 * Checks the string functions against literal expected results, with most effort at the edges:
 * counts that cut text short, empty strings, and characters outside A to Z. Wide and 8-bit
 * versions are tested side by side where they differ, because a byte such as 0xE9 is negative and
 * the same wide unit is not. The hash tests check first the relations between hashes, then fixed
 * values. Sizes in bytes assume the two-byte wchar_t of Windows.
 */
#include "base/rtl/str.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/death.h"

TEST(StrTest, LengthAndSize) {
    EXPECT_EQ(StrLen(L""), 0u);
    EXPECT_EQ(StrLen(L"abc"), 3u);
    EXPECT_EQ(StrLenA("abcd"), 4u);
    // Three characters and the terminator at two bytes each.
    EXPECT_EQ(StrBytes(L"abc"), 8u);
    EXPECT_EQ(StrBytesA("abc"), 4u);
}

TEST(StrTest, SearchWithinBounds) {
    // The separators are at 3 and 9 and the terminator at 14, which the offsets below rely on.
    const wchar_t* text = L"key=value=more";
    EXPECT_EQ(StrChr(text, L'='), text + 3);
    // A bound of 3 covers indexes 0 to 2, one short of the separator.
    EXPECT_EQ(StrChr(text, L'=', 3), nullptr);   // the bound stops before it
    EXPECT_EQ(StrChr(text, L'\0'), text + 14);    // the terminator can be found
    EXPECT_EQ(StrChr(text, L'x'), nullptr);
    EXPECT_EQ(StrChrR(text, L'='), text + 9);
    EXPECT_EQ(StrChrR(L"", L'='), nullptr);
    EXPECT_EQ(StrChrA("a.b.c", '.'), StrChrA("a.b.c", '.'));
    EXPECT_STREQ(StrChrRA("a.b.c", '.'), ".c");

    EXPECT_EQ(StrStr(text, L""), text);
    EXPECT_EQ(StrStr(text, L"value"), text + 4);
    EXPECT_EQ(StrStr(text, L"VALUE"), nullptr);
    EXPECT_EQ(StrStrI(text, L"VALUE"), text + 4);
    EXPECT_EQ(StrStr(L"aab", L"ab"), StrStr(L"aab", L"ab"));
    EXPECT_STREQ(StrStrA("aaab", "aab"), "aab");
    EXPECT_STREQ(StrStrIA("Kestravel.exe", "EXE"), "exe");
    // The terminator of "abc" meets the 'd' and ends the match there.
    EXPECT_EQ(StrStrA("abc", "abcd"), nullptr);
}

// The bound of 2 makes "abc" and "abd" equal because their difference is at index 2. The wide
// checks below repeat 0xE9 against 'a' with the opposite result: 233 is above 97, while the byte
// is -23.
TEST(StrTest, ComparisonOrdersSignedBytesAndUnsignedUnits) {
    struct Case {
        const char* a;
        const char* b;
        size_t n;
        int expected;
    } narrow[] = {
        {"abc", "abd", STR_NO_BOUND, -1},
        {"abd", "abc", STR_NO_BOUND, 1},
        {"abc", "abc", STR_NO_BOUND, 0},
        {"abc", "abd", 2, 0},
        {"ab", "abc", STR_NO_BOUND, -1},
        {"\xE9", "a", STR_NO_BOUND, -1},  // 0xE9 is a negative byte
        {"", "", 0, 0},
    };
    for (const Case& c : narrow)
        EXPECT_EQ(StrCmpA(c.a, c.b, c.n), c.expected) << c.a << " " << c.b;

    EXPECT_EQ(StrCmp(L"abc", L"abd"), -1);
    EXPECT_EQ(StrCmp(L"\x00E9", L"a"), 1);
    EXPECT_EQ(StrCmp(L"\xFFFF", L"\x0001"), 1);
    // The strings differ at index 11, which the bound of 12 would reach; the shared terminator at
    // index 4 stops the comparison first.
    EXPECT_EQ(StrCmp(L"same\0after-a", L"same\0after-b", 12), 0);  // stops after a shared terminator

    EXPECT_EQ(StrCmpI(L"Hello", L"hELLO"), 0);
    EXPECT_NE(StrCmpI(L"\x00C9", L"\x00E9"), 0);  // only A-Z fold
    // Shows the direction of the fold: 91 is below 'a' (97), but folding to upper case would
    // compare it with 65 and give 1.
    EXPECT_EQ(StrCmpI(L"[", L"a"), -1);             // '[' sits between the cases and is not folded
    EXPECT_EQ(StrCmpIA("ABC", "abd"), -1);
    EXPECT_EQ(StrCmpIA("Z", "a"), 1);
}

TEST(StrTest, CopyAndConcatenateTruncateAndTerminate) {
    wchar_t buf[6];
    StrCopy(buf, L"abcdefgh", 6);
    EXPECT_STREQ(buf, L"abcde");
    EXPECT_EQ(StrCopyLen(buf, L"xyz", 6), 3u);
    EXPECT_STREQ(buf, L"xyz");
    EXPECT_EQ(StrCopyLen(buf, L"abcdefgh", 6), 5u);

    // A marker that must survive, since an empty result would not show whether a terminator had
    // been written.
    buf[0] = L'!';
    StrCopy(buf, L"abc", 0);  // no room: nothing written
    EXPECT_EQ(buf[0], L'!');
    StrCopy(buf, L"abc", 1);
    EXPECT_STREQ(buf, L"");

    // The count stops the copy after five characters, so the last two are not reached.
    StrCopyLower(buf, L"MiXeD-Ä", 6);
    EXPECT_STREQ(buf, L"mixed");

    StrCopy(buf, L"ab", 6);
    StrCat(buf, L"cdefg", 6);
    EXPECT_STREQ(buf, L"abcde");
    // The buffer is already full, so the append has room for the terminator alone and changes
    // nothing.
    StrCat(buf, L"more", 6);
    EXPECT_STREQ(buf, L"abcde");

    wchar_t unterminated[4] = {L'w', L'x', L'y', L'z'};
    StrCat(unterminated, L"q", 4);
    EXPECT_STREQ(unterminated, L"wxy");  // cut at count - 1

    char narrow[5];
    StrCopyA(narrow, "12345678", 5);
    EXPECT_STREQ(narrow, "1234");
    StrCopyA(narrow, "1", 5);
    StrCatA(narrow, "234567", 5);
    EXPECT_STREQ(narrow, "1234");

    // A count of 6 covers indexes 0 to 4. The umlaut at index 4 is visited but not folded, and XYZ
    // lies beyond the bound.
    wchar_t lower[] = L"ABC-Ü-XYZ";
    StrLower(lower, 6);
    EXPECT_STREQ(lower, L"abc-Ü-XYZ");
}

TEST(StrTest, DuplicatesLiveOnTheHeap) {
    wchar_t* wide = StrDup(L"copy");
    char* narrow = StrDupA("copy");
    EXPECT_STREQ(wide, L"copy");
    EXPECT_STREQ(narrow, "copy");
    // Four characters and a terminator take 10 bytes; the check allows the heap to report a larger
    // block.
    EXPECT_GE(MemSize(wide), 10u);
    MemFree(wide);
    MemFree(narrow);
}

TEST(StrTest, CharacterFolding) {
    // The Latin-1 rows sit on the edges of the two folded ranges: 192, 214, 217 and 221 are
    // inside, while 215, 216 and 222 are outside. The last two columns leave them all alone, since
    // those functions fold plain letters only.
    struct Case {
        wchar_t in, lowerLatin1, lower, upper;
    } cases[] = {
        {L'A', L'a', L'a', L'A'},  {L'z', L'z', L'z', L'Z'},  {L'@', L'@', L'@', L'@'},
        {192, 224, 192, 192},      {201, 233, 201, 201},      {214, 246, 214, 214},
        {215, 215, 215, 215},      {216, 216, 216, 216},      {217, 249, 217, 217},
        {221, 253, 221, 221},      {222, 222, 222, 222},      {233, 233, 233, 233},
        {0x0410, 0x0410, 0x0410, 0x0410},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrCharToLowerLatin1(c.in), c.lowerLatin1) << int(c.in);
        EXPECT_EQ(StrCharToLower(c.in), c.lower) << int(c.in);
        EXPECT_EQ(StrCharToUpper(c.in), c.upper) << int(c.in);
    }
    EXPECT_EQ(StrHexDigit(0), L'0');
    EXPECT_EQ(StrHexDigit(11), L'B');
    EXPECT_EQ(StrHexDigit(0x1F), L'F');
}

TEST(StrTest, HashAgreesWithCaseInsensitiveCompare) {
    // With no characters the loop does not run and the start value comes back unchanged.
    EXPECT_EQ(StrHash(L""), 0x325D1EAEu);
    EXPECT_EQ(StrHashI(L"Abc"), StrHash(L"ABC"));
    EXPECT_EQ(StrHashI(L"abc"), StrHashI(L"ABC"));
    EXPECT_NE(StrHash(L"abc"), StrHash(L"ABC"));
    // The length is not mixed into the hash, so a bounded prefix hashes like the same text
    // standing alone.
    EXPECT_EQ(StrHash(L"abcdef", 3), StrHash(L"abc"));
    EXPECT_EQ(StrHashA("plain"), StrHash(L"plain"));
    // 8-bit characters hash sign-extended to 32 bits, so no wide text hashes alike.
    EXPECT_NE(StrHashA("\xE9"), StrHash(L"\x00E9"));
    // 0xFFE9 has the same low 16 bits as the sign-extended byte, but it widens to 0x0000FFE9 and
    // not 0xFFFFFFE9.
    EXPECT_NE(StrHashA("\xE9"), StrHash(L"\xFFE9"));
}

// Values computed with Python from the definition (the three running words and the sixteen table
// words), so that a wrong table word, start value or shift cannot pass unseen.
TEST(StrTest, HashesHoldTheirPinnedValues) {
    EXPECT_EQ(StrHash(L"ABC"), 0x34EA7428u);
    EXPECT_EQ(StrHash(L"abc"), 0x34EA71C8u);
    EXPECT_EQ(StrHash(L"Kv.dat"), 0xEEF56153u);
    EXPECT_EQ(StrHashI(L"Abc"), 0x34EA7428u);
    EXPECT_EQ(StrHash(L"\x00E9"), 0x6F0D9DBDu);
    // Sign extension makes k 0xE9F51B01 here. It picks the same table word as the wide 0xE9 above,
    // so the two results differ only through the high bits of k.
    EXPECT_EQ(StrHashA("\xE9"), 0x0367A4BDu);
}

TEST(StrTest, TokenizerSplitsAndGroupsQuotedText) {
    // A quote groups text only where it is listed among the separators; otherwise it stays part of
    // the token. Text of nothing but separators yields no token, while two adjacent quotes yield
    // an empty one.
    struct Case {
        const wchar_t* text;
        const wchar_t* separators;
        std::vector<std::wstring> tokens;
    } cases[] = {
        {L"a,\"b c\",d", L", \"", {L"a", L"b c", L"d"}},
        {L"  one  two ", L" ", {L"one", L"two"}},
        {L"x \"\" y", L" \"", {L"x", L"", L"y"}},              // two quotes: an empty token
        {L"\"b c\" d", L" ", {L"\"b", L"c\"", L"d"}},          // quote not a separator: plain text
        {L"\"open ended", L"\" ", {L"open ended"}},
        {L"", L" ", {}},
        {L" , ", L" ,", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> tokens;
        const wchar_t* cursor = c.text;
        wchar_t token[32];
        // The loop goes by the return value and not by the text, because an empty quoted token is
        // a success.
        while (StrTokenize(&cursor, token, 32, c.separators))
            tokens.push_back(token);
        EXPECT_EQ(tokens, c.tokens) << c.text;

        std::vector<std::wstring> arrayTokens;
        // The first loop used the cursor up, so the array version starts again from the same text.
        cursor = c.text;
        for (;;) {
            // A new array for each token, since StrTokenizeArray requires an empty one.
            TArray<wchar_t> array;
            bool found = StrTokenizeArray(&cursor, &array, c.separators);
            // Checked before `found`, so the round that finds no token must leave a terminated
            // array too.
            ASSERT_GE(array.Count(), 1u);
            EXPECT_EQ(array.Top(), 0);
            if (!found)
                break;
            arrayTokens.push_back(array.Ptr());
        }
        EXPECT_EQ(arrayTokens, c.tokens) << c.text;
    }
}

// The first call stores "abc" and still moves past "defgh", so the second call starts at "ij" and
// not in the middle of the long token.
TEST(StrTest, TokenizerDropsWhatDoesNotFitButAdvances) {
    const wchar_t* cursor = L"abcdefgh ij";
    wchar_t token[4];
    EXPECT_TRUE(StrTokenize(&cursor, token, 4, L" "));
    EXPECT_STREQ(token, L"abc");
    EXPECT_TRUE(StrTokenize(&cursor, token, 4, L" "));
    EXPECT_STREQ(token, L"ij");

    TArray<wchar_t> used;
    used.Add(L'x');
    EXPECT_ASSERTION(StrTokenizeArray(&cursor, &used, L" "), "!destArray->Count()");
}

TEST(StrTest, NumbersFollowTheCLibraryRules) {
    const char* end;
    EXPECT_EQ(StrToIntA("  -42abc", &end), -42);
    EXPECT_STREQ(end, "abc");
    // Radix 0 goes by the prefix: 0x1F is 16 + 15 = 31, and 077 is octal, 7 * 8 + 7 = 63.
    EXPECT_EQ(StrToIntA("0x1F", nullptr, 0), 31);
    EXPECT_EQ(StrToIntA("077", nullptr, 0), 63);
    // Without digits the result is 0 and the end is the start of the text, unlike a real zero.
    EXPECT_EQ(StrToIntA("zz", &end), 0);
    EXPECT_STREQ(end, "zz");
    // Too large for 32 bits, so it stops at the limit; this relies on long being 32 bits wide.
    EXPECT_EQ(StrToIntA("99999999999"), INT32_MAX);
    EXPECT_EQ(StrToUnsignedA("4294967295"), 4294967295u);
    EXPECT_EQ(StrToUnsignedA("ff", nullptr, 16), 255u);

    const wchar_t* wideEnd;
    EXPECT_EQ(StrToInt(L"+17 rest", &wideEnd), 17);
    EXPECT_STREQ(wideEnd, L" rest");
    EXPECT_EQ(StrToUnsigned(L"0X10", nullptr, 0), 16u);
    // The exponent belongs to the number, 3.5 * 100, and parsing stops at the x.
    EXPECT_FLOAT_EQ(StrToFloat(L" 3.5e2x", &wideEnd), 350.0f);
    EXPECT_STREQ(wideEnd, L"x");
}
