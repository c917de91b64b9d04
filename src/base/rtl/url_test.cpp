/*
 * Checks address building, percent-encoding, search addresses, the refusal to open text that is no
 * web address, and server names, largely by comparing results with literal tables. The small
 * helpers at the top call one function each with a local buffer and return what it wrote as a
 * string, so a cut result shows up in a plain comparison. The language given to UrlSetLanguage is
 * shared state that lasts from one call to the next, so tests that expect a particular language
 * set it first. Fatal assertions go through EXPECT_ASSERTION, which names the condition that must
 * fail, and the encoder is also compared with Python's.
 */
#include "base/rtl/url.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "base/os/win32/ossysinfo.h"
#include "base/os/win32/osweb.h"
#include "testkit/death.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// Exclusive bound for the loops over languages, which therefore run from 0 through
// OS_LANGUAGE_RUSSIAN.
const int32_t LANGUAGES = OS_LANGUAGE_RUSSIAN + 1;

// `chars` is what UrlGet is told, not the real size of the buffer, so a test can ask for a cut
// address. It must not exceed 256.
std::string Get(uint32_t urlId, size_t chars = 256) {
    char buffer[256];
    UrlGet(urlId, chars, buffer);
    return buffer;
}

std::string Build(uint32_t urlId, const char* pageName) {
    char buffer[256];
    UrlBuild(urlId, pageName, sizeof(buffer), buffer);
    return buffer;
}

// The '#' filling makes a missing terminator visible: the returned string would then run on into
// the filling instead of ending after the encoded text.
std::string Encode(const std::string& text, size_t chars) {
    std::string buffer(chars, '#');
    UrlEncode(buffer.data(), text.c_str(), chars);
    return buffer.c_str();
}

// Allocates exactly what UrlEncodeSize asks for, so a size that is too small shows up as a cut
// result. The text is passed as a C string and ends at its first zero byte.
std::string Encode(const std::string& text) {
    return Encode(text, UrlEncodeSize(text.c_str()));
}

// UrlEncodeSearch takes the size before the buffer, whereas UrlEncode takes the buffer first and
// the size last.
std::string Search(const wchar_t* text, size_t chars = 1024) {
    std::string buffer(chars, '#');
    UrlEncodeSearch(text, chars, buffer.data());
    return buffer.c_str();
}

// `chars` counts wide characters, terminator included, and the filling serves the same purpose as
// in Encode.
std::wstring ServerName(uint32_t dnsBase, const wchar_t* prefix, uint32_t number, int32_t index, uint32_t flags,
                        size_t chars = 128) {
    std::wstring buffer(chars, L'#');
    DnsMakeServerName(dnsBase, prefix, number, index, chars, buffer.data(), flags);
    return buffer.c_str();
}

}  // namespace

// Valid and invalid languages alternate, so keeping the previous language cannot pass for the
// fallback: 11 comes right after French and must give /en, not /fr.
TEST(UrlLanguageTest, OutOfRangeLanguagesFallBackToEnglish) {
    struct Case {
        int32_t language;
        const char* expected;
    } cases[] = {
        {OS_LANGUAGE_FRENCH, "https://www.kestravel.example/fr"},
        {11, "https://www.kestravel.example/en"},
        {OS_LANGUAGE_RUSSIAN, "https://www.kestravel.example/ru"},
        {-5, "https://www.kestravel.example/en"},
        {OS_LANGUAGE_JAPANESE, "https://www.kestravel.example/jpn"},
        {LANGUAGE_INVALID, "https://www.kestravel.example/en"},
        {OS_LANGUAGE_KOREAN, "https://www.kestravel.example/kr"},
        {INT32_MAX, "https://www.kestravel.example/en"},
    };
    for (const Case& c : cases) {
        UrlSetLanguage(c.language);
        EXPECT_EQ(Get(URL_ID_HOME), c.expected) << c.language;
    }
}

// Rows with the same text in both columns must ignore the language. The others carry it in
// different forms: "en" on the home page, "en-us" in support addresses, and for account help a
// different last word as well, "account" against "konto".
TEST(UrlBuildTest, EveryKindInTwoLanguages) {
    struct Case {
        uint32_t urlId;
        const char* english;
        const char* german;
    } cases[] = {
        {URL_ID_HOME, "https://www.kestravel.example/en", "https://www.kestravel.example/de"},
        {URL_ID_NEWS, "https://www.kestravel.example/news/en", "https://www.kestravel.example/news/de"},
        {URL_ID_ACCOUNT, "https://account.kestravel.example/", "https://account.kestravel.example/"},
        {URL_ID_PASSWORD_RESET, "https://account.kestravel.example/password/reset",
         "https://account.kestravel.example/password/reset"},
        {URL_ID_HERALD_LATEST, "https://www.kestravel.example/herald/default.php?id=latest&lang=en",
         "https://www.kestravel.example/herald/default.php?id=latest&lang=de"},
        {URL_ID_HERALD_ART, "https://www.kestravel.example/herald/default.php?id=art&lang=en",
         "https://www.kestravel.example/herald/default.php?id=art&lang=de"},
        {URL_ID_FORUMS, "https://forums.kestravel.example/", "https://forums.kestravel.example/"},
        {URL_ID_SUPPORT, "https://support.kestravel.example/hc/en-us/", "https://support.kestravel.example/hc/de/"},
        {URL_ID_SUPPORT_REQUEST, "https://support.kestravel.example/hc/en-us/requests/new",
         "https://support.kestravel.example/hc/de/requests/new"},
        {URL_ID_WIKI, "https://wiki.kestravel.example/wiki/Main_Page", "https://wiki.kestravel.example/wiki/Main_Page"},
        {URL_ID_WIKI_SKILLS, "https://wiki.kestravel.example/wiki/Skills",
         "https://wiki.kestravel.example/wiki/Skills"},
        {URL_ID_ACCOUNT_HELP, "https://support.kestravel.example/hc/en-us/categories/account",
         "https://support.kestravel.example/hc/de/categories/konto"},
    };
    UrlSetLanguage(OS_LANGUAGE_ENGLISH);
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.urlId), c.english) << c.urlId;
    // Switching the language after every row has been built once shows that no address sticks to
    // the language it was first built in.
    UrlSetLanguage(OS_LANGUAGE_GERMAN);
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.urlId), c.german) << c.urlId;
}

// The two account ids must give the same address in every language tried, and the set collects the
// addresses of the five languages that have their own page.
TEST(UrlBuildTest, AccountHelpHasFivePagesOfItsOwnAndOneForTheRest) {
    std::set<std::string> own;
    for (int32_t language = 0; language < LANGUAGES; ++language) {
        UrlSetLanguage(language);
        std::string address = Get(URL_ID_ACCOUNT_SUPPORT);
        EXPECT_EQ(address, Get(URL_ID_ACCOUNT_HELP));
        bool hasOwn = language == OS_LANGUAGE_FRENCH || language == OS_LANGUAGE_GERMAN ||
                      language == OS_LANGUAGE_ITALIAN || language == OS_LANGUAGE_SPANISH ||
                      language == OS_LANGUAGE_JAPANESE;
        // The insertion reports false when an earlier language already gave the same address, so
        // this also proves that the five pages differ from one another.
        if (hasOwn)
            EXPECT_TRUE(own.insert(address).second) << language;
        else
            EXPECT_EQ(address, "https://support.kestravel.example/hc/en-us/categories/account") << language;
    }
    // None of the five may be the shared English page, which would otherwise pass the insertion
    // check once.
    EXPECT_EQ(own.count("https://support.kestravel.example/hc/en-us/categories/account"), 0u);
}

// Every row, in every language, is a web address the browser may be handed.
TEST(UrlBuildTest, EveryRowIsAWebAddressInEveryLanguage) {
    for (int32_t language = 0; language < LANGUAGES; ++language) {
        UrlSetLanguage(language);
        // Starts after URL_ID_NONE, which UrlGet refuses with an assertion, and stops before
        // URL_IDS, the first id past the table.
        for (uint32_t urlId = URL_ID_NONE + 1; urlId < URL_IDS; ++urlId) {
            std::string address = Get(urlId);
            // Widening byte by byte is enough here because it is correct for ASCII characters.
            EXPECT_TRUE(OsIsWebAddress(std::wstring(address.begin(), address.end()).c_str())) << urlId;
            // The bound lies well below the 255 characters that Get can return, so an address cut
            // by the buffer would fail here rather than go unnoticed.
            EXPECT_LT(address.size(), 200u) << urlId;
        }
    }
}

// A page name replaces the row's default page, Main_Page or Guilds, and an empty one keeps it.
// Colons and underscores in the name come through unescaped. French makes the language visible in
// the rows that depend on it.
TEST(UrlBuildTest, PageNames) {
    UrlSetLanguage(OS_LANGUAGE_FRENCH);
    struct Case {
        uint32_t urlId;
        const char* pageName;
        const char* expected;
    } cases[] = {
        {URL_ID_WIKI, "Game_link:Quest_3", "https://wiki.kestravel.example/wiki/Game_link:Quest_3"},
        {URL_ID_WIKI, "", "https://wiki.kestravel.example/wiki/Main_Page"},
        {URL_ID_WIKI_GUILDS, "Guild:Red_Dawn", "https://wiki.kestravel.example/wiki/Guild:Red_Dawn"},
        {URL_ID_WIKI_GUILDS, "", "https://wiki.kestravel.example/wiki/Guilds"},
        // Rows that take no page name but do not refuse one leave it out.
        {URL_ID_HOME, "x", "https://www.kestravel.example/fr"},
        {URL_ID_STORE, "x", "https://account.kestravel.example/store"},
        {URL_ID_HERALD_LORE, "x", "https://www.kestravel.example/herald/default.php?id=lore&lang=fr"},
        {URL_ID_ACCOUNT_HELP, "x", "https://support.kestravel.example/hc/fr/categories/compte"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Build(c.urlId, c.pageName), c.expected) << c.urlId << " " << c.pageName;
}

// The size includes the terminator: the English home address has 32 characters, so 33 holds it
// whole and 32 loses the final "n". Unlike the encoder's output, an address may be cut at any
// character, as "&lang" without its value shows.
TEST(UrlBuildTest, CutToTheBuffer) {
    UrlSetLanguage(OS_LANGUAGE_ENGLISH);
    struct Case {
        uint32_t urlId;
        size_t chars;
        const char* expected;
    } cases[] = {
        {URL_ID_HOME, 1, ""},
        {URL_ID_HOME, 5, "http"},
        {URL_ID_HOME, 33, "https://www.kestravel.example/en"},
        {URL_ID_HOME, 32, "https://www.kestravel.example/e"},
        {URL_ID_FORUMS, 9, "https://"},
        {URL_ID_ACCOUNT_HELP, 9, "https://"},
        {URL_ID_HERALD_LATEST, 64, "https://www.kestravel.example/herald/default.php?id=latest&lang"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(c.urlId, c.chars), c.expected) << c.urlId << " " << c.chars;
}

// This test must not call UrlSetLanguage, since the later checks rely on the language still being
// unset.
TEST(UrlBuildTest, BadArgumentsAreFatal) {
    char buffer[256];
    EXPECT_ASSERTION(UrlGet(URL_ID_NONE, 256, buffer), "urlId != URL_ID_NONE");
    EXPECT_ASSERTION(UrlGet(URL_IDS, 256, buffer), "urlId < arrsize(s_urls)");
    // A null page name is fatal, while an empty one is the normal way to ask for the default page.
    EXPECT_ASSERTION(UrlBuild(URL_ID_WIKI, nullptr, 256, buffer), "pageName");
    EXPECT_ASSERTION(UrlGet(URL_ID_WIKI, 0, buffer), "chars > 0");
    EXPECT_ASSERTION(UrlGet(URL_ID_WIKI, 256, nullptr), "buffer");
    // Nothing has set the language in the death tests' fresh processes.
    EXPECT_ASSERTION(UrlGet(URL_ID_HOME, 256, buffer), "LANGUAGE_INVALID != language");
    // Home, support and account help each use the language differently, so each is checked for
    // refusing to build without one.
    EXPECT_ASSERTION(UrlGet(URL_ID_SUPPORT, 256, buffer), "LANGUAGE_INVALID != language");
    EXPECT_ASSERTION(UrlGet(URL_ID_ACCOUNT_HELP, 256, buffer), "LANGUAGE_INVALID != language");
    // Rows that use no language build without one.
    EXPECT_EXIT((UrlGet(URL_ID_ACCOUNT, 256, buffer), UrlGet(URL_ID_FORUMS, 256, buffer),
                 UrlGet(URL_ID_WIKI, 256, buffer), exit(0)),
                ::testing::ExitedWithCode(0), "");
}

TEST(UrlBuildTest, PageNameForARowThatTakesNoneIsFatal) {
    // Setting a language first rules out the unset-language assertion as the cause of death for
    // the rows that depend on it.
    UrlSetLanguage(OS_LANGUAGE_ENGLISH);
    char buffer[256];
    for (uint32_t urlId : {URL_ID_HERALD_LATEST, URL_ID_FORUMS, URL_ID_SUPPORT_REQUEST})
        EXPECT_ASSERTION(UrlBuild(urlId, "Page", 256, buffer), "!pageName[0]");
}

// Letters, digits and the underscore stay, a space becomes '+', and other bytes become '%' with
// two uppercase hex digits. The last row holds the neighbours of the letter ranges: '@' and '['
// enclose A to Z, '`' and '{' enclose a to z. Bytes from 0x80 up would go wrong if a signed char
// were used as an index or a number.
TEST(UrlEncodeTest, Bytes) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"a b_c/\xC3\xA9", "a+b_c%2F%C3%A9"},
        {"", ""},
        {"AZaz09_", "AZaz09_"},
        {"  ", "++"},
        {"-.~", "%2D%2E%7E"},
        {"%+&=?#", "%25%2B%26%3D%3F%23"},
        {"\x01\x1F\x7F\x80\xFF", "%01%1F%7F%80%FF"},
        {"@[`{", "%40%5B%60%7B"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.text), c.expected) << c.text;
}

// The size allows three characters per byte plus the terminator: 3 * 3 + 1 = 10 for "abc" and 1
// for the empty text.
TEST(UrlEncodeTest, SizeCoversTheWorstCase) {
    EXPECT_EQ(UrlEncodeSize(""), 1u);
    EXPECT_EQ(UrlEncodeSize("abc"), 10u);
    // A slash always needs an escape, so 100 of them fill the 301 characters completely,
    // terminator included.
    std::string escapes(100, '/');
    std::string expected;
    for (int n = 0; n < 100; ++n)
        expected += "%2F";
    EXPECT_EQ(Encode(escapes), expected);
}

// Output stops before what does not fit, never in the middle of an escape.
TEST(UrlEncodeTest, CutToTheBuffer) {
    // "%C3" needs 4 characters with its terminator, so 3 give nothing, 6 still give one escape and
    // 7 give both. With "a/b" and 4, the 'b' would fit after the 'a', but output ends at the first
    // thing that does not fit instead of skipping it.
    struct Case {
        std::string text;
        size_t chars;
        std::string expected;
    } cases[] = {
        {"abc", 1, ""},         {"abc", 3, "ab"},       {"a b", 3, "a+"},          {"\xC3\xA9", 3, ""},
        {"\xC3\xA9", 4, "%C3"}, {"\xC3\xA9", 6, "%C3"}, {"\xC3\xA9", 7, "%C3%A9"}, {"a/b", 4, "a"},
        {"a/b", 5, "a%2F"},     {"a/b", 6, "a%2Fb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Encode(c.text, c.chars), c.expected) << c.text << " " << c.chars;
    char buffer[4];
    // A size of zero leaves no room even for the terminator, so it is fatal instead of giving an
    // empty result.
    EXPECT_ASSERTION(UrlEncode(buffer, "a", 0), "chars");
}

// Python's decoder gives back every byte, and its encoder agrees once the three characters it
// keeps but the table escapes ('-', '.', '~') are escaped too.
TEST(UrlEncodeTest, AgreesWithPython) {
    // Zero is left out because the encoder takes a C string and would stop there.
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte)
        everyByte += char(byte);
    const std::string texts[] = {everyByte, "a b_c/\xC3\xA9", "Skills for profession 3", TestRandomBytes(300, 7)};
    std::string input;
    std::string expected;
    // Taken by value because the loop below changes the text.
    for (std::string text : texts) {
        for (char& ch : text) {
            // A zero among the random bytes would end the encoder's input early while the hex text
            // still held the rest, and the two would no longer match.
            if (!ch)
                ch = 'x';
        }
        std::string encoded = Encode(text);
        // The plain text travels as hex so that spaces and newlines in it cannot disturb the line
        // format. The encoded text contains no whitespace either, so Python's split finds exactly
        // two fields.
        input += TestHex(text) + " " + encoded + "\n";
        expected += encoded + "\n";
    }
    // Python turns '+' back into a space before decoding, as unquote_to_bytes leaves it alone; a
    // real plus sign arrives as %2B and is not affected. The script uses double quotes throughout
    // because the shell has it in single quotes.
    LinuxResult python =
        LinuxRun({"python3"},
                 "python3 -c '\n"
                 "import sys, urllib.parse\n"
                 "for line in sys.stdin:\n"
                 "    text, ours = line.split()\n"
                 "    text = bytes.fromhex(text)\n"
                 "    assert urllib.parse.unquote_to_bytes(ours.replace(\"+\", \" \")) == text, ours\n"
                 "    theirs = urllib.parse.quote_plus(text, safe=\"_\")\n"
                 "    print(theirs.replace(\"-\", \"%2D\").replace(\".\", \"%2E\").replace(\"~\", \"%7E\"))\n"
                 "'",
                 input);
    // A failed assertion in the script ends it with a non-zero code, and its error output then
    // shows the encoded text at fault.
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(python.out, expected);
}

// Wide text is turned into UTF-8 before it is escaped, so U+65E5 comes out as the three escapes
// %E6%97%A5.
TEST(UrlEncodeSearchTest, WikiSearchAddresses) {
    struct Case {
        const wchar_t* text;
        std::string expected;
    } cases[] = {
        {L"a b_c/\u00E9", "https://wiki.kestravel.example/wiki/?search=a+b_c%2F%C3%A9"},
        {L"Ice Spear", "https://wiki.kestravel.example/wiki/?search=Ice+Spear"},
        {L"\u65E5\u672C", "https://wiki.kestravel.example/wiki/?search=%E6%97%A5%E6%9C%AC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Search(c.text), c.expected);
    // Here the buffer cuts the fixed part of the address: 40 characters hold 39 and the
    // terminator, which ends inside "?search=".
    EXPECT_EQ(Search(L"Ice Spear", 40), "https://wiki.kestravel.example/wiki/?se");
    EXPECT_ASSERTION(Search(L""), "searchText[0]");
}

// The search part holds 255 characters and ends with a whole escape.
TEST(UrlEncodeSearchTest, LongTextsAreCut) {
    // The 255 characters include the 8 of "?search=", which leaves 247 for the encoded text.
    const std::string base = "https://wiki.kestravel.example/wiki/?search=";
    std::string letters = Search(std::wstring(300, L'a').c_str());
    EXPECT_EQ(letters, base + std::string(247, 'a'));
    std::string accents = Search(std::wstring(300, L'\u00E9').c_str());
    // Each accented letter takes 6 characters, so 41 of them use 246 and the one left over cannot
    // hold another escape.
    std::string expected = base;
    for (int n = 0; n < 41; ++n)
        expected += "%C3%A9";
    EXPECT_EQ(accents, expected);
    // The cut may fall inside a character, but not inside an escape.
    std::string mixed = Search((L"aa" + std::wstring(300, L'\u00E9')).c_str());
    // Two letters and 40 accents use 242 of the 247. The 5 left take the first escape of the next
    // accent but not its second.
    expected = base + "aa";
    for (int n = 0; n < 40; ++n)
        expected += "%C3%A9";
    EXPECT_EQ(mixed, expected + "%C3");
}

TEST(UrlOpenTest, OnlyWebAddressesAreOpened) {
    CTestLogCapture log;
    UrlOpenText("file:///C:/windows/system32/notepad.exe");
    UrlOpenText("C:\\windows\\notepad.exe");
    UrlOpenTextW(L"javascript:alert(1)");
    UrlOpenTextW(L"http://");
    EXPECT_TRUE(log.Has(L"Os: not opening 'file:///C:/windows/system32/notepad.exe', which is not a web address"));
    EXPECT_TRUE(log.Has(L"Os: not opening 'C:\\windows\\notepad.exe', which is not a web address"));
    EXPECT_TRUE(log.Has(L"Os: not opening 'javascript:alert(1)', which is not a web address"));
    EXPECT_TRUE(log.Has(L"Os: not opening 'http://', which is not a web address"));
    // One line per refused address and nothing else.
    EXPECT_EQ(log.Lines().size(), 4u);
    // Empty text is a caller's error and fatal, unlike unsuitable text, which is logged and
    // ignored.
    EXPECT_ASSERTION(UrlOpenText(""), "url[0]");
    EXPECT_ASSERTION(UrlOpenTextW(L""), "url[0]");
    EXPECT_ASSERTION(UrlOpen(URL_ID_NONE), "urlId != URL_ID_NONE");
}

// Index 1 is left out of the name unless DNS_FLAG_INDEX asks for it, while other indexes, 0
// included, are written. DNS_FLAG_FQDN adds the closing dot. Because the index text is cut to two
// characters, indexes 12 and 123 give the same name. The number is unsigned and written in full.
TEST(DnsMakeServerNameTest, Names) {
    struct Case {
        uint32_t dnsBase;
        const wchar_t* prefix;
        uint32_t number;
        int32_t index;
        uint32_t flags;
        const wchar_t* expected;
    } cases[] = {
        {0, L"Auth", 1, 1, 0, L"Auth1.kestravel.example"},
        {0, L"Auth", 1, 1, DNS_FLAG_FQDN, L"Auth1.kestravel.example."},
        {0, L"Auth", 1, 12, 0, L"Auth1.12.kestravel.example"},
        {0, L"Auth", 1, 1, DNS_FLAG_INDEX, L"Auth1.1.kestravel.example"},
        {0, L"Auth", 1, 1, DNS_FLAG_FQDN | DNS_FLAG_INDEX, L"Auth1.1.kestravel.example."},
        {0, L"File", 3, 0, 0, L"File3.0.kestravel.example"},
        {0, L"File", 3, 7, DNS_FLAG_FQDN, L"File3.7.kestravel.example."},
        // The index text has room for two characters.
        {0, L"File", 2, 123, 0, L"File2.12.kestravel.example"},
        {0, L"File", 2, 99999, 0, L"File2.99.kestravel.example"},
        {0, L"File", 2, -7, 0, L"File2.-7.kestravel.example"},
        {0, L"File", 2, -12, 0, L"File2.-1.kestravel.example"},
        {1, L"File", 2, 1, 0, L"File2.kestravel-alt.example"},
        {1, L"Auth", 4294967295u, 1, DNS_FLAG_FQDN, L"Auth4294967295.kestravel-alt.example."},
        {0, L"", 0, 1, 0, L"0.kestravel.example"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ServerName(c.dnsBase, c.prefix, c.number, c.index, c.flags), c.expected) << c.expected;
}

// "Auth1.kestravel.example" has 23 characters, so a size of 24 silently drops the closing dot that
// DNS_FLAG_FQDN asks for, and 25 keeps it.
TEST(DnsMakeServerNameTest, CutToTheBuffer) {
    EXPECT_EQ(ServerName(0, L"Auth", 1, 1, 0, 5), L"Auth");
    EXPECT_EQ(ServerName(0, L"Auth", 1, 1, 0, 1), L"");
    EXPECT_EQ(ServerName(0, L"Auth", 1, 1, DNS_FLAG_FQDN, 24), L"Auth1.kestravel.example");
    EXPECT_EQ(ServerName(0, L"Auth", 1, 1, DNS_FLAG_FQDN, 25), L"Auth1.kestravel.example.");
    wchar_t buffer[16];
    // Bases 0 and 1 are valid, as the names above show, so 2 is the first one out of range.
    EXPECT_ASSERTION(DnsMakeServerName(2, L"Auth", 1, 1, 16, buffer, 0), "(unsigned)dnsBase < arrsize(s_dnsBaseNames)");
}
