/*
 * Checks the UTF-8 encoder and decoder against two references: Python's encoder, run through the
 * Linux test kit, and byte strings written out by hand. Text passes through wrappers that size the
 * buffers and drop the terminator, and bytes are compared as hexadecimal so that failures stay
 * readable. The later tests call the functions directly to pin down capacity limits, termination
 * and malformed input.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/rtl/str.h"
#include "testkit/linux.h"

namespace {

// The loop variable is unsigned because a signed byte of 0x80 or more would shift to a negative
// index; 0xE2 gives 14 and 2, hence "e2".
std::string Hex(const std::string& bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : bytes) {
        hex += DIGITS[b >> 4];
        hex += DIGITS[b & 15];
    }
    return hex;
}

std::string Unhex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// Asks Python for the UTF-8 of code units given one by one; 'surrogatepass' encodes a lone
// surrogate half the way our encoder does.
std::string PythonUtf8Hex(const std::wstring& text) {
    std::string units;
    for (wchar_t unit : text)
        units += std::to_string(unsigned(static_cast<uint16_t>(unit))) + " ";
    // Python's split() ignores the blank left after the last number.
    LinuxResult python = LinuxRun({"python3"},
                                  "python3 -c 'import sys; print(\"\".join(map(chr, map(int, sys.argv[1].split())))"
                                  ".encode(\"utf-8\", \"surrogatepass\").hex())' " +
                                      LinuxQuote(units));
    EXPECT_EQ(python.exitCode, 0) << python.err;
    return python.out.substr(0, python.out.find('\n'));
}

// StrUtf8Size counts the terminator and StrToUtf8's result does not, so a full encoding satisfies
// written + 1 == size; the resize then drops the terminator.
std::string ToUtf8(const std::wstring& text) {
    std::string bytes(StrUtf8Size(text.c_str()), '\0');
    size_t written = StrToUtf8(bytes.data(), text.c_str(), bytes.size());
    EXPECT_EQ(written + 1, bytes.size());
    bytes.resize(written);
    return bytes;
}

// `count` includes the terminator, and the input ends at its first zero byte because it is passed
// as a C string.
std::wstring FromUtf8(const std::string& bytes, size_t count = 256) {
    std::wstring text(count, L'\0');
    size_t written = StrFromUtf8(text.data(), bytes.c_str(), count);
    text.resize(written);
    return text;
}

}  // namespace

TEST(StrUtf8Test, BasicMultilingualTextMatchesPython) {
    // The last groups sit on edges: U+D7FF and U+E000 enclose the surrogate range, while 7F/80 and
    // 7FF/800 are where the encoding grows to two and then three bytes.
    const std::wstring text = L"plain ASCII, caf\x00E9, \x00FF\x0100 \x041A\x0438\x0457\x0432 "
                              L"\x6E2F\x53E3 \x20AC\x2603 \xD7FF\xE000\xFFFD\xFFFF \x007F\x0080\x07FF\x0800";
    std::string expected = PythonUtf8Hex(text);
    EXPECT_EQ(Hex(ToUtf8(text)), expected);
    EXPECT_EQ(FromUtf8(Unhex(expected)), text);
}

TEST(StrUtf8Test, SurrogateHalvesTravelAsThreeByteSequences) {
    // The literal is split before "b" because b is a hexadecimal digit and would otherwise join
    // the escape \xDE00.
    const std::wstring text = L"a\xD83D\xDE00" L"b\xDBFF\xDFFF";  // U+1F600 and U+10FFFF
    std::string expected = PythonUtf8Hex(text);
    std::string encoded = ToUtf8(text);
    EXPECT_EQ(Hex(encoded), expected);
    // Each surrogate half takes three bytes, 14 in all; standard UTF-8 would spend four on a pair
    // and total 10.
    EXPECT_EQ(encoded.size(), 1u + 3 + 3 + 1 + 3 + 3);
    EXPECT_EQ(FromUtf8(encoded), text);  // and come back unchanged

    // Standard four-byte UTF-8 is not decoded: its lead and continuations are skipped.
    LinuxResult python = LinuxRun({"python3"}, "python3 -c 'print(\"a\\U0001F600b\".encode().hex())'");
    ASSERT_EQ(python.exitCode, 0);
    EXPECT_EQ(FromUtf8(Unhex(python.out.substr(0, python.out.find('\n')))), L"ab");
}

TEST(StrUtf8Test, EncoderKeepsRoomForTheTerminator) {
    char buf[8];
    std::memset(buf, 'x', sizeof(buf));
    // The euro sign needs three bytes plus the terminator, so capacity 3 yields an empty string
    // and capacity 4 just suffices.
    EXPECT_EQ(StrToUtf8(buf, L"\x20AC", 3), 0u);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(StrToUtf8(buf, L"\x20AC", 4), 3u);
    EXPECT_EQ(std::string(buf, 4), std::string("\xE2\x82\xAC\0", 4));
    EXPECT_EQ(StrToUtf8(buf, L"ab\x00E9", 4), 2u);  // the two-byte character does not fit
    EXPECT_STREQ(buf, "ab");
    buf[0] = 'x';
    // With capacity 0 not even the terminator is written, so the marker must survive.
    EXPECT_EQ(StrToUtf8(buf, L"abc", 0), 0u);
    EXPECT_EQ(buf[0], 'x');

    EXPECT_EQ(StrUtf8Size(L""), 1u);
    // 1 + 2 + 3 bytes and the terminator make 7; the limit of two units below leaves 1 + 2 + 1 =
    // 4.
    EXPECT_EQ(StrUtf8Size(L"a\x00E9\x20AC"), 7u);
    EXPECT_EQ(StrUtf8Size(L"a\x00E9\x20AC", 2), 4u);
}

TEST(StrUtf8Test, DecoderSkipsMalformedBytesAndStopsAtTheTerminator) {
    struct Case {
        std::string bytes;
        std::wstring text;
    } cases[] = {
        {"\xC3\xA9", L"\x00E9"},
        {"\xE2\x82", L""},               // cut short by the terminator: nothing read beyond it
        {"a\x80" "b", L"ab"},             // a stray continuation byte is skipped
        {"\xC3" "A" "z", std::wstring(1, wchar_t(0xC0)) + L"z"},  // the byte after a lead is consumed
        {"\xFF" "c", L"c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FromUtf8(c.bytes), c.text) << Hex(c.bytes);

    wchar_t small[3];
    // Capacity 3 holds two characters and the terminator; capacity 1 holds the terminator alone.
    EXPECT_EQ(StrFromUtf8(small, "abcdef", 3), 2u);
    EXPECT_STREQ(small, L"ab");
    EXPECT_EQ(StrFromUtf8(small, "abc", 1), 0u);
    EXPECT_EQ(small[0], 0);
}
