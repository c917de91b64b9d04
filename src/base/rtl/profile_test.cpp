/*
 * Writes small INI texts to scratch files, loads them into a profile and checks what the getters,
 * the enumerators and the saved file give back. Text goes through Iconv or Utf16 to become
 * UTF-16LE bytes, then through ProfileOf, which writes the files and adds them in order; the first
 * lookup or enumeration after that parses them. Conversion complaints and refused files are
 * checked through the log capture in the fixture.
 */
#include "base/rtl/profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/logcapture.h"
#include "testkit/linux.h"

namespace {

// `utf8` as iconv writes it in UTF-16LE; a leading U+FEFF in the UTF-8 becomes the mark FF FE.
std::string Iconv(const std::string& utf8) {
    // Naming the byte order in the target encoding keeps iconv from adding a mark of its own,
    // which is what lets a test build an unmarked file.
    LinuxResult result = LinuxRun({"libc-bin"}, "iconv -f UTF-8 -t UTF-16LE", utf8);
    // The ASSERT_ macros return without a value and so cannot stand in a function returning a
    // string; a failed conversion is reported here and the test goes on.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

// U+FEFF in UTF-8. As a std::string it can be joined to the literals that follow it with +.
const std::string BOM = "\xEF\xBB\xBF";

// The UTF-16LE bytes of `text`, with the mark.
std::string Utf16(const std::wstring& text) {
    // wchar_t is 16 bits and little-endian on Windows, so the string's memory is already the
    // file's content: U+FEFF gives FF FE, and an empty `text` gives a file of two bytes.
    std::wstring marked = L"\xFEFF" + text;
    return std::string(reinterpret_cast<const char*>(marked.data()), marked.size() * sizeof(wchar_t));
}

HProfile ProfileOf(const std::vector<std::string>& files) {
    HProfile profile = ProfileCreate();
    for (size_t i = 0; i < files.size(); ++i) {
        std::wstring path = TestScratchFile(L"profile" + std::to_wstring(i) + L".ini");
        TestWriteFile(path, files[i]);
        EXPECT_TRUE(ProfileAddFile(profile, path.c_str()));
    }
    return profile;
}

// The default is a text no test file contains, so a missing, null or empty value shows up as
// "<default>" in a comparison. Returning a std::wstring copies the answer, which then no longer
// depends on the value staying in the profile.
std::wstring Get(HProfile profile, const wchar_t* section, const wchar_t* key, uint32_t index = 0) {
    const wchar_t* value = ProfileGetString(profile, section, key, L"<default>", index);
    return value;
}

// Copies the names out before the enumerator is closed. A section that does not exist gives an
// empty vector, the same as one without keys.
std::vector<std::wstring> Keys(HProfile profile, const wchar_t* section) {
    std::vector<std::wstring> keys;
    HProfKeyEnum enumerator = ProfileKeyEnumCreate(profile, section);
    while (const wchar_t* key = ProfileKeyEnumNext(enumerator))
        keys.push_back(key);
    HandleClose(enumerator);
    return keys;
}

// Google Test builds a new fixture object for each test, so each test has its own capture.
class ProfileTest : public ::testing::Test {
protected:
    CTestLogCapture m_log;
};

}  // namespace

TEST_F(ProfileTest, IconvFilesWithTheMarkParseAndTheGettersConvert) {
    HProfile profile = ProfileOf({Iconv(BOM +
                                        "; a comment first\r\n"
                                        "[General]\r\n"
                                        "Name = Kestravel  ; and a comment\r\n"
                                        "Number=0x10\r\n"
                                        "Octal=010\r\n"
                                        "Negative= -5\r\n"
                                        "Ratio=2.5\r\n"
                                        "Trailing=12ab\r\n"
                                        "Letters=abc\r\n"
                                        "[Strings]\n"
                                        "Greeting=caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\n")});
    // This first lookup parses the file. The white space around the value and the comment after it
    // are not part of the answer.
    EXPECT_EQ(Get(profile, L"General", L"Name"), L"Kestravel");
    // The UTF-8 bytes C3 A9 come back as U+00E9, E6 97 A5 as U+65E5 and E6 9C AC as U+672C. This
    // section also ends its lines with LF alone, unlike the one before it.
    EXPECT_EQ(Get(profile, L"Strings", L"Greeting"), L"caf\xE9 \x65E5\x672C");
    EXPECT_EQ(ProfileGetInt(profile, L"General", L"Number", 0, 0), 16);
    EXPECT_EQ(ProfileGetInt(profile, L"General", L"Octal", 0, 0), 8);
    EXPECT_EQ(ProfileGetInt(profile, L"General", L"Negative", 0, 0), -5);
    EXPECT_EQ(ProfileGetUnsigned(profile, L"General", L"Number", 0, 0), 16u);
    // 2.5 has an exact binary form, so comparing for equality is sound.
    EXPECT_EQ(ProfileGetFloat(profile, L"General", L"Ratio", 0, 0), 2.5f);
    EXPECT_EQ(ProfileGetInt(profile, L"General", L"Missing", 7, 0), 7);
    // Must stay ahead of the lookups below, which log on purpose: neither a clean conversion nor a
    // missing key may log anything.
    EXPECT_TRUE(m_log.Lines().empty());

    // The conversion stops at 'a' and keeps 12; the default 7 would show that the value had been
    // thrown away.
    EXPECT_EQ(ProfileGetInt(profile, L"General", L"Trailing", 7, 0), 12);
    EXPECT_TRUE(m_log.Has(L"The profile string [General]:Trailing:'12ab' contains trailing non-whitespace characters."));
    EXPECT_EQ(ProfileGetInt(profile, L"General", L"Letters", 7, 0), 7);
    EXPECT_TRUE(m_log.Has(L"The profile string [General]:Letters:'abc' is not a valid integer."));
    // Each type has its own message, and a default different from the one before shows that the
    // answer comes from this call.
    EXPECT_EQ(ProfileGetUnsigned(profile, L"General", L"Letters", 8, 0), 8u);
    EXPECT_TRUE(m_log.Has(L"The profile string [General]:Letters:'abc' is not a valid unsigned integer."));
    EXPECT_EQ(ProfileGetFloat(profile, L"General", L"Letters", 1.5f, 0), 1.5f);
    EXPECT_TRUE(m_log.Has(L"The profile string [General]:Letters:'abc' is not a valid float."));
    HandleClose(profile);
}

TEST_F(ProfileTest, AFileWithoutTheMarkIsRefused) {
    HProfile profile = ProfileOf({Iconv("[General]\r\nName=unmarked\r\n"), Iconv(BOM + "[Other]\r\nKey=marked\r\n")});
    // ProfileOf has already seen both files added successfully: the mark is checked when this
    // lookup parses them, not when they are opened. Refusing the first file does not stop the
    // second.
    EXPECT_EQ(Get(profile, L"General", L"Name"), L"<default>");
    EXPECT_EQ(Get(profile, L"Other", L"Key"), L"marked");
    EXPECT_TRUE(m_log.Has(L"Profile: Invalid unicode file"));
    HandleClose(profile);

    // A file of just the mark is an empty profile.
    profile = ProfileOf({Utf16(L"")});
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    EXPECT_EQ(ProfileSectionEnumNext(sections), nullptr);
    HandleClose(sections);
    HandleClose(profile);
    profile = ProfileCreate();
    EXPECT_FALSE(ProfileAddFile(profile, TestScratchFile(L"missing.ini").c_str()));
    HandleClose(profile);
}

TEST_F(ProfileTest, TheSyntaxAsTheParserReadsIt) {
    // Each row is a whole file, the key and value index to ask for in section S, and the expected
    // answer. The text "k = a ,  b,c" appears three times, for indexes 0, 1 and 2, which give a, b
    // and c. In "a;b" the semicolon follows no white space and stays in the value, while a CR LF
    // inside quotes is stored as a single LF.
    const struct {
        const wchar_t* text;
        const wchar_t* key;
        uint32_t index;
        const wchar_t* value;  // <default> when missing, null or empty
    } cases[] = {
        {L"[S]\r\nk = a ,  b,c  \r\n", L"k", 0, L"a"},
        {L"[S]\r\nk = a ,  b,c  \r\n", L"k", 1, L"b"},
        {L"[S]\r\nk = a ,  b,c  \r\n", L"k", 2, L"c"},
        {L"[S]\r\nk=\"x, y\"  ; comment\r\n", L"k", 0, L"x, y"},
        {L"[S]\r\nk=\"x, y\"  ; comment\r\n", L"k", 1, L"<default>"},
        {L"[S]\r\nk=a;b\r\n", L"k", 0, L"a;b"},
        {L"[S]\r\nk=,z\r\n", L"k", 0, L"<default>"},
        {L"[S]\r\nk=,z\r\n", L"k", 1, L"z"},
        {L"[S]\r\nk=\"\"\r\n", L"k", 0, L"<default>"},
        {L"[S]\r\nk=\"line1\r\nline2\"\r\n", L"k", 0, L"line1\nline2"},
        {L"[S]\r\nk=\" padded \" \r\n", L"k", 0, L" padded "},
        {L"[S]\r\nk=a \"b\" c\r\n", L"k", 0, L"a b c"},
        {L"[S]\r\nk=unterminated", L"k", 0, L"unterminated"},
        {L"[S]\r\nk=\"open quote", L"k", 0, L"open quote"},
        {L"[S] k=after the bracket\r\n", L"k", 0, L"after the bracket"},
        {L"[s]\r\nK=folded\r\n", L"k", 0, L"folded"},
        {L"[S]\r\nkey with spaces  =v\r\n", L"key with spaces", 0, L"v"},
        {L"[S]\nk=lf only\n", L"k", 0, L"lf only"},
        {L"[S]\rk=cr only\r", L"k", 0, L"cr only"},
        {L";[S]\r\nk=commented section\r\n", L"k", 0, L"<default>"},
    };
    // A fresh profile for each row keeps the values of one text from answering for another; the
    // text itself is printed when a row fails.
    for (const auto& c : cases) {
        HProfile profile = ProfileOf({Utf16(c.text)});
        EXPECT_EQ(Get(profile, L"S", c.key, c.index), c.value) << c.text;
        HandleClose(profile);
    }

    // Keys before any section header belong to the section of the empty name; a key line without
    // '=' or with nothing after it makes a key without values.
    HProfile profile = ProfileOf({Utf16(L"top=1\r\n[S]\r\nbare\r\nempty=\r\nquotes=\"\"\r\n")});
    EXPECT_EQ(Get(profile, L"", L"top"), L"1");
    // Get cannot tell a key without values from a missing one, so the enumeration is what proves
    // that these three keys exist.
    EXPECT_EQ(Keys(profile, L"S"), (std::vector<std::wstring>{L"bare", L"empty", L"quotes"}));
    EXPECT_EQ(Keys(profile, L"Absent"), std::vector<std::wstring>());
    HandleClose(profile);
}

TEST_F(ProfileTest, LaterFilesReplaceValuesIndexByIndex) {
    // The second file spells the section and key in the other case, so it must land on the
    // existing S and k rather than create new ones. It gives only one value for k.
    HProfile profile = ProfileOf({Utf16(L"[S]\r\nk=a,b\r\nfirst=1\r\n"), Utf16(L"[s]\r\nK=x\r\nsecond=2\r\n[T]\r\nt=3\r\n")});
    EXPECT_EQ(Get(profile, L"S", L"k", 0), L"x");
    // Index 1 is absent from the second file, so the first file's b survives.
    EXPECT_EQ(Get(profile, L"S", L"k", 1), L"b");
    // A key keeps the spelling and the place of its first appearance: k rather than K, with the
    // new key added at the end.
    EXPECT_EQ(Keys(profile, L"S"), (std::vector<std::wstring>{L"k", L"first", L"second"}));
    std::vector<std::wstring> sections;
    HProfSectionEnum enumerator = ProfileSectionEnumCreate(profile);
    HandleClose(profile);  // the enumerator keeps the profile
    while (const wchar_t* section = ProfileSectionEnumNext(enumerator))
        sections.push_back(section);
    HandleClose(enumerator);
    EXPECT_EQ(sections, (std::vector<std::wstring>{L"S", L"T"}));
}

TEST_F(ProfileTest, SavingWritesCrlfTextThatReadsBack) {
    HProfile profile = ProfileOf({Iconv(BOM + "[Prefs]\r\nVolume=0.5\r\nName=\"a,b\"\r\n")});
    ProfileSetUnsigned(profile, L"Prefs", L"Width", 1024, 0);
    // Setting index 2 of a new key leaves indexes 0 and 1 null; they are saved as empty fields,
    // giving ",,third".
    ProfileSetString(profile, L"Prefs", L"Sparse", L"third", 2);
    ProfileSetString(profile, L"Keys", L"Jump", L"Space", 0);
    ProfileSetString(profile, L"Keys", L"Jump", L"\x65E5", 1);
    std::wstring path = TestScratchFile(L"saved.ini");
    ASSERT_TRUE(ProfileSave(profile, path.c_str()));
    HandleClose(profile);

    // Decoding with iconv checks the bytes independently of the profile's own reader. With the
    // byte order named, iconv passes the mark through as a character, so the expected text starts
    // with BOM.
    LinuxResult text = LinuxRun({"libc-bin"}, "iconv -f UTF-16LE -t UTF-8 " + LinuxQuote(LinuxPathOf(path)));
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // Keys read from the file come first and those set afterwards follow, in order of creation. A
    // blank line ends each section, the last one included.
    EXPECT_EQ(text.out, BOM +
                            "[Prefs]\r\n"
                            "Volume=0.5\r\n"
                            "Name=a,b\r\n"
                            "Width=1024\r\n"
                            "Sparse=,,third\r\n"
                            "\r\n"
                            "[Keys]\r\n"
                            "Jump=Space,\xE6\x97\xA5\r\n"
                            "\r\n");

    // The value saved with its comma and no quotes reads back as two.
    profile = ProfileOf({TestReadFile(path)});
    EXPECT_EQ(Get(profile, L"Prefs", L"Name", 0), L"a");
    EXPECT_EQ(Get(profile, L"Prefs", L"Name", 1), L"b");
    EXPECT_EQ(ProfileGetUnsigned(profile, L"Prefs", L"Width", 0, 0), 1024u);
    HandleClose(profile);
}

TEST_F(ProfileTest, MissingNamesAreFatal) {
    HProfile profile = ProfileCreate();
    // Each call passes exactly one null argument, so the expected name can only come from the
    // check of that argument.
    EXPECT_ASSERTION(ProfileGetString(profile, nullptr, L"k", L"", 0), "sectionStr");
    EXPECT_ASSERTION(ProfileGetInt(profile, L"s", nullptr, 0, 0), "keyStr");
    EXPECT_ASSERTION(ProfileSetString(profile, L"s", L"k", nullptr, 0), "valuestr");
    EXPECT_ASSERTION(ProfileGetString(nullptr, L"s", L"k", L"", 0), "profile");
    HandleClose(profile);
}
